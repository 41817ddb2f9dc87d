// Calls, returns and the handlers that end code: PROC, CALL_PROC (and
// CALL_FUNC), RETURNP, RETURNF, RETURNT, CALL_BACK_RETURN and BADRETURNF.
#include "executor/calls.h"

#include "driver/token_texts.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"

std::vector<routine_frame_info> routine_frames;

namespace {

// The locals of every routine, one list after another; routine_frames point
// into it.
std::vector<symbol_t> all_locals;

// Appends routine r's locals to all_locals and fills in its frame info.
void list_locals(symbol_t r, routine_frame_info& f, std::vector<size_t>& starts) {
    symtab_entry& e = entry_of(r);
    starts.push_back(all_locals.size());
    symbol_t p = e.chain_next;
    for (int32_t i = 0; i < e.arg_count && p != 0; ++i) {
        all_locals.push_back(p);
        p = entry_of(p).chain_next;
    }
    while (p != 0 && entry_of(p).scope <= SCOPE_ROUTINE) {
        all_locals.push_back(p);
        p = entry_of(p).chain_next;
    }
    f.private_count = static_cast<int32_t>(all_locals.size() - starts.back());
    for (symbol_t t = e.temp_chain; t != 0; t = entry_of(t).chain_next) all_locals.push_back(t);
    f.local_count = static_cast<int32_t>(all_locals.size() - starts.back());
    f.arg_count = e.arg_count;
    f.target_words = e.token_kind == TK_PROC_NAME ? 0 : 1;
    f.code = e.il_code.data();
    f.code_length = static_cast<int32_t>(e.il_code.size());
    f.active_calls = &e.active_calls;
}

}  // namespace

void prepare_call_frames() {
    symbol_t n = symbol_table.size();
    routine_frames.assign(static_cast<size_t>(n) + 1, routine_frame_info{});
    all_locals.clear();
    std::vector<symbol_t> routines;
    std::vector<size_t> starts;
    for (symbol_t s = 1; s <= n; ++s) {
        if (!entry_of(s).is_routine()) continue;
        routines.push_back(s);
        list_locals(s, routine_frames[s], starts);
    }
    for (size_t i = 0; i < routines.size(); ++i)
        routine_frames[routines[i]].locals = all_locals.data() + starts[i];
}

void set_active_code(symbol_t routine) {
    const std::vector<int32_t>& code = entry_of(routine).il_code;
    active_code = code.data();
    active_code_length = static_cast<int32_t>(code.size());
}

// ---- handlers --------------------------------------------------------------------------

void opPROC() { code_pos = position_of(run_PROC(current_instruction(), active_code)); }

void opRETURNP() { code_pos = position_of(run_RETURNP(current_instruction())); }

void opRETURNF() { code_pos = position_of(run_RETURNF(current_instruction())); }

// The end of the top-level code: a RETURNT that is not the last word only
// steps over itself.
void opRETURNT() {
    code_pos += 1;
    if (code_pos > active_code_length) dispatching = 0;
}

// The end of a call-back's stub: the nested loop ends where it stands.
void opCALL_BACK_RETURN() { dispatching = 0; }

void opBADRETURNF() { RTFatal("attempt to exit a function without returning a value"); }

// CALL_PROC: routine id, argument list; CALL_FUNC adds a target.
void opCALL_PROC() {
    const int32_t* ip = current_instruction();
    bool is_function = ip[0] == CALL_FUNC;
    int32_t base = static_cast<int32_t>(frame_stack.size());

    object id = symbol_values[ip[1]];
    double id_value = is_atom(id) ? atom_value(id) : -1.0;
    if (!is_atom(id) || !(id_value >= 0.0) ||
        id_value >= static_cast<double>(routine_id_symbols.size()))
        RTFatal("invalid routine id");
    symbol_t r = routine_id_symbols[static_cast<size_t>(id_value)];
    const symtab_entry& e = entry_of(r);
    bool is_procedure = e.token_kind == TK_PROC_NAME;
    if (is_function && is_procedure) RTFatalf("%s() does not return a value", e.name.c_str());
    if (!is_function && !is_procedure)
        RTFatalf("the value returned by %s() must be assigned or used", e.name.c_str());

    object args = symbol_values[ip[2]];
    if (!is_sequence(args)) RTFatal("argument list must be a sequence");
    const sequence_block* list = as_sequence(args);
    if (e.arg_count != list->length)
        RTFatalf("call to %s() via routine-id should pass %d arguments, not %d", e.name.c_str(),
                 e.arg_count, list->length);

    // The list is held for the call: a parameter that receives an argument
    // may be the list's holder.
    add_reference(args);
    const object* elems = elements(list);
    int32_t return_pos = code_pos + (is_function ? 4 : 3);
    const int32_t* next =
        call_routine(r, base, return_pos, [elems](int32_t i) { return elems[i + 1]; });
    drop_reference(args);
    code_pos = position_of(next);
}
