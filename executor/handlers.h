// The opcode handlers. Each of the 139 handlers is a routine `void opNAME()`
// without arguments or result, following the convention of executor/state.h:
// called with code_pos at its opcode word, it leaves code_pos at the next
// instruction to run. Several opcodes share one handler (the `handler` column
// of driver/tables/opcodes.h); TV_HANDLERS lists each handler once, in the order in
// which the opcode list first names it. A static_assert in
// executor/dispatch.cpp checks the two lists against each other.
//
// InitBackEnd binds each opcode to its handler by name through the routine
// registry, so every handler also has a row "opNAME" in the interpreter's
// routine table (driver/compiled_routines.cpp, generated from TV_HANDLERS).
// The dispatch loop runs the hot handlers inline; their out-of-line forms do
// the same work for anything that calls them directly.
//
// Where the handlers are defined:
//   executor/calls.cpp           PROC CALL_PROC RETURNP RETURNF RETURNT
//                                CALL_BACK_RETURN BADRETURNF
//   executor/control.cpp         assignment, brace lists, PLUS1, init checks,
//                                IF/WHILE, the fused comparisons, the
//                                short-circuit pairs, FOR and the loop ends
//   executor/arith_handlers.cpp  arithmetic, comparison, logic, bits, the
//                                mathematical built-ins, type tests and checks
//   executor/subscripts.cpp,     subscripts, slices and element paths
//   executor/element_path.cpp
//   executor/builtins_*.cpp      the built-in routines
//   executor/ids.cpp             routine ids and variable ids
//   executor/machine_handlers.cpp  machine_func and machine_proc
//   executor/trace_file.cpp      STARTLINE
//
// A handler that calls something able to re-enter the executor (native code
// that may call back, machine code, crash routines) moves code_pos past its
// own instruction first, as MACHINE_FUNC does: a call-back frame records
// code_pos, and the error report names the caller's line from the position
// just before it, which must lie inside the calling instruction.
#pragma once

#include <cstdint>

#define TV_HANDLERS(X) \
    X(LESS) X(GREATEREQ) X(EQUALS) X(NOTEQ) X(LESSEQ) X(GREATER) X(NOT) X(AND) X(OR) \
    X(MINUS) X(PLUS) X(UMINUS) X(MULTIPLY) X(DIVIDE) X(CONCAT) X(ASSIGN_SUBS) X(GETS) \
    X(ASSIGN) X(PRINT) X(IF) X(FOR) X(ELSE) X(OR_BITS) X(RHS_SUBS) X(XOR_BITS) \
    X(PROC) X(RETURNF) X(RETURNP) X(GLOBAL_INIT_CHECK) X(RIGHT_BRACE_N) X(REPEAT) \
    X(GETC) X(RETURNT) X(APPEND) X(QPRINT) X(OPEN) X(PRINTF) X(ENDFOR_GENERAL) \
    X(IS_AN_OBJECT) X(SQRT) X(LENGTH) X(BADRETURNF) X(PUTS) X(ASSIGN_SLICE) \
    X(RHS_SLICE) X(WHILE) X(NOT_BITS) X(SPRINTF) X(ENDFOR_INT_UP1) X(AND_BITS) \
    X(PREPEND) X(STARTLINE) X(CLEAR_SCREEN) X(POSITION) X(RAND) X(FLOOR_DIV) X(TRACE) \
    X(TYPE_CHECK) X(FLOOR_DIV2) X(IS_AN_ATOM) X(IS_A_SEQUENCE) X(DATE) X(TIME) \
    X(REMAINDER) X(POWER) X(ARCTAN) X(LOG) X(SPACE_USED) X(COMPARE) X(FIND) X(MATCH) \
    X(GET_KEY) X(SIN) X(COS) X(TAN) X(FLOOR) X(RIGHT_BRACE_2) X(CLOSE) X(PROFILE) \
    X(UPDATE_GLOBALS) X(GETENV) X(PLUS1) X(IS_AN_INTEGER) X(LHS_SUBS) \
    X(INTEGER_CHECK) X(SEQUENCE_CHECK) X(DIV2) X(SYSTEM) X(COMMAND_LINE) \
    X(ATOM_CHECK) X(LESS_IFW) X(GREATEREQ_IFW) X(EQUALS_IFW) X(NOTEQ_IFW) \
    X(LESSEQ_IFW) X(GREATER_IFW) X(NOT_IFW) X(NOP2) X(MACHINE_FUNC) X(MACHINE_PROC) \
    X(ABORT) X(PEEK) X(POKE) X(CALL) X(PIXEL) X(GET_PIXEL) X(MEM_COPY) X(MEM_SET) \
    X(C_PROC) X(C_FUNC) X(ROUTINE_ID) X(CALL_BACK_RETURN) X(CALL_PROC) X(POKE4) \
    X(PEEK4S) X(PEEK4U) X(SC1_AND) X(SC2_OR) X(SC1_OR) X(SC1_AND_IF) X(SC1_OR_IF) \
    X(ASSIGN_OP_SUBS) X(ASSIGN_OP_SLICE) X(XOR) X(EQUAL) X(SYSTEM_EXEC) X(CONCAT_N) \
    X(PLENGTH) X(LHS_SUBS1) X(PASSIGN_SUBS) X(PASSIGN_SLICE) X(PASSIGN_OP_SUBS) \
    X(PASSIGN_OP_SLICE) X(LHS_SUBS1_COPY) X(VARIABLE_ID) X(GET_VAR) X(SET_VAR) \
    X(VERSION) X(ABS)

#define TV_DECLARE_HANDLER(name) void op##name();
TV_HANDLERS(TV_DECLARE_HANDLER)
#undef TV_DECLARE_HANDLER

// Handler numbers, 0-based in TV_HANDLERS order.
enum HandlerNumber : int32_t {
#define TV_HANDLER_NUMBER(name) HANDLER_##name,
    TV_HANDLERS(TV_HANDLER_NUMBER)
#undef TV_HANDLER_NUMBER
    HANDLER_COUNT
};
static_assert(HANDLER_COUNT == 139, "139 handlers serve the 174 opcodes");
