#include "dos/pc_display.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/pc_adapter.h"
#include "runtime/host/terminal.h"
#include "runtime/system_services.h"

namespace {

// A glyph outside code page 437: the upper half block of a graphics cell.
constexpr uint16_t HALF_BLOCK = 0x100;
constexpr uint64_t UPDATE_INTERVAL_MS = 33;
// Runs of unchanged cells shorter than this are written over rather than
// skipped: a cursor move costs about as much.
constexpr int32_t SKIP_AT_LEAST = 5;

// What one terminal cell shows: colours as ANSI indexes 0..15 (text in the
// standard colours), or as 0xRRGGBB.
struct term_cell {
    uint16_t glyph = ' ';
    bool ansi = true;
    bool blink = false;
    uint32_t fg = 7;
    uint32_t bg = 0;
    bool operator==(const term_cell&) const = default;
};
const term_cell BLANK{};

// The part of the terminal a page is drawn on, and how.
struct area {
    const pc_mode* mode = nullptr;
    int32_t rows = 0, columns = 0;  // the page's text geometry
    int32_t terminal_rows = 0, terminal_columns = 0;
    int32_t height = 0, width = 0;  // terminal cells drawn
    bool operator==(const area&) const = default;
};

struct display_state {
    bool terminal = false;  // standard output is a terminal to draw on
    bool attached = false;
    bool utf8 = true;
    int32_t terminal_rows = 25;
    int32_t terminal_columns = 80;
    area drawn;
    std::vector<term_cell> shown;  // drawn.height x drawn.width: what the terminal shows
    int32_t view_top = 0;          // text page row on the terminal's first row
    bool clear_first = false;      // the terminal's content is unknown
    bool redraw_on_change = false; // it shows a child's output
    // Graphics: the pixel columns and sample rows of each cell (boundaries),
    // and the page as last drawn.
    std::vector<int32_t> column_x;
    std::vector<int32_t> sample_y;
    std::vector<uint8_t> last_pixels;
    std::vector<uint8_t> last_cells;
    std::array<int32_t, 256> last_palette{};
    // The terminal's own state; -1 or false: unknown.
    int32_t at_row = -1;
    int32_t at_column = -1;
    term_cell pen;
    bool pen_known = false;
    int cursor_shown = -1;
    std::string restore;
    uint64_t last_paint_ms = 0;
};
display_state d;

void emit(const char* text) { screen_out(text, std::strlen(text)); }

void emitf(const char* format, int a, int b = 0, int c = 0) {
    char text[48];
    int n = std::snprintf(text, sizeof text, format, a, b, c);
    if (n > 0) screen_out(text, static_cast<size_t>(std::min<int>(n, sizeof text - 1)));
}

// ---- colours ---------------------------------------------------------------------------

// Colour bits of the PC (1 blue, 2 green, 4 red) in the ANSI order (1 red, 2 green, 4 blue).
int ansi_colour(uint32_t c) { return static_cast<int>(((c & 1) << 2) | (c & 2) | ((c & 4) >> 2)); }

uint32_t rgb_of(int32_t packed) {
    auto level = [&](int shift) { return static_cast<uint32_t>(((packed >> shift) & 0x3F) * 255 / 63); };
    return level(0) << 16 | level(8) << 8 | level(16);
}

void set_pen(const term_cell& c) {
    if (d.pen_known && d.pen.ansi == c.ansi && d.pen.blink == c.blink && d.pen.fg == c.fg && d.pen.bg == c.bg) return;
    std::string sgr = "\x1b[0";
    char part[40];
    if (c.ansi) {
        // Light grey on black are the terminal's own colours.
        if (c.fg != 7) {
            std::snprintf(part, sizeof part, ";%d", ((c.fg & 8) ? 90 : 30) + ansi_colour(c.fg));
            sgr += part;
        }
        if (c.bg != 0) {
            std::snprintf(part, sizeof part, ";%d", 40 + ansi_colour(c.bg));
            sgr += part;
        }
    } else {
        std::snprintf(part, sizeof part, ";38;2;%u;%u;%u;48;2;%u;%u;%u", c.fg >> 16, (c.fg >> 8) & 255, c.fg & 255,
                      c.bg >> 16, (c.bg >> 8) & 255, c.bg & 255);
        sgr += part;
    }
    if (c.blink) sgr += ";5";
    sgr += "m";
    screen_out(sgr);
    d.pen = c;
    d.pen_known = true;
}

// ---- the terminal ----------------------------------------------------------------------

void move_to(int32_t row, int32_t column) {
    if (row == d.at_row && column == d.at_column) return;
    emitf("\x1b[%d;%dH", row + 1, column + 1);
    d.at_row = row;
    d.at_column = column;
}

void draw_cell(const term_cell& c) {
    set_pen(c);
    char glyph[4];
    if (c.glyph == HALF_BLOCK) {
        if (d.utf8) screen_out("\xe2\x96\x80", 3);
        else screen_out(" ", 1);
    } else {
        screen_out(glyph, console_glyph(static_cast<uint8_t>(c.glyph), d.utf8, glyph));
    }
    if (++d.at_column >= d.terminal_columns) d.at_column = -1;  // held at the margin: position again
}

void forget_terminal_state() {
    d.at_row = d.at_column = -1;
    d.pen_known = false;
    d.cursor_shown = -1;
    emit("\x1b[?7l");  // every cell is placed by the display itself
}

void take_terminal_size() {
    int32_t rows = 25, columns = 80;
    terminal_size(1, &rows, &columns);
    d.terminal_rows = std::max(rows, 1);
    d.terminal_columns = std::max(columns, 1);
}

void clear_terminal() {
    emit("\x1b[0m\x1b[H\x1b[2J");
    d.pen = BLANK;
    d.pen_known = true;
    d.at_row = d.at_column = 0;
    std::fill(d.shown.begin(), d.shown.end(), BLANK);
    d.last_pixels.clear();  // a graphics page is sampled whole again
}

void attach() {
    std::fflush(stdout);
    take_screen(1);
    take_terminal_size();
    // The terminal's lines go up into its scrollback; the screen starts blank.
    emit("\x1b[0m");
    for (int32_t i = 0; i < d.terminal_rows; ++i) emit("\n");
    forget_terminal_state();
    d.drawn = area{};  // the first paint clears the terminal for its area
    d.attached = true;
}

// ---- the area a page is drawn on -------------------------------------------------------

area area_for(const adapter_view& v) {
    area a;
    a.mode = v.mode;
    a.rows = v.rows;
    a.columns = v.columns;
    a.terminal_rows = d.terminal_rows;
    a.terminal_columns = d.terminal_columns;
    if (!v.mode->graphics) {
        a.height = std::min(v.rows, d.terminal_rows);
        a.width = std::min(v.columns, d.terminal_columns);
        return a;
    }
    // Two pixel rows a cell, the same scale across and down, never enlarged.
    double x = v.mode->x_pixels, y = v.mode->y_pixels;
    double scale = std::max({x / d.terminal_columns, y / (2.0 * d.terminal_rows), 1.0});
    a.width = std::clamp(static_cast<int32_t>(std::lround(x / scale)), 1, d.terminal_columns);
    a.height = std::clamp(static_cast<int32_t>(std::lround(y / (2.0 * scale))), 1, d.terminal_rows);
    return a;
}

void start_area(const area& a) {
    d.drawn = a;
    d.shown.assign(static_cast<size_t>(a.height) * static_cast<size_t>(a.width), BLANK);
    d.view_top = 0;
    d.last_cells.clear();
    if (a.mode->graphics) {
        d.column_x.resize(static_cast<size_t>(a.width) + 1);
        d.sample_y.resize(2 * static_cast<size_t>(a.height) + 1);
        for (int32_t c = 0; c <= a.width; ++c) d.column_x[static_cast<size_t>(c)] = c * a.mode->x_pixels / a.width;
        for (int32_t j = 0; j <= 2 * a.height; ++j)
            d.sample_y[static_cast<size_t>(j)] = j * a.mode->y_pixels / (2 * a.height);
    }
    clear_terminal();
}

term_cell* row_of(std::vector<term_cell>& cells, int32_t r) {
    return cells.data() + static_cast<size_t>(r) * static_cast<size_t>(d.drawn.width);
}

// ---- text pages ------------------------------------------------------------------------

term_cell text_cell(uint8_t character, uint8_t attribute, const int32_t* palette) {
    term_cell c;
    c.glyph = character;
    uint32_t fg = attribute & 15;
    uint32_t bg = (attribute >> 4) & 7;
    c.blink = (attribute & 0x80) != 0;
    if (palette[fg] == STANDARD_COLOURS[fg] && palette[bg] == STANDARD_COLOURS[bg]) {
        c.fg = fg;
        c.bg = bg;
    } else {
        c.ansi = false;
        c.fg = rgb_of(palette[fg]);
        c.bg = rgb_of(palette[bg]);
    }
    return c;
}

// A page taller than the terminal shows the rows around the cursor.
void follow_cursor(const adapter_view& v) {
    if (v.rows <= d.drawn.height) {
        d.view_top = 0;
        return;
    }
    if (v.cursor_row < d.view_top) d.view_top = v.cursor_row;
    if (v.cursor_row >= d.view_top + d.drawn.height) d.view_top = v.cursor_row - d.drawn.height + 1;
    d.view_top = std::clamp(d.view_top, 0, v.rows - d.drawn.height);
}

void text_picture(const adapter_view& v, std::vector<term_cell>& want) {
    follow_cursor(v);
    for (int32_t r = 0; r < d.drawn.height; ++r) {
        const uint8_t* cells = v.cells + static_cast<size_t>(d.view_top + r) * static_cast<size_t>(v.columns) * 2;
        term_cell* out = row_of(want, r);
        for (int32_t c = 0; c < d.drawn.width; ++c) out[c] = text_cell(cells[2 * c], cells[2 * c + 1], v.palette);
    }
}

bool rows_equal(std::vector<term_cell>& a, int32_t ra, std::vector<term_cell>& b, int32_t rb) {
    return std::equal(row_of(a, ra), row_of(a, ra) + d.drawn.width, row_of(b, rb));
}

// A page that moved up a line is moved on the terminal too, when that leaves
// fewer lines to draw than drawing them all where they stand.
void scroll_when_moved_up(std::vector<term_cell>& want) {
    int32_t n = d.drawn.height;
    if (n < 2) return;
    int32_t changed_in_place = 0;
    int32_t changed_when_moved = 1;  // the line that comes in at the bottom
    for (int32_t r = 0; r < n; ++r) {
        if (!rows_equal(want, r, d.shown, r)) ++changed_in_place;
        if (r + 1 < n && !rows_equal(want, r, d.shown, r + 1)) ++changed_when_moved;
    }
    if (changed_when_moved >= changed_in_place) return;
    set_pen(BLANK);
    emitf("\x1b[1;%dr\x1b[%d;1H\n\x1b[r", n, n);
    d.at_row = d.at_column = -1;
    std::move(d.shown.begin() + d.drawn.width, d.shown.end(), d.shown.begin());
    std::fill(row_of(d.shown, n - 1), row_of(d.shown, n - 1) + d.drawn.width, BLANK);
}

// ---- graphics pages --------------------------------------------------------------------

// The colour a sample shows: the commonest colour other than 0 among its
// pixels, so that thin lines survive the scaling; 0 when it holds none.
int32_t sample_colour(const uint8_t* pixels, int32_t stride, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    constexpr int SLOTS = 8;
    uint8_t colour[SLOTS];
    int32_t count[SLOTS];
    int used = 0;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int32_t x = x0; x < x1; ++x) {
            uint8_t p = row[x];
            if (p == 0) continue;
            int k = 0;
            while (k < used && colour[k] != p) ++k;
            if (k == used) {
                if (used == SLOTS) continue;
                colour[used] = p;
                count[used++] = 0;
            }
            ++count[k];
        }
    }
    int best = -1;
    for (int k = 0; k < used; ++k)
        if (best < 0 || count[k] > count[best]) best = k;
    return best < 0 ? 0 : colour[best];
}

