#include "runtime/windows/console_painter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/host/terminal.h"

namespace {

// Runs of unchanged cells shorter than this are written over rather than
// skipped: a cursor move costs about as much.
constexpr int32_t SKIP_AT_LEAST = 5;

constexpr char TERMINAL_OWN_MODES[] = "\x1b[0m\x1b[?7h\x1b[?25h";

struct painter_state {
    int fd = -1;
    bool utf8 = true;
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<screen_cell> shadow;   // what the terminal shows, rows x columns
    std::vector<uint8_t> row_unknown;  // drawn whole on the next paint
    std::vector<uint8_t> row_content;  // shows more than default blanks
    std::vector<uint8_t> row_foreign;  // shows what a child process wrote there
    bool any_unknown = false;
    int32_t view_top = 0;              // buffer row on the terminal's first row
    int32_t view_left = 0;             // buffer column on the terminal's first column
    int32_t at_x = -1;                 // the terminal's cursor; -1: unknown
    int32_t at_y = -1;
    int32_t colours = -1;              // attribute the terminal writes in; -1: unknown
    int cursor_shown = -1;
    int cursor_style = -1;
    int32_t painted_x = -1;            // the console's cursor at the last paint
    int32_t painted_y = -1;
    bool painted_visible = true;
    bool redraw_on_change = false;     // the terminal shows a child's output, place unknown
    bool restore_scrolls = false;      // the restore sequence ends with a line feed on the last row
    std::string restore;               // the restore sequence last handed to the host
};
painter_state p;

void emit(const char* text) { screen_out(text, std::char_traits<char>::length(text)); }

void emitf(const char* format, int a, int b = 0) {
    char text[32];
    int n = std::snprintf(text, sizeof text, format, a, b);
    if (n > 0) screen_out(text, static_cast<size_t>(n));
}

bool blank_default(const screen_cell& c) {
    return (c.character == ' ' || c.character == 0) && (c.attribute & 0xF0) == 0;
}

// The number of cells of a row up to its last one that is not a default blank.
int32_t used_length(const screen_cell* row, int32_t width) {
    while (width > 0 && blank_default(row[width - 1])) --width;
    return width;
}

// Console colour bits (1 blue, 2 green, 4 red) to the ANSI order (1 red, 2 green, 4 blue).
int ansi_colour(int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); }

// Light grey text and a black background are the terminal's own colours, so
// a console in its start colours looks like any other program's output.
void set_colours(uint16_t attribute) {
    int a = attribute & 0xFF;
    if (a == p.colours) return;
    int fg = a & 15;
    int bg = a >> 4;
    int fg_code = fg == 7 ? 39 : ((fg & 8) ? 90 : 30) + ansi_colour(fg);
    int bg_code = bg == 0 ? 49 : ((bg & 8) ? 100 : 40) + ansi_colour(bg);
    emitf("\x1b[%d;%dm", fg_code, bg_code);
    p.colours = a;
}

void move_to(int32_t row, int32_t column) {
    if (row == p.at_y && column == p.at_x) return;
    emitf("\x1b[%d;%dH", row + 1, column + 1);
    p.at_y = row;
    p.at_x = column;
}

screen_cell* shadow_row(int32_t r) { return &p.shadow[static_cast<size_t>(r) * static_cast<size_t>(p.columns)]; }

void put_glyph(uint8_t character) {
    char glyph[4];
    screen_out(glyph, console_glyph(character, p.utf8, glyph));
}

void draw_cell(const screen_cell& c, screen_cell& seen) {
    set_colours(c.attribute);
    put_glyph(c.character);
    seen = c;
    if (++p.at_x >= p.columns) p.at_x = -1;  // held at the right margin: position again
}

void note_content(int32_t r) {
    const screen_cell* seen = shadow_row(r);
    auto i = static_cast<size_t>(r);
    p.row_content[i] = p.row_foreign[i] || !std::all_of(seen, seen + p.columns, blank_default);
}

void blank_shadow_row(int32_t r) {
    std::fill_n(shadow_row(r), p.columns, screen_cell{});
    p.row_content[static_cast<size_t>(r)] = 0;
    p.row_foreign[static_cast<size_t>(r)] = 0;
}

