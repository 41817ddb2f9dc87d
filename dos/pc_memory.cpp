/*
 * Maps the emulated low memory on first use and fills in the BIOS data area, so callers need no
 * set-up step. Reset clears the same mapping in place, which keeps pointers into it valid.
 */
#include "dos/pc_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

uint8_t* memory = nullptr;

size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// The megabyte and the high memory area, rounded up to whole pages.
size_t owned_size() {
    size_t page = page_size();
    // With 4096-byte pages, 0x10FFF0 rounds up to 0x110000, which puts the guard page on a page
    // boundary as mprotect requires.
    return (PC_MEMORY_SIZE + PC_HIGH_MEMORY_AREA + page - 1) / page * page;
}

void write_bios_data_area() {
    pc_write16(BDA_EQUIPMENT, 0x0020);  // 80 x 25 colour at start
    pc_write16(BDA_MEMORY_KB, 640);
    pc_write16(BDA_KEYBOARD_START, BDA_KEYBOARD_RING - 0x400);
    pc_write16(BDA_KEYBOARD_END, BDA_KEYBOARD_RING - 0x400 + 32);
    pc_write16(BDA_KEYBOARD_HEAD, BDA_KEYBOARD_RING - 0x400);
    pc_write16(BDA_KEYBOARD_TAIL, BDA_KEYBOARD_RING - 0x400);
}

uint8_t* make_memory() {
    size_t owned = owned_size();
    void* p = mmap(nullptr, owned + page_size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED) std::abort();  // at start-up, before anything could be reported
    auto* bytes = static_cast<uint8_t*>(p);
    mprotect(bytes + owned, page_size(), PROT_NONE);
    return bytes;
}

}  // namespace

uint8_t* pc_memory() {
    if (!memory) {
        // The pointer must be set before the data area is written, because pc_write16 calls
        // pc_memory again and would otherwise recurse without end.
        memory = make_memory();
        write_bios_data_area();
    }
    return memory;
}

void reset_pc_memory() {
    std::memset(pc_memory(), 0, owned_size());
    write_bios_data_area();
}
