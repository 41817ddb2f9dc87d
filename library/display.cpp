/*
 * Turns values into text in two forms: sprint builds a compact one-line sequence such as
 * {1,{2,3}}, and pretty_print writes an indented, wrapped layout to a file. Both walk nested
 * sequences with an explicit stack of frames rather than by recursion, and both collect bytes in a
 * text_builder. In pretty_print the options are taken first, then print fills the current line,
 * each newline sends that line to the file, and a final finish writes what is left. Output column,
 * depth and line count are shared by all the printing steps, and they decide wrapping, indentation
 * and truncation.
 */
#include "library/display.h"

#include <cstring>
#include <vector>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/format.h"
#include "runtime/print.h"

namespace {

// A growable byte text in an allocator block; a text too long to become a
// sequence ends in the out-of-memory report.
class text_builder {
public:
    text_builder() = default;
    // Not copyable, since two builders owning one block would both free it.
    text_builder(const text_builder&) = delete;
    text_builder& operator=(const text_builder&) = delete;
    ~text_builder() {
        if (data_) free_block(data_);
    }

    void append(const char* text, size_t n) {
        reserve(n);
        std::memcpy(data_ + size_, text, n);
        size_ += n;
    }
    void append_char(char c) {
        reserve(1);
        data_[size_++] = c;
    }
    // A zero or negative count adds nothing, so callers may pass a computed indent unchecked. The
    // range test comes before the cast to size_t.
    void append_blanks(int64_t n) {
        if (n <= 0) return;
        if (static_cast<uint64_t>(n) > MAX_TEXT) fatal_out_of_memory();
        reserve(static_cast<size_t>(n));
        std::memset(data_ + size_, ' ', static_cast<size_t>(n));
        size_ += static_cast<size_t>(n);
    }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    // Keeps the block, so the next line reuses its room.
    void clear() { size_ = 0; }
    object to_sequence() const { return sequence_from_bytes(data_, size_); }

private:
    static constexpr size_t MAX_TEXT = MAX_SEQUENCE_LENGTH;

    // Keeps size_ <= room_ <= MAX_TEXT, which is why the subtraction in the limit test cannot
    // wrap. Room starts at 64 and doubles, or goes straight to the needed size when that is
    // larger: with room 64 and 60 bytes used, adding 100 gives 160, not 128.
    void reserve(size_t n) {
        if (size_ + n <= room_) return;
        if (n > MAX_TEXT - size_) fatal_out_of_memory();
        size_t room = room_ ? room_ * 2 : 64;
        if (room < size_ + n) room = size_ + n;
        if (room > MAX_TEXT) room = MAX_TEXT;
        data_ = static_cast<char*>(data_ ? resize_block(data_, room) : alloc_block(room));
        room_ = room;
    }

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
};

void append_atom_text(text_builder& out, object x) {
    char text[NUMBER_TEXT_SIZE];
    out.append(text, format_atom(text, x));
}

// An integer value: an integer, or a double with an integral value inside the
// integer range.
bool integer_value(object x, int32_t* value) {
    if (is_sequence(x)) return false;
    object n = is_double(x) ? narrow_double(x) : x;
    if (!is_integer(n)) return false;
    *value = n;
    return true;
}

// A sequence being written. The block pointer is borrowed, so the value printed must stay alive
// during the walk.
struct walk_frame {
    const sequence_block* block;
    int32_t done;  // elements written so far
    bool as_string;
    bool multi_line;
};

}  // namespace

object sprint(object x) {
    text_builder out;
    if (!is_sequence(x)) {
        append_atom_text(out, x);
        return out.to_sequence();
    }
    std::vector<walk_frame> frames;
    out.append_char('{');
    frames.push_back({as_sequence(x), 0, false, false});
    while (!frames.empty()) {
        walk_frame& f = frames.back();
        if (f.done == f.block->length) {
            out.append_char('}');
            frames.pop_back();
            continue;
        }
        if (f.done > 0) out.append_char(',');
        // Elements count from 1, so the increment comes before the access. It must also precede
        // the push below, which may move the frames and leave f dangling.
        object e = elements(f.block)[++f.done];
        if (is_sequence(e)) {
            out.append_char('{');
            frames.push_back({as_sequence(e), 0, false, false});
        } else {
            append_atom_text(out, e);
        }
    }
    return out.to_sequence();
}