bool band_changed(const adapter_view& v, int32_t r) {
    if (d.last_pixels.empty()) return true;
    size_t stride = static_cast<size_t>(v.mode->x_pixels);
    size_t from = static_cast<size_t>(d.sample_y[2 * static_cast<size_t>(r)]) * stride;
    size_t to = static_cast<size_t>(d.sample_y[2 * static_cast<size_t>(r) + 2]) * stride;
    return std::memcmp(v.pixels + from, d.last_pixels.data() + from, to - from) != 0;
}

void graphics_row(const adapter_view& v, int32_t r, term_cell* out) {
    int32_t stride = v.mode->x_pixels;
    size_t j = 2 * static_cast<size_t>(r);
    for (int32_t c = 0; c < d.drawn.width; ++c) {
        int32_t x0 = d.column_x[static_cast<size_t>(c)], x1 = d.column_x[static_cast<size_t>(c) + 1];
        int32_t top = sample_colour(v.pixels, stride, x0, x1, d.sample_y[j], d.sample_y[j + 1]);
        int32_t bottom = sample_colour(v.pixels, stride, x0, x1, d.sample_y[j + 1], d.sample_y[j + 2]);
        out[c] = term_cell{HALF_BLOCK, false, false, rgb_of(v.palette[top]), rgb_of(v.palette[bottom])};
    }
    // The page's text over the pixels, each character in the cell its cell's corner falls in.
    for (int32_t tr = 0; tr < v.rows; ++tr) {
        if (tr * d.drawn.height / v.rows != r) continue;
        const uint8_t* cells = v.cells + static_cast<size_t>(tr) * static_cast<size_t>(v.columns) * 2;
        for (int32_t tc = 0; tc < v.columns; ++tc) {
            if (cells[2 * tc] == 0) continue;
            out[tc * d.drawn.width / v.columns] =
                term_cell{cells[2 * tc], false, false, rgb_of(v.palette[cells[2 * tc + 1]]), rgb_of(v.palette[0])};
        }
    }
}

