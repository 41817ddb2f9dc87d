#include "frontend/lookup.h"

#include <algorithm>
#include <string>

#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/source_lines.h"

namespace {

bool in_a_bucket(const symtab_entry& e) {
    // The call-back pseudo routine (symbol 4) has bucket 0 and literals and
    // temporaries have no bucket at all: none of them is ever in a chain.
    return e.has_name() && e.bucket >= 1 && e.bucket <= NAME_BUCKET_COUNT;
}

bool file_sees(int32_t file, int32_t other) {
    const std::vector<std::vector<int32_t>>& lists = compiler.lookup.visible_files;
    if (file < 0 || static_cast<size_t>(file) >= lists.size()) return false;
    const std::vector<int32_t>& seen = lists[static_cast<size_t>(file)];
    return std::find(seen.begin(), seen.end(), other) != seen.end();
}

token token_of(symbol_t s) { return {entry_of(s).token_kind, s}; }

}  // namespace

// ---- lookup ----------------------------------------------------------------------------

token keyfind(std::string_view word, int32_t file) {
    std::vector<symbol_t>& candidates = compiler.lookup.global_candidates;
    candidates.clear();
    int32_t bucket = hash_name(word);
    for (symbol_t s = compiler.symbols.name_buckets[bucket]; s != 0; s = entry_of(s).bucket_next) {
        const symtab_entry& e = entry_of(s);
        if (e.name != word) continue;
        if (file != -1) {
            // Through a namespace only a global of that file is found.
            if (e.decl_file == file && e.scope == SCOPE_GLOBAL) return token_of(s);
            continue;
        }
        switch (e.scope) {
        case SCOPE_GLOBAL:
            if (e.decl_file == compiler.source.active_file) return token_of(s);
            candidates.push_back(s);
            break;
        case SCOPE_FILE:
            if (e.decl_file == compiler.source.active_file) return token_of(s);
            break;
        case SCOPE_BUILTIN:
            // A program's global of any file overrides the built-in.
            if (candidates.empty()) return token_of(s);
            break;
        default:  // privates, loop variables, keywords, undeclared and ambiguous names
            return token_of(s);
        }
    }

    if (candidates.size() > 1) {
        // Several files declare the global: the file being read decides by what
        // it includes, when exactly one of them is among its included files.
        symbol_t chosen = 0;
        int selected = 0;
        for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
            if (file_sees(compiler.source.active_file, entry_of(*c).decl_file)) {
                chosen = *c;
                ++selected;
            }
        }
        if (selected == 1) candidates.assign(1, chosen);
    }
    if (candidates.size() == 1) return token_of(candidates.front());

    int32_t scope = candidates.empty() ? SCOPE_UNDECLARED : SCOPE_AMBIGUOUS;
    symbol_t made = NewEntry(word, 0, scope, TK_VAR_NAME, bucket, compiler.symbols.name_buckets[bucket], 0);
    compiler.symbols.name_buckets[bucket] = made;
    return {TK_VAR_NAME, made};
}

// ---- chains ------------------------------------------------------------------------------

void Hide(symbol_t s) {
    symtab_entry& e = entry_of(s);
    if (!in_a_bucket(e)) return;
    symbol_t previous = 0;
    for (symbol_t at = compiler.symbols.name_buckets[e.bucket]; at != 0; at = entry_of(at).bucket_next) {
        if (at == s) {
            if (previous == 0)
                compiler.symbols.name_buckets[e.bucket] = e.bucket_next;
            else
                entry_of(previous).bucket_next = e.bucket_next;
            return;
        }
        previous = at;
    }
}

void LinkAtHead(symbol_t s) {
    symtab_entry& e = entry_of(s);
    if (!in_a_bucket(e)) return;
    Hide(s);  // never link an entry twice: its chain would loop
    e.bucket_next = compiler.symbols.name_buckets[e.bucket];
    compiler.symbols.name_buckets[e.bucket] = s;
}

// ---- ends of scopes ----------------------------------------------------------------------

void WarnUnused(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    std::string file = name_ext(source_file_name(compiler.source.active_file));
    std::string kind;
    std::string routine;
    bool local_constant = false;
    if (e.scope == SCOPE_FILE) {
        local_constant = e.storage == STORAGE_CONSTANT;
        kind = local_constant ? "local constant" : "local variable";
    } else {
        const symtab_entry& r = entry_of(compiler.symbols.current_routine);
        kind = e.private_index >= r.arg_count ? "private variable" : "parameter";
        routine = r.name;
    }

    const char* problem = nullptr;
    switch (e.usage & (WAS_READ | WAS_WRITTEN)) {
    case 0: problem = "not used"; break;
    case WAS_WRITTEN: problem = local_constant ? "not used" : nullptr; break;
    case WAS_READ: problem = "never assigned a value"; break;
    default: break;  // read and assigned
    }
    if (problem == nullptr) return;

    std::string text = kind + " " + e.name + " in ";
    if (!routine.empty()) text += routine + "() in ";
    text += file + " is " + problem;
    Warning(text);
}

