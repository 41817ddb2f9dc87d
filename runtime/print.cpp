#include "runtime/print.h"

#include <cstring>
#include <vector>

#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/screen.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

constexpr int64_t UNLIMITED = 2147483647;

// A sequence being printed: its block, how many of its elements are done, and
// whether it is laid out one element per line.
struct print_frame {
    const sequence_block* block;
    int32_t done;
    bool vertical;
};

// The printer state: one set, used by one print at a time. The column and the
// line count are 64-bit so that no output, however long, can overflow them.
struct printer {
    FILE* target = nullptr;  // nullptr: the screen (paged display)
    int32_t depth = 0;
    int vertical = 0;
    int64_t base_indent = 0;
    int64_t column = 0;  // -1: printing stops
    int64_t width = UNLIMITED;
    int64_t lines_left = UNLIMITED;
    int show_chars = 0;

    std::vector<print_frame> frames;  // the walk's own stack: any depth prints
    char out[1024];                   // small pieces gathered into few writes
    size_t held = 0;

    bool stopped() const { return column == -1; }

    void flush() {
        if (held) route_output(target, out, held);
        held = 0;
    }
    void put(const char* text, size_t n) {
        if (held + n > sizeof out) flush();
        if (n > sizeof out) {
            route_output(target, text, n);
            return;
        }
        std::memcpy(out + held, text, n);
        held += n;
    }
    void put_char(char c) { put(&c, 1); }
    void put_blanks(int64_t n) {
        static const char blanks[64] = {
            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        while (n > 0) {
            size_t k = n > 64 ? 64 : static_cast<size_t>(n);
            put(blanks, k);
            n -= static_cast<int64_t>(k);
        }
    }

    void page_pause();
    void advance_print_column(int32_t n);
    void start_print_line();
    void show_character(int32_t c);
    void print_atom(object x);
    bool open_sequence(object x);
    void print_value(object x);
};

printer the_printer;

bool holds_nonempty_sequence(const sequence_block* s) {
    const object* e = elements(s);
    for (int32_t i = 1; i <= s->length; ++i)
        if (is_sequence(e[i]) && sequence_length(e[i]) > 0) return true;
    return false;
}

// Out of lines. On a stream, or without the vertical layout, printing ends with
// "..."; on the screen the page waits for a key, and q ends it.
void printer::page_pause() {
    if (target != nullptr || !vertical) {
        put("...", 3);
        column = -1;
        return;
    }
    static const char prompt[] = "\n* Press Enter to continue, or q to quit\n";
    put(prompt, sizeof prompt - 1);
    flush();
    end_screen_batch();
    int32_t key = read_key(1);
    begin_screen_batch();
    if (key == 'q' || key == 'Q') {
        column = -1;
        return;
    }
    clear_screen();
    put_blanks(column);
    lines_left = screen_rows - 5;
}

void printer::advance_print_column(int32_t n) {
    if (column + n <= width) return;
    column = 0;
    put_char('\n');
    if (--lines_left == 0) page_pause();
}

void printer::start_print_line() {
    if (column > 0) {
        put_char('\n');
        column = 0;
    }
    int64_t blanks = base_indent + int64_t{2} * depth;
    put_blanks(blanks);
    if (blanks > 0) column += blanks;
    if (--lines_left == 0) page_pause();
}

// A display that shows colours: not a monochrome monitor (codes 1 and 5), not
// the monochrome text mode 7, at least 16 colours.
bool colour_display() {
    return video_config.monitor != 1 && video_config.monitor != 5 && video_config.mode != 7 &&
           video_config.colours >= 16;
}

// Text colour c on a colour display (0 becomes 8 on a screen of more than 80 by
// 80 pixels), else colour 7.
void choose_print_colour(int32_t c) {
    if (!colour_display()) {
        set_text_colour(7);
        return;
    }
    if (c == 0 && video_config.x_pixels > 80 && video_config.y_pixels > 80) c = 8;
    set_text_colour(c);
}

// The character form of an integer 32..127 after its number (paged display): in
// colour 13 on a colour screen (a blank shown as character 254), else between
// single quotes.
void printer::show_character(int32_t c) {
    if (target == nullptr && colour_display()) {
        // The screen takes the colour when a run is written: end the batch
        // around each change so every run gets its own colour.
        flush();
        end_screen_batch();
        choose_print_colour(13);
        put_char(c == ' ' ? static_cast<char>(254) : static_cast<char>(c));
        flush();
        end_screen_batch();
        choose_print_colour(15);
        begin_screen_batch();
        column += 1;
        return;
    }
    char quoted[3] = {'\'', static_cast<char>(c), '\''};
    put(quoted, 3);
    column += 3;
}

void printer::print_atom(object x) {
    char text[NUMBER_TEXT_SIZE];
    size_t n = format_atom(text, x);
    put(text, n);
    column += static_cast<int64_t>(n);
    if (show_chars && is_integer(x) && x >= 32 && x <= 127) show_character(x);
}

// Writes the opening brace of a sequence and enters it; false when printing stops.
bool printer::open_sequence(object x) {
    advance_print_column(1);
    if (stopped()) return false;
    const sequence_block* s = as_sequence(x);
    const bool layout_vertically = vertical == 1 && holds_nonempty_sequence(s);
    put_char('{');
    ++column;
    ++depth;
    frames.push_back({s, 0, layout_vertically});
    return true;
}

// The walk keeps its own stack of open sequences instead of recursing, so a
// value nested any number of levels deep prints without exhausting the stack.
// Printing stops at once wherever the column becomes -1.
void printer::print_value(object x) {
    if (lines_left == 0) return;
    if (!is_sequence(x)) {
        print_atom(x);
        return;
    }
    frames.clear();
    if (!open_sequence(x)) return;
    while (!frames.empty()) {
        print_frame& f = frames.back();
        const int32_t length = f.block->length;
        if (f.done > 0) {
            if (stopped()) return;
            if (f.done < length) {
                put_char(',');
                ++column;
                advance_print_column(6);
                if (stopped()) return;
            }
        }
        if (f.done == length) {
            const bool laid_out_vertically = f.vertical;
            frames.pop_back();
            --depth;
            if (laid_out_vertically) {
                start_print_line();
                if (stopped()) return;
            }
            put_char('}');
            ++column;
            continue;
        }
        object e = elements(f.block)[++f.done];
        if (f.vertical) {
            start_print_line();
            if (stopped()) return;
        }
        if (lines_left == 0) continue;
        if (!is_sequence(e))
            print_atom(e);
        else if (!open_sequence(e))
            return;
    }
}

}  // namespace