namespace {

// One pretty_print call: its options and its printer state.
class pretty_printer {
public:
    pretty_printer(object fn, object options) : file_(fn) {
        // The default formats are made once and shared by later printers. Formats taken from the
        // options are borrowed without a new reference, so the options must outlive the printer.
        static const object integer_format = sequence_from_text("%d");
        static const object float_format = sequence_from_text("%.10g");
        integer_format_ = integer_format;
        float_format_ = float_format;
        take_options(options);
        column_ = start_column_;
    }

    void print(object x);
    void finish() {
        if (line_.size()) write_text_to_file(file_, line_.data(), line_.size());
        line_.clear();
    }

private:
    void take_options(object options);
    void append_char(char c);
    void append_text(const char* text, size_t n) {
        line_.append(text, n);
        column_ += static_cast<int64_t>(n);
    }
    void append_formatted(object format, object x);
    void wrap_if_needed(int32_t n);
    void start_line();
    void print_atom(object x);
    void open_sequence(object x);
    bool limit_reached() const { return lines_done_ >= line_limit_; }
    void truncate() {
        if (!truncated_) append_text(" ...", 4);
        truncated_ = true;
    }

    object file_;
    int32_t char_display_ = 1;
    int32_t indent_step_ = 2;
    int32_t start_column_ = 1;
    int32_t wrap_column_ = 78;
    object integer_format_;
    object float_format_;
    int32_t lowest_char_ = 32;
    int32_t highest_char_ = 127;
    int32_t line_limit_ = 1000000000;

