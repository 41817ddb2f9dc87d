#include "driver/compiled_routines.h"

#include "executor/handlers.h"

// The opcode handlers are declared in the executor's file (14), one after
// another from sequence number 100, before InitBackEnd (361), which finds them.
// A handler runs only inside the dispatch loop, on the instruction at
// code_pos; its parameter count -1 keeps call_routine_without_arguments (the
// run-time's crash-routine path) from calling one anywhere else.
#define TV_HANDLER_ROW(name) {"op" #name, {op##name, false}, 100 + HANDLER_##name, 14, -1},

// Rows in declaration order, ending in the end row. The opcode handlers
// ("op" + opcode name), Expr, Statement_list, general_callback and the other
// routines the executor and the parser look up join this list as they are
// written.
const compiled_routine_row interpreter_routines[] = {
    TV_HANDLERS(TV_HANDLER_ROW)
    END_ROUTINE_ROW,
};

#undef TV_HANDLER_ROW

const compiled_namespace_row interpreter_namespaces[] = {
    END_NAMESPACE_ROW,
};
