// Expressions: one routine per precedence level, from the loosest binding
// (Expr: and, or, xor) to the tightest (ParseFactor). Each middle level gives
// its caller the first token it did not consume; Expr pushes that token back.
// The value of an expression ends as one symbol on operand_stack.
//
// Inside the condition of an if, elsif or while statement, `and` and `or`
// compile to short-circuit pairs: SC1_AND/SC1_OR on the first operand with a
// jump past the second, then SC2_AND/SC2_OR on the second. When the second
// operand is followed by then/do the SC2 is left out and the statement tests
// that operand itself, rewriting the SC1 into its *_IF form.
#include <string>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/includes.h"
#include "frontend/parser.h"
#include "frontend/source_lines.h"

namespace {

// Expressions nest through parentheses, subscripts, argument lists and brace
// lists, each level a few frames of this recursive parser: a limit keeps a
// pathological program a compile error instead of a stack overflow.
constexpr int32_t MAX_EXPRESSION_NESTING = 1000;

struct nesting_guard {
    nesting_guard() {
        if (++compiler.parser.expression_nesting > MAX_EXPRESSION_NESTING)
            CompileErr("expression nested too deeply");
    }
    ~nesting_guard() { --compiler.parser.expression_nesting; }
};

bool is_relation(int32_t kind) { return kind >= TK_LESS && kind <= TK_GREATER; }

// A subscripted name: v[i], v[i][j]..., optionally ending in a slice v[...][a..b].
// While a subscript is parsed the last entry of dollar_stack is the sequence
// it subscripts (v, then each element in turn), the one a '$' measures.
void parse_subscripts(symbol_t v) {
    parser_state& state = compiler.parser;
    std::vector<symbol_t>& dollar_stack = compiler.emitter.dollar_stack;
    --state.sc_condition_depth;
    token u = FetchToken();
    push_limited(dollar_stack, v, compiler.limits.stack_entries);
    while (u.kind == TK_LBRACKET) {
        if (state.target_read_depth >= 0) ++state.target_read_depth;
        const int32_t saved_factor_count = state.factor_count;
        const int32_t saved_read_depth = state.target_read_depth;
        Expr();
        u = FetchToken();
        if (u.kind == TK_DOTDOT) {
            Expr();
            emit_op(RHS_SLICE);
            ExpectToken(TK_RBRACKET);
            u = FetchToken();
            break;  // a slice ends the subscripts
        }
        UngetToken(u);
        ExpectToken(TK_RBRACKET);
        dollar_stack.pop_back();
        emit_op(RHS_SUBS);  // pushes the element on dollar_stack
        state.factor_count = saved_factor_count;
        state.target_read_depth = saved_read_depth;
        u = FetchToken();
    }
    dollar_stack.pop_back();
    UngetToken(u);
    ++state.sc_condition_depth;
}

bool is_function_kind(int32_t kind) { return kind == TK_FUNC_NAME || kind == TK_QUAL_FUNC_NAME; }

void parse_call(token t) {
    const symbol_t r = t.sym;
    const symtab_entry& callee = entry_of(r);  // read only: makes no routine record
    const int32_t effects = callee.routine().effect_bits;
    if (effects != 0) {
        parser_state& state = compiler.parser;
        // A routine declared before the assigned variable cannot name it.
        if (effects == EFFECT_UNKNOWN || r > state.assign_target) state.rhs_call_effects |= effects;
        entry_of(compiler.symbols.current_routine).routine().effect_bits |= effects;
        if (state.sc_condition_depth > 0 && state.sc_first_emitted == 1 && is_function_kind(t.kind)) {
            const source_state& source = compiler.source;
            Warning(format_message("%.99s:%d - call to %s() might be short-circuited",
                                   source_file_name(source.active_file).c_str(), source.line_in_file,
                                   entry_of(r).name.c_str()));
        }
    }
    ExpectToken(TK_LPAREN);
    ParseCallArgs(r);
    if (callee.scope == SCOPE_BUILTIN) {
        emit_op(callee.routine().builtin_op);
    } else {
        emit_call(r);
        if (compiler.options.with_trace) emit_op(UPDATE_GLOBALS);
    }
}

}  // namespace

void Expr() {
    nesting_guard nesting;
    int32_t pending = 0;  // the operator waiting for its second operand
    int32_t sc_pos = 0;   // the jump word of the last SC1 emitted here
    for (;;) {
        token t = ParseRelation();
        if (pending == KW_XOR) {
            emit_op(XOR);
        } else if (pending == KW_AND || pending == KW_OR) {
            if (compiler.parser.sc_condition_depth <= 0) {
                emit_op(pending);
            } else {
                if (t.kind == KW_THEN || t.kind == KW_DO) {
                    compiler.parser.sc_last_operator = pending;
                    emit_op(SC2_NULL);  // the second operand stays as the value
                } else {
                    emit_op(pending == KW_OR ? SC2_OR : SC2_AND);
                }
                backpatch(sc_pos, code_length() + 1);
            }
        }
        if (t.kind != KW_AND && t.kind != KW_OR && t.kind != KW_XOR) {
            UngetToken(t);
            compiler.parser.sc_patch_pos = sc_pos;
            return;
        }
        pending = t.kind;
        if (pending != KW_XOR && compiler.parser.sc_condition_depth > 0) {
            emit_op(pending == KW_OR ? SC1_OR : SC1_AND);
            sc_pos = code_length() + 1;
            EmitJumpPlaceholder();
            compiler.parser.sc_first_emitted = 1;
        }
    }
}

