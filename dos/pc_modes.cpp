#include "dos/pc_modes.h"

#include <algorithm>
#include <iterator>

namespace {

// The modes of the emulated adapter. The figures are those of the standard PC
// video modes as the IBM CGA, EGA and VGA BIOS sets them up (modes 0-19) and of
// the VESA BIOS Extension's modes 100h-105h (256-261): resolution, text
// geometry of the BIOS font, colours, display pages of a 256 KB VGA, the
// address of the video memory a real-mode program sees, the mode byte and the
// character height the BIOS data area holds. Super VGA modes have no standard
// mode byte there: this adapter shows 0x60 + (mode - 256), where no standard
// mode lies, and one page each (their pages do not fit the BIOS's page-size
// word, which shows 0). Only mode 19 keeps its pixels in low memory: the other
// graphics modes are planar or banked on a real card, where a plain memory
// access does not reach a pixel, so their pages lie in the adapter's own memory.
//
//   number  gr     x     y  cols rows colours pages  address  bios char  page size
constexpr pc_mode MODES[] = {
    {0, false, 0, 0, 40, 25, 32, 0, 0xB8000, 0x00, 16, 0},
    {1, false, 0, 0, 40, 25, 32, 0, 0xB8000, 0x01, 16, 0},
    {2, false, 0, 0, 80, 25, 32, 0, 0xB8000, 0x02, 16, 0},
    {3, false, 0, 0, 80, 25, 32, 0, 0xB8000, 0x03, 16, 0},
    {4, true, 320, 200, 40, 25, 4, 1, 0, 0x04, 8, 0x4000},
    {5, true, 320, 200, 40, 25, 4, 1, 0, 0x05, 8, 0x4000},
    {6, true, 640, 200, 80, 25, 2, 1, 0, 0x06, 8, 0x4000},
    {7, false, 0, 0, 80, 25, 32, 0, 0xB0000, 0x07, 16, 0},
    {13, true, 320, 200, 40, 25, 16, 8, 0, 0x0D, 8, 0x2000},
    {14, true, 640, 200, 80, 25, 16, 4, 0, 0x0E, 8, 0x4000},
    {16, true, 640, 350, 80, 25, 16, 2, 0, 0x10, 14, 0x8000},
    {17, true, 640, 480, 80, 30, 2, 1, 0, 0x11, 16, 0xA000},
    {18, true, 640, 480, 80, 30, 16, 1, 0, 0x12, 16, 0xA000},
    {19, true, 320, 200, 40, 25, 256, 1, 0xA0000, 0x13, 8, 0xFA00},
    {256, true, 640, 400, 80, 25, 256, 1, 0, 0x60, 16, 0},
    {257, true, 640, 480, 80, 30, 256, 1, 0, 0x61, 16, 0},
    {258, true, 800, 600, 100, 37, 16, 1, 0, 0x62, 16, 0},
    {259, true, 800, 600, 100, 37, 256, 1, 0, 0x63, 16, 0},
    {260, true, 1024, 768, 128, 48, 16, 1, 0, 0x64, 16, 0},
    {261, true, 1024, 768, 128, 48, 256, 1, 0, 0x65, 16, 0},
};

// Text rows and the character height that gives them on a VGA.
struct text_rows_choice {
    int32_t rows;
    int32_t character_height;
};
constexpr text_rows_choice TEXT_ROWS[] = {{25, 16}, {28, 14}, {43, 8}, {50, 8}};

constexpr int32_t GRAPHICS_CHARACTER_HEIGHTS[] = {16, 14, 8};

}  // namespace

const pc_mode* find_pc_mode(int32_t number) {
    for (const pc_mode& m : MODES)
        if (m.number == number) return &m;
    return nullptr;
}

int32_t text_character_height(int32_t rows) {
    for (const text_rows_choice& c : TEXT_ROWS)
        if (c.rows == rows) return c.character_height;
    return 0;
}

int32_t graphics_character_height(const pc_mode& mode, int32_t rows) {
    for (int32_t h : GRAPHICS_CHARACTER_HEIGHTS)
        if (rows > 0 && mode.y_pixels / h == rows) return h;
    return 0;
}

int32_t text_page_bytes(int32_t rows, int32_t columns) {
    int32_t bytes = rows * columns * 2;
    return (bytes + 2047) / 2048 * 2048;
}

int32_t text_pages(int32_t rows, int32_t columns) {
    return std::min(MAX_TEXT_PAGES, TEXT_PAGE_AREA / text_page_bytes(rows, columns));
}

int32_t bits_per_pixel_of(int32_t colours) {
    if (colours == 256) return 8;
    if (colours == 16) return 4;
    if (colours == 4) return 2;
    return 1;
}
