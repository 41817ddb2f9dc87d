// Arithmetic, comparison, logical, bitwise and mathematical handlers, the
// division-by-two forms, the type tests and the type checks.
//
// Every body follows one pattern: two integers (or one) are computed inline;
// two atoms of which one is a double take an inline double path for the
// commonest operators; anything else goes to the run-time's arithmetic table
// (apply_binary_operation, apply_unary_operation), which works element by
// element through sequences. The inline integer rules are the executor's own
// and differ in places from the table's integer routines (MULTIPLY decides by
// operand sizes here).
//
// Bodies take the address of the opcode word (ip), the value table (v) and
// the running code, and return the address of the next instruction
// (executor/handler_support.h); a type check of the result that follows is
// the check's own instruction, or done with the handler's as one
// superinstruction (executor/superinstructions.h). Slow paths are out of line
// (executor/arith_handlers.cpp) and record the instruction's position in
// code_pos before they call the table, whose errors and crash routines may
// look at it.
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/handler_support.h"
#include "executor/run_errors.h"
#include "runtime/arithmetic.h"
#include "runtime/sequence_ops.h"

// ---- slow paths (executor/arith_handlers.cpp) -------------------------------------------
object binary_general(const int32_t* ip, int32_t op, object a, object b);
object unary_general(const int32_t* ip, int32_t op, object a);
[[noreturn]] void fail_type_check(const int32_t* ip, int32_t variable_position);
// For a slot that holds no integer word: true when it holds a double that
// integer() accepts, which is then replaced by its integer word, except -0.0,
// which prints otherwise than 0 and stays; false for anything else.
bool narrow_whole_double(object* slot);

constexpr const char* DIVIDE_BY_ZERO_MESSAGE = "attempt to divide by 0";
constexpr const char* REMAINDER_BY_ZERO_MESSAGE = "Can't get remainder of a number divided by 0";

// The zero checks of DIVIDE, FLOOR_DIV and REMAINDER for a divisor that is not
// an integer: a double equal to 0 by compare_objects (0.0 and -0.0; a NaN is
// not) is zero; a sequence is never zero here.
inline void check_divisor(const int32_t* ip, object b, const char* message) {
    if (is_double(b) && double_value(b) == 0.0) RTFatalAt(ip, message);
}

// ---- storing results -------------------------------------------------------------------
// Stores a double result of the instruction at ip. A double cell that only
// the slot holds is reused in place, so a loop of double arithmetic
// allocates nothing.
// The store into a new cell, out of line: the handlers keep only the reuse.
void store_fresh_double(object* slot, double d, const int32_t* ip);

TV_HANDLER_BODY void store_double(object* slot, double d, const int32_t* ip) {
    object old = *slot;
    if (is_double(old) && as_double(old)->ref_count == 1) [[likely]] {
        as_double(old)->value = d;
        return;
    }
    store_fresh_double(slot, d, ip);
}

inline bool both_atoms(object a, object b) { return is_atom(a) && is_atom(b); }
inline bool both_doubles(object a, object b) { return is_double(a) && is_double(b); }

// ---- the inline rules for two integers ----------------------------------------------------
// The operators whose integer rule cannot fail and needs nothing but the two
// values. (MULTIPLY, DIVIDE, FLOOR_DIV, REMAINDER and POWER have bodies of
// their own below.)
template <int32_t op>
inline object integer_operation(const int32_t* ip, int32_t a, int32_t b) {
    if constexpr (op == PLUS) return integer_or_double_at(ip, static_cast<int64_t>(a) + b);
    if constexpr (op == MINUS) return integer_or_double_at(ip, static_cast<int64_t>(a) - b);
    if constexpr (is_relation(op)) return relation_holds<int32_t>(op, a, b);
    if constexpr (op == AND) return a != 0 && b != 0;
    if constexpr (op == OR) return a != 0 || b != 0;
    if constexpr (op == XOR) return (a != 0) != (b != 0);
    // Two words of the integer range give a result in it; a word above the
    // range may give one outside it, which becomes a double.
    if constexpr (op == AND_BITS) return integer_or_double_at(ip, a & b);
    if constexpr (op == OR_BITS) return integer_or_double_at(ip, a | b);
    if constexpr (op == XOR_BITS) return integer_or_double_at(ip, a ^ b);
}

// The same operators on two atoms as doubles, for the ones that have an
// inline double path (the table's double routines give the same results).
template <int32_t op>
constexpr bool has_double_path = op == PLUS || op == MINUS || is_relation(op);

