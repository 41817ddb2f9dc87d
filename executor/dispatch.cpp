// The dispatch loop and the start of execution.
//
// do_exec is a threaded loop (GCC's labels as values): each instruction costs
// one indexed load of its opcode's label and one indirect jump. The hot
// handlers run inline with the position, the code and the value table in
// locals; every other handler is called out of line after the position has
// been stored into code_pos, and the locals are reloaded from the globals
// afterwards, so an out-of-line handler sees exactly the state a plain
// one-handler-per-instruction loop would give it.
//
// The labels are bound from the registry bindings of InitBackEnd on the first
// run after it: an opcode whose bound routine is one of the inlined handlers
// gets that handler's label, any other the out-of-line call. To inline another
// handler: give it an inline body returning the next instruction (or a fast
// path that reports whether it did the whole instruction, as the subscripts
// have), add its name to TV_INLINE_HANDLERS and a label do_NAME below.
#include "executor/dispatch.h"

#include <string>
#include <string_view>

#include "driver/tables/token_texts.h"
#include "executor/arith_handlers.h"
#include "executor/calls.h"
#include "executor/control.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "executor/state.h"
#include "executor/subscripts.h"
#include "executor/trace_file.h"
#include "runtime/routine_registry.h"
#include "runtime/sequence_ops.h"

namespace {

// ---- the handler list checked against the opcode list ----------------------------------
constexpr const char* handler_names[] = {
#define TV_HANDLER_NAME(name) #name,
    TV_HANDLERS(TV_HANDLER_NAME)
#undef TV_HANDLER_NAME
};
struct opcode_names_row {
    const char* name;
    const char* handler;
};
constexpr opcode_names_row opcode_name_rows[] = {
#define TV_OPCODE_NAMES(number, name, result, handler, operands, flow) {#name, #handler},
    TV_OPCODES(TV_OPCODE_NAMES)
#undef TV_OPCODE_NAMES
};

constexpr bool same_text(std::string_view a, std::string_view b) { return a == b; }

// Every opcode's handler is listed; every listed handler is listed once and
// is the handler of an opcode of its own name.
constexpr bool handler_list_matches_opcodes() {
    for (const opcode_names_row& row : opcode_name_rows) {
        bool found = false;
        for (const char* h : handler_names) found = found || same_text(h, row.handler);
        if (!found) return false;
    }
    for (size_t i = 0; i < HANDLER_COUNT; ++i) {
        for (size_t j = i + 1; j < HANDLER_COUNT; ++j)
            if (same_text(handler_names[i], handler_names[j])) return false;
        bool own = false;
        for (const opcode_names_row& row : opcode_name_rows)
            own = own || (same_text(row.name, handler_names[i]) && same_text(row.handler, row.name));
        if (!own) return false;
    }
    return true;
}
static_assert(handler_list_matches_opcodes(), "TV_HANDLERS must list each handler of TV_OPCODES once");

// ---- value table ------------------------------------------------------------------------
std::vector<object> value_store;

void release_values() {
    for (object x : value_store) drop_reference(x);
    value_store.clear();
    symbol_values = nullptr;
    symbol_value_count = 0;
}

void release_frames() {
    for (object x : frame_stack) drop_reference(x);  // frame words are small integers
    frame_stack.clear();
}

// ---- the code the loop will run -----------------------------------------------------------
// The loop reads opcode words and jumps without bounds checks, so InitBackEnd
// first makes sure that every routine's code is well formed: each instruction
// starts with an opcode and fits in the code, every jump lands on an
// instruction and every PROC names a routine that has code. The front end
// only writes such code (and ends every routine with a return, RETURNT or
// BADRETURNF, so that no code runs past its end); anything else is an
// internal error, found before the program runs.
proc_shape shape_of_called_routine(int32_t r) {
    if (!symbol_table.is_symbol(r) || !entry_of(r).is_routine() || entry_of(r).il_code.empty())
        return {-1, false};
    return {entry_of(r).arg_count, entry_of(r).token_kind != TK_PROC_NAME};
}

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

// Set by InitBackEnd: the loop binds its labels again before it runs.
bool bindings_stale = true;

// The asker InitBackEnd stands for in the registry: the handlers are declared
// before it in the same source file.
constexpr int32_t INIT_BACK_END_SEQ = 361;
constexpr int32_t EXECUTOR_FILE = 14;

}  // namespace

// ---- start-up -------------------------------------------------------------------------------

