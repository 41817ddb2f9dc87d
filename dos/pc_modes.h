// The video modes of the emulated adapter: one table of the modes and their
// figures; everything else about a mode (its text pages, its bits per pixel,
// the text rows it can take) is derived from the table.
#pragma once

#include <cstdint>

struct pc_mode {
    int16_t number;          // as the program asks for it
    bool graphics;
    int16_t x_pixels;        // 0 in text modes
    int16_t y_pixels;
    int16_t columns;         // text columns
    int16_t rows;            // text rows the mode starts with
    int16_t colours;         // text modes: the 32 text colours (16 and blinking)
    int16_t pages;           // graphics modes; text modes derive theirs from the rows
    uint32_t video_address;  // where low memory holds the pages; 0: the adapter's own memory
    uint8_t bios_mode;       // the mode byte of the BIOS data area
    uint8_t character_height;
    uint16_t bios_page_size; // graphics modes: the page-size word of the BIOS data area
};

// The mode of that number, or nullptr when the adapter has none.
const pc_mode* find_pc_mode(int32_t number);

constexpr int32_t TEXT_PAGE_AREA = 0x8000;  // 32 KB of text pages
constexpr int32_t MAX_TEXT_PAGES = 8;

// Text modes: the rows they can show, each with the character height that
// gives it (25, 28, 43 or 50). 0 when the rows are not one of them.
int32_t text_character_height(int32_t rows);
// Graphics modes: the rows of characters 8, 14 or 16 lines high that fill the
// screen's height; the height for rows, or 0 when no such character fits.
int32_t graphics_character_height(const pc_mode& mode, int32_t rows);

// A text page: rows x columns cells of two bytes, rounded up to 2 KB.
int32_t text_page_bytes(int32_t rows, int32_t columns);
int32_t text_pages(int32_t rows, int32_t columns);

// The bits of one pixel in the packed image rows: 8, 4, 2 or 1.
int32_t bits_per_pixel_of(int32_t colours);
