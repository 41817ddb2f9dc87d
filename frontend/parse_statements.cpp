// The executable statements. Each parser is entered after the first token of
// its statement (the keyword, or the name of an assignment's target or of the
// called procedure) and leaves the token after the statement pending.
#include <string>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/includes.h"
#include "frontend/parser.h"
#include "frontend/source_lines.h"

namespace {

// Blocks nest through the recursion of Statement_list and the statements that
// hold blocks: a limit keeps a pathological program a compile error instead
// of a stack overflow.
constexpr int32_t MAX_STATEMENT_NESTING = 1000;

bool is_assignment_operator(int32_t kind) {
    return kind == TK_EQUALS || kind == TK_PLUS_ASSIGN || kind == TK_MINUS_ASSIGN ||
           kind == TK_TIMES_ASSIGN || kind == TK_DIVIDE_ASSIGN || kind == TK_CONCAT_ASSIGN;
}

bool is_loop_variable(const symtab_entry& e) {
    return e.scope == SCOPE_ROUTINE_LOOP || e.scope == SCOPE_TOPLEVEL_LOOP;
}

void emit_with_operand(int32_t op, int32_t word) {
    emit_op(op);
    emit_addr(word);
}

// The condition of an if, elsif or while (with the while's 'do') and its test
// instruction, IF or WHILE; gives the position of the test's jump word, or 0
// when the emitter dropped a while's constant test.
int32_t parse_condition(int32_t test_op, bool elsif) {
    BeginCondition(elsif);
    Expr();
    int32_t jump = 0;
    if (test_op == IF) {
        emit_op(IF);
        jump = code_length() + 1;
        EmitJumpPlaceholder();
    } else {
        ExpectToken(KW_DO);
        compiler.emitter.while_test_omitted = 0;
        emit_op(WHILE);
        if (!compiler.emitter.while_test_omitted) {
            jump = code_length() + 1;
            EmitJumpPlaceholder();
        }
    }
    EndCondition();
    return jump;
}

// After a condition whose last short-circuit pair went without SC2: the SC1
// becomes its *_IF form. An `or` jumps straight into the branch (the next
// position); an `and` jump's position is given back, to go where the
// condition's false jump goes.
int32_t rewrite_short_circuit() {
    const parser_state& state = compiler.parser;
    if (state.sc_last_operator == KW_OR) {
        backpatch(state.sc_patch_pos - 3, SC1_OR_IF);
        backpatch(state.sc_patch_pos, code_length() + 1);
    } else if (state.sc_last_operator == KW_AND) {
        backpatch(state.sc_patch_pos - 3, SC1_AND_IF);
        return state.sc_patch_pos;
    }
    return 0;
}

void patch_false_jumps(int32_t jump, int32_t and_jump) {
    if (jump != 0) backpatch(jump, code_length() + 1);
    if (and_jump != 0) backpatch(and_jump, code_length() + 1);
}

void push_loop(int32_t kind, symbol_t var, loop_top top) {
    parser_state& state = compiler.parser;
    state.loop_kinds.push_back(kind);
    state.loop_vars.push_back(var);
    state.loop_tops.push_back(top);
}

void pop_loop() {
    parser_state& state = compiler.parser;
    state.loop_kinds.pop_back();
    state.loop_vars.pop_back();
    state.loop_tops.pop_back();
}

// The store of a subscripted assignment: n subscripts (counting a slice's
// '['), `op` the assignment operator token.
void emit_element_store(int32_t n, bool slice, int32_t op) {
    const bool one = n == 1;
    if (op == TK_EQUALS) {
        if (slice)
            emit_op(one ? ASSIGN_SLICE : PASSIGN_SLICE);
        else
            emit_op(one ? ASSIGN_SUBS : PASSIGN_SUBS);
        return;
    }
    // Fetch the element (after the right side), combine, store.
    if (slice) {
        emit_op(one ? ASSIGN_OP_SLICE : PASSIGN_OP_SLICE);
        emit_assign_op(op);
        emit_op(one ? ASSIGN_SLICE : PASSIGN_SLICE);
    } else {
        emit_op(one ? ASSIGN_OP_SUBS : PASSIGN_OP_SUBS);
        emit_assign_op(op);
        emit_op(one ? ASSIGN_SUBS2 : PASSIGN_SUBS);
    }
}

}  // namespace

