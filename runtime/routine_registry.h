// The registry of the interpreter's own compiled routines: a static table of
// named C++ routines (opcode handlers, Expr, Statement_list, the call-back
// routines, ...) that the executor, the parser and the crash-routine path find
// by name. A compiled_routine_id is a 0-based row number of that table.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/object.h"

// A routine's entry. The routines have different C++ types (procedures return
// nothing, functions an object word; parameters are object words), so the
// address is kept as a generic function pointer and cast back to the routine's
// own type before a call. returns_object tells a function from a procedure, so
// a caller never reads a result that a procedure did not give.
struct compiled_code {
    void (*address)();
    bool returns_object;
};

// Makes the entry of a routine of any parameter list: routine_code(opPLUS).
template <class R, class... Args>
compiled_code routine_code(R (*routine)(Args...)) {
    return {reinterpret_cast<void (*)()>(routine), !std::is_void_v<R>};
}

struct compiled_routine_row {
    const char* name;      // compared case-sensitively
    compiled_code code;    // {nullptr, false} in the end row
    int32_t seq;           // declaration order; rows ascend in seq
    int32_t file_no;       // declaring file, negated for a global routine
    int16_t param_count;   // 0..9 for a routine that may be called back
};

struct compiled_namespace_row {
    const char* name;
    int32_t file_no;         // the file whose global routines it names
    int32_t seq_limit;       // seen only by askers with seq >= this
    int32_t declaring_file;  // only askers in this file see it
};

constexpr int32_t END_ROW_SEQ = 999999999;
// The rows that end each table.
constexpr compiled_routine_row END_ROUTINE_ROW = {"", {nullptr, false}, END_ROW_SEQ, 0, 0};
constexpr compiled_namespace_row END_NAMESPACE_ROW = {"", 0, END_ROW_SEQ, 0};

// Kept by init_runtime (runtime/startup.h); compiled_routine_count excludes the end row.
extern const compiled_routine_row* compiled_routine_table;
extern const compiled_namespace_row* compiled_namespace_table;
extern int32_t compiled_routine_count;

// Installs the two tables (done by init_runtime; tests may install their own).
void set_compiled_routine_tables(const compiled_routine_row* routines,
                                 const compiled_namespace_row* namespaces);

// The row of the routine called `name` as seen from a statement with sequence
// number asker_seq in file asker_file, or -1. "ns:name" looks in a namespace.
// Never fatal.
int32_t find_routine_by_name(int32_t asker_seq, int32_t asker_file, object name);
// The same search for a name given as a C text, as the interpreter's own
// start-up asks for its handlers.
int32_t find_routine_by_text(int32_t asker_seq, int32_t asker_file, const char* name);

// Calls row id with no arguments; *result gets its object result (0 for a
// procedure). False, without a call, when id is not a row or the row's routine
// takes parameters. The crash-routine path calls routines only through here.
bool call_routine_without_arguments(int32_t id, object* result);

// Calls row id, a function of two parameters, with a and b (borrowed); *result
// gets its result. False, without a call, when id is not such a row.
bool call_function_with_two_arguments(int32_t id, object a, object b, object* result);
