// Static storage for the first block of a table that a run makes once (the
// symbol table's first chunks, the name store's first blocks). Its pages cost
// nothing until they are touched, so a small program pays for the part of the
// block it uses and no more. A heap block of the same size costs more than its
// used part: the heap links a fresh block's free neighbours through their first
// words as soon as it hands one out, which touches a page of each.
//
// One holder at a time: while the block is taken, and for a request larger
// than the block, take() gives a heap block instead, and give_back() frees a
// heap block it is handed. In the sanitizer build the block is marked dead
// while nobody holds it.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <new>

template <size_t Bytes>
class first_block {
public:
    constexpr first_block() = default;
    first_block(const first_block&) = delete;
    first_block& operator=(const first_block&) = delete;

    // Room for n bytes, aligned for any type of at most the default alignment.
    void* take(size_t n) {
        if (taken_ || n > Bytes) return ::operator new(n);
        taken_ = true;
        ASAN_UNPOISON_MEMORY_REGION(storage_, Bytes);
        return storage_;
    }

    // Gives back room that take() gave.
    void give_back(void* p) {
        if (p != static_cast<void*>(storage_)) {
            ::operator delete(p);
            return;
        }
        taken_ = false;
        ASAN_POISON_MEMORY_REGION(storage_, Bytes);
    }

private:
    alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) unsigned char storage_[Bytes]{};
    bool taken_ = false;
};
