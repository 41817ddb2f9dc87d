// qv's define_c_proc and define_c_func: machine-code routines only, at an
// address or in the form {x, address} (x is not examined). The code is x86-64
// machine code that the program wrote into an allocate() block or a block of
// allocate_low; that block becomes executable. c_proc and c_func call a
// defined routine as qvw does (runtime/native_call_core.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object.h"

// MOP_DEFINE_C_ROUTINE: {{}, address or {x, address}, argument types, return
// type}: the routine number. A library handle in place of {} is fatal
// "Tarvonia for DOS does not support .DLL's, only machine-code routines".
object define_c_routine_dos(object args);

// The block of conventional memory (allocate_low) that holds a host address
// inside the low-memory array: true with its host start and size. What qv's
// entry gives the machine-code memory as the build's own code blocks.
bool conventional_code_block_holding(uintptr_t host, uintptr_t* start, size_t* size);

// c_proc (is_function 0) and c_func (1): the executor's native call in qv.
object call_native_routine_dos(int32_t is_function, object routine_number, object arguments);