token ParseRelation() {
    token t = ParseConcat();
    while (is_relation(t.kind)) {
        int32_t op = t.kind;
        t = ParseConcat();
        emit_op(op);
    }
    return t;
}

token ParseConcat() {
    token t = ParseSum();
    int32_t k = 0;
    while (t.kind == TK_CONCAT) {
        t = ParseSum();
        ++k;
    }
    if (k == 1) {
        emit_op(CONCAT);
    } else if (k > 1) {
        emit_concat_chain(k + 1);
    }
    return t;
}

token ParseSum() {
    token t = ParseProduct();
    while (t.kind == TK_PLUS || t.kind == TK_MINUS) {
        int32_t op = t.kind;
        t = ParseProduct();
        emit_op(op);
    }
    return t;
}

token ParseProduct() {
    ParseUnary();
    token t = FetchToken();
    while (t.kind == TK_MULTIPLY || t.kind == TK_DIVIDE) {
        ParseUnary();
        emit_op(t.kind);
        t = FetchToken();
    }
    return t;
}

void ParseUnary() {
    token t = FetchToken();
    if (t.kind == TK_MINUS) {
        ParseFactor();
        emit_op(UMINUS);
    } else if (t.kind == KW_NOT) {
        ParseFactor();
        emit_op(NOT);
    } else {
        if (t.kind != TK_PLUS) UngetToken(t);
        ParseFactor();
    }
}

void ParseFactor() {
    ++compiler.parser.factor_count;
    token t = FetchToken();
    switch (t.kind) {
    case TK_VAR_NAME:
    case TK_QUAL_VAR_NAME: {
        const symbol_t v = t.sym;
        ReportUndeclared(v);
        entry_of(v).usage |= WAS_READ;
        CheckInitialized(v, 1);
        emit_opnd(v);
        if (v == compiler.parser.assign_target) compiler.parser.target_read_depth = 0;
        parse_subscripts(v);
        return;
    }
    case TK_DOLLAR_SIGN:
        if (compiler.emitter.dollar_stack.empty()) CompileErr("'$' must only appear between '[' and ']'");
        emit_op(DOLLAR_REQUEST);
        return;
    case TK_NUMBER_LIT:
    case TK_STRING_LIT:
        emit_opnd(t.sym);
        return;
    case TK_LBRACE: {
        int32_t n = ParseElementList();
        ExpectToken(TK_RBRACE);
        emit_brace_list(n);
        return;
    }
    case TK_LPAREN:
        Expr();
        ExpectToken(TK_RPAREN);
        return;
    case TK_FUNC_NAME:
    case TK_TYPE_NAME:
    case TK_QUAL_FUNC_NAME:
    case TK_QUAL_TYPE_NAME:
        parse_call(t);
        return;
    default:
        CompileErr("Syntax error - expected to see an expression, not " + LexName(t.kind));
    }
}

// ---- type checks ------------------------------------------------------------------------------

namespace {

// The declared type of a user type's one parameter (the entry after the type
// routine in the creation chain), or 0.
symbol_t parameter_type(symbol_t type) {
    symbol_t parameter = entry_of(type).chain_next;
    return parameter == 0 ? 0 : entry_of(parameter).declared_type;
}

}  // namespace

void EmitTypeCheck(symbol_t v) {
    const symtab_state& symbols = compiler.symbols;
    const symbol_t type = entry_of(v).declared_type;
    if (compiler.options.with_type_check) {
        if (type == symbols.object_type_sym) return;
        if (type == symbols.integer_type_sym) {
            emit_check(INTEGER_CHECK, v);
        } else if (type == symbols.sequence_type_sym) {
            emit_check(SEQUENCE_CHECK, v);
        } else if (type == symbols.atom_type_sym) {
            emit_check(ATOM_CHECK, v);
        } else if (type != 0) {
            // A user type: the type routine is called with the variable.
            if (parameter_type(type) == symbols.integer_type_sym) emit_check(INTEGER_CHECK, v);
            emit_opnd(v);
            emit_call(type);
            emit_op(TYPE_CHECK);
        }
        return;
    }
    // Without the option the integer and sequence checks remain.
    const bool user_type = type != 0 && type != symbols.object_type_sym && type != symbols.integer_type_sym &&
                           type != symbols.sequence_type_sym && type != symbols.atom_type_sym;
    if (type == symbols.sequence_type_sym || (user_type && parameter_type(type) == symbols.sequence_type_sym))
        emit_check(SEQUENCE_CHECK, v);
    else if (type == symbols.integer_type_sym || (user_type && parameter_type(type) == symbols.integer_type_sym))
        emit_check(INTEGER_CHECK, v);
}
