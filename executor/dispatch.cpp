// The dispatch loop and the start of execution.
//
// do_exec is a threaded loop (GCC's labels as values): each instruction costs
// one indexed load of its opcode's label and one indirect jump. The hot
// handlers run inline with the position, the code and the value table in
// locals; every other handler is called out of line after the position has
// been stored into code_pos, and the locals are reloaded from the executor's
// state afterwards, so an out-of-line handler sees exactly the state a plain
// one-handler-per-instruction loop would give it.
//
// Both tables the loop dispatches through are made when it is compiled, from
// the opcode list: labels[k] is the label of opcode k's handler when the
// list's run column says INLINE, else the out-of-line call, which calls
// opcode_handlers[k] (executor/handlers.h). InitBackEnd still binds every
// opcode by name through the routine registry, and stops start-up when the
// routine it finds is not the handler the table holds. To run another
// handler inline: mark its row INLINE and give it a body in
// executor/inline_bodies.h (or a label of its own below). After the opcodes
// the table holds the labels of the superinstructions that InitBackEnd
// writes over the code (executor/superinstructions.h).
#include "executor/dispatch.h"

#include <string>

#include "driver/tables/token_texts.h"
#include "executor/calls.h"
#include "executor/code_walk.h"
#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/inline_bodies.h"
#include "executor/listed_calls.h"
#include "executor/run_errors.h"
#include "executor/self_call_enter.h"
#include "executor/self_call_words.h"
#include "executor/subscripts.h"
#include "executor/superinstructions.h"
#include "executor/trace_file.h"
#include "runtime/routine_registry.h"
#include "runtime/sequence_ops.h"

namespace {

// ---- value table ------------------------------------------------------------------------
// symbol_values from every entry's start value, each with a reference of its
// own; the values of an earlier start are let go.
void fill_symbol_values() {
    std::vector<object>& values = executor.symbol_values;
    for (object x : values) drop_reference(x);
    symbol_t n = symbol_table.size();
    values.assign(static_cast<size_t>(n) + 1, 0);
    for (symbol_t s = 1; s <= n; ++s) {
        object x = entry_of(s).start_value;
        add_reference(x);
        values[s] = x;
    }
}

void release_frames() {
    for (object x : executor.frame_stack) drop_reference(x);  // frame words are small integers
    executor.frame_stack.clear();
}

// ---- the code the loop will run -----------------------------------------------------------
// The loop reads opcode words and jumps without bounds checks, so InitBackEnd
// first makes sure that every routine's code is well formed: each instruction
// starts with an opcode and fits in the code, every jump lands on an
// instruction and every PROC names a routine that has code. The front end
// only writes such code (and ends every routine with a return, RETURNT or
// BADRETURNF, so that no code runs past its end); anything else is an
// internal error, found before the program runs.
[[noreturn]] void bad_code(symbol_t r, size_t pos) {
    RTInternal(("malformed IL in " + entry_of(r).name + " at position " + std::to_string(pos)).c_str());
}

void check_code_of(symbol_t r) {
    const std::vector<int32_t>& code = entry_of(r).il_code;
    if (code.empty()) return;  // a routine without code is never entered
    std::vector<bool> starts(code.size() + 1, false);
    for (size_t pos = 1; pos <= code.size();) {
        size_t length = instruction_length(code.data(), code.size(), pos, shape_of_called_routine);
        if (length == 0) bad_code(r, pos);
        starts[pos] = true;
        pos += length;
    }
    for (size_t pos = 1; pos <= code.size(); ++pos) {
        if (!starts[pos]) continue;
        for_each_operand(code.data(), pos, shape_of_called_routine, [&](il_operand o, size_t at) {
            if (o.role == 'a' && (o.word < 1 || static_cast<size_t>(o.word) > code.size() || !starts[o.word]))
                bad_code(r, at);
        });
    }
}

void check_all_code() {
    for (symbol_t s = 1; s <= symbol_table.size(); ++s)
        if (entry_of(s).is_routine()) check_code_of(s);
}

// ---- the handlers --------------------------------------------------------------------------
// The asker InitBackEnd stands for in the registry: the handlers are declared
// before it in the same source file.
constexpr int32_t INIT_BACK_END_SEQ = 361;
constexpr int32_t EXECUTOR_FILE = 14;

// Binds every opcode to the registry row of its handler's name, which must be
// the routine that the dispatch tables hold for it.
void bind_handlers() {
    executor.op_handler_ids.fill(NO_HANDLER_ID);
    for (int32_t k = 1; k <= OPCODE_COUNT; ++k) {
        const char* name = opcode_handler_names[k];
        int32_t id = find_routine_by_text(INIT_BACK_END_SEQ, EXECUTOR_FILE, name);
        if (id == -1) RTInternal(("no routine id for " + std::string(name)).c_str());
        if (compiled_routine_table[id].code.address != opcode_handlers[k])
            RTInternal(("routine " + std::string(name) + " is not the handler of opcode " + opcode_names[k]).c_str());
        executor.op_handler_ids[k] = id;
    }
}

// Runs the out-of-line handler of opcode op (of the plain instruction a
// superinstruction stands for). Out of the loop's body, so that the loop
// keeps no register for the handler table.
[[gnu::noinline]] void run_handler(int32_t op) { opcode_handlers[plain_opcode(op)](); }

}  // namespace

