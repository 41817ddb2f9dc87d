// Calls, returns and call frames.
//
// A routine has no stack of its own: each parameter, private variable, loop
// variable and temporary is one symbol with one slot in symbol_values. A call
// stores the arguments straight into the callee's parameter slots; only when
// the callee already has a live activation (recursion) are the slots that
// activation still needs first saved onto frame_stack, to be put back when the
// inner activation returns.
//
// The locals of a routine, in save and restore order: its arg_count
// parameters (the first symbols of its chain_next chain), the symbols that
// follow them on that chain while their scope is at most 3 (privates and loop
// variables), then its temporaries. The list is worked out once per routine
// by InitBackEnd (prepare_call_frames): the symbol table does not change
// while a program runs.
//
// The locals lie scattered over symbol_values, so every move between them and
// the frame goes through the routine's list of locals (the slots of its
// entry). A call from another routine and its return (the routine's enter
// and leave) are made for the routine's own counts of parameters, privates
// and temporaries (executor/calls.cpp): the frame words and the moves in
// straight code, without a loop test per local, testing the values moved for
// counted words all at once (locals mostly hold integers). Routines with more
// locals than the made ones cover get a general enter and leave, which run
// the four walks of routine_moves, again made for their counts where they
// can be. A re-entered routine's frame saves every local.
//
// A routine's call of itself by PROC is the commonest recursion, and the
// calling activation is then suspended at that very PROC: the call saves the
// parameters and privates (the error report shows them, variable ids reach
// them) and only those temporaries that the caller may read after the call
// (executor/self_calls.h), its frame's return position is negated to say so,
// and it is not counted in the routine's active_calls. It reads all its
// arguments before the first parameter takes its value, so an argument may
// be one of the routine's own parameters, in any place. Its return, done by
// the bodies below, puts back as many locals as the frame holds.
//
// A return into an instruction that returns at once (a call in tail
// position) goes on with that return without a dispatch; the caller's values
// in a frame of a call of itself are then let go instead of put back.
//
// The dispatch loop runs these bodies inline; the out-of-line handlers of
// PROC, RETURNP and RETURNF run the same bodies.
#pragma once

#include <array>
#include <cstdint>

#include "executor/frames.h"
#include "executor/handler_support.h"

// Works out the executor's routine_frames from the symbol table and
// symbol_values (InitBackEnd, once symbol_values is made).
void prepare_call_frames();

// The enters of routines' calls of themselves, one per shape of what they
// save (executor/calls.cpp); routine_frame_info::self_call_shapes gives each
// PROC's.
constexpr size_t SELF_CALL_SHAPES = 5 * 4 * 9 + 1;
extern const std::array<enter_routine, SELF_CALL_SHAPES> self_call_enters;

// PROC: routine, its arguments, and a target word for a function or type.
// `code` is the running code (active_code), v is symbol_values. A routine's
// call of itself is suspended in the code that runs: the PROC has an enter
// of its own (and the commonest shapes a word of their own that runs it
// inline, executor/self_call_words.h).
TV_HANDLER_BODY const int32_t* run_PROC(const int32_t* ip, object* v, const int32_t* code) {
    const routine_frame_info& running = *executor.running_frame;
    if (ip[1] == running.routine) return self_call_enters[running.self_call_shapes[ip - code]](running, ip, code, v);
    const routine_frame_info& f = frame_info_of(ip[1]);
    return f.enter(f, ip, code, v);
}

// A call by routine id of the routine whose entry is f, with its arg_count
// arguments in arguments[] (read before any parameter takes its value): as
// PROC, with the general walks. Appends the frame words {frame_base,
// return_pos, routine} (after the saved locals on re-entry), makes the
// routine's code the running code and gives the address of its first
// instruction.
const int32_t* enter_by_id(const routine_frame_info& f, int32_t return_pos, const object* arguments);

// Lets go of `count` values that a return took out of the locals.
void release_put_back(const object* released, int32_t count);

