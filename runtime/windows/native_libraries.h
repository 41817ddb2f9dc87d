// The dynamic-link libraries a program opened (shared libraries through
// dlopen and dlsym on this host), kept in the order opened until exit.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// The longest name (routine, variable or library) a definition takes: one
// element fewer than this.
constexpr int32_t MAX_NATIVE_NAME = 1040;

// The address of the exported symbol `name` of the library whose handle is
// `handle`, or nullptr when it is not exported. Only a handle that open_dll
// gave (and not 0, the mark of a failed open) finds anything.
void* find_library_symbol(uintptr_t handle, const char* name);

// The library handle of a definition's first element: an integer, or a double
// of a 64-bit handle. A sequence is fatal "define_c_proc/func: an integer was
// expected, not a sequence".
uintptr_t library_handle_of(object x);
