// c_proc and c_func: the call of a routine that define_c_proc/define_c_func
// defined, made by the build's native-call layer. The executor's C_PROC and
// C_FUNC handlers call through this pointer in both builds; the program's
// entry sets it to its platform layer's call (qvw: call_native_routine_win32).
//
// Its first value stands for a layer in which no routine is defined: it makes
// the layer's first check, so every routine number is out of range and the
// call ends in the fatal "c_proc/c_func: bad routine number (%d)".
#pragma once

#include <cstdint>

#include "runtime/object.h"

// is_function: 0 for c_proc (the result is 0 and not kept), 1 for c_func.
// Borrows routine_number and arguments; the result carries one count for the
// caller. May re-enter the executor through a call-back.
using native_call_routine = object (*)(int32_t is_function, object routine_number, object arguments);
extern native_call_routine call_native_routine;
