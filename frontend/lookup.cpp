#include "frontend/lookup.h"

#include <algorithm>
#include <string>

#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/name_store.h"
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
    const uint32_t hash = name_hash(word);
    const uint32_t name_number = compiler.symbols.names.find_number(word, hash);
    name_record* name = name_number == 0 ? nullptr : compiler.symbols.names.record(name_number);
    // Only the entries of this name, in the order of their bucket chain.
    for (symbol_t s = name ? name->first_linked : 0; s != 0; s = entry_of(s).name_next) {
        const symtab_entry& e = entry_of(s);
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
    const symbol_name kept = name ? symbol_name(name_number) : intern_name(word, hash);
    symbol_t made = NewEntry(kept, 0, scope, TK_VAR_NAME, hash_name(word), 0, 0);
    LinkAtHead(made);
    return {TK_VAR_NAME, made};
}

// ---- chains ------------------------------------------------------------------------------

namespace {

// In its bucket chain now: the head, or after another entry.
bool is_linked(symbol_t s, const symtab_entry& e) {
    return in_a_bucket(e) && (e.bucket_prev != 0 || compiler.symbols.name_buckets[e.bucket] == s);
}

// Takes a linked entry out of the list of its name's linked entries.
void unlink_from_name(symbol_t s, const symtab_entry& e) {
    name_record* name = e.name.record();
    if (name->first_linked == s) {
        name->first_linked = e.name_next;
        return;
    }
    symbol_t before = name->first_linked;
    while (before != 0 && entry_of(before).name_next != s) before = entry_of(before).name_next;
    if (before != 0) entry_of(before).name_next = e.name_next;
}

}  // namespace

void Hide(symbol_t s) {
    symtab_entry& e = entry_of(s);
    if (!is_linked(s, e)) return;
    if (e.bucket_prev == 0)
        compiler.symbols.name_buckets[e.bucket] = e.bucket_next;
    else
        entry_of(e.bucket_prev).bucket_next = e.bucket_next;
    if (e.bucket_next != 0) entry_of(e.bucket_next).bucket_prev = e.bucket_prev;
    e.bucket_prev = 0;
    unlink_from_name(s, e);
}

void LinkAtHead(symbol_t s) {
    symtab_entry& e = entry_of(s);
    if (!in_a_bucket(e)) return;
    Hide(s);  // never link an entry twice: its chain would loop
    symbol_t& head = compiler.symbols.name_buckets[e.bucket];
    e.bucket_next = head;
    e.bucket_prev = 0;
    if (head != 0) entry_of(head).bucket_prev = s;
    head = s;
    // Along the chain it now comes before every other entry of its name.
    name_record* name = e.name.record();
    e.name_next = name->first_linked;
    name->first_linked = s;
}

void LinkAtTail(symbol_t s) {
    symtab_entry& e = entry_of(s);
    if (!in_a_bucket(e)) return;
    Hide(s);
    symbol_t& head = compiler.symbols.name_buckets[e.bucket];
    symbol_t last = head;
    while (last != 0 && entry_of(last).bucket_next != 0) last = entry_of(last).bucket_next;
    e.bucket_next = 0;
    e.bucket_prev = last;
    if (last == 0)
        head = s;
    else
        entry_of(last).bucket_next = s;
    // Along the chain it now comes after every other entry of its name.
    e.name_next = 0;
    name_record* name = e.name.record();
    if (name->first_linked == 0) {
        name->first_linked = s;
        return;
    }
    symbol_t before = name->first_linked;
    while (entry_of(before).name_next != 0) before = entry_of(before).name_next;
    entry_of(before).name_next = s;
}

// ---- ends of scopes ----------------------------------------------------------------------

void WarnUnused(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    const bool local = e.scope == SCOPE_FILE;
    const bool local_constant = local && e.storage == STORAGE_CONSTANT;
    // Most names were used: the texts are made only for a warning.
    const char* problem = nullptr;
    switch (e.usage & (WAS_READ | WAS_WRITTEN)) {
    case 0: problem = "not used"; break;
    case WAS_WRITTEN: problem = local_constant ? "not used" : nullptr; break;
    case WAS_READ: problem = "never assigned a value"; break;
    default: break;  // read and assigned
    }
    if (problem == nullptr) return;

    std::string text;
    if (local) {
        text = local_constant ? "local constant " : "local variable ";
        text += e.name + " in ";
    } else {
        const symtab_entry& r = entry_of(compiler.symbols.current_routine);
        text = e.private_index >= r.arg_count ? "private variable " : "parameter ";
        text += e.name + " in ";
        if (!r.name.empty()) text += r.name + "() in ";
    }
    text += name_ext(source_file_name(compiler.source.active_file)) + " is " + problem;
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
    std::vector<symbol_t>& refs = entry_of(compiler.symbols.current_routine).routine().referenced_syms;
    if (std::find(refs.begin(), refs.end(), s) != refs.end()) return;
    compiler.symbols.referrer_counts[s] += 1;
    refs.push_back(s);
}

// ---- declaring over an existing name ---------------------------------------------------

symbol_t NewHidingEntry(symbol_t old, int32_t private_index, int32_t scope, int32_t token_kind,
                        symbol_t declared_type) {
    const symtab_entry& e = entry_of(old);  // entries never move while the table grows
    const bool linked = in_a_bucket(e);
    symbol_t made = NewEntry(e.name, private_index, scope, token_kind, e.bucket, 0, declared_type);
    if (linked) LinkAtHead(made);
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
