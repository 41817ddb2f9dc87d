// The emitter's rules seen through whole programs: each case is compiled from
// source text as start-up compiles a main file, and the IL of the top level or
// of a routine is compared with its listing (frontend/il_disasm.h), together
// with the line tables the executor names failing lines by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/il_disasm.h"
#include "frontend/includes.h"
#include "frontend/lookup.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "tests/unit/frontend/frontend_fixture.h"

namespace {

// Compiles short source texts and compares the IL listing of the top level or of one routine with
// a golden text, and the line maps with exact tables. Statement tests put a prelude in front of
// the source and compare what the statement adds behind the prelude's own code. The line map tests
// work in word offsets: an entry is the offset in its routine's code at which a source line
// begins, so the expected numbers follow from the lengths of the instructions before it. compile()
// has to run before the listings or maps are read.
class EmitProgram : public CompileTest {
protected:
    EmitProgram() : CompileTest("/tmp/tv-emit-XXXXXX") {}

    static const std::vector<int32_t>& top_map() { return entry_of(compiler.symbols.toplevel_routine).routine().line_map; }
};

// Variables of every type, all assigned first, so that no initialisation check
// appears in the statements compiled after them.
constexpr const char* PRELUDE =
    "integer n, m, x\natom a, b\nobject o, p\nsequence s, q\n"
    "n = 1 m = 2 x = 0 a = 2.5 b = 1 o = 0 p = 0 s = {} q = {}\n";

class EmitStatements : public EmitProgram {
protected:
    // The top-level IL of the statement, after the prelude's assignments.
    std::string statement(const std::string& text) {
        // The baseline is made on the first call in a test and kept for the remaining table rows.
        // RETURNT is cut off because a statement's code goes in before that last instruction.
        if (prelude_listing.empty()) {
            compile(PRELUDE);
            prelude_listing = top();
            prelude_listing.resize(prelude_listing.size() - std::string("RETURNT\n").size());
        }
        compile(std::string(PRELUDE) + text + "\n");
        std::string all = top();
        // Cutting by length is right only while the prelude compiles to the same text with a
        // statement behind it. If it does not, the marked full listing comes back, which matches
        // no golden and shows in the failure message.
        if (all.compare(0, prelude_listing.size(), prelude_listing) != 0) return "PRELUDE CHANGED\n" + all;
        return all.substr(prelude_listing.size());
    }
    std::string prelude_listing;
};

// Labels and temporaries in il count from L1 and t1, because the prelude's assignments use
// neither.
struct Golden {
    const char* source;
    const char* il;
};

TEST_F(EmitStatements, ArithmeticAndAssignment) {
    // An INTEGER_CHECK stays where the value may not be an integer that fits: n + m can overflow
    // and a + 1 can have a fraction, while 3 + 4 is known to be 7 and needs none. The 0 in
    // PLUS1_I, DIV2 and FLOOR_DIV2 fills the operand slot of the constant that the opcode itself
    // implies.
    const Golden table[] = {
        {"x = n + m", "PLUS_I n m x\nINTEGER_CHECK x\nRETURNT\n"},
        {"x = a + 1", "PLUS1_I a 0 x\nINTEGER_CHECK x\nRETURNT\n"},
        {"x = 1 + n", "PLUS1_I n 0 x\nINTEGER_CHECK x\nRETURNT\n"},
        {"x = 3 + 4", "PLUS_I 3 4 x\nRETURNT\n"},
        {"x = length(s)", "LENGTH s x\nRETURNT\n"},
        {"x += 1", "PLUS1_I x 0 x\nINTEGER_CHECK x\nRETURNT\n"},
        {"o = a * 2", "PLUS a a o\nRETURNT\n"},
        {"o = a / 2", "DIV2 a 0 o\nRETURNT\n"},
        {"o = power(a, 2)", "MULTIPLY a a o\nRETURNT\n"},
        {"o = power(2, a)", "POWER 2 a o\nRETURNT\n"},
        {"o = floor(a / b)", "FLOOR_DIV a b o\nRETURNT\n"},
        {"o = floor(a / 2)", "FLOOR_DIV2 a 0 o\nRETURNT\n"},
        {"o = floor(a)", "FLOOR a o\nRETURNT\n"},
        {"o = a + b * n", "MULTIPLY b n t1\nPLUS a t1 o\nRETURNT\n"},
        {"o = -5", "ASSIGN -5 o\nRETURNT\n"},
        {"o = -2.5", "ASSIGN -2.5 o\nRETURNT\n"},
        {"o = -a", "UMINUS a o\nRETURNT\n"},
        {"o = platform()", "ASSIGN 2 o\nRETURNT\n"},
        {"trace(1)", "RETURNT\n"},
        {"x = a", "ASSIGN a x\nINTEGER_CHECK x\nRETURNT\n"},
        {"a = n", "ASSIGN n a\nRETURNT\n"},
    };
    for (const Golden& g : table) EXPECT_EQ(statement(g.source), g.il) << g.source;
}

TEST_F(EmitStatements, BraceListsAndSubscripts) {
    // RIGHT_BRACE_N lists its elements last one first, so {a, b, n} gives 3 n b a. When o is also
    // read on the right of o[1][2] = o[1], LHS_SUBS1_COPY is used and t2 is assigned back to o at
    // the end.
    const Golden table[] = {
        {"o = {1, 2, 3}", "ASSIGN {1,2,3} o\nRETURNT\n"},
        {"o = {}", "ASSIGN {} o\nRETURNT\n"},
        {"o = {a, 2}", "RIGHT_BRACE_2 2 a o\nRETURNT\n"},
        {"o = {a, b, n}", "RIGHT_BRACE_N 3 n b a o\nRETURNT\n"},
        {"o = {1, 2.5}", "RIGHT_BRACE_2 2.5 1 o\nRETURNT\n"},
        {"x = s[n]", "RHS_SUBS_I s n x\nINTEGER_CHECK x\nRETURNT\n"},
        {"s = q[n]", "RHS_SUBS q n s\nSEQUENCE_CHECK s\nRETURNT\n"},
        {"s = o[n]", "RHS_SUBS_CHECK o n s\nSEQUENCE_CHECK s\nRETURNT\n"},
        {"s[n] = a", "ASSIGN_SUBS s n a\nRETURNT\n"},
        {"s[n] = m", "ASSIGN_SUBS_I s n m\nRETURNT\n"},
        {"o[n] = m", "ASSIGN_SUBS_CHECK o n m\nRETURNT\n"},
        {"s[n] += 1", "ASSIGN_OP_SUBS s n t1\nPLUS1 t1 0 t1\nASSIGN_SUBS s n t1\nRETURNT\n"},
        {"o[1][2] = a", "LHS_SUBS1 o 1 t1 t2\nPASSIGN_SUBS t1 2 a\nRETURNT\n"},
        {"o[1][2][3] = a", "LHS_SUBS1 o 1 t1 t2\nLHS_SUBS t1 2 t1 0\nPASSIGN_SUBS t1 3 a\nRETURNT\n"},
        {"o[1][2] = o[1]",
         "LHS_SUBS1_COPY o 1 t1 t2\nRHS_SUBS_CHECK o 1 t3\nPASSIGN_SUBS t1 2 t3\nASSIGN t2 o\nRETURNT\n"},
        {"o = s[n..m]", "RHS_SLICE s n m o\nRETURNT\n"},
        {"o = s[$]", "LENGTH s t1\nRHS_SUBS s t1 o\nRETURNT\n"},
    };
    for (const Golden& g : table) EXPECT_EQ(statement(g.source), g.il) << g.source;
}

TEST_F(EmitStatements, TestsAndLoops) {
    // FOR takes increment, limit, start, routine, loop variable and exit address, in that order,
    // so 1 to 10 by 2 reads 2 10 1. A variable limit such as n is first copied to a temporary, so
    // a change to n in the body cannot move the limit.
    const Golden table[] = {
        {"if a < b then o = 1 end if", "LESS_IFW a b L1\nASSIGN 1 o\nL1:\nRETURNT\n"},
        {"if n < m then o = 1 end if", "LESS_IFW_I n m L1\nASSIGN 1 o\nL1:\nRETURNT\n"},
        {"if s = q then o = 1 end if", "EQUALS_IFW s q L1\nASSIGN 1 o\nL1:\nRETURNT\n"},
        {"if not a then o = 1 end if", "NOT_IFW a L1\nASSIGN 1 o\nL1:\nRETURNT\n"},
        {"if 1 then o = 1 end if", "IF 1 L1\nASSIGN 1 o\nL1:\nRETURNT\n"},
        {"while 1 do exit end while", "L1:\nEXIT L2\nENDWHILE L1\nL2:\nRETURNT\n"},
        {"while 0 do end while", "L1:\nWHILE 0 L2\nENDWHILE L1\nL2:\nRETURNT\n"},
        {"for i = 1 to n do end for",
         "ASSIGN n t1\nFOR_I 1 t1 1 _toplevel_ i L2\nL1:\nENDFOR_INT_UP1 L1 t1 i 1\nL2:\nRETURNT\n"},
        {"for i = 1 to 10 by 2 do end for",
         "FOR_I 2 10 1 _toplevel_ i L2\nL1:\nENDFOR_GENERAL L1 10 i 2\nL2:\nRETURNT\n"},
        {"for i = a to length(s) do end for",
         "LENGTH s t1\nFOR 1 t1 a _toplevel_ i L2\nL1:\nENDFOR_INT_UP1 L1 t1 i 1\nL2:\nRETURNT\n"},
    };
    for (const Golden& g : table) EXPECT_EQ(statement(g.source), g.il) << g.source;
}

TEST_F(EmitProgram, RecursiveCallsPassTheParametersAsTheyAre) {
    compile(
        "function f(object u, object v)\n"
        "  if u then return f(v, u) end if\n"
        "  return f(u, v)\n"
        "end function\n");
    // The swapped call f(v, u) needs no temporaries to protect u and v: the arguments stand in the
    // call as they are.
    EXPECT_EQ(body("f"),
              "IF u L1\n"
              "PROC f v u t1\nRETURNF f t1\n"
              "L1:\n"
              "PROC f u v t1\nRETURNF f t1\n"
              "BADRETURNF\n");
}

TEST_F(EmitProgram, ForLoopLimitAfterACallIsCopiedBesideTheResult) {
    compile(
        "function g(object u) return u end function\n"
        "integer n n = 3\n"
        "for i = g(1) to n do n = i end for\n");
    // t1 holds the result of g(1), the start value, when the limit is copied, so the copy of n has
    // to go to t2. The result of g is not known to be an integer, so the loop uses FOR, and n = i
    // keeps its INTEGER_CHECK.
    EXPECT_EQ(top(),
              "ASSIGN_I 3 n\n"
              "PROC g 1 t1\nASSIGN n t2\nFOR 1 t2 t1 _toplevel_ i L2\n"
              "L1:\nASSIGN i n\nINTEGER_CHECK n\nENDFOR_INT_UP1 L1 t2 i 1\n"
              "L2:\nRETURNT\n");
}

// ---- line tables --------------------------------------------------------------------------------

TEST_F(EmitProgram, EmptyProgramIsOneReturnt) {
    compile("");
    EXPECT_EQ(top(), "RETURNT\n");
    EXPECT_EQ(top_map(), std::vector<int32_t>({LINE_MAP_END}));
}

TEST_F(EmitProgram, TwoStatementsOnOneLineShareOneEntryAndOneStartline) {
    compile("with profile\nobject o, p\n\no = 1 p = 2\n-- comment\n? o\n");
    EXPECT_EQ(top(), "STARTLINE 4\nASSIGN 1 o\nASSIGN 2 p\nSTARTLINE 6\nQPRINT 1 o\nRETURNT\n");
    EXPECT_EQ(top_map(), std::vector<int32_t>({LINE_NO_CODE, LINE_NO_CODE, LINE_NO_CODE, 0,
                                               LINE_NO_CODE, 8, LINE_MAP_END}));
}

TEST_F(EmitProgram, RoutineLinesBeforeItsFirstStatementHaveNoCode) {
    compile("procedure pr()\n\n-- nothing yet\n  ? 1\nend procedure\n");
    symbol_t r = routine_named("pr");
    EXPECT_EQ(entry_of(r).routine().start_line, 1);
    EXPECT_EQ(body("pr"), "QPRINT 1 1\nRETURNP pr\n");
    EXPECT_EQ(entry_of(r).routine().line_map, std::vector<int32_t>({0, LINE_NO_CODE, LINE_NO_CODE, 0, 3, LINE_MAP_END}));
    // The top level saw no statement: its lines are the routine's.
    EXPECT_EQ(top_map(), std::vector<int32_t>({LINE_MAP_END}));
}

TEST_F(EmitProgram, StatementOnTheLineOfEndProcedureGetsItsLineStart) {
    compile(
        "with profile\n"
        "object o\n"
        "o = 1\n"
        "procedure pr()\n"
        "  ? 1\n"
        "end procedure o = 2\n"
        "? o\n");
    EXPECT_EQ(top_map(), std::vector<int32_t>({LINE_NO_CODE, LINE_NO_CODE, 0, LINE_NO_CODE,
                                               LINE_NO_CODE, 5, 10, LINE_MAP_END}));
    EXPECT_EQ(top(), "STARTLINE 3\nASSIGN 1 o\nSTARTLINE 6\nASSIGN 2 o\nSTARTLINE 7\nQPRINT 1 o\nRETURNT\n");
    // The routine's own table ends with its end line.
    symbol_t r = routine_named("pr");
    const std::vector<int32_t>& map = entry_of(r).routine().line_map;
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map.back(), LINE_MAP_END);
}

TEST_F(EmitProgram, TopLevelCodeThatBeginsOnTheLineOfEndProcedure) {
    compile("object o\nprocedure pr()\nend procedure o = 2\n");
    EXPECT_EQ(top(), "ASSIGN 2 o\nRETURNT\n");
    EXPECT_EQ(top_map(), std::vector<int32_t>({LINE_NO_CODE, LINE_NO_CODE, 0, LINE_MAP_END}));
}

}  // namespace
