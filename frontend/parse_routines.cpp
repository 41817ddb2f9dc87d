// The outermost layer of the parser: the loop over the top-level statements of
// the main file and every include file, routine definitions, the with/without
// options and the default options.
#include <cmath>
#include <string>
#include <vector>

#include <utility>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/includes.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/object.h"
#include "runtime/platform.h"

namespace {

bool is_type_kind(int32_t kind) { return kind == TK_TYPE_NAME || kind == TK_QUAL_TYPE_NAME; }
bool is_variable_kind(int32_t kind) { return kind == TK_VAR_NAME || kind == TK_QUAL_VAR_NAME; }

// A keyword other than procedure or function counts as type, so callers must pass just those
// three; parse_global and parser both switch on the token kind first.
int32_t routine_kind_of(int32_t keyword) {
    if (keyword == KW_PROCEDURE) return TK_PROC_NAME;
    if (keyword == KW_FUNCTION) return TK_FUNC_NAME;
    return TK_TYPE_NAME;
}

void emit_with_operand(int32_t op, int32_t word) {
    emit_op(op);
    emit_addr(word);
}

// The parameter list after '(': declares each parameter and gives them in order.
std::vector<symbol_t> parse_parameters() {
    std::vector<symbol_t> parameters;
    token t = FetchToken();
    while (t.kind != TK_RPAREN) {
        if (!is_type_kind(t.kind)) {
            // A misspelt type name arrives here as a variable name. ReportUndeclared goes first so
            // that an unknown name gets its own message, and the general one below is left for
            // names that exist but are not types.
            if (is_variable_kind(t.kind)) ReportUndeclared(t.sym);
            CompileErr("a type is expected here");
        }
        const symbol_t type = t.sym;
        token name = FetchToken();
        // A parameter, like a private variable, may take a name that is a namespace in this file;
        // file-level declarations and routine names do not accept one.
        if (!is_declarable_name(name.kind) && name.kind != TK_NAMESPACE_NAME)
            CompileErr("a parameter name is expected here");
        // The count before the increment is the parameter's position: in (integer a, atom b), a
        // gets 0 and b gets 1. ParsePrivateDeclaration goes on with the same counter, so the first
        // private variable after them gets 2.
        const symbol_t p = DeclarePrivate(name.sym, type, compiler.parser.private_count);
        ++compiler.parser.private_count;
        // A parameter gets its value from the call.
        entry_of(p).usage = WAS_WRITTEN;
        parameters.push_back(p);

        t = FetchToken();
        if (t.kind == TK_COMMA) {
            t = FetchToken();
            // The loop condition would take this ')' as the end of the list, so a trailing comma
            // as in (integer a,) has to be caught here.
            if (t.kind == TK_RPAREN) CompileErr("expected to see a parameter declaration, not ')'");
        } else if (t.kind != TK_RPAREN) {
            CompileErr("badly-formed list of parameters - expected ',' or ')'");
        }
    }
    return parameters;
}

// The global statement, after `global`.
void parse_global() {
    token t = FetchToken();
    switch (t.kind) {
    case TK_TYPE_NAME:
        ParseFileDeclaration(t.sym, true);
        return;
    case KW_CONSTANT:
        // Type 0 stands for a constant declaration. Each constant compiles to an assignment in the
        // top-level code, so the statement is finished like an executable one; the typed form
        // above stores no value.
        ParseFileDeclaration(0, true);
        FinishTopStatement();
        return;
    case KW_PROCEDURE:
    case KW_FUNCTION:
    case KW_TYPE:
        ParseRoutine(t.kind, true);
        return;
    default:
        // A misspelt type name is reported as the undeclared name it is.
        if (is_variable_kind(t.kind)) ReportUndeclared(t.sym);
        CompileErr("'global' must be followed by:\n     <a type>, 'constant', 'procedure', 'type' or 'function'");
    }
}

// The end of the input: the top-level code ends with RETURNT.
void finish_program() {
    // The order matters: RETURNT and RetargetJumps come before the code is stored in the top-level
    // entry, and CloseLineMap before the line table is handed over, so that both are complete when
    // stored.
    emit_op(RETURNT);
    RetargetJumps();
    symtab_entry& t = entry_of(compiler.symbols.toplevel_routine);
    t.il_code = compiler.emitter.active_il;
    CloseLineMap();
    // The top-level line table has a line for every line of the program: it
    // is handed over rather than copied, so that it is never there twice.
    t.routine().line_map = std::move(compiler.emitter.active_line_map);
    // A moved-from container may hold anything, so it is emptied explicitly.
    compiler.emitter.active_line_map.clear();
}

}  // namespace

// ---- options ------------------------------------------------------------------------------------

void InitGlobals() {
    // Only type checks and warnings are switched on here; the trace and profile options keep the
    // values they have.
    ResetTP();
    compiler.options.with_type_check = 1;
    compiler.options.with_warning = 1;
}

