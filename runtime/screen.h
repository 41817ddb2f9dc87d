// The screen and keyboard that each build's platform layer gives the shared
// run-time: in qvw the console over the terminal (runtime/windows/), in qv the
// emulated PC screen of the DOS layer (dos/). Both define every function below;
// the routing of output between the sprintf buffer, the screen and the streams
// is shared (runtime/output_route.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/object.h"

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
extern int32_t screen_rows;     // the text size position() and the screen writer use
extern int32_t screen_columns;
extern int32_t screen_column;   // 1-based column of the next character the writer places

// The video configuration record (16-bit fields, in this order).
struct video_config_record {
    int16_t x_pixels;
    int16_t y_pixels;
    int16_t text_columns;
    int16_t text_rows;
    int16_t colours;
    int16_t bits_per_pixel;
    int16_t pages;
    int16_t mode;
    int16_t adapter;
    int16_t monitor;
    int16_t memory;
};
extern video_config_record video_config;

// ---- shared by the platform layers ----------------------------------------------
// The 8-element screen_config (machine operation 13) of video_config: colour
// monitor, mode, text rows, text columns, x and y pixels, colours, pages.
object screen_config_sequence();
// The blanks a tab written at column places: up to the next stop (9, 17, 25,
// ...), never past the line's end.
int32_t tab_blank_count(int32_t column, int32_t columns);
// The plain copy of the screen's text that a batch of writes gathers for a
// redirected stream goes out once it holds this many bytes, so a print of a
// value however large is written as it goes, in bounded memory.
constexpr size_t PLAIN_COPY_LIMIT = 64 * 1024;

void init_console_state();      // start values, called by init_runtime
void init_screen_size();        // screen_rows, screen_columns, video configuration
void ensure_console();          // makes the console on first use (qv: nothing)
void screen_write(const char* text, size_t n);
void begin_screen_batch();
void end_screen_batch();
void set_cursor(int32_t line, int32_t column);
void clear_screen();
void set_text_colour(int32_t colour);  // the colour of the text that follows
int32_t read_key(int wait);     // get_key and the key waits; -1 when no key
int32_t console_next_char();    // keyboard input for gets/getc: 10 at line end, -1 at end
void restore_screen_at_exit();

// The mouse: set until the first mouse read ran the mouse start.
extern int mouse_first_use;
int32_t reset_mouse();          // the exit path's mouse reset when the mouse was used

// Around a child process (system, system_exec): the terminal goes to the child
// in the modes it had when the interpreter started, and comes back after.
void hand_terminal_to_child();
void take_terminal_from_child();