void print_to_file(object fn, object x, int vertical) {
    FILE* stream = stream_for_writing(fn);
    printer& p = the_printer;
    p.target = stream;
    p.vertical = vertical;
    if (vertical == 1) {
        ensure_console();
        // Without a console there is no screen width to honour: 80 columns.
        int64_t columns = stdout_is_console ? screen_columns : 80;
        p.width = columns - 8;
    } else {
        p.width = UNLIMITED;
    }
    p.lines_left = UNLIMITED;
    p.column = 0;
    p.base_indent = 0;
    p.depth = 0;
    p.show_chars = 0;
    begin_screen_batch();
    p.print_value(x);
    if (vertical == 1) p.put_char('\n');
    p.flush();
    end_screen_batch();
}

void print_value_paged(FILE* target, object x, int32_t lines, int32_t width, int32_t start,
                       int vertical) {
    printer& p = the_printer;
    p.target = target;
    p.vertical = vertical;
    p.width = width;
    p.lines_left = lines;
    p.column = start;
    p.base_indent = int64_t{start} + 1;
    p.depth = 0;
    p.show_chars = target != stderr;
    begin_screen_batch();
    p.print_value(x);
    p.flush();
    end_screen_batch();
}

void put_to_file(object fn, object x) {
    FILE* stream = stream_for_writing(fn);
    if (!is_sequence(x)) {
        char byte = static_cast<char>(object_to_byte(x));  // the low 8 bits, a double truncated first
        route_output(stream, &byte, 1);
        return;
    }
    // In chunks of the work buffer's size: a long text never needs a block of its own.
    const sequence_block* s = as_sequence(x);
    const object* e = elements(s);
    constexpr int32_t CHUNK = static_cast<int32_t>(WORK_BUFFER_SIZE) - 1;
    for (int32_t first = 1; first <= s->length; first += CHUNK) {
        int32_t n = s->length - first + 1 < CHUNK ? s->length - first + 1 : CHUNK;
        for (int32_t i = 0; i < n; ++i) work_buffer[i] = static_cast<char>(object_to_byte(e[first + i]));
        route_output(stream, work_buffer, static_cast<size_t>(n));
    }
}

void write_text_to_file(object fn, const char* text, size_t n) {
    FILE* stream = stream_for_writing(fn);
    if (n) route_output(stream, text, n);
}
