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
// chain through bucket_next; lookup and the end of scopes are frontend/lookup.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "driver/tables/symbol_codes.h"
#include "runtime/object.h"

using symbol_t = int32_t;

// ---- codes ----------------------------------------------------------------------
// storage
constexpr int32_t STORAGE_VARIABLE = 1;
constexpr int32_t STORAGE_CONSTANT = 2;  // declared constants, namespace names, literals
constexpr int32_t STORAGE_TEMP = 3;
// scope: driver/tables/symbol_codes.h
// usage bits
constexpr int32_t WAS_READ = 1;
constexpr int32_t WAS_WRITTEN = 2;
// effect bits of routines: driver/tables/symbol_codes.h

constexpr int NAME_BUCKET_COUNT = 2003;
constexpr int LITERAL_PROBE_DEPTH = 20;  // literal_probe_depth

// ---- entries ----------------------------------------------------------------------
// The three shapes, by their number of fields.
enum class EntryShape : uint8_t {
    temp = 5,      // temp_symbol_entry: literals and temporaries (no name, in no bucket)
    var = 14,      // var_symbol_entry: keywords, variables, constants, namespaces, ...
    routine = 23,  // routine_symbol_entry: built-in and program routines and types
};

// One record holds every field of the three shapes; `shape` says which are
// meaningful. Fields not of the entry's shape keep their zero start values.
struct symtab_entry {
    // 1-3, every shape
    object start_value = 0;  // the entry owns one counted reference to it
    symbol_t chain_next = 0;
    int32_t storage = 0;

    // 4-5 of a literal or temporary
    int32_t in_use = 0;
    int32_t known_type = RESULT_OBJECT;  // RESULT_INTEGER once the emitter knows better

    // 4-14 of a variable or routine
    int32_t scope = 0;
    int32_t usage = 0;
    int32_t decl_file = 0;
    std::string name;
    symbol_t bucket_next = 0;
    int32_t token_kind = 0;
    int32_t bucket = 0;  // 1..2003; 0 only for the call-back pseudo routine (in no bucket)
    int32_t referrer_count = 0;
    int32_t private_index = 0;
    int32_t set_depth = -1;
    symbol_t declared_type = 0;

    // 15-23 of a routine
    std::vector<int32_t> il_code;   // empty: none
    std::vector<int32_t> line_map;  // empty: none
    int32_t start_line = 0;
    symbol_t temp_chain = 0;
    int32_t builtin_op = 0;
    int32_t arg_count = 0;
    int32_t effect_bits = 0;
    std::vector<symbol_t> referenced_syms;
    int32_t active_calls = 0;

    EntryShape shape = EntryShape::temp;

    int field_count() const { return static_cast<int>(shape); }
    bool is_routine() const { return shape == EntryShape::routine; }
    bool has_name() const { return shape != EntryShape::temp; }
};

// The table: entries in chunks that never move, so lookups by symbol are one
// shift and two loads, and references stay valid while the table grows.
class SymbolTable {
public:
    symbol_t size() const { return size_; }
    bool is_symbol(symbol_t s) const { return s >= 1 && s <= size_; }
    symtab_entry& operator[](symbol_t s) {
        uint32_t i = static_cast<uint32_t>(s - 1);
        return chunks_[i >> CHUNK_BITS][i & CHUNK_MASK];
    }
    // Appends an entry with the zero start values above and gives its symbol.
    symbol_t append();
    // Drops every entry (and the references their start values hold).
    void clear();

private:
    static constexpr uint32_t CHUNK_BITS = 10;
    static constexpr uint32_t CHUNK_MASK = (1u << CHUNK_BITS) - 1;
    std::vector<std::unique_ptr<symtab_entry[]>> chunks_;
    symbol_t size_ = 0;
};

extern SymbolTable symbol_table;
inline symtab_entry& entry_of(symbol_t s) { return symbol_table[s]; }

// ---- state ------------------------------------------------------------------------------
// name_buckets[b] (b = 1..2003) is the first symbol of bucket b's chain; element 0
// is never a bucket.
extern std::array<symbol_t, NAME_BUCKET_COUNT + 1> name_buckets;
extern symbol_t newest_entry;     // made last by NewEntry: the creation chain's end
extern symbol_t file_base_entry;  // newest entry when the current source file began
extern symbol_t literal_chain;    // newest or most recently reused string/floating literal
// The integer-literal cache, newest first, kept in step.
extern std::vector<int32_t> recent_int_values;
extern std::vector<symbol_t> recent_int_entries;
extern symbol_t object_type_sym, atom_type_sym, integer_type_sym, sequence_type_sym;
extern symbol_t toplevel_routine;
extern symbol_t current_routine;  // the routine being compiled; NewTempSym allocates into it

// ---- operations -----------------------------------------------------------------------
// The bucket (1..2003) of a non-empty name.
int32_t hash_name(std::string_view name);

// Appends a var_symbol_entry and extends the creation chain; does not link it
// into name_buckets (the caller does, usually at the head of its bucket).
symbol_t NewEntry(std::string_view name, int32_t private_index, int32_t scope, int32_t token_kind,
                  int32_t bucket, symbol_t bucket_next, symbol_t declared_type);

// Appends the 5-field entry {0, 0, 0, 0, RESULT_OBJECT}.
symbol_t tmp_alloc();

// Widens a var_symbol_entry in place to a routine_symbol_entry (fields 15..23
// zero, referenced_syms empty). An entry that is a routine already is left as it is.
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

// Replaces a symbol's start value by v, whose reference the caller hands over.
void set_start_value(symbol_t s, object v);

// Enters the 95 keyword_table rows as symbols 5..99 (the start-up entries 1..4
// must exist) and sets the type and top-level symbols and file_base_entry.
void InitSymTab();

// Empties the table and resets every symbol-table global to its start value,
// dropping the references the entries hold (the state start-up begins with).
void ClearSymTab();
