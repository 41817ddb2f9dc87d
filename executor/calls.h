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
// The locals lie scattered over symbol_values, so every move between them and
// the frame goes through the routine's list of locals (the slots of its
// entry). A routine's call and return (enter and leave) are made for its own
// counts of parameters, privates and temporaries (executor/calls.cpp): the
// frame words and the moves in straight code, without a loop test per local,
// testing the values moved for counted words all at once (locals mostly
// hold integers). Routines with more locals than the made ones cover get a
// general enter and leave, which run the four walks of routine_moves, again
// made for their counts where they can be. The dispatch loop calls a
// routine's enter and leave itself, through the bodies below; the
// out-of-line handlers of PROC, RETURNP and RETURNF run the same bodies.
#pragma once

#include <cstdint>

#include "executor/frames.h"
#include "executor/handler_support.h"

// Works out the executor's routine_frames from the symbol table and
// symbol_values (InitBackEnd, once symbol_values is made).
void prepare_call_frames();

// PROC: routine, its arguments, and a target word for a function or type.
// `code` is the running code (active_code), v is symbol_values.
TV_HANDLER_BODY const int32_t* run_PROC(const int32_t* ip, object* v, const int32_t* code) {
    const routine_frame_info& f = executor.routine_frames[ip[1]];
    return f.enter(f, ip, code, v);
}

// The return of routine r's running activation: its locals are put back (or
// emptied after the last activation), its frame goes, and the caller's code
// runs on. Returns the caller's return position as an address.
TV_HANDLER_BODY const int32_t* leave_routine(symbol_t r, object* v) {
    const routine_frame_info& f = executor.routine_frames[r];
    return f.leave(f, v);
}

// RETURNP: routine.
TV_HANDLER_BODY const int32_t* run_RETURNP(const int32_t* ip, object* v, const int32_t* code) {
    return leave_routine(ip[1], v);
}

// RETURNF: routine, value. The result is held while the routine's locals are
// put back (one of them may be its only holder) and then moves into the
// caller's target, the word just before the return position.
TV_HANDLER_BODY const int32_t* run_RETURNF(const int32_t* ip, object* v, const int32_t* code) {
    object result = v[ip[2]];
    add_reference(result);
    const int32_t* next = leave_routine(ip[1], v);
    store_value(&v[next[-1]], result);
    return next;
}
