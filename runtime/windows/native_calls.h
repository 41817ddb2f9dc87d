// qvw's native-call machine operations: loading dynamic-link libraries,
// defining their routines and variables, and call-back stubs. The dispatcher
// (runtime/windows/machine_dispatch.cpp) reaches them here; the native-call
// layer defines them. Each borrows its argument and returns a new result.
#pragma once

#include "runtime/object.h"

object open_dll_win32(object file_name);         // 50: library handle, 0 when it cannot be loaded
object define_c_routine_win32(object args);      // 51: routine number, -1 when not exported
object make_call_back_win32(object routine_id);  // 52: stub address
object define_c_var_win32(object args);          // 56: address, -1 when not exported
