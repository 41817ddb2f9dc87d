// The out-of-line handlers of assignment, branches, loops and short-circuit
// conditions, and the slow paths of their inline bodies (executor/control.h).
#include "executor/control.h"

#include "executor/handlers.h"

namespace {

// The instruction being run by an out-of-line handler.
inline const int32_t* here() { return current_instruction(); }
inline void go_on_at(const int32_t* next) { code_pos = position_of(next); }

// The value of an arithmetic-table comparison of two atoms (1 or 0).
bool atoms_relation_holds(int32_t op, object a, object b) {
    return apply_binary_to_atoms(op, a, b) != 0;
}

bool is_negative_step(object step) { return atom_value(step) < 0.0; }

}  // namespace

// ---- slow paths -----------------------------------------------------------------------

void fail_condition(const int32_t* ip) { RTFatalAt(ip, "true/false condition must be an ATOM"); }

object plus_one_general(const int32_t* ip, object a) {
    note_running(ip);
    return apply_binary_operation(PLUS, 1, a);
}

void fail_not_initialized(const int32_t* ip) { RTFatalAt(ip, "not initialized"); }

bool objects_relation_holds(const int32_t* ip, int32_t op, object a, object b) {
    if (op == EQUALS) return a == b || compare_objects(a, b) == 0;
    if (op == NOTEQ) return !(a == b || compare_objects(a, b) == 0);
    int32_t r = compare_objects(a, b);
    switch (op) {
    case LESS: return r < 0;
    case LESSEQ: return r <= 0;
    case GREATER: return r > 0;
    default: return r >= 0;  // GREATEREQ
    }
}

void build_brace_list(const int32_t* ip, object* v) {
    note_running(ip);
    int32_t n = ip[1];
    sequence_block* s = alloc_sequence(n);
    object* e = elements(s);
    // The words list the last element first.
    for (int32_t i = 1; i <= n; ++i) {
        object x = v[ip[n + 2 - i]];
        add_reference(x);
        e[i] = x;
    }
    store_counted(&v[ip[n + 2]], make_sequence_word(s));
}

const int32_t* for_entry_general(const int32_t* ip, object* v, const int32_t* code) {
    object step = v[ip[1]], limit = v[ip[2]], initial = v[ip[3]];
    if (!is_atom(initial)) RTFatalAt(ip, "for-loop variable is not an atom");
    if (!is_atom(limit)) RTFatalAt(ip, "for-loop limit is not an atom");
    if (!is_atom(step)) RTFatalAt(ip, "for-loop increment is not an atom");
    bool enter = is_negative_step(step) ? atoms_relation_holds(GREATEREQ, initial, limit)
                                        : atoms_relation_holds(LESSEQ, initial, limit);
    add_reference(initial);
    store_counted(&v[ip[5]], initial);
    return enter ? ip + 7 : jump_to(code, ip[6]);
}

// The loop end with a double (or a variable, limit or step that is not an
// integer): the sum by the arithmetic table, the test by its GREATEREQ or
// LESSEQ row.
const int32_t* loop_end_general(const int32_t* ip, object* v, const int32_t* code, object step) {
    note_running(ip);
    object x = v[ip[3]], limit = v[ip[2]];
    object next = is_integer(x) && is_integer(step) ? make_int_or_double(static_cast<int64_t>(x) + step)
                                                    : apply_binary_operation(PLUS, x, step);
    bool go_on = is_negative_step(step) ? atoms_relation_holds(GREATEREQ, next, limit)
                                        : atoms_relation_holds(LESSEQ, next, limit);
    if (!go_on) {
        drop_reference(next);
        return ip + 5;
    }
    store_counted(&v[ip[3]], next);
    return jump_to(code, ip[1]);
}

// ---- out-of-line handlers -------------------------------------------------------------------

void opASSIGN() { go_on_at(run_ASSIGN(here(), symbol_values)); }
void opRIGHT_BRACE_N() { go_on_at(run_RIGHT_BRACE_N(here(), symbol_values)); }
void opRIGHT_BRACE_2() { go_on_at(run_RIGHT_BRACE_2(here(), symbol_values)); }
void opPLUS1() { go_on_at(run_PLUS1(here(), symbol_values)); }
void opGLOBAL_INIT_CHECK() { go_on_at(run_GLOBAL_INIT_CHECK(here(), symbol_values)); }
void opELSE() { go_on_at(run_ELSE(here(), active_code)); }
void opIF() { go_on_at(run_IF(here(), symbol_values, active_code)); }
void opWHILE() { go_on_at(run_IF(here(), symbol_values, active_code)); }
void opNOT_IFW() { go_on_at(run_NOT_IFW(here(), symbol_values, active_code)); }
void opLESS_IFW() { go_on_at(run_relation_ifw<LESS>(here(), symbol_values, active_code)); }
void opGREATEREQ_IFW() { go_on_at(run_relation_ifw<GREATEREQ>(here(), symbol_values, active_code)); }
void opEQUALS_IFW() { go_on_at(run_relation_ifw<EQUALS>(here(), symbol_values, active_code)); }
void opNOTEQ_IFW() { go_on_at(run_relation_ifw<NOTEQ>(here(), symbol_values, active_code)); }
void opLESSEQ_IFW() { go_on_at(run_relation_ifw<LESSEQ>(here(), symbol_values, active_code)); }
void opGREATER_IFW() { go_on_at(run_relation_ifw<GREATER>(here(), symbol_values, active_code)); }
void opSC1_AND() { go_on_at(run_SC1_AND(here(), symbol_values, active_code)); }
void opSC1_OR() { go_on_at(run_SC1_OR(here(), symbol_values, active_code)); }
void opSC1_AND_IF() { go_on_at(run_SC1_AND_IF(here(), symbol_values, active_code)); }
void opSC1_OR_IF() { go_on_at(run_SC1_OR_IF(here(), symbol_values, active_code)); }
void opSC2_OR() { go_on_at(run_SC2_OR(here(), symbol_values)); }
void opFOR() { go_on_at(run_FOR(here(), symbol_values, active_code)); }
void opENDFOR_GENERAL() { go_on_at(run_ENDFOR_GENERAL(here(), symbol_values, active_code)); }
void opENDFOR_INT_UP1() { go_on_at(run_ENDFOR_INT_UP1(here(), symbol_values, active_code)); }
