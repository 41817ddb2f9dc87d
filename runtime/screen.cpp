// What both platform layers' screens share.
#include "runtime/screen.h"

#include "runtime/object.h"

// Builds a fresh sequence from whatever video_config holds at the time of the call, and works out
// tab widths by arithmetic alone.
object screen_config_sequence() {
    sequence_block* s = alloc_sequence(8);
    object* e = elements(s);
    e[1] = video_config.monitor == 1 || video_config.monitor == 5 ? 0 : 1;
    e[2] = video_config.mode;
    e[3] = video_config.text_rows;
    e[4] = video_config.text_columns;
    e[5] = video_config.x_pixels;
    e[6] = video_config.y_pixels;
    e[7] = video_config.colours;
    e[8] = video_config.pages;
    return make_sequence_word(s);
}

int32_t tab_blank_count(int32_t column, int32_t columns) {
    int32_t count = ((column - 1) / 8) * 8 + 9 - column;
    // With 132 columns, a tab at column 130 has count 7, cut to 3 to fill columns 130 to 132.
    return column + count > columns ? columns - column + 1 : count;
}
