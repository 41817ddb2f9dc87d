// qv's first screen: the routing rules of qvw over the standard streams, and
// keyboard reads that never wait once standard input has ended.
#include <stdio_ext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/host/terminal.h"
#include "runtime/screen.h"
#include "tests/support/stdin_from.h"

namespace {

// Sends text through route_output with the standard streams captured, then checks which stream
// received it and where the screen column ended; a second part replaces standard input and reads
// keys up to its end. The console flag and the screen column are globals, so the output tests
// initialise them first.
TEST(DosScreenStub, ScreenTextGoesToStandardErrorWhenStandardOutputIsNoTerminal) {
    init_console_state();
    init_screen_size();
    stdout_is_console = 0;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    route_output(stderr, "error\n", 6);
    begin_screen_batch();
    route_output(nullptr, "a\tb", 3);
    route_output(stdout, "to the stream", 13);
    end_screen_batch();
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to the stream");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error\na\tb");
    // Only the screen text counts: a moves to column 2, the tab to 9 and b to 10.
    EXPECT_EQ(screen_column, 10);
}

TEST(DosScreenStub, AColumnFarPastTheScreenStaysThereUntilTheLineEnds) {
    init_console_state();
    init_screen_size();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    set_cursor(1, INT32_MAX);
    route_output(nullptr, "a\tb", 3);
    // The column stays at the largest int32_t instead of overflowing; the line feed then returns
    // it to 1, and ab brings it to 3.
    EXPECT_EQ(screen_column, INT32_MAX);
    route_output(nullptr, "\nab", 3);
    EXPECT_EQ(screen_column, 3);
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
}

TEST(DosScreenStub, KeysComeFromStandardInputAndEndWithoutWaiting) {
    {
        stdin_from keys("k\x1b[Az\n");
        EXPECT_EQ(read_key(0), 'k');
        // The three bytes ESC [ A are one key, the up arrow.
        EXPECT_EQ(read_key(1), EXTENDED_KEY_BASE + 72);
        EXPECT_EQ(console_next_char(), 'z');
        EXPECT_EQ(console_next_char(), 10);
    }
    stdin_from nothing("");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_key(1), -1);
    EXPECT_EQ(read_key(0), -1);
    EXPECT_EQ(console_next_char(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
