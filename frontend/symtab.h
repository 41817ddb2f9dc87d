// The symbol table: the one store of everything a program names or computes at
// compile time (keywords, built-ins, variables, constants, routines, namespace
// names, literals and temporaries). A symbol is the 1-based position of its
// entry; 0 means "none" everywhere. Entries are only appended and never move, so
// a symbol (and a reference to its entry) stays valid for the whole run: the
// front end fills the table, the executor reads it afterwards.
//
// Numbering: symbols 1..3 are the call-back temporaries and 4 the call-back
// pseudo routine "_call_back_" (made by start-up), 5..99 the keyword_table rows
// in row order ("_toplevel_" is 99, made by InitSymTab), the program's own
// names, literals and temporaries follow from 100.
//
// Names are found through 2003 hash buckets (name_buckets), each the head of a
// chain through bucket_next, and a name index in front of them that leads a
// lookup straight to the chained entries of its name (frontend/name_store.h);
// lookup and the end of scopes are frontend/lookup.h. The entries' layout is
// frontend/symtab_entry.h, the table's state (buckets, names, literal caches,
// the routine being compiled) the `symbols` part of frontend/compiler_state.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/compiler_state.h"
#include "frontend/symtab_entry.h"
#include "runtime/object.h"

inline symtab_entry& entry_of(symbol_t s) { return compiler.symbols.symbol_table[s]; }

// ---- operations -----------------------------------------------------------------------
// The bucket (1..2003) of a non-empty name.
int32_t hash_name(std::string_view name);

// The name index's record of a name (hash = name_hash(name)), made when new.
symbol_name intern_name(std::string_view name, uint32_t hash);

// Appends a var_symbol_entry and extends the creation chain; does not link it
// into name_buckets (the caller does, usually at the head of its bucket, with
// LinkAtHead or LinkAtTail of frontend/lookup.h, which keep the name index in
// step with the chains).
symbol_t NewEntry(std::string_view name, int32_t private_index, int32_t scope, int32_t token_kind,
                  int32_t bucket, symbol_t bucket_next, symbol_t declared_type);
// The same for a name the name index keeps already.
symbol_t NewEntry(symbol_name name, int32_t private_index, int32_t scope, int32_t token_kind,
                  int32_t bucket, symbol_t bucket_next, symbol_t declared_type);

// Appends the 5-field entry {0, 0, 0, 0, RESULT_OBJECT}.
symbol_t tmp_alloc();

// Widens a var_symbol_entry in place to a routine_symbol_entry (fields 15..23
// zero, referenced_syms empty; a routine record the entry had is started
// afresh, none is made). An entry that is a routine already is left as it is.
void widen_to_routine(symbol_t s);

// Stops with "attempt to redefine <name>" when the symbol is already declared in
// the file being read; returns quietly for undeclared, ambiguous and built-in
// entries and for entries of other files.
void DefinedYet(symbol_t s);

// The file-name part of a path: what follows its last '/', '\' or ':'.
std::string name_ext(std::string_view path);

// Literal makers: an entry holding the constant, shared with an equal literal
// made or used recently. NewStringSym takes over the caller's reference to its
// sequence; NewIntSym takes a value of the integer range (a value outside it is
// made a floating literal, the only form that can hold it).
symbol_t NewStringSym(object s);
symbol_t NewStringSym(std::string_view text);
symbol_t NewIntSym(int32_t v);
symbol_t NewDoubleSym(double d);

// A temporary of current_routine: its first free one, or a new one; marked in use.
symbol_t NewTempSym();

// Field 11 of an entry: how many routines add_ref recorded as referring to it.
int32_t referrer_count(symbol_t s);

// Replaces a symbol's start value by v, whose reference the caller hands over.
void set_start_value(symbol_t s, object v);

// Enters the 95 keyword_table rows as symbols 5..99 (the start-up entries 1..4
// must exist) and sets the type and top-level symbols and file_base_entry.
void InitSymTab();
