#include "runtime/windows/executable_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "runtime/fatal.h"

namespace {

uintptr_t page_size() {
    static const auto size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// ---- low pages ------------------------------------------------------------------------
// Stub pages lie below 1 GB where there is room (so a stub's address is a
// Tarvonia integer), and always below 2 GB.
constexpr uintptr_t LOW_SEARCH_START = 0x01000000;  // 16 MB
constexpr uintptr_t LOW_LIMIT = 0x80000000;         // 2 GB
constexpr uintptr_t LOW_SEARCH_STEP = 0x10000;

// n bytes of fresh read-write memory below 2 GB, or nullptr. The search goes
// on where the last one ended.
void* map_low(size_t n) {
    static uintptr_t next = LOW_SEARCH_START;
    for (int pass = 0; pass < 2; ++pass, next = LOW_SEARCH_START) {
        for (uintptr_t at = next; at + n <= LOW_LIMIT; at += LOW_SEARCH_STEP) {
            void* p = mmap(reinterpret_cast<void*>(at), n, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (p == MAP_FAILED) continue;
            if (reinterpret_cast<uintptr_t>(p) != at) {  // a kernel that ignores the flag
                munmap(p, n);
                continue;
            }
            next = at + n;
            return p;
        }
    }
    return nullptr;
}

// ---- jump stubs -------------------------------------------------------------------------
// A stub page and the page after it: stub i in the first jumps through the
// 8-byte slot i of the second ("jmp qword [rip + disp32]", then two int3
// bytes). Every stub's displacement is the same, so the code page is written
// whole at once and made executable; only the slots are written afterwards,
// each before its stub is handed out.
constexpr size_t STUB_SIZE = 8;
constexpr size_t JUMP_SIZE = 6;

struct stub_pages {
    uint8_t* code = nullptr;
    uint64_t* slots = nullptr;
    size_t used = 0;
};

bool open_stub_pages(stub_pages* pages) {
    const uintptr_t page = page_size();
    auto* code = static_cast<uint8_t*>(map_low(2 * page));
    if (!code) return false;
    const auto displacement = static_cast<uint32_t>(page - JUMP_SIZE);
    for (size_t at = 0; at < page; at += STUB_SIZE) {
        const uint8_t stub[STUB_SIZE] = {0xFF, 0x25,
                                         static_cast<uint8_t>(displacement), static_cast<uint8_t>(displacement >> 8),
                                         static_cast<uint8_t>(displacement >> 16), static_cast<uint8_t>(displacement >> 24),
                                         0xCC, 0xCC};
        std::memcpy(code + at, stub, STUB_SIZE);
    }
    if (mprotect(code, page, PROT_READ | PROT_EXEC) != 0) return false;
    pages->code = code;
    pages->slots = reinterpret_cast<uint64_t*>(code + page);
    pages->used = 0;
    return true;
}

}  // namespace

uintptr_t new_jump_stub(const void* target) {
    static stub_pages pages;
    if (!pages.code || pages.used == page_size() / STUB_SIZE) {
        if (!open_stub_pages(&pages)) fatal_runtime_error("call_back: no room for a call-back entry below 2 GB");
    }
    size_t i = pages.used++;
    pages.slots[i] = reinterpret_cast<uintptr_t>(target);
    return reinterpret_cast<uintptr_t>(pages.code + i * STUB_SIZE);
}
