// The value region: one range of address space below 2 GB, reserved at start-up
// and served by a heap of its own (runtime/host/region_heap.h). Every value
// block lives here so its address fits an object word; the pooled allocator
// (runtime/allocator.h) sits on top of this heap. It is "the process heap" of
// qvw and "the standard library heap" of qv. The rest of the process (the
// symbol table, the code and the interpreter's other structures) uses the C
// library's malloc and operator new.
//
// Large blocks (LARGE_HEAP_BLOCK bytes or more) get two things the heap alone
// does not give them: their pages go back to the system when they are freed
// (but for the last few, kept warm within a bound), and a reallocation that
// moves one hands its pages over to the new place instead of copying them, so
// a growing sequence is never held twice.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LARGE_HEAP_BLOCK = size_t{1} << 20;

void host_heap_init();                       // idempotent; fatal if no region can be reserved
void* host_heap_alloc(size_t n);             // nullptr when the region is exhausted
void host_heap_free(void* p);
size_t host_heap_size(const void* p);        // usable size of a heap block
void* host_heap_realloc(void* p, size_t n);  // may move; nullptr on failure (p kept)
void* host_heap_expand(void* p, size_t n);   // in place only; nullptr when it cannot
bool host_heap_owns(const void* p);          // p lies inside the value region
size_t host_heap_capacity();                 // the value region's size in bytes
void host_heap_give_back_warm();             // the pages of the freed large blocks kept warm

// ---- refused requests, for the allocation-failure tests ----------------------------
// Once armed, the heap numbers its requests (allocations, reallocations and
// expansions, from 1) and refuses those from `first` on, `count` of them (a
// negative count: all the rest), as an exhausted region would. Nothing arms it
// in the interpreter; unarmed it costs one predictable branch per heap call.
void refuse_heap_requests(int64_t first, int64_t count);
int64_t heap_requests_made();  // counted only while armed