template <int32_t op>
inline void store_double_operation(object* slot, double x, double y, const int32_t* ip) {
    if constexpr (op == PLUS) store_double(slot, x + y, ip);
    if constexpr (op == MINUS) store_double(slot, x - y, ip);
    if constexpr (is_relation(op)) store_value(slot, relation_holds<double>(op, x, y));
}

// The double paths of PLUS, MINUS, MULTIPLY, DIVIDE and UMINUS on their own,
// for a result whose ATOM_CHECK of the target is then known to pass
// (executor/superinstructions.h): when the operands are atoms of which the
// first is a double, the result is stored as the handler's own double path
// stores it and true is returned; otherwise (and for a DIVIDE by zero, whose
// report is the handler's) nothing is done and false is returned.
constexpr bool has_double_result_path(int32_t handler) {
    return handler == PLUS || handler == MINUS || handler == MULTIPLY || handler == DIVIDE || handler == UMINUS;
}

template <int32_t handler>
TV_HANDLER_BODY bool store_double_result(const int32_t* ip, object* v) {
    static_assert(has_double_result_path(handler));
    object a = v[ip[1]];
    if constexpr (handler == UMINUS) {
        if (!is_double(a)) return false;
        store_double(&v[ip[2]], -double_value(a), ip);
        return true;
    } else {
        object b = v[ip[2]];
        if (!is_double(a)) return false;
        double x = double_value(a), y;
        if (is_double(b)) [[likely]]
            y = double_value(b);
        else if (is_integer(b))
            y = static_cast<double>(b);
        else
            return false;
        object* target = &v[ip[3]];
        if constexpr (handler == PLUS) store_double(target, x + y, ip);
        if constexpr (handler == MINUS) store_double(target, x - y, ip);
        if constexpr (handler == MULTIPLY) store_double(target, x * y, ip);
        if constexpr (handler == DIVIDE) {
            if (y == 0.0) return false;
            store_double(target, x / y, ip);
        }
        return true;
    }
}

// PLUS, PLUS_I, MINUS, MINUS_I, the six comparisons, AND, OR, XOR, AND_BITS,
// OR_BITS, XOR_BITS: a, b, target. PLUS_I and MINUS_I take the PLUS and MINUS
// rows of the table.
template <int32_t op>
TV_HANDLER_BODY const int32_t* run_binary(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]], b = v[ip[2]];
    object* target = &v[ip[3]];
    object r;
    if (is_integer(a) && is_integer(b)) [[likely]] {
        r = integer_operation<op>(ip, a, b);
    } else if (has_double_path<op> && both_doubles(a, b)) {
        store_double_operation<op>(target, double_value(a), double_value(b), ip);
        return after<op>(ip);
    } else if (has_double_path<op> && both_atoms(a, b)) {
        store_double_operation<op>(target, atom_value(a), atom_value(b), ip);
        return after<op>(ip);
    } else {
        r = binary_general(ip, op, a, b);
    }
    store_value(target, r);
    return after<op>(ip);
}

// MULTIPLY: the integer product when a lies within 16 signed bits and b
// within +-16383 (it cannot leave the integer range then); every other pair
// of integers gives the product as a double, also when it would fit.
TV_HANDLER_BODY const int32_t* run_MULTIPLY(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]], b = v[ip[2]];
    object* target = &v[ip[3]];
    if (is_integer(a) && is_integer(b)) {
        if (a >= -32768 && a <= 32767 && b >= -16383 && b <= 16383) {
            store_value(target, a * b);
            return after<MULTIPLY>(ip);
        }
        store_double(target, static_cast<double>(a) * static_cast<double>(b), ip);
    } else if (both_doubles(a, b)) {
        store_double(target, double_value(a) * double_value(b), ip);
    } else if (both_atoms(a, b)) {
        store_double(target, atom_value(a) * atom_value(b), ip);
    } else {
        store_value(target, binary_general(ip, MULTIPLY, a, b));
        return after<MULTIPLY>(ip);
    }
    return after<MULTIPLY>(ip);
}

