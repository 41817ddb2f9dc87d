// A request of operator new that the heap cannot serve ends the run with the
// out-of-memory report (status 1), like an exhausted value region: the front
// end's tables are vectors, and the heap's own operator new would end the
// process with a bare abort (it cannot throw std::bad_alloc and sees no
// handler set by std::set_new_handler). The nothrow forms and every operator
// delete stay the heap's own, which frees what these return.
//
// Under AddressSanitizer the sanitizer's operators stay in place: it tracks
// new and delete itself and reports a failed request its own way.
#include <cstddef>
#include <new>

#include <mimalloc.h>

#include "runtime/fatal.h"

#if !defined(__SANITIZE_ADDRESS__)

namespace {

void* allocate_or_end(std::size_t n) {
    void* p = mi_new_nothrow(n);
    if (p == nullptr) fatal_out_of_memory();
    return p;
}

void* allocate_aligned_or_end(std::size_t n, std::align_val_t alignment) {
    void* p = mi_new_aligned_nothrow(n, static_cast<std::size_t>(alignment));
    if (p == nullptr) fatal_out_of_memory();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocate_or_end(n); }
void* operator new[](std::size_t n) { return allocate_or_end(n); }
void* operator new(std::size_t n, std::align_val_t alignment) { return allocate_aligned_or_end(n, alignment); }
void* operator new[](std::size_t n, std::align_val_t alignment) { return allocate_aligned_or_end(n, alignment); }

#endif
