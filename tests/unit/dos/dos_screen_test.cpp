// qv's screen over the emulated PC without a terminal: the text rows chosen
// at start, the switch to mode 3, the image self-test (and what it puts back),
// the screen writer into video memory and its plain copy on standard error,
// get_key from a redirected standard input and from the BIOS ring, the
// dispatcher's DOS rows, and peek's reach into low memory.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "dos/dos_screen.h"
#include "dos/pc_adapter.h"
#include "dos/pc_keyboard.h"
#include "dos/pc_memory.h"
#include "dos/pc_speaker.h"
#include "runtime/host/terminal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "tests/support/stdin_from.h"
#include "tests/unit/runtime/print_test_support.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

namespace {

using print_test::S;
using print_test::shown_and_dropped;

// Runs each test as the DOS build with both output streams captured. The tests look at two results
// of the same writes: the cells in video memory and the plain copy on standard error.
class DosScreenTest : public QuietScratchDirTest {
protected:
    void SetUp() override {
        QuietScratchDirTest::SetUp();
        set_platform(Build::dos);
        // Standard output is never the terminal the tests run from: nothing is
        // drawn, and the screen's plain copy goes to standard error.
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        capturing_ = true;
        // The console state looks at the streams, so it is set up after they have been redirected.
        init_console_state();
        init_screen_size();
    }
    void TearDown() override {
        stop_capture();
        set_platform(Build::windows);
        QuietScratchDirTest::TearDown();
    }
    // Death tests catch the child's standard error themselves.
    void stop_capture() {
        if (capturing_) {
            ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
        }
        capturing_ = false;
    }
    // What the screen copied to standard error since the last call.
    static std::string error_text() {
        std::string text = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return text;
    }
    static void write(const std::string& text) { screen_write(text.data(), text.size()); }
    // Characters of a text row of page 0 (1-based), trailing blanks dropped.
    static std::string row(int32_t line) {
        std::string s;
        for (int32_t c = 0; c < screen_columns; ++c)
            s += static_cast<char>(pc_read8(0xB8000 + static_cast<uint32_t>(((line - 1) * screen_columns + c) * 2)));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Runs one dispatcher row and gives its result as text. It drops both the result and the
    // argument, so a caller must not use the argument afterwards.
    static std::string op(int32_t number, object argument) {
        std::string shown = shown_and_dropped(machine_dispatch(number, argument));
        drop_reference(argument);
        return shown;
    }

private:
    bool capturing_ = false;
};

// ---- start-up ---------------------------------------------------------------------------

TEST_F(DosScreenTest, TheRowsFoundAtStartAreKeptOrRoundedToTheNextTheAdapterHas) {
    struct Case {
        int32_t library_rows;  // what the adapter shows
        int32_t bios_rows;     // what the BIOS data area says
        int32_t chosen;
    };
    // The BIOS value decides, not what the adapter shows: 50 rows with a BIOS value of 26 become
    // 28. A number between two choices goes up to the next of 25, 28, 43 and 50, and one above 50
    // comes down to 50.
    const Case cases[] = {{25, 25, 25}, {50, 50, 50}, {43, 43, 43}, {25, 28, 28}, {25, 27, 28},
                          {25, 43, 43}, {25, 50, 50}, {25, 60, 50}, {25, 12, 25}, {50, 26, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.library_rows << " rows, BIOS " << c.bios_rows);
        reset_adapter();
        adapter_set_text_rows(c.library_rows);
        // The BIOS data area keeps the number of the last row, one less than the count.
        pc_write8(BDA_ROWS_MINUS_ONE, static_cast<uint8_t>(c.bios_rows - 1));
        init_screen_size_dos();
        EXPECT_EQ(screen_rows, c.chosen);
        EXPECT_EQ(video_config.text_rows, c.chosen);
    }
}

TEST_F(DosScreenTest, AGraphicsOrWideModeAtStartBecomesMode3) {
    for (int32_t mode : {4, 5, 6, 13, 19, 258, 261, 7}) {
        SCOPED_TRACE(mode);
        reset_adapter();
        adapter_set_mode(mode);
        init_screen_size_dos();
        // Mode 7 is a text mode of 80 columns already, so it is kept.
        EXPECT_EQ(video_config.mode, mode == 7 ? 7 : 3);
        EXPECT_EQ(screen_columns, 80);
        EXPECT_EQ(screen_rows, 25);
    }
}

// ---- the image self-test ------------------------------------------------------------------

TEST_F(DosScreenTest, TheImageFormatPassesInEveryGraphicsMode) {
    for (int32_t mode : {4, 5, 6, 13, 14, 16, 17, 18, 19, 256, 257, 258, 259, 260, 261}) {
        SCOPED_TRACE(mode);
        adapter_set_mode(mode);
        refresh_screen_config();
        EXPECT_EQ(image_fast_ok, 1);
        // The self-test draws in the top left corner, and has to leave it blank again.
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(adapter_get_pixel(x, 0), 0);
    }
    adapter_set_mode(3);
    refresh_screen_config();
    // A text mode has no pixels to test, so the fast path is off there.
    EXPECT_EQ(image_fast_ok, 0);
}

// The self-test runs on a screen that may already hold a picture. Here pixel (2, 0) has colour 7
// while the drawing colour is 9, so putting back the wrong one of the two would show.
TEST_F(DosScreenTest, TheSelfTestPutsBackThePixelsAndTheColourItFound) {
    adapter_set_mode(18);
    adapter_set_colour(7);
    adapter_set_pixel(2, 0);
    adapter_set_colour(9);
    refresh_screen_config();
    EXPECT_EQ(image_fast_ok, 1);
    EXPECT_EQ(adapter_get_pixel(0, 0), 0);
    EXPECT_EQ(adapter_get_pixel(2, 0), 7);
    EXPECT_EQ(adapter_colour(), 9);
    // A pixel (0, 0) already drawn stops the test, and stays as it was.
    adapter_set_pixel(0, 0);
    refresh_screen_config();
    EXPECT_EQ(image_fast_ok, 0);
    EXPECT_EQ(adapter_get_pixel(0, 0), 9);
    EXPECT_EQ(adapter_colour(), 9);
}

// ---- the screen writer --------------------------------------------------------------------

TEST_F(DosScreenTest, TheWriterPlacesTextInVideoMemoryAndCopiesItAsGiven) {
    write("a\tb\n");
    // The tab moves on to column 9, leaving seven blanks on the screen, while the copy on standard
    // error keeps the tab character itself.
    EXPECT_EQ(row(1), "a       b");
    write("x\ry\n");
    // The carriage return goes back to column 1, where y overwrites x.
    EXPECT_EQ(row(2), "y");
    // The length is given because a string built from the literal alone would end at the NUL.
    std::string nul("p\0q\n", 4);
    write(nul);
    EXPECT_EQ(row(3), std::string("p\0q", 3));
    EXPECT_EQ(error_text(), std::string("a\tb\nx\ry\n") + nul);
    EXPECT_EQ(screen_column, 1);
}

TEST_F(DosScreenTest, AFullLineWrapsAndTheLineFeedAfterItLeavesABlankLine) {
    write(std::string(80, 'w'));
    // The 80th character leaves the position just past the edge, at 81. The line feed then comes
    // on top of the wrap: the wrap leads to row 2 and the line feed to row 3.
    EXPECT_EQ(screen_column, 81);
    write("\nnext");
    EXPECT_EQ(row(1), std::string(80, 'w'));
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "next");
    write(std::string(85, 'v'));
    // The text starts in column 5 of row 3, so 76 of the 85 characters fit and 9 go on to row 4.
    EXPECT_EQ(row(3), "next" + std::string(76, 'v'));
    EXPECT_EQ(row(4), "vvvvvvvvv");
}

TEST_F(DosScreenTest, WithWrapOffTheRestOfALineIsDropped) {
    EXPECT_EQ(op(7, 0), "1");
    write(std::string(100, 'c') + "\nd");
    // The last 20 characters are lost. No wrap has taken place either, so the line feed leads
    // straight to row 2, with no blank line as there is with wrapping on.
    EXPECT_EQ(row(1), std::string(80, 'c'));
    EXPECT_EQ(row(2), "d");
}

TEST_F(DosScreenTest, ABatchReachesTheScreenAtItsEnd) {
    // Inside a batch neither the video memory nor the copy changes; both are brought up to date
    // when the batch ends.
    begin_screen_batch();
    write("held");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(error_text(), "");
    end_screen_batch();
    EXPECT_EQ(row(1), "held");
    EXPECT_EQ(error_text(), "held");
}

TEST_F(DosScreenTest, ALongBatchIsCopiedAsItGoesInBoundedMemory) {
    begin_screen_batch();
    const std::string line(79, 'z');
    size_t copied = 0;
    while (copied < PLAIN_COPY_LIMIT) {
        write(line + "\n");
        copied += line.size() + 1;
    }
    std::string so_far = error_text();
    // The copy has gone out before the batch ends. If it were held until then, a program that
    // stays in one batch would need memory without limit.
    EXPECT_GE(so_far.size(), PLAIN_COPY_LIMIT);
    write("end");
    end_screen_batch();
    std::string expected;
    for (size_t n = 0; n < copied; n += line.size() + 1) expected += line + "\n";
    // The two parts together must be the whole text in order, with nothing lost or doubled where
    // the early copy was cut.
    EXPECT_EQ(so_far + error_text(), expected + "end");
}

TEST_F(DosScreenTest, PositionAndClearingMoveTheTextPosition) {
    set_cursor(5, 7);
    write("z");
    EXPECT_EQ(op(25, 0), "{5,8}");
    // The BIOS keeps the position from 0 with the row in the high byte, so row 5, column 8 is
    // stored as 4 and 7.
    EXPECT_EQ(pc_read16(BDA_CURSOR_POSITIONS), 4 << 8 | 7);
    clear_screen();
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(op(25, 0), "{1,1}");
}

TEST_F(DosScreenTest, AtExitPageZeroIsShownAndDrawnOnAndLaterTextGoesToTheStream) {
    // Both pages are moved off page 0 first, or the exit would have nothing to put back.
    EXPECT_EQ(op(29, 2), "1");
    EXPECT_EQ(op(31, 3), "1");
    write("held");
    restore_screen_at_exit();
    EXPECT_EQ(adapter_visual_page(), 0);
    EXPECT_EQ(adapter_active_page(), 0);
    EXPECT_EQ(error_text(), "held");
    write("late");
    EXPECT_EQ(error_text(), "late");
    // Text after the exit goes to the stream only; the video memory is no longer written.
    EXPECT_EQ(row(1), "");
}

// ---- keys -------------------------------------------------------------------------------------

TEST_F(DosScreenTest, KeysFromARedirectedInputKeepTheirScanCodesForTheBiosRead) {
    // A plain letter, the terminal's sequence for the up arrow, one byte above 127, and another
    // letter. The three bytes of the sequence must come out as a single key, with scan code 72.
    stdin_from keys("k\x1b[A\x82z");
    init_console_state();  // standard input is a pipe now
    EXPECT_EQ(stdin_is_console, 0);
    EXPECT_EQ(read_key(0), 'k');
    EXPECT_EQ(read_key(1), EXTENDED_KEY_BASE + 72);
    EXPECT_EQ(read_key(0), EXTENDED_KEY_BASE + 0x12);  // an accented e: its key's scan code
    EXPECT_EQ(read_key(0), 'z');
    auto start = std::chrono::steady_clock::now();
    // At the end of the input both forms of the read have to give -1 promptly instead of waiting
    // for a key that cannot come.
    EXPECT_EQ(read_key(1), -1);
    EXPECT_EQ(read_key(0), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(DosScreenTest, WordsPutInTheBiosRingAreKeysAsWell) {
    // An empty input makes sure that the keys read below can only come from the ring.
    stdin_from nothing("");
    init_console_state();
    EXPECT_EQ(read_key(0), -1);
    // What a program pokes into the ring: an E0-prefixed arrow and a letter.
    pc_write16(BDA_KEYBOARD_RING, 0x48E0);
    pc_write16(BDA_KEYBOARD_RING + 2, 0x1E61);
    // The head and tail words are offsets from address 0x400, not addresses. Two words of two
    // bytes each put the tail 4 past the start of the ring.
    pc_write16(BDA_KEYBOARD_TAIL, BDA_KEYBOARD_RING - 0x400 + 4);
    EXPECT_EQ(read_key(0), EXTENDED_KEY_BASE + 0x48);
    EXPECT_EQ(read_key(0), 'a');
    EXPECT_EQ(pc_read16(BDA_KEYBOARD_HEAD), pc_read16(BDA_KEYBOARD_TAIL));
    // Head and tail words that name no slot of the ring leave it empty.
    pc_write16(BDA_KEYBOARD_HEAD, 0x1234);
    EXPECT_EQ(read_key(0), -1);
}

TEST_F(DosScreenTest, TheConsoleReadGivesCharactersUnchangedAndExtendedKeysInTwoReads) {
    stdin_from nothing("");
    init_console_state();
    // Forces the console's way of reading although the input is redirected. On this way 0x82 stays
    // a character, where the redirected input turns it into an extended key.
    stdin_is_console = 1;
    ASSERT_TRUE(bios_ring_push(key_word(EXTENDED_KEY_BASE + 59)));  // F1
    ASSERT_TRUE(bios_ring_push(key_word(0x82)));
    EXPECT_EQ(read_key(0), EXTENDED_KEY_BASE + 59);
    EXPECT_EQ(read_key(0), 0x82);
    EXPECT_EQ(read_key(0), -1);
}

TEST_F(DosScreenTest, TheRingHoldsFifteenKeys) {
    int pushed = 0;
    while (bios_ring_push(key_word('a' + pushed))) ++pushed;
    // Equal head and tail mean an empty ring, so one of its slots must always stay free; filling
    // it too would make a full ring look empty.
    EXPECT_EQ(pushed, 15);
    uint16_t word;
    ASSERT_TRUE(bios_ring_pop(&word));
    // The oldest key comes out first: the letter a, with its scan code 0x1E above the character.
    EXPECT_EQ(word, 0x1E61);
}

// ---- the dispatcher ---------------------------------------------------------------------------

TEST_F(DosScreenTest, TheDosRowsOfThisLayerAnswer) {
    EXPECT_EQ(op(1, 440), "1");
    EXPECT_EQ(speaker_frequency(), 440);
    EXPECT_EQ(op(1, 0), "1");
    EXPECT_EQ(speaker_frequency(), 0);
    // Mode 3 with 25 rows and 80 columns, no pixels, 32 colours and 8 pages. The answer after the
    // change to mode 19 has pixel sizes and a single page.
    EXPECT_EQ(op(13, 0), "{1,3,25,80,0,0,32,8}");
    EXPECT_EQ(op(28, 0), "0");
    EXPECT_EQ(op(29, 3), "1");
    EXPECT_EQ(op(28, 0), "3");
    EXPECT_EQ(op(31, 2), "1");
    EXPECT_EQ(op(30, 0), "2");
    EXPECT_EQ(op(31, 9), "1");  // a page the mode lacks: refused without a report
    EXPECT_EQ(op(30, 0), "2");
    EXPECT_EQ(op(53, 0), "1");
    EXPECT_EQ(op(54, 0), "1");
    EXPECT_EQ(op(55, 0), "0");
    EXPECT_EQ(op(5, 19), "0");
    EXPECT_EQ(op(13, 0), "{1,19,25,40,320,200,256,1}");
    // A mode that does not exist gives 1 and leaves the old one: the next row still gets the 25
    // lines of mode 19.
    EXPECT_EQ(op(5, 99), "1");
    EXPECT_EQ(op(12, 43), "25");  // no 43 rows in mode 19
    EXPECT_EQ(op(5, 3), "0");
    EXPECT_EQ(op(12, 43), "43");
    EXPECT_EQ(op(10, 16), "1");
}

TEST_F(DosScreenTest, TheRowsQvLacksAreNotSupported) {
    // These rows end the program, so each runs in a child whose message must not land in this
    // test's capture.
    stop_capture();
    expect_each_fatal({
        {[] { machine_dispatch(50, 0); }, "open_dll() is not supported in Tarvonia for DOS32"},
        {[] { machine_dispatch(52, 0); }, "call_back() is not supported in Tarvonia for DOS32"},
        {[] { machine_dispatch(56, 0); }, "define_c_var() is not supported in Tarvonia for DOS32"},
        {[] { machine_dispatch(58, 0); }, "machine_func(58) is not supported in Tarvonia for DOS32"},
        {[] { machine_dispatch(59, 0); }, "machine_func(59) is not supported in Tarvonia for DOS32"},
    });
}

// ---- low memory ---------------------------------------------------------------------------

TEST_F(DosScreenTest, AddressesBelowOneMegabyteReachLowMemory) {
    // Addresses below 0x100000 are moved into the emulated memory, with a fraction dropped first.
    // 0x100000 itself is the first to be left as it is.
    EXPECT_EQ(object_to_address("peek", 0x449), reinterpret_cast<uintptr_t>(pc_memory()) + 0x449);
    object half = print_test::D(0xA0000 + 0.5);
    EXPECT_EQ(object_to_address("peek", half), reinterpret_cast<uintptr_t>(pc_memory()) + 0xA0000);
    drop_reference(half);
    EXPECT_EQ(object_to_address("peek", 0x100000), 0x100000u);
    object from = 0xB8000;
    // 160 bytes are one row of 80 cells, so this is the first cell of row 2, and the 2 bytes
    // copied are its character and attribute.
    object to = 0xB8000 + 160;
    copy_memory(to, from, 2);
    EXPECT_EQ(pc_read8(0xB8000 + 160), ' ');
    fill_memory(0xA0000, 'Z', 3);
    EXPECT_EQ(pc_read8(0xA0002), 'Z');
}

}  // namespace
