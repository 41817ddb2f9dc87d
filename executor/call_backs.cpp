#include "executor/call_backs.h"

#include <cstring>

#include "executor/dispatch.h"
#include "executor/handler_support.h"
#include "executor/ids.h"
#include "executor/run_errors.h"
#include "executor/state.h"
#include "library/machine_wrappers.h"
#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/routine_registry.h"

call_back_thunk_maker make_call_back_thunk = nullptr;

namespace {

// machine_callback is found in the routine table as the executor's file sees
// it, after its declaration.
constexpr int32_t MACHINE_CALLBACK_ASKER_SEQ = 357;
constexpr int32_t EXECUTOR_FILE = 14;
constexpr object PLUS_SIGN = '+';
// Every call_back() makes a thunk that lives as long as the process: a
// program that asks for more than this has run out of memory.
constexpr size_t MAX_CALL_BACKS = size_t{1} << 20;

// Looked up once per run: the row depends on the routine table installed.
int32_t machine_callback_id() {
    int32_t& row = executor.machine_callback_row;
    if (row == -1) {
        object name = sequence_from_text("machine_callback");
        row = find_routine_by_name(MACHINE_CALLBACK_ASKER_SEQ, EXECUTOR_FILE, name);
        drop_reference(name);
        if (row == -1) RTInternal("no routine id for machine_callback");
    }
    return row;
}

object pair(object a, object b) {
    sequence_block* s = alloc_sequence(2);
    elements(s)[1] = a;
    elements(s)[2] = b;
    return make_sequence_word(s);
}

// The run-time's stub of machine_callback, from the library routine
// call_back (machine operation 52) in the convention asked for.
object machine_callback_stub(bool caller_cleans) {
    object request = caller_cleans ? pair(PLUS_SIGN, machine_callback_id()) : machine_callback_id();
    object stub = call_back(request);
    drop_reference(request);
    return stub;
}

void replace_value(symbol_t s, object x) {
    add_reference(x);
    store_symbol(s, x);
}

}  // namespace

object do_callback(object x) {
    object id = x;
    bool caller_cleans = false;
    if (is_sequence(x)) {
        const sequence_block* s = as_sequence(x);
        if (s->length < 2) RTFatal("Invalid routine id");  // no id in it
        object convention = elements(s)[1];
        caller_cleans = is_sequence(convention) || atom_value(convention) != 0;
        id = elements(s)[2];
    }
    symbol_t r = routine_of_id(id);
    if (r == 0) RTFatal("Invalid routine id");
    if (executor.callback_table.size() >= MAX_CALL_BACKS) fatal_out_of_memory();
    const int32_t number = static_cast<int32_t>(executor.callback_table.size()) + 1;
    const int32_t arg_count = entry_of(r).arg_count;

    object stub = machine_callback_stub(caller_cleans);
    if (!make_call_back_thunk) reject_unsupported(machine_op_table[MOP_CALL_BACK].unsupported_text);
    object thunk = make_call_back_thunk(number, arg_count, stub);
    drop_reference(stub);
    executor.callback_table.push_back({r, is_integer(id) ? id : double_to_int32(double_value(id)), arg_count});
    return thunk;
}

object machine_callback(object number, object address) {
    const int32_t n = is_integer(number) ? number : 0;
    if (n < 1 || static_cast<size_t>(n) > executor.callback_table.size()) RTInternal("call-back of an unknown number");
    // A copy: the call-back may itself make call-backs, which grow the table.
    const executor_state::callback_record record = executor.callback_table[static_cast<size_t>(n) - 1];
    // The arguments are copied out at once, before anything can call back again.
    const uintptr_t words = object_to_address("call-back", address);
    sequence_block* s = alloc_sequence(record.arg_count);
    for (int32_t i = 0; i < record.arg_count; ++i) {
        uint32_t w;
        std::memcpy(&w, reinterpret_cast<const void*>(words + 4 * static_cast<uintptr_t>(i)), sizeof w);
        elements(s)[i + 1] = unsigned_to_atom(w);
    }
    object args = make_sequence_word(s);
    object result = general_callback(record.id, args);
    drop_reference(args);
    return result;
}

object general_callback(int32_t id, object args) {
    replace_value(CALLBACK_ID_TEMP, id);
    replace_value(CALLBACK_ARGS_TEMP, args);
    word_stack& frames = executor.frame_stack;
    frames.push_back(static_cast<object>(frames.size()));
    frames.push_back(executor.code_pos);
    frames.push_back(CALLBACK_PSEUDO_ROUTINE);
    set_active_code(CALLBACK_PSEUDO_ROUTINE);
    executor.code_pos = 1;
    do_exec();  // CALL_FUNC, the routine, then CALL_BACK_RETURN ends it
    const size_t top = frames.size();
    executor.code_pos = frames[top - 2];
    frames.truncate(top - 3);
    set_active_code(frames.back());
    object result = executor.symbol_values[CALLBACK_RESULT_TEMP];
    add_reference(result);
    return result;
}
