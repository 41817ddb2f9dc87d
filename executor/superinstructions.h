// Superinstructions: opcode words above the opcode list's range that
// InitBackEnd writes over the opcode word of an instruction which starts a
// run of instructions one handler can do at once. Only that opcode word
// changes: operand words, lengths and positions stay, so every position that
// the error report, the trace and the call frames see is the plain code's.
//
// The dispatch loop runs a superinstruction's handler, which does the whole
// run for the common case and otherwise runs the plain instruction it stands
// for; the run's other instructions follow as they are. A jump into a run
// lands on one of its plain instructions and runs the plain code from there.
// Each superinstruction's first opcode is exactly the opcode it replaces, so
// the next start (unmake_superinstructions) gives the plain code back word
// for word.
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/accumulation_loops.h"
#include "executor/control.h"
#include "executor/handler_support.h"
#include "executor/inline_bodies.h"
#include "executor/slice_searches.h"
#include "executor/subscripts.h"
#include "runtime/sequence_ops.h"

// X(name, the first instruction's opcode, kind of run, the second
// instruction's opcode). The runs:
//   ELEMENT_GROWTH   b[k] = append(b[k], x), b[k] = prepend(b[k], x),
//                    b[k] &= x and b[k] = b[k] & x: "read s[k] into t;
//                    t := t op x; s[k] := t", the read an RHS_SUBS or the op=
//                    fetch ASSIGN_OP_SUBS (its second opcode is any of the
//                    three growths, given as 0);
//   RELATION_BRANCH  a relation of two atoms into t, then the conditional
//                    jump on t: IF or WHILE (jump when false), NOT_IFW (when
//                    true), SC1_AND_IF (when false) or SC1_OR_IF (when true);
//   UNKEPT_RELATION_BRANCH  the same run where t is a temporary that the
//                    instruction after the jump and the one jumped to both
//                    overwrite without reading it: the jump alone uses the
//                    relation's value, and t is left as it is (it keeps a
//                    double cell the next sum can fill in place);
//   COMPARE_BRANCH   compare(a, b) into t, then a fused comparison of t
//                    (LESS_IFW .. GREATER_IFW or their _I forms);
//   CHECKED_RESULT   an assignment, a subscript read or an arithmetic
//                    operation, then the INTEGER_CHECK or ATOM_CHECK that
//                    follows it (the front end checks a typed variable right
//                    after each store into it);
//   LOOP_TEST        the ENDWHILE at the end of a while loop's body and the
//                    fused comparison it jumps back to (LESS_IFW ..
//                    GREATER_IFW or an _I form), the loop's test;
//   ELEMENT_OPERAND  a subscript read into t, then a PLUS, MINUS, MULTIPLY
//                    or DIVIDE (or an _I form) that reads t and stores into
//                    t: the element is an operand without passing through t;
//   ELEMENT_UPDATE   s[k] op= x on a double element: the op= fetch
//                    ASSIGN_OP_SUBS s k t, then t op x into u, then the store
//                    of u into s[k], where t and u are temporaries that the
//                    code after the run overwrites before it reads them
//                    (executor/superinstructions.cpp);
//   ACCUMULATION_LOOP the whole body of a counted loop: total := total + x
//                    (or - x), its INTEGER_CHECK or ATOM_CHECK, and the
//                    ENDFOR_INT_UP1 back to it (executor/accumulation_loops.h);
//   SLICE_SEARCH     a slice into a temporary t, then the MATCH or FIND that
//                    searches t, where no jump lands on the search: the search
//                    runs within the sliced sequence (executor/slice_searches.h).
// Rows with the same first opcode stand together.
enum class RunKind : uint8_t {
    ELEMENT_GROWTH,
    RELATION_BRANCH,
    UNKEPT_RELATION_BRANCH,
    COMPARE_BRANCH,
    CHECKED_RESULT,
    LOOP_TEST,
    ELEMENT_OPERAND,
    ELEMENT_UPDATE,
    ACCUMULATION_LOOP,
    SLICE_SEARCH
};