void HideLocals() {
    for (symbol_t s = compiler.symbols.file_base_entry; s != 0; s = entry_of(s).chain_next) {
        const symtab_entry& e = entry_of(s);
        if (e.scope != SCOPE_FILE || e.decl_file != compiler.source.active_file) continue;
        Hide(s);
        if (e.token_kind == TK_VAR_NAME) WarnUnused(s);
    }
}

void ExitScope() {
    // Parameters and privates were made in one run right after the routine's
    // own entry, so they follow it on the creation chain.
    for (symbol_t s = entry_of(compiler.symbols.current_routine).chain_next;
         s != 0 && entry_of(s).scope == SCOPE_ROUTINE; s = entry_of(s).chain_next) {
        Hide(s);
        WarnUnused(s);
    }
}

void add_ref(token t) {
    symbol_t s = t.sym;
    if (s == 0 || s == compiler.symbols.current_routine) return;
    std::vector<symbol_t>& refs = entry_of(compiler.symbols.current_routine).referenced_syms;
    if (std::find(refs.begin(), refs.end(), s) != refs.end()) return;
    entry_of(s).referrer_count += 1;
    refs.push_back(s);
}

// ---- declaring over an existing name ---------------------------------------------------

symbol_t NewHidingEntry(symbol_t old, int32_t private_index, int32_t scope, int32_t token_kind,
                        symbol_t declared_type) {
    const symtab_entry& e = entry_of(old);  // entries never move while the table grows
    int32_t bucket = e.bucket;
    bool linked = in_a_bucket(e);
    symbol_t made = NewEntry(e.name, private_index, scope, token_kind, bucket,
                             linked ? compiler.symbols.name_buckets[bucket] : 0, declared_type);
    if (linked) compiler.symbols.name_buckets[bucket] = made;
    return made;
}

symbol_t DeclarationEntry(symbol_t s, int32_t token_kind) {
    int32_t scope = entry_of(s).scope;
    if (scope == SCOPE_GLOBAL || scope == SCOPE_BUILTIN) return NewHidingEntry(s, 0, 0, token_kind, 0);
    return s;
}

symbol_t DeclarePrivate(symbol_t s, symbol_t type, int32_t index) {
    symtab_entry& e = entry_of(s);
    switch (e.scope) {
    case SCOPE_ROUTINE:
    case SCOPE_ROUTINE_LOOP:
        DefinedYet(s);  // already a private of this routine
        return s;
    case SCOPE_UNDECLARED:
    case SCOPE_AMBIGUOUS:
        e.scope = SCOPE_ROUTINE;
        e.private_index = index;
        e.declared_type = type;
        return s;
    case SCOPE_FILE:
    case SCOPE_GLOBAL:
    case SCOPE_BUILTIN:       // a parameter named like a built-in hides it in the routine
    case SCOPE_TOPLEVEL_LOOP:
        return NewHidingEntry(s, index, SCOPE_ROUTINE, TK_VAR_NAME, type);
    default:
        InternalErr("SetPS");
    }
}

symbol_t DeclareLoopVariable(symbol_t s, int32_t index) {
    symbol_t v;
    if (compiler.symbols.current_routine == compiler.symbols.toplevel_routine) {
        DefinedYet(s);
        int32_t scope = entry_of(s).scope;
        if (scope == SCOPE_UNDECLARED || scope == SCOPE_AMBIGUOUS) {
            v = s;
            entry_of(v).scope = SCOPE_TOPLEVEL_LOOP;
            entry_of(v).declared_type = compiler.symbols.object_type_sym;
        } else {
            // A built-in or another file's global: it stays as it is and is
            // usable again once the loop ends and hides its variable.
            v = NewHidingEntry(s, 0, SCOPE_TOPLEVEL_LOOP, TK_VAR_NAME, compiler.symbols.object_type_sym);
        }
    } else {
        v = DeclarePrivate(s, compiler.symbols.object_type_sym, index);
        entry_of(v).scope = SCOPE_ROUTINE_LOOP;
    }
    entry_of(v).usage |= WAS_READ | WAS_WRITTEN;
    return v;
}
