// The layout of the symbol table: the symbol numbers, the codes of the entry
// fields and the three entry shapes, and the table that holds the entries. The
// front end fills the table (frontend/symtab.h); the executor reads it after
// the parser returns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "driver/tables/symbol_codes.h"
#include "frontend/symbol_name.h"
#include "runtime/host/first_block.h"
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

// ---- what only routines have ---------------------------------------------------------
// The fields of a routine that the entry does not hold: they live in a record of
// their own, one per routine, in the table beside the entries (SymbolTable's
// routine records), so that the hundreds of thousands of entries that are not
// routines carry none of them. The numbers are the fields' places in the shape.
struct routine_record {
    std::vector<int32_t> il_code;           // 15; empty: none
    std::vector<int32_t> line_map;          // 16; empty: none
    std::vector<symbol_t> referenced_syms;  // 22
    int32_t start_line = 0;                 // 17
    int32_t effect_bits = 0;                // 21
    int16_t builtin_op = 0;                 // 19: an opcode
};

// The entry's handle on its routine record, 0 until something is stored in it.
// It reads like the routine's code (field 15), the one record field the
// executor takes from every routine: an absent record reads as empty code.
// Copies share the record.
class routine_handle {
public:
    using value_type = int32_t;
    using const_iterator = std::vector<int32_t>::const_iterator;

    routine_handle& operator=(std::vector<int32_t> code);
    routine_handle& operator=(std::initializer_list<int32_t> code) { return *this = std::vector<int32_t>(code); }

    // The code, read only: a shared empty vector when there is no record.
    const std::vector<int32_t>& get() const;
    operator const std::vector<int32_t>&() const { return get(); }
    // The code itself, for changes; the record is made when there is none.
    std::vector<int32_t>& stored();
    // Moves the code out, leaving it empty.
    std::vector<int32_t> take();
    void clear();

    const int32_t* data() const { return get().data(); }
    size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    const int32_t& operator[](size_t i) const { return get()[i]; }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }

    friend bool operator==(const routine_handle& a, const std::vector<int32_t>& b) { return a.get() == b; }

    // The record's number in the table (from 1), 0 when none was made; and the
    // record, made when there is none.
    uint32_t number() const { return number_; }
    routine_record& record();

private:
    uint32_t number_ = 0;
};

// ---- entries ----------------------------------------------------------------------
// The three shapes, by their number of fields.
enum class EntryShape : uint8_t {
    temp = 5,      // temp_symbol_entry: literals and temporaries (no name, in no bucket)
    var = 14,      // var_symbol_entry: keywords, variables, constants, namespaces, ...
    routine = 23,  // routine_symbol_entry: built-in and program routines and types
};

// One record holds every field of the three shapes but the routine fields
// its routine record keeps; `shape` says which are meaningful. Fields not of
// the entry's shape keep their zero start values. The record is kept small,
// since a large program has hundreds of thousands of entries and most are
// literals, temporaries and privates: the name is the number of the name's one
// copy, what only routines need is in their routine records, and fields of few
// values are narrow. The numbers are the fields' places in the shapes.
struct symtab_entry {
    symbol_name name;      // 7 of a variable or routine
    routine_handle il_code;  // 15 of a routine, and the handle on the routine's record

    object start_value = 0;  // 1; the entry owns one counted reference to it
    symbol_t chain_next = 0;  // 2

    // of a variable or routine
    int32_t decl_file = 0;       // 6
    symbol_t bucket_next = 0;    // 8
    // Field 12 and a routine's field 23 share their room: a routine's frame
    // index is 0 while it is compiled, and so is its count of running calls,
    // which only the executor changes; a variable's count is never used.
    union {
        int32_t private_index = 0;  // 12
        int32_t active_calls;       // 23 of a routine
    };
    symbol_t declared_type = 0;  // 14

    // of a routine (the executor reads them from every routine's entry)
    symbol_t temp_chain = 0;  // 18
    int32_t arg_count = 0;    // 20

    // The name index's links (frontend/name_store.h): the entry before this one
    // in its bucket chain (0 for the head or when not in the chain), and the
    // next entry of the same name in the chain.
    symbol_t bucket_prev = 0;
    symbol_t name_next = 0;

