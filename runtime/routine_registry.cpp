#include "runtime/routine_registry.h"

#include <cstring>
#include <memory>
#include <span>

#include "runtime/host/first_block.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

const compiled_routine_row END_ROWS[] = {END_ROUTINE_ROW};
const compiled_namespace_row END_NAMESPACES[] = {END_NAMESPACE_ROW};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int32_t namespace_count = 0;

// The index of the routine names: an open-addressed table whose slot holds
// the first row of a name (plus one; 0 is an empty slot), and for every row
// the next row of the same name (-1 after the last), so that a search by name
// visits only the rows of that name, in the order a scan of the whole table
// would meet them. Two arrays in one block, built at start without a heap
// block per name; the interpreter's own table's fits the static first block.
constexpr size_t INDEX_FIRST_BLOCK_WORDS = 1024;
constinit first_block<INDEX_FIRST_BLOCK_WORDS * sizeof(int32_t)> index_first_block;
int32_t* index_words = nullptr;  // name_slots, then next_same_name
std::span<int32_t> name_slots;      // a power of two long, at most half full
std::span<int32_t> next_same_name;  // by row

const char* name_of_row(int32_t row) { return compiled_routine_table[row].name; }

uint32_t name_hash(const char* name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    return h;
}

// The slot of name: the one that holds its first row, else the empty one
// where that row goes.
int32_t& slot_of(const char* name) {
    const size_t mask = name_slots.size() - 1;
    for (size_t i = name_hash(name) & mask;; i = (i + 1) & mask) {
        int32_t& slot = name_slots[i];
        if (slot == 0 || std::strcmp(name_of_row(slot - 1), name) == 0) return slot;
    }
}

void index_rows_by_name(int32_t count) {
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(count)) size *= 2;
    const size_t words = size + static_cast<size_t>(count);
    if (index_words) index_first_block.give_back(index_words);
    index_words = static_cast<int32_t*>(index_first_block.take(words * sizeof(int32_t)));
    name_slots = {index_words, size};
    next_same_name = {index_words + size, static_cast<size_t>(count)};
    std::uninitialized_fill(name_slots.begin(), name_slots.end(), 0);
    std::uninitialized_fill(next_same_name.begin(), next_same_name.end(), -1);
    for (int32_t row = 0; row < count; ++row) {
        int32_t& slot = slot_of(name_of_row(row));
        if (slot == 0) {
            slot = row + 1;
            continue;
        }
        int32_t last = slot - 1;
        while (next_same_name[static_cast<size_t>(last)] >= 0) last = next_same_name[static_cast<size_t>(last)];
        next_same_name[static_cast<size_t>(last)] = row;
    }
}

// The rows of one name in ascending order, for a range-for.
struct rows_of_name {
    int32_t first;
    struct iterator {
        int32_t row;
        int32_t operator*() const { return row; }
        iterator& operator++() {
            row = next_same_name[static_cast<size_t>(row)];
            return *this;
        }
        bool operator!=(const iterator& other) const { return row != other.row; }
    };
    iterator begin() const { return {first}; }
    iterator end() const { return {-1}; }
};

rows_of_name rows_named(const char* name) {
    if (name_slots.empty()) return {-1};
    return {slot_of(name) - 1};
}

// A scan goes on while the row was declared before the asker; it also stops at
// the end row, so an asker numbered past the end row cannot run off the table.
bool in_scan(int32_t id, int32_t asker_seq) {
    return id < compiled_routine_count && compiled_routine_table[id].seq <= asker_seq;
}

// The name as a NUL-terminated text in work_buffer, or false when it cannot
// name a routine: not a sequence, too long, a nested sequence or a 0 byte in it.
bool name_to_work_buffer(object name) {
    if (!is_sequence(name)) return false;
    sequence_block* s = as_sequence(name);
    if (s->length >= static_cast<int32_t>(WORK_BUFFER_SIZE)) return false;
    const object* e = elements(s);
    for (int32_t i = 1; i <= s->length; ++i) {
        object x = e[i];
        if (is_sequence(x)) return false;
        char c = static_cast<char>(static_cast<uint8_t>(object_to_byte(x)));
        if (c == '\0') return false;
        work_buffer[i - 1] = c;
    }
    work_buffer[s->length] = '\0';
    return true;
}

