#include "runtime/routine_registry.h"

#include <cstring>
#include <algorithm>
#include <vector>

#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

const compiled_routine_row END_ROWS[] = {END_ROUTINE_ROW};
const compiled_namespace_row END_NAMESPACES[] = {END_NAMESPACE_ROW};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int32_t namespace_count = 0;

// The row numbers ordered by name, the rows of one name in ascending order,
// so that a search by name visits only the rows of that name, in the order a
// scan of the whole table would meet them. One array, built at start without
// a heap block per name.
std::vector<int32_t> rows_in_name_order;

struct row_range {
    const int32_t* first;
    const int32_t* last;
    const int32_t* begin() const { return first; }
    const int32_t* end() const { return last; }
};

const char* name_of_row(int32_t row) { return compiled_routine_table[row].name; }

void index_rows_by_name(int32_t count) {
    rows_in_name_order.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) rows_in_name_order[static_cast<size_t>(i)] = i;
    std::sort(rows_in_name_order.begin(), rows_in_name_order.end(), [](int32_t a, int32_t b) {
        int order = std::strcmp(name_of_row(a), name_of_row(b));
        return order != 0 ? order < 0 : a < b;
    });
}

row_range rows_named(const char* name) {
    const int32_t* all = rows_in_name_order.data();
    const int32_t* all_end = all + rows_in_name_order.size();
    const int32_t* first = std::lower_bound(
        all, all_end, name, [](int32_t row, const char* n) { return std::strcmp(name_of_row(row), n) < 0; });
    const int32_t* last = std::upper_bound(
        first, all_end, name, [](const char* n, int32_t row) { return std::strcmp(n, name_of_row(row)) < 0; });
    return {first, last};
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
    row_range rows = rows_named(name);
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

int32_t find_routine_by_name(int32_t asker_seq, int32_t asker_file, object name) {
    if (!name_to_work_buffer(name)) return -1;
    if (char* colon = std::strchr(work_buffer, ':')) return find_qualified(asker_seq, asker_file, colon);
    return find_plain(asker_seq, asker_file, work_buffer);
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
