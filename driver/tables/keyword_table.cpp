/*
 * Expands the keyword list twice, first into row numbers checked during compilation and then into
 * the constant records that keyword_row_at reads, so a misnumbered row stops the build.
 */
#include "driver/tables/keyword_table.h"

#include "driver/tables/keywords.h"
#include "driver/tables/opcode_table.h"
#include "driver/tables/symbol_codes.h"
#include "driver/tables/token_texts.h"

namespace {

// Row numbers must run 1, 2, ... 95 in order: a row's position is its number.
constexpr int listed_rows[] = {
#define TV_KEYWORD_ROW_NUMBER(row, name, scope, kind, op, args, effects) row,
    TV_KEYWORD_ROWS(TV_KEYWORD_ROW_NUMBER)
#undef TV_KEYWORD_ROW_NUMBER
};
// Fails at the first mismatch: with rows 40 and 41 swapped, listed_rows[39] holds 41 where 40 is
// expected.
constexpr bool rows_in_order() {
    for (int i = 0; i < KEYWORD_ROW_COUNT; ++i)
        if (listed_rows[i] != i + 1) return false;
    return true;
}
// A row added or dropped without changing KEYWORD_ROW_COUNT fails here.
static_assert(sizeof(listed_rows) / sizeof(listed_rows[0]) == KEYWORD_ROW_COUNT);
static_assert(rows_in_order());

}  // namespace

// Comes from the same list as listed_rows, so the order checked above is the order of these
// records.
const keyword_row keyword_table[KEYWORD_ROW_COUNT] = {
#define TV_KEYWORD_ROW(row, name, scope, kind, op, args, effects) {name, scope, kind, op, args, effects},
    TV_KEYWORD_ROWS(TV_KEYWORD_ROW)
#undef TV_KEYWORD_ROW
};
