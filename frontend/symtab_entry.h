// The layout of the symbol table: the symbol numbers, the codes of the entry
// fields and the three entry shapes, and the table that holds the entries. The
// front end fills the table (frontend/symtab.h); the executor reads it after
// the parser returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
