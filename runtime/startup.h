// Run-time start-up, the registry of the interpreter's own routines, the saved
// command line and the small system services.
#pragma once

#include <cstdint>

extern char** saved_args;
extern int32_t saved_arg_count;
