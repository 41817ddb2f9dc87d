// The run-time's screen writer for qvw: column tracking, tab stops, wrap or
// clip at the line end, and the batching of small writes into runs
// (screen_write, begin_screen_batch and end_screen_batch of runtime/screen.h).
// Where the console cannot be drawn, what the writer is given also goes, as
// it stands, to a plain stream: the standard error stream when standard output
// is no terminal, standard output itself when it is a terminal without escape
// sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern int line_wrap;      // 1: text reaching the last column goes on on the next line
extern int write_through;  // 1: every screen_write ends with its text on the screen

constexpr int32_t SCREEN_LINE_BUFFER_SIZE = 200;

// Start values of the writer (init_console_state).
void reset_screen_writer();
// Writes the pending run to the console and the plain copy to its stream.
void flush_screen_writer();
// The stream that gets the writer's text as it stands (nullptr: none).
void set_plain_screen(FILE* stream);
// The line editor's erase of the character before the cursor, on a plain
// stream: back, blank, back.
void erase_on_plain_screen();
