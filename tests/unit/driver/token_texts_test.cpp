// The token texts of syntax-error messages.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/tables/keyword_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/symtab.h"

namespace {

TEST(TokenTexts, SixtyRowsAndNoKindTwice) {
    std::set<int32_t> kinds;
    for (const token_text_row& row : token_texts) EXPECT_TRUE(kinds.insert(row.kind).second) << row.text;
    EXPECT_EQ(kinds.size(), 60u);
    EXPECT_EQ(token_texts[0].kind, KW_AND);
    EXPECT_EQ(token_texts[59].kind, TK_QUESTION);
}

TEST(TokenTexts, TextOfAKind) {
    struct Case {
        int32_t kind;
        const char* text;  // nullptr: no row ("this ..." in messages)
    } cases[] = {
        {TK_EQUALS, "'='"},
        {TK_QUESTION, "'?'"},
        {TK_NUMBER_LIT, "a number"},
        {TK_PROC_NAME, "a procedure"},
        {TK_QUAL_PROC_NAME, "a procedure"},
        {TK_VAR_NAME, "a variable"},
        {TK_LINE_END, "end-of-line"},
        {TK_EOF, "the end of file"},
        {TK_DOTDOT, "a slice"},
        {TK_NAMESPACE_NAME, "a namespace qualifier"},
        {TK_PLUS_ASSIGN, nullptr},
        {TK_CONCAT_ASSIGN, nullptr},
        {TK_DOLLAR_SIGN, nullptr},
        {KW_XOR, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        const char* text = find_token_text(c.kind);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.kind;
        else
            EXPECT_STREQ(text, c.text) << c.kind;
    }
}

TEST(TokenTexts, KeywordTextsQuoteTheKeywordsOwnWord) {
    // Both tables name the keyword kinds: where a keyword has a text, the text
    // is its word between single quotes.
    int named = 0;
    for (int row = 1; row <= 25; ++row) {
        const keyword_row& k = keyword_row_at(row);
        const char* text = find_token_text(k.token_kind);
        if (text == nullptr) continue;
        EXPECT_EQ(std::string(text), std::string("'") + k.name + "'") << k.name;
        ++named;
    }
    EXPECT_EQ(named, 24);  // all but xor
}

}  // namespace
