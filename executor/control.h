// Assignment, brace lists, adding one, the initialisation check, branches,
// the fused compare-and-branch tests, short-circuit conditions and for loops.
//
// Each handler body takes the address of its opcode word (ip), the value table
// (v) and the running code (code, for jump addresses), and returns the address
// of the next instruction to run (executor/handler_support.h). The dispatch
// loop runs them inline; their out-of-line handlers run the same bodies
// (executor/inline_bodies.h). Integer operands are handled here; everything
// else goes to an out-of-line slow path (executor/control.cpp), which first
// records the instruction's position in code_pos.
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/handler_support.h"
#include "executor/run_errors.h"
#include "runtime/arithmetic.h"
#include "runtime/sequence_ops.h"

// ---- slow paths (executor/control.cpp) ------------------------------------------------
[[noreturn]] void fail_condition(const int32_t* ip);  // "true/false condition must be an ATOM"
object plus_one_general(const int32_t* ip, object a);
[[noreturn]] void fail_not_initialized(const int32_t* ip);
// The fused comparisons of two objects that are not both integers: whole
// objects in the total order of compare_objects. `op` is the plain relation
// (LESS .. GREATER).
bool objects_relation_holds(int32_t op, object a, object b);
const int32_t* for_entry_general(const int32_t* ip, object* v, const int32_t* code);
const int32_t* loop_end_general(const int32_t* ip, object* v, const int32_t* code, object step);
void build_brace_list(const int32_t* ip, object* v);

// ---- truth -----------------------------------------------------------------------------
// An atom is true when it is not zero (0 and 0.0 are false, a NaN is true); a
// sequence is no condition.
inline bool condition_holds(const int32_t* ip, object x) {
    if (is_integer(x)) return x != 0;
    if (!is_double(x)) fail_condition(ip);
    return double_value(x) != 0.0;
}

inline const int32_t* jump_to(const int32_t* code, int32_t address) { return code + address - 1; }

// ---- assignment --------------------------------------------------------------------------
// ASSIGN, ASSIGN_I: source, target.
TV_HANDLER_BODY const int32_t* run_ASSIGN(const int32_t* ip, object* v, const int32_t* code) {
    object x = v[ip[1]];
    add_reference(x);
    store_value(&v[ip[2]], x);
    return after<ASSIGN>(ip);
}

// RIGHT_BRACE_2: element 2, element 1, target.
TV_HANDLER_BODY const int32_t* run_RIGHT_BRACE_2(const int32_t* ip, object* v, const int32_t* code) {
    object first = v[ip[2]], second = v[ip[1]];
    note_running(ip);
    sequence_block* s = alloc_sequence(2);
    add_reference(first);
    add_reference(second);
    elements(s)[1] = first;
    elements(s)[2] = second;
    store_value(&v[ip[3]], make_sequence_word(s));
    return after<RIGHT_BRACE_2>(ip);
}

// RIGHT_BRACE_N: n, element n, ..., element 1, target.
TV_HANDLER_BODY const int32_t* run_RIGHT_BRACE_N(const int32_t* ip, object* v, const int32_t* code) {
    build_brace_list(ip, v);
    return after<RIGHT_BRACE_N>(ip);
}

// PLUS1, PLUS1_I: a, 0, target.
TV_HANDLER_BODY const int32_t* run_PLUS1(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]];
    object r = is_integer(a) ? integer_or_double_at(ip, static_cast<int64_t>(a) + 1) : plus_one_general(ip, a);
    store_value(&v[ip[3]], r);
    return after<PLUS1>(ip);
}

// GLOBAL_INIT_CHECK, PRIVATE_INIT_CHECK: variable. The value is compared with
// UNASSIGNED by value (compare_objects gives 0 only for a double of the same
// number), so a computed double of that number counts as no value too.
TV_HANDLER_BODY const int32_t* run_GLOBAL_INIT_CHECK(const int32_t* ip, object* v, const int32_t* code) {
    object x = v[ip[1]];
    if (is_double(x) && double_value(x) == UNASSIGNED_VALUE) fail_not_initialized(ip);
    return after<GLOBAL_INIT_CHECK>(ip);
}

// ---- jumps and branches ---------------------------------------------------------------------
// ELSE, ENDWHILE, EXIT, CONTINUE: address.
TV_HANDLER_BODY const int32_t* run_ELSE(const int32_t* ip, object* v, const int32_t* code) {
    return jump_to(code, ip[1]);
}

// IF, WHILE: condition, address; a false condition jumps.
TV_HANDLER_BODY const int32_t* run_IF(const int32_t* ip, object* v, const int32_t* code) {
    return condition_holds(ip, v[ip[1]]) ? after<IF>(ip) : jump_to(code, ip[2]);
}

// NOT_IFW: condition, address; a true condition jumps.
TV_HANDLER_BODY const int32_t* run_NOT_IFW(const int32_t* ip, object* v, const int32_t* code) {
    return condition_holds(ip, v[ip[1]]) ? jump_to(code, ip[2]) : after<NOT_IFW>(ip);
}

