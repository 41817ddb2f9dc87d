// The console without a terminal: the screen writer's columns, tabs, wrapping
// and scrolling, output routing and the standard error copy, and the screen
// operations of the machine dispatcher, read back through the cell buffer.
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/allocator.h"
#include "runtime/object.h"
#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/screen_operations.h"
#include "runtime/windows/screen_writer.h"
#include "tests/unit/runtime/console_support.h"

namespace {

// Builds a sequence the caller must drop. A sequence among the items passes its reference to the
// new one, so dropping the outer one is enough. Elements count from 1, hence the increment before
// the store.
object seq(std::initializer_list<object> items) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (object x : items) elements(s)[++i] = x;
    return make_sequence_word(s);
}

// Copies the elements and then drops x, so the caller must not use x again. It suits sequences of
// plain integers: a sequence inside x could be freed by the drop while its word stays in the
// vector.
std::vector<object> items_of(object x) {
    std::vector<object> v(elements(as_sequence(x)) + 1, elements(as_sequence(x)) + 1 + sequence_length(x));
    drop_reference(x);
    return v;
}

using Cells = std::vector<object>;

Cells cursor_position() { return items_of(get_cursor_position_win32()); }

// Gives the character and attribute at a position counted from 1. The argument is dropped here and
// the result inside items_of, so nothing is left for the caller to release.
Cells screen_char(int32_t line, int32_t column) {
    object arg = seq({line, column});
    Cells cell = items_of(get_screen_char_win32(arg));
    drop_reference(arg);
    return cell;
}

// Writes character and attribute pairs along a line. The operation must answer 1 even when some or
// all of the cells lie outside the buffer.
void put_chars(int32_t line, int32_t column, std::initializer_list<object> pairs) {
    object p = seq(pairs);
    object arg = seq({line, column, p});  // arg holds p's reference
    EXPECT_EQ(put_screen_char_win32(arg), 1);
    drop_reference(arg);
}

// Puts "line n" on each row by moving the cursor, because a line feed on the last row would
// scroll. The rows are not cleared first, so longer text already there would show behind the new
// text.
void fill_numbered_lines() {
    for (int32_t line = 1; line <= console.cells.height(); ++line) {
        set_cursor(line, 1);
        write_screen("line " + std::to_string(line));
    }
}

// ---- the screen writer -----------------------------------------------------------------

TEST_F(ConsoleTest, TabsStopEveryEightColumnsAndNeverPassTheLineEnd) {
    struct Case {
        int32_t column, after;
    };
    // The stops are columns 9, 17 and so on. From column 78 the next one is 81, which means the
    // line is full and equals the writer's column after 80 characters.
    for (Case c : {Case{1, 9}, Case{8, 9}, Case{9, 17}, Case{78, 81}, Case{80, 81}}) {
        set_cursor(1, c.column);
        write_screen("\t");
        EXPECT_EQ(screen_column, c.after) << "tab at column " << c.column;
        // The writer may stand at 81, but the cursor has no such column and stays on 80.
        EXPECT_EQ(cursor_position(), (Cells{1, std::min(c.after, 80)})) << "tab at column " << c.column;
    }
    // The blanks of a tab are written: they cover what was there.
    set_cursor(2, 1);
    write_screen("abcdefghij");
    set_cursor(2, 2);
    // The tab starts in column 2 and blanks columns 2 to 8, the X replaces the i in column 9, and
    // the a and the j on either side remain.
    write_screen("\tX");
    EXPECT_EQ(row_text(2), "a       Xj");
}

TEST_F(ConsoleTest, WrapOnContinuesOnTheNextLineOnlyWhenAnotherCharacterArrives) {
    write_screen(std::string(80, 'a'));
    EXPECT_EQ(cursor_position(), (Cells{1, 80}));
    EXPECT_EQ(screen_column, 81);
    write_screen("b");
    EXPECT_EQ(row_text(1), std::string(80, 'a'));
    EXPECT_EQ(row_text(2), "b");
    EXPECT_EQ(cursor_position(), (Cells{2, 2}));
}

