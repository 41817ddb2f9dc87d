// Memory from which call-back entries run: the jump stubs that give them
// addresses below 2 GB. (A program's own machine code runs from its allocate()
// block: runtime/machine_code_memory.h.)
#pragma once

#include <cstdint>

// A new jump stub to target: an address below 2 GB (so it survives being
// passed as a 4-byte pointer) whose code jumps to target. Stub code pages are
// written whole and then made executable; they are never written again.
// Stubs are never freed.
uintptr_t new_jump_stub(const void* target);