void erase_row(int32_t r) {
    move_to(r, 0);
    set_colours(DEFAULT_ATTRIBUTE);
    emit("\x1b[K");
    blank_shadow_row(r);
    p.row_unknown[static_cast<size_t>(r)] = 0;
}

// Draws terminal row r from the buffer cells given (width of them from the
// view's left column): the cells that differ from what the terminal shows, or
// all of them when the row is unknown.
void draw_row(int32_t r, const screen_cell* line, int32_t width) {
    screen_cell* seen = shadow_row(r);
    int32_t n = std::clamp(width, 0, p.columns);
    bool whole = p.row_unknown[static_cast<size_t>(r)] != 0;
    // A row drawn whole ends in one erase where only default blanks follow.
    int32_t limit = n;
    if (whole)
        while (limit > 0 && line[limit - 1] == screen_cell{}) --limit;
    int32_t x = 0;
    while (x < limit) {
        if (!whole && line[x] == seen[x]) {
            ++x;
            continue;
        }
        int32_t last_different = x;
        for (int32_t end = x + 1; end < limit && end - last_different < SKIP_AT_LEAST; ++end)
            if (whole || !(line[end] == seen[end])) last_different = end;
        move_to(r, x);
        for (; x <= last_different; ++x) draw_cell(line[x], seen[x]);
    }
    if (whole && limit < p.columns) {
        move_to(r, limit);
        set_colours(DEFAULT_ATTRIBUTE);
        emit("\x1b[K");
        std::fill(seen + limit, seen + p.columns, screen_cell{});
    }
    if (whole) p.row_foreign[static_cast<size_t>(r)] = 0;
    p.row_unknown[static_cast<size_t>(r)] = 0;
    note_content(r);
}

template <typename T>
void rotate_rows(std::vector<T>& rows, int32_t top, int32_t bottom, int32_t amount, size_t row_size) {
    auto first = rows.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(top) * row_size);
    auto end = rows.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(bottom + 1) * row_size);
    auto k = static_cast<ptrdiff_t>(static_cast<size_t>(std::abs(amount)) * row_size);
    std::rotate(first, amount > 0 ? first + k : end - k, end);
}

void mark_all_unknown() {
    std::fill(p.row_unknown.begin(), p.row_unknown.end(), 1);
    p.any_unknown = true;
}

// Scrolls terminal rows top..bottom by amount (up when positive) and the copy
// of them with it. The rows it opens are blank in the default colours; they
// are drawn on this paint when `draw_opened`.
void scroll_terminal(int32_t top, int32_t bottom, int32_t amount, bool draw_opened) {
    int32_t size = bottom - top + 1;
    int32_t k = std::abs(amount);
    if (k >= size) {
        for (int32_t r = top; r <= bottom; ++r) p.row_unknown[static_cast<size_t>(r)] = 1;
        p.any_unknown = true;
        return;
    }
    set_colours(DEFAULT_ATTRIBUTE);
    bool region = top != 0 || bottom != p.rows - 1;
    if (region) emitf("\x1b[%d;%dr", top + 1, bottom + 1);
    if (amount > 0) {
        emitf("\x1b[%d;%dH", bottom + 1, 1);
        for (int32_t i = 0; i < k; ++i) emit("\n");
    } else {
        emitf("\x1b[%d;%dH", top + 1, 1);
        for (int32_t i = 0; i < k; ++i) emit("\x1bM");
    }
    if (region) emit("\x1b[r");
    p.at_x = p.at_y = -1;
    rotate_rows(p.shadow, top, bottom, amount, static_cast<size_t>(p.columns));
    rotate_rows(p.row_unknown, top, bottom, amount, 1);
    rotate_rows(p.row_content, top, bottom, amount, 1);
    rotate_rows(p.row_foreign, top, bottom, amount, 1);
    int32_t first_open = amount > 0 ? bottom - k + 1 : top;
    for (int32_t r = first_open; r < first_open + k; ++r) {
        blank_shadow_row(r);
        p.row_unknown[static_cast<size_t>(r)] = draw_opened ? 1 : 0;
    }
    if (draw_opened) p.any_unknown = true;
}

