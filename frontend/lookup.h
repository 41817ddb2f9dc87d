// Name lookup and scopes. Every name the scanner reads is resolved at once by
// keyfind, which walks the entries of that name along its bucket chain (found
// through the name index, without the chain's entries of other names) and
// decides by scope and by the file being read which entry the name means.
// Declarations link their entries at the head of a chain and the keyword_table
// entries sit at its tail, so the newest declaration is met first. Scopes end by
// unlinking entries from their chains (Hide), never by deleting them: the
// executor still reaches every entry by its number.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/tables/token_texts.h"
#include "frontend/symtab.h"
#include "frontend/token.h"

// A plain name that a declaration may take for its own: a variable, function,
// type or procedure name (never a keyword, a namespace name or a literal).
inline bool is_declarable_name(int32_t kind) {
    return kind == TK_VAR_NAME || kind == TK_FUNC_NAME || kind == TK_TYPE_NAME || kind == TK_PROC_NAME;
}

// The globals the last plain-name lookup met (global_candidates) and the files
// each source file sees (visible_files) are the `lookup` part of
// frontend/compiler_state.h.

// Resolves a word. file is -1 for a plain name, or the number of the file a
// namespace names (then only that file's globals are found). A name that means
// nothing gets an undeclared entry (an ambiguous one when it matches globals of
// several files), linked at the head of its bucket: {TK_VAR_NAME, new entry}.
token keyfind(std::string_view word, int32_t file);

// Unlinks an entry from its bucket chain wherever it stands in it; an entry that
// is not in its chain, or belongs to no bucket, is left alone. The entry keeps
// its fields.
void Hide(symbol_t s);

// Links an entry at the head of its bucket chain (after Hide, or for a new
// entry). An entry of no bucket is left alone.
void LinkAtHead(symbol_t s);

// Links an entry at the tail of its bucket chain: the keyword rows' place,
// behind every declaration of their bucket. An entry of no bucket is left alone.
void LinkAtTail(symbol_t s);

// May record the warning about a parameter, private variable or file-local name
// that was never used or never assigned a value.
void WarnUnused(symbol_t s);

// Ends the file-local names of the file being finished (from file_base_entry on).
void HideLocals();

// Ends the parameters and private variables of current_routine.
void ExitScope();

// Records that current_routine refers to the token's symbol. Nothing calls it;
// the two fields it keeps stay at their start values.
void add_ref(token t);

// ---- declaring over an existing name ---------------------------------------------
// A declaration whose name lookup found a built-in or another file's global must
// not change that entry: it gets a new entry of its own that hides it in this
// file. These are the helpers of the declarations.

// A new entry with old's name and bucket, made the head of that bucket.
symbol_t NewHidingEntry(symbol_t old, int32_t private_index, int32_t scope, int32_t token_kind,
                        symbol_t declared_type);

// The entry a file-level declaration (variable, constant, routine, namespace)
// uses for the name it found: s itself, or, when s is a built-in or a global
// (of another file, since DefinedYet stops a repeat in this file), a new hiding
// entry of scope 0 with the given token kind. Call DefinedYet(s) first.
symbol_t DeclarationEntry(symbol_t s, int32_t token_kind);

// Declares a parameter, private variable or (with DeclareLoopVariable) a loop
// variable of current_routine with frame index `index` and type `type`; gives the
// symbol that now stands for it. A repeat within the routine stops with "attempt
// to redefine %s"; an undeclared or ambiguous entry becomes the private; a name of
// any other file-level, global or built-in entry gets a new hiding entry. Only a
// scope that no name lookup gives (a keyword) ends in InternalErr("SetPS").
symbol_t DeclarePrivate(symbol_t s, symbol_t type, int32_t index);

// Declares the variable of a for loop: inside a routine a private with frame
// index `index` and scope SCOPE_ROUTINE_LOOP, at top level (current_routine is
// toplevel_routine) an entry of scope SCOPE_TOPLEVEL_LOOP; declared type object,
// usage WAS_READ | WAS_WRITTEN. A built-in or another file's global of that name
// is hidden by a new entry, never turned into the loop variable. The caller
// counts the frame index up when current_routine is not toplevel_routine.
symbol_t DeclareLoopVariable(symbol_t s, int32_t index);
