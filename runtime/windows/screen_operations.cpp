/*
 * Carries out the screen and mouse operations on the console's cell buffer. Most operations check
 * and convert their arguments first, then call ensure_console, and only then touch the shared
 * console state. Those that change cells or the cursor shape finish with present_console, while
 * colour and wrap settings only affect later output. Programs count lines and columns from 1 and
 * the buffer from 0, so positions are shifted on the way in and out.
 */
#include "runtime/windows/screen_operations.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/screen_writer.h"

int mouse_first_use = 1;

namespace {

// Elements are numbered from 1. Both values are stored directly as object words, so they must lie
// in the integer range. The caller owns the new sequence.
object new_pair(int32_t a, int32_t b) {
    sequence_block* s = alloc_sequence(2);
    elements(s)[1] = a;
    elements(s)[2] = b;
    return make_sequence_word(s);
}

}  // namespace

object set_video_mode_win32(object mode) {
    // The mode's value is not used; the conversion is kept for its fatal error on a sequence.
    to_integer(mode);
    ensure_console();
    return 0;
}

object set_cursor_shape_win32(object shape) {
    uint32_t bits = static_cast<uint32_t>(to_integer(shape)) & 0xFFFF;
    if (!console_made) return 1;  // applied to the console only once there is one
    // Only the low 16 bits choose the shape. 0x2000 hides the cursor and, like any value not
    // listed, sets size 100.
    console.cursor_size = bits == 0x0607 ? 12 : bits == 0x0507 ? 25 : bits == 0x0407 ? 50 : 100;
    console.cursor_visible = bits != 0x2000;
    console.cursor_shape_set = true;
    present_console();
    return 1;
}

object set_line_wrap_win32(object flag) {
    line_wrap = to_integer(flag);
    ensure_console();
    return 1;
}

void scroll_rows_win32(int32_t top, int32_t bottom, int32_t amount) {
    ensure_console();
    int64_t distance = std::llabs(static_cast<int64_t>(bottom) - top);
    int64_t first = static_cast<int64_t>(top) - 1;
    int64_t last = static_cast<int64_t>(bottom) - 1;
    int64_t height = console.cells.height();
    // An inverted region, or one wholly outside the buffer, changes nothing. Past this check the
    // cut region has at least one line: with 25 lines, 0 to 30 becomes rows 0 to 24.
    if (first > last || last < 0 || first >= height) return;
    auto from = static_cast<int32_t>(std::max<int64_t>(first, 0));
    auto to = static_cast<int32_t>(std::min<int64_t>(last, height - 1));
    if (std::llabs(static_cast<int64_t>(amount)) > distance) {
        console.cells.fill_rows(from, to, console.attribute);
    } else {
        // The region is cut to the buffer's lines; its lines move inside it.
        console.cells.scroll(from, to, amount, console.attribute);
    }
    present_console();
}

object scroll_text_region(object amount_top_bottom) {
    const object* e = argument_elements(amount_top_bottom, 3, "argument to scroll() must be a sequence of length 3");
    int32_t amount = to_integer(e[1]);
    int32_t top = to_integer(e[2]);
    int32_t bottom = to_integer(e[3]);
    scroll_rows_win32(top, bottom, amount);
    return 1;
}

object set_text_colour_win32(object colour) {
    set_text_colour(to_integer(colour));
    return 1;
}

object set_background_colour_win32(object colour) {
    int32_t c = to_integer(colour);
    ensure_console();
    // The low four bits hold the text colour and are kept; the background goes in the next four.
    // Attribute 0x07 with colour 1 gives 0x17, and colour 17 gives the same.
    console.attribute = static_cast<uint16_t>((console.attribute & 15) | ((c & 15) << 4));
    return 1;
}

object set_text_rows_win32(object rows) {
    int32_t wanted = to_integer(rows);
    ensure_console();
    // A size the console cannot take leaves the buffer as it is.
    if (wanted >= 1 && wanted <= MAX_CONSOLE_ROWS) {
        // The width returns to the default whatever it was. The screen size is taken anew before
        // screen_rows is returned.
        resize_console(DEFAULT_CONSOLE_COLUMNS, wanted);
        init_screen_size();
        present_console();
    }
    return screen_rows;
}

object report_screen_config() {
    ensure_console();
    return screen_config_sequence();
}

int32_t reset_mouse() { return 0; }  // qvw has no mouse driver to reset

object read_mouse_event() {
    if (mouse_first_use) {
        mouse_first_use = 0;
        reset_mouse();  // no mouse: nothing more is set up
    }
    return -1;
}

object mouse_request_win32(object) { return 1; }

object get_cursor_position_win32() {
    ensure_console();
    return new_pair(console.cursor_y + 1, console.cursor_x + 1);
}

object await_key_win32() {
    ensure_console();
    return read_key(1);
}

object free_console_win32() {
    release_console();
    return 1;
}

object get_screen_char_win32(object line_column) {
    const object* e =
        argument_elements(line_column, 2, "argument to get_screen_char() must be a sequence of length 2");
    // Widened before the subtraction, so the smallest 32-bit integer does not overflow.
    int64_t y = static_cast<int64_t>(to_integer(e[1])) - 1;
    int64_t x = static_cast<int64_t>(to_integer(e[2])) - 1;
    ensure_console();
    if (x < 0 || y < 0 || x >= console.cells.width() || y >= console.cells.height())
        return new_pair(OFF_SCREEN_CHARACTER, OFF_SCREEN_ATTRIBUTE);
    screen_cell cell = console.cells.at(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return new_pair(cell.character, cell.attribute);
}

// Writes character and attribute pairs rightwards from the given position. A start left of the
// screen is allowed: from column 0 the first pair is dropped and the second lands in column 1.
object put_screen_char_win32(object line_column_pairs) {
    const object* e = argument_elements(line_column_pairs, 3,
                                        "argument to put_screen_char() must be a sequence of length 3");
    int64_t y = static_cast<int64_t>(to_integer(e[1])) - 1;
    int64_t x = static_cast<int64_t>(to_integer(e[2])) - 1;
    object pairs = e[3];
    if (!is_sequence(pairs) || sequence_length(pairs) % 2 != 0)
        fatal_runtime_error("third argument to put_screen_char() must be a sequence of even length");
    ensure_console();
    const object* p = elements(as_sequence(pairs));
    int32_t count = sequence_length(pairs) / 2;
    bool row_inside = y >= 0 && y < console.cells.height();
    for (int32_t i = 0; i < count; ++i) {
        // Pair i sits at elements 2i+1 and 2i+2. Both are converted even when the cell is then
        // skipped; the character keeps its low 8 bits, the attribute its low 16.
        uint32_t character = to_c_integer("put_screen_char()", p[2 * i + 1]);
        uint32_t attribute = to_c_integer("put_screen_char()", p[2 * i + 2]);
        int64_t column = x + i;
        // The cells stay on the line: those past its end are not written.
        if (row_inside && column >= 0 && column < console.cells.width())
            console.cells.put(static_cast<int32_t>(column), static_cast<int32_t>(y),
                              screen_cell{static_cast<uint8_t>(character), 0, static_cast<uint16_t>(attribute)});
    }
    present_console();
    return 1;
}
