// Loops whose whole body adds to (or subtracts from) one typed variable:
//
//     for i = a to b do  total += x  end for
//
// which the front end writes as "PLUS total x total; ATOM_CHECK total (or
// INTEGER_CHECK); ENDFOR_INT_UP1 top limit i _" with the loop top on the
// PLUS. Run one instruction at a time, each step stores total and i and
// loads them again, and the loop runs at the speed of those stores. As one
// superinstruction (executor/superinstructions.h) on the PLUS, the steps run
// with total and i in registers, and both are stored when the loop ends.
//
// Every step is the plain instructions' step: the same sum (a double plus an
// integer or a double, in the same order; two integers in 64 bits), the
// check passed by the sum (a double passes ATOM_CHECK only), and the loop end
// of ENDFOR_INT_UP1. Nothing else runs in the body, so x is the loop variable
// or keeps its value all along. Where a step would do anything else (a sum
// of two integers that leaves the integer range, which becomes a double;
// an operand that is no atom; a double held by another variable too, whose
// cell cannot take the sums) the values as the plain code would have them
// at that step are stored and the plain code goes on from the step's PLUS.
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/arith_handlers.h"
#include "executor/control.h"
#include "executor/handler_support.h"

// The words of the run: the operation, its check and the loop end.
constexpr int32_t ACCUMULATION_LOOP_WORDS = 4 + 2 + 5;

constexpr bool is_accumulation(int32_t handler) { return handler == PLUS || handler == MINUS; }

// The steps from the loop variable's value k (an integer) while the loop
// goes on, on a double total held once; gives the address after the loop.
template <int32_t handler, bool x_is_loop_variable>
TV_HANDLER_BODY const int32_t* accumulate_doubles(double_cell* total, object* loop_variable, int32_t k,
                                                  int32_t limit, double x, const int32_t* after_loop) {
    double sum = total->value;
    for (;;) {
        const double term = x_is_loop_variable ? static_cast<double>(k) : x;
        sum = handler == PLUS ? sum + term : sum - term;
        // A limit in the integer range stops the loop before k leaves it.
        if (k >= limit) break;
        ++k;
    }
    total->value = sum;
    *loop_variable = k;
    return after_loop;
}

// The same on an integer total while the sums stay integers; gives the
// address after the loop, or nullptr at the step whose sum leaves the
// integer range, with total and the loop variable as that step finds them:
// the plain PLUS does that step.
template <int32_t handler, bool x_is_loop_variable>
TV_HANDLER_BODY const int32_t* accumulate_integers(object* total, object* loop_variable, int32_t k, int32_t limit,
                                                   int32_t x, const int32_t* after_loop) {
    int32_t sum = *total;
    const int32_t* next = after_loop;
    for (;;) {
        const int64_t term = x_is_loop_variable ? k : x;
        const int64_t s = handler == PLUS ? sum + term : sum - term;
        if (!fits_integer(s)) {
            next = nullptr;
            break;
        }
        sum = static_cast<int32_t>(s);
        if (k >= limit) break;
        ++k;
    }
    *total = sum;  // the old value is an integer: nothing to release
    *loop_variable = k;
    return next;
}

// ACCUMULATION_LOOP: total x total; CHECK total; ENDFOR_INT_UP1 top limit i _.
// nullptr: the plain PLUS runs, from the values as they are. Out of the
// dispatch loop's body: a loop of its own there would take registers that
// the loop keeps for the running code.
template <int32_t first, int32_t check>
[[gnu::noinline]] const int32_t* accumulation_loop(const int32_t* ip, object* v) {
    constexpr int32_t handler = opcode_handler[first];
    static_assert(is_accumulation(handler) && (check == ATOM_CHECK || check == INTEGER_CHECK));
    const int32_t* loop_end = ip + 6;
    const int32_t* after_loop = loop_end + 5;
    object* total = &v[ip[1]];
    object* loop_variable = &v[loop_end[3]];
    const object k = *loop_variable, limit = v[loop_end[2]];
    if (!is_integer(k) || !is_integer(limit)) return nullptr;
    const bool x_is_loop_variable = ip[2] == loop_end[3];
    const object x = v[ip[2]], sum = *total;
    if (is_integer(sum) && is_integer(x)) {
        return x_is_loop_variable ? accumulate_integers<handler, true>(total, loop_variable, k, limit, x, after_loop)
                                  : accumulate_integers<handler, false>(total, loop_variable, k, limit, x, after_loop);
    }
    // A double total passes only an atom check.
    if (check != ATOM_CHECK || !is_double(sum) || as_double(sum)->ref_count != 1) return nullptr;
    if (x_is_loop_variable)
        return accumulate_doubles<handler, true>(as_double(sum), loop_variable, k, limit, 0.0, after_loop);
    if (!is_atom(x)) return nullptr;
    return accumulate_doubles<handler, false>(as_double(sum), loop_variable, k, limit, atom_value(x), after_loop);
}
