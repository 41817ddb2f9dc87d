// The main program file: default extensions, directory parts, the banner, the
// installation directory and the PATH search.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "driver/main_file.h"
#include "driver/startup_sequence.h"
#include "frontend/compiler_state.h"
#include "frontend/source_lines.h"
#include "runtime/files.h"
#include "runtime/platform.h"

namespace fs = std::filesystem;

namespace {

// Runs the body with one build's platform constants, then goes back to qvw's.
template <class Body>
void as_build(Build build, Body body) {
    // The platform constants are shared by the whole test program, so they are set before the body
    // reads them and put back afterwards. What comes back is windows, whatever was set before the
    // call. A failed ASSERT in a lambda body returns from that lambda alone, so the reset still
    // runs.
    set_platform(build);
    body();
    set_platform(Build::windows);
}

TEST(MainFile, DefaultExtensionOnlyWhenNoDotFollowsTheLastSeparator) {
    struct Case { const char* name; const char* qvw; const char* qv; };
    // A dot counts when it comes after the last separator, even as the first or last character:
    // ".hidden" and "prog." stay as they are. In "old.dir\prog" the dot belongs to the directory,
    // so the name still gets its extension. Both slash forms count as separators.
    const Case cases[] = {
        {"prog", "prog.qvw", "prog.qv"},
        {"prog.txt", "prog.txt", "prog.txt"},
        {"prog.", "prog.", "prog."},
        {"prog.qv", "prog.qv", "prog.qv"},
        {"old.dir\\prog", "old.dir\\prog.qvw", "old.dir\\prog.qv"},
        {"old.dir/prog", "old.dir/prog.qvw", "old.dir/prog.qv"},
        {"D:prog", "D:prog.qvw", "D:prog.qv"},
        {"a.b\\c.d\\e.x", "a.b\\c.d\\e.x", "a.b\\c.d\\e.x"},
        {".hidden", ".hidden", ".hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        as_build(Build::windows, [&] { EXPECT_EQ(with_default_extension(c.name), c.qvw); });
        as_build(Build::dos, [&] { EXPECT_EQ(with_default_extension(c.name), c.qv); });
    }
}

TEST(MainFile, DirectoryOfKeepsTheFinalSeparator) {
    struct Case { const char* path; const char* dir; };
    // The cut comes after the last separator of either kind, so "a\b/c" gives "a\b/". A drive
    // colon ends a directory part too: "D:prog.qvw" gives "D:", not "D:.\". With no separator, or
    // with an empty path, the result is ".\", so a file name can be appended directly.
    const Case cases[] = {
        {"D:\\work\\prog.qvw", "D:\\work\\"},
        {"prog.qvw", ".\\"},
        {"D:prog.qvw", "D:"},
        {"/tmp/x/prog.qvw", "/tmp/x/"},
        {"a\\b/c", "a\\b/"},
        {"\\", "\\"},
        {"", ".\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.dir) << c.path;
}

TEST(MainFile, BannerNamesThePlatformOnItsFirstLine) {
    auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        size_t from = 0;
        // Here from is the start of the line being read. Text after the last newline is not added
        // as a line but makes the check below fail: "a\nb" gives the one line "a" and leaves from
        // at 2, while the size is 3.
        for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
            lines.push_back(text.substr(from, nl - from));
        EXPECT_EQ(from, text.size()) << "the banner ends with a newline";
        return lines;
    };
    as_build(Build::windows, [&] {
        auto lines = lines_of(banner_text());
        // ASSERT rather than EXPECT, since lines[0] below must exist.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "Karvel's Enhanced Tarvonia Interpreter 2.5 for 32-bit Windows.");
    });
    as_build(Build::dos, [&] {
        auto lines = lines_of(banner_text());
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "Karvel's Enhanced Tarvonia Interpreter 2.5 for 32-bit DOS.");
    });
}

TEST(MainFile, InstallationDirectory) {
    // A null trvdir or home stands for an unset variable, which differs from an empty one. A set
    // trvdir wins on both platforms; home matters only for the unix rows, and without it the
    // result is the relative "tarvonia".
    struct Case { const char* trvdir; const char* home; int unix_build; const char* expected; };
    const Case cases[] = {
        {nullptr, nullptr, 0, "\\TARVONIA"},
        {nullptr, "/home/me", 0, "\\TARVONIA"},
        {"", nullptr, 0, ""},  // set but empty: no default
        {"C:\\TV", nullptr, 0, "C:\\TV"},
        {nullptr, "/home/me", 1, "/home/me/tarvonia"},
        {nullptr, nullptr, 1, "tarvonia"},
        {"/opt/tv", "/home/me", 1, "/opt/tv"},
    };
    for (const Case& c : cases) {
        on_unix = c.unix_build;
        EXPECT_EQ(installation_directory(c.trvdir, c.home), c.expected)
            << (c.trvdir ? c.trvdir : "(unset)") << " " << c.unix_build;
    }
    // The flag is global, so it goes back to 0 for the tests that run later in the same process.
    on_unix = 0;
}

// A scratch directory with program files, PATH set for the test and put back.
class PathSearch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tv-path-XXXXXX";
        // mkdtemp writes the unique name over the X characters, so it needs a writable array, and
        // root may be copied from it only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        if (const char* p = std::getenv("PATH")) saved_path = p;
        compiler.source.source_file_names.clear();
    }
    void TearDown() override {
        // Files are closed before their directory is removed, and their numbers become free for
        // the next test.
        for (int32_t fn : opened) close_file(fn);
        if (saved_path)
            setenv("PATH", saved_path->c_str(), 1);
        else
            unsetenv("PATH");
        fs::remove_all(root);
        compiler.source.source_file_names.clear();
    }
    void make_file(const std::string& rel) {
        // For a name without a directory the parent is root itself, which exists already, and the
        // call then does nothing.
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a search begins.
        std::ofstream(root + "/" + rel) << "-- a program\n";
    }
    int32_t open_on_path(const std::string& name) {
        // The name goes into the list first because a successful search replaces that entry with
        // the full path; the tests read entry 0 to see whether it did.
        compiler.source.source_file_names.assign(1, name);
        int32_t fn = OpenOnPath(name, "r");
        if (fn != -1) opened.push_back(fn);
        return fn;
    }

