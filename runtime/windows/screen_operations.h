// The console forms of qvw's screen and mouse machine operations, for the
// machine-operation dispatcher. Each takes the operation's argument (borrowed:
// the caller keeps its reference) and returns a new result the caller owns.
// Integers are taken with to_integer, so a sequence where a number belongs is
// the fatal "an integer was expected, not a sequence".
#pragma once

#include <cstdint>

#include "runtime/object.h"

object set_video_mode_win32(object mode);           // 5: the console is made; 0
object set_cursor_shape_win32(object shape);        // 6: 1
object set_line_wrap_win32(object flag);            // 7: 1
object scroll_text_region(object amount_top_bottom);  // 8: {amount, top, bottom}; 1
object set_text_colour_win32(object colour);        // 9: 1
object set_background_colour_win32(object colour);  // 10: 1
object set_text_rows_win32(object rows);            // 12: the rows now in effect
object report_screen_config();                      // 13: the 8-element screen_config
object read_mouse_event();                          // 14: -1 (no mouse)
object mouse_request_win32(object any);             // 15 and 24: 1
object get_cursor_position_win32();                 // 25: {line, column}
object await_key_win32();                           // 26: the key, -1 at the end of input
object free_console_win32();                        // 54: 1
object get_screen_char_win32(object line_column);   // 58: {character, attribute}
object put_screen_char_win32(object line_column_pairs);  // 59: 1

// Scrolls lines top..bottom (1-based) by amount, up when positive; the lines it
// leaves are blank in the current attribute. An amount larger than the
// distance from top to bottom blanks the region. The region is cut to the
// buffer's lines before anything moves.
void scroll_rows_win32(int32_t top, int32_t bottom, int32_t amount);

// What MOP_GET_SCREEN_CHAR gives for a cell outside the buffer: a blank in the
// start colours.
constexpr int32_t OFF_SCREEN_CHARACTER = ' ';
constexpr int32_t OFF_SCREEN_ATTRIBUTE = 7;