TEST_F(ConsoleTest, WrapOffShowsTheFirstColumnsAndTheNextLineFeedStartsAFreshLine) {
    EXPECT_EQ(set_line_wrap_win32(0), 1);
    // Columns 1 to 80 take the x characters, and the 20 y characters, the tab and the z are all
    // left out. The line feed that follows moves down just one row, as if they had not been
    // written.
    write_screen(std::string(80, 'x') + std::string(20, 'y') + "\tz");
    write_screen("\nnext");
    EXPECT_EQ(row_text(1), std::string(80, 'x'));
    EXPECT_EQ(row_text(2), "next");
    EXPECT_EQ(set_line_wrap_win32(1), 1);
}

TEST_F(ConsoleTest, CarriageReturnOverwritesTheSameRow) {
    // The carriage return moves back to column 1 without erasing, so the X replaces the a and the
    // rest stays.
    write_screen("abc\rX");
    EXPECT_EQ(row_text(1), "Xbc");
    EXPECT_EQ(cursor_position(), (Cells{1, 2}));
    EXPECT_EQ(row_text(2), "");
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsTheBufferUp) {
    fill_numbered_lines();
    set_cursor(25, 8);
    write_screen("!\n");
    EXPECT_EQ(row_text(1), "line 2");
    EXPECT_EQ(row_text(24), "line 25!");
    EXPECT_EQ(row_text(25), "");
    EXPECT_EQ(cursor_position(), (Cells{25, 1}));
}

TEST_F(ConsoleTest, LinesWiderThanThePendingRunAreWrittenWhole) {
    // A console wider than the writer's 200-byte run: the run goes out in chunks.
    resize_console(300, 25);
    // The writer keeps its own screen width, so it has to take over the 300 columns before the
    // text is written, or it would still wrap at the old width.
    init_screen_size();
    ASSERT_EQ(screen_columns, 300);
    std::string line;
    for (int i = 0; i < 290; ++i) line.push_back(static_cast<char>('a' + i % 26));
    write_screen(line);
    EXPECT_EQ(row_text(1), line);
    EXPECT_EQ(cursor_position(), (Cells{1, 291}));
    // Also when the characters arrive one by one in a batch and wait for the line end.
    begin_screen_batch();
    for (char c : line) write_screen(std::string(1, c));
    write_screen("\n");
    end_screen_batch();
    // The cursor was left at column 291, so 10 of the 290 characters still fit on row 1 and the
    // other 280 go to row 2.
    EXPECT_EQ(row_text(1), line + line.substr(0, 10));
    EXPECT_EQ(row_text(2), line.substr(10));
}

TEST_F(ConsoleTest, WriterColumnFollowsTheCursorWhenTheScreenSizeChanges) {
    set_cursor(3, 10);
    object rows = 30;
    EXPECT_EQ(set_text_rows_win32(rows), 30);
    EXPECT_EQ(screen_column, 10);
    write_screen(std::string(71, 'a') + "Z");
    EXPECT_EQ(row_text(3), std::string(9, ' ') + std::string(71, 'a'));
    EXPECT_EQ(screen_char(4, 1), (Cells{'Z', 7}));
}

TEST_F(ConsoleTest, CursorThatCannotMoveKeepsTheWriterWithIt) {
    set_cursor(2, 5);
    set_cursor(26, 1);  // below the 25-row buffer: the console refuses the move
    EXPECT_EQ(cursor_position(), (Cells{2, 5}));
    // The writer's column must stay 5 like the cursor's. Taking the 1 from the refused move would
    // make later tabs and wraps count from the wrong place.
    EXPECT_EQ(screen_column, 5);
}

TEST_F(ConsoleTest, ClearScreenBlanksInTheCurrentColoursAndHomesTheCursor) {
    fill_numbered_lines();
    set_background_colour_win32(1);
    clear_screen();
    EXPECT_EQ(cursor_position(), (Cells{1, 1}));
    EXPECT_EQ(screen_column, 1);
    for (int32_t line : {1, 13, 25}) {
        EXPECT_EQ(row_text(line), "");
        // 0x17 is background 1 with text colour 7. Column 80 is read because row_text shows no
        // colours and must find the whole row blank.
        EXPECT_EQ(screen_char(line, 80), (Cells{' ', 0x17}));
    }
}

