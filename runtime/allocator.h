// Pooled allocator: a cache of freed blocks in 14 size pools in front of the
// value-region heap, 8-byte alignment for every block, recycled double cells, and
// one fatal report when the heap is exhausted.
//
// In the sanitizer build the pools tell AddressSanitizer which bytes of the
// value region are live, since the heap under them is not instrumented: a block
// in use is live up to the size it was asked for, and the rest of its heap block
// is poisoned; a block waiting in a pool or a cell on double_free_list is
// poisoned except for its link word. Memory the heap holds is left unpoisoned,
// the way the heap found it. In other builds the marking compiles to nothing.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>

#if __has_feature(address_sanitizer) || defined(__SANITIZE_ADDRESS__)
constexpr bool POOLS_POISONED = true;
#else
constexpr bool POOLS_POISONED = false;
#endif

// True when some of the n bytes at p are marked as not live: in the sanitizer
// build, bytes of a block that waits in a pool, or past a block's size; always
// false in other builds. Lets a check of foreign words treat such a block as
// dead instead of reading it.
inline bool bytes_marked_dead(const void* p, size_t n) {
    if constexpr (POOLS_POISONED) return __asan_region_is_poisoned(const_cast<void*>(p), n) != nullptr;
    return false;
}

constexpr int POOL_COUNT = 14;
constexpr int32_t MISALIGN_MARK = -13;
constexpr uint32_t CACHE_LIMIT = 2000;

struct size_pool {
    int32_t block_size;
    void* free_head;  // first word of a cached block links to the next
};

extern size_pool size_pools[POOL_COUNT];
extern uint8_t pool_index[129];
extern void* double_free_list;
extern int32_t cached_count;
extern int give_back_allowed;
extern int32_t align_pad;
extern void* call_back_cells[10];  // nine argument cells and one result cell

void init_allocator();
void* alloc_block(size_t n);
inline void* alloc_cell() { return alloc_block(12); }
void free_block(void* p);
void* resize_block(void* p, size_t n);
void empty_pools();
void trim_pools();
void* alloc_after_purge(size_t n);

// Size in bytes of a double cell in this build: 16 in qvw, 12 in qv.
size_t double_cell_size();

inline bool cache_over_limit() { return static_cast<uint32_t>(cached_count) > CACHE_LIMIT; }

// Blocks and double cells handed out and not yet freed: every block the
// allocator holds from the heap, less those waiting in the pools and on
// double_free_list. Counted on the heap calls only and worked out when asked,
// so the pool and cell paths do no extra work.
int64_t live_block_count();

// Sanitizer build: a cell on double_free_list is poisoned past its link word;
// a cell taken off it is live again for double_cell_size() bytes.
void poison_cached_cell(void* cell);
void unpoison_popped_cell(void* cell);

// Dead double cells: pushed on double_free_list, or given back to the heap when
// the cache is over its limit and giving back is allowed.
void dispose_double_cell(void* cell);

// The push of a dead cell on double_free_list, inline for release_dead.
inline void push_double_cell(void* cell) {
    *static_cast<void**>(cell) = double_free_list;
    double_free_list = cell;
    ++cached_count;
    if constexpr (POOLS_POISONED) poison_cached_cell(cell);
}

// box_double's fast path pops a recycled cell inline.
inline void* pop_double_cell() {
    void* c = double_free_list;
    if (c) {
        double_free_list = *static_cast<void**>(c);
        --cached_count;
        if constexpr (POOLS_POISONED) unpoison_popped_cell(c);
    }
    return c;
}
