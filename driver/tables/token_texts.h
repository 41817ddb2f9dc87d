// Token kinds and the words syntax-error messages use for them.
//
// A token (frontend/lookup.h) is the pair {kind, symbol} that the scanner hands
// to the parser. The operator kinds are the numbers of the opcodes of the same names, and the
// keywords that are also operations (if, for, and, ...) carry their opcode's
// number, so the parser can pass a kind straight to the emitter.
#pragma once

#include <cstdint>

// ---- names and literals ------------------------------------------------------
constexpr int32_t TK_VAR_NAME = -100;
constexpr int32_t TK_PROC_NAME = 27;
constexpr int32_t TK_FUNC_NAME = 501;
constexpr int32_t TK_NUMBER_LIT = 502;
constexpr int32_t TK_STRING_LIT = 503;
constexpr int32_t TK_TYPE_NAME = 504;
constexpr int32_t TK_QUAL_VAR_NAME = 515;
constexpr int32_t TK_DOTDOT = 516;
constexpr int32_t TK_PLUS_ASSIGN = 518;
constexpr int32_t TK_MINUS_ASSIGN = 519;
constexpr int32_t TK_TIMES_ASSIGN = 520;
constexpr int32_t TK_DIVIDE_ASSIGN = 521;
constexpr int32_t TK_CONCAT_ASSIGN = 522;
constexpr int32_t TK_NAMESPACE_NAME = 523;
constexpr int32_t TK_QUAL_FUNC_NAME = 524;
constexpr int32_t TK_QUAL_PROC_NAME = 525;
constexpr int32_t TK_QUAL_TYPE_NAME = 526;

// ---- operators (their opcode numbers) ------------------------------------------
constexpr int32_t TK_LESS = 1;
constexpr int32_t TK_GREATEREQ = 2;
constexpr int32_t TK_EQUALS = 3;
constexpr int32_t TK_NOTEQ = 4;
constexpr int32_t TK_LESSEQ = 5;
constexpr int32_t TK_GREATER = 6;
constexpr int32_t TK_MINUS = 10;
constexpr int32_t TK_PLUS = 11;
constexpr int32_t TK_MULTIPLY = 13;
constexpr int32_t TK_DIVIDE = 14;
constexpr int32_t TK_CONCAT = 15;

// ---- punctuation and the other negative kinds -----------------------------------
constexpr int32_t TK_EXCLAMATION = -1;
constexpr int32_t TK_LINE_END = -6;  // a character class only, never returned
constexpr int32_t TK_BAD_CHAR = -20;
constexpr int32_t TK_EOF = -21;
constexpr int32_t TK_DOLLAR_SIGN = -22;
constexpr int32_t TK_COLON = -23;
constexpr int32_t TK_LBRACE = -24;
constexpr int32_t TK_RBRACE = -25;
constexpr int32_t TK_LPAREN = -26;
constexpr int32_t TK_RPAREN = -27;
constexpr int32_t TK_LBRACKET = -28;
constexpr int32_t TK_RBRACKET = -29;
constexpr int32_t TK_COMMA = -30;
constexpr int32_t TK_QUESTION = -31;

// ---- keywords ----------------------------------------------------------------------
constexpr int32_t KW_NOT = 7;
constexpr int32_t KW_AND = 8;
constexpr int32_t KW_OR = 9;
constexpr int32_t KW_IF = 20;
constexpr int32_t KW_FOR = 21;
constexpr int32_t KW_ELSE = 23;
constexpr int32_t KW_WHILE = 47;
constexpr int32_t KW_EXIT = 61;
constexpr int32_t KW_XOR = 154;
constexpr int32_t KW_CONTINUE = 174;
constexpr int32_t KW_END = 402;
constexpr int32_t KW_TO = 403;
constexpr int32_t KW_BY = 404;
constexpr int32_t KW_PROCEDURE = 405;
constexpr int32_t KW_FUNCTION = 406;
constexpr int32_t KW_THEN = 409;
constexpr int32_t KW_DO = 410;
constexpr int32_t KW_GLOBAL = 411;
constexpr int32_t KW_RETURN = 412;
constexpr int32_t KW_ELSIF = 413;
constexpr int32_t KW_TYPE = 415;
constexpr int32_t KW_CONSTANT = 416;
constexpr int32_t KW_INCLUDE = 417;
constexpr int32_t KW_WITH = 419;
constexpr int32_t KW_WITHOUT = 420;

