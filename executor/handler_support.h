// What every handler shares: reaching its operands, storing its results,
// finding the next instruction, and the step over a type check that its
// result passes.
//
// One convention for all handlers. A handler works on the instruction at ip,
// the address of its opcode word: operand word k is ip[k], its value
// operand(ip, k) and its slot operand_place(ip, k). The dispatch loop's
// inline bodies take ip, the value table v and the running code and return
// the address of the next instruction; an out-of-line handler (`void
// opNAME()`) takes ip = here() and ends with go_on_at(next). A handler that
// may re-enter the executor (native code that may call back, machine code)
// goes on first, so that a call-back frame records the position after it.
// The next instruction of a handler of opcode OP that goes on with the next
// word is after<OP>(ip): its length comes from the operand letters of the
// opcode list.
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/state.h"
#include "runtime/object.h"

// The handler bodies shared by the dispatch loop and the out-of-line handlers
// are forced inline: the loop must not pay a call for them.
#define TV_HANDLER_BODY inline __attribute__((always_inline))

// ---- the instruction ------------------------------------------------------------------
// The opcode word of the instruction at code_pos.
inline const int32_t* here() { return executor.active_code + executor.code_pos - 1; }
// The position of a word of active_code given by its address.
inline int32_t position_of(const int32_t* word) { return static_cast<int32_t>(word - executor.active_code) + 1; }
// The instruction at `next` runs next.
inline void go_on_at(const int32_t* next) { executor.code_pos = position_of(next); }
// The word at position p of active_code.
inline int32_t code_word(int32_t p) { return executor.active_code[p - 1]; }

// The value of the symbol named by operand word k of the instruction at ip,
// and its slot.
inline object operand(const int32_t* ip, int k) { return executor.symbol_values[ip[k]]; }
inline object* operand_place(const int32_t* ip, int k) { return &executor.symbol_values[ip[k]]; }

// The address after the instruction at ip, of opcode op (or of an opcode
// that shares op's layout): its fixed length, or the length its count word
// gives (RIGHT_BRACE_N, CONCAT_N). PROC's length depends on the routine
// called (routine_frame_info::call_length).
template <int32_t op>
TV_HANDLER_BODY const int32_t* after(const int32_t* ip) {
    if constexpr (fixed_length(op) > 0) {
        return ip + fixed_length(op);
    } else {
        static_assert(count_offset(op) > 0, "an opcode of variable length");
        return ip + counted_length(op, ip[count_offset(op)]);
    }
}

// A handler body (see the top of this file), and the out-of-line handler
// that runs one on the instruction at code_pos.
using handler_body = const int32_t* (*)(const int32_t* ip, object* v, const int32_t* code);
template <handler_body body>
void run_out_of_line() {
    go_on_at(body(here(), executor.symbol_values.data(), executor.active_code));
}

// The offset of the target word ('t') of an opcode from its opcode word.
constexpr int32_t target_offset(int32_t op) {
    for (int32_t i = 0; opcode_operands[op][i]; ++i)
        if (opcode_operands[op][i] == 't') return i + 1;
    return 0;
}

// Makes code_pos exact for an inline handler about to call into the run-time
// (the arithmetic table, an allocation), whose fatal path may look at the
// executor's state: the position of the instruction at ip, as the plain
// one-handler-per-instruction loop would have it.
TV_HANDLER_BODY void note_running(const int32_t* ip) { executor.code_pos = position_of(ip); }

// ---- storing ------------------------------------------------------------------------------
// store_counted, forced inline for the handler bodies.
TV_HANDLER_BODY void store_value(object* slot, object x) {
    object old = *slot;
    *slot = x;
    if (is_counted(old)) [[unlikely]] {
        if (--ref_count_of(old) == 0) release_dead(old);
    }
}

// Stores v (already counted by the caller) into symbol s, releasing the old value.
inline void store_symbol(symbol_t s, object v) { store_counted(&executor.symbol_values[s], v); }
// Stores a copy of v into symbol s (counts it first).
inline void assign_symbol(symbol_t s, object v) {
    add_reference(v);
    store_counted(&executor.symbol_values[s], v);
}

// An integer result, or, outside the integer range, a new double of it.
TV_HANDLER_BODY object integer_or_double_at(const int32_t* ip, int64_t value) {
    if (fits_integer(value)) [[likely]]
        return static_cast<object>(value);
    note_running(ip);
    return box_double(static_cast<double>(value));
}

// ---- the type check after a result ------------------------------------------------------
// Keeps the compiler from turning the branch that holds it into a
// conditional move. The dispatch loop's next instruction must come from a
// predicted branch: computed from a value by a conditional move, it would
// hold up every instruction after it until the value is loaded.
#define TV_KEEP_BRANCH(x) asm volatile("" : "+r"(x))

// The front end checks a typed variable right after storing into it. When
// the instruction at `check` is the INTEGER_CHECK or ATOM_CHECK `op` and it
// passes, it is done here and the instruction after it is the next; a check
// that fails is left to its own handler, which narrows a whole double (the
// INTEGER_CHECK) or reports the failure. The superinstructions of a result
// and its check (executor/superinstructions.h) end with this step.
template <int32_t op>
TV_HANDLER_BODY const int32_t* past_check_if_passed(const int32_t* check, const object* v) {
    static_assert(op == INTEGER_CHECK || op == ATOM_CHECK);
    const object x = v[check[1]];
    if (op == INTEGER_CHECK ? is_integer(x) : is_atom(x)) {
        const int32_t* next = after<op>(check);
        TV_KEEP_BRANCH(next);
        return next;
    }
    return check;
}
// The same step for an instruction whose opcode is known only when it runs
// (the first instruction of a called routine, which may be the check of a
// parameter).
TV_HANDLER_BODY const int32_t* past_passed_check(const int32_t* next, const object* v) {
    // The opcode first: only a check is known to have a second word.
    const int32_t op = next[0];
    if (op == INTEGER_CHECK) return past_check_if_passed<INTEGER_CHECK>(next, v);
    if (op == ATOM_CHECK) return past_check_if_passed<ATOM_CHECK>(next, v);
    return next;
}

// ---- the relations --------------------------------------------------------------------------
// The relation `op` (LESS .. GREATER) between two numbers of one type: two
// integers, two doubles, or a compare() result and 0.
template <class T>
TV_HANDLER_BODY constexpr bool relation_holds(int32_t op, T a, T b) {
    switch (op) {
    case LESS: return a < b;
    case GREATEREQ: return a >= b;
    case EQUALS: return a == b;
    case NOTEQ: return a != b;
    case LESSEQ: return a <= b;
    default: return a > b;  // GREATER
    }
}
constexpr bool is_relation(int32_t op) { return op >= LESS && op <= GREATER; }
static_assert(LESS == 1 && GREATEREQ == 2 && EQUALS == 3 && NOTEQ == 4 && LESSEQ == 5 && GREATER == 6);
