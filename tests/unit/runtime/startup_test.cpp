// Run-time start-up, the command-line splitter and the saved command line.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/system_services.h"
#include "tests/unit/runtime/child_process.h"

namespace {

// Checks how the runtime splits a command line into words, keeps the process's own arguments and
// starts up. The splitter tests go through split(), which hands split_command_line a writable copy
// and turns its null-ended word array into strings. The saved-argument tests fill the global
// saved_args and saved_arg_count through save_command_line and read them back with
// command_line_value. Start-up is tested in a child process, because init_runtime changes state
// that the whole process shares.
std::string own_module_name() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "QVW.EXE";
}

// The count goes both ways: on entry it asks for room at the front for the module name (0 for
// none, 1 for one), on return it holds the number of words. The words are copied into strings
// before free_command_words releases them, so the result outlives the array.
std::vector<std::string> split(const std::string& line, int32_t count_in, int32_t* count_out = nullptr) {
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    int32_t count = count_in;
    char** words = split_command_line(text.data(), &count);
    std::vector<std::string> result;
    for (int32_t i = 0; words[i] != nullptr; ++i) result.emplace_back(words[i]);
    EXPECT_EQ(static_cast<size_t>(count), result.size());  // the count matches the null end
    if (count_out) *count_out = count;
    free_command_words(words);
    return result;
}

using Words = std::vector<std::string>;

