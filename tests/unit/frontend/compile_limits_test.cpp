// The front end's limits: each structure that grows with the program ends the
// run with the out-of-memory report when its limit is reached, and a program
// far below the limits compiles as before. Each case lowers one limit just
// above what start-up uses and compiles a program that needs more; a failed
// request of operator new ends the same way.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "frontend/compile_limits.h"
#include "tests/unit/frontend/frontend_fixture.h"

namespace {

const char* const OUT_OF_MEMORY = "Your program has run out of memory.\nOne moment please...";

class CompileLimits : public CompileTest {
protected:
    CompileLimits() : CompileTest("/tmp/tv-limits-XXXXXX") {}
};

std::string lines_of(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
}

struct LimitCase {
    const char* what;
    size_t compile_limits::*limit;
    // The lowered limit, from the state start-up left.
    std::function<size_t()> lowered;
    std::string program;
    std::vector<std::pair<std::string, std::string>> files;  // include files
};

TEST_F(CompileLimits, EachStructureEndsTheRunAtItsLimit) {
    const std::string statements = lines_of(40, "x += 1");
    const LimitCase cases[] = {
        {"symbols", &compile_limits::symbols, [] { return size_t(compiler.symbols.symbol_table.size()) + 5; },
         "integer a, b, c, d, e, f, g, h, i, j\n", {}},
        {"name texts", &compile_limits::name_bytes, [] { return compiler.symbols.names.text_bytes() + 20; },
         "integer a_name_of_more_than_twenty_bytes\n", {}},
        {"code words", &compile_limits::il_words, [] { return compiler.emitter.il_words_emitted + 30; },
         "integer x\nx = 0\n" + statements, {}},
        {"line table words", &compile_limits::line_map_words, [] { return compiler.emitter.line_map_words + 10; },
         "integer x\nx = 0\n" + statements, {}},
        {"source lines", &compile_limits::source_lines, [] { return size_t(compiler.source.global_line) + 10; },
         "integer x\nx = 0\n" + statements, {}},
        {"one line's bytes", &compile_limits::line_bytes, [] { return size_t{300}; },
         "integer x\n-- " + std::string(1000, 'c') + "\nx = 1\n", {}},
        {"stored line texts", &compile_limits::text_bytes, [] { return size_t{100}; },
         "with trace\ninteger x\nx = 0\n" + statements, {}},
        {"line text blocks", &compile_limits::text_blocks, [] { return size_t{1}; },
         "with trace\ninteger x\nx = 0\n" + lines_of(400, "x += 1 -- " + std::string(40, 'c')), {}},
        {"include depth", &compile_limits::include_depth, [] { return size_t{1}; },
         "include a.e\n", {{"a.e", "include b.e\n"}, {"b.e", "integer y\n"}}},
        {"source files", &compile_limits::source_files, [] { return size_t{2}; },
         "include a.e\ninclude b.e\n", {{"a.e", "integer y\n"}, {"b.e", "integer z\n"}}},
        {"visible files", &compile_limits::visible_files, [] { return size_t{1}; },
         "include a.e\ninclude b.e\n", {{"a.e", "integer y\n"}, {"b.e", "integer z\n"}}},
        {"operand stack", &compile_limits::stack_entries, [] { return size_t{4}; },
         "sequence s\ns = {1, 2, 3, 4, 5, 6, 7, 8}\n", {}},
        {"if patches", &compile_limits::stack_entries, [] { return size_t{3}; },
         "integer x\nx = 1\nif x = 1 then\n" + lines_of(6, "elsif x = 2 then") + "end if\n", {}},
        {"exit patches", &compile_limits::stack_entries, [] { return size_t{3}; },
         "while 1 do\n" + lines_of(6, "exit") + "end while\n", {}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, text] : c.files) write(name, text);
        // Within the usual limits the program compiles.
        compile(c.program);
        EXPECT_EQ(compiler.errors.compile_error_count, 0);
        EXPECT_EXIT(
            {
                in_child();
                start_compile(c.program);
                compiler.limits.*c.limit = c.lowered();
                parser();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), HasText(OUT_OF_MEMORY));
    }
}

// Routines and their privates come and go: the symbol limit counts every entry
// ever made, hidden ones too.
TEST_F(CompileLimits, HiddenPrivatesStillCountAgainstTheSymbolLimit) {
    std::string program;
    for (int i = 1; i <= 20; ++i)
        program += "procedure p" + std::to_string(i) + "(integer a)\n    integer b\n    b = a\nend procedure\n";
    compile(program);
    const size_t needed = static_cast<size_t>(compiler.symbols.symbol_table.size());
    EXPECT_EXIT(
        {
            in_child();
            start_compile(program);
            compiler.limits.symbols = needed - 1;
            parser();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), HasText(OUT_OF_MEMORY));
    EXPECT_EXIT(
        {
            in_child();
            start_compile(program);
            compiler.limits.symbols = needed;
            parser();
            std::_Exit(compiler.errors.compile_error_count == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CompileLimits, AFailedRequestOfOperatorNewEndsWithTheSameReport) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own operator new is in place";
#else
    EXPECT_EXIT(
        {
            in_child();
            std::vector<char> table;
            table.reserve(size_t{1} << 50);  // more than the address space
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), HasText(OUT_OF_MEMORY));
#endif
}

}  // namespace
