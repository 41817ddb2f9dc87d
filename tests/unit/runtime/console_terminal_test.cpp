// The console drawn on a terminal: after every step the screen a user sees
// (the painter's output run through a model terminal) must equal the cell
// buffer, characters, colours and cursor alike.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "runtime/host/terminal.h"
#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/console_painter.h"
#include "runtime/windows/screen_operations.h"
#include "tests/unit/runtime/console_support.h"
#include "tests/unit/runtime/terminal_model.h"

namespace {

// Gives the Unicode code point for a buffer character by undoing the UTF-8 encoding console_glyph
// writes, so that it can be compared with the model's cells. Lengths one and two are tested and
// everything else is decoded as three bytes. For 0xDB, the full block, E2 96 88 gives 0x2000 +
// 0x580 + 0x08 = U+2588.
uint32_t glyph_code_point(uint8_t c) {
    char bytes[4];
    size_t n = console_glyph(c, true, bytes);
    // The step through uint8_t matters where char is signed: a byte such as 0xE2 would otherwise
    // widen to 0xFFFFFFE2 and spoil the shifts.
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    if (n == 1) return b(0);
    if (n == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C.UTF-8", 1);
        const char* term = std::getenv("TERM");
        // The value is copied because the setenv below may invalidate the pointer from getenv. An
        // unset TERM is kept as the empty string, which TearDown answers with unsetenv.
        saved_term = term ? term : "";
        setenv("TERM", "xterm", 1);
    }
    void TearDown() override {
        // The console goes first because its release still writes to the terminal, so the pseudo
        // terminal must exist until that is done.
        release_console();
        terminal.reset();
        unsetenv("LC_ALL");
        if (saved_term.empty()) unsetenv("TERM");
        else setenv("TERM", saved_term.c_str(), 1);
    }
    // Makes a terminal, a model of the same size and a console that writes to the terminal's slave
    // side. Without keyboard the console gets -1 as its input. init_screen_size comes last because
    // it takes the writer's rows and columns from the console just made.
    void open(int rows, int columns, bool keyboard = false) {
        terminal = std::make_unique<pseudo_terminal>(rows, columns);
        model = std::make_unique<terminal_model>(rows, columns);
        make_fresh_console(terminal->slave(), keyboard ? terminal->slave() : -1);
        init_screen_size();
    }
    // output() gives everything written since the terminal was made, so only the part past
    // consumed is run. The model keeps its state between calls, and running old bytes again would
    // scroll and draw twice.
    void catch_up() {
        std::string all = terminal->output();
        model->run(all.substr(consumed));
        consumed = all.size();
    }
    // The terminal shows the buffer rows from the painter's top row on; the
    // rest of the terminal is blank.
    void expect_terminal_shows_console(const std::string& step) {
        // The model must have seen the latest output before its cells are compared with the buffer
        // at the painter's present view.
        catch_up();
        int32_t top = painter_view_top();
        int32_t left = painter_view_left();
        // Every wrong cell is counted but only the first is described, so a screen that is wrong
        // throughout still gives one readable message.
        int wrong = 0;
        std::ostringstream first;
        for (int r = 0; r < model->rows(); ++r) {
            for (int x = 0; x < model->columns(); ++x) {
                int32_t y = top + r;
                // A terminal cell with no buffer cell behind it is expected to be a space in
                // attribute 7, light grey on black.
                uint32_t cp = ' ';
                int attribute = 7;
                if (y < console.cells.height() && left + x < console.cells.width()) {
                    screen_cell c = console.cells.at(left + x, y);
                    cp = glyph_code_point(c.character);
                    // A buffer attribute can hold 16 bits, but the two colours are in the low
                    // eight, and those are what the model reports.
                    attribute = c.attribute & 0xFF;
                }
                const terminal_model::cell& shown = model->at(r, x);
                if (shown.code_point != cp || shown.attribute != attribute) {
                    if (wrong++ == 0)
                        first << "row " << r << " column " << x << ": shows U+" << std::hex << shown.code_point << "/"
                              << shown.attribute << ", console has U+" << cp << "/" << attribute;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << step << ": " << first.str();
        int32_t cursor_row = console.cursor_y - top;
        int32_t cursor_column = console.cursor_x - left;
        // A terminal cannot show a cursor outside the view, so there it must be hidden even while
        // the console's own cursor counts as visible. Its position is then not compared.
        bool in_view = cursor_row >= 0 && cursor_row < model->rows() && cursor_column >= 0 &&
                       cursor_column < model->columns();
        EXPECT_EQ(model->cursor_visible(), console.cursor_visible && in_view) << step;
        if (console.cursor_visible && in_view) {
            EXPECT_EQ(model->cursor_row(), cursor_row) << step;
            EXPECT_EQ(model->cursor_column(), cursor_column) << step;
        }
        // While the console owns the terminal, automatic wrapping stays off, so a character in the
        // last column cannot move the terminal on to another row.
        EXPECT_FALSE(model->autowrap()) << step;
    }

    std::unique_ptr<pseudo_terminal> terminal;
    std::unique_ptr<terminal_model> model;
    // Count of output bytes the model has already run. It belongs to one terminal and must return
    // to 0 when a test opens another.
    size_t consumed = 0;
    std::string saved_term;
};

TEST_F(TerminalTest, TheTerminalShowsWhatTheBufferHolds) {
    open(30, 100);
    ASSERT_EQ(stdout_is_console, 1);
    ASSERT_EQ(console.cells.width(), 100);
    ASSERT_EQ(console.cells.height(), 30);
    expect_terminal_shows_console("a new console");

    set_text_colour(14);
    // The bytes above 127 try different encoding lengths: 0xE9 is the two-byte U+0398, while 0xB0,
    // 0xDB and 0xC4 are shade, block and line characters of three bytes.
    write_screen("Hello \x01\xb0\xdb\xc4\xe9\n");
    set_background_colour_win32(1);
    write_screen("blue\tline\n");
    set_text_colour(7);
    set_background_colour_win32(0);
    expect_terminal_shows_console("colours and code page 437");

    // 45 lines on 30 rows make the buffer scroll many times between two comparisons.
    for (int i = 1; i <= 45; ++i) write_screen("row " + std::to_string(i) + "\n");
    expect_terminal_shows_console("scrolling at the bottom");

    // The arguments are top row, bottom row and amount, and a positive amount moves the text up.
    // All the scrolls up to the next comparison have to add up to the right screen.
    scroll_rows_win32(5, 20, 3);
    scroll_rows_win32(10, 25, -4);
    set_background_colour_win32(4);
    scroll_rows_win32(2, 6, 1);
    // An amount of 40 is more than the 30 rows of the region, so the whole screen goes blank in
    // attribute 0x47, the background 4 with text colour 7.
    scroll_rows_win32(1, 30, 40);
    set_background_colour_win32(0);
    write_screen("after");
    expect_terminal_shows_console("scrolled regions");

    for (int i = 1; i <= 30; ++i) write_screen("again " + std::to_string(i) + "\n");
    scroll_rows_win32(3, 8, 2);
    write_screen("mixed\n");
    expect_terminal_shows_console("scrolls with writes between");

    object pairs[] = {'A', 0x1F, 'B', 0x2E, 0, 0x70, 255, 0x0C};
    sequence_block* p = alloc_sequence(8);
    for (int i = 0; i < 8; ++i) elements(p)[i + 1] = pairs[i];
    sequence_block* arg = alloc_sequence(3);
    elements(arg)[1] = 30;
    elements(arg)[2] = 97;
    // The outer sequence takes over the reference to the pairs, so the single drop_reference below
    // releases both.
    elements(arg)[3] = make_sequence_word(p);
    put_screen_char_win32(make_sequence_word(arg));
    drop_reference(make_sequence_word(arg));
    expect_terminal_shows_console("cells up to the bottom right corner");

    set_cursor_shape_win32(0x2000);
    set_cursor(12, 40);
    expect_terminal_shows_console("cursor hidden");
    set_cursor_shape_win32(0x0607);
    expect_terminal_shows_console("cursor shown");

    set_background_colour_win32(2);
    clear_screen();
    write_screen("on green");
    expect_terminal_shows_console("cleared in colour");

    begin_screen_batch();
    // A line feed follows each number divisible by 3 and a space the others, so the batch mixes
    // unfinished lines with row changes before anything is compared.
    for (int i = 0; i < 40; ++i) write_screen("batch " + std::to_string(i) + (i % 3 ? " " : "\n"));
    end_screen_batch();
    expect_terminal_shows_console("a batch");
}

TEST_F(TerminalTest, ScrollingAtTheBottomMovesTheTerminalInsteadOfDrawingItAgain) {
    open(30, 100);
    // The screen is filled first, so that each of the 200 lines measured below scrolls it. The
    // limit then comes to 100 bytes a line.
    for (int i = 0; i < 30; ++i) write_screen(std::string(90, 'x') + "\n");
    catch_up();
    size_t before = consumed;
    for (int i = 0; i < 200; ++i) write_screen("line " + std::to_string(i) + "\n");
    catch_up();
    // Drawing the screen again for each line would take 200 x 3000 cells.
    EXPECT_LT(consumed - before, 200u * 100u);
    expect_terminal_shows_console("after many lines");
}

TEST_F(TerminalTest, ABufferTallerThanTheTerminalShowsThePartWithTheCursor) {
    open(20, 90);
    ASSERT_EQ(console.cells.height(), 25);  // never less than the run-time's 25 rows
    // Each line is placed with set_cursor instead of a line feed, so the last row is written
    // without scrolling the buffer.
    for (int i = 1; i <= 25; ++i) {
        set_cursor(i, 1);
        write_screen("line " + std::to_string(i));
    }
    expect_terminal_shows_console("cursor on the last line");
    // With 25 buffer rows on 20 terminal rows, the view has to start at row 5 to show the cursor
    // on row 24, counted from 0.
    EXPECT_EQ(painter_view_top(), 5);
    set_cursor(1, 1);
    expect_terminal_shows_console("cursor on the first line");
    EXPECT_EQ(painter_view_top(), 0);

    EXPECT_EQ(set_text_rows_win32(50), 50);
    for (int i = 1; i <= 60; ++i) write_screen("long " + std::to_string(i) + "\n");
    expect_terminal_shows_console("50 rows, scrolled");
    set_cursor(10, 5);
    expect_terminal_shows_console("50 rows, cursor moved up");
    set_cursor(36, 5);
    write_screen("here");
    expect_terminal_shows_console("50 rows, cursor in the middle");
}

TEST_F(TerminalTest, WhatTheBufferDoesNotCoverStaysBlank) {
    open(30, 120);
    // 119 characters leave the last of the 120 columns free, so the line feed alone moves to the
    // next row.
    for (int i = 1; i <= 30; ++i) write_screen(std::string(119, static_cast<char>('a' + i % 26)) + "\n");
    expect_terminal_shows_console("full width");
    // The buffer shrinks to 80 columns by 20 rows, and the letters drawn to the right of it and
    // below it must disappear from the terminal.
    EXPECT_EQ(set_text_rows_win32(20), 20);
    expect_terminal_shows_console("80 x 20 on 120 x 30");
}

TEST_F(TerminalTest, TheEditorsEchoIsDrawnAndEnterMovesNothing) {
    open(24, 80, true);
    set_cursor(24, 1);
    set_text_colour(10);
    write_screen("Name? ");
    // The keys are B, x, b, delete, cursor left, o, b and enter. Delete leaves "Bx", the arrow
    // moves back onto the x, and the o typed there replaces it, which gives "Bob".
    terminal->type_when_editing("Bxb\x7f\x1b[Dob\r");
    std::vector<int32_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(console_next_char());
    terminal->join_typist();
    EXPECT_EQ(got, (std::vector<int32_t>{'B', 'o', 'b', 10}));
    EXPECT_EQ(row_text(24), "Name? Bob");
    // The echo ends after 6 + 3 = 9 columns on the last row. Had enter moved the cursor down, the
    // buffer would have scrolled and "Hello" would not follow on the same row.
    EXPECT_EQ(console.cursor_y, 23);
    EXPECT_EQ(console.cursor_x, 9);
    expect_terminal_shows_console("after the line");
    write_screen("Hello");
    expect_terminal_shows_console("after the next output");
    EXPECT_EQ(row_text(24), "Name? BobHello");
}

TEST_F(TerminalTest, ReleasingLeavesTheTerminalAsFoundBelowTheText) {
    open(24, 80);
    write_screen("one\ntwo\nthree");
    // The cursor is hidden, the colour changed and the position moved to the top, so that the
    // release has to undo each of them and still find the end of the text.
    set_cursor_shape_win32(0x2000);
    set_text_colour(12);
    set_cursor(1, 1);
    release_console();
    catch_up();
    EXPECT_TRUE(model->cursor_visible());
    EXPECT_TRUE(model->autowrap());
    EXPECT_EQ(model->attribute(), 7);
    // The text covers rows 0 to 2, so the cursor must end at the start of row 3, wherever the
    // console's own cursor was.
    EXPECT_EQ(model->cursor_row(), 3);
    EXPECT_EQ(model->cursor_column(), 0);
}

TEST_F(TerminalTest, TheConsoleGoesOnBelowWhatAChildWrote) {
    open(24, 80, true);
    write_screen("before\n");
    hand_terminal_to_child();
    catch_up();
    EXPECT_EQ(model->cursor_row(), 1);  // the child starts below the console's text
    EXPECT_TRUE(model->autowrap());
    // Written straight to the slave side, past the console, as a child process would. The length
    // leaves out the terminating zero.
    const char child[] = "child one\r\nchild two\r\n";
    ASSERT_EQ(write(terminal->slave(), child, sizeof child - 1), static_cast<ssize_t>(sizeof child - 1));
    // The reply counts from 1: the child began on row 2 and wrote two lines, so it left the cursor
    // on row 4, which is cursor_y 3. It must be arranged before take_terminal_from_child, which
    // waits for it.
    terminal->answer_cursor_requests(4, 1);
    take_terminal_from_child();
    EXPECT_EQ(console.cursor_y, 3);
    EXPECT_EQ(console.cursor_x, 0);
    EXPECT_EQ(screen_column, 1);
    write_screen("after\n");
    set_cursor(1, 3);
    write_screen("X");  // the console's own rows are drawn where it writes
    catch_up();
    auto shown = [&](int row) {
        std::string text;
        for (int x = 0; x < model->columns(); ++x) text.push_back(static_cast<char>(model->at(row, x).code_point));
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
        // an empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(shown(0), "beXore");
    EXPECT_EQ(shown(1), "child one");
    EXPECT_EQ(shown(2), "child two");
    EXPECT_EQ(shown(3), "after");
    EXPECT_FALSE(model->autowrap());
    // At exit the cursor rests below the child's rows and the console's.
    release_console();
    catch_up();
    EXPECT_EQ(model->cursor_row(), 4);
}

TEST_F(TerminalTest, AChildThatScrollsTheTerminalScrollsTheConsoleWithIt) {
    open(10, 80, true);
    ASSERT_EQ(console.cells.height(), 25);
    EXPECT_EQ(set_text_rows_win32(10), 10);  // as tall as the terminal
    // The last line has no line feed, so "row 10" stays on the bottom row and the first row is not
    // scrolled away yet.
    for (int i = 1; i <= 10; ++i) write_screen("row " + std::to_string(i) + (i < 10 ? "\n" : ""));
    hand_terminal_to_child();  // the restore's line feed scrolls the terminal one row
    const char child[] = "child\r\n";
    ASSERT_EQ(write(terminal->slave(), child, sizeof child - 1), static_cast<ssize_t>(sizeof child - 1));
    terminal->answer_cursor_requests(10, 1);
    take_terminal_from_child();
    EXPECT_EQ(console.cursor_y, 9);
    // The handover scrolls the terminal once and the child's own line feed once more. The reported
    // bottom row does not tell how often the child scrolled, so the console moves up by the one
    // row it can be sure of.
    EXPECT_EQ(row_text(1), "row 2");  // the console went up with the terminal, at least one row
    EXPECT_EQ(row_text(10), "");
    write_screen("next");
    catch_up();
    EXPECT_EQ(model->at(9, 0).code_point, static_cast<uint32_t>('n'));
    EXPECT_EQ(model->at(8, 0).code_point, static_cast<uint32_t>('c'));
}

TEST_F(TerminalTest, ATerminalThatDoesNotSayWhereItsCursorIsGetsTheConsoleDrawnWhole) {
    open(24, 80, true);
    write_screen("before");
    hand_terminal_to_child();
    const char child[] = "child output\r\n";
    ASSERT_EQ(write(terminal->slave(), child, sizeof child - 1), static_cast<ssize_t>(sizeof child - 1));
    take_terminal_from_child();  // waits for an answer that does not come
    catch_up();
    // Taking the terminal back has not yet drawn over the child's text. The next write draws the
    // whole console, and the comparison then expects that text to be gone.
    EXPECT_EQ(model->at(1, 0).code_point, static_cast<uint32_t>('c'));
    write_screen(" after");
    expect_terminal_shows_console("drawn whole after the child");
}

TEST_F(TerminalTest, ANarrowTerminalShowsTheColumnsAroundTheCursor) {
    open(20, 60);
    ASSERT_EQ(console.cells.width(), 80);
    write_screen(std::string(70, 'a'));
    expect_terminal_shows_console("cursor at column 71");
    // The cursor is at column 70 counted from 0, so 60 columns that end with it start at 11.
    EXPECT_EQ(painter_view_left(), 11);
    write_screen("\nshort");
    expect_terminal_shows_console("back at the left");
    EXPECT_EQ(painter_view_left(), 0);
    set_cursor(3, 80);
    write_screen("Z");
    expect_terminal_shows_console("the last column");
    // After a character in column 80 the cursor stays at 79 counted from 0, so the view starts at
    // 79 - 59 = 20, as far right as the buffer goes.
    EXPECT_EQ(painter_view_left(), 20);
    // Each line is 72 or 73 characters long, wider than the terminal but within the buffer's 80,
    // so the view moves sideways while the buffer scrolls.
    for (int i = 0; i < 30; ++i) write_screen("\nline " + std::to_string(i) + std::string(65, '-') + "|");
    expect_terminal_shows_console("long lines, scrolled");
}

TEST_F(TerminalTest, AtExitASmallTerminalGetsTheRowsItDidNotShow) {
    struct Case {
        const char* what;
        int rows, columns;
        void (*write)();
        std::vector<std::string> last_lines;  // the terminal's rows up to its cursor after the release
    };
    const Case cases[] = {
        {"rows below the view", 20, 80,
         [] {
             for (int i = 1; i <= 25; ++i) {
                 set_cursor(i, 1);
                 write_screen("row " + std::to_string(i));
             }
             set_cursor(1, 1);
         },
         {"row 23", "row 24", "row 25", ""}},
        {"rows wider than the terminal", 10, 40,
         [] { write_screen(std::string(45, 'w') + "\n" + std::string(40, 'e') + "\nend"); },
         {std::string(40, 'w'), "wwwww", std::string(40, 'e'), "end", ""}},
    };
    for (const Case& c : cases) {
        open(c.rows, c.columns);
        c.write();
        release_console();
        catch_up();
        std::vector<std::string> rows;
        for (int r = 0; r < model->rows(); ++r) {
            std::string text;
            for (int x = 0; x < model->columns(); ++x) text.push_back(static_cast<char>(model->at(r, x).code_point));
            rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        auto end = rows.begin() + model->cursor_row() + 1;
        // The check stops the test before the subtraction below could reach back past the first
        // row.
        ASSERT_GE(end - rows.begin(), static_cast<ptrdiff_t>(c.last_lines.size())) << c.what;
        std::vector<std::string> tail(end - static_cast<ptrdiff_t>(c.last_lines.size()), end);
        EXPECT_EQ(tail, c.last_lines) << c.what;
        EXPECT_TRUE(model->autowrap()) << c.what;
        EXPECT_EQ(model->cursor_column(), 0) << c.what;
        terminal.reset();
        // A new terminal starts with empty output, so an old count would skip its first bytes or
        // make substr throw.
        consumed = 0;
    }
}

TEST_F(TerminalTest, ATerminalWithoutEscapeSequencesGetsPlainText) {
    // TERM has to be changed before open makes the console. Setting it back afterwards does not
    // bring escape sequences into the output checked below.
    setenv("TERM", "dumb", 1);
    open(24, 80, true);
    setenv("TERM", "xterm", 1);
    EXPECT_EQ(stdout_is_console, 1);
    write_screen("Name? ");
    set_cursor(10, 10);
    set_text_colour(12);
    // The literal is split because a hexadecimal escape takes all the hex digits that follow, and
    // the c would become part of it.
    terminal->type_when_editing("ab\x7f" "c\r");
    std::vector<int32_t> got;
    for (int i = 0; i < 3; ++i) got.push_back(console_next_char());
    terminal->join_typist();
    EXPECT_EQ(got, (std::vector<int32_t>{'a', 'c', 10}));
    write_screen("\tdone\n");
    release_console();
    // The delete key shows as backspace, space, backspace, and enter shows nothing. Neither the
    // cursor move nor the colour leaves a byte, and the tab goes out as it is.
    EXPECT_EQ(terminal->output(), "Name? ab\b \bc\tdone\r\n");
}

}  // namespace