// ---- routing and what redirected runs carry on standard error ----------------------------

TEST_F(ConsoleTest, ScreenTextGoesToStandardErrorUnchangedWhenStandardOutputIsNoTerminal) {
    // Reading the captured text also takes it away, so this call drops whatever came before and
    // the later one sees just the text of this test.
    error_text();
    write_screen("a\tb\r\n");
    // Both stderr and a null stream lead to the screen, so these texts show up in the cells as
    // well as in the copy.
    route_output(stderr, "err\n", 4);
    route_output(nullptr, "screen", 6);
    // The copy keeps the tab and the carriage return as they were written, while the buffer holds
    // the blanks and rows they produce.
    EXPECT_EQ(error_text(), "a\tb\r\nerr\nscreen");
    EXPECT_EQ(row_text(1), "a       b");
    EXPECT_EQ(row_text(2), "err");
    EXPECT_EQ(row_text(3), "screen");
}

TEST_F(ConsoleTest, BatchedTextWaitsForTheEndOfTheBatch) {
    error_text();
    begin_screen_batch();
    write_screen("one ");
    write_screen("two");
    // During the batch neither the error copy nor the cells show the text. Both get it when the
    // batch ends.
    EXPECT_EQ(error_text(), "");
    EXPECT_EQ(row_text(1), "");
    end_screen_batch();
    EXPECT_EQ(error_text(), "one two");
    EXPECT_EQ(row_text(1), "one two");
}

TEST_F(ConsoleTest, ALongBatchIsWrittenAsItGoesInBoundedMemory) {
    // A print of a value too large to hold: the copy for standard error goes
    // out whenever it reaches its limit, not only at the end of the batch.
    error_text();
    begin_screen_batch();
    const std::string piece(1000, 'x');
    size_t written = 0;
    // The loop runs until the total reaches the limit, so the copy has to go out at least once
    // while the batch is still open.
    while (written < PLAIN_COPY_LIMIT) {
        write_screen(piece);
        written += piece.size();
    }
    std::string so_far = error_text();
    EXPECT_GE(so_far.size(), PLAIN_COPY_LIMIT);
    EXPECT_EQ(so_far, std::string(so_far.size(), 'x'));
    write_screen("end");
    end_screen_batch();
    // The part written early and the part written at the end must join into the full text, with
    // nothing lost or repeated at the limit.
    EXPECT_EQ(so_far + error_text(), std::string(written, 'x') + "end");
}

TEST_F(ConsoleTest, RedirectedStandardOutputAndFilesBypassTheScreen) {
    ::testing::internal::CaptureStdout();
    route_output(stdout, "to the stream", 13);
    // The stream may still hold the text in its buffer, and it has to reach the descriptor before
    // the capture is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to the stream");

    FILE* file = std::tmpfile();
    // The 13 bytes are the 11 letters and spaces, a zero byte and the exclamation mark. They
    // arrive whole only if the given length is used and not the end of the C string.
    route_output(file, "to the file\0!", 13);
    // A stream open for both reading and writing needs a repositioning between the two, and
    // reading has to begin at the start of the file.
    std::rewind(file);
    char back[32] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof back, file), 13u);
    EXPECT_EQ(std::string(back, 13), std::string("to the file\0!", 13));
    std::fclose(file);

    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(error_text(), "");
}

TEST(SprintfBuffer, GrowsWithoutLosingText) {
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        // The run of dots is 0 to 22 characters long, so the chunks differ in size and the buffer
        // has to grow at uneven points.
        std::string chunk = std::to_string(i) + std::string(static_cast<size_t>(i % 23), '.') + ";";
        route_output(SPRINTF_STREAM, chunk.data(), chunk.size());
        expected += chunk;
    }
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(sprintf_used, static_cast<int32_t>(expected.size()));
    // Reading the buffer as a C string also requires a terminating zero after the text, which the
    // count in sprintf_used does not include.
    EXPECT_EQ(std::string(sprintf_buffer), expected);
    // The buffer and its two counters are global, so they are cleared together. A pointer to freed
    // memory or a leftover size would mislead the next use.
    free_block(sprintf_buffer);
    sprintf_buffer = nullptr;
    sprintf_used = sprintf_room = 0;
}

