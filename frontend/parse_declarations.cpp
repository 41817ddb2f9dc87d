// Declarations of variables and constants: at file level (with or without
// `global`) and the private variables at the head of a routine body.
#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/lookup.h"
#include "frontend/parser.h"

namespace {

// The expression parser reads one token beyond a constant's value while the
// constant is still out of its chain. When that token is the constant's own
// name (the next statement begins with it), the lookup made an undeclared
// entry for it: the token means the constant.
void see_constant_in_look_ahead(symbol_t constant) {
    token next = FetchToken();
    if (next.kind == TK_VAR_NAME && next.sym != constant && entry_of(next.sym).scope == SCOPE_UNDECLARED &&
        entry_of(next.sym).name == entry_of(constant).name) {
        Hide(next.sym);
        next = {entry_of(constant).token_kind, constant};
    }
    UngetToken(next);
}

}  // namespace

void ParseFileDeclaration(symbol_t type, bool is_global) {
    token t;
    do {
        t = FetchToken();
        if (!is_declarable_name(t.kind)) CompileErr("a name is expected here");
        DefinedYet(t.sym);
        // A built-in or another file's global of the name stays as it is: the
        // declaration gets an entry of its own that hides it in this file.
        const symbol_t s = DeclarationEntry(t.sym, TK_VAR_NAME);
        symtab_entry& e = entry_of(s);
        e.scope = is_global ? SCOPE_GLOBAL : SCOPE_FILE;
        if (type != 0) {
            e.storage = STORAGE_VARIABLE;
            e.declared_type = type;
        } else {
            e.storage = STORAGE_CONSTANT;
            // Out of its chain while its value is parsed, so that the value
            // cannot name the constant itself.
            Hide(s);
            ExpectToken(TK_EQUALS);
            StartSourceLine(0);
            emit_opnd(s);
            Expr();
            LinkAtHead(s);
            see_constant_in_look_ahead(s);
            entry_of(s).usage = WAS_WRITTEN;
            emit_op(ASSIGN);
        }
        t = FetchToken();
    } while (t.kind == TK_COMMA);
    UngetToken(t);
}

void ParsePrivateDeclaration(symbol_t type) {
    token t;
    do {
        t = FetchToken();
        if (!is_declarable_name(t.kind) && t.kind != TK_NAMESPACE_NAME)
            CompileErr("a variable name is expected here");
        DeclarePrivate(t.sym, type, compiler.parser.private_count);
        ++compiler.parser.private_count;
        t = FetchToken();
    } while (t.kind == TK_COMMA);
    UngetToken(t);
}