// The four conditional jumps a relation's result feeds, for one kind of run.
#define TV_BRANCHES_OF(X, relation, infix, kind)            \
    X(relation##infix##_IF, relation, kind, IF)             \
    X(relation##infix##_NOT_IF, relation, kind, NOT_IFW)    \
    X(relation##infix##_AND_IF, relation, kind, SC1_AND_IF) \
    X(relation##infix##_OR_IF, relation, kind, SC1_OR_IF)
#define TV_RELATION_BRANCHES(X, relation)                                   \
    TV_BRANCHES_OF(X, relation, _UNKEPT_THEN, UNKEPT_RELATION_BRANCH) \
    TV_BRANCHES_OF(X, relation, _THEN, RELATION_BRANCH)

#define TV_FUSED_TESTS(X, first, kind)                                \
    X(first##_THEN_LESS_IFW, first, kind, LESS_IFW)                   \
    X(first##_THEN_GREATEREQ_IFW, first, kind, GREATEREQ_IFW)         \
    X(first##_THEN_EQUALS_IFW, first, kind, EQUALS_IFW)               \
    X(first##_THEN_NOTEQ_IFW, first, kind, NOTEQ_IFW)                 \
    X(first##_THEN_LESSEQ_IFW, first, kind, LESSEQ_IFW)               \
    X(first##_THEN_GREATER_IFW, first, kind, GREATER_IFW)

#define TV_CHECKED_RESULTS(X, op)                                      \
    X(op##_THEN_INTEGER_CHECK, op, CHECKED_RESULT, INTEGER_CHECK)      \
    X(op##_THEN_ATOM_CHECK, op, CHECKED_RESULT, ATOM_CHECK)

#define TV_ACCUMULATION_LOOPS(X, op)                                        \
    X(op##_INTEGER_LOOP, op, ACCUMULATION_LOOP, INTEGER_CHECK)             \
    X(op##_ATOM_LOOP, op, ACCUMULATION_LOOP, ATOM_CHECK)

#define TV_ELEMENT_OPERANDS(X, read)                                \
    X(read##_INTO_PLUS, read, ELEMENT_OPERAND, PLUS)                \
    X(read##_INTO_MINUS, read, ELEMENT_OPERAND, MINUS)              \
    X(read##_INTO_MULTIPLY, read, ELEMENT_OPERAND, MULTIPLY)        \
    X(read##_INTO_DIVIDE, read, ELEMENT_OPERAND, DIVIDE)

#define TV_SUPERINSTRUCTIONS(X)                                              \
    TV_FUSED_TESTS(X, ENDWHILE, LOOP_TEST)                                   \
    X(GROW_READ_ELEMENT, RHS_SUBS, ELEMENT_GROWTH, 0)                        \
    TV_CHECKED_RESULTS(X, RHS_SUBS)                                          \
    TV_ELEMENT_OPERANDS(X, RHS_SUBS)                                         \
    X(GROW_FETCHED_ELEMENT, ASSIGN_OP_SUBS, ELEMENT_GROWTH, 0)               \
    X(UPDATE_ELEMENT_BY_PLUS, ASSIGN_OP_SUBS, ELEMENT_UPDATE, PLUS)          \
    X(UPDATE_ELEMENT_BY_MINUS, ASSIGN_OP_SUBS, ELEMENT_UPDATE, MINUS)        \
    X(UPDATE_ELEMENT_BY_MULTIPLY, ASSIGN_OP_SUBS, ELEMENT_UPDATE, MULTIPLY)  \
    X(UPDATE_ELEMENT_BY_DIVIDE, ASSIGN_OP_SUBS, ELEMENT_UPDATE, DIVIDE)      \
    X(SLICE_INTO_MATCH, RHS_SLICE, SLICE_SEARCH, MATCH)                      \
    X(SLICE_INTO_FIND, RHS_SLICE, SLICE_SEARCH, FIND)                        \
    TV_RELATION_BRANCHES(X, LESS)                                            \
    TV_RELATION_BRANCHES(X, GREATEREQ)                                       \
    TV_RELATION_BRANCHES(X, EQUALS)                                          \
    TV_RELATION_BRANCHES(X, NOTEQ)                                           \
    TV_RELATION_BRANCHES(X, LESSEQ)                                          \
    TV_RELATION_BRANCHES(X, GREATER)                                         \
    TV_FUSED_TESTS(X, COMPARE, COMPARE_BRANCH)                               \
    TV_CHECKED_RESULTS(X, ASSIGN)                                            \
    TV_CHECKED_RESULTS(X, ASSIGN_I)                                          \
    TV_CHECKED_RESULTS(X, PLUS1)                                             \
    TV_CHECKED_RESULTS(X, PLUS1_I)                                           \
    TV_CHECKED_RESULTS(X, RHS_SUBS_CHECK)                                    \
    TV_ELEMENT_OPERANDS(X, RHS_SUBS_CHECK)                                   \
    TV_CHECKED_RESULTS(X, RHS_SUBS_I)                                        \
    TV_ELEMENT_OPERANDS(X, RHS_SUBS_I)                                       \
    TV_ACCUMULATION_LOOPS(X, PLUS)                                           \
    TV_CHECKED_RESULTS(X, PLUS)                                              \
    TV_ACCUMULATION_LOOPS(X, PLUS_I)                                         \
    TV_CHECKED_RESULTS(X, PLUS_I)                                            \
    TV_ACCUMULATION_LOOPS(X, MINUS)                                          \
    TV_CHECKED_RESULTS(X, MINUS)                                             \
    TV_ACCUMULATION_LOOPS(X, MINUS_I)                                        \
    TV_CHECKED_RESULTS(X, MINUS_I)                                           \
    TV_CHECKED_RESULTS(X, MULTIPLY)                                          \
    TV_CHECKED_RESULTS(X, DIVIDE)                                            \
    TV_CHECKED_RESULTS(X, FLOOR_DIV)                                         \
    TV_CHECKED_RESULTS(X, REMAINDER)                                         \
    TV_CHECKED_RESULTS(X, UMINUS)                                            \
    TV_CHECKED_RESULTS(X, DIV2)                                              \
    TV_CHECKED_RESULTS(X, FLOOR_DIV2)

enum Superinstruction : int32_t {
    SUPER_BEFORE_FIRST = OPCODE_COUNT,
#define TV_SUPER_ENUM(name, first, kind, second) name,
    TV_SUPERINSTRUCTIONS(TV_SUPER_ENUM)
#undef TV_SUPER_ENUM
    SUPER_END
};
constexpr int32_t FIRST_SUPERINSTRUCTION = OPCODE_COUNT + 1;
constexpr int32_t SUPERINSTRUCTION_COUNT = SUPER_END - FIRST_SUPERINSTRUCTION;

struct superinstruction_row {
    int32_t first;   // the opcode of the run's first instruction
    RunKind kind;
    int32_t second;  // the opcode of its second instruction (0: see the kind)
};
inline constexpr superinstruction_row superinstruction_rows[SUPERINSTRUCTION_COUNT] = {
#define TV_SUPER_ROW(name, first, kind, second) {first, RunKind::kind, second},
    TV_SUPERINSTRUCTIONS(TV_SUPER_ROW)
#undef TV_SUPER_ROW
};
constexpr const superinstruction_row& row_of(int32_t super) {
    return superinstruction_rows[super - FIRST_SUPERINSTRUCTION];
}

constexpr bool is_superinstruction(int32_t word) { return word >= FIRST_SUPERINSTRUCTION && word < SUPER_END; }
// The opcode of the plain instruction an opcode word stands for (a plain
// opcode stands for itself).
constexpr int32_t plain_opcode(int32_t word) { return is_superinstruction(word) ? row_of(word).first : word; }

// Every routine's code back to its plain opcodes (before InitBackEnd checks
// the code), then the superinstructions written where their runs stand.
// `shape` tells the length of a PROC, as for instruction_length.
void unmake_superinstructions(proc_shape_fn shape);
void make_superinstructions(proc_shape_fn shape);

// ---- the handlers --------------------------------------------------------------------
// Each takes the first instruction's address, the value table and the
// running code, and gives the address after the run, or nullptr when the
// plain instruction must run instead (having changed nothing).

// ELEMENT_GROWTH: s k t; APPEND|PREPEND|CONCAT t x t;
// ASSIGN_SUBS s k t. When s is a sequence held only by its slot, k an integer
// inside it and the element a sequence that only s holds (t may still hold it
// from an earlier run), the element grows in its own slot of s, in place when
// its block has room, and t receives the grown element, as the three plain
// instructions would leave them. Otherwise false, with nothing changed. An x
// that is s or the element itself is left to the plain code, which copies
// what it must so that no sequence ever contains itself.
inline bool grow_element_fast(const int32_t* ip, object* v) {
    object s = v[ip[1]], index = v[ip[2]];
    if (!is_sequence(s)) return false;
    sequence_block* b = as_sequence(s);
    if (b->ref_count != 1 || !integer_index_within(index, b->length)) return false;
    object* slot = &elements(b)[index];
    object e = *slot;
    object* target = &v[ip[3]];
    const int32_t* growth = ip + 4;
    object x = v[growth[2]];
    if (!is_sequence(e) || x == e || x == s) return false;
    if (ref_count_of(e) - (*target == e ? 1 : 0) != 1) return false;
    note_running(growth);  // a growth may run out of memory
    store_value(target, 0);  // may drop the target's stale count of e
    switch (growth[0]) {
        case APPEND:
            add_reference(x);
            append_object(slot, e, x);
            break;
        case PREPEND:
            add_reference(x);
            prepend_object(slot, e, x);
            break;
        default:  // CONCAT
            concat_objects(slot, e, x);
            break;
    }
    object grown = *slot;
    add_reference(grown);
    *target = grown;
    return true;
}

constexpr int32_t ELEMENT_GROWTH_WORDS = 12;

// RELATION_BRANCH: a b t; then IF/WHILE t j, NOT_IFW t j, SC1_AND_IF t _ j
// or SC1_OR_IF t _ j. Two atoms are compared as the relation's inline rules
// compare them and t receives 1 or 0, which as an integer passes the jump's
// atom test; anything else is left to the plain code. UNKEPT_RELATION_BRANCH
// does the same without the store into t, whose value no instruction reads.
constexpr bool jumps_when_true(int32_t branch) { return branch == NOT_IFW || branch == SC1_OR_IF; }

template <int32_t super>
TV_HANDLER_BODY const int32_t* relation_branch(const int32_t* ip, object* v, const int32_t* code) {
    constexpr superinstruction_row row = row_of(super);
    object a = v[ip[1]], b = v[ip[2]];
    bool holds;
    if (is_integer(a) && is_integer(b)) [[likely]] {
        holds = relation_holds<int32_t>(row.first, a, b);
    } else if (both_doubles(a, b)) {
        holds = relation_holds<double>(row.first, double_value(a), double_value(b));
    } else if (is_atom(a) && is_atom(b)) {
        holds = relation_holds<double>(row.first, atom_value(a), atom_value(b));
    } else {
        return nullptr;
    }
    if constexpr (row.kind == RunKind::RELATION_BRANCH) store_value(&v[ip[3]], holds);
    const int32_t* branch = ip + 4;
    constexpr int32_t length = fixed_length(row.second);
    const bool jump = jumps_when_true(row.second) ? holds : !holds;
    return jump ? jump_to(code, branch[length - 1]) : branch + length;
}

// COMPARE_BRANCH: a b t; then RELATION_IFW t c j. Never left to the plain
// code: compare() cannot fail, and a c that is not an integer takes the
// fused comparison's own rule for objects.
template <int32_t super>
TV_HANDLER_BODY const int32_t* compare_branch(const int32_t* ip, object* v, const int32_t* code) {
    constexpr int32_t relation = relation_of_ifw(row_of(super).second);
    object a = v[ip[1]], b = v[ip[2]];
    object r = is_integer(a) && is_integer(b) ? (a > b) - (a < b) : compare_objects_general(a, b);
    store_value(&v[ip[3]], r);
    const int32_t* branch = ip + 4;
    object c = v[branch[2]];
    bool holds = is_integer(c) ? relation_holds<int32_t>(relation, r, c) : objects_relation_holds(relation, r, c);
    return holds ? branch + fixed_length(LESS_IFW) : jump_to(code, branch[3]);
}

// ELEMENT_OPERAND: s k t; then OP x y t, where x or y (or both) is t. When s
// is a sequence, k an integer inside it, and the element and the other
// operand are atoms of which one at least is a double, OP's double result
// is stored into t as OP's handler stores it; the element never passes
// through t (the plain read would store it there for OP alone to read and
// overwrite). Anything else is left to the plain code.
template <int32_t handler>
TV_HANDLER_BODY const int32_t* element_operand(const int32_t* ip, object* v) {
    static_assert(handler == PLUS || handler == MINUS || handler == MULTIPLY || handler == DIVIDE);
    object s = v[ip[1]], index = v[ip[2]];
    if (!is_sequence(s)) return nullptr;
    sequence_block* b = as_sequence(s);
    if (!integer_index_within(index, b->length)) return nullptr;
    const object e = elements(b)[index];
    const int32_t* operation = ip + 4;
    const int32_t t = ip[3];
    const object x = operation[1] == t ? e : v[operation[1]];
    const object y = operation[2] == t ? e : v[operation[2]];
    if (!(is_double(x) || is_double(y)) || !both_atoms(x, y)) return nullptr;
    const double a = atom_value(x), c = atom_value(y);
    double r;
    if constexpr (handler == PLUS) r = a + c;
    if constexpr (handler == MINUS) r = a - c;
    if constexpr (handler == MULTIPLY) r = a * c;
    if constexpr (handler == DIVIDE) {
        if (c == 0.0) return nullptr;  // the plain DIVIDE reports it
        r = a / c;
    }
    store_double(&v[t], r, operation);
    return operation + 4;
}

// ELEMENT_UPDATE: s k t; OP t x u; ASSIGN_SUBS s k u. When s is a sequence
// held only by its slot, k an integer inside it, the element a double held
// only by s and x an atom, the element's cell takes OP's double result in
// place. The plain instructions would leave the old element in t and a new
// cell in u and s[k]; t and u are read by nothing after the run, and s[k]
// holds the same number. Anything else is left to the plain code.
template <int32_t handler>
TV_HANDLER_BODY const int32_t* update_element(const int32_t* ip, object* v) {
    static_assert(handler == PLUS || handler == MINUS || handler == MULTIPLY || handler == DIVIDE);
    object s = v[ip[1]], index = v[ip[2]];
    if (!is_sequence(s)) return nullptr;
    sequence_block* b = as_sequence(s);
    if (b->ref_count != 1 || !integer_index_within(index, b->length)) return nullptr;
    const object e = elements(b)[index];
    const object x = v[ip[6]];
    if (!is_double(e) || as_double(e)->ref_count != 1 || !is_atom(x)) return nullptr;
    double_cell* cell = as_double(e);
    const double c = atom_value(x);
    if constexpr (handler == PLUS) cell->value += c;
    if constexpr (handler == MINUS) cell->value -= c;
    if constexpr (handler == MULTIPLY) cell->value *= c;
    if constexpr (handler == DIVIDE) {
        if (c == 0.0) return nullptr;  // the plain DIVIDE reports it
        cell->value /= c;
    }
    return ip + 12;
}

// CHECKED_RESULT of an arithmetic operation with a double path and the
// ATOM_CHECK of its target (make_superinstructions writes these runs only
// where the check tests the operation's target): a double result passes the
// check without a look at it.
constexpr bool checks_double_result(const superinstruction_row& row) {
    return row.kind == RunKind::CHECKED_RESULT && row.second == ATOM_CHECK &&
           has_double_result_path(opcode_handler[row.first]);
}

// CHECKED_RESULT: the first instruction as its handler does it, then the
// check. A subscript read outside its fast path is left to the plain code.
template <int32_t super>
TV_HANDLER_BODY const int32_t* checked_result(const int32_t* ip, object* v, const int32_t* code) {
    constexpr superinstruction_row row = row_of(super);
    const int32_t* check;
    if constexpr (checks_double_result(row)) {
        if (store_double_result<opcode_handler[row.first]>(ip, v))
            return after<ATOM_CHECK>(after<row.first>(ip));
        check = run_inline_body<row.first>(ip, v, code);
    } else if constexpr (opcode_handler[row.first] == RHS_SUBS) {
        if (!rhs_subs_fast(v[ip[1]], v[ip[2]], &v[ip[3]])) return nullptr;
        check = after<RHS_SUBS>(ip);
    } else {
        check = run_inline_body<row.first>(ip, v, code);
    }
    return past_check_if_passed<row.second>(check, v);
}

// Whether a superinstruction may leave its run to the plain code (its
// handler may give nullptr).
constexpr bool may_run_plain(int32_t super) {
    switch (row_of(super).kind) {
        case RunKind::ELEMENT_GROWTH:
        case RunKind::RELATION_BRANCH:
        case RunKind::UNKEPT_RELATION_BRANCH: return true;
        case RunKind::COMPARE_BRANCH:
        case RunKind::LOOP_TEST: return false;
        case RunKind::ELEMENT_OPERAND:
        case RunKind::ELEMENT_UPDATE: return true;
        case RunKind::CHECKED_RESULT: return opcode_handler[row_of(super).first] == RHS_SUBS;
        case RunKind::ACCUMULATION_LOOP:
        case RunKind::SLICE_SEARCH: return true;
    }
    return true;
}

template <int32_t super>
TV_HANDLER_BODY const int32_t* run_superinstruction(const int32_t* ip, object* v, const int32_t* code) {
    constexpr RunKind kind = row_of(super).kind;
    if constexpr (kind == RunKind::ELEMENT_GROWTH) {
        return grow_element_fast(ip, v) ? ip + ELEMENT_GROWTH_WORDS : nullptr;
    } else if constexpr (kind == RunKind::RELATION_BRANCH || kind == RunKind::UNKEPT_RELATION_BRANCH) {
        return relation_branch<super>(ip, v, code);
    } else if constexpr (kind == RunKind::COMPARE_BRANCH) {
        return compare_branch<super>(ip, v, code);
    } else if constexpr (kind == RunKind::LOOP_TEST) {
        // The jump back, then the test there as its own handler does it.
        return run_relation_ifw<row_of(super).second>(jump_to(code, ip[1]), v, code);
    } else if constexpr (kind == RunKind::ELEMENT_UPDATE) {
        return update_element<row_of(super).second>(ip, v);
    } else if constexpr (kind == RunKind::ELEMENT_OPERAND) {
        return element_operand<row_of(super).second>(ip, v);
    } else if constexpr (kind == RunKind::ACCUMULATION_LOOP) {
        return accumulation_loop<row_of(super).first, row_of(super).second>(ip, v);
    } else if constexpr (kind == RunKind::SLICE_SEARCH) {
        return search_slice(row_of(super).second, ip, v);
    } else {
        return checked_result<super>(ip, v, code);
    }
}