// A scroll of the buffer becomes a scroll of the terminal rows it covers in
// the view: each of them now shows the row that was `amount` rows further on,
// which the terminal either shows already or gets drawn as a changed row.
void replay_scroll(const scroll_record& s) {
    int32_t top = std::max(s.top, p.view_top) - p.view_top;
    int32_t bottom = std::min(s.bottom, p.view_top + p.rows - 1) - p.view_top;
    if (top > bottom || std::abs(s.amount) > bottom - top) return;
    scroll_terminal(top, bottom, s.amount, false);
}

// The view's first row: where the cursor's row lies in view, moving no more
// than needed.
int32_t follow_row(int32_t first, int32_t at, int32_t view_size, int32_t buffer_size) {
    if (buffer_size <= view_size) return 0;
    if (at < first) first = at;
    if (at >= first + view_size) first = at - view_size + 1;
    return std::clamp(first, 0, buffer_size - view_size);
}

// The view's first column: once the cursor leaves the view, the view shows the
// text before the cursor, as much of it as it can (all of a line's start when
// the cursor returns to it).
int32_t follow_column(int32_t first, int32_t at, int32_t view_size, int32_t buffer_size) {
    if (buffer_size <= view_size) return 0;
    if (at < first || at >= first + view_size) first = at - view_size + 1;
    return std::clamp(first, 0, buffer_size - view_size);
}

// A buffer taller or wider than the terminal shows the part around the cursor.
void follow_cursor() {
    int32_t top = follow_row(p.view_top, console.cursor_y, p.rows, console.cells.height());
    if (top != p.view_top) {
        int32_t delta = top - p.view_top;
        p.view_top = top;
        scroll_terminal(0, p.rows - 1, delta, true);
    }
    int32_t left = follow_column(p.view_left, console.cursor_x, p.columns, console.cells.width());
    if (left != p.view_left) {
        p.view_left = left;
        mark_all_unknown();
    }
}

void place_cursor() {
    int32_t cy = console.cursor_y - p.view_top;
    int32_t cx = console.cursor_x - p.view_left;
    bool show = console.cursor_visible && cy >= 0 && cy < p.rows && cx >= 0 && cx < p.columns;
    if (show) move_to(cy, cx);
    if (p.cursor_shown != static_cast<int>(show)) {
        emit(show ? "\x1b[?25h" : "\x1b[?25l");
        p.cursor_shown = show;
    }
    if (console.cursor_shape_set) {
        int style = console.cursor_size >= 50 ? 1 : 3;  // blinking block or underline
        if (style != p.cursor_style) {
            emitf("\x1b[%d q", style);
            p.cursor_style = style;
        }
    }
    p.painted_x = console.cursor_x;
    p.painted_y = console.cursor_y;
    p.painted_visible = console.cursor_visible;
}

// The terminal's own colours, line wrap and cursor (its own shape too, once
// the program chose one).
std::string terminal_own_modes() {
    std::string s = TERMINAL_OWN_MODES;
    if (console.cursor_shape_set) s += "\x1b[0 q";
    return s;
}

// What a restore writes: the terminal's own modes, and the cursor on the line
// below what the console shows, so the next program's output follows it.
void update_restore_sequence() {
    std::string s = terminal_own_modes();
    int32_t rest = 0;
    for (int32_t r = 0; r < p.rows; ++r)
        if (p.row_content[static_cast<size_t>(r)]) rest = r + 1;
    int32_t cy = console.cursor_y - p.view_top;
    if (cy >= 0 && cy < p.rows) rest = std::max(rest, cy);
    p.restore_scrolls = rest >= p.rows;
    char place[32];
    int n = rest < p.rows ? std::snprintf(place, sizeof place, "\x1b[%d;1H", rest + 1)
                          : std::snprintf(place, sizeof place, "\x1b[%d;1H\r\n", p.rows);
    s.append(place, static_cast<size_t>(std::max(n, 0)));
    if (s == p.restore) return;
    p.restore = s;
    set_screen_restore_sequence(s.data(), s.size());
}

void size_shadow(int32_t rows, int32_t columns) {
    p.rows = std::max(rows, 1);
    p.columns = std::max(columns, 1);
    p.shadow.assign(static_cast<size_t>(p.rows) * static_cast<size_t>(p.columns), screen_cell{});
    p.row_unknown.assign(static_cast<size_t>(p.rows), 0);
    p.row_content.assign(static_cast<size_t>(p.rows), 0);
    p.row_foreign.assign(static_cast<size_t>(p.rows), 0);
}

