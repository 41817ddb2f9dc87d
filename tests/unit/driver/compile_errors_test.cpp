// Compile-time diagnostics: the warning list, the source-line echo, the compile
// error report and its file, internal errors and the clean exit. The paths that
// end the process run as death tests in a scratch directory, with standard
// input at its end so that a pause returns at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "frontend/compile_errors.h"
#include "frontend/compiler_state.h"
#include "frontend/source_lines.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "tests/support/file_text.h"
#include "tests/support/program_files.h"

namespace fs = std::filesystem;

namespace {

// Feeds warnings, errors and source positions to the compiler's diagnostics and compares the exact
// text that comes out. The compiler state is global, so it is reset around each test; at_line then
// puts a file name, line and position into it, which the report functions read. Functions that
// return are checked through a file, while those that end the process run in a child whose exit
// code and complete standard error must match. The child works in the scratch directory, so the
// parent can read the error file it leaves there.
class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv-diag-XXXXXX";
        // mkdtemp writes the chosen name over the Xs, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fresh_compiler_state();
    }
    void TearDown() override {
        fresh_compiler_state();
        fs::remove_all(dir);
        set_platform(Build::windows);
    }

    // What `write` puts into file number fn, as read back from the file.
    template <class Write>
    std::string written_by(Write write) {
        std::string path = dir + "/out.txt";
        int32_t fn = open_program_file(path, "w");
        // Numbers 0 to 2 belong to the standard streams.
        EXPECT_GE(fn, 3);
        write(fn);
        // Closed before reading, so that buffered text has reached the file. Mode w empties the
        // file on opening, which lets a test call this repeatedly.
        close_file(fn);
        return read_file(path);
    }

    // The current line as the scanner leaves it: file 1 open at line n.
    void at_line(const std::string& file, int32_t n, std::string text, int32_t pos) {
        compiler.source.source_file_names.assign(1, file);
        // File numbers start at 1, so file 1 is element 0 of the name list.
        compiler.source.active_file = 1;
        compiler.source.line_in_file = n;
        compiler.source.line_text = std::move(text);
        compiler.source.line_pos = pos;
    }

    // Death-test child set-up: the scratch directory is current, standard input
    // is at its end and standard output counts as redirected.
    void in_child(Build build) {
        set_platform(build);
        // The codes 97 to 99 differ from the statuses the tests expect, so a failed set-up cannot
        // pass for the exit being tested. Standard error is left alone because the death test
        // matches it.
        if (chdir(dir.c_str()) != 0) std::_Exit(99);
        if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
        if (!std::freopen("/dev/null", "w", stdout)) std::_Exit(97);
        stdin_is_console = 0;
        stdout_is_console = 0;
    }

    std::string dir;
};

TEST_F(Diagnostics, WarningsKeepFirstIssuedOrderAndDropDuplicates) {
    Warning("x is never used");
    Warning("y is never used");
    Warning("x is never used");
    // Warnings are dropped when issued, not when shown: switching the option back on does not
    // bring z back.
    compiler.options.with_warning = 0;
    Warning("z is never used");  // switched off: not kept
    compiler.options.with_warning = 1;
    Warning("y is never used");
    const std::vector<std::string> expected = {"Warning: x is never used\n",
                                               "Warning: y is never used\n"};
    EXPECT_EQ(compiler.errors.pending_warnings, expected);
    int32_t count = 0;
    std::string text = written_by([&](int32_t fn) { count = ShowWarnings(fn); });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(text, "Warning: x is never used\nWarning: y is never used\n");
}

TEST_F(Diagnostics, WarningTextIsNeverAFormat) {
    Warning("100% sure %s %d %n");
    EXPECT_EQ(compiler.errors.pending_warnings.at(0), "Warning: 100% sure %s %d %n\n");
    // Per cent signs inside arguments are copied as they are; only the first argument is read as a
    // format.
    EXPECT_EQ(format_message("%s:%d - %s", "a%s.qvw", 7, "%d"), "a%s.qvw:7 - %d");
    std::string long_name(5000, 'n');
    // 5000 characters plus the two brackets, so a long argument is not cut to a fixed buffer.
    EXPECT_EQ(format_message("<%s>", long_name.c_str()).size(), 5002u);
}

