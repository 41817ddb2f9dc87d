// Front-end tests over a scratch directory: source files written there, each
// test started from a fresh front-end state (and left with one), death-test children set
// up for a compile error, and (CompileTest) programs compiled from source text
// the way start-up compiles a main file, their IL listed by frontend/il_disasm.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/main_file.h"
#include "driver/startup_sequence.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/compiler_state.h"
#include "frontend/emitter.h"
#include "frontend/il_disasm.h"
#include "frontend/includes.h"
#include "frontend/lookup.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "tests/support/file_text.h"
#include "tests/support/program_files.h"

// A death-test matcher: the process's standard error contains `part`.
class ContainsText : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit ContainsText(std::string part) : part_(std::move(part)) {}
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override {
        return text.find(part_) != std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override { *os << "contains \"" << part_ << '"'; }

private:
    std::string part_;
};

inline ::testing::Matcher<const std::string&> HasText(std::string part) {
    return ::testing::MakeMatcher(new ContainsText(std::move(part)));
}

class FrontendTest : public ::testing::Test {
protected:
    // `dir_pattern` is the mkdtemp pattern of the scratch directory.
    explicit FrontendTest(const char* dir_pattern) : dir_pattern_(dir_pattern) {}

    void SetUp() override {
        std::string pattern = dir_pattern_;
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fresh_compiler_state();
        unsetenv("TRVINC");
        set_platform(Build::windows);
        compiler.includes.main_dir = dir + "/";
        compiler.includes.install_dir = dir + "/install";
    }

    void TearDown() override {
        for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn)
            if (file_table[fn].mode != 0) close_file(fn);
        fresh_compiler_state();
        unsetenv("TRVINC");
        std::filesystem::remove_all(dir);
        set_platform(Build::windows);
    }

    // Writes a file under the scratch directory (making its directories).
    void write(const std::string& relative, const std::string& text) {
        std::filesystem::path p = std::filesystem::path(dir) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    // Death-test child set-up: the DOS build (no pause), the error file in the
    // scratch directory, standard input at its end.
    void in_child() {
        set_platform(Build::dos);
        error_file = dir + "/qv.err";
        compiler.errors.compile_error_file_name = error_file;
        if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
        stdin_is_console = 0;
    }

    std::string dir;
    std::string error_file;  // where a compile error of a death-test child goes

private:
    std::string dir_pattern_;
};

class CompileTest : public FrontendTest {
protected:
    using FrontendTest::FrontendTest;

    // Makes `text` the main file "main.qvw" and makes start-up's
    // initialisations in its order, up to the main file's first line read:
    // what the parser starts from. The places the include search tries, which
    // the driver sets before the front end starts, are kept; everything else
    // starts fresh.
    void start_compile(const std::string& text) {
        std::string main_dir = compiler.includes.main_dir;
        std::string install_dir = compiler.includes.install_dir;
        fresh_compiler_state();
        compiler.includes.main_dir = main_dir;
        compiler.includes.install_dir = install_dir;
        if (!error_file.empty()) compiler.errors.compile_error_file_name = error_file;
        write("main.qvw", text);
        make_call_back_symbols();
        compiler.source.source_file_names.assign(1, "main.qvw");
        compiler.source.active_file = 1;
        compiler.source.source_handle = open_for_reading(dir + "/main.qvw");
        ASSERT_GE(compiler.source.source_handle, 3);
        start_front_end();
    }

    // Compiles `text` as the main file up to the end of the parse.
    void compile(const std::string& text) {
        start_compile(text);
        if (compiler.source.source_handle < 3) return;  // the main file did not open
        parser();
        if (compiler.source.source_handle >= 3) close_file(compiler.source.source_handle);
        compiler.source.source_handle = -1;
    }

    // The routine of the program with that name (the newest one).
    static symbol_t routine_named(const std::string& name) {
        for (symbol_t s = compiler.symbols.symbol_table.size(); s >= 100; --s)
            if (entry_of(s).is_routine() && entry_of(s).name == name) return s;
        return 0;
    }
    static symbol_t symbol_named(const std::string& name) {
        for (symbol_t s = compiler.symbols.symbol_table.size(); s >= 100; --s)
            if (entry_of(s).has_name() && entry_of(s).name == name) return s;
        return 0;
    }

    // Listings of the compiled code, checked for layout faults on the way.
    static std::string listing(const std::vector<int32_t>& code) {
        std::string out;
        for (const std::string& f : check_il(code)) out += "FAULT " + f + "\n";
        return out + disassemble_il(code);
    }
    static std::string top() { return listing(entry_of(compiler.symbols.toplevel_routine).il_code); }
    static std::string body(const std::string& name) {
        symbol_t r = routine_named(name);
        return r == 0 ? "no routine " + name : listing(entry_of(r).il_code);
    }
};
