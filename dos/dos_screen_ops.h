// qv's screen machine operations over the emulated PC: speaker, video mode,
// cursor shape, line wrap, scrolling, text and background colours, text rows,
// the screen configuration, the cursor position and display pages. Each
// borrows its argument and returns a new result.
#pragma once

#include "runtime/object.h"

// The background colours 0..15 as packed 6-bit values 0x00BBGGRR.
extern const int32_t* const background_palette;

object speaker_tone_dos(object frequency);        // MOP_SPEAKER_TONE: 1
object set_video_mode_dos(object mode);           // MOP_VIDEO_MODE: 0, or 1 when the mode failed
object set_cursor_shape_dos(object shape);        // MOP_CURSOR_SHAPE: 1
object set_line_wrap_dos(object flag);            // MOP_LINE_WRAP: 1
object scroll_text_region(object amount_top_bottom);  // MOP_SCROLL_TEXT: 1
void scroll_rows_dos(int32_t top, int32_t bottom, int32_t amount);
object set_text_colour_dos(object colour);        // MOP_TEXT_COLOUR: 1
object set_background_colour_dos(object colour);  // MOP_BACKGROUND_COLOUR: 1
object set_text_rows_dos(object rows);            // MOP_SCREEN_ROWS: the rows in effect
object report_screen_config();                    // MOP_SCREEN_CONFIG
object get_display_page_dos();                    // MOP_GET_DISPLAY_PAGE
object set_display_page_dos(object page);         // MOP_SET_DISPLAY_PAGE: 1
object get_active_page_dos();                     // MOP_GET_ACTIVE_PAGE
object set_active_page_dos(object page);          // MOP_SET_ACTIVE_PAGE: 1
// MOP_USE_VESA: the Super VGA selection becomes the flag's low 16 bits, or
// the selection found at start when the flag is 0; 1.
object use_vesa_dos(object flag);
