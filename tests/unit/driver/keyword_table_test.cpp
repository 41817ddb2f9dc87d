// The keyword table: its rows, their consistency with the opcode layouts, and
// the source bytes that stand for rows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/tables/keyword_table.h"
#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/symtab.h"

namespace {

TEST(KeywordTable, TwentyFiveKeywordsThenTheBuiltins) {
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
    EXPECT_EQ(names.size(), 95u);
}

TEST(KeywordTable, SelectedRows) {
    struct Case {
        int row;
        const char* name;
        int32_t kind;
        int32_t op;
        int32_t args;
        int32_t effects;
    } cases[] = {
        {1, "if", KW_IF, 0, 0, 0},
        {2, "end", KW_END, 0, 0, 0},
        {24, "without", KW_WITHOUT, 0, 0, 0},
        {25, "xor", KW_XOR, 0, 0, 0},
        {26, "length", TK_FUNC_NAME, LENGTH, 1, 0},
        {27, "puts", TK_PROC_NAME, PUTS, 2, EFFECT_OUTSIDE},
        {28, "integer", TK_TYPE_NAME, IS_AN_INTEGER, 1, 0},
        {31, "object", TK_TYPE_NAME, IS_AN_OBJECT, 1, 0},
        {35, "printf", TK_PROC_NAME, PRINTF, 3, EFFECT_OUTSIDE},
        {40, "get_key", TK_FUNC_NAME, GET_KEY, 0, 0},
        {78, "c_proc", TK_PROC_NAME, C_PROC, 2, EFFECT_UNKNOWN},
        {88, "system_exec", TK_FUNC_NAME, SYSTEM_EXEC, 2, EFFECT_OUTSIDE},
        {89, "platform", TK_FUNC_NAME, PLATFORM, 0, 0},
        {92, "set_var", TK_PROC_NAME, SET_VAR, 2, EFFECT_UNKNOWN},
        {94, "abs", TK_FUNC_NAME, ABS, 1, 0},
        {95, "_toplevel_", TK_PROC_NAME, 0, 0, EFFECT_UNKNOWN},
    };
    for (const Case& c : cases) {
        const keyword_row& k = keyword_row_at(c.row);
        EXPECT_STREQ(k.name, c.name) << c.row;
        EXPECT_EQ(k.token_kind, c.kind) << c.name;
        EXPECT_EQ(k.builtin_op, c.op) << c.name;
        EXPECT_EQ(k.arg_count, c.args) << c.name;
        EXPECT_EQ(k.effect_bits, c.effects) << c.name;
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

TEST(KeywordTable, BuiltinsWithoutArguments) {
    std::set<std::string> none;
    for (int row = 26; row <= 94; ++row)
        if (keyword_row_at(row).arg_count == 0) none.insert(keyword_row_at(row).name);
    EXPECT_EQ(none, (std::set<std::string>{"clear_screen", "get_key", "time", "command_line", "date",
                                           "platform", "version"}));
}

TEST(KeywordTable, SourceBytesStandForRows) {
    struct Case {
        int byte;
        int row;
        const char* name;  // nullptr: no row
    } cases[] = {
        {128, 0, nullptr},         {129, 1, "if"},     {152, 24, "without"}, {153, 0, nullptr},
        {170, 0, nullptr},         {171, 25, "xor"},   {172, 26, "length"},  {234, 88, "system_exec"},
        {235, 0, nullptr},         {255, 0, nullptr},  {65, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyword_byte_row(c.byte), c.row) << c.byte;
        if (c.name) {
            EXPECT_STREQ(keyword_row_at(c.row).name, c.name) << c.byte;
        }
    }
}

}  // namespace