void InitBackEnd(object ignored) {
    (void)ignored;
    release_values();
    symbol_t n = symbol_table.size();
    value_store.assign(static_cast<size_t>(n) + 1, 0);
    for (symbol_t s = 1; s <= n; ++s) {
        object x = entry_of(s).start_value;
        add_reference(x);
        value_store[s] = x;
    }
    symbol_values = value_store.data();
    symbol_value_count = n;

    op_handler_ids.fill(-1);
    for (int32_t k = 1; k <= OPCODE_COUNT; ++k) {
        std::string name = opcode_names[opcode_handler[k]];
        object text = sequence_from_text(("op" + name).c_str());
        int32_t id = find_routine_by_name(INIT_BACK_END_SEQ, EXECUTOR_FILE, text);
        drop_reference(text);
        if (id == -1) RTInternal(("no routine id for op" + name).c_str());
        op_handler_ids[k] = id;
    }
    check_all_code();
    prepare_call_frames();
    bindings_stale = true;
}

void Execute(symbol_t routine, int32_t position) {
    current_routine = routine;
    release_frames();
    frame_stack.reserve(1024);
    frame_stack.push_back(routine);
    code_pos = position;
    do_exec();
}

void ExecuteTopLevel() {
    set_active_code(toplevel_routine);
    Execute(toplevel_routine, 1);
}

// ---- the loop ----------------------------------------------------------------------------------

// The handlers the loop runs inline.
#define TV_INLINE_HANDLERS(X)                                                                  \
    X(ASSIGN) X(RIGHT_BRACE_2) X(RIGHT_BRACE_N) X(PLUS1) X(GLOBAL_INIT_CHECK) X(ELSE) X(IF)     \
    X(WHILE) X(NOT_IFW) X(LESS_IFW) X(GREATEREQ_IFW) X(EQUALS_IFW) X(NOTEQ_IFW) X(LESSEQ_IFW)   \
    X(GREATER_IFW) X(SC1_AND) X(SC1_OR) X(SC1_AND_IF) X(SC1_OR_IF) X(SC2_OR) X(FOR)             \
    X(ENDFOR_GENERAL) X(ENDFOR_INT_UP1) X(PLUS) X(MINUS) X(LESS) X(GREATER) X(EQUALS) X(NOTEQ)  \
    X(LESSEQ) X(GREATEREQ) X(AND) X(OR) X(XOR) X(AND_BITS) X(OR_BITS) X(XOR_BITS) X(MULTIPLY)  \
    X(DIVIDE) X(FLOOR_DIV) X(REMAINDER) X(UMINUS) X(NOT) X(DIV2) X(FLOOR_DIV2) X(IS_AN_INTEGER) \
    X(IS_AN_ATOM) X(IS_A_SEQUENCE) X(IS_AN_OBJECT) X(INTEGER_CHECK) X(ATOM_CHECK)               \
    X(SEQUENCE_CHECK) X(TYPE_CHECK) X(PROC) X(RETURNP) X(RETURNF) X(RETURNT) X(CALL_BACK_RETURN)  \
    X(RHS_SUBS) X(ASSIGN_SUBS) X(LENGTH) X(STARTLINE) X(APPEND) X(CONCAT)

