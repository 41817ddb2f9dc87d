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
// routine's enter and leave itself; the out-of-line handlers
// (executor/calls.cpp) do the same.
#pragma once

#include <cstdint>
#include <vector>

#include "executor/state.h"

struct routine_frame_info;

// The walks over a routine's locals, with v = symbol_values:
// - first call: the parameters take the values named by the argument words
//   args[0 .. arg_count-1] (each read after the parameters before it have
//   theirs); the values they held (UNASSIGNED while the routine is not
//   running) are let go;
// - call again (the routine is running): the parameters' and privates'
//   values move to saved[], the parameters take the arguments as above, the
//   privates become UNASSIGNED, copies of the temporaries' values go to
//   saved[] (the temporaries keep theirs);
// - return again: every local takes its value back from saved[], the values
//   they held are let go;
// - last return: the parameters and privates become UNASSIGNED, the values
//   they held are let go; the temporaries keep theirs.
struct routine_moves {
    void (*first_call)(const routine_frame_info& f, object* v, const int32_t* args);
    void (*call_again)(const routine_frame_info& f, object* v, const int32_t* args, object* saved);
    void (*return_again)(const routine_frame_info& f, object* v, const object* saved);
    void (*last_return)(const routine_frame_info& f, object* v);
};

// A routine's call by PROC at ip in `code` (its arguments are the words from
// ip + 2), v = symbol_values: active_calls + 1, the first-call or call-again
// walk, the frame words {frame_base, return_pos, routine} appended, the
// routine's code made the running code. Gives the address of its first
// instruction.
using enter_routine = const int32_t* (*)(const routine_frame_info& f, const int32_t* ip, const int32_t* code,
                                         object* v);
// The return of a routine's running activation: active_calls - 1, the
// return-again or last-return walk, its frame taken off, the caller's code
// made the running code. Gives the caller's return position as an address.
using leave_routine_fn = const int32_t* (*)(const routine_frame_info& f, object* v);

// What a call or return needs to know about a routine. The fields every call
// and return reads come first, in one cache line; the size is a power of two,
// so that finding a routine's entry is a shift.
struct alignas(64) routine_frame_info {
    const int32_t* code = nullptr;     // its il_code
    object* const* slots = nullptr;    // the value slots of its locals, in save order
    int32_t* active_calls = nullptr;   // the entry's active_calls field
    enter_routine enter = nullptr;     // made for its counts
    leave_routine_fn leave = nullptr;
    int32_t code_length = 0;
    int32_t call_length = 0;           // words of a PROC of it: 2 + arg_count + target_words
    int32_t local_count = 0;           // private_count + temporaries

    int32_t arg_count = 0;
    int32_t private_count = 0;         // parameters, privates and loop variables
    int32_t target_words = 0;          // 1 when a call names a target (function or type)
    const symbol_t* locals = nullptr;  // the locals in save order
    routine_moves moves{};             // the walks of the general enter and leave
};
static_assert(sizeof(routine_frame_info) == 128, "a routine's entry is found by a shift");

// Indexed by symbol; entries of symbols that are not routines stay empty.
extern std::vector<routine_frame_info> routine_frames;

// Works out routine_frames from the symbol table and symbol_values
// (InitBackEnd, once symbol_values is made).
void prepare_call_frames();

// PROC: routine, its arguments, and a target word for a function or type.
// `code` is the running code (active_code), v is symbol_values.
TV_HANDLER_BODY const int32_t* run_PROC(const int32_t* ip, const int32_t* code, object* v) {
    const routine_frame_info& f = routine_frames[ip[1]];
    return f.enter(f, ip, code, v);
}

// The return of routine r's running activation: its locals are put back (or
// emptied after the last activation), its frame goes, and the caller's code
// runs on. Returns the caller's return position as an address.
TV_HANDLER_BODY const int32_t* leave_routine(symbol_t r, object* v) {
    const routine_frame_info& f = routine_frames[r];
    return f.leave(f, v);
}

// RETURNP: routine.
TV_HANDLER_BODY const int32_t* run_RETURNP(const int32_t* ip, object* v) { return leave_routine(ip[1], v); }

// RETURNF: routine, value. The result is held while the routine's locals are
// put back (one of them may be its only holder) and then moves into the
// caller's target, the word just before the return position.
TV_HANDLER_BODY const int32_t* run_RETURNF(const int32_t* ip, object* v) {
    object result = v[ip[2]];
    add_reference(result);
    const int32_t* next = leave_routine(ip[1], v);
    store_value(&v[next[-1]], result);
    return next;
}
