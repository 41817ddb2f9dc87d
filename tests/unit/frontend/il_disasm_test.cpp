// The IL listing and layout checker on hand-built code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "frontend/il_disasm.h"
#include "tests/unit/frontend/symtab_fixture.h"

namespace {

// Builds small IL programs by hand as word vectors and checks three things against them: the
// listing text, the faults the layout checker reports, and the instruction lengths the walker
// computes. Set-up declares the variables, routines, literals and temporaries whose symbol numbers
// serve as operand words. The tests then differ only in how they arrange those words. Positions
// inside the code count from 1, so the word at position p is `code[p - 1]`, and jump operands use
// the same counting.
class IlTest : public SymtabTest {
protected:
    void SetUp() override {
        SymtabTest::SetUp();
        a = declare("a", SCOPE_FILE, MAIN);
        b = declare("b", SCOPE_FILE, MAIN);
        c = declare("c", SCOPE_FILE, MAIN);
        x = declare("x", SCOPE_FILE, MAIN);
        // The argument counts and kinds fix the length of a PROC on these symbols: `f` takes two
        // arguments and a target, so five words in all; `p` takes one argument and no target, so
        // three.
        func = routine("f", TK_FUNC_NAME, 2);
        proc = routine("p", TK_PROC_NAME, 1);
        one = NewIntSym(1);
        hi = NewStringSym("hi");
        // Created in this order so that tests can use `t_second` first and show that the listing's
        // t1, t2 don't follow creation order.
        t_first = NewTempSym();
        t_second = NewTempSym();
    }

    // Declares a file-scope routine symbol; `kind` decides whether a PROC of it ends in a target
    // word, and `args` how many argument words come before that.
    symbol_t routine(const char* name, int32_t kind, int32_t args) {
        symbol_t r = declare(name, SCOPE_FILE, MAIN, kind);
        widen_to_routine(r);
        entry_of(r).arg_count = args;
        return r;
    }

