// The file table and the file operations: open, close, gets, getc, where,
// seek, flush, locks, dir, current_dir, chdir, and the host's view of names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <functional>
#include <cmath>
#include <ctime>

#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/host/paths.h"
#include "tests/unit/runtime/child_process.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

namespace {

// The file table is shared by the whole process, so each test starts from a fresh table and closes
// what it opened. Tests use relative names inside the scratch directory. Calls that should succeed
// run in the test itself; those that should end the program go through expect_fatal in a child.
class Files : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // A failed ASSERT in the base class returns only from the base function, so the failure
        // has to be looked for here before going on.
        if (HasFatalFailure()) return;
        init_file_table();
    }
    void TearDown() override {
        // Closing starts at 3 to leave the standard streams alone. Closing a free slot does
        // nothing, so there is no need to know which ones are open. The table is then reset
        // because some tests also free slots 0 to 2.
        for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn) close_file(fn);
        init_file_table();
        ScratchDirTest::TearDown();
    }

    // Both strings are made here and dropped here, so a caller deals only with the returned file
    // number, or -1 if the file could not be opened.
    static object open_named(const std::string& name, const std::string& mode) {
        object n = text_object(name), m = text_object(mode);
        object fn = open_file(n, m);
        drop_reference(n);
        drop_reference(m);
        return fn;
    }
    // Every line gets gives, "-1" for its end-of-file result.
    static std::vector<std::string> all_lines(object fn) {
        std::vector<std::string> lines;
        for (;;) {
            object line = read_file_line(fn);
            if (line == -1) break;
            // The text is copied out before the line object is dropped.
            lines.push_back(object_text(line));
            drop_reference(line);
        }
        lines.push_back("-1");
        return lines;
    }
    static std::vector<int32_t> all_chars(object fn) {
        std::vector<int32_t> chars;
        int32_t c;
        // The value is stored before it is tested, so the closing -1 is part of the list and an
        // expected list shows where reading stopped.
        do chars.push_back(c = read_file_char(fn));
        while (c != -1);
        return chars;
    }
    // Runs body in a child and expects the fatal report with message.
    void expect_fatal(const std::string& message, const std::function<void()>& body) {
        // The child starts from the state that the test has built so far, such as a full file
        // table, and nothing the body does reaches the test itself.
        EXPECT_CHILD_EXIT(dir, 1, {
            quiet_exit = 1;
            body();
        });
        std::string out = read_file(dir + "/out");
        // The newlines on both sides make the match exact: a longer message that only contains the
        // expected words does not pass.
        EXPECT_NE(out.find("\nFatal run-time error:\n" + message + "\n\n"), std::string::npos)
            << "expected: " << message << "\ngot: " << out;
    }
};

TEST_F(Files, StartsWithTheThreeStandardStreams) {
    EXPECT_EQ(stream_for_file(0, MODE_READ), stdin);
    EXPECT_EQ(stream_for_file(1, MODE_WRITE), stdout);
    EXPECT_EQ(stream_for_file(2, MODE_WRITE), stderr);
    // Mode 0 marks a free slot.
    for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn) EXPECT_EQ(file_table[fn].mode, 0) << fn;
}

