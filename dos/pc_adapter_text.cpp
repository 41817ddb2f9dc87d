// The adapter's text: position, output, window, scrolling, clearing, wrap,
// cursor shape and colours. Text modes keep their cells in low memory; a
// graphics mode keeps them in the page's text layer and clears the pixels
// under each cell it writes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dos/pc_adapter_state.h"
#include "dos/pc_memory.h"

namespace {

// Writes text into the active page through a position kept per page in absolute, 1-based screen
// coordinates, while callers give and receive positions relative to the window. Output, scrolling
// and clearing all come down to the same cell and line helpers, which also touch pixels when the
// mode is graphics. The public calls that move the position copy it to the BIOS data area once
// they finish, and those that alter the picture count a change. Setting a window leaves the
// position alone, so output first brings it back inside.
size_t page_index() { return static_cast<size_t>(adapter.active_page); }
int32_t& row() { return adapter.position_row[page_index()]; }
int32_t& column() { return adapter.position_column[page_index()]; }

// The attribute text is written in: text colour bits 0-3, background bits
// 4-6, and bit 7 (blinking) from text colour 16-31 or a background of 8-15.
// In a graphics mode the cell holds the text colour itself.
uint8_t text_attribute() {
    if (in_graphics_mode()) return static_cast<uint8_t>(adapter_pixel_value(adapter.text_colour));
    int32_t blink = (adapter.text_colour & 16) || (adapter.background & 8) ? 0x80 : 0;
    // Text colour 20 on background 1 gives 0x80 | 0x10 | 4 = 0x94.
    return static_cast<uint8_t>(blink | (adapter.background & 7) << 4 | (adapter.text_colour & 15));
}

// A blank cell in the current colours: no text in a graphics mode.
void blank_cells(uint8_t* cell, int32_t count) {
    // The display skips character 0 on a graphics page, so the pixels under the cell stay visible;
    // a space would cover them.
    uint8_t character = in_graphics_mode() ? 0 : ' ';
    uint8_t attribute = text_attribute();
    for (int32_t i = 0; i < count; ++i) {
        cell[2 * i] = character;
        cell[2 * i + 1] = attribute;
    }
}

uint8_t* cell_at(int32_t r, int32_t c) {
    // Two bytes a cell: row 2, column 3 of an 80-column page lies at (80 + 2) * 2 = 164.
    return active_cells() + (static_cast<size_t>(r - 1) * static_cast<size_t>(adapter.columns) + (c - 1)) * 2;
}

int32_t cell_width() { return adapter.mode->x_pixels / adapter.columns; }

// The pixels under text cells rows r1..r2, columns c1..c2 (1-based).
void clear_cell_pixels(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
    int32_t w = cell_width();
    int32_t h = adapter.character_height;
    // The far edges are inclusive, hence the - 1: with cells 8 wide and 16 high, cell (1, 1)
    // covers x 0..7 and y 0..15.
    fill_pixel_block((c1 - 1) * w, (r1 - 1) * h, c2 * w - 1, r2 * h - 1, 0);
}

void put_character(uint8_t c) {
    uint8_t* cell = cell_at(row(), column());
    cell[0] = c;
    cell[1] = text_attribute();
    if (in_graphics_mode()) clear_cell_pixels(row(), column(), row(), column());
}

// Moves the lines of the window's columns from row `from` to row `to`.
void copy_line(int32_t from, int32_t to) {
    const text_window& w = adapter.window;
    // Cells left and right of the window stay where they are.
    std::memmove(cell_at(to, w.left), cell_at(from, w.left), static_cast<size_t>(w.right - w.left + 1) * 2);
}

void blank_line(int32_t r) {
    const text_window& w = adapter.window;
    blank_cells(cell_at(r, w.left), w.right - w.left + 1);
}

// The pixels of the window move with its text in a graphics mode.
void scroll_window_pixels(int32_t lines) {
    const text_window& w = adapter.window;
    int32_t h = adapter.character_height;
    int32_t cw = cell_width();
    int32_t x1 = (w.left - 1) * cw;
    size_t width = static_cast<size_t>((w.right - w.left + 1) * cw);
    int32_t top = (w.top - 1) * h;
    // The last text row may reach below the picture, so the band is cut at the last pixel row.
    int32_t bottom = std::min<int32_t>(w.bottom * h, adapter.mode->y_pixels) - 1;
    int32_t shift = lines * h;
    size_t stride = static_cast<size_t>(adapter.mode->x_pixels);
    uint8_t* pixels = active_pixels();
    auto line = [&](int32_t y) { return pixels + static_cast<size_t>(y) * stride + x1; };
    if (lines > 0) {
        // Going down from the top reads each pixel row before it is overwritten. With a band of
        // 0..199 and a shift of 8, rows 0..191 take 8..199 and 192..199 are cleared.
        for (int32_t y = top; y + shift <= bottom; ++y) std::memmove(line(y), line(y + shift), width);
        fill_pixel_block(x1, std::max(top, bottom - shift + 1), x1 + static_cast<int32_t>(width) - 1, bottom, 0);
    } else {
        // The shift is negative here, so the copy runs from the bottom up for the same reason; a
        // shift of -8 then clears the top 8 rows.
        for (int32_t y = bottom; y + shift >= top; --y) std::memmove(line(y), line(y + shift), width);
        fill_pixel_block(x1, top, x1 + static_cast<int32_t>(width) - 1, std::min(bottom, top - shift - 1), 0);
    }
}

void scroll_window(int32_t lines) {
    const text_window& w = adapter.window;
    int32_t height = w.bottom - w.top + 1;
    // Nothing survives a scroll of the window's height or more. The value is widened first because
    // the absolute value of the lowest 32-bit number doesn't fit in 32 bits.
    if (std::abs(static_cast<int64_t>(lines)) >= height) {
        for (int32_t r = w.top; r <= w.bottom; ++r) blank_line(r);
        if (in_graphics_mode()) clear_cell_pixels(w.top, w.left, w.bottom, w.right);
        return;
    }
    if (lines > 0) {
        // Scrolling a window of rows 1..25 by 3 moves rows 4..25 to 1..22 and blanks 23..25. The
        // order matters, as a later source row must not be overwritten early.
        for (int32_t r = w.top; r + lines <= w.bottom; ++r) copy_line(r + lines, r);
        for (int32_t r = w.bottom - lines + 1; r <= w.bottom; ++r) blank_line(r);
    } else if (lines < 0) {
        // Bottom up, so that a source row is copied before it is written over.
        for (int32_t r = w.bottom; r + lines >= w.top; --r) copy_line(r + lines, r);
        for (int32_t r = w.top; r < w.top - lines; ++r) blank_line(r);
    }
    if (in_graphics_mode() && lines != 0) scroll_window_pixels(lines);
}

void new_line() {
    column() = adapter.window.left;
    // On the window's last row the position stays and the text moves up instead.
    if (row() < adapter.window.bottom) ++row();
    else scroll_window(1);
}

// A position the window no longer holds comes into it.
void keep_in_window() {
    const text_window& w = adapter.window;
    row() = std::clamp(row(), w.top, w.bottom);
    // One past the right edge is allowed, since it marks a full line while wrap is off.
    column() = std::clamp(column(), w.left, w.right + 1);
}

}  // namespace

