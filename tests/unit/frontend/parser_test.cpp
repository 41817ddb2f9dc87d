// The parser on whole programs: each case is compiled from source text the way
// the interpreter's start-up compiles a main file, and its IL is compared with
// the listing of frontend/il_disasm.h (variables by name, literals by value,
// temporaries t1, t2, ..., jump targets as labels).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/main_file.h"
#include "driver/tables/opcode_table.h"
#include "driver/startup_sequence.h"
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
#include "runtime/screen.h"
#include "tests/unit/frontend/frontend_fixture.h"

namespace {

// Fixture for the parser tests. Most of them go through in_routine, which wraps a snippet in a
// procedure with parameters of known types, so that a table row needs only the snippet and its own
// instructions. Tests that look at declarations, several routines or top-level code call compile
// themselves and read the result through body and top.
class ParseTest : public CompileTest {
protected:
    ParseTest() : CompileTest("/tmp/tv-parse-XXXXXX") {}

    // `snippet` compiled as the body of a procedure t whose parameters are
    // i, j (integer), a, b (atom), o, p (object) and s, q (sequence): the
    // body's listing without the parameter checks and the final RETURNP.
    std::string in_routine(const std::string& snippet) {
        compile("procedure t(integer i, integer j, atom a, atom b, object o, object p, sequence s, sequence q)\n" +
                snippet + "\nend procedure\n");
        std::string l = body("t");
        // o and p have no line here because an object parameter accepts any value and gets no
        // check. A parameter added to the header with another type needs its check added here, in
        // the order of the parameters.
        const std::string prologue =
            "INTEGER_CHECK i\nINTEGER_CHECK j\nATOM_CHECK a\nATOM_CHECK b\nSEQUENCE_CHECK s\nSEQUENCE_CHECK q\n";
        const std::string end = "RETURNP t\n";
        // The size test keeps the prologue and the final RETURNP from overlapping, and with it the
        // length computed for substr below can't wrap round. A mismatch returns the whole listing
        // under a headline, so the caller's comparison fails and prints what was really compiled.
        if (l.compare(0, prologue.size(), prologue) != 0 || l.size() < prologue.size() + end.size() ||
            l.compare(l.size() - end.size(), end.size(), end) != 0)
            return "UNEXPECTED FRAME\n" + l;
        // Just one RETURNP is cut off, the one made by the end of the procedure. The snippet
        // "return" therefore still gives "RETURNP t\n", although its body holds two of them.
        return l.substr(prologue.size(), l.size() - prologue.size() - end.size());
    }

    // A table of snippets for in_routine and their listings.
    struct golden {
        const char* source;
        const char* il;
    };
    // N is deduced from the array, so a row can be added to a table without touching a count. Each
    // row is a compile of its own, and a failing row doesn't stop the ones after it; the trace
    // names the snippet that failed.
    template <size_t N>
    void expect_in_routine(const golden (&cases)[N]) {
        for (const golden& c : cases) {
            SCOPED_TRACE(c.source);
            EXPECT_EQ(in_routine(c.source), c.il);
        }
    }

