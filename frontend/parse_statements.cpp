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
        while_test_omitted = 0;
        emit_op(WHILE);
        if (!while_test_omitted) {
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
    if (sc_last_operator == KW_OR) {
        backpatch(sc_patch_pos - 3, SC1_OR_IF);
        backpatch(sc_patch_pos, code_length() + 1);
    } else if (sc_last_operator == KW_AND) {
        backpatch(sc_patch_pos - 3, SC1_AND_IF);
        return sc_patch_pos;
    }
    return 0;
}

void patch_false_jumps(int32_t jump, int32_t and_jump) {
    if (jump != 0) backpatch(jump, code_length() + 1);
    if (and_jump != 0) backpatch(and_jump, code_length() + 1);
}

void push_loop(int32_t kind, symbol_t var, loop_top top) {
    loop_kinds.push_back(kind);
    loop_vars.push_back(var);
    loop_tops.push_back(top);
}

void pop_loop() {
    loop_kinds.pop_back();
    loop_vars.pop_back();
    loop_tops.pop_back();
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
    if (++statement_depth > MAX_STATEMENT_NESTING) CompileErr("statements nested too deeply");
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
            --statement_depth;
            ReleaseSetMarks();
            return;
        }
    }
}

// ---- assignment ------------------------------------------------------------------------------------

void ParseAssignment(token target) {
    assign_target = target.sym;
    ReportUndeclared(assign_target);
    symtab_entry& e = entry_of(assign_target);
    if (is_loop_variable(e)) CompileErr("may not assign to a for-loop variable");
    if (e.storage == STORAGE_CONSTANT) CompileErr("may not change the value of a constant");
    if (e.scope == SCOPE_FILE || e.scope == SCOPE_GLOBAL)
        entry_of(current_routine).effect_bits |= 1 << (assign_target % 29);
    e.usage |= WAS_WRITTEN;

    token t = FetchToken();
    rhs_call_effects = 0;
    int32_t n = 0;
    bool slice = false;
    int32_t first_level = 0;  // position of the LHS_SUBS1 opcode word
    emit_opnd(assign_target);
    // The target is the sequence a '$' measures only while its own subscripts
    // are parsed: a '$' in the right side must stand inside brackets of its own.
    dollar_stack.push_back(assign_target);
    while (t.kind == TK_LBRACKET) {
        if (in_target_subscripts) {
            dollar_stack.pop_back();  // the element path takes the target's place
            if (n == 1) {
                first_level = code_length() + 1;
                emit_op(LHS_SUBS1);
            } else {
                emit_op(LHS_SUBS);
            }
        }
        ++n;
        if (n == 1) CheckInitialized(assign_target, 1);  // it must hold a value to be subscripted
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
        in_target_subscripts = 1;
    }
    in_target_subscripts = 0;
    dollar_stack.pop_back();
    if (!is_assignment_operator(t.kind)) CompileErr("Syntax error - expected to see =, +=, -=, *=, /= or &=");
    const int32_t op = t.kind;

    if (n == 0) {
        if (op == TK_EQUALS) {
            Expr();
            CheckInitialized(assign_target, 0);  // only marks the target as set
            emit_op(ASSIGN);
        } else {
            CheckInitialized(assign_target, 1);
            entry_of(assign_target).usage |= WAS_READ;
            emit_opnd(assign_target);
            Expr();
            emit_assign_op(op);
            emit_op(ASSIGN);
        }
        EmitTypeCheck(assign_target);
    } else {
        factor_count = 0;
        target_read_depth = -1;
        Expr();
        bool copy = false;
        if (n > 1) {
            const bool routine_may_assign = entry_of(assign_target).scope != SCOPE_ROUTINE &&
                                            (rhs_call_effects & (1 << (assign_target % 29))) != 0;
            const bool reads_replaced_part = factor_count == 1 && target_read_depth >= 0 &&
                                             target_read_depth < n + (slice ? 1 : 0);
            copy = routine_may_assign || reads_replaced_part;
            if (copy) backpatch(first_level, LHS_SUBS1_COPY);
        }
        emit_element_store(n, slice, op);
        if (n > 1) {
            if (copy) {
                // The changed copy goes back into the variable.
                emit_opnd(assign_target);
                emit_opnd(element_target_temp);
                emit_op(ASSIGN);
            } else {
                TempFree(element_target_temp);
            }
        }
        if (with_type_check && entry_of(assign_target).declared_type != sequence_type_sym)
            EmitTypeCheck(assign_target);
    }
    if (with_trace) emit_with_operand(DISPLAY_VAR, assign_target);
}

