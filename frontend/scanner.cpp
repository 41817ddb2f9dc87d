#include "frontend/scanner.h"

#include <array>
#include <cmath>

#include "driver/tables/keyword_table.h"
#include "frontend/compile_errors.h"
#include "frontend/includes.h"
#include "frontend/symtab.h"
#include "runtime/object.h"

namespace {

// ---- character tables ------------------------------------------------------------------

struct char_tables {
    std::array<int8_t, 256> kind{};
    std::array<bool, 256> continues_name{};
};

constexpr char_tables make_char_tables() {
    char_tables t{};
    for (int c = 0; c < 256; ++c) t.kind[c] = CC_BAD;
    t.kind[0] = 0;  // no class: next_char stops on it before any dispatch
    for (int c = 'a'; c <= 'z'; ++c) t.kind[c] = CC_LETTER;
    for (int c = 'A'; c <= 'Z'; ++c) t.kind[c] = CC_LETTER;
    for (int c = '0'; c <= '9'; ++c) t.kind[c] = CC_DIGIT;
    t.kind['.'] = CC_DOT;
    t.kind['"'] = CC_DQUOTE;
    t.kind['\''] = CC_SQUOTE;
    t.kind['\r'] = CC_NEWLINE;
    t.kind['\n'] = CC_NEWLINE;
    t.kind[' '] = CC_BLANK;
    t.kind['\t'] = CC_BLANK;
    for (int c = BUILTIN_BYTE_FIRST; c <= BUILTIN_BYTE_LAST; ++c) t.kind[c] = CC_BUILTIN_BYTE;
    for (int c = KEYWORD_BYTE_FIRST; c <= KEYWORD_BYTE_LAST; ++c) t.kind[c] = CC_KEYWORD_BYTE;
    t.kind['#'] = CC_HASH;
    t.kind['!'] = CC_BANG;
    // One-character operators: the class is the operator's token kind.
    t.kind['<'] = TK_LESS;
    t.kind['='] = TK_EQUALS;
    t.kind['>'] = TK_GREATER;
    t.kind['-'] = TK_MINUS;
    t.kind['+'] = TK_PLUS;
    t.kind['*'] = TK_MULTIPLY;
    t.kind['/'] = TK_DIVIDE;
    t.kind['&'] = TK_CONCAT;
    t.kind[26] = CC_EOF_MARK;
    // Punctuation: the class is the token kind.
    t.kind['$'] = TK_DOLLAR_SIGN;
    t.kind[':'] = TK_COLON;
    t.kind['{'] = TK_LBRACE;
    t.kind['}'] = TK_RBRACE;
    t.kind['('] = TK_LPAREN;
    t.kind[')'] = TK_RPAREN;
    t.kind['['] = TK_LBRACKET;
    t.kind[']'] = TK_RBRACKET;
    t.kind[','] = TK_COMMA;
    t.kind['?'] = TK_QUESTION;

    for (int c = 0; c < 256; ++c) t.continues_name[c] = t.kind[c] == CC_LETTER || t.kind[c] == CC_DIGIT;
    t.continues_name['_'] = true;
    return t;
}

constexpr char_tables tables = make_char_tables();

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// ---- lines ------------------------------------------------------------------------------

// The line is used up: enter a pending include file first, then read the next line.
void end_of_line() {
    if (compiler.includes.include_at_line_end) IncludeEnter();
    read_line();
}

// The characters from 1-based position `from` up to (not including) line_pos.
std::string_view scanned_since(int32_t from) {
    const source_state& source = compiler.source;
    return std::string_view(source.line_text).substr(static_cast<size_t>(from - 1),
                                                     static_cast<size_t>(source.line_pos - from));
}

// Skips lines up to one that starts with "-]" (the comment's end, itself
// ignored too), then reads the line after it.
void skip_block_comment() {
    compiler.scanner.in_block_comment = 1;
    const std::string& line = compiler.source.line_text;
    for (;;) {
        read_line();
        if (line[0] == END_OF_FILE_MARK)
            CompileErr("Block comments must end with \"-]\" at the beginning of a new line.");
        if (line.size() >= 2 && line[0] == '-' && line[1] == ']') break;
    }
    end_of_line();
    compiler.scanner.in_block_comment = 0;
}

// ---- names ------------------------------------------------------------------------------

int32_t qualified_kind(int32_t kind) {
    switch (kind) {
    case TK_VAR_NAME: return TK_QUAL_VAR_NAME;
    case TK_FUNC_NAME: return TK_QUAL_FUNC_NAME;
    case TK_PROC_NAME: return TK_QUAL_PROC_NAME;
    case TK_TYPE_NAME: return TK_QUAL_TYPE_NAME;
    default: return kind;
    }
}

// A name whose first letter has been read; a namespace name followed by ':'
// and a word gives the word's qualified token.
token scan_name() {
    int32_t start = compiler.source.line_pos - 1;
    while (tables.continues_name[static_cast<unsigned char>(next_char())]) {
    }
    step_back();
    token t = keyfind(scanned_since(start), -1);
    if (t.kind != TK_NAMESPACE_NAME) return t;

    if (next_non_blank() != ':') {
        step_back();
        return t;
    }
    next_non_blank();
    step_back();
    int32_t word_start = compiler.source.line_pos;
    while (tables.continues_name[static_cast<unsigned char>(next_char())]) {
    }
    step_back();
    if (compiler.source.line_pos == word_start) CompileErr("an identifier is expected here");
    // The namespace's file is set when its include is entered; before that it
    // names no file, and the word becomes an undeclared name.
    object file = entry_of(t.sym).start_value;
    token q = keyfind(scanned_since(word_start), is_integer(file) ? file : 0);
    q.kind = qualified_kind(q.kind);
    return q;
}

// ---- numbers ------------------------------------------------------------------------------

constexpr int32_t MAX_INTEGER_LITERAL = 1073741823;

token number_token(double value) {
    if (value <= MAX_INTEGER_LITERAL) return {TK_NUMBER_LIT, NewIntSym(double_to_int32(value))};
    return {TK_NUMBER_LIT, NewDoubleSym(value)};
}

// A decimal number (or "..") whose first character, a digit or '.', has been read.
token scan_decimal(int first) {
    int32_t start = compiler.source.line_pos - 1;
    bool integral = first != '.';
    if (first == '.') {
        if (next_char() == '.') return {TK_DOTDOT, 0};
        step_back();
    }
    int c = next_char();
    while (is_digit(c)) c = next_char();
    if (c == '.') {
        int after_point = next_char();
        if (after_point == '.') {
            step_back();  // the number ends before the ".." of a slice
        } else {
            integral = false;
            if (first == '.') CompileErr("only one decimal point allowed");
            if (!is_digit(after_point)) CompileErr("fractional part of number is missing");
            c = next_char();
            while (is_digit(c)) c = next_char();
        }
    }
    if (c == 'e' || c == 'E') {
        integral = false;
        c = next_char();
        if (c != '+' && c != '-' && !is_digit(c)) CompileErr("exponent not formed correctly");
        c = next_char();
        while (is_digit(c)) c = next_char();
    }
    step_back();

    std::string_view text = scanned_since(start);
    if (integral && text.size() <= 9) return {TK_NUMBER_LIT, NewIntSym(digits_to_int(text))};
    std::optional<double> value = scan_real(text);
    if (!value) CompileErr("number not formed correctly");
    if (integral) return number_token(*value);
    return {TK_NUMBER_LIT, NewDoubleSym(*value)};
}

// The value of an upper-case hex digit, else -1 (lower-case letters end a
// hex number and start a name).
int hex_digit(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Above this the value is kept in floating point (1073741823 / 32).
constexpr int64_t HEX_FLOAT_THRESHOLD = 33554432;

// What follows a '#': a hex number, or (with false) a "#!" line to skip.
bool scan_hex(token& result) {
    int64_t value = 0;
    bool any = false;
    int c = 0;
    for (;;) {
        if (value >= HEX_FLOAT_THRESHOLD) {
            double big = static_cast<double>(value);
            int d;
            while ((d = hex_digit(next_char())) >= 0) big = big * 16 + d;
            step_back();
            result = number_token(big);
            return true;
        }
        c = next_char();
        int d = hex_digit(c);
        if (d < 0) break;
        value = value * 16 + d;
        any = true;
    }
    if (!any) {
        if (c != '!') CompileErr("hex number not formed correctly");
        if (compiler.source.line_in_file != 1) CompileErr("#! may only be on the first line of a program");
        return false;
    }
    step_back();
    result = {TK_NUMBER_LIT, NewIntSym(static_cast<int32_t>(value))};
    return true;
}

// ---- characters and strings -----------------------------------------------------------------

constexpr const char* TAB_IN_STRING = "tab character found in string - use \\t instead";
constexpr const char* MISSING_QUOTE = "character constant is missing a closing '";

token scan_char_constant() {
    int c = next_char();
    if (c == '\\') {
        c = escape_value(next_char());
    } else if (c == '\t') {
        CompileErr(TAB_IN_STRING);
    } else if (c == '\'') {
        CompileErr("single-quote character is empty");
    } else if (c == '\n') {
        CompileErr(MISSING_QUOTE);  // the line ends right after the quote
    }
    if (next_char() != '\'') CompileErr(MISSING_QUOTE);
    return {TK_NUMBER_LIT, NewIntSym(c)};
}

token scan_string() {
    std::string& text = compiler.scanner.string_text;  // reused: no allocation per string once it has grown
    text.clear();
    for (;;) {
        int c = next_char();
        if (c == '"') break;
        if (c == '\\') {
            c = escape_value(next_char());
        } else if (c == '\t') {
            CompileErr(TAB_IN_STRING);
        } else if (c == '\n' || c == '\r') {
            CompileErr("end of line reached with no closing \"");
        }
        text.push_back(static_cast<char>(c));
    }
    return {TK_STRING_LIT, NewStringSym(std::string_view(text))};
}

// The token of a one- or two-character operator: `single` alone, `with_equals`
// when '=' follows.
token operator_token(int32_t single, int32_t with_equals) {
    if (next_char() == '=') return {with_equals, 0};
    step_back();
    return {single, 0};
}

}  // namespace

int8_t char_kind(unsigned char c) { return tables.kind[c]; }
bool name_char(unsigned char c) { return tables.continues_name[c]; }

void nul_char_error() { CompileErr("illegal character (ASCII 0)"); }

int next_non_blank() {
    int c;
    do c = next_char();
    while (c == ' ' || c == '\t');
    return c;
}

int escape_value(int c) {
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '\\':
    case '"':
    case '\'': return c;
    default: CompileErr("unknown escape character");
    }
}

