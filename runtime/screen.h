// The screen and keyboard that each build's platform layer gives the shared
// run-time: in qvw the console over the terminal (runtime/windows/), in qv the
// emulated PC screen of the DOS layer (dos/). Both define every function below;
// the routing of output between the sprintf buffer, the screen and the streams
// is shared (runtime/output_route.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// route_output's stream -1: append to the sprintf buffer.
inline FILE* const SPRINTF_STREAM = reinterpret_cast<FILE*>(static_cast<intptr_t>(-1));

// Sends text (n bytes, may hold 0 bytes) where it belongs: SPRINTF_STREAM to the
// sprintf buffer, nullptr to the screen, stdout to the screen only when it is the
// console, stderr always to the screen, any other stream to that stream.
void route_output(FILE* stream, const char* text, size_t n);

// The growable text that output to SPRINTF_STREAM is appended to (sprintf).
extern char* sprintf_buffer;
extern int32_t sprintf_room;
extern int32_t sprintf_used;

// ---- provided by the platform layer --------------------------------------------
extern int stdout_is_console;   // standard output is the screen
extern int stdin_is_console;    // standard input is the keyboard
extern int32_t screen_rows;
extern int32_t screen_columns;

void init_console_state();      // start values, called by init_runtime
void init_screen_size();        // screen_rows, screen_columns, video configuration
void ensure_console();          // makes the console on first use (qv: nothing)
void screen_write(const char* text, size_t n);
void begin_screen_batch();
void end_screen_batch();
void set_cursor(int32_t line, int32_t column);
void clear_screen();
int32_t read_key(int wait);     // get_key and the key waits; -1 when no key
int32_t console_next_char();    // keyboard input for gets/getc: 10 at line end, -1 at end
void restore_screen_at_exit();
