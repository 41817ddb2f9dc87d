// The IL emitter. The parser pushes operand symbols on operand_stack and asks
// for operations with emit_op; the emitter chooses the instruction actually
// written (integer forms, fused compare-and-branch tests, PLUS1, DIV2,
// FLOOR_DIV, folded constants), appends its words to the code being built for
// current_routine, and pushes the result symbol back. A few peephole rules
// rewrite the instruction just emitted (an assignment takes over the previous
// instruction's result temporary); they never look further back than that
// instruction, and emit_opnd closes the window.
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

#include "frontend/symtab.h"

// ---- line table codes -------------------------------------------------------------
constexpr int32_t LINE_NO_CODE = -1;
constexpr int32_t LINE_MAP_END = -2;

// emit_op's request for '$' (the length of the sequence being subscripted).
constexpr int32_t DOLLAR_REQUEST = -22;

// ---- emitter state --------------------------------------------------------------------
// Symbols pushed and not yet consumed, the top at the back.
extern std::vector<symbol_t> operand_stack;
// The IL being built for current_routine (element 0 is position 1). The
// parser stores it into the routine's il_code when the body ends. (Called
// active_il here: the executor's name for the code being run is active_code.)
extern std::vector<int32_t> active_il;
// The line table being built for current_routine.
extern std::vector<int32_t> active_line_map;
// The opcode the last emit_op request recorded, or -1 (after emit_opnd and
// after a code switch): the peephole window.
extern int32_t last_opcode;
// 1 when the last instruction ends with a fresh result temporary as the last
// word of active_il, which a following ASSIGN may replace by its target.
extern int32_t result_in_temp;

// Inputs set by the parser before some requests.
extern symbol_t op_arg1;  // PROC: routine; RIGHT_BRACE_N, CONCAT_N: count;
                          // *_CHECK: the variable; FOR, ENDFOR_*: the loop variable
extern int32_t op_arg2;   // ENDFOR_GENERAL, ENDFOR_INT_UP1: position of the loop top
extern int32_t in_target_subscripts;  // 1 inside the 2nd and later subscripts of a target

// The sequences being subscripted; '$' is the length of the last one.
// emit_op appends to it; the expression and assignment parsers pop it.
extern std::vector<symbol_t> dollar_stack;
extern symbol_t element_copy_temp;    // the element path temporary of a multi-subscript target
extern symbol_t element_target_temp;  // the copy temporary of a multi-subscript target
// Set when emit_op(WHILE) dropped the test of a non-zero constant condition;
// the while statement reads and clears it.
extern int32_t while_test_omitted;
// The global line last given to StartSourceLine, -1 at start.
extern int32_t last_line_started;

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
inline int32_t code_length() { return static_cast<int32_t>(active_il.size()); }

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
// The one door for operations: pops the request's operands, appends its words,
// pushes its result, sets result_in_temp and last_opcode. An opcode that no
// rule takes ends the run with InternalErr("unknown opcode: %d").
void emit_op(int32_t request);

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

// Every emitter variable back to its start value: for tests and a fresh compile.
void ResetEmitter();
