// Wildcard matching of texts and file names, the sorted directory listing,
// and the directory walk over a small tree in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "library/wildcards.h"
#include "runtime/fatal.h"
#include "runtime/routine_registry.h"
#include "tests/unit/runtime/child_process.h"
#include "tests/unit/runtime/print_test_support.h"

using print_test::D;
using print_test::S;
using print_test::T;

namespace {

// Builds both texts, matches them and drops both, since wildcard_match leaves its arguments with
// the caller. The table below can then use plain C strings.
int32_t matches(const std::string& pattern, const std::string& text) {
    object p = T(pattern), s = T(text);
    int32_t r = wildcard_match(p, s);
    drop_reference(p);
    drop_reference(s);
    return r;
}

TEST(WildcardMatch, MatchesTheWholeTextAgainstTheWholePattern) {
    struct Case { const char* pattern; const char* text; int32_t result; };
    const Case cases[] = {
        {"a*b*c", "axbyc", 1},
        {"a*b*c", "axbycx", 0},  // the last chunk must end the text
        {"a*b*c", "abc", 1},
        {"*", "", 1},
        {"*", "anything", 1},
        {"", "", 1},
        {"", "a", 0},
        {"a?", "a", 0},
        {"a?", "ab", 1},
        {"?", "", 0},
        {"*?", "", 0},
        {"*?", "a", 1},
        {"a**b", "ab", 1},
        {"*.txt", "readme.txt", 1},
        {"*.TXT", "readme.txt", 0},  // case counts
        {"abc", "abcd", 0},
        {"abcd", "abc", 0},
        {"*ab", "aab", 1},
        // A '*' of the text is an ordinary element; the pattern's '*' stays a wildcard.
        {"a*", "a*b", 1},
        {"a*c", "a*bc", 1},
        {"*", "*", 1},
        {"a?c", "a*c", 1},
        {"a*c", "a*b", 0},
    };
    // The pattern and text are printed on failure because the cases share one line of code.
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.pattern, c.text), c.result) << c.pattern << " / " << c.text;
}

TEST(WildcardMatch, AnAtomIsASequenceOfOneElement) {
    EXPECT_EQ(wildcard_match('a', 'a'), 1);
    // The atom '*' acts as a wildcard, just as it does inside a sequence.
    EXPECT_EQ(wildcard_match('*', 'x'), 1);
    object ab = T("ab");
    // The text has two elements and the pattern one, so the match fails although the first
    // elements agree.
    EXPECT_EQ(wildcard_match('a', ab), 0);
    drop_reference(ab);
}

TEST(WildcardMatch, ElementsCompareByValue) {
    // Patterns need not be texts. Here 1 matches 1.0, the '*' takes both nines, and the nested {2}
    // equals {2.0}.
    object pattern = S({1, '*', S({2})});
    object text = S({D(1.0), 9, 9, S({D(2.0)})});
    EXPECT_EQ(wildcard_match(pattern, text), 1);
    drop_reference(pattern);
    drop_reference(text);
}

TEST(WildcardFile, IgnoresCaseAndImpliesADot) {
    struct Case { const char* pattern; const char* name; int32_t result; };
    // A name without a dot is matched as if it ended in one, so "*.*" and "*." accept README.
    // "*.txt" still refuses readme, as nothing follows the implied dot.
    const Case cases[] = {
        {"*.TXT", "readme.txt", 1},
        {"*.*", "README", 1},
        {"*.", "README", 1},
        {"*.txt", "readme", 0},
        {"R?ADME", "readme", 1},
        {"*.c", "x.C", 1},
        {"a*.q?w", "Alpha.QVW", 1},
    };
    for (const Case& c : cases) {
        object p = T(c.pattern), n = T(c.name);
        EXPECT_EQ(wildcard_file(p, n), c.result) << c.pattern << " / " << c.name;
        drop_reference(p);
        drop_reference(n);
    }
}

