// The keyword table: what its rows must agree on, with each other and with the
// opcode layouts, and the source bytes that stand for rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "driver/tables/keyword_table.h"
#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/symtab.h"

namespace {

TEST(KeywordTable, KeywordsThenBuiltinsEachNamedOnce) {
    std::set<std::string> names;
    for (int row = 1; row <= KEYWORD_ROW_COUNT; ++row) {
        const keyword_row& k = keyword_row_at(row);
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        if (row <= 25) {
            EXPECT_EQ(k.scope, SCOPE_KEYWORD) << k.name;
            EXPECT_EQ(k.builtin_op, 0) << k.name;
            EXPECT_EQ(k.arg_count, 0) << k.name;
            EXPECT_EQ(k.effect_bits, 0) << k.name;
        } else {
            EXPECT_EQ(k.scope, SCOPE_BUILTIN) << k.name;
            EXPECT_TRUE(k.token_kind == TK_PROC_NAME || k.token_kind == TK_FUNC_NAME ||
                        k.token_kind == TK_TYPE_NAME)
                << k.name;
            EXPECT_TRUE(k.effect_bits == 0 || k.effect_bits == EFFECT_OUTSIDE ||
                        k.effect_bits == EFFECT_UNKNOWN)
                << k.name;
        }
    }
}

TEST(KeywordTable, ABuiltinCallHasTheOperandsOfItsOpcode) {
    // A call of a built-in with k arguments compiles to its opcode followed by
    // the k argument symbols and, for a function or type, the target. Only the
    // name lookups (which add their own words) and platform (folded) differ.
    for (int row = 26; row <= 94; ++row) {
        const keyword_row& k = keyword_row_at(row);
        if (k.builtin_op == ROUTINE_ID || k.builtin_op == VARIABLE_ID || k.builtin_op == PLATFORM) continue;
        ASSERT_TRUE(is_opcode(k.builtin_op)) << k.name;
        std::string expected(static_cast<size_t>(k.arg_count), '.');
        if (k.token_kind != TK_PROC_NAME) expected += 't';
        std::string letters = opcode_operands[k.builtin_op];
        for (char& l : letters)
            if (l == 's' || l == 'x') l = '.';
        EXPECT_EQ(letters, expected) << k.name << " -> " << opcode_names[k.builtin_op];
    }
}

TEST(KeywordTable, EachOfRowsOneToEightyEightHasOneSourceByte) {
    // Rows 1..24 (keywords) and 25..88 (the first built-ins) are reached from
    // one byte each, in row order; rows 89..95 and every other byte from none.
    std::map<int, int> byte_of_row;
    int previous_row = 0;
    for (int byte = 0; byte <= 255; ++byte) {
        int row = keyword_byte_row(byte);
        if (row == 0) continue;
        EXPECT_GE(byte, 128) << byte;
        EXPECT_GT(row, previous_row) << byte;
        EXPECT_TRUE(byte_of_row.emplace(row, byte).second) << byte;
        previous_row = row;
    }
    EXPECT_EQ(byte_of_row.size(), 88u);
    EXPECT_EQ(byte_of_row.begin()->first, 1);
    EXPECT_EQ(byte_of_row.rbegin()->first, 88);
}

}  // namespace