// ---- the list ------------------------------------------------------------------------------------

void Statement_list() {
    if (++compiler.parser.statement_depth > MAX_STATEMENT_NESTING) CompileErr("statements nested too deeply");
    for (;;) {
        token t = FetchToken();
        switch (t.kind) {
        case TK_VAR_NAME:
        case TK_QUAL_VAR_NAME:
            StartSourceLine(1);
            ParseAssignment(t);
            continue;
        case TK_PROC_NAME:
        case TK_QUAL_PROC_NAME:
            StartSourceLine(1);
            ParseProcCall(t);
            continue;
        case KW_IF:
            StartSourceLine(1);
            ParseIf();
            continue;
        case KW_FOR:
            StartSourceLine(1);
            ParseFor();
            continue;
        case KW_WHILE:
            StartSourceLine(1);
            ParseWhile();
            continue;
        case KW_RETURN:
            StartSourceLine(1);
            ParseReturn();
            continue;
        case KW_EXIT:
            StartSourceLine(1);
            ParseExit();
            continue;
        case KW_CONTINUE:
            StartSourceLine(1);
            ParseContinue();
            continue;
        case TK_QUESTION:
            StartSourceLine(1);
            ParsePrint();
            continue;
        default:
            // Anything else ends the list (a function result may not be
            // dropped, so a function name does too); the caller decides.
            UngetToken(t);
            --compiler.parser.statement_depth;
            ReleaseSetMarks();
            return;
        }
    }
}

// ---- assignment ------------------------------------------------------------------------------------

void ParseAssignment(token target) {
    parser_state& state = compiler.parser;
    emitter_state& emitter = compiler.emitter;
    state.assign_target = target.sym;
    ReportUndeclared(state.assign_target);
    symtab_entry& e = entry_of(state.assign_target);
    if (is_loop_variable(e)) CompileErr("may not assign to a for-loop variable");
    if (e.storage == STORAGE_CONSTANT) CompileErr("may not change the value of a constant");
    if (e.scope == SCOPE_FILE || e.scope == SCOPE_GLOBAL)
        entry_of(compiler.symbols.current_routine).routine().effect_bits |= 1 << (state.assign_target % 29);
    e.usage |= WAS_WRITTEN;

    token t = FetchToken();
    state.rhs_call_effects = 0;
    int32_t n = 0;
    bool slice = false;
    int32_t first_level = 0;  // position of the LHS_SUBS1 opcode word
    emit_opnd(state.assign_target);
    // The target is the sequence a '$' measures only while its own subscripts
    // are parsed: a '$' in the right side must stand inside brackets of its own.
    push_limited(emitter.dollar_stack, state.assign_target, compiler.limits.stack_entries);
    while (t.kind == TK_LBRACKET) {
        if (emitter.in_target_subscripts) {
            emitter.dollar_stack.pop_back();  // the element path takes the target's place
            if (n == 1) {
                first_level = code_length() + 1;
                emit_op(LHS_SUBS1);
            } else {
                emit_op(LHS_SUBS);
            }
        }
        ++n;
        if (n == 1) CheckInitialized(state.assign_target, 1);  // it must hold a value to be subscripted
        Expr();
        t = FetchToken();
        if (t.kind == TK_DOTDOT) {
            Expr();
            ExpectToken(TK_RBRACKET);
            t = FetchToken();
            slice = true;
            break;
        }
        UngetToken(t);
        ExpectToken(TK_RBRACKET);
        t = FetchToken();
        emitter.in_target_subscripts = 1;
    }
    emitter.in_target_subscripts = 0;
    emitter.dollar_stack.pop_back();
    if (!is_assignment_operator(t.kind)) CompileErr("Syntax error - expected to see =, +=, -=, *=, /= or &=");
    const int32_t op = t.kind;

    if (n == 0) {
        if (op == TK_EQUALS) {
            Expr();
            CheckInitialized(state.assign_target, 0);  // only marks the target as set
            emit_op(ASSIGN);
        } else {
            CheckInitialized(state.assign_target, 1);
            entry_of(state.assign_target).usage |= WAS_READ;
            emit_opnd(state.assign_target);
            Expr();
            emit_assign_op(op);
            emit_op(ASSIGN);
        }
        EmitTypeCheck(state.assign_target);
    } else {
        state.factor_count = 0;
        state.target_read_depth = -1;
        Expr();
        bool copy = false;
        if (n > 1) {
            const bool routine_may_assign = entry_of(state.assign_target).scope != SCOPE_ROUTINE &&
                                            (state.rhs_call_effects & (1 << (state.assign_target % 29))) != 0;
            const bool reads_replaced_part = state.factor_count == 1 && state.target_read_depth >= 0 &&
                                             state.target_read_depth < n + (slice ? 1 : 0);
            copy = routine_may_assign || reads_replaced_part;
            if (copy) backpatch(first_level, LHS_SUBS1_COPY);
        }
        emit_element_store(n, slice, op);
        if (n > 1) {
            if (copy) {
                // The changed copy goes back into the variable.
                emit_opnd(state.assign_target);
                emit_opnd(emitter.element_target_temp);
                emit_op(ASSIGN);
            } else {
                TempFree(emitter.element_target_temp);
            }
        }
        if (compiler.options.with_type_check &&
            entry_of(state.assign_target).declared_type != compiler.symbols.sequence_type_sym)
            EmitTypeCheck(state.assign_target);
    }
    if (compiler.options.with_trace) emit_with_operand(DISPLAY_VAR, state.assign_target);
}

