// The opcode handlers. Every one of the 139 handlers named in driver/opcodes.h
// (the `handler` column) is a routine `void opNAME()` without arguments or
// result, following the convention of executor/state.h: called with code_pos at
// its opcode word, it leaves code_pos at the next instruction to run.
//
// InitBackEnd binds each opcode to its handler by name through the routine
// registry, so every handler also has a row "opNAME" in the interpreter's
// routine table (driver/compiled_routines.cpp, generated from the same list).
// The dispatch loop runs the hot handlers inline; their out-of-line forms here
// do the same work for anything that calls them directly.
//
// Where the handlers are defined:
//   executor/calls.cpp           PROC CALL_PROC RETURNP RETURNF RETURNT
//                                CALL_BACK_RETURN BADRETURNF
//   executor/control.cpp         assignment, brace lists, PLUS1, init checks,
//                                IF/WHILE, the fused comparisons, the
//                                short-circuit pairs, FOR and the loop ends
//   executor/arith_handlers.cpp  arithmetic, comparison, logic, bits, the
//                                mathematical built-ins, type tests and checks
//   other files of executor/     subscripts and slices, the built-ins, the
//                                error report ...; until a handler exists it is
//                                a stub in executor/pending_handlers.cpp
#pragma once

#include "driver/opcodes.h"

// One declaration per opcode; opcodes that share a handler repeat its
// declaration, which C++ allows.
#define TV_DECLARE_HANDLER(number, name, result, handler, operands, flow) void op##handler();
TV_OPCODES(TV_DECLARE_HANDLER)
#undef TV_DECLARE_HANDLER

// The number of distinct handlers.
constexpr int HANDLER_COUNT = 139;