// A count of 0 keeps the module name out, so the lists hold just the words of the text. A closing
// quote ends its word even with no blank after it, which is why three quotes in a row give two
// empty words: the first pair makes one, and the third quote opens another that ends with the
// text.
TEST(SplitCommandLine, SplitsAtBlanksAndKeepsQuotedGroups) {
    struct Case { const char* line; Words words; };
    const Case cases[] = {
        {"", {}},
        {"   \t\n ", {}},
        {"a", {"a"}},
        {"prog.qvw one  two", {"prog.qvw", "one", "two"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"  lead trail  ", {"lead", "trail"}},
        {"\"two words\" next", {"two words", "next"}},      // the quotes go, the blank stays
        {"ab\"cd", {"ab\"cd"}},                             // a quote inside a word is a character
        {"ab\"cd ef\"", {"ab\"cd", "ef\""}},
        {"\"ab\"cd", {"ab", "cd"}},                         // text right after the closing quote
        {"\"\"", {""}},                                     // two quotes: an empty word
        {"a \"\" b", {"a", "", "b"}},
        {"\"\"\"\"", {"", ""}},
        {"\"open to the end", {"open to the end"}},         // a quote left open
        {"x \"", {"x", ""}},
        {"\"\"\"", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(split(c.line, 0), c.words);
    }
}

TEST(SplitCommandLine, HasRoomForTheMostWordsATextCanHold) {
    // "a a a" and runs of empty quoted words hold the most words per
    // character; with the module name and the null pointer "a a a" fills the
    // word array exactly. ASan sees any write past it.
    for (int n : {1, 2, 3, 50, 501}) {
        std::string letters, quotes;
        // The comma operator lets one statement grow both strings on every pass. For n = 2 they
        // become "a a " and four quotes, and the next line drops the trailing blank.
        for (int i = 0; i < n; ++i) letters += "a ", quotes += "\"\"";
        letters.pop_back();
        for (const std::string& line : {letters, quotes, quotes + "\""}) {
            SCOPED_TRACE(line.size());
            int32_t count = 0;
            split(line, 1, &count);
            // One is added for the module name, and one more for the unpaired quote at the end of
            // the third line. With n = 2 the counts are 3, 3 and 4. The check of the last
            // character is needed because the letters line has an odd length too (2n - 1).
            EXPECT_EQ(count, n + 1 + (line.size() % 2 == 1 && line.back() == '"' ? 1 : 0));
        }
    }
}

TEST(SplitCommandLine, PutsTheModuleFileNameFirstOnlyInTheWindowsBuild) {
    EXPECT_EQ(split("   ", 1), Words{own_module_name()});
    EXPECT_EQ(split("prog.qvw one", 1), (Words{own_module_name(), "prog.qvw", "one"}));
    // The platform setting outlasts the test, so the DOS result is kept in a variable and the
    // Windows build is put back before anything is checked.
    set_platform(Build::dos);
    Words dos_words = split("prog.qv one", 1);
    set_platform(Build::windows);
    EXPECT_EQ(dos_words, (Words{"prog.qv", "one"}));
}

class SavedCommandLine : public ::testing::Test {
  protected:
    // The tests save pointers to their own local arrays, which are gone once the test body
    // returns. Clearing both globals keeps a later test from following them.
    void TearDown() override {
        saved_args = nullptr;
        saved_arg_count = 0;
    }
};

TEST_F(SavedCommandLine, HoldsTheInterpretersPathTwiceThenTheArguments) {
    char exe[] = "/opt/tv/qvw", prog[] = "prog.qvw", one[] = "one";
    char* argv[] = {exe, prog, one, nullptr};
    save_command_line(3, argv);
    ASSERT_EQ(saved_arg_count, 4);
    // Both sides are char pointers, so this compares addresses and not texts.
    EXPECT_EQ(saved_args[0], exe);  // the texts are not copied
    EXPECT_EQ(saved_args[1], exe);
    EXPECT_EQ(saved_args[3], one);

    object value = command_line_value();
    ASSERT_TRUE(is_sequence(value));
    ASSERT_EQ(sequence_length(value), 4);
    const char* expected[] = {"/opt/tv/qvw", "/opt/tv/qvw", "prog.qvw", "one"};
    // Sequence elements are numbered from 1, hence the i + 1 against the zero-based expected
    // array.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(object_text(elements(as_sequence(value))[i + 1]), expected[i]);

    // The first sequence is still held here, so its storage cannot be reused and the two objects
    // must differ.
    object again = command_line_value();  // a fresh sequence on every call
    EXPECT_NE(again, value);
    drop_reference(value);
    drop_reference(again);
}

TEST_F(SavedCommandLine, OnlyTheInterpreterGivesItsPathTwice) {
    char exe[] = "qvw";
    char* argv[] = {exe, nullptr};
    save_command_line(1, argv);
    object value = command_line_value();
    ASSERT_EQ(sequence_length(value), 2);
    EXPECT_EQ(object_text(elements(as_sequence(value))[2]), "qvw");
    drop_reference(value);
}

// With argc 0 there is no path to double, yet the sequence still has two elements, so a program
// that reads the first one finds an empty text.
TEST_F(SavedCommandLine, AProcessStartedWithoutArgv0GetsAnEmptyName) {
    char* argv[] = {nullptr};
    save_command_line(0, argv);
    object value = command_line_value();
    ASSERT_EQ(sequence_length(value), 2);
    EXPECT_EQ(object_text(elements(as_sequence(value))[1]), "");
    drop_reference(value);
}

object start_probe() { return 1; }
// The end row closes the table and is not counted: init_runtime is expected to find one routine
// here.
const compiled_routine_row START_ROUTINES[] = {
    {"probe", routine_code(start_probe), 1, 14, 0},
    END_ROUTINE_ROW,
};

TEST(InitRuntime, StartsEveryPieceAndKeepsTheTables) {
    std::string dir = make_scratch_dir();
    // The child reports through its exit status: 0 when every condition held, 2 when one failed.
    // In the file table the three standard streams take entries 0 to 2, and entries 3 and 24 are
    // checked to be unused.
    EXPECT_CHILD_EXIT(dir, 0, {
        init_runtime(START_ROUTINES, nullptr, 1000);
        bool ok = compiled_routine_table == START_ROUTINES && compiled_routine_count == 1 &&
                  clocks_per_second == 1000 && runtime_stdin == stdin &&
                  library_crash_file != nullptr && std::string(library_crash_file) == "qv.err" &&
                  file_table[0].stream == stdin && file_table[0].mode == MODE_READ &&
                  file_table[1].stream == stdout && file_table[1].mode == MODE_WRITE &&
                  file_table[2].stream == stderr && file_table[2].mode == MODE_WRITE &&
                  file_table[3].mode == 0 && file_table[24].mode == 0 && elapsed_time() < 5.0;
        std::exit(ok ? 0 : 2);
    });
}

}  // namespace
