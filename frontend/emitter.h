// The IL emitter. The parser pushes operand symbols on operand_stack and asks
// for operations with emit_op (or, for an instruction that also needs a word
// the parser knows, with that instruction's own emit call); the emitter
// chooses the instruction actually written (integer forms, fused
// compare-and-branch tests, PLUS1, DIV2, FLOOR_DIV, folded constants), appends
// its words to the code being built for current_routine, and pushes the result
// symbol back. A few peephole rules rewrite the instruction just emitted (an
// assignment takes over the previous instruction's result temporary); they
// never look further back than that instruction, and emit_opnd closes the
// window.
//
// Layout of the code (active_il, later a routine's il_code): 1-based positions,
// an opcode word followed by its operand words (driver/tables/opcodes.h). The line
// table (active_line_map, later line_map) has one entry per global source line
// from the routine's start_line on: the number of IL words emitted before the
// line's first statement, LINE_NO_CODE for a line on which no statement began,
// closed by one LINE_MAP_END.
//
// The result temporary of an instruction may be one of the temporaries it
// reads (a temporary is free once popped); the executor reads every operand
// before it stores the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/compiler_state.h"
#include "frontend/symtab.h"

// ---- line table codes -------------------------------------------------------------
constexpr int32_t LINE_NO_CODE = -1;
constexpr int32_t LINE_MAP_END = -2;

// emit_op's request for '$' (the length of the sequence being subscripted).
constexpr int32_t DOLLAR_REQUEST = -22;

// The emitter's state (operand_stack, active_il, active_line_map, the peephole
// window last_opcode and result_in_temp, dollar_stack, ...) is the `emitter`
// part of frontend/compiler_state.h.

// ---- operand stack and temporaries ---------------------------------------------------
void InitEmit();                 // operand_stack := empty
void Push(symbol_t s);
symbol_t TopOperand();           // the top, not removed (0 on an empty stack)
symbol_t Pop();                  // removes the top; a popped temporary is free again
void TempHold(symbol_t s);       // a temporary: in use again; others: nothing
void TempFree(symbol_t s);       // a temporary: free; others: nothing
void TempMarkInteger(symbol_t s);  // a temporary: known to hold an integer

// 1 when the symbol surely holds an integer: a variable declared integer (or of
// a user type whose parameter is declared integer), a constant whose value is
// an integer or a whole double in the integer range, a temporary marked integer.
int32_t IsKnownInteger(symbol_t s);

// ---- appending words ----------------------------------------------------------------
void emit_opnd(symbol_t s);      // Push(s) and close the peephole window (last_opcode := -1)
void emit_opword(int32_t op);    // one opcode word
void emit_addr(int32_t word);    // one operand word: symbol, jump position, line or 0
void emit_count(int32_t count);  // one count word
void backpatch(int32_t position, int32_t word);  // active_il[position] := word (1-based)
inline int32_t code_length() { return static_cast<int32_t>(compiler.emitter.active_il.size()); }

// Finish ordinary instructions with a new result temporary (pushed).
// int_flag: the result is integer when its operands are known integers.
void finish_unary(int32_t op, bool int_flag);   // op x t
void finish_result(int32_t op, symbol_t a, symbol_t b, bool int_flag);  // appends t
void finish_binary(int32_t op, bool int_flag);  // op a b t

// The values of a brace list's elements, given as popped (last element
// first), in source order; empty when some element is not a constant with an
// integer or whole floating value. The words are not counted.
std::optional<std::vector<object>> constant_string(const std::vector<symbol_t>& popped);

// The display text of a token kind for syntax errors, or "this ...".
std::string LexName(int32_t kind);

// ---- instruction selection -------------------------------------------------------------
// The door for operations whose operands are all on operand_stack: pops the
// request's operands, appends its words, pushes its result, sets
// result_in_temp and last_opcode. A request that no rule takes (among them the
// instructions with their own call below) ends the run with
// InternalErr("unknown opcode: %d").
void emit_op(int32_t request);

// The instructions that also need a word the parser knows, each with the
// bookkeeping of emit_op.
// PROC: a call of one of the program's routines, its arguments on the stack.
void emit_call(symbol_t routine);
// RIGHT_BRACE_N: a brace list of `count` elements (a list of integer-valued
// constants becomes a literal).
void emit_brace_list(int32_t count);
// CONCAT_N: a chain of `count` concatenated operands.
void emit_concat_chain(int32_t count);
// INTEGER_CHECK, SEQUENCE_CHECK or ATOM_CHECK of a variable; left out when the
// instruction just emitted proves it.
void emit_check(int32_t check, symbol_t variable);
// FOR (or FOR_I) of a loop whose initial value, limit and increment are on the
// stack; the loop variable is declared integer when all three are known integers.
void emit_for(symbol_t loop_var);
// ENDFOR_GENERAL or ENDFOR_INT_UP1: the end of a for loop, which jumps back to
// loop_top (the position of the body's first word).
void emit_end_for(int32_t op, symbol_t loop_var, int32_t loop_top);

// emit_op of the operation of an assignment operator token (+=, -=, *=, /=, &=);
// any other kind does nothing.
void emit_assign_op(int32_t kind);

// Writes ASSIGN source target as it stands, without the peephole rules of
// emit_op(ASSIGN) (which would let the assignment take over the previous
// instruction's result). For copies the parser makes of values that must not
// change under it. Leaves last_opcode = ASSIGN and result_in_temp = 0.
void emit_copy(symbol_t source, symbol_t target);

// Records that a statement begins on global_line: the line's entry in
// active_line_map (once per line and code), and STARTLINE <line> when flag is
// 1 and the trace or profile option is on.
void StartSourceLine(int32_t flag);