// Whether the caller, back at `next` after a return by `op` (RETURNP or
// RETURNF), returns at once in the same way: by RETURNP, or by RETURNF of the
// target that receives the result (a call in tail position). A call of
// itself has a return of its own kind there, if any: a function's code has
// no RETURNP, a procedure's no RETURNF.
template <int32_t op>
TV_HANDLER_BODY bool returns_at_once(const int32_t* next) {
    if constexpr (op == RETURNP)
        return next[0] == RETURNP;
    else
        return next[0] == RETURNF && next[2] == next[-1];
}

// Puts the `count` locals a call of itself saved back into their slots, the
// values they held taking their places in saved[]; gives the lowest of those
// values (a counted one is below every integer). The few counts of most
// recursive routines run without a loop.
TV_HANDLER_BODY object put_back_run(object* v, const symbol_t* locals, object* saved, int32_t count) {
    object low = INT32_MAX;  // above every word
#pragma GCC unroll 8
    for (int32_t k = 0; k < count; ++k) {
        object* slot = v + locals[k];
        object held = *slot;
        *slot = saved[k];
        saved[k] = held;
        low = held < low ? held : low;
    }
    return low;
}
TV_HANDLER_BODY object put_back_saved(object* v, const symbol_t* locals, object* saved, int32_t count) {
    switch (count) {  // each case a constant count: straight code
        case 1: return put_back_run(v, locals, saved, 1);
        case 2: return put_back_run(v, locals, saved, 2);
        case 3: return put_back_run(v, locals, saved, 3);
        case 4: return put_back_run(v, locals, saved, 4);
        default: return put_back_run(v, locals, saved, count);
    }
}

// The return by `op` of the running routine's activation (the routine a
// RETURNP or RETURNF names is always the one whose code runs), and of every
// caller that returns at once after it: the locals are put back (or emptied
// after the last activation), the frames go, and the code of the caller
// that goes on runs. Returns its return position as an address. The return
// of a call of itself (its frame's return position is negative) is that
// PROC's own, where the caller's values are let go instead of put back when
// it returns at once; every other is the routine's leave.
template <int32_t op>
TV_HANDLER_BODY const int32_t* leave_routines(object* v) {
    word_stack& frame_stack = executor.frame_stack;
    object* const frames = frame_stack.data();  // returns only shorten the stack
    for (;;) {
        const routine_frame_info& f = *executor.running_frame;
        const size_t top = frame_stack.size();
        const int32_t return_pos = frames[top - 2];
        if (return_pos >= 0) {
            const int32_t* const next = f.leave(f, v);
            if (returns_at_once<op>(next)) continue;
            return next;
        }
        const int32_t base = frames[top - 3];
        const int32_t count = static_cast<int32_t>(top - 3) - base;
        const int32_t* const next = f.code - return_pos - 1;  // the caller is the routine itself
        frame_stack.truncate(static_cast<size_t>(base));
        object* const saved = frames + base;
        object low = INT32_MAX;  // above every word
        if (returns_at_once<op>(next)) {
            for (int32_t k = 0; k < count; ++k) low = saved[k] < low ? saved[k] : low;
            if (is_counted(low)) [[unlikely]] release_put_back(saved, count);
            continue;
        }
        if (is_counted(put_back_saved(v, f.locals, saved, count))) [[unlikely]] release_put_back(saved, count);
        return next;
    }
}

// RETURNP: routine.
TV_HANDLER_BODY const int32_t* run_RETURNP(const int32_t* ip, object* v, const int32_t* code) {
    return leave_routines<RETURNP>(v);
}

// RETURNF: routine, value. The result is held while the routine's locals are
// put back (one of them may be its only holder) and then moves into the
// caller's target, the word just before the return position. A caller whose
// next instruction returns that target (a call in tail position) returns at
// once, the result going on to its own caller's target: nothing can see the
// target in between.
TV_HANDLER_BODY const int32_t* run_RETURNF(const int32_t* ip, object* v, const int32_t* code) {
    object result = v[ip[2]];
    add_reference(result);
    const int32_t* next = leave_routines<RETURNF>(v);
    store_value(&v[next[-1]], result);
    return next;
}