    symbol_t a, b, c, x, func, proc, one, hi, t_first, t_second;
};

TEST_F(IlTest, ListsNamesLiteralsAndTemporaries) {
    std::vector<int32_t> code = {PLUS, a, one, t_second, ASSIGN, t_second, x, PUTS, one, hi, RETURNT};
    EXPECT_EQ(disassemble_il(code), "PLUS a 1 t1\nASSIGN t1 x\nPUTS 1 \"hi\"\nRETURNT\n");
    EXPECT_TRUE(check_il(code).empty());
}

// `t_second` is met first, as the target of PLUS1, and so becomes t1 everywhere; `t_first` becomes
// t2. The filler word 0 of PLUS1 is printed as a plain 0.
TEST_F(IlTest, TemporariesAreNumberedInTheOrderTheListingMeetsThem) {
    std::vector<int32_t> code = {PLUS1, a, 0, t_second, MINUS, t_second, b, t_first,
                                 CONCAT, t_first, t_second, t_first, RETURNT};
    EXPECT_EQ(disassemble_il(code), "PLUS1 a 0 t1\nMINUS t1 b t2\nCONCAT t2 t1 t2\nRETURNT\n");
}

TEST_F(IlTest, JumpTargetsBecomeLabelsInTheOrderOfTheirPositions) {
    // 1: LESS_IFW_I a b ->8   5: PUTS 1 "hi"   8: ELSE ->1   10: RETURNT
    std::vector<int32_t> code = {LESS_IFW_I, a, b, 8, PUTS, one, hi, ELSE, 1, RETURNT};
    EXPECT_EQ(disassemble_il(code),
              "L1:\nLESS_IFW_I a b L2\nPUTS 1 \"hi\"\nL2:\nELSE L1\nRETURNT\n");
    EXPECT_TRUE(check_il(code).empty());
}

// The FOR_I starts at position 20 and is seven words long, which puts STARTLINE at 27,
// ENDFOR_INT_UP1 at 29 and ROUTINE_ID at 34. The jump words 34 and 27 depend on these sums, so
// adding or removing a word earlier means recomputing both. Labels follow position, so FOR_I
// already names L2 before L1 is printed.
TEST_F(IlTest, VariableLengthInstructionsAreWalkedFromTheTable) {
    std::vector<int32_t> code = {
        RIGHT_BRACE_N, 3, c, b, a, t_first,  // count, elements last first, target
        CONCAT_N, 2, b, a, t_second,         //
        PROC, func, a, b, t_first,           // a function: arguments and a target
        PROC, proc, a,                       // a procedure: arguments only
        FOR_I, one, b, a, compiler.symbols.toplevel_routine, x, 34,
        STARTLINE, 7,
        ENDFOR_INT_UP1, 27, b, x, one,
        ROUTINE_ID, compiler.symbols.toplevel_routine, 104, hi, 1, t_second,
        RETURNT};
    EXPECT_EQ(disassemble_il(code),
              "RIGHT_BRACE_N 3 c b a t1\n"
              "CONCAT_N 2 b a t2\n"
              "PROC f a b t1\n"
              "PROC p a\n"
              "FOR_I 1 b a _toplevel_ x L2\n"
              "L1:\n"
              "STARTLINE 7\n"
              "ENDFOR_INT_UP1 L1 b x 1\n"
              "L2:\n"
              "ROUTINE_ID _toplevel_ 104 \"hi\" 1 t2\n"
              "RETURNT\n");
    EXPECT_TRUE(check_il(code).empty()) << check_il(code).front();
}

TEST_F(IlTest, LiteralsShowByValueAndKind) {
    sequence_block* nested = alloc_sequence(2);
    elements(nested)[1] = 1;
    sequence_block* inner = alloc_sequence(1);
    elements(inner)[1] = 2;
    // The inner block becomes an element only once wrapped as a sequence word; it should list as
    // nested braces.
    elements(nested)[2] = make_sequence_word(inner);
    struct Case {
        symbol_t literal;
        const char* shown;
    } cases[] = {
        {NewIntSym(-7), "-7"},
        {NewDoubleSym(2.5), "2.5"},
        {NewDoubleSym(3.0), "3.0"},  // floating, not the integer 3
        {NewDoubleSym(1073741824.0), "1073741824.0"},
        {NewStringSym("a\n\"b\""), "\"a\\n\\\"b\\\"\""},
        {NewStringSym(make_sequence_word(nested)), "{1,{2}}"},
        {NewStringSym(""), "{}"},
    };
    for (const Case& k : cases) {
        std::vector<int32_t> code = {QPRINT, one, k.literal};
        EXPECT_EQ(disassemble_il(code), std::string("QPRINT 1 ") + k.shown + "\n");
    }
}

// Each program carries exactly one fault, so a checker that reports follow-on faults fails as
// well. For example, in the first case IF fills words 1 to 3 and PUTS 4 to 6, which makes 5 an
// operand of PUTS rather than an opcode.
TEST_F(IlTest, CheckerFindsLayoutFaults) {
    struct Case {
        const char* what;
        std::vector<int32_t> code;
        const char* fault;  // a part of the one fault expected
    };
    const Case cases[] = {
        {"jump into the middle of an instruction", {IF, a, 5, PUTS, one, hi, RETURNT}, "jump to 5"},
        {"unpatched jump", {IF, a, 0, RETURNT}, "jump to 0"},
        {"jump past the end", {ELSE, 3}, "jump to 3"},
        {"instruction cut short", {RETURNT, APPEND, a, b}, "APPEND is malformed"},
        {"no opcode 0", {0, RETURNT}, "0 is not an opcode"},
        {"no opcode 175", {RETURNT, 175}, "175 is not an opcode"},
        {"negative count", {RIGHT_BRACE_N, -1, t_first}, "RIGHT_BRACE_N is malformed"},
        {"count past the end", {CONCAT_N, 5, a, b, t_first}, "CONCAT_N is malformed"},
        {"PROC of a variable", {PROC, a, b}, "PROC is malformed"},
        {"filler that is not 0", {PLUS1, a, 5, t_first}, "filler word is 5"},
        {"not a symbol", {ASSIGN, a, 5000}, "5000 is not a symbol"},
        {"routine word that is not a routine", {RETURNP, a}, "is not a routine"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> faults = check_il(k.code);
        // Must be an ASSERT, since `faults[0]` below needs an element.
        ASSERT_EQ(faults.size(), 1u) << k.what;
        EXPECT_NE(faults[0].find(k.fault), std::string::npos) << k.what << ": " << faults[0];
    }
}

TEST_F(IlTest, WalkerKnowsEveryFixedLength) {
    // One instruction of each fixed layout, laid end to end: the walk must land
    // on every opcode word, whatever the operand words hold.
    std::vector<int32_t> code;
    std::vector<size_t> starts;
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        std::string letters = opcode_operands[op];
        // Layouts with N or P take their length from the operand words, so they have no fixed
        // length to test.
        if (letters.find_first_of("NP") != std::string::npos) continue;
        // Recorded before the opcode is pushed, hence the + 1 for a position counted from 1.
        starts.push_back(code.size() + 1);
        code.push_back(op);
        for (char letter : letters) {
            switch (letter) {
            // A jump word; position 1 holds the first opcode, so this target is valid from any
            // instruction.
            case 'a': code.push_back(1); break;
            case 'r': code.push_back(compiler.symbols.toplevel_routine); break;
            case '0': code.push_back(0); break;
            default: code.push_back(a);
            }
        }
    }
    EXPECT_TRUE(check_il(code).empty()) << check_il(code).front();
    std::vector<size_t> walked;
    for (size_t pos = 1; pos <= code.size();) {
        walked.push_back(pos);
        // The callback would give the shape of a called routine; no PROC is in this code, so a
        // dummy answer will do.
        size_t n = instruction_length(code.data(), code.size(), pos, [](int32_t) { return proc_shape{0, false}; });
        // A zero length would leave `pos` where it is and the loop would never end.
        ASSERT_GT(n, 0u) << opcode_names[code[pos - 1]];
        pos += n;
    }
    EXPECT_EQ(walked, starts);
}

// Goes through the routine's symbol rather than a bare vector: the code is read from the `il_code`
// of its entry.
TEST_F(IlTest, ListsARoutinesOwnCode) {
    entry_of(func).il_code = {RETURNF, func, a, BADRETURNF};
    EXPECT_EQ(disassemble_routine(func), "RETURNF f a\nBADRETURNF\n");
}

}  // namespace