void graphics_picture(const adapter_view& v, std::vector<term_cell>& want) {
    size_t pixel_bytes = static_cast<size_t>(v.mode->x_pixels) * static_cast<size_t>(v.mode->y_pixels);
    size_t cell_bytes = static_cast<size_t>(v.rows) * static_cast<size_t>(v.columns) * 2;
    bool all = d.last_pixels.empty() || d.last_cells.size() != cell_bytes ||
               std::memcmp(d.last_cells.data(), v.cells, cell_bytes) != 0 ||
               std::memcmp(d.last_palette.data(), v.palette, sizeof d.last_palette) != 0;
    bool any = all;
    for (int32_t r = 0; r < d.drawn.height; ++r) {
        if (!all && !band_changed(v, r)) continue;
        graphics_row(v, r, row_of(want, r));
        any = true;
    }
    if (!any) return;
    d.last_pixels.assign(v.pixels, v.pixels + pixel_bytes);
    d.last_cells.assign(v.cells, v.cells + cell_bytes);
    std::memcpy(d.last_palette.data(), v.palette, sizeof d.last_palette);
}

// ---- drawing -----------------------------------------------------------------------------

void draw_row(int32_t r, const term_cell* want) {
    term_cell* seen = row_of(d.shown, r);
    int32_t x = 0;
    while (x < d.drawn.width) {
        if (want[x] == seen[x]) {
            ++x;
            continue;
        }
        int32_t last_different = x;
        for (int32_t end = x + 1; end < d.drawn.width && end - last_different < SKIP_AT_LEAST; ++end)
            if (!(want[end] == seen[end])) last_different = end;
        move_to(r, x);
        for (; x <= last_different; ++x) {
            draw_cell(want[x]);
            seen[x] = want[x];
        }
    }
}