// ---- screen operations ---------------------------------------------------------------------

TEST_F(ConsoleTest, ScrollMovesOrBlanksTheRegionAndClipsItToTheBuffer) {
    struct Case {
        int32_t amount, top, bottom;
        std::vector<std::string> lines;  // lines 1..8 afterwards
        std::string last;                // line 25 afterwards
    };
    const std::string b;
    const Case cases[] = {
        {3, 5, 7, {"line 1", "line 2", "line 3", "line 4", b, b, b, "line 8"}, "line 25"},
        {2, 5, 7, {"line 1", "line 2", "line 3", "line 4", "line 7", b, b, "line 8"}, "line 25"},
        {-1, 5, 7, {"line 1", "line 2", "line 3", "line 4", b, "line 5", "line 6", "line 8"}, "line 25"},
        {-2, 0, 4, {b, b, "line 1", "line 2", "line 5", "line 6", "line 7", "line 8"}, "line 25"},
        {1, 24, 30, {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8"}, b},
        {1, 7, 5, {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8"}, "line 25"},
    };
    for (const Case& c : cases) {
        // Each case starts from the numbered lines again because the case before it moved or
        // blanked some of them.
        fill_numbered_lines();
        // The sequence holds the amount before the two rows, whereas scroll_rows_win32 takes the
        // amount last.
        object arg = seq({c.amount, c.top, c.bottom});
        EXPECT_EQ(scroll_text_region(arg), 1);
        drop_reference(arg);
        for (int32_t line = 1; line <= 8; ++line)
            EXPECT_EQ(row_text(line), c.lines[static_cast<size_t>(line - 1)])
                << "scroll " << c.amount << " on " << c.top << ".." << c.bottom << ", line " << line;
        EXPECT_EQ(row_text(25), c.last) << "scroll " << c.amount << " on " << c.top << ".." << c.bottom;
    }
    EXPECT_EQ(row_text(24), "line 24");
}

TEST_F(ConsoleTest, ScrolledLinesAreBlankInTheCurrentAttribute) {
    fill_numbered_lines();
    set_background_colour_win32(2);
    scroll_rows_win32(1, 25, 1);
    // The row that becomes free takes 0x27, background 2 with text colour 7. The rows that move
    // keep the attribute they were written with.
    EXPECT_EQ(screen_char(25, 1), (Cells{' ', 0x27}));
    EXPECT_EQ(screen_char(24, 1), (Cells{'l', 0x07}));
}

TEST_F(ConsoleTest, TextAndBackgroundColoursChangeTheirOwnHalfOfTheAttribute) {
    struct Case {
        bool text;
        int32_t colour;
        int32_t attribute;
    };
    // Just the low four bits of a colour count, and each case builds on the attribute left by the
    // one before. From 0x4E, text colour 17 gives 1 and so 0x41, background 16 gives 0 and so
    // 0x01, and background -1 gives 15 and so 0xF1.
    for (Case c : {Case{true, 14, 0x0E}, Case{false, 4, 0x4E}, Case{true, 17, 0x41}, Case{false, 16, 0x01},
                   Case{false, -1, 0xF1}}) {
        EXPECT_EQ(c.text ? set_text_colour_win32(c.colour) : set_background_colour_win32(c.colour), 1);
        write_screen("x");
        EXPECT_EQ(console.attribute, c.attribute) << (c.text ? "text " : "background ") << c.colour;
    }
    // Each of the five cases wrote one x, so column 5 holds the last, with the attribute in force
    // when it was written.
    EXPECT_EQ(screen_char(1, 5), (Cells{'x', 0xF1}));
}

TEST_F(ConsoleTest, PutScreenCharWritesPairsAlongTheLineAndStopsAtItsEnd) {
    // The pairs start at column 78, so A, B and C take columns 78 to 80 and the D is dropped.
    put_chars(2, 78, {'A', 0x1F, 'B', 0x2E, 'C', 0x3D, 'D', 0x4C});
    EXPECT_EQ(screen_char(2, 78), (Cells{'A', 0x1F}));
    EXPECT_EQ(screen_char(2, 80), (Cells{'C', 0x3D}));
    EXPECT_EQ(row_text(3), "");  // nothing runs over to the next line
    // The character's low 8 bits, the attribute's 16; characters 128..255 come back as such.
    put_chars(4, 1, {300, 0x12345, 200, box_double(7.9)});
    // 300 is 256 + 44, so 44 remains, and 0x12345 keeps its low 16 bits, 0x2345. The boxed 7.9 in
    // the second pair is cut to 7, not rounded.
    EXPECT_EQ(screen_char(4, 1), (Cells{44, 0x2345}));
    EXPECT_EQ(screen_char(4, 2), (Cells{200, 7}));
    // Cells left of column 1 and lines outside the buffer are not written.
    put_chars(5, -1, {'x', 7, 'y', 7, 'z', 7});
    EXPECT_EQ(row_text(5), "z");
    put_chars(26, 1, {'q', 7});
    put_chars(6, 1, {});
    EXPECT_EQ(row_text(6), "");
}

TEST_F(ConsoleTest, GetScreenCharOutsideTheBufferGivesABlank) {
    put_chars(1, 1, {'k', 0x70});
    EXPECT_EQ(screen_char(1, 1), (Cells{'k', 0x70}));
    // The positions are those just outside each edge of the 25 by 80 buffer, and then the smallest
    // line and largest column an integer word can hold, where careless arithmetic could wrap back
    // into range.
    for (auto [line, column] : {std::pair{0, 1}, {1, 0}, {26, 1}, {1, 81}, {MIN_INTEGER_WORD, 1}, {1, MAX_INTEGER_WORD}})
        EXPECT_EQ(screen_char(line, column), (Cells{OFF_SCREEN_CHARACTER, OFF_SCREEN_ATTRIBUTE}))
            << line << ", " << column;
}

TEST_F(ConsoleTest, TextRowsResizeTheBufferTo80ColumnsAndRefusedSizesChangeNothing) {
    // The buffer starts wider than 80 columns, to show that setting the rows also sets the width.
    resize_console(120, 25);
    EXPECT_EQ(set_text_rows_win32(43), 43);
    EXPECT_EQ(screen_rows, 43);
    EXPECT_EQ(screen_columns, 80);
    EXPECT_EQ(console.cells.height(), 43);
    EXPECT_EQ(console.cells.width(), 80);
    // A refused request answers with the rows still in force. That holds for zero, for a negative
    // number and for 1e12, which is far beyond any integer word and so comes as a boxed double.
    EXPECT_EQ(set_text_rows_win32(0), 43);
    EXPECT_EQ(set_text_rows_win32(-5), 43);
    EXPECT_EQ(set_text_rows_win32(box_double(1e12)), 43);
    object config = report_screen_config();
    // Elements 3 and 4 are the rows and columns, so the report has to follow the last size that
    // was accepted.
    EXPECT_EQ(items_of(config), (Cells{1, 3, 43, 80, 0, 0, 32, 1}));
}

TEST_F(ConsoleTest, ScreenSizeStaysAt25By80UntilTheRowsAreSet) {
    EXPECT_EQ(screen_rows, 25);
    EXPECT_EQ(screen_columns, 80);
    EXPECT_EQ(video_config.mode, 3);
    EXPECT_EQ(video_config.monitor, 2);
    EXPECT_EQ(items_of(report_screen_config()), (Cells{1, 3, 25, 80, 0, 0, 32, 1}));
}

TEST_F(ConsoleTest, CursorShapeSetsSizeAndVisibility) {
    struct Case {
        int32_t shape;
        int32_t size;
        bool visible;
    };
    // The cursor grows from 12 to 25, 50 and 100 as the high byte of the shape goes from 6 to 5, 4
    // and 0. 0x2000 hides it, and 0x12000 gives the same result, so the bit above the low 16 makes
    // no difference.
    for (Case c : {Case{0x0607, 12, true}, Case{0x0507, 25, true}, Case{0x0407, 50, true},
                   Case{0x2000, 100, false}, Case{0x12000, 100, false}, Case{0x0007, 100, true}}) {
        EXPECT_EQ(set_cursor_shape_win32(c.shape), 1);
        EXPECT_EQ(console.cursor_size, c.size) << std::hex << c.shape;
        EXPECT_EQ(console.cursor_visible, c.visible) << std::hex << c.shape;
    }
}

TEST_F(ConsoleTest, SmallOperationsGiveTheirFixedResults) {
    EXPECT_EQ(set_video_mode_win32(18), 0);
    EXPECT_EQ(read_mouse_event(), -1);
    // The first read clears the first-use mark, and the second read, now made without it, must
    // still answer -1.
    EXPECT_EQ(mouse_first_use, 0);
    EXPECT_EQ(read_mouse_event(), -1);
    EXPECT_EQ(mouse_request_win32(5), 1);
    set_cursor(7, 3);
    EXPECT_EQ(cursor_position(), (Cells{7, 3}));
}

TEST_F(ConsoleTest, FreeConsoleWritesWhatIsPendingAndTheNextUseMakesANewOne) {
    error_text();
    begin_screen_batch();
    write_screen("pending");
    // Freeing the console inside a batch has to write out the waiting text first, since the batch
    // ends only after the console is gone.
    EXPECT_EQ(free_console_win32(), 1);
    EXPECT_EQ(console_made, 0);
    EXPECT_EQ(error_text(), "pending");
    // The batch is closed with no console left. It must not write the old text again, as the last
    // check finds just "new" on standard error.
    end_screen_batch();
    write_screen("new");
    EXPECT_EQ(console_made, 1);
    EXPECT_EQ(row_text(1), "new");
    EXPECT_EQ(error_text(), "new");
}

// ---- argument errors -------------------------------------------------------------------------

TEST(ConsoleDeathTest, MalformedArgumentsAreFatal) {
    struct Case {
        const char* what;
        object (*operation)(object);
        // The argument is a function so that its sequences are built in the process that is meant
        // to die, after the console there has been made.
        object (*argument)();
        const char* message;
    };
    // The messages are regular expressions, so the parentheses after the routine names are
    // escaped.
    const Case cases[] = {
        {"odd number of pair elements", put_screen_char_win32, [] { return seq({1, 1, seq({'a', 7, 'b'})}); },
         "third argument to put_screen_char\\(\\) must be a sequence of even length"},
        {"an atom for the pairs", put_screen_char_win32, [] { return seq({1, 1, 'x'}); },
         "third argument to put_screen_char\\(\\) must be a sequence of even length"},
        {"a sequence inside the pairs", put_screen_char_win32, [] { return seq({1, 1, seq({'a', seq({1})})}); },
         "put_screen_char\\(\\): an integer was expected, not a sequence"},
        {"an atom for put_screen_char", put_screen_char_win32, [] { return object{5}; },
         "argument to put_screen_char\\(\\) must be a sequence of length 3"},
        {"a sequence for the line", get_screen_char_win32, [] { return seq({seq({1}), 1}); },
         "an integer was expected, not a sequence"},
        {"a short get_screen_char argument", get_screen_char_win32, [] { return seq({1}); },
         "argument to get_screen_char\\(\\) must be a sequence of length 2"},
        {"a short scroll argument", scroll_text_region, [] { return seq({1, 2}); },
         "argument to scroll\\(\\) must be a sequence of length 3"},
        {"a sequence for the rows", set_text_rows_win32, [] { return seq({1}); },
         "an integer was expected, not a sequence"},
    };
    for (const Case& c : cases) {
        // The statement runs in a process of its own, which must end with status 1 and print the
        // message on standard error. A fatal error therefore leaves the other cases and the test
        // program untouched.
        EXPECT_EXIT(
            {
                stdin_from no_keys("");
                make_fresh_console();
                c.operation(c.argument());
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.what;
    }
}

}  // namespace