void adapter_set_text_position(int32_t r, int32_t c) {
    const text_window& w = adapter.window;
    // Widened so that extreme arguments are clamped rather than overflowing. In a window whose top
    // is 5, row 1 means screen row 5.
    int64_t absolute_row = static_cast<int64_t>(w.top) + r - 1;
    int64_t absolute_column = static_cast<int64_t>(w.left) + c - 1;
    row() = static_cast<int32_t>(std::clamp<int64_t>(absolute_row, w.top, w.bottom));
    column() = static_cast<int32_t>(std::clamp<int64_t>(absolute_column, w.left, w.right));
    store_cursor_position(adapter.active_page);
}

void adapter_text_position(int32_t* r, int32_t* c) {
    const text_window& w = adapter.window;
    *r = row() - w.top + 1;
    *c = std::min(column(), w.right) - w.left + 1;
}

void adapter_output_text(const char* text, size_t n) {
    // Empty output leaves even a position outside the window as it is.
    if (n == 0) return;
    keep_in_window();
    const text_window& w = adapter.window;
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        if (c == '\n') {
            new_line();
        } else if (c == '\r') {
            column() = w.left;
        } else if (column() <= w.right) {
            put_character(c);
            // With wrap on, filling the last column starts a new line at once, so a character in
            // the bottom right corner scrolls the window. With wrap off the column rests past the
            // edge and further characters are dropped until a line feed or carriage return.
            if (++column() > w.right && adapter.wrap) new_line();
        }
    }
    store_cursor_position(adapter.active_page);
    note_visible_change();
}

