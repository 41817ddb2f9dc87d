// The parser's core: its start, the switch between the top-level code and a
// routine body, the one-token push-back over the scanner, call arguments and
// brace lists, the reports for undeclared names and wrong argument counts,
// the initialisation checks and the forward-jump lists.
#include "frontend/parser.h"

#include <string>
#include <utility>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"

// ---- start and code switching -------------------------------------------------------------

void InitTopLevelEntry() {
    symtab_entry& t = entry_of(compiler.symbols.toplevel_routine);
    t.arg_count = 0;
    t.temp_chain = 0;
    t.il_code.clear();
    t.routine().line_map.clear();
    t.routine().start_line = 1;
    t.routine().referenced_syms.clear();
    compiler.symbols.referrer_counts[compiler.symbols.toplevel_routine] = 1;
}

void InitParser() {
    parser_state& state = compiler.parser;
    state.if_patches.clear();
    state.exit_patches.clear();
    state.set_marks.clear();
    compiler.symbols.current_routine = 0;
    InitTopLevelEntry();
    BeginTopLevelCode();
    state.loop_depth = 0;
    state.statement_depth = 0;
    state.pending_token = {NO_PENDING_TOKEN, 0};
    state.loop_kinds.clear();
    state.loop_vars.clear();
    state.loop_tops.clear();
}

void CloseLineMap() {
    emitter_state& emitter = compiler.emitter;
    check_limit(emitter.line_map_words++, compiler.limits.line_map_words);
    emitter.active_line_map.push_back(LINE_MAP_END);
}

void BeginTopLevelCode() {
    emitter_state& emitter = compiler.emitter;
    symtab_state& symbols = compiler.symbols;
    if (symbols.current_routine != 0) {
        CloseLineMap();
        symtab_entry& r = entry_of(symbols.current_routine);
        // Copies of their exact size: the routine keeps them for the run, and
        // the storage they were built in is kept for the next routine's.
        r.routine().line_map = emitter.active_line_map;
        r.il_code = emitter.active_il;
        emitter.routine_line_map_room = std::move(emitter.active_line_map);
        emitter.routine_il_room = std::move(emitter.active_il);
        emitter.routine_line_map_room.clear();
        emitter.routine_il_room.clear();
    }
    symtab_entry& t = entry_of(symbols.toplevel_routine);
    emitter.active_line_map = std::exchange(t.routine().line_map, {});
    emitter.active_il = t.il_code.take();
    symbols.current_routine = symbols.toplevel_routine;
    emitter.last_opcode = -1;
}

void EndTopLevelCode() {
    emitter_state& emitter = compiler.emitter;
    emitter.last_line_started = -1;
    symtab_entry& t = entry_of(compiler.symbols.toplevel_routine);
    // The line table is not closed: it goes on after the routine.
    t.routine().line_map = std::move(emitter.active_line_map);
    t.il_code = std::move(emitter.active_il);
    emitter.active_line_map = std::move(emitter.routine_line_map_room);
    emitter.active_il = std::move(emitter.routine_il_room);
    emitter.active_line_map.clear();
    emitter.active_il.clear();
    emitter.last_opcode = -1;
}

// ---- tokens ------------------------------------------------------------------------------------

token FetchToken() {
    token& pending = compiler.parser.pending_token;
    if (pending.kind != NO_PENDING_TOKEN) {
        token t = pending;
        pending = {NO_PENDING_TOKEN, 0};
        return t;
    }
    return Scanner();
}

void UngetToken(token t) { compiler.parser.pending_token = t; }

void ExpectToken(int32_t kind) {
    token t = FetchToken();
    if (t.kind == kind) return;
    CompileErr("Syntax error - expected to see possibly " + LexName(kind) + ", not " + LexName(t.kind));
}

int32_t PeekKind() {
    token t = FetchToken();
    UngetToken(t);
    return t.kind;
}

// ---- calls and lists -------------------------------------------------------------------------------

int32_t ParseElementList() {
    token t = FetchToken();
    UngetToken(t);
    if (t.kind == TK_RBRACE) return 0;
    // The elements are evaluated whole: and/or inside them are plain operators.
    --compiler.parser.sc_condition_depth;
    int32_t count = 0;
    do {
        Expr();
        ++count;
        t = FetchToken();
    } while (t.kind == TK_COMMA);
    ++compiler.parser.sc_condition_depth;
    UngetToken(t);  // the caller expects the '}'
    return count;
}

void ParseCallArgs(symbol_t routine) {
    const int32_t n = entry_of(routine).arg_count;
    --compiler.parser.sc_condition_depth;
    for (int32_t i = 1; i <= n; ++i) {
        Expr();
        if (i == n) break;
        token t = FetchToken();
        if (t.kind == TK_COMMA) continue;
        if (t.kind == TK_RPAREN) ReportArgCount(routine, "");  // too few
        UngetToken(t);
        ExpectToken(TK_COMMA);
    }
    token t = FetchToken();
    ++compiler.parser.sc_condition_depth;
    if (t.kind == TK_RPAREN) return;
    if (t.kind == TK_COMMA) ReportArgCount(routine, "only ");  // too many
    UngetToken(t);
    ExpectToken(TK_RPAREN);
}

// ---- errors and warnings ---------------------------------------------------------------------------

