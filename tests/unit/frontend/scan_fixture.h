// A scratch directory with source files, a symbol table as start-up leaves it
// for the parser, and a small driver that reads a program through the scanner
// the way the parser's top level does: include statements go to IncludeScan,
// the end of a file to IncludePop, with/without words to StringToken. Tokens
// are written as short texts ("v:x", "i:97", "d:0.5", "s:abc", "if", "+=").
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/tables/keyword_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/includes.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/object.h"
#include "tests/unit/frontend/frontend_fixture.h"

class ScanTest : public FrontendTest {
protected:
    ScanTest() : FrontendTest("/tmp/tv-scan-XXXXXX") {}

    void SetUp() override {
        FrontendTest::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 3; ++i) tmp_alloc();
        symbol_t callback = NewEntry("_call_back_", 0, 0, TK_PROC_NAME, 0, 0, 0);
        widen_to_routine(callback);
        InitSymTab();
        compiler.symbols.current_routine = compiler.symbols.toplevel_routine;
    }

    // Makes `text` the main file "main.qvw" (in the scratch directory, shown
    // by its bare name in reports) and reads its first line.
    void open_main(const std::string& text) {
        write("main.qvw", text);
        compiler.source.source_handle = open_for_reading(dir + "/main.qvw");
        ASSERT_GE(compiler.source.source_handle, 3);
        compiler.source.source_file_names.assign(1, "main.qvw");
        compiler.source.active_file = 1;
        read_line();
    }

    // The main file's tokens up to its end.
    std::string tokens(const std::string& text) {
        open_main(text);
        std::string out;
        for (token t = Scanner(); t.kind != TK_EOF; t = Scanner()) append(out, describe(t));
        return out;
    }

    // The whole program with its includes, as the parser's top level reads it.
    // "eof" marks the end of each file; the options trace, type_check and
    // warning are switched as the with and without statements switch them.
    std::string run(const std::string& text) {
        open_main(text);
        std::string out;
        for (;;) {
            token t = Scanner();
            if (t.kind == KW_INCLUDE) {
                IncludeScan();
                append(out, "include");
            } else if (t.kind == KW_WITH || t.kind == KW_WITHOUT) {
                int on = t.kind == KW_WITH;
                std::string word = StringToken();
                if (word == "trace") compiler.options.with_trace = on;
                if (word == "type_check") compiler.options.with_type_check = on;
                if (word == "warning") compiler.options.with_warning = on;
                if (word == "profile") compiler.options.with_profile = on;
                append(out, (on ? "with:" : "without:") + word);
            } else if (t.kind == TK_EOF) {
                append(out, "eof");
                if (!IncludePop()) break;
                read_line();
            } else {
                append(out, describe(t));
            }
        }
        return out;
    }

    static void append(std::string& out, const std::string& item) {
        if (!out.empty()) out += ' ';
        out += item;
    }

    static std::string describe(token t) {
        const char* prefix = nullptr;
        switch (t.kind) {
        case TK_VAR_NAME: prefix = "v:"; break;
        case TK_PROC_NAME: prefix = "p:"; break;
        case TK_FUNC_NAME: prefix = "f:"; break;
        case TK_TYPE_NAME: prefix = "t:"; break;
        case TK_NAMESPACE_NAME: prefix = "ns:"; break;
        case TK_QUAL_VAR_NAME: prefix = "qv:"; break;
        case TK_QUAL_FUNC_NAME: prefix = "qf:"; break;
        case TK_QUAL_PROC_NAME: prefix = "qp:"; break;
        case TK_QUAL_TYPE_NAME: prefix = "qt:"; break;
        case TK_NUMBER_LIT: return number_text(entry_of(t.sym).start_value);
        case TK_STRING_LIT: return "s:" + string_text(entry_of(t.sym).start_value);
        default: break;
        }
        if (prefix) return prefix + entry_of(t.sym).name;
        for (const auto& [kind, text] : OPERATOR_TEXTS)
            if (kind == t.kind) return text;
        for (int row = 1; row <= 25; ++row)
            if (keyword_row_at(row).token_kind == t.kind)
                return std::string(keyword_row_at(row).name) + (t.sym == 0 ? "/0" : "");
        return "kind" + std::to_string(t.kind);
    }

    static std::string number_text(object v) {
        if (is_integer(v)) return "i:" + std::to_string(v);
        char text[40];
        std::snprintf(text, sizeof text, "d:%.17g", double_value(v));
        return text;
    }

    static std::string string_text(object v) {
        std::string text;
        const sequence_block* s = as_sequence(v);
        for (int32_t i = 1; i <= s->length; ++i) {
            int32_t c = elements(s)[i];
            if (c >= 32 && c < 127 && c != ' ') {
                text += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            }
        }
        return text;
    }

    static constexpr std::pair<int32_t, const char*> OPERATOR_TEXTS[] = {
        {TK_LESS, "<"},           {TK_GREATEREQ, ">="},      {TK_EQUALS, "="},
        {TK_NOTEQ, "!="},         {TK_LESSEQ, "<="},         {TK_GREATER, ">"},
        {TK_MINUS, "-"},          {TK_PLUS, "+"},            {TK_MULTIPLY, "*"},
        {TK_DIVIDE, "/"},         {TK_CONCAT, "&"},          {TK_DOTDOT, ".."},
        {TK_PLUS_ASSIGN, "+="},   {TK_MINUS_ASSIGN, "-="},   {TK_TIMES_ASSIGN, "*="},
        {TK_DIVIDE_ASSIGN, "/="}, {TK_CONCAT_ASSIGN, "&="},  {TK_EXCLAMATION, "!"},
        {TK_DOLLAR_SIGN, "$"},    {TK_COLON, ":"},           {TK_LBRACE, "{"},
        {TK_RBRACE, "}"},         {TK_LPAREN, "("},          {TK_RPAREN, ")"},
        {TK_LBRACKET, "["},       {TK_RBRACKET, "]"},        {TK_COMMA, ","},
        {TK_QUESTION, "?"},       {TK_BAD_CHAR, "bad"},      {TK_EOF, "eof"},
    };
};