void ReportUnsupported(std::string_view feature) {
    // A string_view need not end in a zero byte, so its length is passed as the precision of %.*s.
    CompileErr(format_message("%.*s is not supported in Tarvonia for %s", static_cast<int>(feature.size()),
                              feature.data(), platform_name));
}

namespace {

// The optional sample size after "with profile_time": a positive integer.
void read_sample_size() {
    token t = FetchToken();
    if (t.kind != TK_NUMBER_LIT) {
        UngetToken(t);
        return;
    }
    // When profile_time was refused because profile is in use, the number has still been read, so
    // it is not taken for the start of the next statement; its value is ignored.
    if (!compiler.options.with_profile_time) return;
    object v = entry_of(t.sym).start_value;
    // A whole value held as a double is accepted too: 100.0 passes, 2.5 fails because its
    // truncation is 2, and 0 is whole but falls below the minimum of 1.
    bool integral = is_integer(v) || (is_double(v) && std::trunc(double_value(v)) == double_value(v));
    double value = is_integer(v) ? static_cast<double>(v) : double_value(v);
    if (!integral || value < 1) CompileErr("sample size must be a positive integer");
    compiler.options.profile_sample_size = is_integer(v) ? v : double_to_int32(value);
}

void mixed_profile_warning() { Warning("can't mix profile and profile_time"); }

}  // namespace

void SetOption(int32_t on) {
    compile_options& options = compiler.options;
    const std::string word = StringToken();
    if (word == "type_check") {
        options.with_type_check = on;
    } else if (word == "profile") {
        options.with_profile = on;
        if (on) {
            // The first of the two profile options to be switched on wins. The used flags are not
            // cleared by "without", so "with profile", "without profile", "with profile_time"
            // still gives the warning and leaves profile_time off.
            if (compiler.profile_time_used) {
                mixed_profile_warning();
                options.with_profile = 0;
            } else {
                compiler.profile_used = 1;
            }
        }
    } else if (word == "profile_time") {
        // Only switching it on is refused; "without profile_time" is accepted on every platform.
        if (on && !on_dos) ReportUnsupported("profile_time");
        options.with_profile_time = on;
        if (!on) return;
        if (compiler.profile_used) {
            mixed_profile_warning();
            options.with_profile_time = 0;
        }
        read_sample_size();
        if (options.with_profile_time) compiler.profile_time_used = 1;
    } else if (word == "trace") {
        options.with_trace = on;
    } else if (word == "warning") {
        options.with_warning = on;
    } else if (!(on == 1 && !word.empty() && word[0] >= '0' && word[0] <= '9')) {
        // A word that starts with a digit is accepted after "with" and has no effect, so "with 12"
        // passes while "without 12" ends here, as does an empty word.
        CompileErr("unknown with/without option");
    }
}

// ---- routines ---------------------------------------------------------------------------------------

void ParseRoutine(int32_t keyword, bool is_global) {
    // Paired with BeginTopLevelCode at the end of this function: the code emitted between the two
    // belongs to the routine, while the statements before and after the definition form one
    // top-level routine.
    EndTopLevelCode();

    token name = FetchToken();
    if (!is_declarable_name(name.kind)) CompileErr("a name is expected here");
    DefinedYet(name.sym);
    const int32_t kind = routine_kind_of(keyword);

    symbol_t r = name.sym;
    const int32_t old_scope = entry_of(r).scope;
    // A built-in or a global keeps its entry, and the routine gets a new one that hides it. Any
    // other name uses the entry its token brought. Only hiding a built-in gives a warning.
    if (old_scope == SCOPE_BUILTIN || old_scope == SCOPE_GLOBAL) {
        if (old_scope == SCOPE_BUILTIN) Warning("built-in routine " + entry_of(r).name + "() redefined");
        r = NewHidingEntry(r, 0, 0, kind, 0);
    }

    // Set before the header and body are parsed, because effect bits are added to the current
    // routine and ParseReturn uses it to tell a procedure from a function and to refuse a
    // top-level return.
    compiler.symbols.current_routine = r;
    widen_to_routine(r);
    symtab_entry& e = entry_of(r);
    e.scope = is_global ? SCOPE_GLOBAL : SCOPE_FILE;
    // The kind is set before the body is parsed, so the routine's own name already reads as a
    // routine there and it can call itself.
    e.token_kind = kind;
    // The routine record starts afresh (code, line table, references, effects,
    // built-in opcode), its first line the header's.
    e.routine() = routine_record{};
    e.routine().start_line = compiler.source.global_line;
    e.temp_chain = 0;
    e.active_calls = 0;

    StartSourceLine(0);  // the header line starts the routine's line table
    ExpectToken(TK_LPAREN);
    compiler.parser.private_count = 0;
    const std::vector<symbol_t> parameters = parse_parameters();
    // Taken before private variables raise the counter: two parameters and three privates give an
    // arg_count of 2 and a final private_count of 5.
    entry_of(r).arg_count = compiler.parser.private_count;
    if (kind == TK_TYPE_NAME && compiler.parser.private_count != 1)
        CompileErr("types must have exactly one parameter");

    // Private variables stand before the first statement.
    token t = FetchToken();
    while (is_type_kind(t.kind)) {
        ParsePrivateDeclaration(t.sym);
        t = FetchToken();
    }

    // The checks are emitted after the private declarations but ahead of the first statement, so a
    // bad argument is caught before the body runs.
    for (symbol_t p : parameters) EmitTypeCheck(p);
    if (compiler.options.with_trace) {
        emit_with_operand(ERASE_PRIVATE_NAMES, r);
        for (symbol_t p : parameters) emit_with_operand(DISPLAY_VAR, p);
        emit_op(UPDATE_GLOBALS);
    }

    UngetToken(t);
    // ParseReturn sets this flag for a return with a value anywhere in the body, even in one
    // branch of an if. It therefore proves only that such a return exists, which is why BADRETURNF
    // still guards the end.
    compiler.parser.function_returned = 0;
    Statement_list();
    ExpectToken(KW_END);
    ExitScope();
    ExpectToken(keyword);

    if (kind == TK_PROC_NAME) {
        StartSourceLine(1);
        if (compiler.options.with_trace) emit_with_operand(ERASE_PRIVATE_NAMES, r);
        // Emitted even when the body's last statement is a return, since other paths may still
        // reach the end.
        emit_op(RETURNP);
    } else {
        if (!compiler.parser.function_returned)
            CompileErr(kind == TK_FUNC_NAME ? "no value returned from function" : "type must return true / false value");
        emit_op(BADRETURNF);  // running off the end is a run-time error
    }
    // Must precede BeginTopLevelCode, while the routine's code is still the one being worked on.
    RetargetJumps();
    BeginTopLevelCode();
}

