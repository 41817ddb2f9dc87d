// The value region: one range of address space below 2 GB, reserved at start-up
// and served by mimalloc as an exclusive arena. Every value block lives here so
// its address fits an object word; the pooled allocator (runtime/allocator.h) sits
// on top of this heap. It is "the process heap" of qvw and "the standard library
// heap" of qv.
#pragma once

#include <cstddef>
#include <cstdint>

void host_heap_init();                       // idempotent; fatal if no region can be reserved
void* host_heap_alloc(size_t n);             // nullptr when the arena is exhausted
void host_heap_free(void* p);
size_t host_heap_size(const void* p);        // usable size of a heap block
void* host_heap_realloc(void* p, size_t n);  // may move; nullptr on failure (p kept)
void* host_heap_expand(void* p, size_t n);   // in place only; nullptr when it cannot
bool host_heap_owns(const void* p);          // p lies inside the value region