void take_terminal_size() {
    int32_t rows = DEFAULT_CONSOLE_ROWS;
    int32_t columns = DEFAULT_CONSOLE_COLUMNS;
    terminal_size(p.fd, &rows, &columns);
    if (rows != p.rows || columns != p.columns) size_shadow(rows, columns);
}

// Forgets the terminal's cursor position, colours and cursor style, so that
// the next paint sets each again, and turns the terminal's line wrap off (the
// painter places every cell itself).
void forget_terminal_state() {
    p.at_x = p.at_y = -1;
    p.colours = -1;
    p.cursor_shown = -1;
    p.cursor_style = -1;
    p.painted_x = p.painted_y = -1;
    emit("\x1b[?7l");
}

// The first buffer row that the terminal, with the lines it scrolled away,
// does not show as it stands; -1 when it shows everything. A row wider than
// the terminal was never shown whole; one in view with text outside the view's
// columns is cut now; rows below the view were never shown or were pushed off
// the terminal's bottom. Rows above the view went up into its scrollback.
int32_t first_row_not_shown() {
    const cell_buffer& cells = console.cells;
    int32_t view_bottom = p.view_top + p.rows;  // the first row below the view
    for (int32_t y = 0; y < cells.height(); ++y) {
        const screen_cell* row = cells.row(y);
        int32_t used = used_length(row, cells.width());
        if (used == 0) continue;
        if (y >= view_bottom) return view_bottom;
        if (used > p.columns) return y;
        bool in_view = y >= p.view_top;
        if (in_view && (used > p.view_left + p.columns || !std::all_of(row, row + p.view_left, blank_default)))
            return y;
    }
    return -1;
}

// The console's rows from `first` to the last that holds anything (or the
// cursor), written as text from where the terminal shows row `first` (from its
// top when that is above the view, on a new line below the view when below
// it); the terminal wraps them at its edge and scrolls them at its bottom, and
// the cursor ends below them.
void write_console_as_text(int32_t first) {
    const cell_buffer& cells = console.cells;
    int32_t last = console.cursor_y;
    for (int32_t y = first; y < cells.height(); ++y)
        if (used_length(cells.row(y), cells.width()) > 0) last = std::max(last, y);
    emit(TERMINAL_OWN_MODES);
    p.colours = DEFAULT_ATTRIBUTE;
    int32_t at = first - p.view_top;
    if (at <= 0) {
        emit("\x1b[H");
    } else if (at < p.rows) {
        emitf("\x1b[%d;1H", at + 1);
    } else {
        emitf("\x1b[%d;1H", p.rows);
        emit("\r\n");
    }
    for (int32_t y = first; y <= last; ++y) {
        const screen_cell* row = cells.row(y);
        int32_t used = used_length(row, cells.width());
        for (int32_t x = 0; x < used; ++x) {
            set_colours(row[x].attribute);
            put_glyph(row[x].character);
        }
        set_colours(DEFAULT_ATTRIBUTE);
        // A row that ends exactly at the edge waits there to wrap: an erase
        // would take its last character.
        if (used % p.columns != 0 || used == 0) emit("\x1b[K");
        emit("\r\n");
    }
    emit("\x1b[J");
    std::string own = terminal_own_modes();
    p.restore = own;
    set_screen_restore_sequence(own.data(), own.size());
}

}  // namespace

int32_t painter_rows() { return p.rows; }
int32_t painter_columns() { return p.columns; }
int32_t painter_view_top() { return p.view_top; }
int32_t painter_view_left() { return p.view_left; }

void painter_attach(int fd) {
    p = painter_state{};
    p.fd = fd;
    p.utf8 = terminal_uses_utf8();
    take_screen(fd);
    take_terminal_size();
    // The terminal's lines go up into its scrollback; the console starts blank.
    emit("\x1b[0m");
    for (int32_t i = 0; i < p.rows; ++i) emit("\n");
    emit("\x1b[H\x1b[2J\x1b[?7l");
    p.colours = DEFAULT_ATTRIBUTE;
    p.at_x = p.at_y = 0;
    screen_flush();
}

