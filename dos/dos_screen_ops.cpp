#include "dos/dos_screen_ops.h"

#include "dos/dos_screen.h"
#include "dos/pc_adapter.h"
#include "dos/pc_display.h"
#include "dos/pc_speaker.h"
#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/screen.h"

// The standard colours, as the library's background colour takes them.
const int32_t* const background_palette = STANDARD_COLOURS;

object speaker_tone_dos(object frequency) {
    speaker_tone(to_integer(frequency));
    return 1;
}

object set_video_mode_dos(object mode) {
    adapter_set_mode(to_integer(mode));
    int32_t status = adapter_status();
    refresh_screen_config();
    display_present();
    return status == 0 ? 0 : 1;
}

object set_cursor_shape_dos(object shape) {
    adapter_set_cursor_shape(static_cast<uint16_t>(to_integer(shape)));
    display_present();
    return 1;
}

object set_line_wrap_dos(object flag) {
    line_wrap = to_integer(flag);
    adapter_set_wrap(line_wrap != 0);
    return 1;
}

void scroll_rows_dos(int32_t top, int32_t bottom, int32_t amount) {
    text_window saved = adapter_text_window();
    adapter_set_text_window(top, saved.left, bottom, saved.right);
    if (adapter_status() != 0) return;  // no line of the screen lies in top..bottom
    // An amount beyond the distance from top to bottom blanks the window (the
    // adapter's scroll by the window's height or more does that), else the
    // lines move; the text position stays where it was either way.
    adapter_scroll_text_window(amount);
    adapter_set_text_window(saved.top, saved.left, saved.bottom, saved.right);
}

object scroll_text_region(object x) {
    const object* e = argument_elements(x, 3, "argument to scroll() must be a sequence of length 3");
    int32_t amount = to_integer(e[1]);
    int32_t top = to_integer(e[2]);
    int32_t bottom = to_integer(e[3]);
    scroll_rows_dos(top, bottom, amount);
    display_present();
    return 1;
}

object set_text_colour_dos(object colour) {
    adapter_set_text_colour(to_integer(colour));
    return 1;
}

object set_background_colour_dos(object colour) {
    int32_t c = to_integer(colour);
    if (c >= 0 && c <= 15) adapter_set_background_colour(background_palette[c]);
    display_update();
    return 1;
}

object set_text_rows_dos(object rows) {
    adapter_set_text_rows(to_integer(rows));
    refresh_screen_config();
    display_present();
    return screen_rows;
}

object report_screen_config() { return screen_config_sequence(); }

object get_display_page_dos() { return adapter_visual_page(); }

object set_display_page_dos(object page) {
    adapter_set_visual_page(to_integer(page));
    display_present();
    return 1;
}

object get_active_page_dos() { return adapter_active_page(); }

object set_active_page_dos(object page) {
    adapter_set_active_page(to_integer(page));
    return 1;
}

object use_vesa_dos(object flag) {
    int32_t v = to_integer(flag);
    adapter_set_super_vga_choice(v != 0 ? static_cast<uint16_t>(v) : saved_vesa_choice);
    return 1;
}
