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
// variables), then its temporaries (temp_chain, then chain_next). The list is
// worked out once per routine by InitBackEnd (prepare_call_frames): the symbol
// table does not change while a program runs.
//
// The bodies here are inline so that the dispatch loop runs PROC and the
// returns without a call; the out-of-line handlers (executor/calls.cpp) use
// the same bodies.
#pragma once

#include <cstdint>
#include <vector>

#include "executor/state.h"

// What a call or return needs to know about a routine.
struct routine_frame_info {
    const int32_t* code = nullptr;   // its il_code
    int32_t code_length = 0;
    int32_t arg_count = 0;
    int32_t target_words = 0;        // 1 when a call names a target (function or type)
    int32_t private_count = 0;       // parameters, privates and loop variables
    int32_t local_count = 0;         // private_count + temporaries
    const symbol_t* locals = nullptr;  // the locals in save order
    int32_t* active_calls = nullptr;   // the entry's active_calls field
};

// Indexed by symbol; entries of symbols that are not routines stay empty.
extern std::vector<routine_frame_info> routine_frames;

// Works out routine_frames from the symbol table (InitBackEnd).
void prepare_call_frames();

// Switches the running code to routine r's IL.
inline const int32_t* enter_code_of(const routine_frame_info& f) {
    active_code = f.code;
    active_code_length = f.code_length;
    return f.code;
}

// Every slot that holds UNASSIGNED owns a reference to it; calls and returns
// move many slots to and from it, so they settle its count once per call
// instead of once per slot (one shared counter updated a few times in a row
// would chain every call through memory). The count is raised before slots
// take it and lowered only after they have let it go, so it never dips.
TV_HANDLER_BODY void release_unless_unassigned(object old, int32_t& unassigned_released) {
    if (old == UNASSIGNED)
        ++unassigned_released;
    else if (is_counted(old) && --ref_count_of(old) == 0)
        release_object(old);
}

// The common part of every call: the callee's parameters receive the
// arguments (arg(i), i = 0 .. arg_count - 1, read one at a time, each after
// the parameters before it have their new values), its locals are saved first
// when it is already active, and the frame words are appended. Returns the
// address of the callee's first instruction.
//
// On re-entry the parameters' and privates' values move onto the frame and
// the privates become UNASSIGNED; the temporaries are saved as copies and
// keep their values, since a temporary is always written before it is read
// (a first activation, too, finds whatever the last one left in them).
template <class Argument>
TV_HANDLER_BODY const int32_t* call_routine(symbol_t r, int32_t base, int32_t return_pos, Argument arg) {
    object* v = symbol_values;
    const routine_frame_info& f = routine_frames[r];
    const symbol_t* p = f.locals;
    int32_t n = f.arg_count;
    object* words;
    if (++*f.active_calls <= 1) {
        int32_t released = 0;
        for (int32_t i = 0; i < n; ++i) {
            object x = arg(i);
            add_reference(x);
            object old = v[p[i]];
            v[p[i]] = x;
            release_unless_unassigned(old, released);
        }
        if (released != 0) ref_count_of(UNASSIGNED) -= released;
        words = frame_stack.extend(3);
    } else {
        object* saved = frame_stack.extend(static_cast<size_t>(f.local_count) + 3);
        for (int32_t i = 0; i < n; ++i) {
            saved[i] = v[p[i]];
            object x = arg(i);
            add_reference(x);
            v[p[i]] = x;
        }
        if (f.private_count > n) ref_count_of(UNASSIGNED) += f.private_count - n;
        for (int32_t i = n; i < f.private_count; ++i) {
            saved[i] = v[p[i]];
            v[p[i]] = UNASSIGNED;
        }
        for (int32_t i = f.private_count; i < f.local_count; ++i) {
            object t = v[p[i]];
            add_reference(t);
            saved[i] = t;
        }
        words = saved + f.local_count;
    }
    words[0] = base;
    words[1] = return_pos;
    words[2] = r;
    return enter_code_of(f);
}

// PROC: routine, its arguments, and a target word for a function or type.
// `code` is the running code (active_code).
TV_HANDLER_BODY const int32_t* run_PROC(const int32_t* ip, const int32_t* code) {
    symbol_t r = ip[1];
    const routine_frame_info& f = routine_frames[r];
    int32_t return_pos = static_cast<int32_t>(ip - code) + 3 + f.arg_count + f.target_words;
    object* v = symbol_values;
    return call_routine(r, static_cast<int32_t>(frame_stack.size()), return_pos,
                        [ip, v](int32_t i) { return v[ip[2 + i]]; });
}

// The return of routine r's running activation: its locals are put back (or
// emptied after the last activation), its frame goes, and the caller's code
// runs on. Returns the caller's return position as an address.
TV_HANDLER_BODY const int32_t* leave_routine(symbol_t r) {
    object* v = symbol_values;
    const routine_frame_info& f = routine_frames[r];
    const symbol_t* p = f.locals;
    size_t top = frame_stack.size();
    int32_t base = frame_stack[top - 3];
    int32_t return_pos = frame_stack[top - 2];
    int32_t released = 0;
    if (--*f.active_calls <= 0) {
        // The last activation ends: its variables lose their values, its
        // temporaries keep theirs.
        ref_count_of(UNASSIGNED) += f.private_count;
        for (int32_t i = 0; i < f.private_count; ++i) {
            object old = v[p[i]];
            v[p[i]] = UNASSIGNED;
            release_unless_unassigned(old, released);
        }
    } else {
        // The outer activation's values come back, with their references.
        const object* saved = frame_stack.data() + base;
        for (int32_t i = 0; i < f.local_count; ++i) {
            object old = v[p[i]];
            v[p[i]] = saved[i];
            release_unless_unassigned(old, released);
        }
    }
    if (released != 0) ref_count_of(UNASSIGNED) -= released;
    frame_stack.resize(static_cast<size_t>(base));
    const int32_t* code = enter_code_of(routine_frames[frame_stack.back()]);
    return code + return_pos - 1;
}

// RETURNP: routine.
TV_HANDLER_BODY const int32_t* run_RETURNP(const int32_t* ip) { return leave_routine(ip[1]); }

// RETURNF: routine, value. The result is held while the routine's locals are
// put back (one of them may be its only holder) and then moves into the
// caller's target, the word just before the return position.
TV_HANDLER_BODY const int32_t* run_RETURNF(const int32_t* ip) {
    object result = symbol_values[ip[2]];
    add_reference(result);
    const int32_t* next = leave_routine(ip[1]);
    store_value(&symbol_values[next[-1]], result);
    return next;
}