void painter_invalidate() {
    if (p.fd < 0) return;
    mark_all_unknown();
    forget_terminal_state();
}

void painter_paint() {
    if (p.fd < 0) return;
    bool resized = take_resize_request();
    bool continued = take_repaint_request();
    if (resized || continued) {
        take_terminal_size();  // a stopped process hears of no resize
        painter_invalidate();
    }
    cell_buffer& cells = console.cells;
    bool cursor_same = console.cursor_x == p.painted_x && console.cursor_y == p.painted_y &&
                       console.cursor_visible == p.painted_visible;
    if (!cells.changed() && !p.any_unknown && cursor_same) {
        screen_flush();
        return;
    }
    if (p.redraw_on_change) {
        p.redraw_on_change = false;
        painter_invalidate();
    }
    if (!cells.scrolls_lost())
        for (const scroll_record& s : cells.scrolls()) replay_scroll(s);
    follow_cursor();
    int32_t shown = std::min(p.rows, cells.height() - p.view_top);
    int32_t width = cells.width() - p.view_left;
    for (int32_t r = 0; r < p.rows; ++r) {
        bool unknown = p.row_unknown[static_cast<size_t>(r)] != 0;
        if (r >= shown) {
            if (unknown) erase_row(r);
        } else if (unknown || cells.row_changed(p.view_top + r)) {
            draw_row(r, cells.row(p.view_top + r) + p.view_left, width);
        }
    }
    p.any_unknown = false;
    cells.forget_changes();
    place_cursor();
    update_restore_sequence();
    screen_flush();
}

void painter_detach() {
    if (p.fd < 0) return;
    painter_paint();
    int32_t first = first_row_not_shown();
    if (first >= 0) write_console_as_text(first);
    release_screen();
    p.fd = -1;
}

void painter_suspend() {
    if (p.fd < 0) return;
    painter_paint();
    screen_out(p.restore);
    screen_flush();
}

void painter_resume() {
    if (p.fd < 0) return;
    forget_terminal_state();
    p.redraw_on_change = true;
    screen_flush();
}

void painter_resume_after(int32_t row, int32_t column) {
    if (p.fd < 0) return;
    // A resize (or a stop) while the child ran: the terminal's cursor was
    // asked for afterwards, so the rows it shows are taken as they stand in
    // the new size, not drawn again.
    bool resized = take_resize_request();
    bool continued = take_repaint_request();
    if (resized || continued) take_terminal_size();
    forget_terminal_state();
    row = std::clamp(row, 0, p.rows - 1);
    column = std::clamp(column, 0, p.columns - 1);
    cell_buffer& cells = console.cells;
    // The restore's own line feed on the last row scrolled the terminal.
    int32_t scrolled = p.restore_scrolls ? 1 : 0;
    int32_t shown = std::min(p.rows, cells.height() - p.view_top);
    if (row >= shown) {
        // The child wrote below the console's rows (a terminal taller than the
        // console): the terminal scrolls its cursor's row up to the console's last.
        int32_t k = row - shown + 1;
        scroll_terminal(0, p.rows - 1, k, false);
        row -= k;
        scrolled += k;
    }
    // The console's rows went up with the terminal's; the terminal has
    // already moved, so the scroll is not drawn.
    if (scrolled > 0) cells.scroll(0, cells.height() - 1, scrolled, console.attribute);
    cells.forget_changes();
    int32_t width = cells.width() - p.view_left;
    for (int32_t r = 0; r < p.rows; ++r) {
        screen_cell* seen = shadow_row(r);
        std::fill_n(seen, p.columns, screen_cell{});
        if (r < shown) std::copy_n(cells.row(p.view_top + r) + p.view_left, std::clamp(width, 0, p.columns), seen);
        auto i = static_cast<size_t>(r);
        p.row_unknown[i] = 0;
        p.row_foreign[i] = r < row || (r == row && column > 0);
        note_content(r);
    }
    p.any_unknown = false;
    console.cursor_y = p.view_top + row;
    console.cursor_x = std::min(p.view_left + column, cells.width() - 1);
    p.at_y = row;
    p.at_x = column;
    update_restore_sequence();
    screen_flush();
}