void place_cursor(const adapter_view& v) {
    int32_t row = v.cursor_row - d.view_top;
    bool show = v.cursor_visible && row >= 0 && row < d.drawn.height && v.cursor_column < d.drawn.width;
    if (show) move_to(row, v.cursor_column);
    if (d.cursor_shown != static_cast<int>(show)) {
        emit(show ? "\x1b[?25h" : "\x1b[?25l");
        d.cursor_shown = show;
    }
}

// What a restore writes: the terminal's own colours, cursor and line wrap, and
// the cursor on the line below what the display shows, so the next program's
// output follows it.
void update_restore_sequence(const adapter_view& v) {
    std::string s = "\x1b[0m\x1b[?7h\x1b[?25h";
    int32_t rest = 0;
    for (int32_t r = 0; r < d.drawn.height; ++r)
        if (!std::all_of(row_of(d.shown, r), row_of(d.shown, r) + d.drawn.width,
                         [](const term_cell& c) { return c == BLANK; }))
            rest = r + 1;
    int32_t cursor = v.cursor_row - d.view_top;
    if (!v.mode->graphics && cursor >= 0 && cursor < d.drawn.height) rest = std::max(rest, cursor);
    char place[32];
    int n = rest < d.terminal_rows ? std::snprintf(place, sizeof place, "\x1b[%d;1H", rest + 1)
                                   : std::snprintf(place, sizeof place, "\x1b[%d;1H\r\n", d.terminal_rows);
    s.append(place, static_cast<size_t>(std::max(n, 0)));
    if (s == d.restore) return;
    d.restore = s;
    set_screen_restore_sequence(s.data(), s.size());
}