TEST(MatchAnyChar, FindsThePatternWithQuestionMarksMatchingAnything) {
    // Positions count from 1 and 0 means not found. For "?d" in "abcd" the match starts at the c,
    // position 3. A pattern longer than the text gives 0.
    struct Case { const char* pattern; const char* text; int32_t position; };
    const Case cases[] = {
        {"b?", "abcd", 2}, {"zz", "abcd", 0}, {"cd", "abcd", 3}, {"?d", "abcd", 3},
        {"?", "", 0},      {"????", "abc", 0}, {"a?c", "xxabc", 3},
    };
    for (const Case& c : cases) {
        object p = T(c.pattern), s = T(c.text);
        EXPECT_EQ(match_any_char(p, s), c.position) << c.pattern << " / " << c.text;
        drop_reference(p);
        drop_reference(s);
    }
}

// ---- directories -------------------------------------------------------------------

std::vector<std::string> visits;
// The walk calls visit with a path and an entry only, so the tests steer it through these globals.
// SetUp resets them before each test.
std::string name_to_stop_at, name_to_remove;
object stop_result = 0;

// Takes each element as one character, so it suits sequences of character codes only.
std::string text_of(object x) {
    std::string s;
    for (int32_t i = 1; i <= sequence_length(x); ++i) s += static_cast<char>(elements(as_sequence(x))[i]);
    return s;
}

// Records "path|name"; stops with stop_result at name_to_stop_at; removes the
// directory name_to_remove when it is seen, before the walk can go into it.
object visit(object path, object entry) {
    // The name is the first element of a directory entry.
    std::string p = text_of(path), name = text_of(elements(as_sequence(entry))[1]);
    visits.push_back(p + "|" + name);
    if (name == name_to_remove) {
        // The walk joins directories with backslashes, while rmdir needs slashes. rmdir also
        // removes only an empty directory, so a test has to empty it beforehand.
        std::string host = p + "/" + name;
        for (char& c : host)
            if (c == '\\') c = '/';
        rmdir(host.c_str());
    }
    if (name == name_to_stop_at) {
        // The walk receives a reference of its own, and stop_result keeps the one it has.
        add_reference(stop_result);
        return stop_result;
    }
    // Zero tells the walk to go on.
    return 0;
}

// visit has id 0, the id that walk() passes. Id 1 is the end row, which the test of bad arguments
// uses as an invalid id.
const compiled_routine_row WALK_ROUTINES[] = {
    {"visit", routine_code(visit), 10, -1, 2},
    END_ROUTINE_ROW,
};

// root/ a/ sub/ y.txt, a/ x.txt, b.txt, link -> a
class DirectoryWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before they are replaced, so that TearDown can restore what was there.
        saved_routines_ = compiled_routine_table;
        saved_namespaces_ = compiled_namespace_table;
        set_compiled_routine_tables(WALK_ROUTINES, nullptr);
        root_ = make_scratch_dir();
        // Each directory has to exist before anything is made inside it.
        ASSERT_EQ(mkdir((root_ + "/a").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root_ + "/a/sub").c_str(), 0755), 0);
        write_file(root_ + "/a/sub/y.txt", "y");
        write_file(root_ + "/a/x.txt", "x");
        write_file(root_ + "/b.txt", "b");
        // The target is relative to the link's own directory, so the link leads to root's a, a
        // directory the walk could enter if it followed links.
        ASSERT_EQ(symlink("a", (root_ + "/link").c_str()), 0);
        visits.clear();
        name_to_stop_at.clear();
        name_to_remove.clear();
        stop_result = 0;
        char cwd[PATH_MAX];
        // Remembered so that TearDown can leave the scratch directory; if it cannot be read, "/"
        // takes its place.
        old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(chdir(root_.c_str()), 0);
        quiet_exit = 1;
    }
    void TearDown() override {
        quiet_exit = 0;
        set_compiled_routine_tables(saved_routines_, saved_namespaces_);
        ASSERT_EQ(chdir(old_dir_.c_str()), 0);
    }
    // Runs the walk with visit as its routine and passes on its result. The path is dropped only
    // after the walk is over.
    object walk(const std::string& path, object subdirectories) {
        object p = T(path);
        object r = walk_dir(p, 0, subdirectories);
        drop_reference(p);
        return r;
    }
    const compiled_routine_row* saved_routines_;
    const compiled_namespace_row* saved_namespaces_;
    std::string old_dir_, root_;
};