// The plain relation of a fused comparison: LESS_IFW .. GREATER_IFW stand in
// the order of LESS .. GREATER.
constexpr int32_t relation_of_ifw(int32_t op) { return op - LESS_IFW + LESS; }
static_assert(relation_of_ifw(GREATER_IFW) == GREATER && relation_of_ifw(EQUALS_IFW) == EQUALS);

// LESS_IFW .. GREATER_IFW and their _I forms: a, b, address; falls through
// when the relation holds.
template <int32_t op>
TV_HANDLER_BODY const int32_t* run_relation_ifw(const int32_t* ip, object* v, const int32_t* code) {
    constexpr int32_t relation = relation_of_ifw(op);
    object a = v[ip[1]], b = v[ip[2]];
    bool holds = __builtin_expect(is_integer(a) && is_integer(b), 1) ? relation_holds<int32_t>(relation, a, b)
                                                                     : objects_relation_holds(relation, a, b);
    return holds ? after<op>(ip) : jump_to(code, ip[3]);
}

// ---- short-circuit conditions -----------------------------------------------------------------
// SC1_AND: a, result, address. A false a decides: result := 0, jump.
TV_HANDLER_BODY const int32_t* run_SC1_AND(const int32_t* ip, object* v, const int32_t* code) {
    if (condition_holds(ip, v[ip[1]])) return after<SC1_AND>(ip);
    store_value(&v[ip[2]], 0);
    return jump_to(code, ip[3]);
}

// SC1_OR: a, result, address. A true a decides: result := 1, jump.
TV_HANDLER_BODY const int32_t* run_SC1_OR(const int32_t* ip, object* v, const int32_t* code) {
    if (!condition_holds(ip, v[ip[1]])) return after<SC1_OR>(ip);
    store_value(&v[ip[2]], 1);
    return jump_to(code, ip[3]);
}

// SC1_AND_IF: a, result (not written), address of the false branch.
TV_HANDLER_BODY const int32_t* run_SC1_AND_IF(const int32_t* ip, object* v, const int32_t* code) {
    return condition_holds(ip, v[ip[1]]) ? after<SC1_AND_IF>(ip) : jump_to(code, ip[3]);
}

// SC1_OR_IF: a, result (not written), address of the statement's body.
TV_HANDLER_BODY const int32_t* run_SC1_OR_IF(const int32_t* ip, object* v, const int32_t* code) {
    return condition_holds(ip, v[ip[1]]) ? jump_to(code, ip[3]) : after<SC1_OR_IF>(ip);
}

// SC2_AND, SC2_OR: b, result. The result is b itself, not reduced to 0 or 1.
TV_HANDLER_BODY const int32_t* run_SC2_OR(const int32_t* ip, object* v, const int32_t* code) {
    object b = v[ip[1]];
    condition_holds(ip, b);
    add_reference(b);
    store_value(&v[ip[2]], b);
    return after<SC2_OR>(ip);
}

// ---- for loops ----------------------------------------------------------------------------------
// FOR, FOR_I: increment, limit, initial, routine, loop variable, exit address.
TV_HANDLER_BODY const int32_t* run_FOR(const int32_t* ip, object* v, const int32_t* code) {
    object step = v[ip[1]], limit = v[ip[2]], initial = v[ip[3]];
    if (!(is_integer(step) && is_integer(limit) && is_integer(initial)))
        return for_entry_general(ip, v, code);
    bool enter = step < 0 ? initial >= limit : initial <= limit;
    store_value(&v[ip[5]], initial);
    return enter ? after<FOR>(ip) : jump_to(code, ip[6]);
}

// ENDFOR_GENERAL and the loop ends that share it: loop top, limit, loop
// variable, increment. The sum is worked in 64 bits. A sum out of the
// integer range that the loop goes on with (only a limit above the range
// lets it) becomes a double, by the general path.
TV_HANDLER_BODY const int32_t* run_ENDFOR_GENERAL(const int32_t* ip, object* v, const int32_t* code) {
    object x = v[ip[3]], limit = v[ip[2]], step = v[ip[4]];
    if (!(is_integer(x) && is_integer(step) && is_integer(limit)))
        return loop_end_general(ip, v, code, step);
    int64_t next = int64_t{x} + step;
    if (step < 0 ? next < limit : next > limit) [[unlikely]] return after<ENDFOR_GENERAL>(ip);
    if (!fits_integer(next)) [[unlikely]] return loop_end_general(ip, v, code, step);
    v[ip[3]] = static_cast<object>(next);  // the old value is an integer: nothing to release
    return jump_to(code, ip[1]);
}

// ENDFOR_INT_UP1: loop top, limit, loop variable, increment (not read).
TV_HANDLER_BODY const int32_t* run_ENDFOR_INT_UP1(const int32_t* ip, object* v, const int32_t* code) {
    object x = v[ip[3]], limit = v[ip[2]];
    if (!(is_integer(x) && is_integer(limit))) return loop_end_general(ip, v, code, 1);
    int64_t next = int64_t{x} + 1;
    if (next > limit) [[unlikely]] return after<ENDFOR_INT_UP1>(ip);
    if (next > MAX_INTEGER_WORD) [[unlikely]] return loop_end_general(ip, v, code, 1);
    v[ip[3]] = static_cast<object>(next);
    return jump_to(code, ip[1]);
}
