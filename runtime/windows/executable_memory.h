// Memory from which native code runs: the pages of a program's own machine
// code, and the jump stubs that give call-back entries addresses below 2 GB.
#pragma once

#include <cstdint>

// When address lies in a live block of allocate() (machine code the program
// wrote), the pages that cover the whole block become readable, writable and
// executable; other values may share those pages. Any other address is left
// as it is. Fatal when the pages cannot be changed.
void make_machine_code_runnable(uintptr_t address);

// A new jump stub to target: an address below 2 GB (so it survives being
// passed as a 4-byte pointer) whose code jumps to target. Stub code pages are
// written whole and then made executable; they are never written again.
// Stubs are never freed.
uintptr_t new_jump_stub(const void* target);
