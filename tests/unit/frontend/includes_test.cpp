// Include files and namespaces: the include statement's name and namespace,
// the search order (main directory, TRVINC, the installation's include
// folder), absolute names, the failure messages, entering and leaving files
// with their state and options, repeated includes and what each file sees.
#include <algorithm>
#include <map>

#include "tests/unit/frontend/scan_fixture.h"

namespace {


// ---- the include statement --------------------------------------------------------------------

class IncludeStatement : public ScanTest {
protected:
    // The include statement's line with the scan position after "include".
    void scan_include(const std::string& rest) {
        // The list holds this single name, so file number 1 is main.qvw and a failure on its first
        // line is reported as "main.qvw:1".
        compiler.source.source_file_names.assign(1, "main.qvw");
        compiler.source.line_in_file = 1;
        compiler.source.line_text = "include" + rest + "\n";
        // Positions in a line count from 1: "include" fills 1 to 7, so the scan goes on at 8,
        // which is the first character of rest, or the newline when rest is empty.
        compiler.source.line_pos = 8;
        IncludeScan();
    }
};

// Each case checks both ends of the statement: the name kept in pending_include and the character
// the scanner meets next. Outside quotes a backslash is kept as it stands; inside quotes it starts
// an escape, so a quoted sub\\lib.e is stored as sub\lib.e. Quotes also allow blanks in a name and
// end it without a blank after it, as in "my lib.e"x.
TEST_F(IncludeStatement, TheFileNameAndWhatIsLeftForTheScanner) {
    struct Case { const char* rest; const char* name; int32_t next; };
    const Case cases[] = {
        {" lib.e", "lib.e", '\n'},
        {"\t lib.e  ", "lib.e", '\n'},
        {" sub\\lib.e -- why", "sub\\lib.e", '-'},
        {" \"my lib.e\"x", "my lib.e", 'x'},
        {" \"sub\\\\lib.e\"", "sub\\lib.e", '\n'},  // a separator in quotes is written twice
        {" \"a\\\"b\\tc.e\"", "a\"b\tc.e", '\n'},
        {" lib.e x", "lib.e", 'x'},  // not "as": put back for the scanner
        {" lib.e\x1a", "lib.e", END_OF_FILE_MARK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        scan_include(c.rest);
        EXPECT_EQ(compiler.includes.pending_include, c.name);
        EXPECT_EQ(compiler.includes.pending_namespace, 0);
        EXPECT_EQ(compiler.includes.include_at_line_end, 1);
        EXPECT_EQ(next_non_blank(), c.next);
        // IncludeScan leaves the flag at 1. Clearing it makes the next case prove that its own
        // call set it.
        compiler.includes.include_at_line_end = 0;
    }
}

// The namespace entry is made while the statement is being scanned. The test writes no lib.e, so
// the file need not exist at this point. The entry belongs to file 1, the includer, and not to the
// file it will name.
TEST_F(IncludeStatement, AsDeclaresANamespace) {
    scan_include(" lib.e as lib2 -- comment");
    ASSERT_NE(compiler.includes.pending_namespace, 0);
    const symtab_entry& e = entry_of(compiler.includes.pending_namespace);
    EXPECT_EQ(e.name, "lib2");
    EXPECT_EQ(e.scope, SCOPE_FILE);
    EXPECT_EQ(e.storage, STORAGE_CONSTANT);
    EXPECT_EQ(e.token_kind, TK_NAMESPACE_NAME);
    EXPECT_EQ(e.decl_file, 1);
    EXPECT_EQ(keyfind("lib2", -1).kind, TK_NAMESPACE_NAME);
    EXPECT_EQ(next_non_blank(), '-');

    // Tabs separate the words as well as blanks do, and digits and underscores are accepted after
    // the first character of a namespace.
    scan_include(" other.e\tas\tns_9");
    EXPECT_EQ(entry_of(compiler.includes.pending_namespace).name, "ns_9");
}

TEST_F(IncludeStatement, ANamespaceNamedLikeABuiltinOrAnotherFilesGlobalGetsItsOwnEntry) {
    symbol_t length = keyfind("length", -1).sym;
    // With file 2 active, the lookup makes an undeclared entry for g, and setting its scope to
    // global then stands for a declaration there. Back in file 1, g is another file's global for
    // the statements below.
    compiler.source.active_file = 2;
    symbol_t g = keyfind("g", -1).sym;
    entry_of(g).scope = SCOPE_GLOBAL;
    compiler.source.active_file = 1;

    scan_include(" a.e as length");
    symbol_t ns1 = compiler.includes.pending_namespace;
    scan_include(" b.e as g");
    symbol_t ns2 = compiler.includes.pending_namespace;
    // Taking over the entry that was found would turn the built-in or the global into a namespace
    // for the other files too. A new file-local entry hides it in file 1 and leaves the old one as
    // it was.
    EXPECT_NE(ns1, length);
    EXPECT_NE(ns2, g);
    EXPECT_EQ(entry_of(length).scope, SCOPE_BUILTIN);
    EXPECT_EQ(entry_of(length).token_kind, TK_FUNC_NAME);
    EXPECT_EQ(entry_of(g).scope, SCOPE_GLOBAL);
    EXPECT_EQ(keyfind("length", -1).sym, ns1);
    EXPECT_EQ(keyfind("g", -1).sym, ns2);
    compiler.source.active_file = 2;  // elsewhere the built-in and the global are still found
    EXPECT_EQ(keyfind("length", -1).sym, length);
    EXPECT_EQ(keyfind("g", -1).sym, g);
}

TEST_F(IncludeStatement, BadStatementsStopWithTheseMessages) {
    struct Case { const char* rest; const char* message; };
    // The cases go through the statement from left to right: quoted name, missing name, the word
    // after the name, the namespace. "as" needs a blank after it, so "as-x" is a syntax error,
    // while "as " gets one step further and fails because no name follows.
    const Case cases[] = {
        {" \"lib.e", "missing closing quote on file name"},
        {" \"lib.e\r", "missing closing quote on file name"},
        {" \"lib\\e\"", "unknown escape character"},
        {"", "file name is missing"},
        {"   \t", "file name is missing"},
        {" \"\"", "file name is missing"},
        {" lib.e ax", "improper syntax for include-as"},
        {" lib.e as", "improper syntax for include-as"},
        {" lib.e as-x", "improper syntax for include-as"},
        {" lib.e as ", "missing namespace qualifier"},
        {" lib.e as 9x", "missing namespace qualifier"},
        {" lib.e as _x", "missing namespace qualifier"},
        {" lib.e as if", "a new namespace identifier is expected here"},
        {" lib.e as xor", "a new namespace identifier is expected here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        // The error path ends the process with code 1, so EXPECT_EXIT runs each case in a child
        // process. The parent's tables stay unchanged and the loop can go on.
        EXPECT_EXIT(
            {
                in_child();
                scan_include(c.rest);
            },
            ::testing::ExitedWithCode(1), HasText(std::string("main.qvw:1\n") + c.message + "\n"));
    }
}

TEST_F(IncludeStatement, ANamespaceMayNotRedefineANameOfTheSameFile) {
    symbol_t v = keyfind("v", -1).sym;
    entry_of(v).scope = SCOPE_FILE;  // a variable declared in this file
    EXPECT_EXIT(
        {
            in_child();
            scan_include(" b.e as v");
        },
        ::testing::ExitedWithCode(1), HasText("\nattempt to redefine v\n"));
    // This runs in the parent, so the child started next already knows lib. The two refusals
    // differ: v comes back from the lookup as a variable and reaches the redefinition check, while
    // lib comes back as a namespace token and is turned down as no new name.
    scan_include(" a.e as lib");
    EXPECT_EXIT(
        {
            in_child();
            scan_include(" b.e as lib");  // a namespace token is no new name
        },
        ::testing::ExitedWithCode(1), HasText("\na new namespace identifier is expected here\n"));
}

// ---- the search --------------------------------------------------------------------------------

class IncludeSearch : public ScanTest {
protected:
    // Searches for name as an include statement in main.qvw line 1 would.
    std::string found_path(const std::string& name) {
        compiler.source.source_file_names.assign(1, "main.qvw");
        compiler.source.line_in_file = 1;
        compiler.source.line_text = "include " + name + "\n";
        // The position is that of the newline, as if the whole line had been scanned. For none.e
        // the text has 7 + 1 + 6 + 1 = 15 characters, so line_pos is 15.
        compiler.source.line_pos = static_cast<int32_t>(compiler.source.line_text.size());
        const opened_include opened = find_include_file(name);
        // The search returns the file open, and closing it is the caller's job.
        EXPECT_GE(opened.file_no, 3);
        close_file(opened.file_no);
        return opened.path;
    }

    void failing_search(const std::string& name, const std::string& message) {
        // Eq compares the whole error output, so an extra line fails too. The caret stands one
        // column before line_pos: for none.e, 6 + 7 = 13 blanks put it in column 14, under the
        // last letter of the name.
        EXPECT_EXIT(
            {
                in_child();
                found_path(name);
            },
            ::testing::ExitedWithCode(1),
            ::testing::Eq("main.qvw:1\n" + message + "\ninclude " + name + "\n" +
                          std::string(name.size() + 7, ' ') + "^\n\n"));
    }
};

TEST_F(IncludeSearch, TheFirstPlaceThatHasTheFileWins) {
    const std::string d = dir;
    setenv("TRVINC", (d + "/inc1;" + d + "/inc2").c_str(), 1);
    struct Case { std::vector<const char*> places; const char* name; std::string expected; };
    // The first four cases take away the leading place one at a time, so each place wins once. The
    // expected paths also show the joints: the main directory brings its own separator, while the
    // other directories are joined to the name with a backslash.
    const Case cases[] = {
        {{"", "inc1/", "inc2/", "install/include/"}, "lib.e", d + "/lib.e"},
        {{"inc1/", "inc2/", "install/include/"}, "lib.e", d + "/inc1\\lib.e"},
        {{"inc2/", "install/include/"}, "lib.e", d + "/inc2\\lib.e"},
        {{"install/include/"}, "lib.e", d + "/install\\include\\lib.e"},
        {{"inc2/sub/", "install/include/sub/"}, "sub\\lib.e", d + "/inc2\\sub\\lib.e"},
        {{"sub/"}, "sub/lib.e", d + "/sub/lib.e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (const char* place : c.places) write(std::string(place) + "lib.e", "x\n");
        EXPECT_EQ(found_path(c.name), c.expected);
        // A copy left behind would spoil the next case: the first case's lib.e in the main
        // directory would win over the places that come after it.
        for (const char* place : c.places) std::filesystem::remove(dir + "/" + place + "lib.e");
    }
}

TEST_F(IncludeSearch, TrvincEntriesAreTrimmedAndSplitAtSemicolonsAndColons) {
    struct Case { const char* value; std::vector<std::string> dirs; };
    // Blanks around an entry go first, then its trailing separators, and empty entries are
    // dropped. "a\//" followed by blanks thus becomes a, while " // " keeps one separator because
    // nothing else would be left of it.
    const Case cases[] = {
        {"a;b", {"a", "b"}},
        {"a:b", {"a", "b"}},
        {" a ;; \tb/ ;", {"a", "b"}},
        {"a\\//  \t", {"a"}},
        {"my dir\\;x", {"my dir", "x"}},  // blanks inside a directory stay
        {"/", {"/"}},                     // the root keeps its separator
        {"\\", {"\\"}},
        {" // ;", {"/"}},
        {"", {}},
        {" ; \t;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(include_path_directories(c.value), c.dirs);
    }
}

TEST_F(IncludeSearch, ARootDirectoryInTrvincIsSearched) {
    write("deep/lib.e", "x\n");
    setenv("TRVINC", " / ", 1);
    std::string below_root = dir.substr(1);  // the scratch directory without its leading '/'
    std::replace(below_root.begin(), below_root.end(), '/', '\\');
    // The name must not begin with a separator, or it would be opened as written without a search.
    // The path found is the root, a backslash as joint and then the name, hence the two separators
    // at its start.
    const std::string name = below_root + "\\deep\\lib.e";
    EXPECT_EQ(found_path(name), "/\\" + name);
}

TEST_F(IncludeSearch, ANameWithADriveOrALeadingSeparatorIsOpenedAsWritten) {
    // These two files are there to be found by mistake: looking for "/lib.e" in the main
    // directory, or for "\abs.e" in TRVINC, would succeed.
    write("lib.e", "x\n");
    write("inc/abs.e", "x\n");
    setenv("TRVINC", (dir + "/inc").c_str(), 1);
    std::string backslashed = dir + "/inc/abs.e";
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(found_path(dir + "/inc/abs.e"), dir + "/inc/abs.e");
    EXPECT_EQ(found_path(backslashed), backslashed);
    failing_search("/lib.e", "can't open /lib.e");   // not looked for in the main directory
    failing_search("\\abs.e", "can't open \\abs.e");  // nor in TRVINC
    failing_search("x:lib.e", "can't open x:lib.e");
}

TEST_F(IncludeSearch, ANameFoundNowhereNamesEveryPlaceTried) {
    const std::string shown_main = dir;  // without its final separator
    // TRVINC is not set yet, so the message goes straight from the main directory to the
    // installation's include folder.
    failing_search("none.e", "can't find none.e in " + shown_main + "\nor in " + dir + "/install\\include");
    setenv("TRVINC", " a ; b/", 1);  // shown unchanged
    failing_search("none.e",
                   "can't find none.e in " + shown_main + "\nor in  a ; b/\nor in " + dir + "/install\\include");
    setenv("TRVINC", "", 1);  // set but empty: skipped, yet named
    failing_search("none.e", "can't find none.e in " + shown_main + "\nor in \nor in " + dir + "/install\\include");
}

TEST_F(IncludeSearch, TheMainDirectoryIsShownWithoutItsSeparator) {
    struct Case { const char* main; const char* shown; };
    // An empty directory is shown as a dot. Otherwise the last character is cut whatever it is, so
    // the colon of "c:" goes as well.
    const Case cases[] = {{".\\", "."}, {"", "."}, {"progs\\", "progs"}, {"c:", "c"}};
    for (const Case& c : cases) {
        compiler.includes.main_dir = c.main;
        compiler.includes.install_dir = "\\TARVONIA";  // TRVDIR unset
        failing_search("none.e", std::string("can't find none.e in ") + c.shown + "\nor in \\TARVONIA\\include");
    }
}

TEST_F(IncludeSearch, TheInstallationDirectoryComesFromTrvdir) {
    write("tv/include/lib.e", "x\n");
    setenv("TRVDIR", (dir + "/tv").c_str(), 1);
    compiler.includes.install_dir = installation_directory(std::getenv("TRVDIR"), nullptr);
    // The variable is gone before the search starts, so the folder has to come from the stored
    // install_dir.
    unsetenv("TRVDIR");
    EXPECT_EQ(found_path("lib.e"), dir + "/tv\\include\\lib.e");
    EXPECT_EQ(installation_directory(nullptr, nullptr), "\\TARVONIA");
}

TEST(EqualIns, IgnoresOnlyTheCaseOfLetters) {
    EXPECT_TRUE(equal_ins("Lib.E", "lib.e"));
    EXPECT_TRUE(equal_ins("", ""));
    EXPECT_FALSE(equal_ins("lib.e", "lib.ex"));
    EXPECT_FALSE(equal_ins("[", "{"));  // 32 apart, but not letters
    // These two bytes are 32 apart as well, but they lie above 127, where the bytes must match
    // exactly.
    EXPECT_FALSE(equal_ins("\xe9", "\xc9"));
}

// ---- entering and leaving files ----------------------------------------------------------------

TEST_F(ScanTest, AnIncludedFileIsReadAtTheEndOfTheIncludeLine) {
    write("a.e", "a1 a2\na3");
    write("b.e", "b1\n");
    // m1 comes before anything of a.e because the include takes effect when its line ends. The
    // last line of a.e has no newline, yet a3 is read.
    EXPECT_EQ(run("include a.e m1\nm2\ninclude b.e\nm3\n"),
              "include v:m1 v:a1 v:a2 v:a3 eof v:m2 include v:b1 eof v:m3 eof");
    // A file's number is its place in this list counted from 1, in the order of first entry: a.e
    // is 2 and b.e is 3. visible_files is indexed by these numbers and also holds them.
    EXPECT_EQ(compiler.source.source_file_names, (std::vector<std::string>{"main.qvw", dir + "/a.e", dir + "/b.e"}));
    EXPECT_EQ(compiler.source.active_file, 1);
    EXPECT_EQ(compiler.source.line_in_file, 5);  // the main file's own end-of-file line
    EXPECT_TRUE(compiler.includes.include_frames.empty());
    EXPECT_EQ(compiler.lookup.visible_files[1], (std::vector<int32_t>{2, 3}));
}

TEST_F(ScanTest, APendingIncludeIsEnteredWhereverTheLineEnds) {
    write("a.e", "#!first line of a.e\na1\n");
    struct Case { const char* main; const char* tokens; int32_t line_after; };
    const Case cases[] = {
        {"include a.e -- comment\nm", "include v:a1 eof v:m eof", 2},
        {"include a.e #! on line 1\nm", "include v:a1 eof v:m eof", 2},
        {"include a.e -[ comment\nx\n-] rest\nm", "include v:a1 eof v:m eof", 4},
        {"include a.e\rlost\nm", "include v:a1 eof v:m eof", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        EXPECT_EQ(run(c.main), c.tokens);
        // The records: main's lines up to the include, a.e's three lines, then main again.
        const std::vector<source_line_entry> lines = s_expand(compiler.source.source_lines);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[c.line_after - 1].file_no, 2);
        EXPECT_EQ(lines[c.line_after - 1].line, 1);
        EXPECT_EQ(lines[c.line_after + 2].file_no, 1);
        EXPECT_EQ(lines[c.line_after + 2].line, c.line_after);
        // The cases share one test, so the fixture is renewed by hand. Otherwise a.e would count
        // as read already and the next case would not enter it.
        TearDown();
        SetUp();
        write("a.e", "#!first line of a.e\na1\n");
    }
}

TEST_F(ScanTest, AFileIsReadOnceHoweverItIsNamed) {
    write("a.e", "a1\n");
    write("sub/A.E", "other\n");
    write("inc/a.e", "third\n");
    setenv("TRVINC", (dir + "/inc").c_str(), 1);
    // The last part of the name decides, whatever the case of its letters: sub\A.E holds other
    // text, yet it is not read because a.e has been. The main file is known from the start, so it
    // is not entered again either.
    EXPECT_EQ(run("include a.e\ninclude A.E\ninclude sub\\A.E\ninclude a.e\ninclude a.e\ninclude main.qvw\nm"),
              "include v:a1 eof include include include include include v:m eof");
    EXPECT_EQ(compiler.source.source_file_names.size(), 2u);
    // Only membership counts, so each file is listed once.
    EXPECT_EQ(compiler.lookup.visible_files[1], (std::vector<int32_t>{2, 1}));
}

TEST_F(ScanTest, WhatAFileSeesIsTransitiveAndKeptWithoutRepeats) {
    write("a.e", "include c.e\ninclude c.e\na\n");
    write("b.e", "include a.e\ninclude c.e\nb\n");
    write("c.e", "include a.e\nc\n");
    // main enters a.e, which enters c.e. There a.e is already known, so the circle ends without a
    // second reading. Both includes in b.e only add to what b.e sees.
    EXPECT_EQ(run("include a.e\ninclude b.e\nm\n"),
              "include include include v:c eof include v:a eof include include include v:b eof v:m eof");
    // main 1, a.e 2, c.e 3, b.e 4
    EXPECT_EQ(compiler.lookup.visible_files[1], (std::vector<int32_t>{2, 3, 4}));
    // a.e sees c.e directly and, through c.e, itself.
    EXPECT_EQ(compiler.lookup.visible_files[2], (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(compiler.lookup.visible_files[3], (std::vector<int32_t>{2}));
    EXPECT_EQ(compiler.lookup.visible_files[4], (std::vector<int32_t>{2, 3}));
}

TEST_F(ScanTest, OptionsSwitchedInAnIncludedFileEndWithIt) {
    write("a.e", "with trace\nwithout type_check\nwithout warning\nwith profile\nx\n");
    EXPECT_EQ(run("include a.e\nm\n"),
              "include with:trace without:type_check without:warning with:profile v:x eof v:m eof");
    EXPECT_EQ(compiler.options.with_trace, 0);
    EXPECT_EQ(compiler.options.with_type_check, 1);
    EXPECT_EQ(compiler.options.with_warning, 1);
    EXPECT_EQ(compiler.options.with_profile, 0);
    // The lines are recorded with the options in force when they were read.
    const std::vector<source_line_entry> lines = s_expand(compiler.source.source_lines);
    ASSERT_EQ(lines.size(), 9u);  // main 1, a.e 1..6, main 2..3
    EXPECT_EQ(lines[5].file_no, 2);
    EXPECT_EQ(lines[5].line_options, LINE_OPT_TRACE | LINE_OPT_PROFILE);
    EXPECT_EQ(fetch_line(lines[5].text_locator), "");  // the profile counter slot comes first
    EXPECT_EQ(lines[7].file_no, 1);
    EXPECT_EQ(lines[7].line_options, 0);
}

TEST_F(ScanTest, IncludedFilesStartWithTheIncludersOptionsAndCannotChangeThem) {
    write("a.e", "with trace\nwithout type_check\nwithout warning\nwith profile\nx\n");
    open_main("include a.e\nm\n");
    // These two options are changed inside a.e further down, which shows that the whole set is
    // saved and not just the four switches used in the test above.
    compiler.options.with_profile_time = 1;
    compiler.options.profile_sample_size = 7;
    const compile_options includer = compiler.options;
    ASSERT_EQ(Scanner().kind, KW_INCLUDE);
    IncludeScan();
    symbol_t before = compiler.symbols.file_base_entry;
    // This call runs off the end of the include line, enters a.e and returns the first token found
    // there.
    EXPECT_EQ(describe(Scanner()), "with");  // the first token of a.e
    EXPECT_EQ(compiler.source.active_file, 2);
    // The newest entry at this moment becomes a.e's base, so entries made later count as a.e's.
    // Leaving the file must put main's old base back.
    EXPECT_EQ(compiler.symbols.file_base_entry, compiler.symbols.newest_entry);
    EXPECT_EQ(compiler.options, includer);  // the includer's options carry on
    ASSERT_EQ(compiler.includes.include_frames.size(), 1u);
    EXPECT_EQ(compiler.includes.include_frames[0].file_no, 1);
    EXPECT_EQ(compiler.includes.include_frames[0].line_in_file, 1);

    compiler.options.with_trace = 1;
    compiler.options.with_type_check = 0;
    compiler.options.with_warning = 0;
    compiler.options.with_profile = 1;
    compiler.options.with_profile_time = 0;
    compiler.options.profile_sample_size = 50;
    while (Scanner().kind != TK_EOF) {
    }
    EXPECT_EQ(IncludePop(), 1);
    EXPECT_EQ(compiler.source.active_file, 1);
    EXPECT_EQ(compiler.source.line_in_file, 1);
    EXPECT_EQ(compiler.symbols.file_base_entry, before);
    EXPECT_EQ(compiler.options, includer);  // every option, the sample size too
    read_line();
    EXPECT_EQ(describe(Scanner()), "v:m");
    EXPECT_EQ(Scanner().kind, TK_EOF);
    EXPECT_EQ(IncludePop(), 0);  // the main file ended
}

TEST_F(ScanTest, TheEndOfAFileHidesItsLocalNames) {
    write("a.e", "x\n");
    open_main("include a.e\nx\n");
    ASSERT_EQ(Scanner().kind, KW_INCLUDE);
    IncludeScan();
    token in_a = Scanner();
    entry_of(in_a.sym).scope = SCOPE_FILE;  // as a declaration in a.e would make it
    // Marked as read and written, x causes no warning about an unused name when a.e ends.
    entry_of(in_a.sym).usage = WAS_READ | WAS_WRITTEN;
    ASSERT_EQ(Scanner().kind, TK_EOF);
    ASSERT_EQ(IncludePop(), 1);
    read_line();
    token in_main = Scanner();
    EXPECT_NE(in_main.sym, in_a.sym);
    EXPECT_EQ(entry_of(in_main.sym).scope, SCOPE_UNDECLARED);
}

TEST_F(ScanTest, ANamespaceGetsTheNumberOfTheFileItNames) {
    write("a.e", "a\n");
    // The second include finds a.e already read and does not enter it, but its namespace still
    // gets file number 2.
    EXPECT_EQ(run("include a.e as lib\ninclude A.E as again\nlib again\n"),
              "include v:a eof include ns:lib ns:again eof");
    // The main file has ended and hidden its namespaces: find them by number.
    std::map<std::string, object> files;
    // Symbols are numbered from 1, so the last number equals the table's size.
    for (symbol_t s = 100; s <= compiler.symbols.symbol_table.size(); ++s)
        if (entry_of(s).has_name() && entry_of(s).token_kind == TK_NAMESPACE_NAME)
            files[entry_of(s).name] = entry_of(s).start_value;
    EXPECT_EQ(files, (std::map<std::string, object>{{"again", 2}, {"lib", 2}}));
}

TEST_F(ScanTest, AQualifiedNameReachesAGlobalOfTheIncludedFile) {
    write("a.e", "g\n");
    open_main("include a.e as lib\nlib:g g\n");
    ASSERT_EQ(Scanner().kind, KW_INCLUDE);
    IncludeScan();
    token in_a = Scanner();
    entry_of(in_a.sym).scope = SCOPE_GLOBAL;  // as "global ... g" in a.e would make it
    ASSERT_EQ(Scanner().kind, TK_EOF);
    ASSERT_EQ(IncludePop(), 1);
    read_line();
    // The scanner returns lib:g as a single token. Its kind records that the name was qualified,
    // and its symbol is the entry made in a.e.
    token qualified = Scanner();
    EXPECT_EQ(qualified.kind, TK_QUAL_VAR_NAME);
    EXPECT_EQ(qualified.sym, in_a.sym);
    EXPECT_EQ(Scanner().sym, in_a.sym);  // the only global of that name: found plainly too
}

TEST_F(ScanTest, AnIncludeThatIsNotFoundIsReportedOnTheIncludersLine) {
    // The file is looked for when the line ends, after the comment mark has been scanned. The 16
    // blanks therefore put the caret in column 17, under the second dash.
    EXPECT_EXIT(
        {
            in_child();
            run("x\ninclude none.e -- c\ny\n");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq("main.qvw:2\ncan't find none.e in " + dir + "\nor in " + dir +
                      "/install\\include\ninclude none.e -- c\n                ^\n\n"));
}

}  // namespace
