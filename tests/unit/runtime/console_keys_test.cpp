// Keys and typed lines: the decoding of terminal key sequences into PC key
// codes, keys and lines from a (pseudo) terminal, standard input redirected or
// at its end (nothing waits), and the terminal modes coming back.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/host/signals.h"
#include "runtime/host/terminal.h"
#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/screen_operations.h"
#include "tests/unit/runtime/console_support.h"

namespace {

constexpr int32_t X = EXTENDED_KEY_BASE;

// The keys the decoder reads from bytes in a pipe, up to the pipe's end.
std::vector<int32_t> decode(const std::string& bytes, bool utf8) {
    // The write end is closed before decoding starts, so the loop ends at the pipe's end, and a
    // sequence cut short there has nothing more to wait for. No one reads while the bytes are
    // written, so they must fit in the pipe's own buffer.
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    fd_key_source source(fds[0]);
    std::vector<int32_t> keys;
    for (int32_t key; (key = read_pc_key(source, -1, utf8)) != END_OF_INPUT;) keys.push_back(key);
    close(fds[0]);
    return keys;
}

TEST(KeyDecoding, TerminalSequencesBecomePcKeyCodes) {
    // The utf8 flag comes last with a default, so a row names it just when it wants the bytes
    // undecoded.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int32_t> keys;
        bool utf8 = true;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\x1b" "1"
    // is Escape and then the digit 1. Ctrl-@ needs the counted string constructor, as a literal
    // would end at its zero byte. In the rows with modifiers the number after the semicolon is 2
    // for Shift, 3 for Alt and 5 for Ctrl: ESC [ 1 ; 5 D is Ctrl-Left, X + 115, while Shift-Up
    // stays the plain X + 72.
    const Case cases[] = {
        {"plain keys, Enter as 13", "aZ\t\r ~", {'a', 'Z', 9, 13, ' ', '~'}},
        {"Backspace and Ctrl-H", "\x7f\b", {8, 8}},
        {"Ctrl-@", std::string(1, '\0'), {X + 3}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {X + 72, X + 80, X + 77, X + 75}},
        {"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {X + 72, X + 80, X + 77, X + 75}},
        {"home and end in every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {X + 71, X + 79, X + 71, X + 79, X + 71, X + 79, X + 71, X + 79}},
        {"insert, delete, page up and down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X + 82, X + 83, X + 73, X + 81}},
        {"F1 to F12",
         "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {X + 59, X + 60, X + 61, X + 62, X + 63, X + 64, X + 65, X + 66, X + 67, X + 68, X + 133, X + 134}},
        {"F1 to F5 of the Linux console and of rxvt", "\x1b[[A\x1b[[E\x1b[11~\x1b[14~", {X + 59, X + 63, X + 59, X + 62}},
        {"with Ctrl, Shift and Alt",
         "\x1b[1;5D\x1b[1;5C\x1b[1;2A\x1b[1;3B\x1b[3;5~\x1b[15;2~\x1b[1;5P\x1b[24;3~\x1b[5;5~\x1bO5H",
         {X + 115, X + 116, X + 72, X + 160, X + 147, X + 88, X + 94, X + 140, X + 132, X + 119}},
        {"Shift-Tab and keypad Enter", "\x1b[Z\x1bOM", {X + 15, X + 28}},
        {"Alt with letters and digits", "\x1bx\x1bQ\x1bm\x1b" "1\x1b" "0\x1b-\x1b=",
         {X + 45, X + 16, X + 50, X + 120, X + 129, X + 130, X + 131}},
        {"sequences that name no key are dropped whole", "\x1b[99~a\x1b[200~b\x1b[<0;1;2Mc\x1b[5Xd",
         {'a', 'b', 'c', 'd'}},
        {"Escape on its own", "\x1b\x1b[A\x1b,\x1b", {27, X + 72, 27, ',', 27}},
        {"UTF-8 from the terminal as code page 437", "\xc3\xa9\xe2\x94\x80\xe2\x82\xac\xc3", {130, 196, '?', '?'}},
        {"bytes as they are without UTF-8", "\xc3\xa9\xff", {0xc3, 0xa9, 0xff}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, c.utf8), c.keys) << c.what;
}

// The write end stays open until the last step, so it is silence and not the end of input that
// must settle the lone Escape.
TEST(KeyDecoding, EscapeAloneIsToldApartByTheSilenceAfterIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fd_key_source source(fds[0]);
    // With a timeout of 0 an empty but open pipe gives NO_BYTE, which callers must keep apart from
    // END_OF_INPUT.
    EXPECT_EQ(read_pc_key(source, 0, true), NO_BYTE);
    ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
    auto start = std::chrono::steady_clock::now();
    // The -1 sets no limit on the wait for a first byte. Once Escape has come, the wait for the
    // rest of a sequence must still be short, or this call would hang.
    EXPECT_EQ(read_pc_key(source, -1, true), 27);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_EQ(write(fds[1], "[A", 2), 2);  // too late to be a sequence: two keys
    EXPECT_EQ(read_pc_key(source, -1, true), '[');
    EXPECT_EQ(read_pc_key(source, -1, true), 'A');
    close(fds[1]);
    EXPECT_EQ(read_pc_key(source, -1, true), END_OF_INPUT);
    close(fds[0]);
}

// The loop starts at 1 because character 0 is drawn as a blank and so cannot read back as itself.
TEST(ConsoleCharacters, TypedUnicodeMapsBackToCodePage437) {
    // Every glyph the console draws reads back as its own character.
    for (int c = 1; c < 256; ++c) {
        char glyph[4];
        // The glyph has no terminating zero that the test relies on; the returned length n says
        // how many of the four bytes count.
        size_t n = console_glyph(static_cast<uint8_t>(c), true, glyph);
        EXPECT_EQ(console_text_from_utf8(std::string(glyph, n)), std::string(1, static_cast<char>(c))) << c;
    }
    // A character outside the code page becomes one '?', and so does one cut off at the end: the
    // two bytes e2 94 give a single '?', not two.
    EXPECT_EQ(console_text_from_utf8("a\xe2\x82\xac" "b\xe2\x94"), "a?b?");
    char glyph[4];
    EXPECT_EQ(console_glyph(0, true, glyph), 1u);
    EXPECT_EQ(glyph[0], ' ');
    EXPECT_EQ(console_glyph(200, false, glyph), 1u);
    EXPECT_EQ(glyph[0], '?');
}

TEST(CursorReport, TheAnswerIsTakenOutOfWhatWasTyped) {
    struct Case {
        const char* what;
        std::string bytes;
        bool answered;
        int32_t row, column;
        std::vector<int32_t> keys;  // what is read afterwards
    };
    // In the row that is not an answer, ESC [ 1 ; 2 x is dropped whole, and ESC [ 5 R has one
    // number where an answer has two, so it stays in the input and reads as F3, X + 61. Row and
    // column then keep the 0 they were given.
    const Case cases[] = {
        {"the answer alone", "\x1b[12;34R", true, 12, 34, {}},
        {"keys typed before and after", "ab\x1b[3;1Rcd", true, 3, 1, {'a', 'b', 'c', 'd'}},
        {"an escape sequence typed before", "\x1b[A\x1b[24;80R\x1b[B", true, 24, 80, {X + 72, X + 80}},
        {"an Escape key right before", "\x1b\x1b[7;9R", true, 7, 9, {27}},
        {"something like it that is not", "\x1b[1;2x\x1b[5R", false, 0, 0, {X + 61}},
        {"no answer", "q", false, 0, 0, {'q'}},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // The write end is still open during the search, so a missing answer has to be noticed by
        // the time limit rather than by the end of input.
        fd_key_source source(fds[0]);
        int32_t row = 0, column = 0;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read_cursor_report(source, 300, &row, &column), c.answered) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
        EXPECT_EQ(row, c.row) << c.what;
        EXPECT_EQ(column, c.column) << c.what;
        // Closing the write end now lets the loop below finish. It reads on from the same source,
        // since keys typed around the answer must still come out of it, in their order.
        close(fds[1]);
        std::vector<int32_t> keys;
        for (int32_t key; (key = read_pc_key(source, -1, true)) != END_OF_INPUT;) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.what;
        close(fds[0]);
    }
}

// ---- standard input redirected or at its end ---------------------------------------------

TEST_F(ConsoleTest, WithoutAKeyboardTerminalKeysEndAtOnceAndLinesComeFromStandardInput) {
    // Standard input is replaced before the console is made again, so the new console meets it
    // already redirected.
    stdin_from lines("ab\x1b[B\n");
    make_fresh_console();
    EXPECT_EQ(stdin_is_console, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_key(0), -1);  // a redirected standard input is no keyboard
    EXPECT_EQ(read_key(1), -1);
    EXPECT_EQ(await_key_win32(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    std::vector<int32_t> got;
    // The text arrives complete from its first 'a', so the key reads above took nothing from it.
    // ESC [ B comes through as three characters, not as the Down key.
    for (int32_t c; (c = console_next_char()) != -1;) got.push_back(c);
    EXPECT_EQ(got, (std::vector<int32_t>{'a', 'b', 27, '[', 'B', 10}));
}

TEST_F(ConsoleTest, ReadsAtTheEndOfStandardInputReturnAtOnce) {
    stdin_from nothing("");
    make_fresh_console();
    auto start = std::chrono::steady_clock::now();
    // Several rounds of mixed calls show that the end is lasting and that one kind of read does
    // not disturb the other.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_key(1), -1);
        EXPECT_EQ(read_key(0), -1);
        EXPECT_EQ(console_next_char(), -1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ConsoleTest, CharactersComeFromRedirectedStandardInputAsTheyStand) {
    stdin_from lines("xy\nz\r\n");
    make_fresh_console();
    std::vector<int32_t> got;
    for (int32_t c; (c = console_next_char()) != -1;) got.push_back(c);
    EXPECT_EQ(got, (std::vector<int32_t>{'x', 'y', 10, 'z', 13, 10}));
}

// ---- keys and lines at a terminal ----------------------------------------------------------

class KeyboardTerminalTest : public ConsoleTest {
protected:
    // The order matters: the locale is set before the console is made, and the modes are saved
    // before the console can change them. The screen descriptor is -1, so the tests look for the
    // echo in the cell buffer and not in the terminal's output.
    void SetUp() override {
        ConsoleTest::SetUp();
        setenv("LC_ALL", "C.UTF-8", 1);
        terminal = std::make_unique<pseudo_terminal>(24, 80);
        found = terminal->modes();
        make_fresh_console(-1, terminal->slave());
    }
    // The typist thread uses the terminal, so it is joined first. The console is released while
    // the slave is still open, because giving the modes back needs that descriptor.
    void TearDown() override {
        terminal->join_typist();
        release_console();
        terminal.reset();
        unsetenv("LC_ALL");
        ConsoleTest::TearDown();
    }
    // Asks for exactly count characters, so a test must have supplied that many or the last call
    // waits.
    std::vector<int32_t> next_chars(int count) {
        std::vector<int32_t> got;
        for (int i = 0; i < count; ++i) got.push_back(console_next_char());
        terminal->join_typist();
        return got;
    }
    // The characters of one line typed at the editor, up to its 10 or -1.
    std::vector<int32_t> line_typed(const std::string& keys) {
        // The typist must be started before the reading: it holds the keys back until
        // console_next_char has put the terminal in editor mode. The closing 10 or -1 is part of
        // the result, and the limit of 200 stops a line that never ends.
        terminal->type_when_editing(keys);
        std::vector<int32_t> got;
        for (int32_t c = 0; c != 10 && c != -1 && got.size() < 200;) got.push_back(c = console_next_char());
        terminal->join_typist();
        return got;
    }

    std::unique_ptr<pseudo_terminal> terminal;
    termios found{};
};

TEST_F(KeyboardTerminalTest, KeyModeReadsEachKeyAtOnceWithoutEcho) {
    EXPECT_EQ(stdin_is_console, 1);
    // Nothing drawn on this terminal and no key asked for yet: its modes are untouched.
    EXPECT_EQ(terminal->modes().c_lflag, found.c_lflag);
    EXPECT_EQ(read_key(0), -1);
    termios t = terminal->modes();
    EXPECT_FALSE(t.c_lflag & ICANON);
    EXPECT_FALSE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);  // Ctrl-C still ends the program
    // With ICRNL off, Enter arrives as 13 instead of being turned into 10 by the terminal.
    EXPECT_FALSE(t.c_iflag & ICRNL);
    EXPECT_EQ(t.c_cc[VSUSP], found.c_cc[VSUSP]);  // and Ctrl-Z stops it
    terminal->type("q\x1b[A\r\xc3\xa9\x7f");
    EXPECT_EQ(read_key(1), 'q');
    EXPECT_EQ(read_key(1), X + 72);
    // All the keys were sent in one write, so the rest are already there and a read that does not
    // wait must find them.
    EXPECT_EQ(read_key(0), 13);
    EXPECT_EQ(read_key(0), 130);
    EXPECT_EQ(read_key(0), 8);
    EXPECT_EQ(read_key(0), -1);
}

TEST_F(KeyboardTerminalTest, TheLineEditorTakesItsOwnKeysAndEchoesWhatItAccepts) {
    using Chars = std::vector<int32_t>;
    struct Case {
        const char* what;
        std::string keys;
        Chars chars;
        std::string shown;  // the row after "> "
    };
    // The first row traced: Left erases the x of "abx", 0x7f erases the c, \b erases the d, and
    // "ef" is added, which leaves "abef". In the ignored row, é decodes to 130 and Tab to 9, both
    // outside the accepted range.
    const Case cases[] = {
        {"Left and Backspace erase", "abx\x1b[Dc\x7f" "d\bef\r", {'a', 'b', 'e', 'f', 10}, "abef"},
        {"erasing at the start does nothing", "\x7f\x1b[Dok\r", {'o', 'k', 10}, "ok"},
        {"keys outside 26..127 are ignored",
         "a\x1b[H\x1b[3~\x1bOP\x1b[C\x01\t\xc3\xa9" "b\r", {'a', 'b', 10}, "ab"},
        {"Ctrl-J and the keypad Enter end a line", "x\n", {'x', 10}, "x"},
        {"the keypad Enter", "y\x1bOM", {'y', 10}, "y"},
        {"Ctrl-Z is a character that reads as the end", "a\x1a" "b\r", {'a', -1}, "a\x1a" "b"},
        {"Ctrl-D on a line that is not empty is ignored", "a\x04\r", {'a', 10}, "a"},
        {"Ctrl-D on an empty line ends the input", "\x04", {-1}, ""},
    };
    for (const Case& c : cases) {
        set_cursor(5, 1);
        write_screen("> ");
        EXPECT_EQ(line_typed(c.keys), c.chars) << c.what;
        // What is left of a line that ended at its Ctrl-Z is read first next time.
        if (c.chars.back() == -1 && c.keys.find('\x1a') != std::string::npos) {
            // These two characters must be drained here, or the next case would begin with them.
            // The Ctrl-D row also ends in -1 but leaves nothing behind.
            EXPECT_EQ(next_chars(2), (Chars{'b', 10})) << c.what;
        }
        std::string shown = "> " + c.shown;
        // row_text drops trailing blanks, so the expected text is trimmed too: an empty line shows
        // as ">" and not "> ".
        EXPECT_EQ(row_text(5), shown.substr(0, shown.find_last_not_of(' ') + 1)) << c.what;
        EXPECT_EQ(console.cursor_y, 4) << "nothing is echoed for Enter: " << c.what;
        EXPECT_EQ(console.cursor_x, 2 + static_cast<int32_t>(c.shown.size())) << c.what;
        write_screen("\r\n");
        // Both rows are blanked so that a shorter line in the next case does not show the tail of
        // this one.
        for (int line = 5; line <= 6; ++line) {
            set_cursor(line, 1);
            write_screen(std::string(79, ' '));
        }
    }
    // Between lines the terminal rests in key mode, Ctrl-Z its suspend key again.
    EXPECT_EQ(terminal->modes().c_cc[VSUSP], found.c_cc[VSUSP]);
    EXPECT_FALSE(terminal->modes().c_lflag & ICANON);
}

TEST_F(KeyboardTerminalTest, ALineReachesColumn78AtMost) {
    for (int32_t start : {1, 10, 78, 79, 80}) {
        set_cursor(2, start);
        std::vector<int32_t> got = line_typed(std::string(90, 'x') + "\r");
        // Started at column 10, the editor takes 79 - 10 = 69 characters, filling columns 10 to
        // 78, and the cursor rests at 79. From 79 or 80 it takes none. Enter is accepted even when
        // the line is full, hence the one extra character in the result.
        size_t accepted = start < 79 ? static_cast<size_t>(79 - start) : 0;
        EXPECT_EQ(got.size(), accepted + 1) << "from column " << start;
        EXPECT_EQ(got.back(), 10) << "from column " << start;
        EXPECT_EQ(console.cursor_x + 1, static_cast<int32_t>(start + accepted)) << "from column " << start;
    }
}

TEST_F(KeyboardTerminalTest, KeysTypedAheadStartTheLine) {
    terminal->type("ab");
    // This read takes just the 'a'; the 'b' stays queued and must become the start of the line
    // read below.
    EXPECT_EQ(read_key(1), 'a');
    terminal->type("c\x7f" "d\r");
    write_screen("? ");
    // The queued keys are b, c, 0x7f, d and Enter; the erase applies to typed-ahead keys as well,
    // so the c is gone.
    EXPECT_EQ(next_chars(3), (std::vector<int32_t>{'b', 'd', 10}));
    EXPECT_EQ(row_text(1), "? bd");  // typed ahead, then echoed by the editor
    terminal->type("xy\rz");  // Enter typed ahead ends the line that is read next
    EXPECT_EQ(read_key(1), 'x');
    EXPECT_EQ(next_chars(2), (std::vector<int32_t>{'y', 10}));
    EXPECT_EQ(read_key(1), 'z');
}

TEST_F(KeyboardTerminalTest, AHangUpEndsTheInputForGood) {
    terminal->type_when_editing("ab");
    std::thread hang([this] {
        // The pause gives the editor time to take "ab" before the terminal goes. The typist is
        // joined before the hang-up because it writes to the master side that hang_up closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        terminal->join_typist();
        terminal->hang_up();
    });
    EXPECT_EQ(console_next_char(), -1);  // the unfinished line goes with the terminal
    hang.join();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(console_next_char(), -1);
    EXPECT_EQ(read_key(1), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(KeyboardTerminalTest, WithStandardInputRedirectedKeysStillComeFromTheTerminal) {
    stdin_from lines("from the file\n");
    make_fresh_console(-1, terminal->slave(), keyboard_kind::terminal_only);
    EXPECT_EQ(stdin_is_console, 0);
    terminal->type("k");
    EXPECT_EQ(read_key(1), 'k');
    // The file still has unread text at this point, and none of it may be taken for a key.
    EXPECT_EQ(read_key(0), -1);
    EXPECT_EQ(console_next_char(), 'f');
    EXPECT_FALSE(terminal->modes().c_lflag & ICANON);  // keys were read: key mode
}

TEST_F(KeyboardTerminalTest, ReleasingTheConsoleGivesTheTerminalItsModesBack) {
    // A key has to be asked for first: until then the modes are untouched, and finding them
    // restored would prove nothing.
    EXPECT_EQ(read_key(0), -1);
    hand_terminal_to_child();
    EXPECT_EQ(terminal->modes().c_lflag, found.c_lflag);
    take_terminal_from_child();
    EXPECT_FALSE(terminal->modes().c_lflag & ICANON);
    EXPECT_EQ(free_console_win32(), 1);
    termios t = terminal->modes();
    EXPECT_EQ(t.c_lflag, found.c_lflag);
    EXPECT_EQ(t.c_iflag, found.c_iflag);
    EXPECT_EQ(t.c_cc[VMIN], found.c_cc[VMIN]);
}

// ---- the terminal comes back at exit and on signals -----------------------------------------

TEST(TerminalRestoreDeathTest, ExitAndEndingSignalsGiveTheTerminalBack) {
    struct Case {
        const char* what;
        int signal;  // 0: a normal exit
    };
    for (Case c : {Case{"exit", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
        // The terminal is opened in the parent, without a reader thread, so it outlives the child
        // and its modes and output can be examined after the child has died.
        pseudo_terminal terminal(24, 80, false);
        termios found = terminal.modes();
        auto run = [&] {
            setenv("TERM", "xterm", 1);  // a terminal the console is drawn on
            make_fresh_console(terminal.slave(), terminal.slave());
            set_cursor_shape_win32(0x2000);
            write_screen("bye");
            // The process must still die of the signal itself after the terminal is restored;
            // going on to the exit below would fail the KilledBySignal check.
            if (c.signal) raise(c.signal);
            std::exit(0);
        };
        if (c.signal) {
            EXPECT_EXIT(run(), ::testing::KilledBySignal(c.signal), "") << c.what;
        } else {
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << c.what;
        }
        termios after = terminal.modes();
        EXPECT_EQ(after.c_lflag, found.c_lflag) << c.what;
        EXPECT_EQ(after.c_iflag, found.c_iflag) << c.what;
        std::string shown = terminal.read_now();
        size_t restore = shown.rfind("\x1b[0m\x1b[?7h\x1b[?25h");
        size_t text = shown.find("bye");
        // npos is the largest size_t, so without this check a missing restore sequence would pass
        // the comparison with text below.
        EXPECT_NE(restore, std::string::npos) << c.what;
        EXPECT_NE(text, std::string::npos) << c.what;
        EXPECT_GT(restore, text) << c.what;
    }
}

// The volatile array keeps at least 512 bytes in every frame, and the addition after the call
// keeps it from becoming a tail call. A depth of 1 << 30 would need 512 GiB, far beyond a usual
// stack.
[[gnu::noinline]] int recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    return depth == 0 ? 0 : recurse(depth - 1) + pad[0];
}

TEST(TerminalRestoreDeathTest, ACrashGivesTheTerminalBack) {
    struct Case {
        const char* what;
        void (*crash)();
    };
    const Case cases[] = {
        {"stack overflow", [] { recurse(1 << 30); }},
        {"abort", [] { std::abort(); }},
    };
    for (const Case& c : cases) {
        pseudo_terminal terminal(24, 80, false);
        termios found = terminal.modes();
        // However the platform (or a sanitizer) reports the crash, the terminal is as found.
        EXPECT_EXIT(
            {
                setenv("TERM", "xterm", 1);
                make_fresh_console(terminal.slave(), terminal.slave());
                install_machine_exception_handler(machine_exception_handler);  // as init_runtime does
                quiet_exit = 1;  // the report would wait for Enter on the terminal
                write_screen("x");
                c.crash();
            },
            [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "")
            << c.what;
        EXPECT_EQ(terminal.modes().c_lflag, found.c_lflag) << c.what;
        EXPECT_NE(terminal.read_now().rfind("\x1b[0m\x1b[?7h\x1b[?25h"), std::string::npos) << c.what;
    }
}

}  // namespace
