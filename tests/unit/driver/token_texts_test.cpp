// The token texts of syntax-error messages.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/tables/keyword_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/symtab.h"

namespace {

TEST(TokenTexts, EachKindFindsItsOwnText) {
    std::set<int32_t> kinds;
    for (const token_text_row& row : token_texts) {
        EXPECT_TRUE(kinds.insert(row.kind).second) << row.text;
        EXPECT_STREQ(find_token_text(row.kind), row.text);
    }
    // A kind without a row has no text (messages say "this ..." for it).
    for (int32_t kind : {TK_PLUS_ASSIGN, TK_CONCAT_ASSIGN, TK_DOLLAR_SIGN, KW_XOR, 0})
        EXPECT_EQ(find_token_text(kind), nullptr) << kind;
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