    std::string root;
    // Empty when PATH was unset at the start, so that TearDown can tell this from a PATH set to an
    // empty text.
    std::optional<std::string> saved_path;
    std::vector<int32_t> opened;
};

TEST_F(PathSearch, FindsTheFirstDirectoryThatHoldsTheFileAndRecordsItsPath) {
    make_file("c/prog.qvw");
    make_file("d/prog.qvw");
    // Directories a and b do not exist and must be passed over. Both c and d hold the file, so the
    // result shows that the search stops at the first match.
    std::string list = root + "/a;" + root + "/b;" + root + "/c;" + root + "/d";
    setenv("PATH", list.c_str(), 1);
    EXPECT_GE(open_on_path("prog.qvw"), 3);
    ASSERT_EQ(compiler.source.source_file_names.size(), 1u);
    // The search joins directory and name with a backslash, even when the PATH entry itself uses
    // slashes.
    EXPECT_EQ(compiler.source.source_file_names[0], root + "/c\\prog.qvw");
}

TEST_F(PathSearch, EntriesAreTrimmedAndEmptyOnesSkipped) {
    make_file("b/prog.qvw");
    make_file("with blank/other.qvw");
    // This covers a leading blank, a blank before a semicolon, an empty entry, a leading tab and
    // trailing blanks. The recorded path shows that none of them got into the file name.
    std::string list = " " + root + "/a ;;\t" + root + "/b  ";
    setenv("PATH", list.c_str(), 1);
    EXPECT_GE(open_on_path("prog.qvw"), 3);
    EXPECT_EQ(compiler.source.source_file_names[0], root + "/b\\prog.qvw");

    // Trimming must stop at the ends: the blank inside "with blank" belongs to the directory name,
    // and just the one after it goes.
    list = root + "/a;" + root + "/with blank ";
    setenv("PATH", list.c_str(), 1);
    EXPECT_GE(open_on_path("other.qvw"), 3);
    EXPECT_EQ(compiler.source.source_file_names[0], root + "/with blank\\other.qvw");
}

TEST_F(PathSearch, ANameInTheCurrentDirectoryOrWithADirectoryIsNotSearched) {
    make_file("a/sub/prog.qvw");
    std::string list = root + "/a";
    setenv("PATH", list.c_str(), 1);
    // The entry root/a joined with this name would lead to the file made above, so -1 shows that
    // PATH was not tried.
    EXPECT_EQ(open_on_path("sub\\prog.qvw"), -1);
    EXPECT_EQ(compiler.source.source_file_names[0], "sub\\prog.qvw");
    // Found where it is named: the recorded name stays as given.
    std::string direct = root + "\\a\\sub\\prog.qvw";
    EXPECT_GE(open_on_path(direct), 3);
    EXPECT_EQ(compiler.source.source_file_names[0], direct);
}

TEST_F(PathSearch, NoPathNoSearch) {
    make_file("a/prog.qvw");
    unsetenv("PATH");
    EXPECT_EQ(open_on_path("prog.qvw"), -1);
    // An empty PATH is a different state from an unset one and has to give the same answer.
    setenv("PATH", "", 1);
    EXPECT_EQ(open_on_path("prog.qvw"), -1);
}

TEST_F(PathSearch, OpenMainFileTakesTheThirdWordAndAddsTheExtension) {
    make_file("prog.qvw");
    std::string list = root;
    setenv("PATH", list.c_str(), 1);
    compiler.source.source_file_names.clear();
    // The program name is the third word; "arg" after it is left for the program and must not
    // affect the search. The name has no dot, so ".qvw" is added before PATH is tried.
    cmd_args = {"qvw", "qvw", "prog", "arg"};
    cmd_arg_count = 4;
    int32_t fn = OpenMainFile();
    EXPECT_GE(fn, 3);
    if (fn != -1) opened.push_back(fn);
    // The list was emptied above, so this one entry was put there by OpenMainFile itself.
    ASSERT_EQ(compiler.source.source_file_names.size(), 1u);
    EXPECT_EQ(compiler.source.source_file_names[0], root + "\\prog.qvw");
    EXPECT_EQ(DirectoryOf(compiler.source.source_file_names[0]), root + "\\");
    cmd_args.clear();
    cmd_arg_count = 0;
}

}  // namespace
