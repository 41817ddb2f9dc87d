#include "driver/tables/token_texts.h"

const token_text_row token_texts[TOKEN_TEXT_COUNT] = {
#define TV_TOKEN_TEXT_ROW(row, kind, text) {kind, text},
    TV_TOKEN_TEXT_ROWS(TV_TOKEN_TEXT_ROW)
#undef TV_TOKEN_TEXT_ROW
};

namespace {
// The row numbers of the list must run 1, 2, ... 60 in order, or the array above
// would not be the list as written.
constexpr int listed_rows[] = {
#define TV_TOKEN_TEXT_ROW_NUMBER(row, kind, text) row,
    TV_TOKEN_TEXT_ROWS(TV_TOKEN_TEXT_ROW_NUMBER)
#undef TV_TOKEN_TEXT_ROW_NUMBER
};
constexpr bool rows_in_order() {
    for (int i = 0; i < TOKEN_TEXT_COUNT; ++i)
        if (listed_rows[i] != i + 1) return false;
    return true;
}
static_assert(sizeof(listed_rows) / sizeof(listed_rows[0]) == TOKEN_TEXT_COUNT);
static_assert(rows_in_order());
}  // namespace

const char* find_token_text(int32_t kind) {
    for (const token_text_row& row : token_texts)
        if (row.kind == kind) return row.text;
    return nullptr;
}