// ---- calls ------------------------------------------------------------------------------------------

void ParseProcCall(token routine) {
    ExpectToken(TK_LPAREN);
    const symbol_t r = routine.sym;
    if (entry_of(r).effect_bits != 0) entry_of(current_routine).effect_bits |= entry_of(r).effect_bits;
    ParseCallArgs(r);
    if (entry_of(r).scope == SCOPE_BUILTIN) {
        const int32_t op = entry_of(r).builtin_op;
        emit_op(op);
        if (op == ABORT) WarnUnreachable(PeekKind(), "abort()");
    } else {
        op_arg1 = r;
        emit_op(PROC);
        if (with_trace) emit_op(UPDATE_GLOBALS);
    }
}

void ParsePrint() {
    emit_opnd(NewIntSym(1));
    Expr();
    emit_op(QPRINT);
    entry_of(current_routine).effect_bits |= EFFECT_OUTSIDE;
}

// ---- return, exit, continue ------------------------------------------------------------------------

void ParseReturn() {
    if (current_routine == toplevel_routine) CompileErr("return must be inside a procedure or function");
    if (with_trace) emit_with_operand(ERASE_PRIVATE_NAMES, current_routine);
    if (entry_of(current_routine).token_kind == TK_PROC_NAME) {
        emit_op(RETURNP);
    } else {
        Expr();
        function_returned = 1;
        emit_op(RETURNF);
    }
    WarnUnreachable(PeekKind(), "return");
}

void ParseExit() {
    if (loop_depth == 0) CompileErr("exit statement must be inside a loop");
    emit_op(EXIT);
    AddExitPatch(code_length() + 1);
    EmitJumpPlaceholder();
    WarnUnreachable(PeekKind(), "exit");
}

void ParseContinue() {
    if (loop_kinds.empty()) CompileErr("continue statement must be inside a loop");
    StartSourceLine(1);
    if (loop_kinds.back() == KW_FOR) {
        // The loop's limit and increment stay on the operand stack while its
        // body is parsed: this step consumes one copy of them, the loop's own
        // end the other, and both must stay held (in use) until that end, or a
        // temporary of the body could be given the loop's limit.
        op_arg1 = loop_vars.back();
        op_arg2 = loop_tops.back().top + 1;
        const symbol_t increment = Pop();
        const symbol_t limit = Pop();
        Push(limit);
        Push(increment);
        Push(limit);
        Push(increment);
        emit_op(ENDFOR_GENERAL);
        TempHold(limit);
        TempHold(increment);
        emit_op(EXIT);
        AddExitPatch(code_length() + 1);
        EmitJumpPlaceholder();
    } else {
        emit_with_operand(ENDWHILE, loop_tops.back().top);
    }
}

// ---- if, while, for ---------------------------------------------------------------------------------

void ParseIf() {
    const size_t mark = if_patches.size();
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
    ++loop_depth;
    push_loop(KW_WHILE, 0, {top, test_jump});
    const size_t mark = exit_patches.size();
    int32_t and_jump = rewrite_short_circuit();
    if (and_jump != 0) AddExitPatch(and_jump);
    Statement_list();
    ExpectToken(KW_END);
    ExpectToken(KW_WHILE);
    StartSourceLine(1);
    emit_op(ENDWHILE);
    pop_loop();
    --loop_depth;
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
    const size_t mark = exit_patches.size();
    ++loop_depth;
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
    const symbol_t v = DeclareLoopVariable(name.sym, private_count);
    if (current_routine != toplevel_routine) ++private_count;

    op_arg1 = v;
    emit_op(FOR);
    emit_addr(v);
    ExpectToken(KW_DO);
    const int32_t exit_word = code_length() + 1;
    emit_addr(0);
    push_loop(KW_FOR, v, {exit_word, 0});
    if (with_trace) emit_with_operand(DISPLAY_VAR, v);

    Statement_list();
    ExpectToken(KW_END);
    ExpectToken(KW_FOR);
    StartSourceLine(1);
    op_arg1 = v;
    op_arg2 = exit_word + 1;  // the first word of the body
    emit_op(by_one ? ENDFOR_INT_UP1 : ENDFOR_GENERAL);
    backpatch(exit_word, code_length() + 1);
    ResolveExitPatches(mark);
    --loop_depth;
    pop_loop();
    if (with_trace) emit_with_operand(ERASE_SYMBOL, v);
    Hide(v);  // the loop variable's name ends with the loop
}
