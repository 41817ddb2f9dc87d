// A fresh front end with a symbol table as start-up leaves it (symbols 1..3
// the call-back temporaries, 4 "_call_back_", the keyword rows,
// "_toplevel_"), a fresh executor, the
// interpreter's routine registry, and helpers to make variables, constants,
// temporaries and routines and to run hand-built IL through InitBackEnd and
// the dispatch loop.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/compiled_routines.h"
#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "executor/dispatch.h"
#include "executor/state.h"
#include "frontend/compiler_state.h"
#include "frontend/symtab.h"
#include "runtime/fatal.h"
#include "runtime/platform.h"
#include "runtime/routine_registry.h"
#include "runtime/sequence_ops.h"

class ExecTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_compiled_routine_tables(interpreter_routines, interpreter_namespaces);
        fresh_compiler_state();
        for (int i = 0; i < 3; ++i) tmp_alloc();
        symbol_t callback = NewEntry("_call_back_", 0, 0, TK_PROC_NAME, 0, 0, 0);
        widen_to_routine(callback);
        InitSymTab();
        current_routine = toplevel_routine;
        reset_executor();
    }

    void TearDown() override {
        reset_executor();
        fresh_compiler_state();
        set_compiled_routine_tables(interpreter_routines, interpreter_namespaces);
    }

    // A file-level variable, unassigned unless a value is given (the entry
    // takes over the value's reference).
    symbol_t var(const char* name, object value = UNASSIGNED) {
        symbol_t s = NewEntry(name, 0, SCOPE_FILE, TK_VAR_NAME, hash_name(name), 0, object_type_sym);
        if (value != UNASSIGNED) set_start_value(s, value);
        return s;
    }
    // A literal holding v (its reference is taken over).
    symbol_t constant(object v) {
        symbol_t s = tmp_alloc();
        entry_of(s).storage = STORAGE_CONSTANT;
        set_start_value(s, v);
        return s;
    }
    symbol_t integer(int32_t v) { return constant(v); }
    symbol_t real(double d) { return constant(box_double(d)); }
    // A temporary of the routine being built (the top level unless inside
    // a routine's construction).
    symbol_t temp() { return NewTempSym(); }

    // A routine with `params` parameters named p1.. and `privates` privates
    // named v1..; its locals are entries made right after it, so they follow
    // it on the creation chain. Temporaries are added with temp() between
    // begin_routine and end_routine.
    symbol_t begin_routine(const char* name, int32_t kind, int32_t params, int32_t privates = 0) {
        symbol_t r = NewEntry(name, 0, SCOPE_FILE, kind, hash_name(name), 0, 0);
        widen_to_routine(r);
        entry_of(r).arg_count = params;
        locals.clear();
        for (int32_t i = 1; i <= params + privates; ++i) {
            std::string n = (i <= params ? "p" : "v") + std::to_string(i <= params ? i : i - params);
            locals.push_back(NewEntry(n, i, SCOPE_ROUTINE, TK_VAR_NAME, hash_name(n), 0, object_type_sym));
        }
        current_routine = r;
        return r;
    }
    void end_routine(symbol_t r, std::vector<int32_t> code) {
        entry_of(r).il_code = std::move(code);
        current_routine = toplevel_routine;
    }

    // Runs top-level code from its first word.
    void run(std::vector<int32_t> code) {
        entry_of(toplevel_routine).il_code = std::move(code);
        InitBackEnd(0);
        ExecuteTopLevel();
    }

    object value(symbol_t s) const { return executor.symbol_values[s]; }
    double number(symbol_t s) const { return atom_value(executor.symbol_values[s]); }

    // A fatal path runs to its end in a child process: the DOS build (no
    // pause), the library's crash file in a scratch place.
    static void prepare_fatal_path() {
        set_platform(Build::dos);
        set_crash_file_name((::testing::TempDir() + "exec_test_crash.err").c_str());
    }

    std::vector<symbol_t> locals;  // of the routine begun last
};

// ---- values ------------------------------------------------------------------------------
inline object make_sequence(std::initializer_list<object> items) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(items.size()));
    int32_t i = 1;
    for (object x : items) elements(s)[i++] = x;  // takes over each item's reference
    return make_sequence_word(s);
}

inline bool same_value(object a, object b) { return compare_objects(a, b) == 0; }

// Expects an integer word of value n.
#define EXPECT_INTEGER(x, n)             \
    do {                                 \
        object got_ = (x);               \
        EXPECT_TRUE(is_integer(got_));   \
        EXPECT_EQ(got_, n);              \
    } while (0)

// Expects a double of value d.
#define EXPECT_DOUBLE_VALUE(x, d)                   \
    do {                                            \
        object got_ = (x);                          \
        ASSERT_TRUE(is_double(got_));               \
        EXPECT_DOUBLE_EQ(double_value(got_), (d));  \
    } while (0)