void adapter_set_text_window(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    // Oversized edges are cut to the screen, so a bottom of 30 on 25 rows becomes 25. Only a
    // window left empty by this is refused, and then the old one remains in force.
    bottom = std::min(bottom, adapter.rows);
    right = std::min(right, adapter.columns);
    if (top > bottom || left > right) {
        adapter.status = -1;
        return;
    }
    adapter.window = {top, left, bottom, right};
    adapter.status = 0;
}

text_window adapter_text_window() { return adapter.window; }

void adapter_scroll_text_window(int32_t lines) {
    scroll_window(lines);
    note_visible_change();
}

void adapter_clear(clear_area area) {
    if (area == clear_area::screen) {
        // The whole page is blanked whatever the window is, yet the position still goes to the
        // window's top left corner.
        blank_cells(active_cells(), adapter.rows * adapter.columns);
        if (in_graphics_mode()) fill_pixel_block(0, 0, adapter.mode->x_pixels - 1, adapter.mode->y_pixels - 1, 0);
    } else {
        // A scroll by the full height takes the branch that blanks every line.
        scroll_window(adapter.window.bottom - adapter.window.top + 1);
    }
    row() = adapter.window.top;
    column() = adapter.window.left;
    store_cursor_position(adapter.active_page);
    note_visible_change();
}

void adapter_set_wrap(bool on) { adapter.wrap = on; }
bool adapter_wrap() { return adapter.wrap; }

void adapter_set_cursor_shape(uint16_t shape) {
    adapter.cursor_shape = shape;
    pc_write16(BDA_CURSOR_SHAPE, shape);
    note_visible_change();
}

uint16_t adapter_cursor_shape() { return adapter.cursor_shape; }

// Kept uncut; bits are picked when a cell is written, so text already on the page keeps its
// colour.
void adapter_set_text_colour(int32_t colour) { adapter.text_colour = colour; }

void adapter_set_background_colour(int32_t packed) {
    if (in_graphics_mode()) {
        // In a graphics mode the background is palette entry 0, so the change shows without
        // touching a pixel.
        adapter_remap_palette(0, packed);
        return;
    }
    // The nearest of the standard colours, component by component.
    auto component = [](int32_t v, int shift) { return (v >> shift) & 0x3F; };
    // Squared distance over three 6-bit components is at most 3 * 63 * 63 = 11907, so the first
    // colour is always accepted.
    int64_t best_distance = INT64_MAX;
    for (int32_t i = 0; i < 16; ++i) {
        int64_t d = 0;
        for (int shift : {0, 8, 16}) {
            int64_t diff = component(packed, shift) - component(STANDARD_COLOURS[i], shift);
            d += diff * diff;
        }
        // Strictly less, so the lowest index wins a tie.
        if (d < best_distance) {
            best_distance = d;
            adapter.background = i;
        }
    }
}