// ---- calls ------------------------------------------------------------------------------------------

void ParseProcCall(token routine) {
    ExpectToken(TK_LPAREN);
    const symbol_t r = routine.sym;
    const symtab_entry& callee = entry_of(r);  // read only: makes no routine record
    const int32_t effects = callee.routine().effect_bits;
    if (effects != 0) entry_of(compiler.symbols.current_routine).routine().effect_bits |= effects;
    ParseCallArgs(r);
    if (callee.scope == SCOPE_BUILTIN) {
        const int32_t op = callee.routine().builtin_op;
        emit_op(op);
        if (op == ABORT) WarnUnreachable(PeekKind(), "abort()");
    } else {
        emit_call(r);
        if (compiler.options.with_trace) emit_op(UPDATE_GLOBALS);
    }
}

void ParsePrint() {
    emit_opnd(NewIntSym(1));
    Expr();
    emit_op(QPRINT);
    entry_of(compiler.symbols.current_routine).routine().effect_bits |= EFFECT_OUTSIDE;
}

// ---- return, exit, continue ------------------------------------------------------------------------

void ParseReturn() {
    if (compiler.symbols.current_routine == compiler.symbols.toplevel_routine)
        CompileErr("return must be inside a procedure or function");
    if (compiler.options.with_trace) emit_with_operand(ERASE_PRIVATE_NAMES, compiler.symbols.current_routine);
    if (entry_of(compiler.symbols.current_routine).token_kind == TK_PROC_NAME) {
        emit_op(RETURNP);
    } else {
        Expr();
        compiler.parser.function_returned = 1;
        emit_op(RETURNF);
    }
    WarnUnreachable(PeekKind(), "return");
}

void ParseExit() {
    if (compiler.parser.loop_depth == 0) CompileErr("exit statement must be inside a loop");
    emit_op(EXIT);
    AddExitPatch(code_length() + 1);
    EmitJumpPlaceholder();
    WarnUnreachable(PeekKind(), "exit");
}

void ParseContinue() {
    if (compiler.parser.loop_kinds.empty()) CompileErr("continue statement must be inside a loop");
    StartSourceLine(1);
    if (compiler.parser.loop_kinds.back() == KW_FOR) {
        // The loop's limit and increment stay on the operand stack while its
        // body is parsed: this step consumes one copy of them, the loop's own
        // end the other, and both must stay held (in use) until that end, or a
        // temporary of the body could be given the loop's limit.
        const symbol_t increment = Pop();
        const symbol_t limit = Pop();
        Push(limit);
        Push(increment);
        Push(limit);
        Push(increment);
        const symbol_t loop_var = compiler.parser.loop_vars.back();
        emit_end_for(ENDFOR_GENERAL, loop_var, compiler.parser.loop_tops.back().top + 1);
        TempHold(limit);
        TempHold(increment);
        emit_op(EXIT);
        AddExitPatch(code_length() + 1);
        EmitJumpPlaceholder();
    } else {
        emit_with_operand(ENDWHILE, compiler.parser.loop_tops.back().top);
    }
}