    text_builder line_;  // the current line, not yet written
    int64_t column_ = 0;
    int32_t depth_ = 0;
    int64_t lines_done_ = 0;
    bool truncated_ = false;
    std::vector<walk_frame> frames_;
};

void pretty_printer::take_options(object options) {
    if (!is_sequence(options)) fatal_runtime_error("pretty_print() options must be a sequence");
    const object* e = elements(as_sequence(options));
    // Options go by position: a short sequence leaves the remaining defaults in place, and
    // elements after the ninth are ignored.
    const int32_t given = sequence_length(options) < 9 ? sequence_length(options) : 9;
    int32_t* numeric[10] = {nullptr,       &char_display_, &indent_step_, &start_column_,
                            &wrap_column_, nullptr,        nullptr,       &lowest_char_,
                            &highest_char_, &line_limit_};
    for (int32_t k = 1; k <= given; ++k) {
        if (k == 5)
            integer_format_ = e[k];
        else if (k == 6)
            float_format_ = e[k];
        else
            *numeric[k] = to_integer(e[k]);
    }
}

// Adds a character to the line; a newline writes the line out and counts it.
void pretty_printer::append_char(char c) {
    line_.append_char(c);
    if (c == '\n') {
        finish();
        ++lines_done_;
    }
    // Counts the newline too, so callers that break a line set column_ to 0 afterwards.
    ++column_;
}

// The formatted text is a new sequence owned here, hence the drop at the end.
void pretty_printer::append_formatted(object format, object x) {
    object text = format_to_sequence(format, x);
    const object* e = elements(as_sequence(text));
    const int32_t n = sequence_length(text);
    for (int32_t i = 1; i <= n; ++i) line_.append_char(static_cast<char>(e[i]));
    column_ += n;
    drop_reference(text);
}

// Breaks the line when n more columns would pass the wrap column. With the default 78 and n = 6,
// column 72 stays and column 73 wraps. The new line gets no indentation.
void pretty_printer::wrap_if_needed(int32_t n) {
    if (column_ + n > wrap_column_) {
        append_char('\n');
        column_ = 0;
    }
}

// Begins an indented line, without a second newline if the column is already 0. With the defaults,
// depth 1 gives 1 - 1 + 1 * 2 = 2 blanks. The sum is 64-bit so that large options do not overflow
// it.
void pretty_printer::start_line() {
    if (column_ > 0) {
        append_char('\n');
        column_ = 0;
    }
    int64_t blanks = int64_t{start_column_} - 1 + int64_t{depth_} * indent_step_;
    line_.append_blanks(blanks);
    if (blanks > 0) column_ += blanks;
}

// For 65 with the default range, display mode 0 gives 65, modes 1 and 2 give 65'A', and modes
// above 2 give 'A' alone.
void pretty_printer::print_atom(object x) {
    int32_t v;
    if (!integer_value(x, &v)) {
        append_formatted(float_format_, x);
        return;
    }
    if (!(char_display_ != 0 && v >= lowest_char_ && v <= highest_char_)) {
        append_formatted(integer_format_, x);
        return;
    }
    const char quoted[3] = {'\'', static_cast<char>(v), '\''};
    if (char_display_ > 2) {
        // The number text is still made, so a format that fails fails here too.
        object number = format_to_sequence(integer_format_, x);
        drop_reference(number);
    } else {
        append_formatted(integer_format_, x);
    }
    append_text(quoted, 3);
}

// Chooses the layout before writing the opening mark. A non-empty nested sequence puts each
// element on its own line; an empty one only rules out the string form, so {{},{}} stays on one
// line. An empty sequence passes the string test and prints as "" when the display mode is above
// 1.
void pretty_printer::open_sequence(object x) {
    wrap_if_needed(1);
    const sequence_block* s = as_sequence(x);
    const object* e = elements(s);
    bool as_string = char_display_ > 1;
    bool multi_line = false;
    for (int32_t i = 1; i <= s->length; ++i) {
        int32_t v;
        if (is_sequence(e[i])) {
            as_string = false;
            if (sequence_length(e[i]) > 0) {
                multi_line = true;
                break;
            }
        } else if (!integer_value(e[i], &v) || v < lowest_char_ || v > highest_char_) {
            as_string = false;
        }
    }
    append_char(as_string ? '"' : '{');
    ++depth_;
    frames_.push_back({s, 0, as_string, multi_line});
}

// Walks the value with its own stack. The line limit is tested after each
// element, and also before each element of a sequence laid out one element per
// line, so that a deeply nested value stops at the limit instead of writing a
// line for every level before its first element is done.
void pretty_printer::print(object x) {
    if (!is_sequence(x)) {
        print_atom(x);
        return;
    }
    open_sequence(x);
    while (!frames_.empty()) {
        walk_frame& f = frames_.back();
        const int32_t length = f.block->length;
        if (f.done > 0) {
            if (limit_reached()) {
                // Open brackets stay unclosed: with a line limit of 0, {1,2} comes out as "{1
                // ...".
                truncate();
                return;
            }
            if (f.done < length && !f.as_string) {
                append_char(',');
                wrap_if_needed(6);
            }
        }
        if (f.done == length) {
            // Copied because the pop ends the frame f refers to. The depth drops before start_line
            // so that the closing brace lines up with the sequence's own level, not with its
            // elements.
            const walk_frame closed = f;
            frames_.pop_back();
            --depth_;
            if (closed.multi_line) start_line();
            append_char(closed.as_string ? '"' : '}');
            continue;
        }
        if (f.multi_line && limit_reached()) {
            truncate();
            return;
        }
        object e = elements(f.block)[++f.done];
        if (f.multi_line) start_line();
        int32_t v;
        if (f.as_string && integer_value(e, &v))
            append_char(static_cast<char>(v));
        else if (is_sequence(e))
            open_sequence(e);
        else
            print_atom(e);
    }
}

}  // namespace

void pretty_print(object fn, object x, object options) {
    pretty_printer printer(fn, options);
    printer.print(x);
    printer.finish();
}