// Nothing to show yet: the machine's start screen, untouched.
bool nothing_to_show(const adapter_view& v) {
    if (adapter_visible_changes() != 0 || v.mode->graphics || v.cursor_row != 0 || v.cursor_column != 0) return false;
    size_t cells = static_cast<size_t>(v.rows) * static_cast<size_t>(v.columns);
    for (size_t i = 0; i < cells; ++i)
        if (v.cells[2 * i] != ' ' || v.cells[2 * i + 1] != 0x07) return false;
    return true;
}

void paint() {
    if (!d.terminal) return;
    adapter_view v = adapter_shown();
    if (!d.attached) {
        if (nothing_to_show(v)) return;
        attach();
    }
    if (take_resize_request()) take_terminal_size();
    if (take_repaint_request()) d.clear_first = true;
    area a = area_for(v);
    if (!(a == d.drawn)) start_area(a);
    if (d.clear_first) {
        d.clear_first = false;
        forget_terminal_state();
        clear_terminal();
    }
    std::vector<term_cell> want = d.shown;
    if (v.mode->graphics) {
        graphics_picture(v, want);
    } else {
        text_picture(v, want);
        if (!d.redraw_on_change) scroll_when_moved_up(want);
    }
    if (d.redraw_on_change && !(want == d.shown)) {
        d.redraw_on_change = false;
        forget_terminal_state();
        clear_terminal();
    }
    for (int32_t r = 0; r < d.drawn.height; ++r) draw_row(r, row_of(want, r));
    place_cursor(v);
    update_restore_sequence(v);
    screen_flush();
    d.last_paint_ms = monotonic_milliseconds();
}

}  // namespace

void init_display() {
    release_screen();
    d = display_state{};
    const char* term = std::getenv("TERM");
    d.terminal = is_terminal(1) && !(term && std::strcmp(term, "dumb") == 0);
    d.utf8 = terminal_uses_utf8();
}

bool display_on_terminal() { return d.terminal; }

void display_present() { paint(); }

void display_update() {
    if (!d.terminal) return;
    if (monotonic_milliseconds() - d.last_paint_ms < UPDATE_INTERVAL_MS) return;
    paint();
}

void display_invalidate() { d.clear_first = true; }

void display_suspend() {
    if (!d.attached) return;
    paint();
    screen_out(d.restore);
    screen_flush();
}

void display_resume() {
    if (!d.attached) return;
    forget_terminal_state();
    screen_flush();
    d.redraw_on_change = true;
}

void display_shutdown() {
    if (!d.attached) return;
    paint();
    release_screen();
    d.attached = false;
}
