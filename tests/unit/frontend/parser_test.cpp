// The parser on whole programs: each case is compiled from source text the way
// the interpreter's start-up compiles a main file, and its IL is compared with
// the listing of frontend/il_disasm.h (variables by name, literals by value,
// temporaries t1, t2, ..., jump targets as labels).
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
#include "driver/opcode_table.h"
#include "driver/startup_sequence.h"
#include "driver/token_texts.h"
#include "frontend/compile_errors.h"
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

namespace {

class ParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv-parse-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        reset_all();
        unsetenv("TRVINC");
        set_platform(Build::windows);
        main_dir = dir + "/";
        install_dir = dir + "/install";
    }

    void TearDown() override {
        for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn)
            if (file_table[fn].mode != 0) close_file(fn);
        reset_all();
        unsetenv("TRVINC");
        std::filesystem::remove_all(dir);
        set_platform(Build::windows);
    }

    static void reset_all() {
        ClearSymTab();
        ResetLookup();
        reset_compile_diagnostics();
        reset_source_store();
        ResetIncludes();
        ResetScanner();
        ResetEmitter();
        ResetParser();
        source_handle = -1;
    }

    void write(const std::string& relative, const std::string& text) {
        std::filesystem::path p = std::filesystem::path(dir) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static int32_t open_reading(const std::string& path) {
        object n = sequence_from_bytes(path.data(), path.size());
        object m = sequence_from_text("r");
        object fn = open_file(n, m);
        drop_reference(n);
        drop_reference(m);
        return fn;
    }

    // Compiles `text` as the main file "main.qvw" with the start-up's order
    // of initialisations, up to the end of the parse.
    void compile(const std::string& text) {
        reset_all();
        write("main.qvw", text);
        for (int i = 0; i < 3; ++i) tmp_alloc();
        widen_to_routine(NewEntry("_call_back_", 0, 0, TK_PROC_NAME, 0, 0, 0));
        source_file_names.assign(1, "main.qvw");
        active_file = 1;
        source_handle = open_reading(dir + "/main.qvw");
        ASSERT_GE(source_handle, 3);
        InitGlobals();
        InitSymTab();
        InitEmit();
        InitParser();
        InitLex();
        read_line();
        parser();
    }

    // The routine of the program with that name (the newest one).
    static symbol_t routine_named(const std::string& name) {
        for (symbol_t s = symbol_table.size(); s >= 100; --s)
            if (entry_of(s).is_routine() && entry_of(s).name == name) return s;
        return 0;
    }
    static symbol_t symbol_named(const std::string& name) {
        for (symbol_t s = symbol_table.size(); s >= 100; --s)
            if (entry_of(s).has_name() && entry_of(s).name == name) return s;
        return 0;
    }

    // Listings of the compiled code, checked for layout faults on the way.
    static std::string listing(const std::vector<int32_t>& code) {
        std::vector<std::string> faults = check_il(code);
        std::string out;
        for (const std::string& f : faults) out += "FAULT " + f + "\n";
        return out + disassemble_il(code);
    }
    static std::string top() { return listing(entry_of(toplevel_routine).il_code); }
    static std::string body(const std::string& name) {
        symbol_t r = routine_named(name);
        return r == 0 ? "no routine " + name : listing(entry_of(r).il_code);
    }

    // Death-test child set-up: the DOS build (no pause), the error file in the
    // scratch directory, standard input at its end.
    void in_child() {
        set_platform(Build::dos);
        compile_error_file_name = dir + "/qv.err";
        if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
        stdin_is_console = 0;
    }

    std::string dir;
};

}  // namespace
