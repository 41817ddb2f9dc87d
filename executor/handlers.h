// The opcode handlers. Each of the 139 handlers is a routine `void opNAME()`
// without arguments or result, following the convention of
// executor/handler_support.h: called with code_pos at its opcode word, it
// leaves code_pos at the next instruction to run. Several opcodes share one
// handler (the `handler` column of driver/tables/opcodes.h); the handlers are
// the opcodes that run their own (handler_opcodes, driver/tables/opcode_table.h).
//
// Everything about the set of handlers comes from the opcode list: their
// declarations below, the out-of-line handler table (opcode_handlers), the
// dispatch loop's label table (executor/dispatch.cpp) and the rows
// "opNAME" of the interpreter's routine table (driver/compiled_routines.cpp),
// through which InitBackEnd binds each opcode by name.
//
// Where the handlers are defined:
//   executor/inline_bodies.cpp   the handlers whose body the dispatch loop runs
//                                inline in full (executor/inline_bodies.h)
//   executor/calls.cpp           PROC CALL_PROC RETURNT CALL_BACK_RETURN BADRETURNF
//   executor/arith_handlers.cpp  the mathematical built-ins
//   executor/subscripts.cpp,     subscripts, slices and element paths
//   executor/element_path.cpp
//   executor/builtins_*.cpp      the built-in routines
//   executor/ids.cpp             routine ids and variable ids
//   executor/machine_handlers.cpp  machine_func and machine_proc
//   executor/trace_file.cpp      STARTLINE
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"

// Each opcode's row declares its handler (a shared one as often as it is named).
#define TV_DECLARE_HANDLER(number, name, result, handler, operands, flow, run) void op##handler();
TV_OPCODES(TV_DECLARE_HANDLER)
#undef TV_DECLARE_HANDLER

// A shared handler steps over its own opcode's words (after<OP>,
// executor/handler_support.h), so every opcode that shares it has that
// length; CALL_PROC alone tells its opcodes apart (CALL_FUNC has a target).
constexpr bool shared_handlers_keep_their_length() {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op)
        if (op != CALL_FUNC && fixed_length(op) != fixed_length(opcode_handler[op])) return false;
    return true;
}
static_assert(shared_handlers_keep_their_length());

using handler_routine = void (*)();

// opcode_handlers[k]: the handler of opcode k, which the dispatch loop calls
// for an opcode it does not run inline (entry 0 is unused).
inline constexpr handler_routine opcode_handlers[OPCODE_COUNT + 1] = {
    nullptr,
#define TV_HANDLER_ADDRESS(number, name, result, handler, operands, flow, run) &op##handler,
    TV_OPCODES(TV_HANDLER_ADDRESS)
#undef TV_HANDLER_ADDRESS
};

// The name under which opcode k's handler is registered: "op" + its name.
inline constexpr const char* opcode_handler_names[OPCODE_COUNT + 1] = {
    "",
#define TV_HANDLER_NAME(number, name, result, handler, operands, flow, run) "op" #handler,
    TV_OPCODES(TV_HANDLER_NAME)
#undef TV_HANDLER_NAME
};