TEST_F(Diagnostics, EchoSourceLinePutsTheCaretUnderTheCharacterBeforeThePosition) {
    struct Case { std::string line; int32_t pos; std::string expected; };
    // The position counts from 1. In the first case position 6 puts the caret under character 5,
    // after four spaces; position 1 has nothing before it and uses the first column. Tabs are
    // repeated as tabs so the caret lines up at any tab width, and a zero byte takes one space
    // without ending the line.
    const Case cases[] = {
        {"x = 1\n", 6, "x = 1\n    ^\n\n"},
        {"\t\tif x then\n", 5, "\t\tif x then\n\t\t ^\n\n"},
        {"y\n", 1, "y\n^\n\n"},
        {"y\n", 2, "y\n^\n\n"},
        {"\x1a\n", 2, "<end-of-file>\n^\n\n"},
        {std::string("a\0b\tc\n", 6), 6, std::string("a\0b\tc\n", 6) + "   \t^\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        at_line("prog.qvw", 3, c.line, c.pos);
        EXPECT_EQ(written_by([](int32_t fn) { EchoSourceLine(fn); }), c.expected);
    }
    // Without a file there is no line to show, so nothing is written.
    compiler.source.source_file_names.clear();
    EXPECT_EQ(written_by([](int32_t fn) { EchoSourceLine(fn); }), "");
}

TEST_F(Diagnostics, CompileErrorReportOnScreenAndInTheErrorFile) {
    Warning("x is never used");
    at_line("prog.qv", 12, "\tputs(1, x y)\n", 13);
    const std::string report = "prog.qv:12\nSyntax error - expected to see possibly ')', not a variable\n";
    // Position 13 follows the y, character 12: the tab is repeated, then ten spaces lead to the
    // caret.
    const std::string echo = "\tputs(1, x y)\n\t          ^\n\n";
    const std::string warnings = "Warning: x is never used\n";
    EXPECT_EXIT(
        {
            in_child(Build::dos);
            CompileErr("Syntax error - expected to see possibly ')', not a variable");
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(report + echo + warnings));
    // The file gets one more line feed than the screen.
    EXPECT_EQ(read_file(dir + "/qv.err"), report + echo + warnings + "\n");
}

TEST_F(Diagnostics, CompileErrorInQvwPausesAfterTheWarnings) {
    at_line("prog.qvw", 1, "abc\n", 2);
    const std::string report = "prog.qvw:1\nabc has not been declared\n";
    EXPECT_EXIT(
        {
            in_child(Build::windows);
            CompileErr("abc has not been declared");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq(report + "abc\n^\n\n" + "\nPress Enter\n"));
    // The prompt belongs to the screen only; the file ends with the extra line feed instead.
    EXPECT_EQ(read_file(dir + "/qv.err"), report + "abc\n^\n\n\n");
}

TEST_F(Diagnostics, CompileErrorCutsALongFileNameAndReplacesAnOldErrorFile) {
    std::string name(150, 'd');
    name += ".qv";
    at_line(name, 4, "\x1a\n", 1);
    // The old file is longer than the new report, so any of it left behind would show in the
    // comparison below.
    std::ofstream(dir + "/qv.err") << std::string(3000, 'o');
    // Only the first 99 of the name's 153 characters are printed, which also drops the extension.
    const std::string report = name.substr(0, 99) + ":4\nend of file reached\n";
    EXPECT_EXIT(
        {
            in_child(Build::dos);
            CompileErr("end of file reached");
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(report + "<end-of-file>\n^\n\n"));
    EXPECT_EQ(read_file(dir + "/qv.err"), report + "<end-of-file>\n^\n\n\n");
}

TEST_F(Diagnostics, CompileErrorBeforeAnyFileIsTheMessageAlone) {
    EXPECT_EXIT(
        {
            in_child(Build::dos);
            CompileErr("no file yet");
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(std::string("no file yet")));
    // With no file there is neither a place nor an echo, and the line feed at the end appears only
    // in the file.
    EXPECT_EQ(read_file(dir + "/qv.err"), "no file yet\n");
}

TEST_F(Diagnostics, AnErrorFileThatCannotBeCreatedEndsTheRunAtOnce) {
    Warning("x is never used");
    at_line("prog.qvw", 2, "x\n", 2);
    fs::create_directory(dir + "/qv.err");  // a directory cannot be opened for writing
    for (Build build : {Build::windows, Build::dos}) {
        // The pending warning is not shown and there is no pause, even in the windows build: this
        // message replaces the whole report.
        EXPECT_EXIT(
            {
                in_child(build);
                CompileErr("some error");
            },
            ::testing::ExitedWithCode(1),
            ::testing::Eq(std::string("Can't create error message file: qv.err\n")));
    }
    EXPECT_TRUE(fs::is_directory(dir + "/qv.err"));
}

TEST_F(Diagnostics, InternalErrorPausesInBothBuildsAndWritesNoFile) {
    at_line("lib.qvw", 8, "x\n", 1);
    compiler.source.source_file_names.assign({"prog.qvw", "lib.qvw"});
    // The place must come from the second name, which shows that the active file is looked up
    // rather than the first one taken.
    compiler.source.active_file = 2;
    Warning("not shown");
    for (Build build : {Build::windows, Build::dos}) {
        EXPECT_EXIT(
            {
                in_child(build);
                InternalErr("unknown opcode: 999");
            },
            ::testing::ExitedWithCode(1),
            ::testing::Eq(std::string(
                "Internal Error at lib.qvw:8 - unknown opcode: 999\n\nPress Enter\n")));
    }
    EXPECT_FALSE(fs::exists(dir + "/qv.err"));
}

TEST_F(Diagnostics, CleanupShowsWarningsAndOnlyQvwPauses) {
    struct Case { Build build; bool warn; int32_t status; std::string err; };
    const Case cases[] = {
        {Build::windows, true, 0, "Warning: w\n\nPress Enter\n"},
        {Build::dos, true, 0, "Warning: w\n"},
        {Build::windows, false, 0, ""},
        {Build::windows, false, 1, ""},  // an empty answer at the prompt: no pause
        {Build::dos, false, 1, ""},
    };
    for (const Case& c : cases) {
        // Without this, the warning of an earlier case would still be pending in the cases that
        // expect no output.
        fresh_compiler_state();
        if (c.warn) Warning("w");
        EXPECT_EXIT(
            {
                in_child(c.build);
                Cleanup(c.status);
            },
            ::testing::ExitedWithCode(c.status), ::testing::Eq(c.err));
    }
}

}  // namespace
