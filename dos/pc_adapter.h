// The emulated PC's graphics adapter, with the services of a DOS graphics
// library over it: video modes and text rows, the video configuration, the
// text position, output, window, scrolling and colours, pixels, lines,
// rectangles, polygons, ellipses, images, palettes and display pages.
//
// Text pages lie in low memory (0xB8000, 0xB0000 for mode 7) as character and
// attribute pairs; mode 19's page lies at 0xA0000; the pages of the other
// graphics modes lie in the adapter's own memory, one byte per pixel. In a
// graphics mode text goes to a text layer of the page (character and colour
// per cell) that the display shows over the pixels, and the cell's pixels are
// set to colour 0 under it, as opaque text would leave them.
//
// Coordinates: text positions are 1-based {row, column} relative to the text
// window; pixels are 0-based {x, y}, x to the right, y down. Every drawing
// call clips to the screen. Colours are palette indexes; a palette value is
// packed as 0x00BBGGRR with 6-bit components.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/pc_modes.h"
#include "runtime/screen.h"

// The standard 16 colours (the EGA palette), 0x00BBGGRR with 6-bit components.
extern const int32_t STANDARD_COLOURS[16];

// ---- modes, configuration and status ----------------------------------------------

// Back to the machine's start: mode 3, 80 x 25, every page blank. Also resets
// low memory (reset_pc_memory).
void reset_adapter();

// The status of the last call that can fail: 0 when it succeeded, -1 when the
// adapter refused it (a mode, rows, window or page it lacks).
int32_t adapter_status();

// Sets a mode from the table, or -1 for the mode the machine started in;
// every page is cleared, the text window is the whole screen, colours and
// palette are the mode's defaults. A mode the adapter lacks changes nothing.
// Returns the text rows of the mode, or 0 on failure.
int32_t adapter_set_mode(int32_t mode);
// The same with a choice of text rows; rows the mode cannot take leave it at
// its own. Returns the rows set, or 0 when the mode failed.
int32_t adapter_set_mode_rows(int32_t mode, int32_t rows);
// Sets text rows in the current mode (text modes: 25, 28, 43, 50; graphics
// modes: the rows of 8, 14 or 16-line characters), clearing the screen.
// Returns the rows obtained, or 0 when the mode cannot take them.
int32_t adapter_set_text_rows(int32_t rows);
void adapter_read_config(video_config_record* config);
const pc_mode& adapter_mode();

// The Super VGA selection word (which kind of card the library drives).
uint16_t adapter_super_vga_choice();
void adapter_set_super_vga_choice(uint16_t choice);

// ---- text -------------------------------------------------------------------------

struct text_window {
    int32_t top, left, bottom, right;  // 1-based screen rows and columns, inclusive
};

void adapter_set_text_position(int32_t row, int32_t column);
void adapter_text_position(int32_t* row, int32_t* column);
// Writes n characters at the text position in the text colours: a line feed
// goes to the start of the next line of the window (scrolling it at its
// bottom), a carriage return to the start of the line; every other byte is a
// character. With wrap on, the position moves to the next line once a
// character has filled the window's last column; with wrap off, characters
// beyond it are dropped.
void adapter_output_text(const char* text, size_t n);
// The window clipped to the screen; one that is empty there is refused
// (status -1). The text position stays where it is on the screen.
void adapter_set_text_window(int32_t top, int32_t left, int32_t bottom, int32_t right);
text_window adapter_text_window();
// Moves the window's lines up by lines (down when negative); the lines opened
// are blank. lines at least the window's height blanks the window.
void adapter_scroll_text_window(int32_t lines);
enum class clear_area { screen, window };
// Blanks the screen (every pixel 0 in a graphics mode) or the window, in the
// current colours; the text position goes to the window's first cell.
void adapter_clear(clear_area area);
void adapter_set_wrap(bool on);
bool adapter_wrap();
// The cursor's start and end lines, as the BIOS keeps them; bit 13 hides it.
void adapter_set_cursor_shape(uint16_t shape);
uint16_t adapter_cursor_shape();
void adapter_set_text_colour(int32_t colour);
// Text modes: the standard colour nearest the packed value becomes the text
// background; graphics modes: palette entry 0 becomes the value.
void adapter_set_background_colour(int32_t packed);

// ---- drawing ------------------------------------------------------------------------

struct pc_point {
    int32_t x, y;
};

void adapter_set_colour(int32_t colour);
int32_t adapter_colour();
// The colour a pixel of colour c holds in this mode (its low bits).
int32_t adapter_pixel_value(int32_t colour);
void adapter_move_to(int32_t x, int32_t y);
// A line from the current position to (x, y), both ends drawn; (x, y) becomes
// the current position.
void adapter_line_to(int32_t x, int32_t y);
void adapter_rectangle(bool fill, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The closed polygon through the points; filled by the even-odd rule over
// scan lines, its border included.
void adapter_polygon(bool fill, const pc_point* points, int32_t count);
// The ellipse inside the box (x1, y1)-(x2, y2): it touches each side of it.
void adapter_ellipse(bool fill, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Sets a pixel in the drawing colour; its previous colour, or -1 when it lies
// off the screen or the mode has no pixels.
int32_t adapter_set_pixel(int32_t x, int32_t y);
// A pixel's colour, or -1 when it lies off the screen or the mode has no pixels.
int32_t adapter_get_pixel(int32_t x, int32_t y);

// Images: a 6-byte header (width, height, bits per pixel as little-endian
// 16-bit words) and then each row packed as the mode's bits per pixel give:
// 8: a byte per pixel; 4: four planes of ceil(width / 8) bytes, plane 0
// holding colour bit 3 down to plane 3 holding bit 0, the first pixel in each
// plane byte's top bit; 2: four pixels a byte, 1: eight pixels a byte, first
// pixel in the top bits.
size_t adapter_image_row_bytes(int32_t width);
size_t adapter_image_size(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Reads the rectangle's pixels (those off the screen as 0) into image.
void adapter_get_image(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t* image);
// Puts an image with its top left pixel at (x, y), replacing the pixels on
// the screen; image_size bytes are read, no more.
void adapter_put_image(int32_t x, int32_t y, const uint8_t* image, size_t image_size);

// ---- palette and pages ---------------------------------------------------------------

// The previous value of the entry, or -1 when the mode has no such entry.
int32_t adapter_remap_palette(int32_t index, int32_t packed);
// Remaps the first count entries (at most the mode's) from values.
void adapter_remap_all_palette(const int32_t* values, int32_t count);
int32_t adapter_palette_entry(int32_t index);

// A page the mode lacks is refused (status -1) and the page stays.
void adapter_set_active_page(int32_t page);
void adapter_set_visual_page(int32_t page);
int32_t adapter_active_page();
int32_t adapter_visual_page();

// ---- for the display -------------------------------------------------------------------

// What the shown page holds, as the display paints it.
struct adapter_view {
    const pc_mode* mode;
    int32_t rows, columns;
    const uint8_t* cells;   // rows x columns pairs: text modes (character, attribute);
                            // graphics modes (character, colour), character 0: no text
    const uint8_t* pixels;  // graphics modes: x_pixels x y_pixels bytes
    int32_t cursor_row;     // 0-based on the shown page
    int32_t cursor_column;
    bool cursor_visible;    // a text mode, with the cursor shown
    const int32_t* palette; // 256 entries
};
adapter_view adapter_shown();
// Counts the calls that changed what a screen shows (text, clearing, drawing,
// modes, pages, palette); the display takes the terminal once it is not 0.
uint32_t adapter_visible_changes();