// ---- the parse loop -------------------------------------------------------------------------------------

void FinishTopStatement() { RetargetJumps(); }

void start_front_end() {
    InitGlobals();
    InitSymTab();
    InitEmit();
    InitParser();
    InitLex();
    // Comes last: the first FetchToken in parser needs a source line to scan and the tables set up
    // above.
    read_line();
}

void parser() {
    // One token is held at a time: it selects the statement, whose parser leaves the token after
    // it pending, and the fetch at the bottom of the loop picks that up.
    token t = FetchToken();
    for (;;) {
        switch (t.kind) {
        case TK_VAR_NAME:
        case TK_QUAL_VAR_NAME:
            StartSourceLine(1);
            ParseAssignment(t);
            FinishTopStatement();
            break;
        case TK_PROC_NAME:
        case TK_QUAL_PROC_NAME:
            StartSourceLine(1);
            ParseProcCall(t);
            FinishTopStatement();
            break;
        case KW_IF:
            StartSourceLine(1);
            ParseIf();
            FinishTopStatement();
            break;
        case KW_FOR:
            StartSourceLine(1);
            ParseFor();
            FinishTopStatement();
            break;
        case KW_WHILE:
            StartSourceLine(1);
            ParseWhile();
            FinishTopStatement();
            break;
        case TK_QUESTION:
            StartSourceLine(1);
            ParsePrint();
            FinishTopStatement();
            break;
        case KW_PROCEDURE:
        case KW_FUNCTION:
        case KW_TYPE:
            ParseRoutine(t.kind, false);
            // No FinishTopStatement here: ParseRoutine retargets the jumps of its own code and
            // adds no top-level statement.
            break;
        case TK_TYPE_NAME:
        case TK_QUAL_TYPE_NAME:
            ParseFileDeclaration(t.sym, false);
            break;
        case KW_CONSTANT:
            ParseFileDeclaration(0, false);
            FinishTopStatement();
            break;
        case KW_GLOBAL:
            parse_global();
            break;
        case KW_INCLUDE:
            IncludeScan();
            break;
        case KW_WITH:
            SetOption(1);
            break;
        case KW_WITHOUT:
            SetOption(0);
            break;
        case KW_RETURN:
            ParseReturn();  // reports that it must be inside a routine
            break;
        case TK_FUNC_NAME:
        case TK_QUAL_FUNC_NAME:
            // This case and the error cases below have no break; they rely on CompileErr not
            // returning.
            CompileErr("function result must be assigned or used");
        case KW_EXIT:
            CompileErr("exit must be inside a loop");
        case KW_CONTINUE:
            CompileErr("continue must be inside a loop");
        case TK_BAD_CHAR:
            CompileErr("illegal character");
        case TK_EOF:
            // The end of an included file only resumes the file that included it; the program is
            // finished when IncludePop finds none to return to.
            if (IncludePop()) {
                read_line();  // the including file goes on
                break;
            }
            finish_program();
            return;
        default:
            // Block words without an opening statement, such as a stray end or else, also arrive
            // here.
            CompileErr("unknown command");
        }
        t = FetchToken();
    }
}
