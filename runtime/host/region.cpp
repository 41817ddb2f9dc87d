#include "runtime/host/region.h"

#include <mimalloc.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Start 64 MB-aligned (mimalloc needs an aligned arena) and end below 2 GB, where
// an address survives being passed as a signed 32-bit C integer and which is also
// application memory under AddressSanitizer.
constexpr uintptr_t REGION_START = 0x10000000;        // 256 MB
constexpr size_t REGION_MAX_SIZE = 0x60000000;        // up to 1.75 GB
constexpr size_t REGION_MIN_SIZE = 0x04000000;        // 64 MB
constexpr size_t SMALL_PAGE_PART = 0x01000000;        // 16 MB at the start

mi_heap_t* value_heap = nullptr;
uintptr_t region_lo = 0, region_hi = 0;

bool try_reserve(uintptr_t start, size_t size) {
    void* p = mmap(reinterpret_cast<void*>(start), size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return false;
    if (reinterpret_cast<uintptr_t>(p) != start) {  // old kernels ignore the flag
        munmap(p, size);
        return false;
    }
    // Large pages where the kernel offers them, past the first megabytes: a
    // program that builds big sequences touches fresh memory with every growth,
    // and with small pages each 4 KB of it costs a page fault; a small program
    // stays in the first megabytes, where a large page would be zeroed whole
    // for its first allocation. A refusal changes nothing.
    madvise(static_cast<char*>(p) + SMALL_PAGE_PART, size - SMALL_PAGE_PART, MADV_HUGEPAGE);
    mi_arena_id_t arena;
    if (!mi_manage_os_memory_ex(p, size, true, false, true, -1, true, &arena)) {
        munmap(p, size);
        return false;
    }
    value_heap = mi_heap_new_in_arena(arena);
    region_lo = start;
    region_hi = start + size;
    return value_heap != nullptr;
}

}  // namespace

void host_heap_init() {
    if (value_heap) return;
    for (size_t size = REGION_MAX_SIZE; size >= REGION_MIN_SIZE; size /= 2) {
        // Slide the start upwards (64 MB steps) when something already sits there.
        for (uintptr_t start = REGION_START; start + size <= 0x80000000u; start += REGION_MIN_SIZE)
            if (try_reserve(start, size)) return;
    }
    std::fputs("cannot reserve the value region below 2 GB\n", stderr);
    std::exit(1);
}

void* host_heap_alloc(size_t n) { return mi_heap_malloc(value_heap, n ? n : 1); }
void host_heap_free(void* p) { mi_free(p); }
size_t host_heap_size(const void* p) { return mi_usable_size(p); }
void* host_heap_realloc(void* p, size_t n) { return mi_heap_realloc(value_heap, p, n ? n : 1); }
void* host_heap_expand(void* p, size_t n) { return mi_expand(p, n); }

bool host_heap_owns(const void* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= region_lo && a < region_hi;
}
