#include "runtime/host/process_heap.h"

#include <dlfcn.h>

#include <cstring>

namespace {

// The C library's allocation entries, which a replacement heap takes over.
constexpr const char* ALLOCATION_ENTRIES[] = {
    "malloc",        "calloc",       "realloc",  "reallocarray", "free",
    "aligned_alloc", "posix_memalign", "memalign", "valloc",       "pvalloc",
    "malloc_usable_size",
};

bool is_allocation_entry(const char* name) {
    for (const char* entry : ALLOCATION_ENTRIES)
        if (std::strcmp(entry, name) == 0) return true;
    return false;
}

}  // namespace

void* process_heap_entry(const char* name) {
    if (!is_allocation_entry(name)) return nullptr;
    // The global scope's definition: the one every library's own calls bind to.
    return dlsym(RTLD_DEFAULT, name);
}
