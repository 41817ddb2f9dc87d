/*
 * Turns a reached front-end limit into the run-time's fatal out-of-memory exit.
 */
#include "frontend/compile_limits.h"

#include "runtime/fatal.h"

void limit_reached() { fatal_out_of_memory(); }
