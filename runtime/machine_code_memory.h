// The memory that a program's own machine code runs from: the block it wrote
// the code into becomes executable when the code is defined as a routine
// (define_c_proc/func) or called (call). Both go through
// make_machine_code_runnable, so one rule decides which memory may run.
#pragma once

#include <cstddef>
#include <cstdint>

// A build's own blocks that a program may write machine code into besides
// allocate()'s (qv: its conventional memory, allocate_low): true with the
// host start and size of the block that holds the host address.
using code_block_finder = bool (*)(uintptr_t address, uintptr_t* start, size_t* size);
// Set by the program's entry; nullptr: none.
extern code_block_finder build_code_block_holding;

// When address lies in a live block of allocate() or of the build's own (the
// machine code the program wrote), the pages that cover the whole block become
// readable, writable and executable; other values may share those pages. Any
// other address is left as it is: a call of it runs whatever is there, and a
// fault ends in the machine-exception report. Fatal "<operation>: the memory
// at <address> cannot be made executable" when the pages cannot be changed.
void make_machine_code_runnable(uintptr_t address, const char* operation);