int32_t digits_to_int(std::string_view digits) {
    if (digits.size() > 9) return -1;
    int32_t value = 0;
    for (char d : digits) value = value * 10 + (d - '0');
    return value;
}

std::optional<double> scan_real(std::string_view text) {
    constexpr int EXPONENT_LIMIT = 308;
    if (text.size() < 2) return std::nullopt;
    size_t i = 0;
    auto digit_at = [&](size_t k) { return k < text.size() && is_digit(text[k]); };

    double r = 0.0;
    int digits = 0;
    for (; digit_at(i); ++i, ++digits) r = r * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double divisor = 10;
        for (++i; digit_at(i); ++i, ++digits) {
            r = r + (text[i] - '0') / divisor;
            divisor = divisor * 10;
        }
    }
    if (digits == 0) return std::nullopt;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        if (!digit_at(i)) return std::nullopt;
        int exponent = 0;  // digits past a value above 1000 are ignored
        for (; digit_at(i) && exponent <= 1000; ++i) exponent = exponent * 10 + (text[i] - '0');

        // The limit applies to the exponent's size in both directions, so a
        // small negative exponent underflows gradually instead of dividing by
        // an infinite power of ten.
        int beyond = exponent > EXPONENT_LIMIT ? exponent - EXPONENT_LIMIT : 0;
        double scale = std::pow(10.0, exponent - beyond);
        r = negative ? r / scale : r * scale;
        for (; beyond > 0 && r != 0 && !std::isinf(r); --beyond) r = negative ? r / 10 : r * 10;
    }
    return r;
}