    int16_t token_kind = 0;  // 9 of a variable or routine
    int16_t bucket = 0;      // 10: 1..2003; 0 only for the call-back pseudo routine (in no bucket)
    int8_t scope = 0;        // 4 of a variable or routine
    int8_t known_type = RESULT_OBJECT;  // 5 of a literal or temporary; RESULT_INTEGER once the emitter knows better
    EntryShape shape = EntryShape::temp;

    // Fields of two or four values, packed in one byte.
    uint8_t storage : 2 = 0;  // 3, every shape: STORAGE_VARIABLE, STORAGE_CONSTANT or STORAGE_TEMP
    uint8_t usage : 2 = 0;    // 5 of a variable or routine: WAS_READ and WAS_WRITTEN
    uint8_t in_use : 1 = 0;   // 4 of a literal or temporary
    // Field 13 of a variable, its set depth, is known (not -1): the depth
    // itself is kept with the parser's mark (parser_state::set_marks).
    uint8_t set_depth_known : 1 = 0;

    int field_count() const { return static_cast<int>(shape); }
    bool is_routine() const { return shape == EntryShape::routine; }
    bool has_name() const { return shape != EntryShape::temp; }

    // The routine record (fields 16, 17, 19, 21 and 22), made when there is none;
    // read only, a shared record of start values when there is none.
    routine_record& routine() { return il_code.record(); }
    const routine_record& routine() const;
};
static_assert(sizeof(symtab_entry) == 56, "the entry's size is what large programs pay per symbol");

// The table: entries in chunks that never move, so lookups by symbol are one
// shift and two loads, and references stay valid while the table grows. A
// chunk's entries and records are made as they are appended, and a run's first
// chunks are static storage (runtime/host/first_block.h): a small program
// touches only the start of its first chunks.
class SymbolTable {
public:
    SymbolTable() = default;
    SymbolTable(SymbolTable&& other) noexcept;
    SymbolTable& operator=(SymbolTable&& other) noexcept;
    ~SymbolTable();

    symbol_t size() const { return size_; }
    bool is_symbol(symbol_t s) const { return s >= 1 && s <= size_; }
    symtab_entry& operator[](symbol_t s) {
        uint32_t i = static_cast<uint32_t>(s - 1);
        return chunks_[i >> CHUNK_BITS][i & CHUNK_MASK];
    }
    // Appends an entry with the zero start values above and gives its symbol.
    symbol_t append();
    // Drops every entry (and the references their start values hold) and
    // every routine record.
    void clear();

    // The routine records, numbered from 1, in chunks that never move either:
    // the executor keeps pointers to their code.
    uint32_t routine_count() const { return routine_count_; }
    routine_record& routine_at(uint32_t number) {
        uint32_t i = number - 1;
        return routine_chunks_[i >> ROUTINE_CHUNK_BITS][i & ROUTINE_CHUNK_MASK];
    }
    uint32_t append_routine();

private:
    static constexpr uint32_t CHUNK_BITS = 10;
    static constexpr uint32_t CHUNK_SIZE = 1u << CHUNK_BITS;
    static constexpr uint32_t CHUNK_MASK = CHUNK_SIZE - 1;
    static constexpr size_t CHUNK_BYTES = CHUNK_SIZE * sizeof(symtab_entry);
    // Ends the entries and gives the chunks back, without touching values.
    void destroy();
    std::vector<symtab_entry*> chunks_;  // each room for CHUNK_SIZE entries
    symbol_t size_ = 0;

    static constexpr uint32_t ROUTINE_CHUNK_BITS = 8;
    static constexpr uint32_t ROUTINE_CHUNK_SIZE = 1u << ROUTINE_CHUNK_BITS;
    static constexpr uint32_t ROUTINE_CHUNK_MASK = ROUTINE_CHUNK_SIZE - 1;
    static constexpr size_t ROUTINE_CHUNK_BYTES = ROUTINE_CHUNK_SIZE * sizeof(routine_record);
    // Each room for ROUTINE_CHUNK_SIZE records, made as they are appended.
    std::vector<routine_record*> routine_chunks_;
    uint32_t routine_count_ = 0;

    // The first chunks of a run's table (runtime/host/first_block.h).
    static first_block<CHUNK_BYTES> first_chunk;
    static first_block<ROUTINE_CHUNK_BYTES> first_routine_chunk;
};
