// qvw's native calls: loading dynamic-link libraries (shared libraries on this
// host), defining their routines and variables and machine-code routines,
// calling them (c_proc and c_func), and the entries through which native code
// calls back into the interpreter.
//
// The dispatcher (runtime/windows/machine_dispatch.cpp) reaches the machine
// operations here; qvw's entry hands call_native_routine_win32 and
// make_call_back_thunk_win32 to the executor. Each operation borrows its
// arguments and returns a new result.
#pragma once

#include <cstdint>

#include "runtime/object.h"

object open_dll_win32(object file_name);         // 50: library handle, 0 when it cannot be loaded
object define_c_routine_win32(object args);      // 51: routine number, -1 when not exported
object make_call_back_win32(object routine_id);  // 52: stub address
object define_c_var_win32(object args);          // 56: address, -1 when not exported

// c_proc (is_function 0) and c_func (1) of routine number routine_number with
// the argument sequence `arguments`: the result object (0 for c_proc). The
// call may re-enter the interpreter through call-backs.
object call_native_routine_win32(int32_t is_function, object routine_number, object arguments);

// The native entry of a program's call-back number callback_number, whose
// routine takes arg_count arguments: a native caller's arguments reach the
// stub `stub` (an address that make_call_back_win32 gave for the executor's
// machine_callback) as {callback_number, address of the arguments' low 32
// bits, one word each}. The entry's address (below 2 GB) as an atom.
object make_call_back_thunk_win32(int32_t callback_number, int32_t arg_count, object stub);

// The call-back entry: runs row `id` of the routine table with the first
// param_count values as its arguments (each an integer, or a double above
// MAX_INTEGER_WORD) and gives its result as a 32-bit value ("call-back: an
// integer was expected, not a sequence" for a sequence). 0, with nothing run,
// once the exit path has begun or on a thread other than the interpreter's.
uint32_t call_back_entry(int32_t id, const uint32_t values[9]);
