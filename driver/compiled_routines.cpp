#include "driver/compiled_routines.h"

#include "executor/handlers.h"

// The opcode handlers are declared in the executor's file (14), one after
// another from sequence number 100, before InitBackEnd (361), which finds them.
// A handler runs only inside the dispatch loop, on the instruction at
// code_pos; its parameter count -1 keeps call_routine_without_arguments (the
// run-time's crash-routine path) from calling one anywhere else.
#define TV_HANDLER_ROW(name) {"op" #name, {op##name, false}, 100 + HANDLER_##name, 14, -1},

// Rows in declaration order, ending in the end row: the opcode handlers
// ("op" + opcode name), which InitBackEnd finds by name. The parser and the
// executor call their other routines directly.
const compiled_routine_row interpreter_routines[] = {
    TV_HANDLERS(TV_HANDLER_ROW)
    END_ROUTINE_ROW,
};

#undef TV_HANDLER_ROW

const compiled_namespace_row interpreter_namespaces[] = {
    END_NAMESPACE_ROW,
};