// Each handler ends in a jump of its own (no merging of the handlers' common
// tails into one shared jump), so the branch predictor sees every
// instruction's successor separately.
__attribute__((optimize("no-crossjumping", "no-gcse"))) void do_exec() {
    // labels[k]: where opcode k runs; out_of_line[k]: its bound routine.
    static void* labels[OPCODE_COUNT + 1];
    static void (*out_of_line[OPCODE_COUNT + 1])();

    if (bindings_stale) {
        struct inline_handler {
            void (*routine)();
            void* label;
        };
        static const inline_handler inlined[] = {
#define TV_INLINE_ENTRY(name) {op##name, &&do_##name},
            TV_INLINE_HANDLERS(TV_INLINE_ENTRY)
#undef TV_INLINE_ENTRY
        };
        labels[0] = &&bad_opcode;
        out_of_line[0] = nullptr;
        for (int32_t k = 1; k <= OPCODE_COUNT; ++k) {
            int32_t id = op_handler_ids[k];
            void (*routine)() = id >= 0 && id < compiled_routine_count
                                    ? compiled_routine_table[id].code.address
                                    : nullptr;
            out_of_line[k] = routine;
            labels[k] = routine ? &&call_out : &&bad_opcode;
            for (const inline_handler& h : inlined)
                if (h.routine == routine) labels[k] = h.label;
        }
        // With INTEGER_CHECK and ATOM_CHECK inline, a check that follows a
        // result is run in the tail of the instruction that made it.
        inline_integer_check_op = labels[INTEGER_CHECK] == &&do_INTEGER_CHECK ? INTEGER_CHECK : -1;
        inline_atom_check_op = labels[ATOM_CHECK] == &&do_ATOM_CHECK ? ATOM_CHECK : -1;
        bindings_stale = false;
    }

    dispatching = 1;
    const int32_t* code = active_code;
    const int32_t* ip = code + code_pos - 1;
    object* v = symbol_values;

// The next instruction (InitBackEnd has checked that it is one).
#define DISPATCH() goto* labels[*ip]
// An inline handler whose body takes (ip, v).
#define VALUE_HANDLER(label, body) \
    label:                         \
    ip = body(ip, v);              \
    DISPATCH();
// An inline handler whose body also takes the code, for its jumps.
#define JUMP_HANDLER(label, body) \
    label:                        \
    ip = body(ip, v, code);       \
    DISPATCH();
// An inline handler that switches code (returns).
#define CALL_HANDLER(label, body) \
    label:                        \
    ip = body(ip, v);             \
    code = active_code;           \
    DISPATCH();
// The front end checks a typed variable right after storing into it; when
// the check that stands next passes, it is done here, in the tail of the
// instruction before, and the loop dispatches past it: one indirect jump less
// for the commonest pair. A failing check is left to its own handler.
#define PASS_CHECK()                                                             \
    if (*ip == inline_integer_check_op) {                                        \
        if (is_integer(v[ip[1]])) {                                              \
            ip += 2;                                                             \
            TV_KEEP_BRANCH(ip);                                                  \
        }                                                                        \
    } else if (*ip == inline_atom_check_op) {                                    \
        if (is_atom(v[ip[1]])) {                                                 \
            ip += 2;                                                             \
            TV_KEEP_BRANCH(ip);                                                  \
        }                                                                        \
    }
// An inline handler whose result may be checked next.
#define RESULT_HANDLER(label, body) \
    label:                          \
    ip = body(ip, v);               \
    PASS_CHECK();                   \
    DISPATCH();
// An inline handler that does the check of its result itself.
#define CHECKED_RESULT_HANDLER(label, body) \
    label:                                  \
    ip = body(ip, v);                       \
    DISPATCH();

    DISPATCH();

    RESULT_HANDLER(do_ASSIGN, run_ASSIGN)
    VALUE_HANDLER(do_RIGHT_BRACE_2, run_RIGHT_BRACE_2)
    VALUE_HANDLER(do_RIGHT_BRACE_N, run_RIGHT_BRACE_N)
    RESULT_HANDLER(do_PLUS1, run_PLUS1)
    VALUE_HANDLER(do_GLOBAL_INIT_CHECK, run_GLOBAL_INIT_CHECK)
do_ELSE:
    ip = run_ELSE(ip, code);
    DISPATCH();
    JUMP_HANDLER(do_IF, run_IF)
    JUMP_HANDLER(do_WHILE, run_IF)
    JUMP_HANDLER(do_NOT_IFW, run_NOT_IFW)
    JUMP_HANDLER(do_LESS_IFW, run_relation_ifw<LESS>)
    JUMP_HANDLER(do_GREATEREQ_IFW, run_relation_ifw<GREATEREQ>)
    JUMP_HANDLER(do_EQUALS_IFW, run_relation_ifw<EQUALS>)
    JUMP_HANDLER(do_NOTEQ_IFW, run_relation_ifw<NOTEQ>)
    JUMP_HANDLER(do_LESSEQ_IFW, run_relation_ifw<LESSEQ>)
    JUMP_HANDLER(do_GREATER_IFW, run_relation_ifw<GREATER>)
    JUMP_HANDLER(do_SC1_AND, run_SC1_AND)
    JUMP_HANDLER(do_SC1_OR, run_SC1_OR)
    JUMP_HANDLER(do_SC1_AND_IF, run_SC1_AND_IF)
    JUMP_HANDLER(do_SC1_OR_IF, run_SC1_OR_IF)
    VALUE_HANDLER(do_SC2_OR, run_SC2_OR)
    JUMP_HANDLER(do_FOR, run_FOR)
    JUMP_HANDLER(do_ENDFOR_GENERAL, run_ENDFOR_GENERAL)
    JUMP_HANDLER(do_ENDFOR_INT_UP1, run_ENDFOR_INT_UP1)
    CHECKED_RESULT_HANDLER(do_PLUS, (run_binary<PLUS, true>))
    CHECKED_RESULT_HANDLER(do_MINUS, (run_binary<MINUS, true>))
    VALUE_HANDLER(do_LESS, run_binary<LESS>)
    VALUE_HANDLER(do_GREATER, run_binary<GREATER>)
    VALUE_HANDLER(do_EQUALS, run_binary<EQUALS>)
    VALUE_HANDLER(do_NOTEQ, run_binary<NOTEQ>)
    VALUE_HANDLER(do_LESSEQ, run_binary<LESSEQ>)
    VALUE_HANDLER(do_GREATEREQ, run_binary<GREATEREQ>)
    VALUE_HANDLER(do_AND, run_binary<AND>)
    VALUE_HANDLER(do_OR, run_binary<OR>)
    VALUE_HANDLER(do_XOR, run_binary<XOR>)
    VALUE_HANDLER(do_AND_BITS, run_binary<AND_BITS>)
    VALUE_HANDLER(do_OR_BITS, run_binary<OR_BITS>)
    VALUE_HANDLER(do_XOR_BITS, run_binary<XOR_BITS>)
    CHECKED_RESULT_HANDLER(do_MULTIPLY, run_MULTIPLY<true>)
    CHECKED_RESULT_HANDLER(do_DIVIDE, run_DIVIDE<true>)
    RESULT_HANDLER(do_FLOOR_DIV, run_FLOOR_DIV)
    RESULT_HANDLER(do_REMAINDER, run_REMAINDER)
    CHECKED_RESULT_HANDLER(do_UMINUS, run_UMINUS<true>)
    VALUE_HANDLER(do_NOT, run_NOT)
    RESULT_HANDLER(do_DIV2, run_DIV2)
    RESULT_HANDLER(do_FLOOR_DIV2, run_FLOOR_DIV2)
    VALUE_HANDLER(do_IS_AN_INTEGER, run_IS_AN_INTEGER)
    VALUE_HANDLER(do_IS_AN_ATOM, run_IS_AN_ATOM)
    VALUE_HANDLER(do_IS_A_SEQUENCE, run_IS_A_SEQUENCE)
    VALUE_HANDLER(do_IS_AN_OBJECT, run_IS_AN_OBJECT)
    VALUE_HANDLER(do_INTEGER_CHECK, run_INTEGER_CHECK)
    VALUE_HANDLER(do_ATOM_CHECK, run_ATOM_CHECK)
    VALUE_HANDLER(do_SEQUENCE_CHECK, run_SEQUENCE_CHECK)
    VALUE_HANDLER(do_TYPE_CHECK, run_TYPE_CHECK)
do_PROC:
    ip = run_PROC(ip, code, v);
    code = ip;  // a call starts at the first word of the callee's code
    // The callee's parameter checks come first in its code: the first one
    // that passes is done here.
    PASS_CHECK();
    DISPATCH();
    CALL_HANDLER(do_RETURNP, run_RETURNP)
    CALL_HANDLER(do_RETURNF, run_RETURNF)

do_RETURNT:
    // The end of the top-level code ends the loop; a RETURNT before the last
    // word only steps over itself.
    ++ip;
    if (ip - code >= active_code_length) {
        code_pos = static_cast<int32_t>(ip - code) + 1;
        goto stop;
    }
    DISPATCH();

    // The subscripts' fast paths do the common case whole; anything else (and
    // every error) is the out-of-line handler's, from the start.
do_RHS_SUBS:
    if (!rhs_subs_fast(v[ip[1]], v[ip[2]], &v[ip[3]])) goto call_out;
    ip += 4;
    PASS_CHECK();
    DISPATCH();
do_ASSIGN_SUBS:
    if (!assign_subs_fast(&v[ip[1]], v[ip[2]], v[ip[3]])) goto call_out;
    ip += 4;
    DISPATCH();
do_LENGTH:
    if (!length_fast(v[ip[1]], &v[ip[2]])) goto call_out;
    ip += 3;
    DISPATCH();
    // Growing a sequence held once, with room left, in place.
do_APPEND:
    if (!append_in_place(&v[ip[3]], v[ip[1]], v[ip[2]])) goto call_out;
    ip += 4;
    DISPATCH();
do_CONCAT:
    if (!concat_in_place(&v[ip[3]], v[ip[1]], v[ip[2]])) goto call_out;
    ip += 4;
    DISPATCH();
do_STARTLINE:
    // Without tracing a line start does nothing.
    if (trace_mode != 0) goto call_out;
    ip += 2;
    DISPATCH();

do_CALL_BACK_RETURN:
    code_pos = static_cast<int32_t>(ip - code) + 1;
    goto stop;

call_out:
    code_pos = static_cast<int32_t>(ip - code) + 1;
    out_of_line[*ip]();
    if (!dispatching) goto stop;
    code = active_code;
    ip = code + code_pos - 1;
    v = symbol_values;
    DISPATCH();

bad_opcode:
    // Only an opcode without a bound routine comes here (InitBackEnd binds
    // them all before anything runs).
    code_pos = static_cast<int32_t>(ip - code) + 1;
    RTInternal(("no handler bound for opcode " + std::to_string(*ip)).c_str());

stop:
    dispatching = 1;

#undef DISPATCH
#undef VALUE_HANDLER
#undef JUMP_HANDLER
#undef CALL_HANDLER
#undef PASS_CHECK
#undef RESULT_HANDLER
#undef CHECKED_RESULT_HANDLER
}