// ---- if, while, for ---------------------------------------------------------------------------------

void ParseIf() {
    const size_t mark = compiler.parser.if_patches.size();
    int32_t jump = parse_condition(IF, false);
    int32_t and_jump = rewrite_short_circuit();
    ExpectToken(KW_THEN);
    Statement_list();
    token t = FetchToken();
    while (t.kind == KW_ELSIF) {
        emit_op(ELSE);
        AddIfPatch(code_length() + 1);
        EmitJumpPlaceholder();
        patch_false_jumps(jump, and_jump);
        StartSourceLine(1);
        jump = parse_condition(IF, true);
        and_jump = rewrite_short_circuit();
        ExpectToken(KW_THEN);
        Statement_list();
        t = FetchToken();
    }
    if (t.kind == KW_ELSE) {
        StartSourceLine(0);
        emit_op(ELSE);
        AddIfPatch(code_length() + 1);
        EmitJumpPlaceholder();
        patch_false_jumps(jump, and_jump);
        Statement_list();
    } else {
        UngetToken(t);
        patch_false_jumps(jump, and_jump);
    }
    ExpectToken(KW_END);
    ExpectToken(KW_IF);
    ResolveIfPatches(mark);
}

void ParseWhile() {
    const int32_t top = code_length() + 1;
    const int32_t test_jump = parse_condition(WHILE, false);
    ++compiler.parser.loop_depth;
    push_loop(KW_WHILE, 0, {top, test_jump});
    const size_t mark = compiler.parser.exit_patches.size();
    int32_t and_jump = rewrite_short_circuit();
    if (and_jump != 0) AddExitPatch(and_jump);
    Statement_list();
    ExpectToken(KW_END);
    ExpectToken(KW_WHILE);
    StartSourceLine(1);
    emit_op(ENDWHILE);
    pop_loop();
    --compiler.parser.loop_depth;
    emit_addr(top);
    if (test_jump != 0) backpatch(test_jump, code_length() + 1);
    ResolveExitPatches(mark);
}

void ParseFor() {
    token name = FetchToken();
    if (!is_declarable_name(name.kind)) CompileErr("a loop variable name is expected here");
    ExpectToken(TK_EQUALS);
    Expr();  // initial value
    ExpectToken(KW_TO);
    const size_t mark = compiler.parser.exit_patches.size();
    ++compiler.parser.loop_depth;
    Expr();  // limit
    token t = FetchToken();
    bool by_one = false;
    if (t.kind == KW_BY) {
        Expr();
    } else {
        emit_opnd(NewIntSym(1));
        UngetToken(t);
        by_one = true;
    }

    // The variable is declared after its bounds: they cannot name it.
    const symbol_t v = DeclareLoopVariable(name.sym, compiler.parser.private_count);
    if (compiler.symbols.current_routine != compiler.symbols.toplevel_routine) ++compiler.parser.private_count;

    emit_for(v);
    emit_addr(v);
    ExpectToken(KW_DO);
    const int32_t exit_word = code_length() + 1;
    emit_addr(0);
    push_loop(KW_FOR, v, {exit_word, 0});
    if (compiler.options.with_trace) emit_with_operand(DISPLAY_VAR, v);

    Statement_list();
    ExpectToken(KW_END);
    ExpectToken(KW_FOR);
    StartSourceLine(1);
    emit_end_for(by_one ? ENDFOR_INT_UP1 : ENDFOR_GENERAL, v, exit_word + 1);  // the body's first word
    backpatch(exit_word, code_length() + 1);
    ResolveExitPatches(mark);
    --compiler.parser.loop_depth;
    pop_loop();
    if (compiler.options.with_trace) emit_with_operand(ERASE_SYMBOL, v);
    Hide(v);  // the loop variable's name ends with the loop
}
