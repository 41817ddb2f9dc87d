#include "driver/compiled_routines.h"

#include "executor/call_backs.h"
#include "executor/handlers.h"

// The opcode handlers are declared in the executor's file (14), one after
// another from sequence number 100, before InitBackEnd (361), which finds them.
// A handler runs only inside the dispatch loop, on the instruction at
// code_pos; its parameter count -1 keeps call_routine_without_arguments (the
// run-time's crash-routine path) from calling one anywhere else.
#define TV_HANDLER_ROW(name) {"op" #name, {op##name, false}, 100 + HANDLER_##name, 14, -1},

// Rows in declaration order, ending in the end row: the opcode handlers
// ("op" + opcode name), which InitBackEnd finds by name, and machine_callback,
// declared after them in the executor's file, which native code reaches
// through a call-back stub with its two arguments (the call-back number and
// the address of the arguments). The parser and the executor call their
// other routines directly.
const compiled_routine_row interpreter_routines[] = {
    TV_HANDLERS(TV_HANDLER_ROW)
    {"machine_callback", routine_code(machine_callback), 356, 14, 2},
    END_ROUTINE_ROW,
};

#undef TV_HANDLER_ROW

const compiled_namespace_row interpreter_namespaces[] = {
    END_NAMESPACE_ROW,
};
