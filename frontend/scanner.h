// The scanner: turns the characters of the current source line (line_text,
// frontend/source_lines.h) into tokens for the parser. Names are looked up as
// they are read (keyfind), so the parser receives them already classified as
// variable, procedure, function, type, namespace or keyword tokens. Blanks,
// line comments ("--"), block comments ("-[" ... a line starting "-]") and a
// "#!" first line are skipped; a used-up line is replaced by the next one, and
// a pending include file is entered at the end of the include statement's line.
//
// The token record ({kind, symbol}) is declared in frontend/lookup.h and the
// token kinds in driver/tables/token_texts.h.
//
// Every read is bounded by the line: past its final newline next_char gives
// the newline again, so no scan ever leaves the line it works on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/tables/token_texts.h"
#include "frontend/compiler_state.h"
#include "frontend/lookup.h"
#include "frontend/source_lines.h"

// ---- character classes ----------------------------------------------------------
// The class of each byte (byte 0 has none: reading it is an error). The
// operator classes are the kinds of the one-character operators, the
// punctuation classes the kinds of their tokens.
constexpr int8_t CC_BANG = -1;
constexpr int8_t CC_LETTER = -2;
constexpr int8_t CC_DOT = -3;
constexpr int8_t CC_DQUOTE = -4;
constexpr int8_t CC_SQUOTE = -5;
constexpr int8_t CC_NEWLINE = -6;
constexpr int8_t CC_DIGIT = -7;
constexpr int8_t CC_BLANK = -8;
constexpr int8_t CC_BUILTIN_BYTE = -9;
constexpr int8_t CC_KEYWORD_BYTE = -10;
constexpr int8_t CC_HASH = -11;
constexpr int8_t CC_BAD = -20;
constexpr int8_t CC_EOF_MARK = -21;

// The class of a byte, and whether it continues a name (letters, digits, '_').
int8_t char_kind(unsigned char c);
bool name_char(unsigned char c);

// The scanner's state is the `scanner` part of frontend/compiler_state.h; the
// line it reads is in the `source` part.

// ---- reading characters ---------------------------------------------------------------
[[noreturn]] void nul_char_error();

// The character at line_pos (0..255), then line_pos += 1. A 0 character stops
// with "illegal character (ASCII 0)". Past the end of the line it gives '\n'.
inline int next_char() {
    source_state& source = compiler.source;
    size_t at = static_cast<size_t>(source.line_pos) - 1;
    ++source.line_pos;
    if (at >= source.line_text.size()) return '\n';
    int c = static_cast<unsigned char>(source.line_text[at]);
    if (c == 0) nul_char_error();
    return c;
}

// Puts the last character back: line_pos -= 1.
inline void step_back() { --compiler.source.line_pos; }

// Skips blanks and TABs; gives the first other character (already read).
int next_non_blank();

// The character an escape stands for, given the character after the
// backslash: n, t, r, the backslash and both quotes; anything else stops with
// "unknown escape character".
int escape_value(int c);

// ---- numbers ------------------------------------------------------------------------------
// The value of a text of decimal digits, or -1 when it is longer than 9
// characters.
int32_t digits_to_int(std::string_view digits);

// The value of a number text (digits, an optional fraction, an optional
// exponent) built digit by digit: r = r * 10 + d before the point, r += d /
// 10^k after it, then scaled by powers of ten. Empty when the text is shorter
// than 2 characters, has no digit, or has no digit after the exponent sign.
std::optional<double> scan_real(std::string_view text);

// ---- tokens --------------------------------------------------------------------------------
// The next token; reads further lines as needed. Never returns TK_LINE_END.
token Scanner();

// The next blank-delimited word of the current line, for the with and without
// statements, cut before a "--". When the cut word is followed by a blank or
// TAB the rest of the line is a comment: the scan position moves to the line's
// end, so the next line is read only when the scanner next needs it, after the
// option has taken effect.
std::string StringToken();