// DIVIDE: the divisor's zero check comes first; an exact integer quotient is
// an integer (-1073741824 / -1 the double 1073741824), any other the double.
TV_HANDLER_BODY const int32_t* run_DIVIDE(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]], b = v[ip[2]];
    object* target = &v[ip[3]];
    if (both_doubles(a, b)) {
        double y = double_value(b);
        if (y == 0.0) RTFatalAt(ip, DIVIDE_BY_ZERO_MESSAGE);
        store_double(target, double_value(a) / y, ip);
        return after<DIVIDE>(ip);
    }
    if (b == 0) RTFatalAt(ip, DIVIDE_BY_ZERO_MESSAGE);
    if (!is_integer(b)) check_divisor(ip, b, DIVIDE_BY_ZERO_MESSAGE);
    if (is_integer(a) && is_integer(b)) {
        if (a % b != 0) {
            store_double(target, static_cast<double>(a) / static_cast<double>(b), ip);
            return after<DIVIDE>(ip);
        }
        store_value(target, integer_or_double_at(ip, a / b));
    } else if (both_atoms(a, b)) {
        store_double(target, atom_value(a) / atom_value(b), ip);
        return after<DIVIDE>(ip);
    } else {
        store_value(target, binary_general(ip, DIVIDE, a, b));
    }
    return after<DIVIDE>(ip);
}

// FLOOR_DIV: floor(a / b). Non-integer operands take the table's floor-divide
// routines (its DIVIDE routine, then its FLOOR routine).
TV_HANDLER_BODY const int32_t* run_FLOOR_DIV(const int32_t* ip, object* v, const int32_t* code) {
    object b = v[ip[2]];
    if (b == 0) RTFatalAt(ip, DIVIDE_BY_ZERO_MESSAGE);
    if (!is_integer(b)) check_divisor(ip, b, DIVIDE_BY_ZERO_MESSAGE);
    object a = v[ip[1]];
    object* target = &v[ip[3]];
    if (is_integer(a) && is_integer(b)) {
        if (a >= 0 && b >= 1) {
            store_value(target, integer_or_double_at(ip, a / b));
        } else {
            double f = __builtin_floor(static_cast<double>(a) / static_cast<double>(b));
            // Within the integer range the one quotient that may leave it has
            // a = -1073741824; a word above the range may give others.
            if (a == MIN_INTEGER_WORD)
                store_double(target, f, ip);
            else
                store_value(target, integer_or_double_at(ip, static_cast<int64_t>(f)));
        }
    } else {
        store_value(target, binary_general(ip, FLOOR_DIV, a, b));
    }
    return after<FLOOR_DIV>(ip);
}

// REMAINDER: the remainder of the truncating division, with the sign of a.
TV_HANDLER_BODY const int32_t* run_REMAINDER(const int32_t* ip, object* v, const int32_t* code) {
    object b = v[ip[2]];
    if (b == 0) RTFatalAt(ip, REMAINDER_BY_ZERO_MESSAGE);
    if (!is_integer(b)) check_divisor(ip, b, REMAINDER_BY_ZERO_MESSAGE);
    object a = v[ip[1]];
    // A remainder of words above the integer range may lie above it too.
    object r = is_integer(a) && is_integer(b) ? integer_or_double_at(ip, a % b) : binary_general(ip, REMAINDER, a, b);
    store_value(&v[ip[3]], r);
    return after<REMAINDER>(ip);
}

// COMPARE: a, b, target: -1, 0 or 1 in the total order of all values; two
// integers inline, anything else by compare_objects (which cannot fail).
TV_HANDLER_BODY const int32_t* run_COMPARE(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]], b = v[ip[2]];
    object r = is_integer(a) && is_integer(b) ? (a > b) - (a < b) : compare_objects_general(a, b);
    store_value(&v[ip[3]], r);
    return after<COMPARE>(ip);
}

// POWER: two integers go to the POWER row's integer routine directly.
TV_HANDLER_BODY const int32_t* run_POWER(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]], b = v[ip[2]];
    object r;
    if (is_integer(a) && is_integer(b)) {
        note_running(ip);  // the routine may fail
        r = power_int(a, b);
    } else {
        r = binary_general(ip, POWER, a, b);
    }
    store_value(&v[ip[3]], r);
    return after<POWER>(ip);
}

// ---- one operand ----------------------------------------------------------------------------
// UMINUS: a, target; -(-1073741824) is the double 1073741824.
TV_HANDLER_BODY const int32_t* run_UMINUS(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]];
    object* target = &v[ip[2]];
    if (is_double(a)) {
        store_double(target, -double_value(a), ip);
        return after<UMINUS>(ip);
    }
    store_value(target, is_integer(a) ? integer_or_double_at(ip, -static_cast<int64_t>(a))
                                      : unary_general(ip, UMINUS, a));
    return after<UMINUS>(ip);
}

// NOT: a, target.
TV_HANDLER_BODY const int32_t* run_NOT(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]];
    store_value(&v[ip[2]], is_integer(a) ? object{a == 0} : unary_general(ip, NOT, a));
    return after<NOT>(ip);
}