// ---- display texts ------------------------------------------------------------------
// The rows in the order LexName searches them: the first row of a kind wins.
//   X(row, kind, text)
#define TV_TOKEN_TEXT_ROWS(X)                          \
    X(1, KW_AND, "'and'")                              \
    X(2, TK_NUMBER_LIT, "a number")                    \
    X(3, TK_EXCLAMATION, "'!'")                        \
    X(4, KW_BY, "'by'")                                \
    X(5, TK_COLON, "':'")                              \
    X(6, TK_COMMA, "','")                              \
    X(7, TK_CONCAT, "'&'")                             \
    X(8, KW_CONSTANT, "'constant'")                    \
    X(9, TK_DIVIDE, "'/'")                             \
    X(10, KW_DO, "'do'")                               \
    X(11, KW_ELSE, "'else'")                           \
    X(12, KW_ELSIF, "'elsif'")                         \
    X(13, KW_END, "'end'")                             \
    X(14, TK_EOF, "the end of file")                   \
    X(15, TK_EQUALS, "'='")                            \
    X(16, KW_EXIT, "'exit'")                           \
    X(17, KW_CONTINUE, "'continue'")                   \
    X(18, KW_FOR, "'for'")                             \
    X(19, TK_FUNC_NAME, "a function")                  \
    X(20, KW_FUNCTION, "'function'")                   \
    X(21, KW_GLOBAL, "'global'")                       \
    X(22, TK_GREATER, "'>'")                           \
    X(23, TK_GREATEREQ, "'>='")                        \
    X(24, KW_IF, "'if'")                               \
    X(25, TK_BAD_CHAR, "an illegal character")         \
    X(26, KW_INCLUDE, "'include'")                     \
    X(27, TK_LBRACE, "'{'")                            \
    X(28, TK_LPAREN, "'('")                            \
    X(29, TK_LBRACKET, "'['")                          \
    X(30, TK_LESS, "'<'")                              \
    X(31, TK_LESSEQ, "'<='")                           \
    X(32, TK_MINUS, "'-'")                             \
    X(33, TK_MULTIPLY, "'*'")                          \
    X(34, TK_NAMESPACE_NAME, "a namespace qualifier")  \
    X(35, TK_LINE_END, "end-of-line")                  \
    X(36, KW_NOT, "'not'")                             \
    X(37, TK_NOTEQ, "'!='")                            \
    X(38, KW_OR, "'or'")                               \
    X(39, TK_PLUS, "'+'")                              \
    X(40, TK_PROC_NAME, "a procedure")                 \
    X(41, KW_PROCEDURE, "'procedure'")                 \
    X(42, TK_QUAL_VAR_NAME, "a variable")              \
    X(43, TK_QUAL_FUNC_NAME, "a function")             \
    X(44, TK_QUAL_PROC_NAME, "a procedure")            \
    X(45, TK_QUAL_TYPE_NAME, "a type")                 \
    X(46, TK_RBRACE, "'}'")                            \
    X(47, TK_RPAREN, "')'")                            \
    X(48, TK_RBRACKET, "']'")                          \
    X(49, KW_RETURN, "'return'")                       \
    X(50, TK_DOTDOT, "a slice")                        \
    X(51, TK_STRING_LIT, "a character string")         \
    X(52, KW_TO, "'to'")                               \
    X(53, KW_THEN, "'then'")                           \
    X(54, TK_TYPE_NAME, "a type")                      \
    X(55, KW_TYPE, "'type'")                           \
    X(56, TK_VAR_NAME, "a variable")                   \
    X(57, KW_WITH, "'with'")                           \
    X(58, KW_WITHOUT, "'without'")                     \
    X(59, KW_WHILE, "'while'")                         \
    X(60, TK_QUESTION, "'?'")

struct token_text_row {
    int32_t kind;
    const char* text;
};

constexpr int TOKEN_TEXT_COUNT = 60;

// Row r (1-based) is token_texts[r - 1].
extern const token_text_row token_texts[TOKEN_TEXT_COUNT];

// The text of the first row whose kind is the given one, or nullptr when no row
// names it (LexName shows "this ..." then).
const char* find_token_text(int32_t kind);
