// A fresh symbol table as start-up leaves it for the parser: symbols 1..3 the
// call-back temporaries, 4 "_call_back_", 5..99 the keyword rows; and a set of
// source files for the scope tests:
//   1 main.qvw (C:\progs\main.qvw), 2 a.e, 3 b.e, 4 c.e (file numbers).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/compiler_state.h"
#include "frontend/lookup.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/platform.h"

class SymtabTest : public ::testing::Test {
protected:
    static constexpr int32_t MAIN = 1, FILE_A = 2, FILE_B = 3, FILE_C = 4;

    void SetUp() override {
        fresh_compiler_state();
        compiler.source.source_file_names = {"C:\\progs\\main.qvw", "inc\\a.e", "inc/b.e", "c.e"};
        compiler.lookup.visible_files.assign(5, {});
        compiler.source.active_file = MAIN;
        // What start-up makes before InitSymTab.
        for (int i = 0; i < 3; ++i) tmp_alloc();
        symbol_t callback = NewEntry("_call_back_", 0, 0, TK_PROC_NAME, 0, 0, 0);
        widen_to_routine(callback);
        InitSymTab();
    }

    void TearDown() override { fresh_compiler_state(); }

    // A file-level declaration as the parser makes it: looked up in `file`,
    // checked, hidden behind a new entry where the name is a built-in or another
    // file's global, then given its scope and kind.
    symbol_t declare(std::string_view name, int32_t scope, int32_t file,
                     int32_t kind = TK_VAR_NAME) {
        int32_t saved = compiler.source.active_file;
        compiler.source.active_file = file;
        symbol_t s = keyfind(name, -1).sym;
        DefinedYet(s);
        s = DeclarationEntry(s, kind);
        entry_of(s).scope = scope;
        entry_of(s).token_kind = kind;
        entry_of(s).declared_type = compiler.symbols.object_type_sym;
        compiler.source.active_file = saved;
        return s;
    }

    // A routine of the main file, current while its privates are declared.
    symbol_t begin_routine(std::string_view name, int32_t kind = TK_PROC_NAME) {
        symbol_t r = declare(name, SCOPE_FILE, compiler.source.active_file, kind);
        widen_to_routine(r);
        compiler.symbols.current_routine = r;
        return r;
    }

    symbol_t find(std::string_view name, int32_t file = -1) { return keyfind(name, file).sym; }

    // Runs a compile error to its end in a child process: the DOS build (no
    // pause), the error file in a scratch place.
    static void prepare_fatal_path() {
        set_platform(Build::dos);
        compiler.errors.compile_error_file_name = ::testing::TempDir() + "symtab_test_qv.err";
    }
};