TEST_F(DirectoryWalk, SortedDirListsTheEntriesInOrderOrGivesMinusOne) {
    object path = T(root_);
    object listing = sorted_dir(path);
    // A directory that cannot be read gives an atom, so the kind is checked before the elements
    // are read.
    ASSERT_TRUE(is_sequence(listing));
    std::vector<std::string> names;
    for (int32_t i = 1; i <= sequence_length(listing); ++i)
        names.push_back(text_of(elements(as_sequence(elements(as_sequence(listing))[i]))[1]));
    // The listing includes "." and "..", which the walk below does not hand to its routine.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a", "b.txt", "link"}));
    drop_reference(listing);
    drop_reference(path);
    object missing = T(root_ + "/none");
    EXPECT_EQ(sorted_dir(missing), -1);
    drop_reference(missing);
}

TEST_F(DirectoryWalk, VisitsEachDirectoryBeforeItsContentsAndDoesNotFollowLinks) {
    EXPECT_EQ(walk(root_, 1), 0);
    const std::string r = root_;
    // Directory a is reported, then everything under it, and only then b.txt. The link is reported
    // as an entry but nothing below it is. Deeper paths show the backslash that the walk puts
    // between directories.
    EXPECT_EQ(visits, (std::vector<std::string>{r + "|a", r + "\\a|sub", r + "\\a\\sub|y.txt", r + "\\a|x.txt",
                                                r + "|b.txt", r + "|link"}));
}

TEST_F(DirectoryWalk, WithoutSubdirectoriesOnlyTheTopLevelIsSeen) {
    EXPECT_EQ(walk(root_ + "\\  \\", 0), 0);  // trailing blanks and backslashes go
    // The reported path is root_ itself, without the trailing characters. Directory a is still
    // reported, but not its contents.
    EXPECT_EQ(visits, (std::vector<std::string>{root_ + "|a", root_ + "|b.txt", root_ + "|link"}));
}

TEST_F(DirectoryWalk, APathThatCannotBeReadGivesMinusOne) {
    EXPECT_EQ(walk(root_ + "/none", 1), -1);
    // The routine must not have been called at all, so -1 comes from the walk itself.
    EXPECT_TRUE(visits.empty());
}

TEST_F(DirectoryWalk, TheFirstNonZeroResultEndsTheWalk) {
    name_to_stop_at = "x.txt";
    stop_result = 7;
    EXPECT_EQ(walk(root_, 1), 7);
    EXPECT_EQ(visits.back(), root_ + "\\a|x.txt");
    // The four are a, sub, y.txt and x.txt; b.txt and link are never reached.
    EXPECT_EQ(visits.size(), 4u);
}

TEST_F(DirectoryWalk, AMinusOneOfTheRoutineInsideASubdirectoryEndsTheWalkToo) {
    name_to_stop_at = "y.txt";
    // The walk also gives -1 for a directory it cannot read, and below the top level it passes
    // over such a directory. The routine's own -1 must not be mistaken for that and has to end
    // everything.
    stop_result = -1;
    EXPECT_EQ(walk(root_, 1), -1);
    EXPECT_EQ(visits.back(), root_ + "\\a\\sub|y.txt");
    // These are a, sub and y.txt. The walk does not go back to x.txt.
    EXPECT_EQ(visits.size(), 3u);
}

TEST_F(DirectoryWalk, ASubdirectoryThatCannotBeReadIsPassedOver) {
    // visit can remove sub only when it is empty.
    ASSERT_EQ(unlink((root_ + "/a/sub/y.txt").c_str()), 0);
    name_to_remove = "sub";  // gone by the time the walk would list it
    EXPECT_EQ(walk(root_, 1), 0);
    // sub is reported, as it still existed when a was listed. The failure to read it costs nothing
    // else: x.txt follows and the result is 0.
    EXPECT_EQ(visits, (std::vector<std::string>{root_ + "|a", root_ + "\\a|sub", root_ + "\\a|x.txt",
                                                root_ + "|b.txt", root_ + "|link"}));
}

TEST_F(DirectoryWalk, BadArgumentsAreRefused) {
    object path = T(root_);
    EXPECT_FATAL(walk_dir(5, 0, 1), "argument to walk_dir must be a sequence");
    EXPECT_FATAL(walk_dir(path, 1, 1), "walk_dir: invalid routine id");
    // Any atom would do as the flag; the empty sequence is refused.
    EXPECT_FATAL(walk_dir(path, 0, S({})), "walk_dir: the subdirectories flag must be an atom");
    drop_reference(path);
}

}  // namespace