void ReportArgCount(symbol_t routine, const char* prefix) {
    const symtab_entry& r = entry_of(routine);
    CompileErr(format_message("%s takes %s%d argument%s", r.name.c_str(), prefix, r.arg_count,
                              r.arg_count == 1 ? "" : "s"));
}

void ReportUndeclared(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    if (e.scope == SCOPE_UNDECLARED) CompileErr(e.name + " has not been declared");
    if (e.scope != SCOPE_AMBIGUOUS) return;
    std::string text = "A namespace qualifier is needed to resolve " + e.name + ".\n" + e.name +
                       " is defined as a global symbol in:\n";
    const std::vector<symbol_t>& candidates = compiler.lookup.global_candidates;
    for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
        text += "    ";
        text += source_file_name(entry_of(*c).decl_file);
        text += "\n";
    }
    CompileErr(text);
}

void WarnUnreachable(int32_t next_kind, const char* word) {
    if (next_kind == KW_END || next_kind == KW_ELSE || next_kind == KW_ELSIF || next_kind == TK_EOF)
        return;
    const source_state& source = compiler.source;
    Warning(name_ext(source_file_name(source.active_file)) + ":" + std::to_string(source.line_in_file) +
            " - statement after " + word + " will never be executed");
}

// ---- initialisation checks ------------------------------------------------------------------------------
//
// A variable's set depth is the statement depth at which the parser knows it
// holds a value (-1: not known). A read is preceded by a check unless that is
// known; after the read (or an assignment) it is known for the rest of the
// statement list, and marks made in a nested list are forgotten when that list
// ends. Two places know less than their statement depth says:
//  - an elsif condition runs only when the conditions before it failed, so
//    what it reads is known inside its own branch only (one level deeper);
//  - what a short-circuit jump may skip (anything after the first SC1 of a
//    condition, also inside call arguments, subscripts and brace lists) is not
//    known at all: an `or` may enter the branch without it.

void BeginCondition(bool elsif) {
    parser_state& state = compiler.parser;
    state.sc_first_emitted = 0;
    state.sc_last_operator = 0;
    ++state.sc_condition_depth;
    ++state.condition_nesting;
    state.in_elsif_condition = elsif;
}

void EndCondition() {
    parser_state& state = compiler.parser;
    --state.sc_condition_depth;
    --state.condition_nesting;
    state.in_elsif_condition = false;
}

void CheckInitialized(symbol_t v, int32_t emit) {
    symtab_entry& e = entry_of(v);
    if (e.storage != STORAGE_VARIABLE) return;
    if (e.scope == SCOPE_ROUTINE_LOOP || e.scope == SCOPE_TOPLEVEL_LOOP) return;
    if (e.scope == SCOPE_ROUTINE) {
        if (e.private_index < entry_of(compiler.symbols.current_routine).arg_count) return;  // a parameter
    } else if (e.start_value != UNASSIGNED) {
        return;
    }
    if (e.set_depth_known) return;

    if (emit == 1) {
        emit_op(e.scope == SCOPE_GLOBAL || e.scope == SCOPE_FILE ? GLOBAL_INIT_CHECK : PRIVATE_INIT_CHECK);
        emit_addr(v);
    }
    parser_state& state = compiler.parser;
    if (state.condition_nesting > 0 && state.sc_first_emitted == 1) return;  // may be skipped
    push_limited(state.set_marks, {v, state.statement_depth + (state.in_elsif_condition ? 1 : 0)},
                 compiler.limits.stack_entries);
    e.set_depth_known = 1;
}

void ReleaseSetMarks() {
    parser_state& state = compiler.parser;
    while (!state.set_marks.empty() && state.set_marks.back().depth > state.statement_depth) {
        entry_of(state.set_marks.back().variable).set_depth_known = 0;
        state.set_marks.pop_back();
    }
}

// ---- jump lists ---------------------------------------------------------------------------------------------

void EmitJumpPlaceholder() {
    emit_addr(0);
    push_limited(compiler.parser.forward_jumps, code_length(), compiler.limits.stack_entries);
}

void RetargetJumps() {
    const int32_t length = code_length();
    // From the last to the first, so that a chain of jumps running forward
    // through the code resolves to its final target.
    std::vector<int32_t>& code = compiler.emitter.active_il;
    std::vector<int32_t>& jumps = compiler.parser.forward_jumps;
    for (auto p = jumps.rbegin(); p != jumps.rend(); ++p) {
        int32_t& word = code[static_cast<size_t>(*p) - 1];
        const int32_t d = word;
        if (d < 1 || d >= length) continue;  // past the end: no instruction there yet
        const int32_t op = code[static_cast<size_t>(d) - 1];
        if (op == ELSE || op == ENDWHILE || op == EXIT) word = code[static_cast<size_t>(d)];  // its target
    }
    jumps.clear();
}

void AddIfPatch(int32_t position) { push_limited(compiler.parser.if_patches, position, compiler.limits.stack_entries); }
void AddExitPatch(int32_t position) {
    push_limited(compiler.parser.exit_patches, position, compiler.limits.stack_entries);
}

namespace {

void resolve_patches(std::vector<int32_t>& patches, size_t mark) {
    while (patches.size() > mark) {
        backpatch(patches.back(), code_length() + 1);
        patches.pop_back();
    }
}

}  // namespace

void ResolveIfPatches(size_t mark) { resolve_patches(compiler.parser.if_patches, mark); }
void ResolveExitPatches(size_t mark) { resolve_patches(compiler.parser.exit_patches, mark); }