token Scanner() {
    for (;;) {
        int c = next_char();
        while (c == ' ' || c == '\t') c = next_char();
        int8_t kind = tables.kind[c];
        switch (kind) {
        case CC_BAD:
        case CC_EOF_MARK:
        case TK_DOLLAR_SIGN:
        case TK_COLON:
        case TK_LBRACE:
        case TK_RBRACE:
        case TK_LPAREN:
        case TK_RPAREN:
        case TK_LBRACKET:
        case TK_RBRACKET:
        case TK_COMMA:
        case TK_QUESTION: return {kind, 0};

        case CC_NEWLINE: end_of_line(); continue;

        case CC_LETTER: return scan_name();
        case CC_DIGIT:
        case CC_DOT: return scan_decimal(c);

        case TK_EQUALS: return {TK_EQUALS, 0};  // there is no "=="
        case TK_LESS: return operator_token(TK_LESS, TK_LESSEQ);
        case TK_GREATER: return operator_token(TK_GREATER, TK_GREATEREQ);
        case CC_BANG: return operator_token(TK_EXCLAMATION, TK_NOTEQ);
        case TK_PLUS: return operator_token(TK_PLUS, TK_PLUS_ASSIGN);
        case TK_MULTIPLY: return operator_token(TK_MULTIPLY, TK_TIMES_ASSIGN);
        case TK_DIVIDE: return operator_token(TK_DIVIDE, TK_DIVIDE_ASSIGN);
        case TK_CONCAT: return operator_token(TK_CONCAT, TK_CONCAT_ASSIGN);
        case TK_MINUS: {
            int after = next_char();
            if (after == '-') {  // a line comment
                end_of_line();
                continue;
            }
            if (after == '[') {
                skip_block_comment();
                continue;
            }
            if (after == '=') return {TK_MINUS_ASSIGN, 0};
            step_back();
            return {TK_MINUS, 0};
        }

        case CC_HASH: {
            token t;
            if (scan_hex(t)) return t;
            end_of_line();  // a "#!" line: skipped like a comment
            continue;
        }
        case CC_SQUOTE: return scan_char_constant();
        case CC_DQUOTE: return scan_string();

        case CC_KEYWORD_BYTE: return {keyword_row_at(keyword_byte_row(c)).token_kind, 0};
        case CC_BUILTIN_BYTE: return keyfind(keyword_row_at(keyword_byte_row(c)).name, -1);

        default: InternalErr("Scanner()");
        }
    }
}

std::string StringToken() {
    int c = next_non_blank();
    int32_t start = compiler.source.line_pos - 1;
    while (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != END_OF_FILE_MARK) c = next_char();
    step_back();
    std::string word(scanned_since(start));
    size_t comment = word.find("--");
    if (comment != std::string::npos) {
        word.resize(comment);
        // The rest of the line is a comment: leave only its newline to be read.
        source_state& source = compiler.source;
        if (c == ' ' || c == '\t') source.line_pos = static_cast<int32_t>(source.line_text.size());
    }
    return word;
}
