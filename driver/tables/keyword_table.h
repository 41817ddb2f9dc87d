// keyword_table: the 95 rows of driver/tables/keywords.h as records. The symbol table
// enters them as symbols 5..99 before the first source line is read; the
// scanner maps the keyword and built-in source bytes to rows.
#pragma once

#include <cstdint>

constexpr int KEYWORD_ROW_COUNT = 95;

struct keyword_row {
    const char* name;
    int32_t scope;        // SCOPE_KEYWORD or SCOPE_BUILTIN
    int32_t token_kind;   // a keyword's kind, TK_PROC_NAME, TK_FUNC_NAME or TK_TYPE_NAME
    int32_t builtin_op;   // the opcode a call compiles to; 0 for keywords and "_toplevel_"
    int32_t arg_count;    // the exact number of arguments; 0 for keywords
    int32_t effect_bits;  // 0, EFFECT_OUTSIDE or EFFECT_UNKNOWN
};

// Row r (1-based) is keyword_table[r - 1].
extern const keyword_row keyword_table[KEYWORD_ROW_COUNT];

inline const keyword_row& keyword_row_at(int row) { return keyword_table[row - 1]; }

// The row a source byte stands for: 129..152 are rows 1..24 (keywords, taken
// as their token kind directly), 171..234 rows 25..88 (looked up by name).
// 0 for every other byte.
constexpr int KEYWORD_BYTE_FIRST = 129, KEYWORD_BYTE_LAST = 152;
constexpr int BUILTIN_BYTE_FIRST = 171, BUILTIN_BYTE_LAST = 234;
inline int keyword_byte_row(int byte) {
    if (byte >= KEYWORD_BYTE_FIRST && byte <= KEYWORD_BYTE_LAST) return byte - 128;
    if (byte >= BUILTIN_BYTE_FIRST && byte <= BUILTIN_BYTE_LAST) return byte - 146;
    return 0;
}
