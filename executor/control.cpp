// The slow paths of the inline bodies of assignment, branches, loops and
// short-circuit conditions (executor/control.h).
#include "executor/control.h"

namespace {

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

bool objects_relation_holds(int32_t op, object a, object b) {
    if (op == EQUALS) return a == b || compare_objects(a, b) == 0;
    if (op == NOTEQ) return !(a == b || compare_objects(a, b) == 0);
    return relation_holds<int32_t>(op, compare_objects(a, b), 0);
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
    return enter ? after<FOR>(ip) : jump_to(code, ip[6]);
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
        return after<ENDFOR_GENERAL>(ip);
    }
    store_counted(&v[ip[3]], next);
    return jump_to(code, ip[1]);
}
