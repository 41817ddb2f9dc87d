// The arithmetic handlers that run out of line, and the slow paths of the
// inline bodies (executor/arith_handlers.h).
#include "executor/arith_handlers.h"

#include <cmath>

#include "executor/handlers.h"
#include "library/text_number.h"
#include "runtime/sequence_ops.h"

// ---- slow paths --------------------------------------------------------------------------

object binary_general(const int32_t* ip, int32_t op, object a, object b) {
    // The operator is passed apart from ip because it can differ from the opcode there: run_DIV2
    // asks for DIVIDE with b = 2.
    note_running(ip);
    return apply_binary_operation(op, a, b);
}

object unary_general(const int32_t* ip, int32_t op, object a) {
    note_running(ip);
    return apply_unary_operation(op, a);
}

// store_double comes here when the slot holds no double or its cell is shared; a shared cell keeps
// its number for the other holders.
void store_fresh_double(object* slot, double d, const int32_t* ip) {
    note_running(ip);
    store_value(slot, fresh_double(d));
}

bool narrow_whole_double(object* slot) {
    object x = *slot;
    if (!is_double(x)) return false;
    object n = narrow_double(x);
    if (!is_integer(n)) return false;
    // 5.0 is replaced by 5; for -0.0, n is 0 and the sign bit is set, so the slot keeps its double
    // and the check still passes.
    if (n != 0 || !std::signbit(double_value(x))) store_value(slot, n);
    return true;
}

void fail_type_check(const int32_t* ip, int32_t variable_position) {
    note_running(ip);
    // The position counts from the code_pos just recorded: 1 for the plain checks, -2 for
    // TYPE_CHECK, whose variable lies before it.
    RTFatalType(executor.code_pos + variable_position);
}

// ---- out-of-line handlers ------------------------------------------------------------------
// The mathematical built-ins, by their bodies.

void opPOWER() { run_out_of_line<run_POWER>(); }
void opSQRT() { run_out_of_line<run_unary_row<SQRT>>(); }
void opSIN() { run_out_of_line<run_unary_row<SIN>>(); }
void opCOS() { run_out_of_line<run_unary_row<COS>>(); }
void opTAN() { run_out_of_line<run_unary_row<TAN>>(); }
void opARCTAN() { run_out_of_line<run_unary_row<ARCTAN>>(); }
void opLOG() { run_out_of_line<run_unary_row<LOG>>(); }
void opFLOOR() { run_out_of_line<run_unary_row<FLOOR>>(); }
void opNOT_BITS() { run_out_of_line<run_unary_row<NOT_BITS>>(); }
void opRAND() { run_out_of_line<run_unary_row<RAND>>(); }

// ABS: every value goes to the library's abs.
void opABS() {
    const int32_t* ip = here();
    // The target may be the operand's own variable: abs_value has returned before the slot is
    // overwritten.
    store_counted(operand_place(ip, 2), abs_value(operand(ip, 1)));
    go_on_at(after<ABS>(ip));
}