// ---- start-up -------------------------------------------------------------------------------

void InitBackEnd(object ignored) {
    (void)ignored;
    fill_symbol_values();
    bind_handlers();
    unmake_self_call_words(shape_of_called_routine);  // a run before may have left some
    unmake_listed_calls(shape_of_called_routine);
    unmake_superinstructions(shape_of_called_routine);
    check_all_code();
    // The frame layouts come from the plain code: their scan reads each
    // instruction by its own opcode.
    prepare_call_frames();
    make_superinstructions(shape_of_called_routine);
    make_listed_calls(shape_of_called_routine);
    make_self_call_words(shape_of_called_routine);
}

void Execute(symbol_t routine, int32_t position) {
    current_routine = routine;
    release_frames();
    executor.frame_stack.reserve(1024);
    executor.frame_stack.push_back(routine);
    executor.code_pos = position;
    do_exec();
}

void ExecuteTopLevel() {
    set_active_code(toplevel_routine);
    Execute(toplevel_routine, 1);
}

// ---- the loop ----------------------------------------------------------------------------------

// A label of the loop that nothing jumps to is a handler the opcode list does
// not run inline: an error, like a label the list names that is missing.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wunused-label"

// Each handler ends in a jump of its own (no merging of the handlers' common
// tails into one shared jump), so the branch predictor sees every
// instruction's successor separately.
__attribute__((optimize("no-crossjumping", "no-gcse"))) void do_exec() {
    // labels[k]: where opcode k runs, by the run column of the opcode list.
#define TV_LABEL_INLINE(handler) &&do_##handler
#define TV_LABEL_CALLED(handler) &&call_out
#define TV_LABEL(number, name, result, handler, operands, flow, run) TV_LABEL_##run(handler),
    // Then the superinstructions' labels (executor/superinstructions.h), the
    // listed calls' (executor/listed_calls.h) and the calls of themselves'
    // (executor/self_call_words.h).
#define TV_SUPER_LABEL(name, first, kind, second) &&do_##name,
#define TV_SELF_CALL_LABEL(name, n, t) &&do_##name,
    static void* const labels[SELF_CALL_WORD_END] = {
        &&bad_opcode, TV_OPCODES(TV_LABEL) TV_SUPERINSTRUCTIONS(TV_SUPER_LABEL) &&do_LISTED_CALL_2,
        &&do_LISTED_CALL_N, TV_SELF_CALL_WORDS(TV_SELF_CALL_LABEL)};
    static_assert(LISTED_CALL_COUNT == 2 && LISTED_CALL_2 == OPCODE_COUNT + 1 + SUPERINSTRUCTION_COUNT);
#undef TV_SELF_CALL_LABEL
#undef TV_SUPER_LABEL
#undef TV_LABEL
#undef TV_LABEL_CALLED
#undef TV_LABEL_INLINE

    executor.dispatching = 1;
    const int32_t* code = executor.active_code;
    const int32_t* ip = code + executor.code_pos - 1;
    object* v = executor.symbol_values.data();

// The next instruction (InitBackEnd has checked that it is one).
#define DISPATCH() goto* labels[*ip]
// The handlers whose body does the whole instruction (executor/inline_bodies.h).
#define TV_RUN_INLINE(handler, body)                                  \
    do_##handler:                                                     \
    ip = body(ip, v, code);                                           \
    if constexpr (switches_code(handler)) code = executor.active_code; \
    DISPATCH();

    DISPATCH();

    TV_INLINE_BODIES(TV_RUN_INLINE)

do_PROC:
    ip = run_PROC(ip, v, code);
    code = executor.active_code;
    DISPATCH();

do_RETURNT:
    // The end of the top-level code ends the loop; a RETURNT before the last
    // word only steps over itself.
    ip = after<RETURNT>(ip);
    if (ip - code >= executor.active_code_length) {
        executor.code_pos = static_cast<int32_t>(ip - code) + 1;
        goto stop;
    }
    DISPATCH();

    // The subscripts' fast paths do the common case whole; anything else (and
    // every error) is the out-of-line handler's, from the start.
do_RHS_SUBS:
    if (!rhs_subs_fast(v[ip[1]], v[ip[2]], &v[ip[3]])) goto call_out;
    ip = after<RHS_SUBS>(ip);
    DISPATCH();
do_ASSIGN_OP_SUBS:
    // The fetch of x[i] op= v reads as RHS_SUBS does.
    if (!rhs_subs_fast(v[ip[1]], v[ip[2]], &v[ip[3]])) goto call_out;
    ip = after<ASSIGN_OP_SUBS>(ip);
    DISPATCH();
do_ASSIGN_SUBS:
    if (!assign_subs_fast(&v[ip[1]], v[ip[2]], v[ip[3]])) goto call_out;
    ip = after<ASSIGN_SUBS>(ip);
    DISPATCH();
do_LENGTH:
    if (!length_fast(v[ip[1]], &v[ip[2]])) goto call_out;
    ip = after<LENGTH>(ip);
    DISPATCH();
    // Growing a sequence held once, with room left, in place.
do_APPEND:
    if (!append_in_place(&v[ip[3]], v[ip[1]], v[ip[2]])) goto call_out;
    ip = after<APPEND>(ip);
    DISPATCH();
do_CONCAT:
    if (!concat_in_place(&v[ip[3]], v[ip[1]], v[ip[2]])) goto call_out;
    ip = after<CONCAT>(ip);
    DISPATCH();
do_STARTLINE:
    // Without tracing a line start does nothing.
    if (executor.trace_mode != 0) goto call_out;
    ip = after<STARTLINE>(ip);
    DISPATCH();

    // The superinstructions: the whole run, or the plain instruction.
#define TV_RUN_SUPERINSTRUCTION(name, first, kind, second)                 \
    do_##name : {                                                          \
        const int32_t* run_end = run_superinstruction<name>(ip, v, code); \
        if constexpr (may_run_plain(name)) {                               \
            if (!run_end) goto* labels[first];                             \
        }                                                                  \
        ip = run_end;                                                      \
        DISPATCH();                                                        \
    }
    TV_SUPERINSTRUCTIONS(TV_RUN_SUPERINSTRUCTION)
