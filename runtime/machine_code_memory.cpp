#include "runtime/machine_code_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>

#include "runtime/fatal.h"
#include "runtime/memory_ops.h"

namespace {

uintptr_t page_size() {
    static const auto size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

void make_pages_runnable(uintptr_t start, size_t size, uintptr_t address_for_message) {
    const uintptr_t page = page_size();
    const uintptr_t first = start & ~(page - 1);
    const uintptr_t end = (start + size + page - 1) & ~(page - 1);
    if (mprotect(reinterpret_cast<void*>(first), end - first, PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        fatal_runtime_errorf("define_c_proc/func: the memory at %#" PRIxPTR " cannot be made executable",
                             address_for_message);
}

void make_machine_code_runnable(uintptr_t address) {
    uintptr_t start;
    size_t size;
    if (!live_allocation_holding(address, &start, &size)) return;
    make_pages_runnable(start, size, address);
}
