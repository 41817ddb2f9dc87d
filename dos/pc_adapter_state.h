// The adapter's state, shared by the files of the adapter (pc_adapter*.cpp)
// and by nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dos/pc_adapter.h"

struct adapter_state {
    const pc_mode* mode = nullptr;
    int32_t rows = 25;           // text geometry in force
    int32_t columns = 80;
    int32_t character_height = 16;
    int32_t pages = 8;
    int32_t text_page_bytes = 4096;
    int32_t active_page = 0;
    int32_t visual_page = 0;
    text_window window{1, 1, 25, 80};
    // The text position of each page: 1-based screen row and column; the
    // column may stand one past the window's right edge while wrap is off.
    std::array<int32_t, MAX_TEXT_PAGES> position_row{};
    std::array<int32_t, MAX_TEXT_PAGES> position_column{};
    bool wrap = true;
    uint16_t cursor_shape = 0x0607;
    int32_t text_colour = 7;
    int32_t background = 0;      // text modes: the background's standard colour
    int32_t colour = 0;          // drawing colour, already cut to the mode's bits
    int32_t x = 0;               // current graphics position
    int32_t y = 0;
    std::array<int32_t, 256> palette{};
    // Graphics pages other than mode 19's, one byte per pixel, and the text
    // layer of every graphics page (character, colour) per cell.
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> text_layers;
    uint16_t super_vga_choice = 0;
    int32_t status = 0;
    uint32_t visible_changes = 0;
};

extern adapter_state adapter;

// The active page's text cells (rows x columns pairs).
uint8_t* active_cells();
// A graphics page's pixels (x_pixels x y_pixels bytes).
uint8_t* page_pixels(int32_t page);
inline uint8_t* active_pixels() { return page_pixels(adapter.active_page); }
inline bool in_graphics_mode() { return adapter.mode->graphics; }
inline bool on_screen(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < adapter.mode->x_pixels && y < adapter.mode->y_pixels;
}
inline void note_visible_change() { ++adapter.visible_changes; }
// Writes the active page's text position into the BIOS data area.
void store_cursor_position(int32_t page);
// Pixel rows first..last (inclusive), columns x1..x2, of the active page set to value.
void fill_pixel_block(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value);
