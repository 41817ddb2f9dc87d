#include "runtime/fatal.h"

#include <cstdio>
#include <cstdlib>

// Minimal form until the full report (crash file, crash routines, pause) exists.
void fatal_runtime_error(const char* message) {
    std::fprintf(stderr, "\nFatal run-time error:\n%s\n\n", message);
    std::exit(1);
}

void fatal_error_relay(const char* message) { fatal_runtime_error(message); }
