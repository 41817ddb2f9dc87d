// The interpreter's own named routines and namespaces, handed to the run-time
// at start-up (init_runtime). The executor finds its opcode handlers and
// call-back routines here by name; the interpreter declares no namespace.
// Each table ends in its end row.
#pragma once

#include "runtime/routine_registry.h"

extern const compiled_routine_row* const interpreter_routines;
extern const compiled_namespace_row* const interpreter_namespaces;