#undef TV_RUN_SUPERINSTRUCTION

    // A call by routine id of the brace list made before it, or the plain
    // list (and call) when the call cannot go ahead.
#define TV_RUN_LISTED_CALL(listed, list)                               \
    do_##listed:                                                       \
    if (const int32_t* entry = run_listed_call<listed>(ip, v)) {       \
        ip = entry;                                                    \
        code = executor.active_code;                                   \
        DISPATCH();                                                    \
    }                                                                  \
    goto do_##list;
    TV_RUN_LISTED_CALL(LISTED_CALL_2, RIGHT_BRACE_2)
    TV_RUN_LISTED_CALL(LISTED_CALL_N, RIGHT_BRACE_N)
#undef TV_RUN_LISTED_CALL

    // A call of itself of a shape with a word of its own: the routine's own
    // code goes on running, in a new activation.
#define TV_RUN_SELF_CALL(name, n, t)                                          \
    do_##name:                                                                \
    ip = enter_itself_inline<n, 0, t>(*executor.running_frame, ip, code, v); \
    DISPATCH();
    TV_SELF_CALL_WORDS(TV_RUN_SELF_CALL)
#undef TV_RUN_SELF_CALL

do_CALL_BACK_RETURN:
    executor.code_pos = static_cast<int32_t>(ip - code) + 1;
    goto stop;

call_out:
    executor.code_pos = static_cast<int32_t>(ip - code) + 1;
    run_handler(*ip);
    if (!executor.dispatching) goto stop;
    code = executor.active_code;
    ip = code + executor.code_pos - 1;
    v = executor.symbol_values.data();
    DISPATCH();

bad_opcode:
    // Only opcode 0 leads here, and InitBackEnd lets none reach the loop.
    executor.code_pos = static_cast<int32_t>(ip - code) + 1;
    RTInternal(("no handler for opcode " + std::to_string(*ip)).c_str());

stop:
    executor.dispatching = 1;

#undef DISPATCH
#undef TV_RUN_INLINE
}

#pragma GCC diagnostic pop
