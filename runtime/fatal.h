// The run-time library's fatal path: a short report on standard error and in the
// library's crash file, the library's crash routines, then exit with status 1.
#pragma once

#include <cstdint>

#include "runtime/object.h"

[[noreturn]] void fatal_runtime_error(const char* message);
[[noreturn]] void fatal_error_relay(const char* message);
