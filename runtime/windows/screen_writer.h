// The run-time's screen writer for qvw: column tracking, tab stops, wrap or
// clip at the line end, and the batching of small writes into runs
// (screen_write, begin_screen_batch and end_screen_batch of runtime/screen.h).
// When standard output is no terminal, what the writer is given also goes, as
// it stands, to the standard error stream: the screen is not visible then.
#pragma once

#include <cstddef>
#include <cstdint>

extern int line_wrap;      // 1: text reaching the last column goes on on the next line
extern int write_through;  // 1: every screen_write ends with its text on the screen

constexpr int32_t SCREEN_LINE_BUFFER_SIZE = 200;

// Start values of the writer (init_console_state).
void reset_screen_writer();
// Writes the pending run to the console and the standard-error copy to its stream.
void flush_screen_writer();
