/*
 * Gives a program's own machine code memory it can run from. The block holding an address is
 * looked up, then its pages are opened; an address in no known block changes nothing.
 */
#include "runtime/machine_code_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>

#include "runtime/fatal.h"
#include "runtime/memory_ops.h"

code_block_finder build_code_block_holding = nullptr;

namespace {

uintptr_t page_size() {
    static const auto size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Widens the block to whole pages, as mprotect needs an aligned start: with 4096-byte pages, start
// 0x1234 and size 0x2000 give 0x1000 up to 0x4000.
void make_pages_runnable(uintptr_t start, size_t size, uintptr_t address, const char* operation) {
    const uintptr_t page = page_size();
    const uintptr_t first = start & ~(page - 1);
    const uintptr_t end = (start + size + page - 1) & ~(page - 1);
    if (mprotect(reinterpret_cast<void*>(first), end - first, PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        fatal_runtime_errorf("%s: the memory at %#" PRIxPTR " cannot be made executable", operation, address);
}

}  // namespace

void make_machine_code_runnable(uintptr_t address, const char* operation) {
    uintptr_t start;
    size_t size;
    // start and size are used only after one lookup has succeeded.
    const bool program_block = live_allocation_holding(address, &start, &size) ||
                               (build_code_block_holding && build_code_block_holding(address, &start, &size));
    if (program_block) make_pages_runnable(start, size, address, operation);
}
