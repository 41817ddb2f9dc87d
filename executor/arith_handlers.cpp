// The out-of-line arithmetic, comparison and type handlers and the slow paths
// of their inline bodies (executor/arith_handlers.h).
#include "executor/arith_handlers.h"

#include "executor/handlers.h"
#include "library/text_number.h"
#include "runtime/sequence_ops.h"

namespace {

inline const int32_t* here() { return current_instruction(); }
inline void go_on_at(const int32_t* next) { code_pos = position_of(next); }

}  // namespace

// ---- slow paths --------------------------------------------------------------------------

object binary_general(const int32_t* ip, int32_t op, object a, object b) {
    note_running(ip);
    return apply_binary_operation(op, a, b);
}

object unary_general(const int32_t* ip, int32_t op, object a) {
    note_running(ip);
    return apply_unary_operation(op, a);
}

void fail_type_check(const int32_t* ip, int32_t variable_position) {
    code_pos = position_of(ip);
    RTFatalType(code_pos + variable_position);
}

// ---- out-of-line handlers ------------------------------------------------------------------

void opPLUS() { go_on_at(run_binary<PLUS>(here(), symbol_values)); }
void opMINUS() { go_on_at(run_binary<MINUS>(here(), symbol_values)); }
void opLESS() { go_on_at(run_binary<LESS>(here(), symbol_values)); }
void opGREATER() { go_on_at(run_binary<GREATER>(here(), symbol_values)); }
void opEQUALS() { go_on_at(run_binary<EQUALS>(here(), symbol_values)); }
void opNOTEQ() { go_on_at(run_binary<NOTEQ>(here(), symbol_values)); }
void opLESSEQ() { go_on_at(run_binary<LESSEQ>(here(), symbol_values)); }
void opGREATEREQ() { go_on_at(run_binary<GREATEREQ>(here(), symbol_values)); }
void opAND() { go_on_at(run_binary<AND>(here(), symbol_values)); }
void opOR() { go_on_at(run_binary<OR>(here(), symbol_values)); }
void opXOR() { go_on_at(run_binary<XOR>(here(), symbol_values)); }
void opAND_BITS() { go_on_at(run_binary<AND_BITS>(here(), symbol_values)); }
void opOR_BITS() { go_on_at(run_binary<OR_BITS>(here(), symbol_values)); }
void opXOR_BITS() { go_on_at(run_binary<XOR_BITS>(here(), symbol_values)); }
void opMULTIPLY() { go_on_at(run_MULTIPLY(here(), symbol_values)); }
void opDIVIDE() { go_on_at(run_DIVIDE(here(), symbol_values)); }
void opFLOOR_DIV() { go_on_at(run_FLOOR_DIV(here(), symbol_values)); }
void opREMAINDER() { go_on_at(run_REMAINDER(here(), symbol_values)); }
void opPOWER() { go_on_at(run_POWER(here(), symbol_values)); }
void opUMINUS() { go_on_at(run_UMINUS(here(), symbol_values)); }
void opNOT() { go_on_at(run_NOT(here(), symbol_values)); }
void opSQRT() { go_on_at(run_unary_row<SQRT>(here(), symbol_values)); }
void opSIN() { go_on_at(run_unary_row<SIN>(here(), symbol_values)); }
void opCOS() { go_on_at(run_unary_row<COS>(here(), symbol_values)); }
void opTAN() { go_on_at(run_unary_row<TAN>(here(), symbol_values)); }
void opARCTAN() { go_on_at(run_unary_row<ARCTAN>(here(), symbol_values)); }
void opLOG() { go_on_at(run_unary_row<LOG>(here(), symbol_values)); }
void opFLOOR() { go_on_at(run_unary_row<FLOOR>(here(), symbol_values)); }
void opNOT_BITS() { go_on_at(run_unary_row<NOT_BITS>(here(), symbol_values)); }
void opRAND() { go_on_at(run_unary_row<RAND>(here(), symbol_values)); }
void opDIV2() { go_on_at(run_DIV2(here(), symbol_values)); }
void opFLOOR_DIV2() { go_on_at(run_FLOOR_DIV2(here(), symbol_values)); }
void opIS_AN_INTEGER() { go_on_at(run_IS_AN_INTEGER(here(), symbol_values)); }
void opIS_AN_ATOM() { go_on_at(run_IS_AN_ATOM(here(), symbol_values)); }
void opIS_A_SEQUENCE() { go_on_at(run_IS_A_SEQUENCE(here(), symbol_values)); }
void opIS_AN_OBJECT() { go_on_at(run_IS_AN_OBJECT(here(), symbol_values)); }
void opINTEGER_CHECK() { go_on_at(run_INTEGER_CHECK(here(), symbol_values)); }
void opATOM_CHECK() { go_on_at(run_ATOM_CHECK(here(), symbol_values)); }
void opSEQUENCE_CHECK() { go_on_at(run_SEQUENCE_CHECK(here(), symbol_values)); }
void opTYPE_CHECK() { go_on_at(run_TYPE_CHECK(here(), symbol_values)); }

// ABS: every value goes to the library's abs.
void opABS() {
    const int32_t* ip = here();
    object r = abs_value(symbol_values[ip[1]]);
    store_counted(&symbol_values[ip[2]], r);
    code_pos += 3;
}
