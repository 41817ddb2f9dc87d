/*
 * Creates and owns the compiler's symbol entries, addressed by 1-based numbers with 0 meaning
 * none. Entries sit in chunks that stay put as the table grows, while data needed just for
 * routines sits in a second chunked list, reached by a number held in the entry's il_code.
 * Declared names enter through NewEntry, which interns the name and chains entries in creation
 * order; literals and temporaries are nameless entries from tmp_alloc that use the same chain_next
 * field for chains of their own. The shared state is compiler.symbols. InitSymTab has to run
 * before NewTempSym, because it sets the current routine whose temporaries are searched.
 */
#include "frontend/symtab.h"

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "driver/tables/keyword_table.h"
#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/lookup.h"
#include "frontend/source_lines.h"
#include "runtime/sequence_ops.h"

// ---- the table -----------------------------------------------------------------------

SymbolTable::SymbolTable(SymbolTable&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      size_(std::exchange(other.size_, 0)),
      routine_chunks_(std::move(other.routine_chunks_)),
      routine_count_(std::exchange(other.routine_count_, 0)) {
    // The source must own no chunks afterwards: its destructor gives back whatever its lists still
    // hold.
    other.chunks_.clear();
    other.routine_chunks_.clear();
}

SymbolTable& SymbolTable::operator=(SymbolTable&& other) noexcept {
    if (this != &other) {
        // This table's own chunks are given back before the lists are overwritten, which would
        // lose the pointers to them.
        destroy();
        chunks_ = std::move(other.chunks_);
        other.chunks_.clear();
        size_ = std::exchange(other.size_, 0);
        routine_chunks_ = std::move(other.routine_chunks_);
        other.routine_chunks_.clear();
        routine_count_ = std::exchange(other.routine_count_, 0);
    }
    return *this;
}

SymbolTable::~SymbolTable() { destroy(); }

constinit first_block<SymbolTable::CHUNK_BYTES> SymbolTable::first_chunk;
constinit first_block<SymbolTable::ROUTINE_CHUNK_BYTES> SymbolTable::first_routine_chunk;

// The old size is the new entry's 0-based index and the new size its symbol number: the first call
// opens a chunk, fills slot 0 and returns 1. Growth moves just the chunk pointers, so references
// to existing entries stay valid across an append.
symbol_t SymbolTable::append() {
    check_limit(static_cast<size_t>(size_), compiler.limits.symbols);
    uint32_t i = static_cast<uint32_t>(size_);
    if ((i & CHUNK_MASK) == 0) chunks_.push_back(static_cast<symtab_entry*>(first_chunk.take(CHUNK_BYTES)));
    new (&chunks_[i >> CHUNK_BITS][i & CHUNK_MASK]) symtab_entry();
    return ++size_;
}

// Numbers start at 1, so 0 in a handle can mean "no record". The slot comes from the count before
// it is raised, and a slot of 0 means the last chunk is full or none exists yet.
uint32_t SymbolTable::append_routine() {
    // At most one record per entry, so the symbols limit bounds them too.
    const uint32_t at = routine_count_ & ROUTINE_CHUNK_MASK;
    if (at == 0)
        routine_chunks_.push_back(static_cast<routine_record*>(first_routine_chunk.take(ROUTINE_CHUNK_BYTES)));
    new (&routine_chunks_.back()[at]) routine_record();
    return ++routine_count_;
}

// Entries need no destructor, but routine records own vectors and must be destroyed one by one
// while routine_count_ and their chunks still exist. References held in start_value are not
// dropped here; clear() does that first.
void SymbolTable::destroy() {
    static_assert(std::is_trivially_destructible_v<symtab_entry>);
    for (symtab_entry* chunk : chunks_) first_chunk.give_back(chunk);
    chunks_.clear();
    size_ = 0;
    for (uint32_t number = 1; number <= routine_count_; ++number) std::destroy_at(&routine_at(number));
    for (routine_record* chunk : routine_chunks_) first_routine_chunk.give_back(chunk);
    routine_chunks_.clear();
    routine_count_ = 0;
}

// ---- routine records -----------------------------------------------------------------

namespace {

const routine_record no_routine_record{};

}  // namespace

// The first write access creates the record and stores its number in the handle. Numbers are
// resolved in compiler.symbols.symbol_table, whichever table the entry itself lies in.
routine_record& routine_handle::record() {
    SymbolTable& table = compiler.symbols.symbol_table;
    if (number_ == 0) number_ = table.append_routine();
    return table.routine_at(number_);
}

// Reading never creates a record: a handle without one gives the shared empty code.
const std::vector<int32_t>& routine_handle::get() const {
    if (number_ == 0) return no_routine_record.il_code;
    return compiler.symbols.symbol_table.routine_at(number_).il_code;
}

routine_handle& routine_handle::operator=(std::vector<int32_t> code) {
    // Assigning empty code to a handle without a record leaves it without one, so entries that
    // never get code cost no record.
    if (number_ != 0 || !code.empty()) record().il_code = std::move(code);
    return *this;
}

std::vector<int32_t>& routine_handle::stored() { return record().il_code; }

// The swap moves the code out and leaves the record in place with an empty vector, so its other
// fields survive.
std::vector<int32_t> routine_handle::take() {
    std::vector<int32_t> taken;
    if (number_ != 0) taken.swap(record().il_code);
    return taken;
}

void routine_handle::clear() {
    if (number_ != 0) record().il_code.clear();
}

const routine_record& symtab_entry::routine() const {
    if (il_code.number() == 0) return no_routine_record;
    return compiler.symbols.symbol_table.routine_at(il_code.number());
}

void SymbolTable::clear() {
    // This has to come before destroy(), which discards entries without looking at the values they
    // hold.
    for (symbol_t s = 1; s <= size_; ++s) drop_reference((*this)[s].start_value);
    destroy();
}

// ---- names ---------------------------------------------------------------------------

name_record* name_record_of(uint32_t number) { return compiler.symbols.names.record(number); }

// The name limit is checked just for a name not yet stored, so a known name is still accepted when
// the store is full. The hash must be the one name_hash gives for the same text, as in NewEntry.
symbol_name intern_name(std::string_view name, uint32_t hash) {
    name_store& names = compiler.symbols.names;
    if (uint32_t known = names.find_number(name, hash)) return symbol_name(known);
    check_limit(names.text_bytes() + name.size(), compiler.limits.name_bytes);
    return symbol_name(names.intern(name, hash));
}

int32_t hash_name(std::string_view name) {
    // Reads the length, the first and last character and, for longer names, the
    // second and third: cheap, and spreads the usual names well over 2003 buckets.
    if (name.empty()) return 1;  // never asked for; keeps the reads below in bounds
    // For "abs", 256 * 115 + 2 * 97 + 3 = 29637, then 29637 * 64 + 98 = 1896866; modulo 2003 that
    // is 25, so the bucket is 26. Buckets are numbered from 1.
    const int64_t n = static_cast<int64_t>(name.size());
    auto code = [&](size_t i) { return static_cast<int64_t>(static_cast<unsigned char>(name[i])); };
    int64_t h = 256 * code(name.size() - 1) + 2 * code(0) + n;
    if (n >= 4)
        h = (h * 64 + code(1)) * 64 + code(2);
    else if (n == 3)
        h = h * 64 + code(1);
    return static_cast<int32_t>(h % NAME_BUCKET_COUNT) + 1;
}

symbol_t NewEntry(std::string_view name, int32_t private_index, int32_t scope, int32_t token_kind,
                  int32_t bucket, symbol_t bucket_next, symbol_t declared_type) {
    return NewEntry(intern_name(name, name_hash(name)), private_index, scope, token_kind, bucket, bucket_next,
                    declared_type);
}

symbol_t NewEntry(symbol_name name, int32_t private_index, int32_t scope, int32_t token_kind,
                  int32_t bucket, symbol_t bucket_next, symbol_t declared_type) {
    // The entry is not linked into its hash bucket here: bucket and bucket_next are just recorded,
    // and the caller does the linking, as InitSymTab does with LinkAtTail.
    symbol_t s = compiler.symbols.symbol_table.append();
    symtab_entry& e = entry_of(s);
    // The entry holds a counted reference like any other value, so the later drop in
    // SymbolTable::clear balances.
    add_reference(UNASSIGNED);
    e.start_value = UNASSIGNED;
    e.storage = STORAGE_VARIABLE;
    e.scope = scope;
    e.decl_file = compiler.source.active_file;
    e.name = name;
    e.bucket_next = bucket_next;
    e.token_kind = token_kind;
    e.bucket = bucket;
    e.private_index = private_index;
    e.declared_type = declared_type;
    e.shape = EntryShape::var;
    // The previous newest entry points forward to this one, so following chain_next visits
    // declared names in creation order.
    if (compiler.symbols.newest_entry != 0) entry_of(compiler.symbols.newest_entry).chain_next = s;
    compiler.symbols.newest_entry = s;
    return s;
}

// The entry stays off the newest_entry chain, which leaves chain_next free for the literal chain
// or a routine's temporaries.
symbol_t tmp_alloc() {
    symbol_t s = compiler.symbols.symbol_table.append();
    entry_of(s).known_type = RESULT_OBJECT;
    return s;
}

void widen_to_routine(symbol_t s) {
    symtab_entry& e = entry_of(s);
    // A second call changes nothing, so fields already filled in survive. The first call blanks
    // them, hence it must precede any setting of arg_count or the record's fields.
    if (e.shape == EntryShape::routine) return;
    if (e.il_code.number() != 0) e.routine() = routine_record{};
    e.temp_chain = 0;
    e.arg_count = 0;
    e.active_calls = 0;
    e.shape = EntryShape::routine;
}

// Declaring over a built-in, an undeclared or ambiguous name, or a name from another file is
// allowed; an entry of the active file in any other scope stops with an error.
void DefinedYet(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    if (e.scope == SCOPE_UNDECLARED || e.scope == SCOPE_AMBIGUOUS || e.scope == SCOPE_BUILTIN) return;
    if (e.decl_file != compiler.source.active_file) return;
    CompileErr("attempt to redefine " + e.name);
}

std::string name_ext(std::string_view path) {
    // Both slash kinds and a drive colon end the directory part: "C:\lib\a.e" gives "a.e", a bare
    // "a.e" is unchanged, and a path ending in a separator gives "".
    size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// ---- literals ------------------------------------------------------------------------

namespace {

// One walk over literal_chain for strings and floating values: at most 20
// entries are compared; a hit is moved to the head and returned; 0 on a miss.
template <typename Matches>
symbol_t find_literal(Matches matches) {
    symbol_t previous = 0;
    symbol_t s = compiler.symbols.literal_chain;
    for (int compared = 0; s != 0 && compared < LITERAL_PROBE_DEPTH; ++compared) {
        symtab_entry& e = entry_of(s);
        if (matches(e.start_value)) {
            // With the chain A, B, C and a hit on C, B is linked to C's successor, C to A, and C
            // becomes the head. A hit on the head needs no relinking. A literal deeper than the
            // probe limit is not found and gets a second entry.
            if (previous != 0) {
                entry_of(previous).chain_next = e.chain_next;
                e.chain_next = compiler.symbols.literal_chain;
                compiler.symbols.literal_chain = s;
            }
            return s;
        }
        previous = s;
        s = e.chain_next;
    }
    return 0;
}

// A new constant entry holding `value` (its reference kept), the chain's new head.
symbol_t new_literal(object value) {
    symbol_t made = tmp_alloc();
    symtab_entry& e = entry_of(made);
    e.start_value = value;
    e.storage = STORAGE_CONSTANT;
    e.chain_next = compiler.symbols.literal_chain;
    compiler.symbols.literal_chain = made;
    return made;
}

// `value` is the caller's counted reference: kept by a new entry, else dropped.
symbol_t share_literal(object value) {
    // The language's equal: atoms by value, sequences element by element.
    symbol_t s = find_literal([value](object v) { return compare_objects(v, value) == 0; });
    if (s == 0) return new_literal(value);
    drop_reference(value);
    return s;
}

}  // namespace

symbol_t NewStringSym(object s) { return share_literal(s); }

symbol_t NewStringSym(std::string_view text) {
    return share_literal(sequence_from_bytes(text.data(), text.size()));
}

symbol_t NewDoubleSym(double d) {
    // Compare before boxing, so a reused constant costs no double cell.
    symbol_t s = find_literal([d](object v) { return is_double(v) && double_value(v) == d; });
    return s != 0 ? s : new_literal(box_double(d));
}

symbol_t NewIntSym(int32_t v) {
    // A value outside the language's integer range becomes a floating constant instead.
    if (!fits_integer(v)) return NewDoubleSym(static_cast<double>(v));
    std::vector<int32_t>& values = compiler.symbols.recent_int_values;
    std::vector<symbol_t>& entries = compiler.symbols.recent_int_entries;
    // The two vectors run in parallel, newest first, so a position in one is valid in the other;
    // both must be changed together.
    auto hit = std::find(values.begin(), values.end(), v);
    if (hit != values.end()) return entries[hit - values.begin()];
    symbol_t made = tmp_alloc();
    symtab_entry& e = entry_of(made);
    e.storage = STORAGE_CONSTANT;
    e.start_value = v;
    values.insert(values.begin(), v);
    entries.insert(entries.begin(), made);
    // Adding a 21st value cuts both lists to the newest 10. Entries dropped from the lists remain
    // in the table, and such a value gets a new entry when it is next used.
    if (values.size() > static_cast<size_t>(LITERAL_PROBE_DEPTH)) {
        values.resize(LITERAL_PROBE_DEPTH / 2);
        entries.resize(LITERAL_PROBE_DEPTH / 2);
    }
    return made;
}

// ---- temporaries ---------------------------------------------------------------------

symbol_t NewTempSym() {
    // This reference is still used after tmp_alloc, which is sound because appending does not move
    // entries.
    symtab_entry& routine = entry_of(compiler.symbols.current_routine);
    symbol_t t = routine.temp_chain;
    while (t != 0 && entry_of(t).in_use != 0) t = entry_of(t).chain_next;
    if (t == 0) {
        t = tmp_alloc();
        symtab_entry& fresh = entry_of(t);
        fresh.storage = STORAGE_TEMP;
        fresh.chain_next = routine.temp_chain;
        routine.temp_chain = t;
    }
    // A reused temporary may carry the value and known type of its former use, so both are reset
    // for new and reused ones alike. It counts as taken until in_use is 0 again.
    symtab_entry& e = entry_of(t);
    add_reference(UNASSIGNED);
    store_counted(&e.start_value, UNASSIGNED);
    e.known_type = RESULT_OBJECT;
    e.in_use = 1;
    return t;
}

int32_t referrer_count(symbol_t s) {
    const auto& counts = compiler.symbols.referrer_counts;
    auto found = counts.find(s);
    // A symbol missing from the map has no referrers; find is used so that asking does not insert
    // it.
    return found == counts.end() ? 0 : found->second;
}

void set_start_value(symbol_t s, object v) { store_counted(&entry_of(s).start_value, v); }

// ---- start ---------------------------------------------------------------------------

void InitSymTab() {
    symtab_state& symbols = compiler.symbols;
    for (int row = 1; row <= KEYWORD_ROW_COUNT; ++row) {
        const keyword_row& k = keyword_row_at(row);
        int32_t bucket = hash_name(k.name);
        symbol_t s = NewEntry(k.name, 0, k.scope, k.token_kind, bucket, 0, 0);
        if (k.token_kind == TK_PROC_NAME || k.token_kind == TK_FUNC_NAME ||
            k.token_kind == TK_TYPE_NAME) {
            // Widening comes first because it clears arg_count and any existing routine record.
            widen_to_routine(s);
            symtab_entry& e = entry_of(s);
            e.routine().builtin_op = static_cast<int16_t>(k.builtin_op);
            e.arg_count = k.arg_count;
            e.routine().effect_bits = k.effect_bits;
        }
        std::string_view name = k.name;
        if (k.token_kind == TK_TYPE_NAME) {
            if (name == "object") symbols.object_type_sym = s;
            if (name == "atom") symbols.atom_type_sym = s;
            if (name == "integer") symbols.integer_type_sym = s;
            if (name == "sequence") symbols.sequence_type_sym = s;
        } else if (k.token_kind == TK_PROC_NAME && name == "_toplevel_") {
            symbols.toplevel_routine = s;
        }
        // Keywords and built-ins go at the tail, so a program's declaration of
        // the same bucket (linked at the head) is always met first.
        LinkAtTail(s);
    }
    // The number of the last keyword or built-in entry: everything appended later has a higher
    // number.
    symbols.file_base_entry = symbols.symbol_table.size();
    // Temporaries requested before any other routine becomes current go on the top-level routine's
    // chain.
    symbols.current_routine = symbols.toplevel_routine;
}
