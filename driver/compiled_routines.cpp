#include "driver/compiled_routines.h"

#include "executor/handlers.h"

// The opcode handlers are declared in the executor's file (14), one after
// another from sequence number 100, before InitBackEnd (361), which finds them.
#define TV_HANDLER_ROW(name) {"op" #name, {op##name, false}, 100 + HANDLER_##name, 14, 0},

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
