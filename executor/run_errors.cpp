// A first form of the run-time error exits: the message on standard error and
// status 1. The full report (traceback, variables, report file, crash routines)
// replaces this file.
#include "executor/run_errors.h"

#include <cstdio>

#include "runtime/fatal.h"

void RTFatal(const char* message) {
    std::fprintf(stderr, "\n%s\n", message);
    std::fflush(stderr);
    exit_program_quietly(1);
}

void RTFatalType(int32_t position) {
    (void)position;
    RTFatal("type_check error");
}

void RTInternal(const char* message) {
    std::fprintf(stderr, "\n%s\n", message);
    std::fflush(stderr);
    fatal_runtime_error("divide by 0");
}
