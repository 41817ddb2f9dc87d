// The enter of a routine's call of itself (executor/calls.h), made for the
// counts of what it saves. Inline, so that the dispatch loop can run the
// commonest shapes of it without a call; the self_call_enters table holds
// one out-of-line copy per shape.
//
// The calling activation is suspended at the PROC, in the code that runs,
// which does not change. The call saves the parameters and privates and the
// first L temporaries, those the caller may read after the call
// (executor/self_calls.h; each PROC of a routine in its own code has the
// shape of its enter in the routine's self_call_shapes); the parameters take
// the arguments, the privates become UNASSIGNED, and the saved temporaries
// move to the frame, their slots keeping no reference (the callee writes a
// temporary before it reads it). The frame's return position is negated: it
// tells the return (leave_routines, executor/calls.h) and the error report
// that the frame is a call of itself, which is not counted in active_calls.
#pragma once

#include <array>
#include <cstdint>

#include "executor/frames.h"
#include "executor/handler_support.h"

#define TV_UNROLLED _Pragma("GCC unroll 16")

// The lower of two words.
inline object lowest(object a, object b) { return b < a ? b : a; }

// Calls and returns made whole, and calls of themselves (with T the
// temporaries they save): up to these counts. A shape is one index of them.
constexpr int32_t WHOLE_N = 4, WHOLE_M = 3, WHOLE_T = 8;
constexpr int32_t WHOLE_SHAPES = (WHOLE_N + 1) * (WHOLE_M + 1) * (WHOLE_T + 1);
constexpr int32_t shape_index(int32_t n, int32_t m, int32_t t) { return (n * (WHOLE_M + 1) + m) * (WHOLE_T + 1) + t; }

// The frame words of a call.
TV_HANDLER_BODY void write_frame_words(object* words, int32_t base, int32_t return_pos, symbol_t r) {
    words[0] = base;
    words[1] = return_pos;
    words[2] = r;
}
TV_HANDLER_BODY int32_t return_pos_of(const routine_frame_info& f, const int32_t* ip, const int32_t* code) {
    return static_cast<int32_t>(ip - code) + 1 + f.call_length;
}

// Where a call of f whose lowest argument is `low` goes on: past the checks
// of its parameters when every argument is an integer (they all pass).
TV_HANDLER_BODY const int32_t* entry_for(const routine_frame_info& f, const int32_t* entry, object low) {
    if (is_integer(low)) [[likely]] {
        const int32_t* past = entry + f.parameter_checks_length;
        TV_KEEP_BRANCH(past);
        return past;
    }
    return entry;
}

// The rare ends of a call of itself, out of line (executor/calls.cpp): the
// frame stack grown first, or the arguments' counts added after the move.
const int32_t* enter_itself_after_growth(const routine_frame_info& f, const int32_t* ip, const int32_t* code,
                                         object* v);
const int32_t* count_arguments_then_enter(const routine_frame_info& f, object* v, const int32_t* entry);

// The first `kept` locals move to saved[]: the parameters take the arguments
// (`low` becomes the lowest of them), the privates UNASSIGNED, the
// temporaries 0. Every argument is read before the first parameter changes,
// so that an argument may be any of the parameters. N, M and L are the counts
// of parameters, privates and temporaries when known when compiled, else -1
// (the routine's own counts, and `kept`, are used).
template <int N, int M, int L>
TV_HANDLER_BODY void save_and_pass(const routine_frame_info& f, object* v, const int32_t* args, object* saved,
                                   int32_t kept, object& low) {
    const symbol_t* const locals = f.locals;
    const int32_t n = N >= 0 ? N : f.arg_count;
    const int32_t privates = M >= 0 ? N + M : f.private_count;
    const int32_t end = L >= 0 ? N + M + L : kept;
    low = INT32_MAX;  // above every word
    if constexpr (N >= 0) {
        std::array<object, N> passed;
        TV_UNROLLED for (int32_t k = 0; k < N; ++k) passed[k] = v[args[k]];
        TV_UNROLLED for (int32_t k = 0; k < N; ++k) {
            object* slot = v + locals[k];
            saved[k] = *slot;
            *slot = passed[k];
            low = lowest(low, passed[k]);
        }
    } else {
        // The arguments wait in the frame's own words, then change places
        // with the parameters' values.
        for (int32_t k = 0; k < n; ++k) saved[k] = v[args[k]];
        for (int32_t k = 0; k < n; ++k) {
            object* slot = v + locals[k];
            const object x = saved[k];
            saved[k] = *slot;
            *slot = x;
            low = lowest(low, x);
        }
    }
    if (privates > n) {
        const object unassigned = UNASSIGNED;
        ref_count_of(unassigned) += privates - n;
        TV_UNROLLED for (int32_t k = n; k < privates; ++k) {
            object* slot = v + locals[k];
            saved[k] = *slot;
            *slot = unassigned;
        }
    }
    TV_UNROLLED for (int32_t k = privates; k < end; ++k) {
        object* slot = v + locals[k];
        saved[k] = *slot;
        *slot = 0;
    }
}

// A call of itself, made for N parameters, M privates and L saved
// temporaries (-1: any).
template <int N, int M, int L>
TV_HANDLER_BODY const int32_t* enter_itself_inline(const routine_frame_info& f, const int32_t* ip, const int32_t* code, object* v) {
    constexpr bool made = N >= 0 && M >= 0 && L >= 0;
    const int32_t kept = made ? N + M + L : f.local_count;
    if (executor.frame_stack.room() < static_cast<size_t>(kept) + 3) [[unlikely]]
        return enter_itself_after_growth(f, ip, code, v);
    const int32_t base = static_cast<int32_t>(executor.frame_stack.size());
    object* const saved = executor.frame_stack.extend_within(static_cast<size_t>(kept) + 3);
    write_frame_words(saved + kept, base, -return_pos_of(f, ip, code), ip[1]);
    object low;
    save_and_pass<N, M, L>(f, v, ip + 2, saved, kept, low);
    if (is_counted(low)) [[unlikely]] return count_arguments_then_enter(f, v, code);
    return entry_for(f, code, low);
}
