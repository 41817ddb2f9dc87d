// The memory that a program's own machine code runs from: the allocate()
// block it wrote the code into becomes executable when a routine is defined
// at an address inside it (both builds define machine-code routines).
#pragma once

#include <cstddef>
#include <cstdint>

// When address lies in a live block of allocate() (machine code the program
// wrote), the pages that cover the whole block become readable, writable and
// executable; other values may share those pages. Any other address is left
// as it is. Fatal when the pages cannot be changed.
void make_machine_code_runnable(uintptr_t address);

// The same for the pages of [start, start + size) that the caller knows to be
// its own memory (qv's low memory): readable, writable and executable.
void make_pages_runnable(uintptr_t start, size_t size, uintptr_t address_for_message);