int32_t find_qualified(int32_t asker_seq, int32_t asker_file, char* colon) {
    // Namespace part: before the colon, without blanks and tabs around it.
    *colon = '\0';
    char* ns = work_buffer;
    while (is_blank(*ns)) ++ns;
    char* ns_end = colon;
    while (ns_end > ns && is_blank(ns_end[-1])) --ns_end;
    *ns_end = '\0';
    if (*ns == '\0') return -1;

    const compiled_namespace_row* found = nullptr;
    for (int32_t n = 0;; ++n) {
        const compiled_namespace_row* r = &compiled_namespace_table[n];
        if (n >= namespace_count || r->seq_limit > asker_seq) return -1;
        if (r->declaring_file == asker_file && std::strcmp(r->name, ns) == 0) {
            found = r;
            break;
        }
    }
    const char* routine = colon + 1;
    while (is_blank(*routine)) ++routine;
    for (int32_t id : rows_named(routine)) {
        if (!in_scan(id, asker_seq)) break;
        if (compiled_routine_table[id].file_no == -found->file_no) return id;
    }
    return -1;
}

int32_t find_plain(int32_t asker_seq, int32_t asker_file, const char* name) {
    rows_of_name rows = rows_named(name);
    // A routine of the asker's own file first (file_no equal, so not global) ...
    for (int32_t id : rows) {
        if (!in_scan(id, asker_seq)) break;
        if (compiled_routine_table[id].file_no == asker_file) return id;
    }
    // ... else the one global routine of that name; two of them are ambiguous.
    int32_t match = -1;
    for (int32_t id : rows) {
        if (!in_scan(id, asker_seq)) break;
        if (compiled_routine_table[id].file_no < 0) {
            if (match >= 0) return -1;
            match = id;
        }
    }
    return match;
}

}  // namespace

const compiled_routine_row* compiled_routine_table = END_ROWS;
const compiled_namespace_row* compiled_namespace_table = END_NAMESPACES;
int32_t compiled_routine_count = 0;

void set_compiled_routine_tables(const compiled_routine_row* routines,
                                 const compiled_namespace_row* namespaces) {
    compiled_routine_table = routines ? routines : END_ROWS;
    compiled_namespace_table = namespaces ? namespaces : END_NAMESPACES;
    int32_t n = 0;
    while (compiled_routine_table[n].seq != END_ROW_SEQ) ++n;
    compiled_routine_count = n;
    index_rows_by_name(n);
    n = 0;
    while (compiled_namespace_table[n].seq_limit != END_ROW_SEQ) ++n;
    namespace_count = n;
}

namespace {

int32_t find_name_in_work_buffer(int32_t asker_seq, int32_t asker_file) {
    if (char* colon = std::strchr(work_buffer, ':')) return find_qualified(asker_seq, asker_file, colon);
    return find_plain(asker_seq, asker_file, work_buffer);
}

}  // namespace

int32_t find_routine_by_name(int32_t asker_seq, int32_t asker_file, object name) {
    if (!name_to_work_buffer(name)) return -1;
    return find_name_in_work_buffer(asker_seq, asker_file);
}

int32_t find_routine_by_text(int32_t asker_seq, int32_t asker_file, const char* name) {
    size_t length = std::strlen(name);
    if (length >= WORK_BUFFER_SIZE) return -1;
    std::memcpy(work_buffer, name, length + 1);
    return find_name_in_work_buffer(asker_seq, asker_file);
}

bool call_routine_without_arguments(int32_t id, object* result) {
    if (id < 0 || id >= compiled_routine_count) return false;
    const compiled_routine_row& row = compiled_routine_table[id];
    if (row.param_count != 0 || row.code.address == nullptr) return false;
    if (row.code.returns_object) {
        *result = reinterpret_cast<object (*)()>(row.code.address)();
    } else {
        reinterpret_cast<void (*)()>(row.code.address)();
        *result = 0;
    }
    return true;
}

bool call_function_with_two_arguments(int32_t id, object a, object b, object* result) {
    if (id < 0 || id >= compiled_routine_count) return false;
    const compiled_routine_row& row = compiled_routine_table[id];
    if (row.param_count != 2 || row.code.address == nullptr || !row.code.returns_object) return false;
    *result = reinterpret_cast<object (*)(object, object)>(row.code.address)(a, b);
    return true;
}
