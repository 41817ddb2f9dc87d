// qv's screen and keyboard over the emulated PC: the start-up state, the text
// rows chosen at start, the screen configuration and the image self-test, the
// screen writer, clearing and cursor placement, get_key, and the screen's
// recovery after a child process and at exit. These serve the run-time's
// platform interface (runtime/screen.h) in qv.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object.h"

extern int line_wrap;      // 1: text reaching the last column goes on on the next line
extern int write_through;  // 1: every screen write ends with its text on the screen
extern int image_fast_ok;  // the adapter's images of this mode have the format image rows assume
extern uint16_t saved_vesa_choice;

constexpr int32_t SCREEN_LINE_BUFFER_SIZE = 208;

void init_console_state_dos();
void init_screen_size_dos();
// Reads the video configuration again (after a mode or rows change): the
// text size, the image self-test, column 1.
void refresh_screen_config();
void test_image_fast_path();

int32_t read_key_dos(int wait);
void screen_write_dos(const char* text, size_t n);
void clear_screen_dos();
void set_cursor_dos(int32_t line, int32_t column);
object get_cursor_position_dos();  // {line, column}
void restore_after_system_dos();
void restore_screen_at_exit_dos();
