// The built-ins that reach outside the program, run through the dispatch
// loop: open, close, gets, getc, puts, print, printf and sprintf on a scratch
// file, system and system_exec, abort, and pixel and get_pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/unit/executor/exec_fixture.h"

namespace {

class BuiltinIoTest : public ExecTest {
protected:
    // The text goes through a C string, so it would end at an embedded zero character.
    symbol_t text(const std::string& s) { return constant(sequence_from_text(s.c_str())); }
    symbol_t seq(std::initializer_list<object> items) { return constant(make_sequence(items)); }
    // The name is appended directly, which works because gtest's TempDir ends with a separator.
    static std::string scratch(const char* name) { return ::testing::TempDir() + name; }
    static std::string contents(const std::string& path) {
        // Binary mode keeps line ends unconverted, so the comparison is exact. A file that cannot
        // be opened gives an empty string, which then fails the comparison instead of stopping the
        // test.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The Windows build's fatal path without its pause before exit.
    static void windows_fatal_path() {
        set_platform(Build::windows);
        // Set beside the platform because the child process has nobody to press a key; the pause
        // would keep the exit test waiting.
        quiet_exit = 1;
        set_crash_file_name((::testing::TempDir() + "builtins_io_crash.err").c_str());
    }
    static std::string as_text(object x) {
        std::string s;
        const sequence_block* b = as_sequence(x);
        // Elements run from 1 to length. Each must be an integer character code, since a nested
        // sequence or a boxed double would be cut down to a meaningless char.
        for (int32_t i = 1; i <= b->length; ++i) s += static_cast<char>(elements(b)[i]);
        return s;
    }
};

TEST_F(BuiltinIoTest, WritesAFileAndReadsItBack) {
    const std::string path = scratch("builtins_io_round_trip.txt");
    std::remove(path.c_str());
    symbol_t name = text(path), w = text("w"), r = text("r");
    symbol_t fn = var("fn"), line1 = var("line1"), c = var("c"), line2 = var("line2"), line3 = var("line3"),
             last = var("last"), past = var("past"), end_c = var("end_c"), missing = var("missing");
    // User texts that look like formats are written as they are.
    symbol_t percent_text = text("100%d %s\n");
    symbol_t printed = constant(make_sequence({box_double(1.5), -2, make_sequence({})}));
    // The values fill the format in order: 7, then 2.5 padded to five places as "  2.5", then
    // "ab", 255 as the upper-case FF and 8 as octal 10. The doubled percent sign takes no value
    // and prints one.
    symbol_t format = text("%d|%5.1f|%s|%x|%o%%\n");
    symbol_t values = constant(make_sequence({7, box_double(2.5), sequence_from_text("ab"), 255, 8}));
    // PUTS takes a single character as an integer as well as a text, and both newline and 'A' are
    // written that way.
    symbol_t one_char = integer('A'), newline = integer('\n');
    // The file is closed before it is opened again for reading, so the written text is complete by
    // then, and fn can take the new number. The reads then go through the file in order, each
    // starting where the one before it stopped.
    run({OPEN, name, w, fn,
         PUTS, fn, percent_text,
         PRINT, fn, printed,
         PUTS, fn, newline,
         PRINTF, fn, format, values,
         PUTS, fn, one_char,
         CLOSE, fn,
         OPEN, name, r, fn,
         GETS, fn, line1,
         GETC, fn, c,
         GETS, fn, line2,
         GETS, fn, line3,
         GETS, fn, last,
         GETS, fn, past,
         GETC, fn, end_c,
         CLOSE, fn,
         OPEN, text(scratch("builtins_io_no_such_dir/x")), r, missing,
         RETURNT});
    EXPECT_EQ(contents(path), "100%d %s\n{1.5,-2,{}}\n7|  2.5|ab|FF|10%\nA");
    EXPECT_EQ(as_text(value(line1)), "100%d %s\n");
    EXPECT_INTEGER(value(c), '{');
    // GETC has taken the opening brace, so this line begins after it: both calls share one
    // position in the file.
    EXPECT_EQ(as_text(value(line2)), "1.5,-2,{}}\n");
    EXPECT_EQ(as_text(value(line3)), "7|  2.5|ab|FF|10%\n");
    EXPECT_EQ(as_text(value(last)), "A");  // the last line has no newline
    // The end of the file gives the integer -1, not an empty text, so a program can tell it from a
    // line.
    EXPECT_INTEGER(value(past), -1);
    EXPECT_INTEGER(value(end_c), -1);
    // A file that cannot be opened is an ordinary result the program can test, unlike the bad mode
    // in the file error test, which ends the run.
    EXPECT_INTEGER(value(missing), -1);
    std::remove(path.c_str());
}

TEST_F(BuiltinIoTest, SprintfBuildsTheTextAndNeverTakesAValueAsTheFormat) {
    symbol_t a = temp(), b = temp(), d = temp();
    run({SPRINTF, text("%d %d"), integer(5), a,
         SPRINTF, text("[%s]"), constant(make_sequence({sequence_from_text("%d%s%%")})), b,
         SPRINTF, text("%s"), text("%x"), d,  // a text as the value: each character is an element
         RETURNT});
    // A single atom serves each %d in the format, so 5 appears twice. The sequence {5} at the end
    // of this test supplies one value for two places and is an error.
    EXPECT_EQ(as_text(value(a)), "5 5");
    // The percent signs came in as a value and stay as they are, including the doubled one; a
    // second pass over the result would have changed them.
    EXPECT_EQ(as_text(value(b)), "[%d%s%%]");
    EXPECT_EQ(as_text(value(d)), "%");  // %s takes the first element, the character %
    // The expected text is a regular expression, so its parentheses are escaped.
    EXPECT_EXIT((prepare_fatal_path(), run({SPRINTF, text("%d %d"), seq({5}), temp(), RETURNT})),
                ::testing::ExitedWithCode(1), "not enough values to print in sprintf\\(\\)");
}

TEST_F(BuiltinIoTest, FileErrorsComeFromTheFileTable) {
    const std::string path = scratch("builtins_io_write_only.txt");
    struct Case {
        std::vector<int32_t> code;  // without the final RETURNT
        const char* message;
    };
    symbol_t fn = var("fn"), t = temp();
    // Number 9 is a possible file number with no open file behind it, while 25 is outside the
    // accepted numbers, hence the two messages. The first row opens for writing and then reads,
    // and file 0 refuses output.
    const Case cases[] = {
        {{OPEN, text(path), text("w"), fn, GETC, fn, t}, "wrong file mode for attempted operation"},
        {{OPEN, text(path), text("rw"), fn}, "invalid open mode"},
        {{GETS, integer(9), t}, "file number 9 is not open"},
        {{CLOSE, integer(25)}, "bad file number \\(25\\)"},
        {{PUTS, integer(0), text("x")}, "wrong file mode for attempted operation"},
        {{PRINTF, integer(1), text("%d %d"), seq({5})}, "not enough values to print in printf\\(\\)"},
    };
    for (const Case& c : cases) {
        // The table is constant, so the final RETURNT is added to a copy.
        std::vector<int32_t> code = c.code;
        code.push_back(RETURNT);
        EXPECT_EXIT((prepare_fatal_path(), run(code)), ::testing::ExitedWithCode(1), c.message);
    }
    // The child process that ran the OPEN row created the file on disk, where it outlives the
    // child, so it is removed here.
    std::remove(path.c_str());
}

TEST_F(BuiltinIoTest, SystemRunsACommandAndSystemExecGivesTheExitCode) {
    const std::string path = scratch("builtins_io_system.txt");
    std::remove(path.c_str());
    symbol_t two = integer(2), ok = temp(), fails = temp(), status = temp(), absent = temp();
    // SYSTEM has no target word, so its effect is seen through the file it writes. The path is
    // quoted in case the scratch directory has a blank in its name.
    run({SYSTEM, text("echo ran > '" + path + "'"), two,
         SYSTEM_EXEC, text("true"), two, ok,
         SYSTEM_EXEC, text("false"), two, fails,
         SYSTEM_EXEC, text("sh -c \"exit 7\""), two, status,
         SYSTEM_EXEC, text("tv-no-such-program-anywhere"), two, absent,
         RETURNT});
    EXPECT_EQ(contents(path), "ran\n");
    EXPECT_INTEGER(value(ok), 0);
    EXPECT_INTEGER(value(fails), 1);
    EXPECT_INTEGER(value(status), 7);
    // A command that cannot be found gives -1, which keeps it apart from the exit codes 0, 1 and 7
    // above.
    EXPECT_INTEGER(value(absent), -1);
    std::remove(path.c_str());
    EXPECT_EXIT((prepare_fatal_path(), run({SYSTEM, integer(1), two, RETURNT})), ::testing::ExitedWithCode(1),
                "first argument of system\\(\\) must be a sequence");
}

TEST_F(BuiltinIoTest, AbortEndsWithItsStatusWithoutAPause) {
    // The Windows build: a pause would show "Press Enter" on standard error.
    set_platform(Build::windows);
    // The last argument is matched against standard error, and "^$" asks for no output at all,
    // neither a prompt nor a message.
    EXPECT_EXIT(run({ABORT, integer(2), RETURNT}), ::testing::ExitedWithCode(2), "^$");
    // A double status loses its fraction and is not rounded: 3.9 ends with 3.
    EXPECT_EXIT(run({ABORT, real(3.9), RETURNT}), ::testing::ExitedWithCode(3), "^$");
    EXPECT_EXIT(run({ABORT, integer(0), RETURNT}), ::testing::ExitedWithCode(0), "^$");
    // A sequence cannot be a status, so this goes down the fatal path and exits with 1, not with
    // the 2 inside it.
    EXPECT_EXIT((prepare_fatal_path(), run({ABORT, seq({2}), RETURNT})), ::testing::ExitedWithCode(1),
                "an integer was expected, not a sequence");
}

TEST_F(BuiltinIoTest, PixelsAreNotSupported) {
    // The platform name at the end of the message follows the build that is set: WIN32 here, DOS32
    // under prepare_fatal_path in the last check.
    EXPECT_EXIT((windows_fatal_path(), run({PIXEL, integer(1), seq({0, 0}), RETURNT})),
                ::testing::ExitedWithCode(1), "pixel\\(\\) is not supported in Tarvonia for WIN32");
    EXPECT_EXIT((windows_fatal_path(), run({GET_PIXEL, seq({0, 0}), temp(), RETURNT})),
                ::testing::ExitedWithCode(1),
                "get_pixel\\(\\) is not supported in Tarvonia for WIN32");
    EXPECT_EXIT((prepare_fatal_path(), run({PIXEL, integer(1), seq({0, 0}), RETURNT})),
                ::testing::ExitedWithCode(1), "pixel\\(\\) is not supported in Tarvonia for DOS32");
}

}  // namespace