TEST_F(Files, OpenModesAreCheckedBeforeAnyFileIsTouched) {
    // Each bad mode comes with a usable name, so a check made too late would leave made.txt
    // behind.
    auto open_made = [](object mode) { open_file(text_object("made.txt"), mode); };
    struct Case { const char* message; std::function<void()> body; };
    const Case cases[] = {
        {"open mode must be a sequence", [&] { open_made('r'); }},
        {"device or file name must be a sequence", [] { open_file(7, text_object("w")); }},
        {"file name for open() is too long",
         [] { open_file(text_object(std::string(255, 'n')), text_object("w")); }},
        {"invalid open mode", [&] { open_made(text_object("rwbx")); }},  // four letters
        {"invalid open mode", [&] { open_made(text_object("rw")); }},
        {"invalid open mode", [&] { open_made(text_object("R")); }},     // letter case counts
        {"invalid open mode", [&] { open_made(text_object("W")); }},
        {"invalid open mode", [&] { open_made(text_object("")); }},
        {"invalid open mode", [&] { open_made(text_object(std::string("w\0", 2))); }},
        {"invalid open mode", [&] { open_made(text_object("r+")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        expect_fatal(c.message, c.body);
        // Checked after every row, including those where the name is at fault.
        EXPECT_FALSE(file_exists(dir + "/made.txt"));
    }
}

TEST_F(Files, OpensEveryModeIntoTheFirstFreeSlot) {
    // The file must exist before the first row, since "r" and "u" do not make one. "w" empties it
    // but leaves it in place for the later rows.
    write_file("data", "xyz");
    // The bits add up: 1 reads, 2 writes and 4 appends. So "a" is 2 + 4 = 6 and "u" is 1 + 2 = 3.
    // The letter b changes only text_mode.
    struct Case { const char* mode; int32_t bits; bool text; };
    const Case cases[] = {{"r", 1, true}, {"rb", 1, false}, {"w", 2, true}, {"wb", 2, false},
                          {"a", 6, true}, {"ab", 6, false}, {"u", 3, true}, {"ub", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        object fn = open_named("data", c.mode);
        EXPECT_EQ(fn, 3);
        EXPECT_EQ(file_table[3].mode, c.bits);
        EXPECT_EQ(file_table[3].text_mode, c.text);
        // Closing frees slot 3, which is why each row can expect the same number again.
        close_file(fn);
    }
    // The name of a 254-character file is accepted.
    EXPECT_EQ(open_named(std::string(254, 'n'), "w"), 3);
}

TEST_F(Files, OpenFailsWithMinusOneAndLeavesTheSlotFree) {
    EXPECT_EQ(open_named("missing.txt", "r"), -1);
    EXPECT_EQ(open_named("missing.txt", "u"), -1);  // update needs an existing file
    // A failed open must not keep its slot, or failures would slowly fill the table.
    EXPECT_EQ(file_table[3].mode, 0);
    // A directory is no file, in any mode.
    ASSERT_EQ(mkdir("subdir", 0755), 0);
    // The C library can open a directory for reading, so even "r" needs a check of its own to give
    // -1.
    for (const char* mode : {"r", "rb", "w", "a", "u"}) EXPECT_EQ(open_named("subdir", mode), -1) << mode;
    // A name holding a 0 byte names no file: nothing is made under its prefix.
    EXPECT_EQ(open_named(std::string("cut\0rest", 8), "w"), -1);
    EXPECT_FALSE(file_exists(dir + "/cut"));
    // The slot is still 3 after all the failures above.
    EXPECT_EQ(open_named("ok.txt", "w"), 3);
}

TEST_F(Files, BackslashesInNamesAreDirectorySeparators) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    write_file("sub/inner.txt", "inside\n");
    object fn = open_named("sub\\inner.txt", "r");
    ASSERT_EQ(fn, 3);
    EXPECT_EQ(all_lines(fn), (std::vector<std::string>{"inside\n", "-1"}));
}

// The table has 25 slots and the standard streams hold three, so 22 files get the numbers 3 to 24.
// One more is a fatal error and not a -1. A slot freed in the middle is the next to be used.
TEST_F(Files, TwentyTwoOpenFilesFillTheTable) {
    for (int32_t i = 0; i < 22; ++i) EXPECT_EQ(open_named("f" + std::to_string(i), "w"), 3 + i);
    expect_fatal("can't open -- too many open files", [] { open_named("one_more", "w"); });
    close_file(10);
    EXPECT_EQ(open_named("again", "w"), 10);
}

TEST_F(Files, ConInAnyLetterCaseIsTheTerminalAndLetsTheConsoleServe) {
    // Checked before the open, so that the later answers are known to come from opening the
    // terminal.
    EXPECT_FALSE(console_may_serve(7));
    object fn = open_named("CoN", "w");
    ASSERT_EQ(fn, 3);
    EXPECT_TRUE(con_opened);
    EXPECT_TRUE(console_may_serve(7));
    EXPECT_TRUE(console_may_serve(24));
    close_file(fn);
    // F_GETFD gives -1 only for a descriptor that is closed, so this asks whether it is open
    // without changing it.
    EXPECT_NE(fcntl(1, F_GETFD), -1);  // without a terminal it was standard output: still open
}

// Closing a standard file affects only the table. The C streams and descriptors 0 to 2 stay open,
// because the run-time library still needs them, for instance to print the fatal report.
TEST_F(Files, ClosingTheStandardFilesFreesTheirSlotsButKeepsTheStreams) {
    for (object fn : {0, 1, 2}) {
        close_file(fn);
        EXPECT_EQ(file_table[fn].mode, 0);
    }
    for (int fd : {0, 1, 2}) EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
    EXPECT_GE(std::fputs("", stdout), 0);
    expect_fatal("file number 1 is not open", [] { stream_for_writing(1); });
    // New files still start at 3.
    EXPECT_EQ(open_named("x", "w"), 3);
}

TEST_F(Files, FileNumbersAreCheckedWithTheirMessages) {
    // The lambda holds only the object word and no reference, so the double must stay alive until
    // every row has run. It is dropped at the end of the test.
    object nine_and_a_bit = box_double(9.99);
    struct Case { std::function<void()> body; const char* message; };
    // Three things are told apart: a number outside the table, a slot that is not open, and an
    // open file with the wrong mode. A double is cut to an integer first: 9.99 names file 9, and
    // 1e10, too large for 32 bits, is reported as -2147483648. where and seek have messages of
    // their own for a file that is not open.
    const Case cases[] = {
        {[] { close_file(25); }, "bad file number (25)"},
        {[] { close_file(-1); }, "bad file number (-1)"},
        {[] { close_file(box_double(1e10)); }, "bad file number (-2147483648)"},
        {[] { close_file(object_list({1})); }, "file number must be an atom"},
        {[] { read_file_line(1); }, "wrong file mode for attempted operation"},
        {[] { read_file_char(2); }, "wrong file mode for attempted operation"},
        {[] { stream_for_writing(0); }, "wrong file mode for attempted operation"},
        {[] { read_file_line(9); }, "file number 9 is not open"},
        {[=] { read_file_char(nine_and_a_bit); }, "file number 9 is not open"},  // truncated
        {[] { file_position(5); }, "file must be open for where()"},
        {[] { seek_file(object_list({5, 0})); }, "file must be open for seek()"},
        {[] { flush_file(6); }, "file number 6 is not open"},
        {[] { lock_file_range(object_list({6, 0, object_list({})})); }, "file number 6 is not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        expect_fatal(c.message, c.body);
    }
    close_file(7);  // a free slot: nothing happens
    EXPECT_EQ(file_table[7].mode, 0);
    drop_reference(nine_and_a_bit);
}

TEST_F(Files, GetsGivesWholeLinesAndDropsTheCrOfCrlfInTextMode) {
    // The content covers each case once: a plain newline, CR LF after text, a lone CR inside a
    // line, CR LF on an empty line and a last line without a newline. Only a CR directly before a
    // newline is dropped, and only in text mode.
    write_file("t", "a\nbc\r\nx\ry\n\r\nlast");
    struct Case { const char* mode; std::vector<std::string> lines; };
    const Case cases[] = {
        {"r", {"a\n", "bc\n", "x\ry\n", "\n", "last", "-1"}},
        {"rb", {"a\n", "bc\r\n", "x\ry\n", "\r\n", "last", "-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        object fn = open_named("t", c.mode);
        EXPECT_EQ(all_lines(fn), c.lines);
        EXPECT_EQ(read_file_line(fn), -1);  // and stays at the end
        close_file(fn);
    }
}

TEST_F(Files, GetsNeverCutsALongLine) {
    // The lengths cross 1040 one by one and then go far past it, so that a line split or cut at a
    // buffer's end would show up.
    for (size_t n : {1038u, 1039u, 1040u, 1041u, 3000u, 100000u}) {
        SCOPED_TRACE(n);
        std::string line(n, 'q');
        line[n / 2] = '\0';  // a 0 byte is data too
        // The second copy has no newline, so the same length is also tested with the end of the
        // file closing the line.
        write_file("long", line + "\n" + line);
        object fn = open_named("long", "rb");
        EXPECT_EQ(all_lines(fn), (std::vector<std::string>{line + "\n", line, "-1"}));
        close_file(fn);
    }
}

TEST_F(Files, GetcGivesBytesAndDropsTheCrOfCrlfInTextMode) {
    // The explicit length keeps the 0 byte. Byte 255 must come back as 255 and not as -1, or it
    // would look like the end of the file. The CR at the very end has no newline after it and
    // therefore stays.
    write_file("c", std::string("A\r\n\0\xff\r", 6));
    object fn = open_named("c", "r");
    EXPECT_EQ(all_chars(fn), (std::vector<int32_t>{'A', '\n', 0, 255, '\r', -1}));
    close_file(fn);
    fn = open_named("c", "rb");
    EXPECT_EQ(all_chars(fn), (std::vector<int32_t>{'A', '\r', '\n', 0, 255, '\r', -1}));
    close_file(fn);
}

// One character is taken, then the rest of that line, then the first character of the next.
// Neither call may hold back bytes that the other would then miss.
TEST_F(Files, GetsAndGetcShareTheStreamPosition) {
    write_file("mix", "ab\ncd\n");
    object fn = open_named("mix", "r");
    EXPECT_EQ(read_file_char(fn), 'a');
    object rest = read_file_line(fn);
    EXPECT_EQ(object_text(rest), "b\n");
    drop_reference(rest);
    EXPECT_EQ(read_file_char(fn), 'c');
    close_file(fn);
}

// Reading may remember the stream of the last file number used. The second file gets the same
// number, so a memory that outlived the close would read from the wrong stream.
TEST_F(Files, TheReadCacheIsEmptiedByClose) {
    write_file("one", "1\n");
    write_file("two", "2\n");
    object fn = open_named("one", "r");
    EXPECT_EQ(read_file_char(fn), '1');
    close_file(fn);
    ASSERT_EQ(open_named("two", "r"), fn);  // the same number, another stream
    EXPECT_EQ(read_file_char(fn), '2');
    close_file(fn);
    // The close must also make the number invalid for reading, and not just make room for another
    // file.
    expect_fatal("file number 3 is not open", [=] { read_file_char(fn); });
}

TEST_F(Files, WhereAndSeekMoveThroughTheFile) {
    write_file("pos", "0123456789");
    object fn = open_named("pos", "rb");
    EXPECT_EQ(file_position(fn), 0);
    // A target of 4 puts the next read on the fifth byte, '4', and leaves the position at 5.
    // Positions count from 0.
    EXPECT_EQ(seek_file(object_list({fn, 4})), 0);
    EXPECT_EQ(read_file_char(fn), '4');
    EXPECT_EQ(file_position(fn), 5);
    // The file has 10 bytes, so its end is position 10.
    EXPECT_EQ(seek_file(object_list({fn, -1})), 0);  // -1: the end
    EXPECT_EQ(file_position(fn), 10);
    // Failure is a non-zero result and not a fatal error; only a position that is no number ends
    // the run.
    EXPECT_NE(seek_file(object_list({fn, -5})), 0);  // before the start fails
    object d = box_double(2.9);
    EXPECT_EQ(seek_file(object_list({fn, d})), 0);
    // 2.9 is cut to 2 and not rounded to 3.
    EXPECT_EQ(file_position(fn), 2);
    drop_reference(d);
    close_file(fn);
    expect_fatal("seek: an integer was expected, not a sequence",
                 [] { seek_file(object_list({open_named("pos", "r"), object_list({})})); });
}

TEST_F(Files, WhereInAppendModeGivesTheEndAfterWrites) {
    write_file("app", "abc");
    object fn = open_named("app", "a");
    std::fputs("de", stream_for_writing(fn));
    // Three old bytes and two new ones make 5, and this must hold while the new ones may still be
    // in the stream's buffer.
    EXPECT_EQ(file_position(fn), 5);
    EXPECT_EQ(flush_file(fn), 1);
    // The file is read back while it is still open, so the two new bytes can be there only because
    // of the flush.
    EXPECT_EQ(read_file("app"), "abcde");
}

TEST_F(Files, PositionsBeyondFourGigabytesAreDoubles) {
    object fn = open_named("big", "wb");
    object far = box_double(5e9);
    // Seeking far past the end and writing one byte gives a huge file that takes up little space
    // where the file system stores gaps cheaply. Where such an offset is refused, the test is
    // skipped and does not fail.
    if (seek_file(object_list({fn, far})) != 0) GTEST_SKIP() << "no large files here";
    std::fputc('!', stream_for_writing(fn));
    object pos = file_position(fn);
    ASSERT_TRUE(is_double(pos));
    // One byte written at 5000000000 leaves the position at 5000000001, which is also the size
    // that dir reports below.
    EXPECT_EQ(double_value(pos), 5e9 + 1);
    drop_reference(pos);
    close_file(fn);

    object name = text_object("big");
    object listing = list_directory(name);
    ASSERT_TRUE(is_sequence(listing));
    ASSERT_EQ(sequence_length(listing), 1);
    object size = elements(as_sequence(elements(as_sequence(listing))[1]))[3];
    ASSERT_TRUE(is_double(size));
    EXPECT_EQ(double_value(size), 5e9 + 1);
    // size lies inside the listing and goes with it, so it is not dropped separately.
    drop_reference(listing);
    drop_reference(name);
    drop_reference(far);
    unlink("big");
}

// All three opens belong to one process and still have to shut each other out. POSIX record locks
// belong to the process and would let every one of them succeed, so they would not pass this test.
TEST_F(Files, LocksExcludeOtherOpensOfTheFile) {
    write_file("lk", "0123456789");
    object a = open_named("lk", "u"), b = open_named("lk", "u"), r = open_named("lk", "r");
    object whole = object_list({});
    EXPECT_EQ(lock_file_range(object_list({a, 0, whole})), 1);
    EXPECT_EQ(lock_file_range(object_list({b, 0, whole})), 0);
    // A range inside the locked whole is refused too, and this includes a file opened only for
    // reading.
    EXPECT_EQ(lock_file_range(object_list({r, 0, object_list({2, 3})})), 0);
    EXPECT_EQ(unlock_file_range(object_list({a, whole})), 1);
    EXPECT_EQ(lock_file_range(object_list({b, 0, object_list({0, 4})})), 1);
    // Both ends of a range are included: b holds bytes 0 to 4, so 5 to 9 is free for a, while byte
    // 4 alone is refused on the next line.
    EXPECT_EQ(lock_file_range(object_list({a, 0, object_list({5, 9})})), 1);  // bytes 5..9 are free
    EXPECT_EQ(lock_file_range(object_list({a, 0, object_list({4, 4})})), 0);
    EXPECT_EQ(lock_file_range(object_list({a, 0, object_list({5, 2})})), 0);  // last before first
    // A range with its last byte before its first is accepted when unlocking, although locking the
    // same range gives 0.
    EXPECT_EQ(unlock_file_range(object_list({b, object_list({5, 2})})), 1);

    // A lock that cannot be had gives 0, but arguments of the wrong shape end the run.
    expect_fatal("3rd argument to lock_file must be a sequence of length 0 or 2",
                 [=] { lock_file_range(object_list({a, 0, object_list({1})})); });
    expect_fatal("2nd argument to unlock_file must be a sequence of length 0 or 2",
                 [=] { unlock_file_range(object_list({a, 3})); });
    expect_fatal("argument to lock_file() must be a sequence of length 3",
                 [=] { lock_file_range(object_list({a, 0})); });
}

// The directory is laid out to cover letter case, a hidden name, a name without a dot, a
// subdirectory and a file without write permission. The tests list it and compare names,
// attributes and sizes.
class Directories : public Files {
  protected:
    void SetUp() override {
        Files::SetUp();
        write_file("b.txt", "12345");
        write_file("a.TXT", "");
        write_file("README", "r");
        write_file(".hidden", "");
        ASSERT_EQ(mkdir("sub", 0755), 0);
        write_file("sub/inner.dat", "xy");
        chmod("README", 0444);
    }
    // The names dir() lists for name, or {"-1"}.
    static std::vector<std::string> names(const std::string& name) {
        object n = text_object(name);
        object listing = list_directory(n);
        drop_reference(n);
        // Anything but a sequence means that nothing could be listed. That is not the same as an
        // empty sequence, which means that the directory exists but no name matched.
        if (!is_sequence(listing)) return {std::to_string(listing)};
        std::vector<std::string> result;
        for (int32_t i = 1; i <= sequence_length(listing); ++i)
            result.push_back(object_text(elements(as_sequence(elements(as_sequence(listing))[i]))[1]));
        drop_reference(listing);
        return result;
    }
};

TEST_F(Directories, ListsDirectoriesFilesAndPatternsSortedByName) {
    using Names = std::vector<std::string>;
    // Names are sorted by byte value, so a dot comes before capitals and capitals before small
    // letters: README stands before a.TXT.
    const Names everything = {".", "..", ".hidden", "README", "a.TXT", "b.txt", "sub"};
    struct Case { const char* name; Names expected; };
    const Case cases[] = {
        {".", everything},
        {dir.c_str(), everything},
        {"sub", {".", "..", "inner.dat"}},
        {"sub\\", {".", "..", "inner.dat"}},     // a trailing backslash
        {"sub \t\\ ", {".", "..", "inner.dat"}},  // trailing blanks and tabs go too
        {"*.txt", {"a.TXT", "b.txt"}},           // letter case is ignored
        {"*.*", everything},                     // names without a dot too
        {"*", everything},
        {"*.", everything},                      // as "*"
        {"?.txt", {"a.TXT", "b.txt"}},
        {"READ*", {"README"}},
        {"read*.*", {"README"}},                 // ".*" takes a name without a dot
        {"*.t?t", {"a.TXT", "b.txt"}},
        {"*e", {"README"}},
        {"*.hid*", {".hidden"}},
        {"sub\\*.dat", {"inner.dat"}},
        {"README", {"README"}},                  // one file
        {"sub\\inner.dat", {"inner.dat"}},
        {"*.zzz", {}},                           // nothing matched
        {"missing", {"-1"}},
        {"missing\\*.*", {"-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(c.name), c.expected);
    }
    // The length 5 keeps the 0 byte and the x behind it. Cut at the 0 byte, the name would list
    // "sub".
    EXPECT_EQ(names(std::string("sub\0x", 5)), Names{"-1"});  // a 0 byte in the name
}

TEST_F(Directories, EntriesHoldAttributesSizeAndTheTimeOfTheLastChange) {
    struct tm when{};
    when.tm_year = 2005 - 1900, when.tm_mon = 6 - 1, when.tm_mday = 15;
    // -1 leaves it to mktime to find out whether summer time applies, so the local hour comes back
    // as 13 in any time zone.
    when.tm_hour = 13, when.tm_min = 45, when.tm_sec = 31, when.tm_isdst = -1;
    // The pair sets the time of access and the time of change to the same moment.
    timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "b.txt", times, 0), 0);

    object n = text_object("*");
    object listing = list_directory(n);
    drop_reference(n);
    // The pointer leads into the listing and is good only until the listing is dropped at the end
    // of the test.
    auto entry = [&](const char* name) -> const object* {
        for (int32_t i = 1; i <= sequence_length(listing); ++i) {
            const object* e = elements(as_sequence(elements(as_sequence(listing))[i]));
            if (object_text(e[1]) == name) return e;
        }
        return nullptr;
    };
    const object* b = entry("b.txt");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_text(b[2]), "");
    EXPECT_EQ(b[3], 5);
    // The file was stamped with second 31, and an entry gives the even second below it, 30.
    const object expected_time[6] = {2005, 6, 15, 13, 45, 30};  // seconds in steps of two
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[4 + i], expected_time[i]) << i + 4;
    // An entry has nine parts: name, attributes, size and the six numbers of the time, which start
    // at position 4.
    EXPECT_EQ(sequence_length(elements(as_sequence(listing))[1]), 9);

    const object* sub = entry("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(object_text(sub[2]), "d");
    // A directory is given the size 0, whatever the file system says.
    EXPECT_EQ(sub[3], 0);
    EXPECT_EQ(object_text(entry("README")[2]), "r");  // no write permission
    drop_reference(listing);
}

// A name of 255 characters is looked up and not found, which gives -1. One character more is a
// fatal error before any search.
TEST_F(Directories, DirNamesAreLimitedTo255Characters) {
    EXPECT_EQ(names(std::string(255, 'z')), std::vector<std::string>{"-1"});
    expect_fatal("name for dir() is too long", [] { names(std::string(256, 'z')); });
}

TEST_F(Directories, CurrentDirAndChdir) {
    object here = current_directory();
    EXPECT_EQ(object_text(here), dir);
    drop_reference(here);

    struct Case { std::string name; object result; std::string after; };
    // The rows depend on their order, since each starts in the directory where the one before it
    // ended. The second begins in sub, goes up, down into sub and up again, and so ends in dir. A
    // failed change gives 0 and leaves the directory as it was.
    const Case cases[] = {
        {"sub", 1, dir + "/sub"},
        {"..\\sub\\..", 1, dir},          // backslashes are separators
        {"missing", 0, dir},
        {"README", 0, dir},
        {std::string("sub\0zz", 6), 0, dir},  // never a prefix of the name
        {dir + "\\sub", 1, dir + "/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object n = text_object(c.name);
        EXPECT_EQ(change_directory(n), c.result);
        drop_reference(n);
        object now = current_directory();
        EXPECT_EQ(object_text(now), c.after);
        drop_reference(now);
    }
}

TEST_F(Files, SequenceToCString) {
    char buffer[16];
    // An atom becomes a single character and a sequence one character per element. Doubles are cut
    // first, so 104.2 gives 'h', and only the low 8 bits count: 321 - 256 = 65 is 'A'.
    struct Case { object x; std::string text; };
    const Case cases[] = {
        {65, "A"},
        {321, "A"},                       // the low 8 bits
        {box_double(66.9), "B"},          // truncated
        {text_object("hi"), "hi"},
        {object_list({box_double(104.2), 'i'}), "hi"},
        {object_list({}), ""},
    };
    for (const Case& c : cases) {
        // The result is the length without the closing 0 byte, which is why buffer[n] must be 0.
        // The caller has to supply a buffer with room for both.
        size_t n = sequence_to_c_string(buffer, c.x);
        EXPECT_EQ(std::string(buffer, n), c.text);
        EXPECT_EQ(buffer[n], '\0');
        drop_reference(c.x);
    }
    object with_zero = text_object(std::string("a\0b", 3)), plain = text_object("ab");
    // A name with a 0 byte inside is refused, because the system would see only the part before it
    // and act on another file.
    EXPECT_FALSE(sequence_to_name(buffer, with_zero));
    EXPECT_TRUE(sequence_to_name(buffer, plain));
    drop_reference(with_zero);
    drop_reference(plain);
    expect_fatal("sequence found inside character string",
                 [&] { sequence_to_c_string(buffer, object_list({'a', object_list({})})); });
}

// The order is that of the letters with case set aside, and a longer text comes after its own
// beginning. The tail is what follows the last separator of either kind; it is empty if the path
// ends in one.
TEST(Texts, CompareIgnoringCaseAndFileNameTail) {
    EXPECT_EQ(compare_ignoring_case("CON", "con"), 0);
    EXPECT_LT(compare_ignoring_case("abc", "ABD"), 0);
    EXPECT_GT(compare_ignoring_case("abcd", "ABC"), 0);
    EXPECT_EQ(compare_ignoring_case("", ""), 0);
    struct Case { const char* path; const char* tail; };
    for (const Case& c : {Case{"a\\b\\c.ex", "c.ex"}, Case{"a/b", "b"}, Case{"plain", "plain"},
                          Case{"dir\\", ""}, Case{"x\\y/z", "z"}})
        EXPECT_STREQ(file_name_tail(c.path), c.tail) << c.path;
}

// Turning backslashes and splitting a list are separate steps: the entries of "\a;\b" keep their
// backslashes. Both ';' and ':' separate. Empty entries are kept, so an empty list gives one empty
// entry and "a::b;" gives four.
TEST(HostPaths, TranslatesBackslashesAndSplitsLists) {
    EXPECT_EQ(host_path("\\TARVONIA\\include\\a.e"), "/TARVONIA/include/a.e");
    EXPECT_EQ(host_path("rel/x\\y"), "rel/x/y");
    using List = std::vector<std::string>;
    struct Case { const char* list; List entries; };
    const Case cases[] = {
        {"", {""}},
        {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
        {"\\a;\\b", {"\\a", "\\b"}},
        {"a;b:c", {"a", "b", "c"}},
        {"a::b;", {"a", "", "b", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_path_list(c.list), c.entries) << c.list;
    EXPECT_TRUE(is_path_list_separator(';'));
    EXPECT_TRUE(is_path_list_separator(':'));
    EXPECT_FALSE(is_path_list_separator('\\'));
}

}  // namespace

namespace {

// The lines of `text` as read_stream_line gives them, each within max_bytes.
std::vector<std::string> stream_lines(const std::string& text, bool text_mode, size_t max_bytes) {
    // fmemopen takes a pointer to data that may be changed, hence the cast, but mode "r" only
    // reads the text. The size is given, so 0 bytes in the text do not end the stream.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::vector<std::string> lines;
    std::string line;
    while (read_stream_line(f, text_mode, line, max_bytes)) lines.push_back(line);
    std::fclose(f);
    return lines;
}

}  // namespace

TEST(StreamLines, KeepZeroBytesAndTheNewlineAndDropACrBeforeItInTextMode) {
    const std::string long_line(1000, 'x');
    struct Case {
        std::string text;
        bool text_mode;
        std::vector<std::string> lines;
    };
    // Only one CR goes, the one directly before the newline: "a\rb\r\r\n" keeps its other two. The
    // fifth byte of the fourth text is a 0 byte after the last newline, and it counts as a line of
    // its own.
    const Case cases[] = {
        {"a\r\nb\n", true, {"a\n", "b\n"}},
        {"a\r\nb\n", false, {"a\r\n", "b\n"}},
        {"a\rb\r\r\n", true, {"a\rb\r\n"}},
        {std::string("a\0b\n\0", 5), true, {std::string("a\0b\n", 4), std::string("\0", 1)}},
        {"no newline", true, {"no newline"}},
        {long_line + "\n" + long_line, true, {long_line + "\n", long_line}},
        {"", true, {}},
    };
    // The limit of 4096 is well above the longest line, 1001 bytes, so it plays no part here.
    for (const Case& c : cases) EXPECT_EQ(stream_lines(c.text, c.text_mode, 4096), c.lines);
}

TEST(StreamLines, ALineTooLongToHoldEndsTheRunAsExhaustedMemory) {
    // The line has 5001 bytes against a limit of 1000. If the read came back normally the child
    // would end with status 0, so the expected status 1 proves that it never returned. EXPECT_EXIT
    // looks for the message on the standard error stream.
    EXPECT_EXIT(
        {
            stream_lines(std::string(5000, 'a') + "\n", true, 1000);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Your program has run out of memory");
    // A line of exactly the limit is read.
    EXPECT_EQ(stream_lines(std::string(999, 'a') + "\n", true, 1000).size(), 1u);
}
