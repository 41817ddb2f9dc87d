// Chains of two arithmetic instructions in which the second reads the
// first one's target: "a op b into t; t op c into u" (or "c op t"), the
// first also a subscript read "s[k] into t". Done one after the other, the
// second instruction loads from memory the number the first has just
// stored there, and a loop of such arithmetic waits on those stores and
// loads more than on the arithmetic. Done as one superinstruction
// (executor/superinstructions.h), the first result is stored into t as the
// plain instruction stores it and goes on to the second operation in a
// register.
//
// Every operation here follows the inline rules of its plain handler
// (executor/arith_handlers.h) exactly: which pairs of integers give an
// integer, which a double, and the double of every other pair of atoms. A
// case those rules leave to the run-time's table (an operand that is a
// sequence) or report (a division by zero) is left to the plain
// instruction, which then starts with nothing of its own done.
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/arith_handlers.h"
#include "executor/handler_support.h"
#include "executor/subscripts.h"

// An atom's number, held in registers: an integer word or a double.
struct chain_number {
    double real;
    int32_t word;
    bool is_real;
};

TV_HANDLER_BODY bool load_chain_number(object x, chain_number* n) {
    if (is_integer(x)) {
        n->word = x;
        n->is_real = false;
        return true;
    }
    if (!is_double(x)) return false;
    n->real = double_value(x);
    n->is_real = true;
    return true;
}

TV_HANDLER_BODY double real_of(chain_number n) { return n.is_real ? n.real : static_cast<double>(n.word); }

TV_HANDLER_BODY chain_number real_number(double d) { return {d, 0, true}; }
TV_HANDLER_BODY chain_number integer_number(int32_t i) { return {0.0, i, false}; }
// An integer result worked in 64 bits: outside the integer range, its double.
TV_HANDLER_BODY chain_number integer_or_real(int64_t i) {
    return fits_integer(i) ? integer_number(static_cast<int32_t>(i)) : real_number(static_cast<double>(i));
}

// The operators a chain takes, by the handler that runs them.
constexpr bool is_chain_operation(int32_t handler) {
    return handler == PLUS || handler == MINUS || handler == MULTIPLY || handler == DIVIDE;
}
// The first instructions that read an element (their fast path is RHS_SUBS's).
constexpr bool is_chain_read(int32_t handler) { return handler == RHS_SUBS || handler == ASSIGN_OP_SUBS; }

// x op y as the handler of op gives it, or false for what it leaves to the
// table or reports: a division by zero (0, 0.0 or -0.0).
template <int32_t handler>
TV_HANDLER_BODY bool chain_operation(chain_number x, chain_number y, chain_number* r) {
    static_assert(is_chain_operation(handler));
    if (!x.is_real && !y.is_real) {
        const int32_t a = x.word, b = y.word;
        if constexpr (handler == PLUS) *r = integer_or_real(int64_t{a} + b);
        if constexpr (handler == MINUS) *r = integer_or_real(int64_t{a} - b);
        if constexpr (handler == MULTIPLY) {
            // The integer product only within the handler's operand sizes.
            if (a >= -32768 && a <= 32767 && b >= -16383 && b <= 16383)
                *r = integer_number(a * b);
            else
                *r = real_number(static_cast<double>(a) * static_cast<double>(b));
        }
        if constexpr (handler == DIVIDE) {
            if (b == 0) return false;
            // a is at least -1073741824, so a % b and a / b are defined.
            if (a % b != 0)
                *r = real_number(static_cast<double>(a) / static_cast<double>(b));
            else
                *r = integer_or_real(a / b);
        }
        return true;
    }
    const double a = real_of(x), b = real_of(y);
    if constexpr (handler == PLUS) *r = real_number(a + b);
    if constexpr (handler == MINUS) *r = real_number(a - b);
    if constexpr (handler == MULTIPLY) *r = real_number(a * b);
    if constexpr (handler == DIVIDE) {
        if (b == 0.0) return false;
        *r = real_number(a / b);
    }
    return true;
}

// Stores a chain's result as the instruction at ip would: a double into the
// slot's own cell when only the slot holds it, else a new cell.
TV_HANDLER_BODY void store_chain_number(object* slot, chain_number n, const int32_t* ip) {
    if (n.is_real)
        store_double(slot, n.real, ip);
    else
        store_value(slot, n.word);
}

// The first instruction of a chain, done: its number is in *r, or nullptr
// when the plain instruction must run instead (nothing done), or the second
// instruction when the first is done but gave no atom (an element that is a
// sequence).
template <int32_t first>
TV_HANDLER_BODY const int32_t* run_chain_first(const int32_t* ip, object* v, chain_number* r) {
    const int32_t* second = ip + fixed_length(first);
    if constexpr (is_chain_read(opcode_handler[first])) {
        // RHS_SUBS's fast path (executor/subscripts.h), keeping the element.
        object s = v[ip[1]], index = v[ip[2]];
        if (!is_sequence(s)) return nullptr;
        sequence_block* b = as_sequence(s);
        if (!integer_index_within(index, b->length)) return nullptr;
        object e = elements(b)[index];
        add_reference(e);
        store_counted(&v[ip[3]], e);
        return load_chain_number(e, r) ? ip : second;
    } else {
        chain_number a, b;
        if (!load_chain_number(v[ip[1]], &a) || !load_chain_number(v[ip[2]], &b)) return nullptr;
        if (!chain_operation<opcode_handler[first]>(a, b, r)) return nullptr;
        store_chain_number(&v[ip[3]], *r, ip);
        return ip;
    }
}

// ARITHMETIC_CHAIN: the first instruction (s k t, or a b t), then the second
// (x y u, where x or y or both are t). Gives the address after the second,
// after the type check of u that follows it when the check passes; the
// second instruction when only the first could be done; nullptr when neither.
template <int32_t first, int32_t second_handler>
TV_HANDLER_BODY const int32_t* arithmetic_chain(const int32_t* ip, object* v) {
    static_assert(fixed_length(first) == 4 && fixed_length(second_handler) == 4);
    chain_number t_value;
    const int32_t* done = run_chain_first<first>(ip, v, &t_value);
    const int32_t* second = ip + 4;
    if (done != ip) return done;
    const int32_t t = ip[3];
    chain_number x = t_value, y = t_value;
    if (second[1] != t && !load_chain_number(v[second[1]], &x)) return second;
    if (second[2] != t && !load_chain_number(v[second[2]], &y)) return second;
    chain_number u_value;
    if (!chain_operation<second_handler>(x, y, &u_value)) return second;
    store_chain_number(&v[second[3]], u_value, second);
    return past_passed_check(second + 4, v);
}
