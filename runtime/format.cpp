#include "runtime/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/screen.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

// Plain text of the format is gathered and written in pieces of at most this many
// characters.
constexpr size_t PENDING_LIMIT = 99;

// glibc prints a NaN whose sign bit is set (the x86 default NaN, made by inf - inf)
// as "-nan". NaN has no sign worth showing: every NaN prints as nan.
inline double printable(double d) { return std::isnan(d) ? std::fabs(d) : d; }

bool is_run_char(int32_t c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

// Flags, width and precision of one directive, parsed from its run of digits,
// points, minus and plus signs: [-+0]* width? (. precision?)?
struct directive {
    bool minus = false;
    bool plus = false;
    bool zero = false;
    int32_t width = -1;      // none
    int32_t precision = -1;  // none
    bool malformed = false;  // a sign after the width, or a second point
    bool too_large = false;  // width or precision above MAX_FORMAT_FIELD
};

void add_digit(int32_t& field, int32_t c, bool& too_large) {
    int64_t v = (field < 0 ? 0 : field) * int64_t{10} + (c - '0');
    if (v > MAX_FORMAT_FIELD) {
        too_large = true;
        v = MAX_FORMAT_FIELD;
    }
    field = static_cast<int32_t>(v);
}

void parse_run_char(directive& d, int& state, int32_t c) {
    enum { FLAGS, WIDTH, PRECISION };
    if (c == '.') {
        if (state == PRECISION) d.malformed = true;
        state = PRECISION;
        if (d.precision < 0) d.precision = 0;
        return;
    }
    if (c == '-' || c == '+') {
        if (state != FLAGS) d.malformed = true;
        (c == '-' ? d.minus : d.plus) = true;
        return;
    }
    if (state == FLAGS && c == '0') {
        d.zero = true;
        return;
    }
    if (state == FLAGS) state = WIDTH;
    add_digit(state == WIDTH ? d.width : d.precision, c, d.too_large);
}

// "%[-][+][0][width]" and, when asked, "[.precision]": a directive the C library
// accepts, whatever the program wrote. Room: 1 + 3 + 8 + 1 + 8 bytes.
char* put_spec_head(char* p, const directive& d, bool with_precision) {
    *p++ = '%';
    if (d.minus) *p++ = '-';
    if (d.plus) *p++ = '+';
    if (d.zero) *p++ = '0';
    if (d.width >= 0) p += format_integer(p, d.width);
    if (with_precision && d.precision >= 0) {
        *p++ = '.';
        p += format_integer(p, d.precision);
    }
    return p;
}

// Formats one item with the C library into work_buffer or, when it is longer, a
// heap block of its exact size, and writes it.
template <typename T>
void emit_formatted(FILE* target, const char* spec, T value) {
    int n = std::snprintf(work_buffer, WORK_BUFFER_SIZE, spec, value);
    if (n <= 0) return;
    size_t len = static_cast<size_t>(n);
    if (len < WORK_BUFFER_SIZE) {
        route_output(target, work_buffer, len);
        return;
    }
    char* block = static_cast<char*>(alloc_block(len + 1));
    std::snprintf(block, len + 1, spec, value);
    route_output(target, block, len);
    free_block(block);
}

// %s: the text of a sequence (one byte per element) or the one character of an
// atom, cut to the precision and padded with blanks to the width. Written by
// length, so a 0 byte does not end the item.
void emit_text_item(FILE* target, const directive& d, object value) {
    const bool text = is_sequence(value);
    const int64_t length = text ? sequence_length(value) : 1;
    const int64_t shown = d.precision >= 0 && d.precision < length ? d.precision : length;
    const int64_t pad = d.width > shown ? d.width - shown : 0;
    const size_t total = static_cast<size_t>(shown + pad);
    char* buf = total < WORK_BUFFER_SIZE ? work_buffer : static_cast<char*>(alloc_block(total + 1));
    char* at = buf + (d.minus ? 0 : pad);
    std::memset(d.minus ? buf + shown : buf, ' ', static_cast<size_t>(pad));
    if (text) {
        const object* e = elements(as_sequence(value));
        // Every element must be a character, also those past the precision.
        for (int64_t i = 1; i <= length; ++i) {
            char c = static_cast<char>(object_to_byte(e[i]));
            if (i <= shown) at[i - 1] = c;
        }
    } else {
        char c = static_cast<char>(object_to_byte(value));
        if (shown > 0) at[0] = c;
    }
    route_output(target, buf, total);
    if (buf != work_buffer) free_block(buf);
}

// Text of the directive from its percent sign through position last, for messages.
std::string directive_text(const object* chars, int32_t first, int32_t last) {
    std::string s;
    for (int32_t i = first; i <= last; ++i) s += static_cast<char>(object_to_byte(chars[i]));
    return s;
}

[[noreturn]] void fail_with_directive(const char* head, const object* chars, int32_t first,
                                      int32_t last, const char* tail) {
    std::string message = head + directive_text(chars, first, last) + tail;
    fatal_runtime_error(message.c_str());
}

// d, o and x. Integers, and doubles within the signed 32-bit range (truncated),
// print as 32-bit values: d signed, o and x (as X) their unsigned bit pattern, so
// -1 gives FFFFFFFF. A larger double prints whole with d ("%.0f": all its digits,
// rounded to no decimals); with o and x it must fit 0 .. 4294967295.
void emit_integer_item(FILE* target, const directive& d, char letter, object value) {
    char spec[32];
    char* p = put_spec_head(spec, d, true);
    const char conversion = letter == 'x' ? 'X' : letter;
    int32_t bits;
    if (is_integer(value)) {
        bits = value;
    } else {
        double v = double_value(value);
        if (v >= -2147483648.0 && v <= 2147483647.0) {
            bits = double_to_int32(v);
        } else if (letter == 'd') {
            p = put_spec_head(spec, d, false);
            std::memcpy(p, ".0f", 4);
            emit_formatted(target, spec, printable(v));
            return;
        } else if (v < 0.0 || v > 4294967295.0) {
            fatal_runtime_error("number is too big for %x or %o format");
        } else {
            bits = static_cast<int32_t>(static_cast<uint32_t>(double_to_int64(v)));
        }
    }
    p[0] = 'l';
    p[1] = conversion;
    p[2] = 0;
    if (letter == 'd')
        emit_formatted(target, spec, static_cast<long>(bits));
    else
        emit_formatted(target, spec, static_cast<unsigned long>(static_cast<uint32_t>(bits)));
}

void emit_float_item(FILE* target, const directive& d, char letter, object value) {
    char spec[32];
    char* p = put_spec_head(spec, d, true);
    p[0] = letter;
    p[1] = 0;
    emit_formatted(target, spec, printable(atom_value(value)));
}

// One directive: chars[first] is its percent sign, end the format's length.
// Returns the position of the conversion letter.
int32_t format_one_item(FILE* target, const object* chars, int32_t first, int32_t end,
                        object value) {
    directive d;
    int state = 0;
    int32_t pos = first + 1;
    int32_t c = 0;
    for (; pos <= end; ++pos) {
        c = object_to_byte(chars[pos]);
        if (!is_run_char(c)) break;
        parse_run_char(d, state, c);
    }
    if (pos > end) fail_with_directive("format specifier is incomplete (", chars, first, end, ")");
    const bool known = c == 'd' || c == 'o' || c == 'x' || c == 'e' || c == 'f' || c == 'g' || c == 's';
    if (!known || d.malformed) fail_with_directive("Unknown printf format (", chars, first, pos, ")");
    if (d.too_large)
        fail_with_directive("format width or precision is too large (", chars, first, pos, ")");
    const char letter = static_cast<char>(c);
    if (letter == 's') {
        emit_text_item(target, d, value);
    } else if (is_sequence(value)) {
        fail_with_directive("an atom was expected for ", chars, first, pos, ", not a sequence");
    } else if (letter == 'd' || letter == 'o' || letter == 'x') {
        emit_integer_item(target, d, letter, value);
    } else {
        emit_float_item(target, d, letter, value);
    }
    return pos;
}

// The walk over one format, shared by printf and sprintf.
void run_format(FILE* target, object format, object values, const char* exhausted_message) {
    begin_screen_batch();
    if (!is_sequence(format)) {
        char c = static_cast<char>(object_to_byte(format));
        route_output(target, &c, 1);
        end_screen_batch();
        return;
    }
    const object* chars = elements(as_sequence(format));
    const int32_t end = sequence_length(format);
    const bool atom_values = !is_sequence(values);
    int32_t next_value = 1;
    char pending[PENDING_LIMIT];
    size_t held = 0;
    for (int32_t i = 1; i <= end; ++i) {
        int32_t c = object_to_byte(chars[i]);
        if (c == '%' && i < end && object_to_byte(chars[i + 1]) == '%') {
            ++i;
        } else if (c == '%') {
            if (held) route_output(target, pending, held);
            held = 0;
            object value = values;
            if (!atom_values) {
                if (next_value > sequence_length(values)) fatal_runtime_error(exhausted_message);
                value = elements(as_sequence(values))[next_value++];
            }
            i = format_one_item(target, chars, i, end, value);
            continue;
        }
        pending[held++] = static_cast<char>(c);
        if (held == PENDING_LIMIT) {
            route_output(target, pending, held);
            held = 0;
        }
    }
    if (held) route_output(target, pending, held);
    end_screen_batch();
}

}  // namespace

object format_output(object fn, object format, object values) {
    FILE* target = stream_for_writing(fn);
    run_format(target, format, values, "not enough values to print in printf()");
    return 0;
}

object format_to_sequence(object format, object values) {
    run_format(SPRINTF_STREAM, format, values, "not enough values to print in sprintf()");
    if (!sprintf_buffer) return make_sequence_word(alloc_sequence(0));
    object text = sequence_from_bytes(sprintf_buffer, static_cast<size_t>(sprintf_used));
    free_block(sprintf_buffer);
    sprintf_buffer = nullptr;
    sprintf_room = 0;
    sprintf_used = 0;
    return text;
}

size_t format_integer(char* out, int64_t v) {
    char digits[24];
    uint64_t u = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    size_t len = 0;
    if (v < 0) out[len++] = '-';
    while (n) out[len++] = digits[--n];
    out[len] = 0;
    return len;
}

size_t format_double_g10(char* out, double d) {
    int n = std::snprintf(out, NUMBER_TEXT_SIZE, "%.10g", printable(d));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t format_atom(char* out, object x) {
    return is_integer(x) ? format_integer(out, x) : format_double_g10(out, double_value(x));
}