// SQRT, SIN, COS, TAN, ARCTAN, LOG, FLOOR, NOT_BITS, RAND: an integer goes to
// the row's integer routine, anything else to the table.
template <int32_t op>
TV_HANDLER_BODY const int32_t* run_unary_row(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]];
    object r;
    if (is_integer(a)) {
        note_running(ip);  // the routine may fail
        r = operation_row(op).integer(a, 0);
    } else {
        r = unary_general(ip, op, a);
    }
    store_value(&v[ip[2]], r);
    return after<op>(ip);
}

// DIV2: a, 0, target. An odd integer gives the double of the half.
TV_HANDLER_BODY const int32_t* run_DIV2(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]];
    object* target = &v[ip[3]];
    if (!is_integer(a))
        store_value(target, binary_general(ip, DIVIDE, a, 2));
    else if (a & 1)
        store_double(target, static_cast<double>(a >> 1) + 0.5, ip);
    else
        store_value(target, a >> 1);
    return after<DIV2>(ip);
}

// FLOOR_DIV2: a, 0, target.
TV_HANDLER_BODY const int32_t* run_FLOOR_DIV2(const int32_t* ip, object* v, const int32_t* code) {
    object a = v[ip[1]];
    store_value(&v[ip[3]], is_integer(a) ? a >> 1 : binary_general(ip, FLOOR_DIV, a, 2));
    return after<FLOOR_DIV2>(ip);
}

// ---- type tests and checks --------------------------------------------------------------------
// integer(): an integer, or a double holding a whole number of the integer range.
inline bool is_integer_value(object x) {
    if (is_integer(x)) return true;
    return is_double(x) && is_integer(narrow_double(x));
}

// IS_AN_INTEGER, IS_AN_ATOM, IS_A_SEQUENCE: a, target.
TV_HANDLER_BODY const int32_t* run_IS_AN_INTEGER(const int32_t* ip, object* v, const int32_t* code) {
    store_value(&v[ip[2]], is_integer_value(v[ip[1]]));
    return after<IS_AN_INTEGER>(ip);
}
TV_HANDLER_BODY const int32_t* run_IS_AN_ATOM(const int32_t* ip, object* v, const int32_t* code) {
    store_value(&v[ip[2]], is_atom(v[ip[1]]));
    return after<IS_AN_ATOM>(ip);
}
TV_HANDLER_BODY const int32_t* run_IS_A_SEQUENCE(const int32_t* ip, object* v, const int32_t* code) {
    store_value(&v[ip[2]], is_sequence(v[ip[1]]));
    return after<IS_A_SEQUENCE>(ip);
}
// IS_AN_OBJECT: a (not read), target.
TV_HANDLER_BODY const int32_t* run_IS_AN_OBJECT(const int32_t* ip, object* v, const int32_t* code) {
    store_value(&v[ip[2]], 1);
    return after<IS_AN_OBJECT>(ip);
}

// INTEGER_CHECK, ATOM_CHECK, SEQUENCE_CHECK: variable.
// A whole double of the integer range passes INTEGER_CHECK and is stored back
// as its integer word, so that the variable's later uses take the integer
// paths (narrow_whole_double, executor/arith_handlers.cpp). No program can
// tell the two apart: they print, compare and compute alike.
TV_HANDLER_BODY const int32_t* run_INTEGER_CHECK(const int32_t* ip, object* v, const int32_t* code) {
    if (!is_integer(v[ip[1]])) [[unlikely]] {
        if (!narrow_whole_double(&v[ip[1]])) fail_type_check(ip, 1);
    }
    return after<INTEGER_CHECK>(ip);
}
TV_HANDLER_BODY const int32_t* run_ATOM_CHECK(const int32_t* ip, object* v, const int32_t* code) {
    if (!is_atom(v[ip[1]])) fail_type_check(ip, 1);
    return after<ATOM_CHECK>(ip);
}
TV_HANDLER_BODY const int32_t* run_SEQUENCE_CHECK(const int32_t* ip, object* v, const int32_t* code) {
    if (!is_sequence(v[ip[1]])) fail_type_check(ip, 1);
    return after<SEQUENCE_CHECK>(ip);
}

// TYPE_CHECK follows "PROC type-routine variable result": the result (the
// word just before) must be a true atom; else the variable (two words before)
// failed its type. A sequence result fails too: it is no true value.
TV_HANDLER_BODY const int32_t* run_TYPE_CHECK(const int32_t* ip, object* v, const int32_t* code) {
    object r = v[ip[-1]];
    bool passes = is_integer(r) ? r != 0 : is_double(r) && double_value(r) != 0.0;
    if (!passes) fail_type_check(ip, -2);
    return after<TYPE_CHECK>(ip);
}
