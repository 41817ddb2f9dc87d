// The trace file: its 79-byte records, the ring of 500 entries with its end
// block, and STARTLINE, which costs nothing while tracing is off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "executor/trace_file.h"
#include "frontend/source_lines.h"
#include "runtime/files.h"
#include "runtime/sequence_ops.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs every test inside a scratch directory of its own, because ctrace.out is created by a
// relative name and so lands in the current directory.
class TraceFileTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's directory.
        dir = fs::path(::testing::TempDir()) / ("trace_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_dir = fs::current_path();
        fs::current_path(dir);
        // File numbers count from 1 here. Both names carry a directory, one with backslashes and
        // one with a slash, and the records must show only the last part: prog.qvw and util.e.
        source_file_names = {"C:\\work\\prog.qvw", "lib/util.e"};
    }
    void TearDown() override {
        reset_executor();  // closes the trace file before its directory goes
        // The old directory has to be current again before the scratch one is removed, or later
        // tests would start in a directory that is gone.
        fs::current_path(old_dir);
        fs::remove_all(dir);
        ExecTest::TearDown();
    }

    // One line record of `file`, line `line`, with its text kept as tracing
    // keeps it (a profile line keeps its counter slot before the text).
    void add_line(int32_t file, int32_t line, const std::string& text, int32_t options = LINE_OPT_TRACE) {
        std::string stored = text + "\n";
        if (options & (LINE_OPT_PROFILE | LINE_OPT_PROFILE_TIME)) stored = std::string(4, '\0') + stored;
        source_lines.push_back({{StoreLineText(stored), line, file, options}, 0});
    }

    // Splits the trace file into its records without their line ends. The executor may still hold
    // the file open, so this also relies on each entry having reached the disk. Binary mode keeps
    // the "\r\n" that is checked here.
    std::vector<std::string> records() {
        std::ifstream in(dir / "ctrace.out", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string bytes = all.str();
        EXPECT_EQ(bytes.size() % 79, 0u);
        std::vector<std::string> out;
        for (size_t at = 0; at + 79 <= bytes.size(); at += 79) {
            std::string r = bytes.substr(at, 79);
            EXPECT_EQ(r.substr(77), "\r\n") << "record " << out.size() + 1;
            out.push_back(r.substr(0, 77));
        }
        return out;
    }

    static std::string padded(const std::string& text) {
        return text.size() >= 77 ? text.substr(0, 77) : text + std::string(77 - text.size(), ' ');
    }
    static std::string blank() { return std::string(77, ' '); }

    fs::path dir, old_dir;
};

// Three entries plus the five records of the end block make eight. In the third, "prog.qvw:3", the
// tab and "x = " take 15 characters, which leaves room for 62 of the 100 y's.
TEST_F(TraceFileTest, ThreeLinesGiveEightRecordsEndingInTheEndBlock) {
    std::string long_text = "x = " + std::string(100, 'y');
    add_line(1, 1, "integer x");
    add_line(2, 12, "\tx = 3  -- a tab kept");
    add_line(1, 3, long_text);
    for (int32_t line = 1; line <= 3; ++line) write_trace_entry(line);
    std::vector<std::string> r = records();
    std::vector<std::string> expected = {
        padded("prog.qvw:1\tinteger x"),
        padded("util.e:12\t\tx = 3  -- a tab kept"),
        padded("prog.qvw:3\t" + long_text),  // cut to 77
        blank(),
        padded("=== THE END ==="),
        blank(), blank(), blank()};
    EXPECT_EQ(r, expected);
}

TEST_F(TraceFileTest, SixHundredLinesWrapTheRingAfterFiveHundred) {
    for (int32_t i = 1; i <= 600; ++i) add_line(1, i, "line " + std::to_string(i));
    for (int32_t i = 1; i <= 600; ++i) write_trace_entry(i);
    std::vector<std::string> r = records();
    ASSERT_EQ(r.size(), 504u);
    auto entry = [&](int32_t i) { return padded("prog.qvw:" + std::to_string(i) + "\tline " + std::to_string(i)); };
    for (int32_t k = 1; k <= 101; ++k) EXPECT_EQ(r[k - 1], entry(499 + k)) << "record " << k;
    EXPECT_EQ(r[101], blank());
    EXPECT_EQ(r[102], padded("=== THE END ==="));
    for (int32_t k = 104; k <= 106; ++k) EXPECT_EQ(r[k - 1], blank()) << "record " << k;
    for (int32_t k = 107; k <= 499; ++k) EXPECT_EQ(r[k - 1], entry(k)) << "record " << k;
    for (int32_t k = 500; k <= 504; ++k) EXPECT_EQ(r[k - 1], blank()) << "record " << k;
    EXPECT_EQ(executor.ctrace_entries, 100);
}

TEST_F(TraceFileTest, StartlineRecordsOnlyWhileTracingIsOnAndResumesInPlace) {
    add_line(1, 1, "first");
    add_line(1, 2, "second", LINE_OPT_PROFILE);  // a profile line keeps no text to show
    add_line(1, 3, "third");
    symbol_t x = var("x");
    symbol_t one = integer(1);
    // trace off: STARTLINE only steps over its two words.
    run({STARTLINE, 1, ASSIGN, one, x, RETURNT});
    EXPECT_INTEGER(value(x), 1);
    EXPECT_FALSE(fs::exists(dir / "ctrace.out"));

    executor.trace_mode = 1;
    run({STARTLINE, 1, STARTLINE, 2, RETURNT});
    executor.trace_mode = 0;
    run({STARTLINE, 3, RETURNT});
    // Any non-zero mode tried here, 1 or 7, turns recording on.
    executor.trace_mode = 7;
    run({STARTLINE, 3, RETURNT});
    std::vector<std::string> r = records();
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], padded("prog.qvw:1\tfirst"));
    EXPECT_EQ(r[1], padded("prog.qvw:2\t"));
    EXPECT_EQ(r[2], padded("prog.qvw:3\tthird"));
    EXPECT_EQ(r[4], padded("=== THE END ==="));
}

TEST_F(TraceFileTest, TheFileIsNotAFileOfTheProgram) {
    add_line(1, 1, "first");
    write_trace_entry(1);
    // The trace file is open at this point, yet no slot from 3 up may be marked as in use.
    for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn) EXPECT_EQ(file_table[fn].mode, 0) << fn;
    // So a program's open gets slot 3 and closing it leaves the trace alone.
    object name = sequence_from_text("other.txt"), mode = sequence_from_text("w");
    object fn = open_file(name, mode);
    EXPECT_EQ(fn, 3);
    close_file(fn);
    drop_reference(name);
    drop_reference(mode);
    write_trace_entry(1);
    // Two entries and the end block: the second write still worked after the program closed its
    // own file.
    EXPECT_EQ(records().size(), 7u);
}

// The failure ends the process, so it happens in a child, which inherits the scratch directory and
// the line added here. The file is opened by the first traced line, not at start-up.
TEST_F(TraceFileTest, AFileThatCannotBeCreatedIsARunTimeError) {
    add_line(1, 1, "first");
    fs::create_directory(dir / "ctrace.out");  // a directory of that name cannot be opened
    EXPECT_EXIT(
        {
            prepare_fatal_path();
            executor.trace_mode = 1;
            run({STARTLINE, 1, RETURNT});
        },
        ::testing::ExitedWithCode(1), "Couldn't open ctrace.out");
}

}  // namespace