    // Writing "struct" in the parameter declares program_case in the surrounding unnamed
    // namespace, which lets the class come before the full definition further down. The method
    // ends the process instead of returning, so it must run in a death-test child.
    [[noreturn]] void compile_and_check(const struct program_case& c);
};


// ---- expressions -------------------------------------------------------------------------------

TEST_F(ParseTest, ExpressionsFollowThePrecedenceLevels) {
    // The rows pin three habits of the emitter besides precedence. The last operation writes
    // straight to o, with no temporary and ASSIGN. A temporary is numbered only for an inner
    // result, as in a + b * i, where t1 holds b * i. Literal lists and negated literals are
    // folded. Operators of one level group to the left: a or b and i is (a or b) and i.
    static const golden cases[] = {
        {"o = a + b * i", "MULTIPLY b i t1\nPLUS a t1 o\n"},
        {"o = a - b - i", "MINUS a b t1\nMINUS t1 i o\n"},
        {"o = (a - b) * i", "MINUS a b t1\nMULTIPLY t1 i o\n"},
        {"o = -a * b", "UMINUS a t1\nMULTIPLY t1 b o\n"},
        {"o = not a = b", "NOT a t1\nEQUALS t1 b o\n"},
        {"o = +a", "ASSIGN a o\n"},
        {"o = a < b = i", "LESS a b t1\nEQUALS t1 i o\n"},
        {"o = a / b", "DIVIDE a b o\n"},
        {"o = a and b", "AND a b o\n"},
        {"o = a or b and i", "OR a b t1\nAND t1 i o\n"},
        {"o = a xor b", "XOR a b o\n"},
        {"o = a & b", "CONCAT a b o\n"},
        // A chain of & is one instruction, its operands last first.
        {"s = s & q & s & q", "CONCAT_N 4 q s q s s\n"},
        {"o = {a, b}", "RIGHT_BRACE_2 b a o\n"},
        {"o = {a, b, i}", "RIGHT_BRACE_N 3 i b a o\n"},
        {"o = {1, 2, 3}", "ASSIGN {1,2,3} o\n"},
        {"o = {}", "ASSIGN {} o\n"},
        {"o = -5", "ASSIGN -5 o\n"},
        {"o = \"ab\"", "ASSIGN \"ab\" o\n"},
        {"o = length(s)", "LENGTH s o\n"},
        {"o = append(s, a)", "APPEND s a o\n"},
        {"o = equal(a and b, 1)", "AND a b t1\nEQUAL t1 1 o\n"},
    };
    expect_in_routine(cases);
}

TEST_F(ParseTest, SubscriptsSlicesAndDollar) {
    // RHS_SUBS is used where the operand is a declared sequence, RHS_SUBS_CHECK where it is an
    // object or an element just fetched. In s[i][$] the fetched element t1 is still needed after
    // its length is taken, so the length gets t2; in s[q[$]] the length is used up by the fetch
    // from q, so t1 serves again.
    static const golden cases[] = {
        {"o = s[i]", "RHS_SUBS s i o\n"},
        {"o = o[i]", "RHS_SUBS_CHECK o i o\n"},
        {"o = s[i][j]", "RHS_SUBS s i t1\nRHS_SUBS_CHECK t1 j o\n"},
        {"o = s[i..j]", "RHS_SLICE s i j o\n"},
        // '$' is the length of the sequence being subscripted.
        {"o = s[i..$]", "LENGTH s t1\nRHS_SLICE s i t1 o\n"},
        {"o = s[i][$]", "RHS_SUBS s i t1\nLENGTH t1 t2\nRHS_SUBS_CHECK t1 t2 o\n"},
        {"o = s[q[$]]", "LENGTH q t1\nRHS_SUBS q t1 t1\nRHS_SUBS s t1 o\n"},
    };
    expect_in_routine(cases);
}

// ---- conditions and short circuits ----------------------------------------------------------------

TEST_F(ParseTest, ConditionsShortCircuit) {
    // With `and`, both tests fail to the same label. With `or`, a true first operand jumps to L1
    // inside the branch, while a false second one goes to L2 behind it. In a and b and i the first
    // pair is finished into t1, which is then both the operand and the temporary of SC1_AND_IF.
    // The _I form of a fused comparison needs two integers: i < j gets it, a < b doesn't.
    static const golden cases[] = {
        // The last pair goes without SC2: the statement tests b itself.
        {"if a and b then o = 1 end if", "SC1_AND_IF a t1 L1\nIF b L1\nASSIGN 1 o\nL1:\n"},
        {"if a or b then o = 1 end if", "SC1_OR_IF a t1 L1\nIF b L2\nL1:\nASSIGN 1 o\nL2:\n"},
        {"while a and b do o = 1 end while",
         "L1:\nSC1_AND_IF a t1 L2\nWHILE b L2\nASSIGN 1 o\nENDWHILE L1\nL2:\n"},
        {"while a or b do o = 1 end while",
         "L1:\nSC1_OR_IF a t1 L2\nWHILE b L3\nL2:\nASSIGN 1 o\nENDWHILE L1\nL3:\n"},
        // Inside parentheses the pair is closed by SC2.
        {"if (a and b) then o = 1 end if", "SC1_AND a t1 L1\nSC2_AND b t1\nL1:\nIF t1 L2\nASSIGN 1 o\nL2:\n"},
        // An inner pair closed by SC2, the outer one tested by the statement.
        {"if a and b and i then o = 1 end if",
         "SC1_AND a t1 L1\nSC2_AND b t1\nL1:\nSC1_AND_IF t1 t1 L2\nIF i L2\nASSIGN 1 o\nL2:\n"},
        // Arguments, brace lists and subscripts are evaluated whole.
        {"if equal(a and b, 1) then o = 1 end if", "AND a b t1\nEQUAL t1 1 t1\nIF t1 L1\nASSIGN 1 o\nL1:\n"},
        {"if s[a and b] then o = 1 end if", "AND a b t1\nRHS_SUBS s t1 t1\nIF t1 L1\nASSIGN 1 o\nL1:\n"},
        // Comparisons fuse with the test.
        {"if a < b then o = 1 end if", "LESS_IFW a b L1\nASSIGN 1 o\nL1:\n"},
        {"if i < j then o = 1 end if", "LESS_IFW_I i j L1\nASSIGN 1 o\nL1:\n"},
        {"if not a then o = 1 end if", "NOT_IFW a L1\nASSIGN 1 o\nL1:\n"},
    };
    expect_in_routine(cases);
}

// A function call as second operand of a condition may never run, which matters only if the call
// does something besides giving a value. The three helpers separate the reasons: noisy prints,
// quiet doesn't, and positive prints too but is a type and stays without a warning.
TEST_F(ParseTest, ShortCircuitWarningOnlyForFunctionsWithEffects) {
    struct {
        const char* condition;
        bool warns;
    } cases[] = {
        {"if a and noisy(1) then end if", true},
        {"while a or noisy(1) do end while", true},
        {"if noisy(1) and a then end if", false},     // runs before any short circuit
        {"if a and quiet(1) then end if", false},     // no effect bits
        {"if a and positive(1) then end if", false},  // a type
        {"o = a and noisy(1)", false},                // not a condition
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        compile(std::string("function noisy(object x)\n puts(1, x)\n return x\nend function\n"
                            "function quiet(object x)\n return x\nend function\n"
                            "type positive(object x)\n puts(1, x)\n return x\nend type\n"
                            "procedure t(atom a, object o)\n") +
                c.condition + "\nend procedure\n");
        // An empty list is compared as well, so a row with warns false also fails on a warning of
        // some other kind.
        std::vector<std::string> expected;
        if (c.warns) expected.push_back("Warning: main.qvw:13 - call to noisy() might be short-circuited\n");
        EXPECT_EQ(compiler.errors.pending_warnings, expected);
    }
}

// ---- assignments ----------------------------------------------------------------------------------

TEST_F(ParseTest, AssignmentForms) {
    // Multiplying by 2 becomes adding the value to itself, and adding 1 becomes PLUS1, whose
    // second operand is a plain 0. With several subscripts LHS_SUBS1 comes first and the later
    // steps work through t1. Its second temporary, t2, stays taken until the statement ends, which
    // is why the element fetched by s[i][j] += a goes to t3.
    static const golden cases[] = {
        {"o = a", "ASSIGN a o\n"},
        {"o += 1", "PLUS1 o 0 o\n"},
        {"o -= a", "MINUS o a o\n"},
        {"o *= 2", "PLUS o o o\n"},
        {"o /= a", "DIVIDE o a o\n"},
        {"o &= s", "CONCAT o s o\n"},
        {"s[i] = a", "ASSIGN_SUBS s i a\n"},
        {"o[i] = a", "ASSIGN_SUBS_CHECK o i a\n"},
        {"s[i] = j", "ASSIGN_SUBS_I s i j\n"},
        // The right side first, then the fetch of the element, the operation and the store.
        {"s[i] += a", "ASSIGN_OP_SUBS s i t1\nPLUS t1 a t1\nASSIGN_SUBS s i t1\n"},
        {"s[i..j] = q", "ASSIGN_SLICE s i j q\n"},
        {"s[i..j] &= q", "ASSIGN_OP_SLICE s i j t1\nCONCAT t1 q t1\nASSIGN_SLICE s i j t1\n"},
        {"s[i][j] = a", "LHS_SUBS1 s i t1 t2\nPASSIGN_SUBS t1 j a\n"},
        {"s[i][j][1] = a", "LHS_SUBS1 s i t1 t2\nLHS_SUBS t1 j t1 0\nPASSIGN_SUBS t1 1 a\n"},
        {"s[i][j] += a", "LHS_SUBS1 s i t1 t2\nPASSIGN_OP_SUBS t1 j t3\nPLUS t3 a t3\nPASSIGN_SUBS t1 j t3\n"},
        {"s[i][j..$] = q", "LHS_SUBS1 s i t1 t2\nPLENGTH t1 t3\nPASSIGN_SLICE t1 j t3 q\n"},
        {"s[i][j..$] *= 2",
         "LHS_SUBS1 s i t1 t2\nPLENGTH t1 t3\nPASSIGN_OP_SLICE t1 j t3 t4\nPLUS t4 t4 t4\nPASSIGN_SLICE t1 j t3 t4\n"},
        // '$' of the first subscript measures the variable, of a later one the element.
        {"s[$][1] = a", "LENGTH s t1\nLHS_SUBS1 s t1 t1 t2\nPASSIGN_SUBS t1 1 a\n"},
        {"s[1][$] = a", "LHS_SUBS1 s 1 t1 t2\nPLENGTH t1 t3\nPASSIGN_SUBS t1 t3 a\n"},
    };
    expect_in_routine(cases);
}

TEST_F(ParseTest, ElementAssignmentCopiesTheTargetWhenTheValueHoldsThePartReplaced) {
    // The copy is needed when the value contains the place being written, because storing s[1]
    // into s[1][2] in place would put a sequence inside itself. The copying form works on a copy
    // kept in t2, and the closing ASSIGN t2 s makes that copy the new value of s. s[1] & 0 is a
    // newly built value, so it can be stored without one.
    static const golden cases[] = {
        {"s[1][2] = s[1]", "LHS_SUBS1_COPY s 1 t1 t2\nRHS_SUBS s 1 t3\nPASSIGN_SUBS t1 2 t3\nASSIGN t2 s\n"},
        {"s[1][2] = s", "LHS_SUBS1_COPY s 1 t1 t2\nPASSIGN_SUBS t1 2 s\nASSIGN t2 s\n"},
        {"s[1][2..3] = s[1][2]",
         "LHS_SUBS1_COPY s 1 t1 t2\nRHS_SUBS s 1 t3\nRHS_SUBS_CHECK t3 2 t3\nPASSIGN_SLICE t1 2 3 t3\nASSIGN t2 s\n"},
        // A part below the element replaced, an expression, one subscript: no copy.
        {"s[1][2] = s[1][2][3]",
         "LHS_SUBS1 s 1 t1 t2\nRHS_SUBS s 1 t3\nRHS_SUBS_CHECK t3 2 t3\nRHS_SUBS_CHECK t3 3 t3\nPASSIGN_SUBS t1 2 t3\n"},
        {"s[1][2] = s[1] & 0", "LHS_SUBS1 s 1 t1 t2\nRHS_SUBS s 1 t3\nCONCAT t3 0 t3\nPASSIGN_SUBS t1 2 t3\n"},
        {"s[1] = s", "ASSIGN_SUBS s 1 s\n"},
    };
    expect_in_routine(cases);
}

// The right side runs after LHS_SUBS1 has already reached into the target. If the called routine
// gives the variable a new value meanwhile, the place held in the temporary no longer belongs to
// it. f assigns x, so x[1][1] = f() needs the copy; z is not assigned by f, and g assigns nothing.
TEST_F(ParseTest, ElementAssignmentCopiesAFileVariableThatACalledRoutineMayAssign) {
    // f assigns x; the copy is made for x, not for the private y.
    compile("sequence x, z\nx = {{1}}\nz = x\n"
            "function f()\n    x = {}\n    return 1\nend function\n"
            "function g()\n    return 1\nend function\n"
            "x[1][1] = f()\nz[1][1] = f()\nx[1][1] = g()\n"
            "procedure p()\n    sequence y\n    y = x\n    y[1][1] = f()\nend procedure\n");
    // The temporary numbers are part of the comparison. After the first element assignment the
    // next ones take t3, t2 and t1, so a change in the order in which temporaries are freed and
    // handed out shows up here even if the code would run the same.
    EXPECT_EQ(top(),
              "RIGHT_BRACE_N 1 {1} x\n"  // (an inner sequence is no integer constant)
              "ASSIGN x z\nSEQUENCE_CHECK z\n"
              "LHS_SUBS1_COPY x 1 t1 t2\nPROC f t3\nPASSIGN_SUBS t1 1 t3\nASSIGN t2 x\n"
              "LHS_SUBS1 z 1 t3 t2\nPROC f t1\nPASSIGN_SUBS t3 1 t1\n"
              "LHS_SUBS1 x 1 t3 t2\nPROC g t1\nPASSIGN_SUBS t3 1 t1\n"
              "RETURNT\n");
    EXPECT_EQ(body("p"),
              "ASSIGN x y\nSEQUENCE_CHECK y\nLHS_SUBS1 y 1 t1 t2\nPROC f t3\nPASSIGN_SUBS t1 1 t3\nRETURNP p\n");
}

// ---- type checks ----------------------------------------------------------------------------------

TEST_F(ParseTest, AssignmentsCheckTheDeclaredType) {
    // A call is the right side throughout because the compiler doesn't know the type of its
    // result, so no check can be dropped. The program is only compiled: s = f() would fail its
    // check if it ran.
    const std::string declarations =
        "function f()\n return 1\nend function\n"
        "type small(integer n)\n return n < 10\nend type\n"
        "type word(sequence w)\n return 1\nend type\n"
        "integer x\natom y\nobject z\nsequence s\nsmall w\nword v\n";
    compile(declarations + "x = f()\ny = f()\nz = f()\ns = f()\nw = f()\nv = f()\n");
    // A variable of type small is checked twice: first as an integer, the type that small's
    // parameter has, then by calling small and testing t1 with TYPE_CHECK. For word no
    // SEQUENCE_CHECK comes before the call.
    EXPECT_EQ(top(),
              "PROC f x\nINTEGER_CHECK x\n"
              "PROC f y\nATOM_CHECK y\n"
              "PROC f z\n"
              "PROC f s\nSEQUENCE_CHECK s\n"
              "PROC f w\nINTEGER_CHECK w\nPROC small w t1\nTYPE_CHECK\n"
              "PROC f v\nPROC word v t1\nTYPE_CHECK\n"
              "RETURNT\n");
    EXPECT_EQ(body("small"), "INTEGER_CHECK n\nLESS n 10 t1\nRETURNF small t1\nBADRETURNF\n");

    // Without the option only the integer and sequence checks remain.
    compile(declarations + "without type_check\nx = f()\ny = f()\ns = f()\nw = f()\nv = f()\n");
    // The option stands after the declarations, so it changes just the assignments. The call to
    // word is gone and a SEQUENCE_CHECK takes its place; small keeps its INTEGER_CHECK. The atom
    // check for y disappears altogether.
    EXPECT_EQ(top(),
              "PROC f x\nINTEGER_CHECK x\n"
              "PROC f y\n"
              "PROC f s\nSEQUENCE_CHECK s\n"
              "PROC f w\nINTEGER_CHECK w\n"
              "PROC f v\nSEQUENCE_CHECK v\n"
              "RETURNT\n");
}

// Each value here has a type known at compile time: an integer literal, a string, the result of
// length, and an integer variable stored into an atom. The last is a plain ASSIGN, since ASSIGN_I
// is for an integer target.
TEST_F(ParseTest, ChecksThatCannotFailAreLeftOut) {
    compile("integer x\nsequence s\natom y\nx = 5\ns = \"ab\"\nx = length(s)\ny = x\n");
    EXPECT_EQ(top(), "ASSIGN_I 5 x\nASSIGN \"ab\" s\nLENGTH s x\nASSIGN x y\nRETURNT\n");
}

// ---- statements ------------------------------------------------------------------------------------

TEST_F(ParseTest, IfStatements) {
    // A failed test jumps to the next elsif or else, and a branch with something after it closes
    // with ELSE to the end of the whole statement. That ELSE is emitted even when the branch is
    // empty. The last branch needs none, because it runs straight into the code that follows.
    static const golden cases[] = {
        {"if a then o = 1 end if", "IF a L1\nASSIGN 1 o\nL1:\n"},
        {"if a then o = 1 else o = 2 end if", "IF a L1\nASSIGN 1 o\nELSE L2\nL1:\nASSIGN 2 o\nL2:\n"},
        {"if a then o = 1 elsif b then o = 2 else o = 3 end if",
         "IF a L1\nASSIGN 1 o\nELSE L3\nL1:\nIF b L2\nASSIGN 2 o\nELSE L3\nL2:\nASSIGN 3 o\nL3:\n"},
        {"if a then elsif b then end if", "IF a L1\nELSE L2\nL1:\nIF b L2\nL2:\n"},
        // A jump that lands on an ELSE goes on to that ELSE's target.
        {"if a then if b then o = 1 end if else o = 2 end if",
         "IF a L1\nIF b L2\nASSIGN 1 o\nELSE L2\nL1:\nASSIGN 2 o\nL2:\n"},
        // An if never drops its test, even for a constant condition.
        {"if 1 then o = 1 end if", "IF 1 L1\nASSIGN 1 o\nL1:\n"},
        // With `and` the first test jumps to the elsif; with `or` into the branch.
        {"if a and b then o = 1 elsif i then o = 2 end if",
         "SC1_AND_IF a t1 L1\nIF b L1\nASSIGN 1 o\nELSE L2\nL1:\nIF i L2\nASSIGN 2 o\nL2:\n"},
        {"if a or b then o = 1 elsif i then o = 2 end if",
         "SC1_OR_IF a t1 L1\nIF b L2\nL1:\nASSIGN 1 o\nELSE L3\nL2:\nIF i L3\nASSIGN 2 o\nL3:\n"},
    };
    expect_in_routine(cases);
}

TEST_F(ParseTest, WhileLoops) {
    // The label of the loop is in front of the condition, so ENDWHILE and continue both lead to a
    // new test. The sum i + 1 is not taken to be an integer although both operands are, hence the
    // INTEGER_CHECK after PLUS1_I. Only a true constant loses its test; while 0 keeps it.
    static const golden cases[] = {
        {"while i < 10 do i += 1 end while",
         "L1:\nLESS_IFW_I i 10 L2\nPLUS1_I i 0 i\nINTEGER_CHECK i\nENDWHILE L1\nL2:\n"},
        // A constant true condition has no test; exit goes past the loop.
        {"while 1 do exit end while", "L1:\nEXIT L2\nENDWHILE L1\nL2:\n"},
        {"while 0 do end while", "L1:\nWHILE 0 L2\nENDWHILE L1\nL2:\n"},
        // A jump to the loop's end goes straight to the condition.
        {"while a do if b then exit end if end while", "L1:\nWHILE a L2\nIF b L1\nEXIT L2\nENDWHILE L1\nL2:\n"},
        // continue goes to the condition, not to the body.
        {"while a do if b then continue end if o = 1 end while",
         "L1:\nWHILE a L3\nIF b L2\nENDWHILE L1\nL2:\nASSIGN 1 o\nENDWHILE L1\nL3:\n"},
    };
    expect_in_routine(cases);
}

TEST_F(ParseTest, ForLoops) {
    // The operands of FOR are increment, limit, start, enclosing routine, variable and exit label.
    // A limit that is a variable is first copied to a temporary, so assigning b inside the loop
    // can't move the end; the start is read once and needs no copy. An ENDFOR that finds the loop
    // finished falls through, so the one emitted for continue is followed by an EXIT past the
    // loop.
    static const golden cases[] = {
        {"for k = 1 to 10 do o = k end for", "FOR_I 1 10 1 t k L2\nL1:\nASSIGN k o\nENDFOR_INT_UP1 L1 10 k 1\nL2:\n"},
        {"for k = a to b by 2 do end for", "ASSIGN b t1\nFOR 2 t1 a t k L2\nL1:\nENDFOR_GENERAL L1 t1 k 2\nL2:\n"},
        {"for k = 1 to length(s) do end for",
         "LENGTH s t1\nFOR_I 1 t1 1 t k L2\nL1:\nENDFOR_INT_UP1 L1 t1 k 1\nL2:\n"},
        // continue steps the variable with ENDFOR_GENERAL even where the end uses ENDFOR_INT_UP1.
        {"for k = 1 to 3 do if k = 2 then continue end if o = k end for",
         "FOR_I 1 3 1 t k L3\nL1:\nEQUALS_IFW_I k 2 L2\nENDFOR_GENERAL L1 3 k 1\nEXIT L3\nL2:\nASSIGN k o\n"
         "ENDFOR_INT_UP1 L1 3 k 1\nL3:\n"},
        {"for k = 1 to 3 do exit end for", "FOR_I 1 3 1 t k L2\nL1:\nEXIT L2\nENDFOR_INT_UP1 L1 3 k 1\nL2:\n"},
        // Nested loops: continue and exit belong to the innermost.
        {"for k = 1 to 2 do for m = 1 to 3 do continue end for end for",
         "FOR_I 1 2 1 t k L4\nL1:\nFOR_I 1 3 1 t m L3\nL2:\nENDFOR_GENERAL L2 3 m 1\nEXIT L3\n"
         "ENDFOR_INT_UP1 L2 3 m 1\nL3:\nENDFOR_INT_UP1 L1 2 k 1\nL4:\n"},
    };
    expect_in_routine(cases);
}

// Both ENDFOR_GENERAL instructions read t1 and t2, the second one after the whole body. The
// length(s) in the body must therefore get t3: in t1 it would replace the limit and the loop would
// stop at the wrong count.
TEST_F(ParseTest, ContinueKeepsTheLoopLimitAndIncrementHeld) {
    // After continue, the temporaries of the loop's limit and increment must
    // not be given to the body's later results.
    EXPECT_EQ(in_routine("for k = 1 to length(s) by length(q) do\n"
                         "    if k = 2 then continue end if\n"
                         "    o = k + 1\n"
                         "    o = {o, length(s)}\n"
                         "end for"),
              "LENGTH s t1\nLENGTH q t2\nFOR_I t2 t1 1 t k L3\nL1:\nEQUALS_IFW_I k 2 L2\n"
              "ENDFOR_GENERAL L1 t1 k t2\nEXIT L3\nL2:\nPLUS1 k 0 o\nLENGTH s t3\nRIGHT_BRACE_2 t3 o o\n"
              "ENDFOR_GENERAL L1 t1 k t2\nL3:\n");
}

TEST_F(ParseTest, CallsPrintAndReturn) {
    // A question mark prints to file number 1, which becomes an explicit operand of QPRINT.
    // platform() is known at compile time and leaves just its value, so this row depends on the
    // platform the fixture sets.
    static const golden cases[] = {
        {"puts(1, s)", "PUTS 1 s\n"},
        {"? a", "QPRINT 1 a\n"},
        {"printf(1, s, {a})", "RIGHT_BRACE_N 1 a t1\nPRINTF 1 s t1\n"},
        {"clear_screen()", "CLEAR_SCREEN\n"},
        {"o = time()", "TIME o\n"},
        {"o = platform()", "ASSIGN 2 o\n"},
        {"return", "RETURNP t\n"},
    };
    expect_in_routine(cases);
}

// ---- routines ---------------------------------------------------------------------------------------

TEST_F(ParseTest, RoutinesCheckTheirParametersAndEndWithTheirReturn) {
    // The caller passes arguments unchecked, as the PROC line below shows; each routine checks its
    // own parameters on entry. That holds for types as well as for procedures and functions.
    compile("procedure p(integer n, sequence s, object x, atom y)\nend procedure\n"
            "function f(integer n)\n    return n * 2\nend function\n"
            "type t(object x)\n    return 1\nend type\n"
            "p(1, \"a\", 2, 3)\n? f(2)\n");
    EXPECT_EQ(body("p"), "INTEGER_CHECK n\nSEQUENCE_CHECK s\nATOM_CHECK y\nRETURNP p\n");
    // A function that ends in a return still ends with BADRETURNF.
    EXPECT_EQ(body("f"), "INTEGER_CHECK n\nPLUS n n t1\nRETURNF f t1\nBADRETURNF\n");
    EXPECT_EQ(body("t"), "RETURNF t 1\nBADRETURNF\n");
    EXPECT_EQ(top(), "PROC p 1 \"a\" 2 3\nPROC f 2 t1\nQPRINT 1 t1\nRETURNT\n");

    const symtab_entry& p = entry_of(routine_named("p"));
    EXPECT_EQ(p.scope, SCOPE_FILE);
    EXPECT_EQ(p.token_kind, TK_PROC_NAME);
    EXPECT_EQ(p.arg_count, 4);
    EXPECT_EQ(p.routine().start_line, 1);
    EXPECT_EQ(p.routine().builtin_op, 0);
    EXPECT_EQ(p.routine().line_map, (std::vector<int32_t>{0, 6, LINE_MAP_END}));
    EXPECT_EQ(entry_of(routine_named("f")).token_kind, TK_FUNC_NAME);
    EXPECT_EQ(entry_of(routine_named("f")).routine().start_line, 3);
    EXPECT_EQ(entry_of(routine_named("t")).token_kind, TK_TYPE_NAME);
    // Parameters follow their routine, numbered from 0, and are not reported as unused.
    symbol_t first = p.chain_next;
    // The routine's chain_next leads to its first parameter and each parameter's to the following
    // one. That p uses none of its four parameters brings no warning, as the empty list at the end
    // shows.
    EXPECT_EQ(entry_of(first).name, "n");
    EXPECT_EQ(entry_of(first).private_index, 0);
    EXPECT_EQ(entry_of(entry_of(first).chain_next).private_index, 1);
    EXPECT_TRUE(compiler.errors.pending_warnings.empty());
}

TEST_F(ParseTest, GlobalRoutinesAndDeclarations) {
    // The declared names are global but used in this same file. By the time g = c is compiled, c
    // has been assigned an integer, so the store into the integer g needs no check.
    compile("global procedure p()\nend procedure\nglobal integer g\nglobal constant c = 3\ng = c\n");
    EXPECT_EQ(entry_of(routine_named("p")).scope, SCOPE_GLOBAL);
    EXPECT_EQ(entry_of(symbol_named("g")).scope, SCOPE_GLOBAL);
    EXPECT_EQ(entry_of(symbol_named("g")).storage, STORAGE_VARIABLE);
    EXPECT_EQ(entry_of(symbol_named("c")).scope, SCOPE_GLOBAL);
    EXPECT_EQ(entry_of(symbol_named("c")).storage, STORAGE_CONSTANT);
    EXPECT_EQ(entry_of(symbol_named("c")).start_value, 3);  // known for folding
    // The constant is no known integer until its value is in: ASSIGN, then ASSIGN_I.
    EXPECT_EQ(top(), "ASSIGN 3 c\nASSIGN_I c g\nRETURNT\n");
}

TEST_F(ParseTest, RecursiveCallsPassTheParametersOnAsTheyAre) {
    // The two parameters change places in the call, yet PROC names them directly, without
    // temporaries to save them first. Whatever runs PROC has to read both values before it
    // overwrites either.
    compile("function f(integer a, integer b)\n    if a then\n        return f(b, a)\n    end if\n    return 0\nend function\n");
    EXPECT_EQ(body("f"), "INTEGER_CHECK a\nINTEGER_CHECK b\nIF a L1\nPROC f b a t1\nRETURNF f t1\n"
                         "L1:\nRETURNF f 0\nBADRETURNF\n");
}

TEST_F(ParseTest, RoutineEffectBitsCollectAssignmentsCallsAndOutput) {
    // Each routine calls only routines defined above it, whose bits are already complete, so the
    // bit for x can travel from p through q and f to s. The private y in s adds nothing. The
    // comparisons are for equality, so a stray extra bit fails too.
    compile("integer x\nprocedure p()\n    x = 1\nend procedure\nprocedure q()\n    p()\nend procedure\n"
            "procedure r()\n    ? 1\nend procedure\nfunction f()\n    q()\n    return 1\nend function\n"
            "procedure s()\n    integer y\n    y = f()\nend procedure\n");
    // Variables share 29 bits by their symbol number: numbers 130 and 159 both give bit 14. A set
    // bit therefore means that this variable or another with the same remainder may be assigned; a
    // clear bit means that none of them is.
    const int32_t bit = 1 << (symbol_named("x") % 29);
    EXPECT_EQ(entry_of(routine_named("p")).routine().effect_bits, bit);
    EXPECT_EQ(entry_of(routine_named("q")).routine().effect_bits, bit);
    EXPECT_EQ(entry_of(routine_named("r")).routine().effect_bits, EFFECT_OUTSIDE);
    EXPECT_EQ(entry_of(routine_named("f")).routine().effect_bits, bit);
    EXPECT_EQ(entry_of(routine_named("s")).routine().effect_bits, bit);
}

// An inner declaration must get a new symbol entry and never write into the one it hides. If the
// parameter called length reused the built-in's entry, the later length(s) at the top level would
// no longer compile to LENGTH.
TEST_F(ParseTest, NamesOfBuiltinsAndOtherFilesGlobalsGetEntriesOfTheirOwn) {
    // A parameter, a private and loop variables named like built-ins hide
    // them only while they are in scope; the built-ins stay intact.
    compile("procedure p(integer length, object puts)\n    sequence find\n    find = {length}\n"
            "    for append = 1 to 2 do ? append end for\nend procedure\n"
            "for length = 1 to 3 do ? length end for\n"
            "sequence s\ns = \"ab\"\n? length(s)\n? find(1, s)\n? append(s, 1)\n");
    for (const char* name : {"length", "find", "append", "puts"}) {
        SCOPED_TRACE(name);
        token t = keyfind(name, -1);
        EXPECT_EQ(entry_of(t.sym).scope, SCOPE_BUILTIN);
        // Built-in symbols have numbers below 100. The searches further down begin at 100 and so
        // pass over them.
        EXPECT_LT(t.sym, 100);
    }
    EXPECT_EQ(entry_of(keyfind("length", -1).sym).arg_count, 1);
    EXPECT_EQ(body("p"),
              "INTEGER_CHECK length\nRIGHT_BRACE_N 1 length find\nFOR_I 1 2 1 p append L2\nL1:\nQPRINT 1 append\n"
              "ENDFOR_INT_UP1 L1 2 append 1\nL2:\nRETURNP p\n");
    // Here length is first a loop variable, printed by value, and after the loop the built-in
    // again. The fourth operand of FOR_I is _toplevel_, the routine that holds code outside any
    // other.
    EXPECT_EQ(top(),
              "FOR_I 1 3 1 _toplevel_ length L2\nL1:\nQPRINT 1 length\nENDFOR_INT_UP1 L1 3 length 1\nL2:\n"
              "ASSIGN \"ab\" s\nLENGTH s t1\nQPRINT 1 t1\nFIND 1 s t1\nQPRINT 1 t1\nAPPEND s 1 t1\nQPRINT 1 t1\n"
              "RETURNT\n");

    // The same for another file's global.
    write("lib.e", "global integer g\ng = 7\n");
    compile("include lib.e\nprocedure p(integer g)\n    ? g\nend procedure\nfor g = 1 to 2 do end for\n? g\n");
    token g = keyfind("g", -1);
    EXPECT_EQ(entry_of(g.sym).scope, SCOPE_GLOBAL);
    // Files are numbered in the order they are read: the main file is 1 and lib.e is 2. So the
    // last g is the included one, not the parameter or the loop variable of the main file.
    EXPECT_EQ(entry_of(g.sym).decl_file, 2);
    EXPECT_EQ(top(), "ASSIGN_I 7 g\nFOR_I 1 2 1 _toplevel_ g L2\nL1:\nENDFOR_INT_UP1 L1 2 g 1\nL2:\nQPRINT 1 g\nRETURNT\n");
}

TEST_F(ParseTest, RedefiningABuiltinWarnsAndTheNameMeansTheNewRoutine) {
    compile("function length(object x)\n    return 0\nend function\n? length(5)\n");
    EXPECT_EQ(top(), "PROC length 5 t1\nQPRINT 1 t1\nRETURNT\n");
    // Just the built-in's redefinition is reported. Hiding a global from an include file, tried
    // next, leaves the warning list empty.
    EXPECT_EQ(compiler.errors.pending_warnings, std::vector<std::string>{"Warning: built-in routine length() redefined\n"});

    // Another file's global routine is hidden silently, and stays intact.
    write("lib.e", "global procedure p()\nend procedure\n");
    compile("include lib.e\nprocedure p()\n    ? 1\nend procedure\np()\n");
    symbol_t mine = routine_named("p");
    EXPECT_EQ(entry_of(mine).decl_file, 1);
    EXPECT_EQ(body("p"), "QPRINT 1 1\nRETURNP p\n");
    EXPECT_EQ(top(), "PROC p\nRETURNT\n");
    // Both procedures are listed as "p", so the listing can't tell which one is called. The word
    // after the PROC opcode is the symbol number, and that settles it.
    EXPECT_EQ(entry_of(compiler.symbols.toplevel_routine).il_code[1], mine);
    EXPECT_TRUE(compiler.errors.pending_warnings.empty());
    symbol_t theirs = 0;
    // The include file is compiled first, so its p has a smaller number than the main file's and
    // the search can stop there.
    for (symbol_t s = 100; s < mine; ++s)
        if (entry_of(s).is_routine() && entry_of(s).name == "p") theirs = s;
    ASSERT_NE(theirs, 0);
    EXPECT_EQ(entry_of(theirs).scope, SCOPE_GLOBAL);
    // An untouched empty procedure is two words, RETURNP and its own symbol. If the second p had
    // been compiled into this entry, its QPRINT would show up here.
    EXPECT_EQ(entry_of(theirs).il_code, (std::vector<int32_t>{RETURNP, theirs}));
}

// ---- the top level ----------------------------------------------------------------------------------

TEST_F(ParseTest, TopLevelCodeAndLineMaps) {
    compile("");
    EXPECT_EQ(top(), "RETURNT\n");
    // The closing RETURNT belongs to no source line, so an empty program has no entry but the end
    // mark.
    EXPECT_EQ(entry_of(compiler.symbols.toplevel_routine).routine().line_map, (std::vector<int32_t>{LINE_MAP_END}));

    compile("integer x\nx = 1\nprocedure p()\n\n    x = 2  x = 3\nend procedure\nx = 4\n");
    EXPECT_EQ(top(), "ASSIGN_I 1 x\nASSIGN_I 4 x\nRETURNT\n");
    EXPECT_EQ(entry_of(compiler.symbols.toplevel_routine).routine().line_map,
              (std::vector<int32_t>{-1, 0, -1, -1, -1, -1, 3, LINE_MAP_END}));
    EXPECT_EQ(entry_of(routine_named("p")).routine().line_map, (std::vector<int32_t>{0, -1, 0, 6, LINE_MAP_END}));
    // The executor starts in the top-level code.
    EXPECT_EQ(compiler.emitter.active_il, entry_of(compiler.symbols.toplevel_routine).il_code);
}

TEST_F(ParseTest, AStatementOnTheLineThatEndsARoutineGetsItsLineStart) {
    compile("integer x\nprocedure p()\n    x = 1\nend procedure x = 2\n");
    EXPECT_EQ(entry_of(compiler.symbols.toplevel_routine).routine().line_map,
              (std::vector<int32_t>{-1, -1, -1, 0, LINE_MAP_END}));
}

TEST_F(ParseTest, ConstantsTakeTheirValueAndDoNotSeeThemselves) {
    // c is known to be 5, yet the value of d is still computed from the variable c, with the
    // doubling turned into an addition. start_value is kept beside the code and doesn't replace
    // the assignment.
    compile("constant c = 5, d = c * 2\n? c\n");
    EXPECT_EQ(top(), "ASSIGN 5 c\nPLUS c c d\nQPRINT 1 c\nRETURNT\n");
    EXPECT_EQ(entry_of(symbol_named("c")).start_value, 5);
    EXPECT_EQ(entry_of(symbol_named("c")).usage & WAS_WRITTEN, WAS_WRITTEN);

    // A constant of another file's name in its own value means that name.
    write("lib.e", "global constant c = 1\n");
    compile("include lib.e\nconstant c = c + 1\n");
    // The two names in PLUS1 are different symbols. The operand is lib.e's constant, and the
    // result goes to the one being declared, which becomes visible only after its value has been
    // parsed.
    EXPECT_EQ(top(), "ASSIGN 1 c\nPLUS1 c 0 c\nRETURNT\n");
}

TEST_F(ParseTest, ALoopVariableEndsWithItsLoop) {
    // Declaring k again is allowed because the loop variable has left its scope. Its entry stays
    // in the table, since the emitted code still refers to it by number.
    compile("for k = 1 to 2 do end for\ninteger k\nk = 3\n");
    EXPECT_EQ(top(), "FOR_I 1 2 1 _toplevel_ k L2\nL1:\nENDFOR_INT_UP1 L1 2 k 1\nL2:\nASSIGN_I 3 k\nRETURNT\n");
    symbol_t loop = 0;
    // Symbol numbers start at 1, so the size of the table is itself a valid number. has_name is
    // asked first because some entries have no name to compare.
    for (symbol_t s = 100; s <= compiler.symbols.symbol_table.size(); ++s)
        if (entry_of(s).has_name() && entry_of(s).name == "k" && entry_of(s).scope == SCOPE_TOPLEVEL_LOOP) loop = s;
    ASSERT_NE(loop, 0);
    EXPECT_EQ(entry_of(loop).usage, WAS_READ | WAS_WRITTEN);
    // Integer bounds make the loop an FOR_I, and the variable is then typed as integer. That lets
    // later comparisons and assignments with it use the integer forms.
    EXPECT_EQ(entry_of(loop).declared_type, compiler.symbols.integer_type_sym);  // FOR_I
    EXPECT_NE(keyfind("k", -1).sym, loop);
}

TEST_F(ParseTest, NamespacesReachTheGlobalsOfTheirFile) {
    write("lib.e", "global integer v\nv = 1\nglobal function f(integer n)\n    return n\nend function\n"
                   "global procedure p()\nend procedure\n");
    // The qualifier is resolved while parsing and leaves no trace in the IL: lib:v reads and
    // assigns the same variable that the file itself calls v.
    compile("include lib.e as lib\n? lib:v\n? lib:f(2)\nlib:p()\nlib:v = 3\n");
    EXPECT_EQ(top(), "ASSIGN_I 1 v\nQPRINT 1 v\nPROC f 2 t1\nQPRINT 1 t1\nPROC p\nASSIGN_I 3 v\nRETURNT\n");
}

// ---- options ---------------------------------------------------------------------------------------------

TEST_F(ParseTest, TraceEmitsLineStartsAndVariableDisplays) {
    compile("with trace\ninteger x\nx = 1\nprocedure p(integer n)\n    x = n\nend procedure\np(2)\n"
            "for k = 1 to 2 do end for\ntrace(1)\nwithout trace\ntrace(1)\nx = 2\n");
    EXPECT_EQ(top(), "STARTLINE 3\nASSIGN_I 1 x\nDISPLAY_VAR x\n"
                     "STARTLINE 7\nPROC p 2\nUPDATE_GLOBALS\n"
                     // (one STARTLINE per line: the loop's end is on the same line)
                     "STARTLINE 8\nFOR_I 1 2 1 _toplevel_ k L2\nL1:\nDISPLAY_VAR k\n"
                     "ENDFOR_INT_UP1 L1 2 k 1\nL2:\nERASE_SYMBOL k\n"
                     "STARTLINE 9\nTRACE 1\nASSIGN_I 2 x\nRETURNT\n");
    EXPECT_EQ(body("p"), "INTEGER_CHECK n\nERASE_PRIVATE_NAMES p\nDISPLAY_VAR n\nUPDATE_GLOBALS\n"
                         "STARTLINE 5\nASSIGN_I n x\nDISPLAY_VAR x\nSTARTLINE 6\nERASE_PRIVATE_NAMES p\nRETURNP p\n");
}

TEST_F(ParseTest, ProfileEmitsLineStarts) {
    compile("integer x\nwith profile\nx = 1\nwithout profile\nx = 2\n");
    EXPECT_EQ(top(), "STARTLINE 3\nASSIGN_I 1 x\nASSIGN_I 2 x\nRETURNT\n");
    // profile_used records that profiling was on at some point. It stays 1 although the program
    // turned the option off again before its last statement.
    EXPECT_EQ(compiler.profile_used, 1);
}

TEST_F(ParseTest, ProfileTimeInTheDosBuild) {
    // The platform has to be set before the compiles below, which accept or refuse profile_time by
    // it.
    set_platform(Build::dos);
    compile("with profile_time 100\n");
    EXPECT_EQ(compiler.options.with_profile_time, 1);
    EXPECT_EQ(compiler.profile_time_used, 1);
    EXPECT_EQ(compiler.options.profile_sample_size, 100);
    compile("with profile_time 10.0\n");  // an integral double counts as an integer
    EXPECT_EQ(compiler.options.profile_sample_size, 10);
    // The sample size may be left out. The word on the next line is then an ordinary statement and
    // must not be taken for the number.
    compile("with profile_time\ninteger x\n");
    EXPECT_EQ(compiler.options.with_profile_time, 1);
    // profile after profile_time is refused with a warning.
    compile("with profile_time\nwith profile\n");
    EXPECT_EQ(compiler.options.with_profile, 0);
    EXPECT_EQ(compiler.errors.pending_warnings, std::vector<std::string>{"Warning: can't mix profile and profile_time\n"});
}

TEST_F(ParseTest, OptionsSetInAnIncludeFileEndWithIt) {
    write("lib.e", "without type_check\nwith trace\natom y\ny = 1.5\n");
    compile("include lib.e\natom z\nz = 2.5\n");
    EXPECT_EQ(top(), "STARTLINE 5\nASSIGN 1.5 y\nDISPLAY_VAR y\nASSIGN 2.5 z\nRETURNT\n");
    EXPECT_EQ(compiler.options.with_type_check, 1);
    EXPECT_EQ(compiler.options.with_trace, 0);
}

// ---- initialisation checks --------------------------------------------------------------------------------

TEST_F(ParseTest, InitialisationChecks) {
    // The parser leaves a check out when every way to that point has already passed a check of the
    // variable or an assignment to it. At the end of a branch, a loop body or a skippable operand
    // it has to forget what was learned inside, or a later read would go unchecked on the path
    // that skipped it.
    static const golden cases[] = {
        // One check, at the first read; an assignment makes it known.
        {"object y\n? y\n? y", "PRIVATE_INIT_CHECK y\nQPRINT 1 y\nQPRINT 1 y\n"},
        {"object y\ny = 1\n? y\n? y", "ASSIGN 1 y\nQPRINT 1 y\nQPRINT 1 y\n"},
        {"object y\ny += 1", "PRIVATE_INIT_CHECK y\nPLUS1 y 0 y\n"},
        {"sequence y\ny[1] = 2", "PRIVATE_INIT_CHECK y\nASSIGN_SUBS_I y 1 2\n"},
        {"object y\ny = y", "PRIVATE_INIT_CHECK y\nASSIGN y y\n"},
        // Parameters and loop variables have their values.
        {"? a\nfor k = 1 to 2 do ? k end for",
         "QPRINT 1 a\nFOR_I 1 2 1 t k L2\nL1:\nQPRINT 1 k\nENDFOR_INT_UP1 L1 2 k 1\nL2:\n"},
        // What a branch or loop body assigns is not known after it.
        {"object y\nif a then y = 1 end if\n? y\n? y",
         "IF a L1\nASSIGN 1 y\nL1:\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\nQPRINT 1 y\n"},
        {"object y\nwhile a do y = 1 end while\n? y",
         "L1:\nWHILE a L2\nASSIGN 1 y\nENDWHILE L1\nL2:\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\n"},
        // What the first condition reads is known in the whole statement and after it.
        {"object y\nif y then ? y else ? y end if\n? y",
         "PRIVATE_INIT_CHECK y\nIF y L1\nQPRINT 1 y\nELSE L2\nL1:\nQPRINT 1 y\nL2:\nQPRINT 1 y\n"},
        // An elsif condition runs only when the conditions before it failed:
        // what it reads is known in its branch only.
        {"object y\nif a then elsif y then ? y else ? y end if\n? y",
         "IF a L1\nELSE L3\nL1:\nPRIVATE_INIT_CHECK y\nIF y L2\nQPRINT 1 y\nELSE L3\nL2:\n"
         "PRIVATE_INIT_CHECK y\nQPRINT 1 y\nL3:\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\n"},
        // What a short circuit may skip is not known, not even in the branch
        // (an `or` enters it without the second operand).
        {"object y\nif a and y then ? y end if\n? y",
         "SC1_AND_IF a t1 L1\nPRIVATE_INIT_CHECK y\nIF y L1\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\nL1:\n"
         "PRIVATE_INIT_CHECK y\nQPRINT 1 y\n"},
        {"object y\nif a or equal(y, 1) then ? y end if\n? y",
         "SC1_OR_IF a t1 L1\nPRIVATE_INIT_CHECK y\nEQUAL y 1 t2\nIF t2 L2\nL1:\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\nL2:\n"
         "PRIVATE_INIT_CHECK y\nQPRINT 1 y\n"},
        {"object y\nwhile a and s[y] do ? y end while\n? y",
         "L1:\nSC1_AND_IF a t1 L2\nPRIVATE_INIT_CHECK y\nRHS_SUBS s y t2\nWHILE t2 L2\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\n"
         "ENDWHILE L1\nL2:\nPRIVATE_INIT_CHECK y\nQPRINT 1 y\n"},
        // Before the first short circuit everything runs.
        {"object y\nif equal(y, 1) and a then end if\n? y",
         "PRIVATE_INIT_CHECK y\nEQUAL y 1 t1\nSC1_AND_IF t1 t1 L1\nIF a L1\nL1:\nQPRINT 1 y\n"},
    };
    expect_in_routine(cases);
}

TEST_F(ParseTest, FileVariablesAssignedAtTheTopLevelStayKnown) {
    // Top-level code runs in source order, so a routine defined below x = 1 can't be called before
    // that assignment. A routine defined above it could be, and keeps its check.
    compile("integer x\nprocedure before()\n    ? x\nend procedure\nx = 1\n"
            "procedure after()\n    ? x\nend procedure\n? x\n");
    EXPECT_EQ(body("before"), "GLOBAL_INIT_CHECK x\nQPRINT 1 x\nRETURNP before\n");
    EXPECT_EQ(body("after"), "QPRINT 1 x\nRETURNP after\n");
    EXPECT_EQ(top(), "ASSIGN_I 1 x\nQPRINT 1 x\nRETURNT\n");
}

// ---- warnings -----------------------------------------------------------------------------------------------

TEST_F(ParseTest, UnreachableStatementWarnings) {
    struct {
        const char* body;
        const char* warning;
    } cases[] = {
        {"return\n? 1", "Warning: main.qvw:3 - statement after return will never be executed\n"},
        {"while 1 do\nexit\n? 1\nend while", "Warning: main.qvw:4 - statement after exit will never be executed\n"},
        {"abort(1)\n? 1", "Warning: main.qvw:3 - statement after abort() will never be executed\n"},
        {"if 1 then return else return end if", nullptr},
        {"if 1 then return elsif 2 then return end if", nullptr},
        {"while 1 do continue\n? 1\nend while", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        compile(std::string("procedure p()\n") + c.body + "\nend procedure\n");
        std::vector<std::string> expected;
        if (c.warning) expected.push_back(c.warning);
        EXPECT_EQ(compiler.errors.pending_warnings, expected);
    }
}

// ---- the parser's own services -------------------------------------------------------------------------------

TEST_F(ParseTest, OnePushedBackTokenAtATime) {
    // The parser has room for one token pushed back. The second UngetToken replaces the first, so
    // the comma is lost and the fetch after the parenthesis reads from the source again. Code that
    // needs to look further ahead can't do it by pushing two tokens back.
    start_compile("y\n");
    UngetToken({TK_COMMA, 0});
    UngetToken({TK_RPAREN, 0});
    EXPECT_EQ(FetchToken().kind, TK_RPAREN);
    token y = FetchToken();
    EXPECT_EQ(y.kind, TK_VAR_NAME);
    EXPECT_EQ(entry_of(y.sym).name, "y");
}

TEST_F(ParseTest, EachCompileStartsFromAFreshState) {
    // What a compile leaves behind (options switched, an include file read,
    // warnings, literals, temporaries, names) does not reach the next one.
    const std::string program = "integer x\nfunction f(atom a)\n    return a * 2\nend function\n"
                                "x = 1\n? f(x) & \"s\"\n";
    // The state is gathered into one string so that two compiles can be compared whole. The symbol
    // count stands for leftover names, literals and temporaries; the line options show a switch
    // that was still on when the source was read.
    auto outcome = [this] {
        std::string text = top() + body("f");
        text += "symbols: " + std::to_string(compiler.symbols.symbol_table.size()) + "\nline options:";
        for (const source_line_entry& e : s_expand(compiler.source.source_lines))
            text += " " + std::to_string(e.line_options);
        for (const std::string& w : compiler.errors.pending_warnings) text += "\n" + w;
        const compile_options& o = compiler.options;
        text += "\noptions:";
        for (int v : {o.with_trace, o.with_profile, o.with_profile_time, o.with_type_check, o.with_warning,
                      o.profile_sample_size, compiler.profile_used, compiler.profile_time_used})
            text += " " + std::to_string(v);
        return text;
    };
    compile(program);
    const std::string first = outcome();
    write("lib.e", "with trace\nglobal integer g\ng = 3\n");
    compile("include lib.e\nwithout type_check\nprocedure p()\n    integer unused\nend procedure\n"
            "? 2.5 & \"s\"\nwith profile\n");
    // These two make sure the compile in between really left a warning and a switched option
    // behind. Without them the final comparison could pass with nothing to clear.
    ASSERT_EQ(compiler.errors.pending_warnings.size(), 1u);
    ASSERT_EQ(compiler.options.with_profile, 1);
    compile(program);
    EXPECT_EQ(outcome(), first);
}

TEST_F(ParseTest, RetargetJumpsFollowsChainsOfUnconditionalJumps) {
    compile("integer c\n");
    symbol_t c = symbol_named("c");
    // 1: IF c ->4   4: ELSE ->6   6: ELSE ->8   8: IF c ->11 (past the end)
    compiler.emitter.active_il = {IF, c, 4, ELSE, 6, ELSE, 8, IF, c, 11};
    compiler.parser.forward_jumps = {3, 5, 7, 10};
    RetargetJumps();
    // The first target, 4, is an ELSE to 6, which is an ELSE to 8. The IF at 8 is conditional, so
    // the chain stops there and the first three operands become 8. Target 11 lies behind the last
    // word, so it must be tested against the length before any opcode is read at it. The list is
    // emptied so that old positions aren't applied to the next routine's code.
    EXPECT_EQ(compiler.emitter.active_il, (std::vector<int32_t>{IF, c, 8, ELSE, 8, ELSE, 8, IF, c, 11}));
    EXPECT_TRUE(compiler.parser.forward_jumps.empty());
}

TEST_F(ParseTest, PathologicalNestingIsACompileErrorNotAStackOverflow) {
    auto parens = [](int n) { return "? " + std::string(n, '(') + "1" + std::string(n, ')') + "\n"; };
    auto blocks = [](int n) {
        std::string text;
        for (int k = 0; k < n; ++k) text += "if 1 then\n";
        for (int k = 0; k < n; ++k) text += "end if\n";
        return text;
    };
    compile(parens(500));
    EXPECT_EQ(top(), "QPRINT 1 1\nRETURNT\n");
    compile(blocks(500));
    // A constant condition keeps its test, so each of the 500 ifs leaves an IF of three words, and
    // RETURNT adds the last one.
    EXPECT_EQ(entry_of(compiler.symbols.toplevel_routine).il_code.size(), 500u * 3 + 1);
    // A compile error ends the process with status 1, so the program that should fail is compiled
    // in a child. The depth limit has to stop the recursion before the stack runs out, which would
    // end the child by a signal instead.
    EXPECT_EXIT(
        {
            in_child();
            compile(parens(5000));
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("main.qvw:1\nexpression nested too deeply\n"));
    EXPECT_EXIT(
        {
            in_child();
            compile(blocks(5000));
        },
        ::testing::ExitedWithCode(1), ::testing::HasSubstr("main.qvw:1001\nstatements nested too deeply\n"));
}

// ---- every program test that compiles gives well-formed IL ----------------------------------------------------

std::string source_root() {
    // The variable is for builds where the path recorded by the compiler doesn't lead to the
    // source tree.
    if (const char* root = std::getenv("TV_TEST_SOURCE")) return root;
    std::string here = __FILE__;  // <root>/tests/unit/frontend/parser_test.cpp
    // Each round cuts one path component: the file name, then frontend, unit and tests. Moving
    // this file to another depth changes the count.
    for (int up = 0; up < 4; ++up) here = here.substr(0, here.find_last_of('/'));
    return here;
}

// What a program test case asks for (tests/programs/README.md): the program,
// the files and environment it runs with, and whether qvw is to compile it.
struct program_case {
    std::string path;
    std::string source;
    // Path and contents of each file the case brings along. Paths may contain {dir}, which is
    // replaced only when the file is written.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> env;  // a value "\x01": unset
    std::vector<std::string> dirs;
    bool compiles = true;
};

// A compile error's report begins with the line "<file>:<line>".
bool is_compile_report_start(const std::string& line) {
    // The last colon counts, so a colon in the path does no harm. "main.qvw:12" is accepted;
    // "main.qvw:" has no digits, ":12" has no file name, and a line such as "Warning: x" has a
    // space.
    size_t colon = line.rfind(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < line.size() &&
           line.find(' ') == std::string::npos &&
           line.find_first_not_of("0123456789", colon + 1) == std::string::npos;
}

program_case read_case(const std::filesystem::path& path) {
    program_case c;
    c.path = path.string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    c.source = text.str();

    std::map<std::string, std::string> settings;  // directive (with its build) -> value
    std::map<std::string, std::string> first_lines;  // stderr, stderr[qvw] -> first expected line
    std::istringstream lines(c.source);
    std::string line;
    std::string* file = nullptr;
    std::string section;
    bool in_expectations = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Everything before the first "--==" line is program text and is skipped here; it stays in
        // c.source, which is compiled as a whole, since these lines are comments to the language.
        if (line.rfind("--==", 0) == 0) in_expectations = true;
        if (!in_expectations) continue;
        if (line.rfind("--|", 0) == 0) {
            std::string body = line.substr(3);
            // One space after the bar is a separator and the rest belongs to the contents: "--|
            // x" gives " x", and a bare "--|" gives an empty line.
            if (!body.empty() && body[0] == ' ') body.erase(0, 1);
            if (file) *file += body + "\n";
            // Only the first line of a section is kept, as it alone tells a compile error from a
            // run-time one. Asking the map whether the key exists, not whether its text is empty,
            // lets an empty first line count as the first.
            if (!section.empty() && first_lines.count(section) == 0) first_lines[section] = body;
            continue;
        }
        // Any other line ends the block before it. The reset also matters for the pointer, which
        // refers into c.files: it is dropped before another file is added, when the vector may
        // move its elements.
        file = nullptr;
        section.clear();
        std::string d = line.substr(4);
        d.erase(0, d.find_first_not_of(' '));
        size_t colon = d.find(':');
        std::string key = d.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : d.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (key == "file") {
            c.files.emplace_back(value, "");
            file = &c.files.back().second;
        } else if (key == "dir") {
            c.dirs.push_back(value);
        } else if (key == "env") {
            size_t eq = value.find('=');
            // "NAME=" sets an empty value, while "NAME" without an equals sign becomes the mark
            // for removing the variable. Only the first equals sign divides, so a value may
            // contain more of them.
            c.env.emplace_back(value.substr(0, eq), eq == std::string::npos ? std::string("\x01") : value.substr(eq + 1));
        } else if (key == "stderr" || key == "stderr[qvw]") {
            section = key;
        } else {
            settings[key] = value;
        }
    }
    auto setting = [&](const std::string& key) {
        // A value given for qvw replaces the general one, even when it is empty. Asking for a
        // missing key gives an empty string.
        return settings.count(key + "[qvw]") ? settings[key + "[qvw]"] : settings[key];
    };
    const std::string status = setting("status");
    const std::string report = first_lines.count("stderr[qvw]") ? first_lines["stderr[qvw]"] : first_lines["stderr"];
    // A failing status alone isn't enough. A program that stops with a run-time error has
    // compiled, and its IL is to be checked as well.
    const bool compile_error = !status.empty() && status != "0" &&
                               (is_compile_report_start(report) ||
                                report.rfind("Can't create error message file", 0) == 0);
    // No program, another main file, or a case only for qv: not compiled here.
    const bool other_start = setting("args") == "none" || !setting("program").empty() || settings["binary"] == "qv";
    c.compiles = !compile_error && !other_start;
    return c;
}

// In a death-test child: compiles the case's program (a compile error ends the
// child with status 1) and ends with status 0 when the IL of every routine is
// well formed, else with the faults on standard error and status 3.
[[noreturn]] void ParseTest::compile_and_check(const program_case& c) {
    in_child();
    auto expand = [&](std::string text) {
        // The search starts again after each replacement, so text with several {dir} marks has all
        // of them filled in. The 5 is the length of the mark.
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
        return text;
    };
    for (const auto& [name, value] : c.env) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), expand(value).c_str(), 1);
    }
    // Directories come before files, because a file of the case may lie in one of them.
    for (const std::string& d : c.dirs) std::filesystem::create_directories(expand(d));
    for (const auto& [name, contents] : c.files) write(expand(name), contents);
    // The installation directory as the driver takes it from TRVDIR, when the case sets it.
    if (const char* trvdir = std::getenv("TRVDIR"))
        compiler.includes.install_dir = installation_directory(trvdir, nullptr);
    compile(c.source);
    std::string faults;
    for (symbol_t s = 1; s <= compiler.symbols.symbol_table.size(); ++s) {
        const symtab_entry& e = entry_of(s);
        // Built-in routines have no body from this compile to look at. The top-level routine is
        // let through by its number, whatever its scope, because it holds the program's main code.
        if (!e.is_routine() || (s != compiler.symbols.toplevel_routine && e.scope == SCOPE_BUILTIN)) continue;
        for (const std::string& f : check_il(e.il_code)) faults += e.name + ": " + f + "\n";
    }
    // check_il judges each routine by its layout. That the program as a whole ends properly is a
    // separate condition and is tested here, with the empty case first since back() needs an
    // element.
    const std::vector<int32_t>& top_code = entry_of(compiler.symbols.toplevel_routine).il_code;
    if (top_code.empty() || top_code.back() != RETURNT)
        faults += "the top-level code does not end in RETURNT\n";
    std::fputs(faults.c_str(), stderr);
    // Status 3 keeps bad IL apart from a compile error, which ends the child with 1. _Exit leaves
    // without running destructors or exit handlers, which belong to the parent test process.
    std::_Exit(faults.empty() ? 0 : 3);
}

TEST_F(ParseTest, EveryProgramTestThatCompilesGivesWellFormedIl) {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(source_root() + "/tests/programs"))
        if (e.is_regular_file() && e.path().extension() == ".tv") paths.push_back(e.path());
    // The directory iterator promises no order. Sorting gives the same sequence of cases on every
    // machine.
    std::sort(paths.begin(), paths.end());
    int checked = 0;
    for (const auto& path : paths) {
        // Reading and sorting out the cases happens in the parent, so only programs expected to
        // compile cost a child process. A compile error in one of those ends its child with 1 and
        // fails the case.
        program_case c = read_case(path);
        if (!c.compiles) continue;
        SCOPED_TRACE(c.path);
        ++checked;
        // A child compiles the program (a compile error ends it) and reports
        // the layout faults of every routine's IL on standard error.
        EXPECT_EXIT(compile_and_check(c), ::testing::ExitedWithCode(0), "");
    }
    RecordProperty("programs_checked", checked);
    // With no case found the loop would pass without testing anything, for instance when the
    // source root points to a tree whose programs directory is empty.
    EXPECT_GT(checked, 0);
}

}  // namespace
