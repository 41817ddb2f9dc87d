// The emitter driven directly: operand stack and temporaries, instruction
// selection and its peephole rules, folding, and line starts. Golden tables
// give the postfix requests the parser would make for a statement and the IL
// that must come out (see emit_fixture.h for the postfix words).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/screen.h"
#include "runtime/startup.h"
#include "tests/unit/frontend/emit_fixture.h"

namespace {

// Feeds the emitter postfix requests and compares the IL it writes with golden listings, or
// inspects its state after a request. Operands go on operand_stack, a request pops them and
// appends an instruction, and a result comes back on the stack as a temporary. last_opcode and
// result_in_temp carry what the next request may rewrite, so many tests check them beside the
// listing. Because that state lives on between calls, a test that starts an unrelated case calls
// restart() or resets the emitter first. The last tests cover line starts and the switch between
// top-level and routine code.
struct Golden {
    const char* statement;  // what the requests stand for
    const char* postfix;
    const char* il;
};

class EmitGolden : public EmitterTest {
protected:
    // Each row starts from a fresh table and emitter, so its temporaries count from t1 and no
    // earlier opcode can be rewritten. The routine is entered after restart(), which makes the top
    // level current again. A failing row does not stop the ones after it.
    void check_table(const std::vector<Golden>& table, const char* setup_routine = nullptr) {
        for (const Golden& g : table) {
            restart();
            if (setup_routine) enter(setup_routine);
            EXPECT_EQ(emitted(g.postfix), g.il) << g.statement << "   [" << g.postfix << "]";
        }
    }
};

// ---- operand stack and temporaries ------------------------------------------------------

TEST_F(EmitterTest, PoppedTemporaryIsFreeAndHandedOutAgain) {
    symbol_t t = NewTempSym();
    Push(t);
    EXPECT_EQ(TopOperand(), t);
    EXPECT_EQ(Pop(), t);
    EXPECT_EQ(entry_of(t).in_use, 0);
    // Pop gave the temporary back, so the next request for one reuses the same symbol. This reuse
    // is why instructions such as UMINUS t1 t1 can read and write one temporary.
    EXPECT_EQ(NewTempSym(), t);
    // Holding keeps it from being handed out; other symbols are left alone.
    TempHold(t);
    EXPECT_NE(NewTempSym(), t);
    TempHold(sym("a"));
    TempFree(sym("a"));
    TempMarkInteger(sym("a"));
    EXPECT_EQ(entry_of(sym("a")).in_use, 0);
    EXPECT_EQ(entry_of(sym("a")).known_type, RESULT_OBJECT);
    // emit_opnd closes the peephole window.
    compiler.emitter.last_opcode = PLUS;
    // With last_opcode at -1 the next request cannot rewrite the PLUS before it. The goldens rely
    // on this where an unrelated operand is pushed between an instruction and its possible
    // rewrite.
    emit_opnd(sym("a"));
    EXPECT_EQ(compiler.emitter.last_opcode, -1);
    EXPECT_EQ(compiler.emitter.operand_stack, std::vector<symbol_t>({sym("a")}));
}

// A constant is judged by its value, a variable by its declared type or by the parameter type of
// its user type, and a temporary by its mark. The integer range runs from -1073741824 to
// 1073741823, so 5.0 counts as an integer while 1073741824 does not, although it is whole.
TEST_F(EmitterTest, KnownIntegers) {
    symbol_t marked = NewTempSym();
    TempMarkInteger(marked);
    struct Case {
        const char* what;
        symbol_t s;
        int32_t known;
    } cases[] = {
        {"literal 5", NewIntSym(5), 1},
        {"literal 5.0", NewDoubleSym(5.0), 1},
        {"literal -1073741824", NewIntSym(-1073741824), 1},
        {"literal 1073741824 (floating)", NewDoubleSym(1073741824.0), 0},
        {"literal 2.5", NewDoubleSym(2.5), 0},
        {"constant declared 5", sym("c5"), 1},
        {"constant not known yet", sym("cu"), 0},
        {"sequence constant", sym("cs"), 0},
        {"string literal", NewStringSym("ab"), 0},
        {"variable declared integer", sym("n"), 1},
        {"variable declared atom", sym("a"), 0},
        {"variable declared object", sym("o"), 0},
        {"variable declared sequence", sym("s"), 0},
        {"type over integer", sym("u"), 1},
        {"type over atom", sym("w"), 0},
        {"fresh temporary", NewTempSym(), 0},
        {"temporary marked integer", marked, 1},
    };
    for (const Case& k : cases) EXPECT_EQ(IsKnownInteger(k.s), k.known) << k.what;
}

TEST_F(EmitterTest, ConstantStringOfBraceElements) {
    auto values = [](std::vector<symbol_t> popped) { return constant_string(popped); };
    // {65, 66, 67}, popped last element first.
    auto abc = values({NewIntSym(67), NewIntSym(66), NewIntSym(65)});
    // The returned vector is in source order, the reverse of the popped order: 67, 66, 65 comes
    // back as 65, 66, 67.
    ASSERT_TRUE(abc);
    EXPECT_EQ(*abc, std::vector<object>({65, 66, 67}));
    // A whole floating element stays floating; declared constants count.
    auto mixed = values({NewDoubleSym(2.0), sym("c5")});
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->size(), 2u);
    EXPECT_EQ((*mixed)[0], 5);
    EXPECT_TRUE(is_double((*mixed)[1]));
    // An empty list is a success with no elements, which differs from the missing value that a
    // spoiled list returns. That is what lets {} become a constant.
    auto empty = values({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // Any one element that is not an integer-valued constant spoils the list.
    for (symbol_t spoiler : {sym("n"), NewDoubleSym(2.5), NewStringSym("x"), sym("cu"),
                             NewDoubleSym(1073741824.0)})
        EXPECT_FALSE(values({NewIntSym(1), spoiler, NewIntSym(3)}));
}

TEST_F(EmitterTest, LexNameShowsTokenTexts) {
    EXPECT_EQ(LexName(KW_END), "'end'");
    EXPECT_EQ(LexName(TK_VAR_NAME), "a variable");
    EXPECT_EQ(LexName(TK_NUMBER_LIT), "a number");
    // A number that is no token gets a general text instead of failing, so a message can still be
    // built from it.
    EXPECT_EQ(LexName(12345), "this ...");
}

// Expects a result to be marked integer only where it must fit the integer range. floor(n / 2)
// fits for an integer n, but floor(n / m) may not: -1073741824 / -1 is 1073741824, one above the
// largest integer. A false mark here would let an assignment drop an INTEGER_CHECK it needs.
TEST_F(EmitterTest, ResultTemporariesKnowWhenTheyHoldIntegers) {
    struct Case {
        const char* postfix;
        int32_t known;
    } cases[] = {
        {"s LENGTH", 1},        {"a LENGTH", 1},        // the result type settles it
        {"n NOT", 1},           {"a NOT", 0},           // integer propagation
        {"n m EQUALS", 1},      {"n a EQUALS", 0},      //
        {"n m REMAINDER", 1},   {"n m AND_BITS", 1},    //
        {"n m MINUS", 0},       {"n UMINUS", 0},        // may leave the integer range
        {"n 1 PLUS", 0},        {"n m PLUS", 0},        //
        {"n RAND", 1},          {"n PEEK", 1},          //
        {"n PEEK4S", 0},        {"n PEEK4U", 0},        // 32-bit words
        {"GET_KEY", 1},         {"DATE", 0},            //
        {"s q FIND", 1},        {"n FLOOR", 1},         //
        {"n 2 DIVIDE FLOOR", 1}, {"a 2 DIVIDE FLOOR", 0},
        {"n m DIVIDE FLOOR", 0},
    };
    for (const Case& k : cases) {
        restart();
        run(k.postfix);
        // The next check reads the top operand, so a wrong stack size has to end the test before
        // that.
        ASSERT_EQ(compiler.emitter.operand_stack.size(), 1u) << k.postfix;
        EXPECT_EQ(IsKnownInteger(TopOperand()), k.known) << k.postfix;
        EXPECT_EQ(compiler.emitter.result_in_temp, 1) << k.postfix;
    }
}

// ---- opcode groups ------------------------------------------------------------------------------

TEST_F(EmitterTest, OpcodeGroupsWriteTheirOperandsInSourceOrder) {
    // The operand count and the presence of a result fix the whole layout: opcode, operands, then
    // the result temporary if there is one.
    struct Group {
        int operands;
        bool result;
        std::vector<int32_t> ops;
    };
    // Opcodes with rewrite rules of their own, such as PLUS, MULTIPLY, DIVIDE, POWER, FLOOR and
    // UMINUS, are not in these groups, since the test expects the requested opcode to come out
    // unchanged.
    const Group groups[] = {
        {0, false, {NOP1, NOP2, NOPWHILE, PRIVATE_INIT_CHECK, GLOBAL_INIT_CHECK, STARTLINE,
                    CLEAR_SCREEN, EXIT, ENDWHILE, ELSE, ERASE_PRIVATE_NAMES, BADRETURNF,
                    ERASE_SYMBOL, UPDATE_GLOBALS, DISPLAY_VAR, CALL_BACK_RETURN, END_PARAM_CHECK,
                    CONTINUE}},
        {0, true, {DATE, TIME, SPACE_USED, GET_KEY, COMMAND_LINE}},
        {1, false, {CLOSE, ABORT, CALL}},
        {1, true, {IS_AN_INTEGER, IS_AN_ATOM, IS_A_SEQUENCE, IS_AN_OBJECT, LENGTH, GETC, SQRT, SIN,
                   COS, TAN, ARCTAN, LOG, GETS, GET_PIXEL, GETENV, ABS, RAND, PEEK, PEEK4S, PEEK4U,
                   NOT_BITS, NOT}},
        {2, false, {SYSTEM, PUTS, PRINT, QPRINT, POSITION, MACHINE_PROC, C_PROC, PIXEL, POKE,
                    POKE4}},
        {2, true, {MINUS, APPEND, PREPEND, COMPARE, EQUAL, FIND, MATCH, SYSTEM_EXEC, CONCAT,
                   REPEAT, MACHINE_FUNC, C_FUNC, OPEN, SPRINTF, EQUALS, LESS, GREATER, NOTEQ,
                   LESSEQ, GREATEREQ, AND, OR, XOR, REMAINDER, AND_BITS, OR_BITS, XOR_BITS}},
        {3, false, {MEM_COPY, MEM_SET, PRINTF}},
    };
    // Three different variables make a swapped operand visible, and none of them is a known
    // integer.
    const symbol_t operands[] = {sym("a"), sym("o"), sym("s")};
    for (const Group& g : groups) {
        for (int32_t op : g.ops) {
            // Just the emitter is reset here. The symbol table stays, so the symbols in operands
            // remain valid throughout the loops.
            compiler.emitter = emitter_state{};
            compiler.emitter.result_in_temp = 1 - g.result;  // the request must set it
            for (int k = 0; k < g.operands; ++k) emit_opnd(operands[k]);
            emit_op(op);
            std::vector<int32_t> expected = {op};
            for (int k = 0; k < g.operands; ++k) expected.push_back(operands[k]);
            if (g.result) {
                ASSERT_EQ(compiler.emitter.operand_stack.size(), 1u) << opcode_names[op];
                expected.push_back(compiler.emitter.operand_stack[0]);
                EXPECT_EQ(entry_of(compiler.emitter.operand_stack[0]).storage, STORAGE_TEMP);
            } else {
                EXPECT_TRUE(compiler.emitter.operand_stack.empty()) << opcode_names[op];
            }
            EXPECT_EQ(compiler.emitter.active_il, expected) << opcode_names[op];
            EXPECT_EQ(compiler.emitter.result_in_temp, g.result ? 1 : 0) << opcode_names[op];
            EXPECT_EQ(compiler.emitter.last_opcode, op);
            // The words agree with the instruction layouts, except where the
            // parser appends more (a line, a jump, a variable).
            if (g.operands > 0 || g.result) {
                // The position passed is 1 because IL addresses count from 1. A group with neither
                // operands nor result is left out, as EXIT and others there get their further
                // words from the parser.
                const std::vector<int32_t>& code = compiler.emitter.active_il;
                EXPECT_EQ(instruction_length(code.data(), code.size(), 1, [](int32_t) { return proc_shape{0, false}; }),
                          code.size())
                    << opcode_names[op];
            }
        }
    }
}

TEST_F(EmitterTest, RequestsNoRuleTakesEndInAnInternalError) {
    // The opcodes only a rewrite produces, words that are no opcode, and the
    // instructions that have an emit call of their own for the word they need.
    for (int32_t request : std::initializer_list<int32_t>{FLOOR_DIV, PLUS1, LESS_IFW, GREATER_IFW_I, NOT_IFW, ASSIGN_I,
                            ENDFOR_UP, RHS_SUBS_CHECK, SC1_AND_IF, PLENGTH, FOR_I, 0, 175, PROC, RIGHT_BRACE_N,
                            CONCAT_N, INTEGER_CHECK, SEQUENCE_CHECK, ATOM_CHECK, FOR, ENDFOR_GENERAL,
                            ENDFOR_INT_UP1}) {
        compiler.emitter = emitter_state{};
        // The statement runs in a child process, so the changed platform and standard input do not
        // reach later tests. Exit code 98 tells a failed redirection from the expected code 1. The
        // newline after the number makes the match cover the whole number, so 17 could not pass
        // for 175.
        EXPECT_EXIT(
            {
                set_platform(Build::dos);  // the pause reads standard input
                if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
                stdin_is_console = 0;
                emit_op(request);
            },
            ::testing::ExitedWithCode(1),
            ::testing::HasSubstr("unknown opcode: " + std::to_string(request) + "\n"))
            << request;
    }
}

// ---- assignment -------------------------------------------------------------------------------

TEST_F(EmitGolden, AssignmentTakesOverTheLastResult) {
    // For x = n + m, PLUS first writes PLUS n m t1. ASSIGN then finds t1 to be the value assigned,
    // puts x in its place and turns PLUS into PLUS_I, so no separate copy is emitted. PLUS_I needs
    // integer operands as well as an integer target, but PLUS1_I needs only the target: x = a + b
    // stays PLUS, while x = a + 1 becomes PLUS1_I.
    check_table({
        {"x = n + m", "x n m PLUS ASSIGN", "PLUS_I n m x\n"},
        {"x = a + b", "x a b PLUS ASSIGN", "PLUS a b x\n"},
        {"o = n + m", "o n m PLUS ASSIGN", "PLUS n m o\n"},
        {"x = n - m", "x n m MINUS ASSIGN", "MINUS_I n m x\n"},
        {"x = n - a", "x n a MINUS ASSIGN", "MINUS n a x\n"},
        {"x = a + 1", "x a 1 PLUS ASSIGN", "PLUS1_I a 0 x\n"},
        {"x = 1 + a", "x 1 a PLUS ASSIGN", "PLUS1_I a 0 x\n"},
        {"o = a + 1", "o a 1 PLUS ASSIGN", "PLUS1 a 0 o\n"},
        {"x = s[n]", "x s n RHS_SUBS ASSIGN", "RHS_SUBS_I s n x\n"},
        {"x = o[n]", "x o n RHS_SUBS ASSIGN", "RHS_SUBS_CHECK o n x\n"},
        {"x = length(s)", "x s LENGTH ASSIGN", "LENGTH s x\n"},
        {"o = g(a, b)", "o a b @g PROC ASSIGN", "PROC g a b o\n"},
        {"o = a + b * n", "o a b n MULTIPLY PLUS ASSIGN", "MULTIPLY b n t1\nPLUS a t1 o\n"},
        {"x += 1", "x x 1 += ASSIGN", "PLUS1_I x 0 x\n"},
        {"a -= 1", "a a 1 -= ASSIGN", "MINUS a 1 a\n"},
        {"a *= b", "a a b *= ASSIGN", "MULTIPLY a b a\n"},
        {"a /= 2", "a a 2 /= ASSIGN", "DIV2 a 0 a\n"},
        {"s &= q", "s s q &= ASSIGN", "CONCAT s q s\n"},
        // Nothing to take over: an operand assigned as it is.
        {"x = n", "x n ASSIGN", "ASSIGN_I n x\n"},
        {"x = x", "x x ASSIGN", "ASSIGN_I x x\n"},
        {"x = 5", "x 5 ASSIGN", "ASSIGN_I 5 x\n"},
        {"x = 5.0", "x 5.0 ASSIGN", "ASSIGN_I 5.0 x\n"},
        {"o = n", "o n ASSIGN", "ASSIGN n o\n"},
        {"u = n (type over integer)", "u n ASSIGN", "ASSIGN_I n u\n"},
        // The result word of an earlier instruction is only replaced when it is
        // the value being assigned.
        {"p = a after length(s)", "s LENGTH p a ASSIGN", "LENGTH s t1\nASSIGN a p\n"},
    });
}

TEST_F(EmitterTest, AssignmentStateAfterTakeOver) {
    run("x n m PLUS ASSIGN");
    EXPECT_EQ(compiler.emitter.last_opcode, PLUS_I);
    // The temporary no longer stands in the code, so the flag is cleared and a second assignment
    // cannot take over the same result word.
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
    EXPECT_TRUE(compiler.emitter.operand_stack.empty());
    restart();
    run("o s LENGTH ASSIGN");
    EXPECT_EQ(compiler.emitter.last_opcode, LENGTH);
    restart();
    run("x s LENGTH ASSIGN");
    // The IL still has LENGTH, yet ASSIGN_I is recorded, because an integer target received a
    // known integer. With the object target above, LENGTH stays recorded.
    EXPECT_EQ(compiler.emitter.last_opcode, ASSIGN_I);
}

TEST_F(EmitterTest, ConstantDeclaredFromAConstantTakesItsValue) {
    // The value is noted while compiling and the ASSIGN is still written. From then on c9 counts
    // as a known integer like c5.
    EXPECT_EQ(emitted("c9 9 ASSIGN"), "ASSIGN 9 c9\n");  // still emitted
    EXPECT_EQ(entry_of(sym("c9")).start_value, 9);
    EXPECT_EQ(IsKnownInteger(sym("c9")), 1);
    restart();
    run("c9 cs ASSIGN");
    // Comparing the two words shows that both constants refer to the same sequence, not to two
    // equal ones.
    EXPECT_EQ(entry_of(sym("c9")).start_value, entry_of(sym("cs")).start_value);
    // A constant from an expression stays unknown.
    restart();
    EXPECT_EQ(emitted("c9 a b PLUS ASSIGN"), "PLUS a b c9\n");
    EXPECT_EQ(entry_of(sym("c9")).start_value, UNASSIGNED);
}

// emit_copy takes its source and target as arguments and leaves operand_stack alone, so the LENGTH
// result is still on top afterwards. Clearing result_in_temp matters because the last word in the
// code is now p, not that temporary, and a later ASSIGN must not replace it.
TEST_F(EmitterTest, DirectCopyNeverTakesOverTheLastResult) {
    run("s LENGTH");
    ASSERT_EQ(compiler.emitter.result_in_temp, 1);
    symbol_t t = TopOperand();
    emit_copy(sym("a"), sym("p"));
    EXPECT_EQ(listing(), "LENGTH s t1\nASSIGN a p\n");
    EXPECT_EQ(TopOperand(), t);
    EXPECT_EQ(compiler.emitter.last_opcode, ASSIGN);
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
}

// ---- checks after an assignment ---------------------------------------------------------------

TEST_F(EmitGolden, ChecksStayUnlessTheyCannotFail) {
    // A check goes when the assignment just before it settles the question. With constants the sum
    // itself is worked out: 3 + 4 is 7 and needs no check, but 1073741823 + 1073741823 is
    // 2147483646 and keeps it. cs[n] needs none because cs holds integers throughout. The declared
    // type atom is not enough, so a = b keeps ATOM_CHECK, while a = n drops it. A constant whose
    // value is unknown keeps its check.
    check_table({
        // Integer forms: the target is integer, the value need not be.
        {"x = n + m (may overflow)", "x n m PLUS ASSIGN @x INTEGER_CHECK",
         "PLUS_I n m x\nINTEGER_CHECK x\n"},
        {"x = 3 + 4", "x 3 4 PLUS ASSIGN @x INTEGER_CHECK", "PLUS_I 3 4 x\n"},
        {"x = 1073741823 + 1073741823", "x 1073741823 1073741823 PLUS ASSIGN @x INTEGER_CHECK",
         "PLUS_I 1073741823 1073741823 x\nINTEGER_CHECK x\n"},
        {"x = 5 - 7", "x 5 7 MINUS ASSIGN @x INTEGER_CHECK", "MINUS_I 5 7 x\n"},
        {"x = -1073741824 - 1", "x -1073741824 1 MINUS ASSIGN @x INTEGER_CHECK",
         "MINUS_I -1073741824 1 x\nINTEGER_CHECK x\n"},
        {"x = a + 1 (a atom)", "x a 1 PLUS ASSIGN @x INTEGER_CHECK",
         "PLUS1_I a 0 x\nINTEGER_CHECK x\n"},
        {"x = n + 1", "x n 1 PLUS ASSIGN @x INTEGER_CHECK", "PLUS1_I n 0 x\nINTEGER_CHECK x\n"},
        {"x = 4 + 1", "x 4 1 PLUS ASSIGN @x INTEGER_CHECK", "PLUS1_I 4 0 x\n"},
        {"x = 1073741823 + 1", "x 1073741823 1 PLUS ASSIGN @x INTEGER_CHECK",
         "PLUS1_I 1073741823 0 x\nINTEGER_CHECK x\n"},
        {"x = s[n]", "x s n RHS_SUBS ASSIGN @x INTEGER_CHECK", "RHS_SUBS_I s n x\nINTEGER_CHECK x\n"},
        {"x = cs[n], cs = {1,2,3}", "x cs n RHS_SUBS ASSIGN @x INTEGER_CHECK", "RHS_SUBS_I cs n x\n"},
        {"x = n * 2", "x n 2 MULTIPLY ASSIGN @x INTEGER_CHECK", "PLUS_I n n x\nINTEGER_CHECK x\n"},
        {"x = -n", "x n UMINUS ASSIGN @x INTEGER_CHECK", "UMINUS n x\nINTEGER_CHECK x\n"},
        // Results whose type settles it.
        {"x = length(s)", "x s LENGTH ASSIGN @x INTEGER_CHECK", "LENGTH s x\n"},
        {"x = n = m", "x n m EQUALS ASSIGN @x INTEGER_CHECK", "EQUALS n m x\n"},
        {"x = a = b", "x a b EQUALS ASSIGN @x INTEGER_CHECK", "EQUALS a b x\nINTEGER_CHECK x\n"},
        {"x = floor(n / 2)", "x n 2 DIVIDE FLOOR ASSIGN @x INTEGER_CHECK", "FLOOR_DIV2 n 0 x\n"},
        {"x = floor(a / 2)", "x a 2 DIVIDE FLOOR ASSIGN @x INTEGER_CHECK",
         "FLOOR_DIV2 a 0 x\nINTEGER_CHECK x\n"},
        {"x = floor(n / m)", "x n m DIVIDE FLOOR ASSIGN @x INTEGER_CHECK",
         "FLOOR_DIV n m x\nINTEGER_CHECK x\n"},
        {"x = peek(n)", "x n PEEK ASSIGN @x INTEGER_CHECK", "PEEK n x\n"},
        {"x = peek4s(n)", "x n PEEK4S ASSIGN @x INTEGER_CHECK", "PEEK4S n x\nINTEGER_CHECK x\n"},
        {"x = peek4u(n)", "x n PEEK4U ASSIGN @x INTEGER_CHECK", "PEEK4U n x\nINTEGER_CHECK x\n"},
        {"x = g(a, b)", "x a b @g PROC ASSIGN @x INTEGER_CHECK", "PROC g a b x\nINTEGER_CHECK x\n"},
        // Plain assignments: the source decides.
        {"x = n", "x n ASSIGN @x INTEGER_CHECK", "ASSIGN_I n x\n"},
        {"x = a", "x a ASSIGN @x INTEGER_CHECK", "ASSIGN a x\nINTEGER_CHECK x\n"},
        {"x = 2.5", "x 2.5 ASSIGN @x INTEGER_CHECK", "ASSIGN 2.5 x\nINTEGER_CHECK x\n"},
        {"u = a", "u a ASSIGN @u INTEGER_CHECK", "ASSIGN a u\nINTEGER_CHECK u\n"},
        {"s = q & o", "s q o CONCAT ASSIGN @s SEQUENCE_CHECK", "CONCAT q o s\n"},
        {"s = o", "s o ASSIGN @s SEQUENCE_CHECK", "ASSIGN o s\nSEQUENCE_CHECK s\n"},
        {"s = cs", "s cs ASSIGN @s SEQUENCE_CHECK", "ASSIGN cs s\n"},
        {"s = cu (value not known)", "s cu ASSIGN @s SEQUENCE_CHECK",
         "ASSIGN cu s\nSEQUENCE_CHECK s\n"},
        {"s = q[n]", "s q n RHS_SUBS ASSIGN @s SEQUENCE_CHECK", "RHS_SUBS q n s\nSEQUENCE_CHECK s\n"},
        {"s = o[n]", "s o n RHS_SUBS ASSIGN @s SEQUENCE_CHECK",
         "RHS_SUBS_CHECK o n s\nSEQUENCE_CHECK s\n"},
        {"a = 5", "a 5 ASSIGN @a ATOM_CHECK", "ASSIGN 5 a\n"},
        {"a = 2.5", "a 2.5 ASSIGN @a ATOM_CHECK", "ASSIGN 2.5 a\n"},
        {"a = cu (value not known)", "a cu ASSIGN @a ATOM_CHECK", "ASSIGN cu a\nATOM_CHECK a\n"},
        {"a = cs", "a cs ASSIGN @a ATOM_CHECK", "ASSIGN cs a\nATOM_CHECK a\n"},
        {"a = n", "a n ASSIGN @a ATOM_CHECK", "ASSIGN n a\n"},
        {"a = b", "a b ASSIGN @a ATOM_CHECK", "ASSIGN b a\nATOM_CHECK a\n"},
        {"a = time()", "a TIME ASSIGN @a ATOM_CHECK", "TIME a\n"},
        {"a = length(s)", "a s LENGTH ASSIGN @a ATOM_CHECK", "LENGTH s a\n"},
        {"a = s[n]", "a s n RHS_SUBS ASSIGN @a ATOM_CHECK", "RHS_SUBS s n a\nATOM_CHECK a\n"},
        // No assignment just before: the check always stays.
        {"parameter check", "@x INTEGER_CHECK", "INTEGER_CHECK x\n"},
        {"after a pushed operand", "x 5 ASSIGN n @x INTEGER_CHECK", "ASSIGN_I 5 x\nINTEGER_CHECK x\n"},
        {"after another check", "@x INTEGER_CHECK @s SEQUENCE_CHECK",
         "INTEGER_CHECK x\nSEQUENCE_CHECK s\n"},
    });
}

TEST_F(EmitterTest, OmittedCheckIsStillRecorded) {
    run("x n ASSIGN @x INTEGER_CHECK");
    EXPECT_EQ(listing(), "ASSIGN_I n x\n");
    // The dropped check is recorded as if it had been written, so the next request sees a check
    // and not the ASSIGN_I. A second check after it is therefore judged as one with no assignment
    // just before it.
    EXPECT_EQ(compiler.emitter.last_opcode, INTEGER_CHECK);
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
}

// ---- arithmetic with the constants 1 and 2, floor of a division -------------------------------

TEST_F(EmitGolden, ArithmeticWithOneAndTwo) {
    // The rules look at the value of a constant, so 2.0 works like 2 and 1.0 like 1, but c5 is not
    // 1 and stays an operand. Sum and product accept the constant on either side in these rows,
    // while 2 / a and power(2, a) keep their general form. FLOOR merges with a DIVIDE directly
    // before it; in floor(-(a / b)) the UMINUS stands between them, so three instructions remain.
    check_table({
        {"o = a * 2", "o a 2 MULTIPLY ASSIGN", "PLUS a a o\n"},
        {"o = 2 * a", "o 2 a MULTIPLY ASSIGN", "PLUS a a o\n"},
        {"o = a * 2.0", "o a 2.0 MULTIPLY ASSIGN", "PLUS a a o\n"},
        {"o = a * b", "o a b MULTIPLY ASSIGN", "MULTIPLY a b o\n"},
        {"o = a / 2", "o a 2 DIVIDE ASSIGN", "DIV2 a 0 o\n"},
        {"o = 2 / a", "o 2 a DIVIDE ASSIGN", "DIVIDE 2 a o\n"},
        {"o = power(a, 2)", "o a 2 POWER ASSIGN", "MULTIPLY a a o\n"},
        {"o = power(2, a)", "o 2 a POWER ASSIGN", "POWER 2 a o\n"},
        {"o = a + c5 (not 1)", "o a c5 PLUS ASSIGN", "PLUS a c5 o\n"},
        {"o = a + 1.0", "o a 1.0 PLUS ASSIGN", "PLUS1 a 0 o\n"},
        {"o = a + {1}: a sequence is never the constant 1", "o a 1 #1 RIGHT_BRACE_N PLUS ASSIGN",
         "PLUS a {1} o\n"},
        {"o = floor(a / b)", "o a b DIVIDE FLOOR ASSIGN", "FLOOR_DIV a b o\n"},
        {"o = floor(a / 2)", "o a 2 DIVIDE FLOOR ASSIGN", "FLOOR_DIV2 a 0 o\n"},
        {"o = floor(a)", "o a FLOOR ASSIGN", "FLOOR a o\n"},
        {"o = floor(-(a / b))", "o a b DIVIDE UMINUS FLOOR ASSIGN", "DIVIDE a b t1\nUMINUS t1 t1\nFLOOR t1 o\n"},
    });
}

// ---- tests of if and while -------------------------------------------------------------------

TEST_F(EmitGolden, ComparisonsFuseWithTheTest) {
    std::vector<Golden> table;
    // The table holds plain pointers, so these strings must outlive the call of check_table.
    std::vector<std::string> keep;  // the texts the table points at
    // The comparison opcodes are numbered in one run from LESS to GREATER, so a loop over the
    // numbers reaches them by name through opcode_names. If that numbering changed, the loop would
    // test the wrong opcodes.
    for (int32_t op = LESS; op <= GREATER; ++op) {
        std::string name = opcode_names[op];
        keep.push_back("a b " + name + " IF &1");
        keep.push_back("L1:\n" + name + "_IFW a b L1\n");
        keep.push_back("n m " + name + " WHILE &1");
        keep.push_back("L1:\n" + name + "_IFW_I n m L1\n");
        // One operand that is not a known integer is enough to keep the general _IFW form.
        keep.push_back("n a " + name + " IF &1");
        keep.push_back("L1:\n" + name + "_IFW n a L1\n");
    }
    // The pointers are taken only after keep has its final size. Taking them while strings were
    // still being added could leave them dangling, because growth of the vector moves the strings.
    // Even entries are postfix, odd ones the expected listing.
    for (size_t k = 0; k < keep.size(); k += 2) table.push_back({"comparison", keep[k].c_str(), keep[k + 1].c_str()});
    // A fused test reads the comparison's operands directly and needs no temporary. SC2_NULL emits
    // nothing but stands between LESS and IF, so the condition after an and-then is tested through
    // t2. A WHILE keeps its test when its constant is zero or not known, as with 0 and cu.
    table.insert(table.end(), {
        {"if not a", "a NOT IF &1", "L1:\nNOT_IFW a L1\n"},
        {"while not n", "n NOT WHILE &1", "L1:\nNOT_IFW n L1\n"},
        {"if s = q (sequences)", "s q EQUALS IF &1", "L1:\nEQUALS_IFW s q L1\n"},
        {"if o", "o IF &1", "L1:\nIF o L1\n"},
        {"if 1", "1 IF &1", "L1:\nIF 1 L1\n"},
        {"while 0", "0 WHILE &1", "L1:\nWHILE 0 L1\n"},
        {"while 0.5", "0.5 WHILE &1", "L1:\nWHILE 0.5 L1\n"},
        {"while cu (value not known)", "cu WHILE &1", "L1:\nWHILE cu L1\n"},
        {"no fusion across a pushed operand", "a b LESS o IF &1", "L1:\nLESS a b t1\nIF o L1\n"},
        {"no fusion after and-then", "a SC1_AND &1 n m LESS SC2_NULL IF &1",
         "L1:\nSC1_AND a t1 L1\nLESS n m t2\nIF t2 L1\n"},
        {"a comparison that is not tested", "o a b LESS ASSIGN", "LESS a b o\n"},
    });
    check_table(table);
}

TEST_F(EmitterTest, FusedTestRecordsItsOpcode) {
    // No jump word follows here, so the instruction is incomplete and the test reads the state
    // instead of a listing.
    run("n m LESSEQ IF");
    EXPECT_EQ(compiler.emitter.last_opcode, LESSEQ_IFW_I);
    EXPECT_TRUE(compiler.emitter.operand_stack.empty());
    restart();
    run("a NOT IF");
    EXPECT_EQ(compiler.emitter.last_opcode, NOT_IFW);
}

TEST_F(EmitterTest, WhileOfANonZeroConstantHasNoTest) {
    for (const char* condition : {"1", "-3", "2.0", "c5"}) {
        restart();
        run(std::string(condition) + " WHILE");
        EXPECT_TRUE(compiler.emitter.active_il.empty()) << condition;
        // With no instruction written there is no jump word to append, and this flag is what
        // records it. last_opcode still says WHILE, although the code is empty.
        EXPECT_EQ(compiler.emitter.while_test_omitted, 1) << condition;
        EXPECT_EQ(compiler.emitter.last_opcode, WHILE);
        EXPECT_TRUE(compiler.emitter.operand_stack.empty());
    }
    restart();
    run("0 WHILE");
    EXPECT_EQ(compiler.emitter.while_test_omitted, 0);
}

// ---- brace lists and unary minus ---------------------------------------------------------------

TEST_F(EmitGolden, BraceLists) {
    // Elements fold into one constant when they are integer-valued constants. 2.5, a string, an
    // unknown value or 1073741824 prevents it. In {{1}, 2} the inner list folds, but its result is
    // a sequence, so the outer list is built at run time. A list of two has its own opcode without
    // a count, RIGHT_BRACE_2, with the elements last one first.
    check_table({
        {"{1, 2, 3}", "o 1 2 3 #3 RIGHT_BRACE_N ASSIGN", "ASSIGN {1,2,3} o\n"},
        {"{}", "o #0 RIGHT_BRACE_N ASSIGN", "ASSIGN {} o\n"},
        {"{65, 66}", "o 65 66 #2 RIGHT_BRACE_N ASSIGN", "ASSIGN \"AB\" o\n"},
        {"{c5, -7}", "o c5 -7 #2 RIGHT_BRACE_N ASSIGN", "ASSIGN {5,-7} o\n"},
        {"{a, 2}", "o a 2 #2 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_2 2 a o\n"},
        {"{a, b, n}", "o a b n #3 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_N 3 n b a o\n"},
        {"{a}", "o a #1 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_N 1 a o\n"},
        {"{1, 2.5}", "o 1 2.5 #2 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_2 2.5 1 o\n"},
        {"{1, \"hi\"}", "o 1 \"hi\" #2 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_2 \"hi\" 1 o\n"},
        {"{cu}", "o cu #1 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_N 1 cu o\n"},
        {"{1073741824}", "o 1073741824 #1 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_N 1 1073741824.0 o\n"},
        {"{{1}, 2}", "o 1 #1 RIGHT_BRACE_N 2 #2 RIGHT_BRACE_N ASSIGN", "RIGHT_BRACE_2 2 {1} o\n"},
    });
}

TEST_F(EmitterTest, FoldedBraceListKeepsWholeFloatingValues) {
    run("1 2.0 #2 RIGHT_BRACE_N");
    ASSERT_EQ(compiler.emitter.operand_stack.size(), 1u);
    const symtab_entry& e = entry_of(TopOperand());
    EXPECT_EQ(e.storage, STORAGE_CONSTANT);
    ASSERT_TRUE(is_sequence(e.start_value));
    const sequence_block* b = as_sequence(e.start_value);
    ASSERT_EQ(b->length, 2);
    // Elements of a sequence block count from 1.
    EXPECT_EQ(elements(b)[1], 1);
    ASSERT_TRUE(is_double(elements(b)[2]));
    EXPECT_EQ(double_value(elements(b)[2]), 2.0);
    EXPECT_TRUE(compiler.emitter.active_il.empty());
    EXPECT_EQ(compiler.emitter.last_opcode, RIGHT_BRACE_N);
    // Folding writes no instruction, so there is no result word to take over. An assignment that
    // follows has to emit an ASSIGN of the constant.
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
}

TEST_F(EmitGolden, UnaryMinusFolds) {
    // The negated value decides the form of the new constant: -(5.0) becomes the integer -5, while
    // negating -1073741824 gives 1073741824, which is above the integer range and is kept as a
    // floating value. Unknown values, sequences and variables leave UMINUS in the code.
    check_table({
        {"-5", "o 5 UMINUS ASSIGN", "ASSIGN -5 o\n"},
        {"-5.0", "o 5.0 UMINUS ASSIGN", "ASSIGN -5 o\n"},
        {"-2.5", "o 2.5 UMINUS ASSIGN", "ASSIGN -2.5 o\n"},
        {"-c5", "o c5 UMINUS ASSIGN", "ASSIGN -5 o\n"},
        {"-(-1073741824)", "o -1073741824 UMINUS ASSIGN", "ASSIGN 1073741824.0 o\n"},
        {"-(1073741824.0)", "o 1073741824 UMINUS ASSIGN", "ASSIGN -1073741824.0 o\n"},
        {"-cu (value not known)", "o cu UMINUS ASSIGN", "UMINUS cu o\n"},
        {"-cs (a sequence)", "o cs UMINUS ASSIGN", "UMINUS cs o\n"},
        {"-a", "o a UMINUS ASSIGN", "UMINUS a o\n"},
    });
}

// ---- subscripts, element and slice assignments -------------------------------------------------

TEST_F(EmitGolden, SubscriptsAndSlices) {
    // The base decides the opcode: s and cs are sequences and need no check, while o, c5 and the
    // fetched t1 of s[n][m] get RHS_SUBS_CHECK. For s[n] += 1 the old element is read into t1,
    // raised there and stored back with the same s and n. In a target, $ gives PLENGTH when it
    // measures the path temporary t1, but inside q[$] the top of dollar_stack is q, so LENGTH is
    // used although in_target_subscripts is set.
    check_table({
        {"o = s[n][m]", "o s n RHS_SUBS m RHS_SUBS ASSIGN", "RHS_SUBS s n t1\nRHS_SUBS_CHECK t1 m o\n"},
        {"o = cs[n]", "o cs n RHS_SUBS ASSIGN", "RHS_SUBS cs n o\n"},
        {"o = c5[n]", "o c5 n RHS_SUBS ASSIGN", "RHS_SUBS_CHECK c5 n o\n"},
        {"o = s[n..m]", "o s n m RHS_SLICE ASSIGN", "RHS_SLICE s n m o\n"},
        {"o = s[$]", "o s [s $ RHS_SUBS ] ASSIGN", "LENGTH s t1\nRHS_SUBS s t1 o\n"},
        {"s[n] = a", "s n a ASSIGN_SUBS", "ASSIGN_SUBS s n a\n"},
        {"s[n] = m", "s n m ASSIGN_SUBS", "ASSIGN_SUBS_I s n m\n"},
        {"o[n] = m", "o n m ASSIGN_SUBS", "ASSIGN_SUBS_CHECK o n m\n"},
        {"s[n] += 1", "s n 1 ASSIGN_OP_SUBS += ASSIGN_SUBS2",
         "ASSIGN_OP_SUBS s n t1\nPLUS1 t1 0 t1\nASSIGN_SUBS s n t1\n"},
        {"o[n] += m", "o n m ASSIGN_OP_SUBS += ASSIGN_SUBS2",
         "ASSIGN_OP_SUBS o n t1\nPLUS t1 m t1\nASSIGN_SUBS o n t1\n"},
        {"o[n][m] = a", "o n LHS_SUBS1 m a PASSIGN_SUBS", "LHS_SUBS1 o n t1 t2\nPASSIGN_SUBS t1 m a\n"},
        {"o[n][m][1] = a", "o n LHS_SUBS1 m LHS_SUBS 1 a PASSIGN_SUBS",
         "LHS_SUBS1 o n t1 t2\nLHS_SUBS t1 m t1 0\nPASSIGN_SUBS t1 1 a\n"},
        {"o[n][m] = o[n], copied", "o n LHS_SUBS1_COPY m a PASSIGN_SUBS o %copy ASSIGN",
         "LHS_SUBS1_COPY o n t1 t2\nPASSIGN_SUBS t1 m a\nASSIGN t2 o\n"},
        {"o[n][m] += 1", "o n LHS_SUBS1 m 1 PASSIGN_OP_SUBS += PASSIGN_SUBS",
         "LHS_SUBS1 o n t1 t2\nPASSIGN_OP_SUBS t1 m t3\nPLUS1 t3 0 t3\nPASSIGN_SUBS t1 m t3\n"},
        {"o[n][$] = a", "o n LHS_SUBS1 in $ a PASSIGN_SUBS",
         "LHS_SUBS1 o n t1 t2\nPLENGTH t1 t3\nPASSIGN_SUBS t1 t3 a\n"},
        {"o[n][q[$]] = a", "o n LHS_SUBS1 in q [q $ RHS_SUBS ] a PASSIGN_SUBS",
         "LHS_SUBS1 o n t1 t2\nLENGTH q t3\nRHS_SUBS q t3 t3\nPASSIGN_SUBS t1 t3 a\n"},
        {"s[n..m] = q", "s n m q ASSIGN_SLICE", "ASSIGN_SLICE s n m q\n"},
        {"s[n..m] &= q", "s n m q ASSIGN_OP_SLICE &= ASSIGN_SLICE",
         "ASSIGN_OP_SLICE s n m t1\nCONCAT t1 q t1\nASSIGN_SLICE s n m t1\n"},
        {"o[n][1..2] = q", "o n LHS_SUBS1 1 2 q PASSIGN_SLICE", "LHS_SUBS1 o n t1 t2\nPASSIGN_SLICE t1 1 2 q\n"},
        {"o[n][1..2] &= q", "o n LHS_SUBS1 1 2 q PASSIGN_OP_SLICE &= PASSIGN_SLICE",
         "LHS_SUBS1 o n t1 t2\nPASSIGN_OP_SLICE t1 1 2 t3\nCONCAT t3 q t3\nPASSIGN_SLICE t1 1 2 t3\n"},
    });
}

TEST_F(EmitterTest, SubscriptsTrackTheSequenceForDollar) {
    run("s n RHS_SUBS");
    ASSERT_EQ(compiler.emitter.dollar_stack.size(), 1u);
    // The fetched element goes on dollar_stack as well, so in s[n][$] the $ measures s[n] and not
    // s.
    EXPECT_EQ(compiler.emitter.dollar_stack[0], TopOperand());
    restart();
    run("o n LHS_SUBS1");
    // element_copy_temp is the first result word of LHS_SUBS1, t1 in the listings. It is both the
    // base of the next subscript and what a $ there measures. element_target_temp is the second
    // word, t2, which the copying form assigns back to the variable.
    EXPECT_EQ(compiler.emitter.dollar_stack, std::vector<symbol_t>({compiler.emitter.element_copy_temp}));
    EXPECT_EQ(compiler.emitter.operand_stack, std::vector<symbol_t>({compiler.emitter.element_copy_temp}));
    EXPECT_NE(compiler.emitter.element_target_temp, compiler.emitter.element_copy_temp);
    EXPECT_EQ(entry_of(compiler.emitter.element_target_temp).in_use, 1);  // until the copy is put back
    run("m LHS_SUBS");
    EXPECT_EQ(compiler.emitter.dollar_stack.size(), 2u);
    // LHS_SUBS takes its base from this temporary and writes the next step into it again. It must
    // stay held between subscripts, or an index expression could be handed the same temporary and
    // overwrite the path.
    EXPECT_EQ(entry_of(compiler.emitter.element_copy_temp).in_use, 1);
    // '$' gives an integer length.
    restart();
    run("[s $");
    EXPECT_EQ(IsKnownInteger(TopOperand()), 1);
    // The request is recorded instead of the LENGTH it emits, so no later rule treats that LENGTH
    // as the last instruction. With result_in_temp at 0 its result word is not taken over.
    EXPECT_EQ(compiler.emitter.last_opcode, DOLLAR_REQUEST);
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
}

// ---- for loops ---------------------------------------------------------------------------------

TEST_F(EmitGolden, ForLoops) {
    // The for statement appends the loop variable and the exit address (here
    // the loop's own first word, L1, for a listing that decodes).
    check_table({
        {"for i = 1 to 10", "1 10 1 @i FOR &i &1", "L1:\nFOR_I 1 10 1 _toplevel_ i L1\n"},
        {"for i = 1 to o", "1 o 1 @i FOR &i &1", "L1:\nASSIGN o t1\nFOR 1 t1 1 _toplevel_ i L1\n"},
        {"for i = 1 to n by m", "1 n m @i FOR &i &1",
         "L1:\nASSIGN m t1\nASSIGN n t2\nFOR_I t1 t2 1 _toplevel_ i L1\n"},
        {"for i = a to 5", "a 5 1 @i FOR &i &1", "L1:\nFOR 1 5 a _toplevel_ i L1\n"},
        {"for i = 1 to i (a loop variable is not copied)", "1 i 1 @i FOR &i &1",
         "L1:\nFOR 1 i 1 _toplevel_ i L1\n"},
        // The result of the instruction before the copy stays where it is.
        {"for i = g(a, b) to n", "a b @g PROC n 1 @i FOR &i &1",
         "L1:\nPROC g a b t1\nASSIGN n t2\nFOR 1 t2 t1 _toplevel_ i L1\n"},
        {"for i = 1 to length(s) by m", "1 s LENGTH m @i FOR &i &1",
         "L1:\nLENGTH s t1\nASSIGN m t2\nFOR_I t2 t1 1 _toplevel_ i L1\n"},
    });
}

// Limit and increment are read again at the end of each pass, so they are copied to temporaries
// that stay held through the body. Start, limit and increment are known integers here, which makes
// i an integer although the fixture declares it object.
TEST_F(EmitterTest, ForLoopKeepsLimitAndIncrementUntilItsEnd) {
    run("1 n m @i FOR");
    EXPECT_EQ(entry_of(sym("i")).declared_type, compiler.symbols.integer_type_sym);
    ASSERT_EQ(compiler.emitter.operand_stack.size(), 2u);
    // The stack keeps the limit below the increment until the ENDFOR request takes them off.
    symbol_t lim = compiler.emitter.operand_stack[0], inc = compiler.emitter.operand_stack[1];
    EXPECT_EQ(entry_of(lim).in_use, 1);
    EXPECT_EQ(entry_of(inc).in_use, 1);
    // The body's temporaries are others.
    symbol_t body = NewTempSym();
    // If the body were handed one of these two, a calculation in it would change the loop's
    // bounds.
    EXPECT_NE(body, lim);
    EXPECT_NE(body, inc);
    TempFree(body);
    emit_addr(sym("i"));
    emit_addr(19);  // exit: after the end instruction
    // Addresses count from 1. The two copies take 6 words and FOR_I takes 7, so the loop top is
    // word 14. ENDFOR_GENERAL takes 5 words, which puts the exit at 19, the value appended above.
    run("^14 @i ENDFOR_GENERAL RETURNT");
    EXPECT_EQ(listing(),
              "ASSIGN m t1\nASSIGN n t2\nFOR_I t1 t2 1 _toplevel_ i L2\n"
              "L1:\nENDFOR_GENERAL L1 t2 i t1\nL2:\nRETURNT\n");
    // The front() call is evaluated only if the assertion fails, when the list of problems has at
    // least one element.
    EXPECT_TRUE(check_il(compiler.emitter.active_il).empty()) << check_il(compiler.emitter.active_il).front();
    EXPECT_TRUE(compiler.emitter.operand_stack.empty());
    EXPECT_EQ(entry_of(lim).in_use, 0);
    restart();
    // Literal limits and increments cannot change in the body, so they are not copied. The FOR_I
    // then starts at word 1, the loop top is word 8 and the exit is word 13.
    run("1 10 1 @i FOR");
    emit_addr(sym("i"));
    emit_addr(13);
    run("^8 @i ENDFOR_INT_UP1 RETURNT");
    EXPECT_EQ(listing(), "FOR_I 1 10 1 _toplevel_ i L2\nL1:\nENDFOR_INT_UP1 L1 10 i 1\nL2:\nRETURNT\n");
    EXPECT_EQ(compiler.emitter.last_opcode, RETURNT);
}

// ---- calls and returns --------------------------------------------------------------------------

TEST_F(EmitGolden, RecursiveCallsPassTheParametersAsTheyAre) {
    // Inside f(pa, pb): the executor reads every argument of a call of the
    // routine itself before the first parameter changes.
    check_table(
        {
            {"f(pb, pa)", "pb pa @f PROC", "PROC f pb pa t1\n"},
            {"f(pa, pb)", "pa pb @f PROC", "PROC f pa pb t1\n"},
            {"f(a, 5)", "a 5 @f PROC", "PROC f a 5 t1\n"},
            {"g(pa, pb)", "pa pb @g PROC", "PROC g pa pb t1\n"},
            {"n + f(pb, pa)", "n pb pa @f PROC", "PROC f pb pa t1\n"},
            {"f(pa + 1, pa)", "pa 1 PLUS pa @f PROC", "PLUS1 pa 0 t1\nPROC f t1 pa t1\n"},
        },
        "f");
}

TEST_F(EmitGolden, CallsAndReturns) {
    // pr has no result, so its call ends after the argument, while g gets a result word. A type
    // check is a call of the type routine followed by TYPE_CHECK, which has no operand words of
    // its own.
    check_table({
        {"pr(a)", "a @pr PROC", "PROC pr a\n"},
        {"o = g(a, b)", "o a b @g PROC ASSIGN", "PROC g a b o\n"},
        {"u's type check", "u @int_t PROC TYPE_CHECK", "PROC int_t u t1\nTYPE_CHECK\n"},
        {"call_proc(o, s)", "o s CALL_PROC", "CALL_PROC o s\n"},
        {"p = call_func(o, s)", "p o s CALL_FUNC ASSIGN", "CALL_FUNC o s p\n"},
        {"p = get_var(n)", "p n GET_VAR ASSIGN", "GET_VAR n p\n"},
        {"set_var(n, a)", "n a SET_VAR", "SET_VAR n a\n"},
        {"s = version()", "s VERSION ASSIGN", "VERSION s\n"},
        {"end of the top-level code", "RETURNT", "RETURNT\n"},
    });
    restart();
    // RETURNF and RETURNP write the current routine as their first operand, so the routine must be
    // entered after restart() and before the request.
    enter("f");
    EXPECT_EQ(emitted("a RETURNF"), "RETURNF f a\n");
    restart();
    enter("pr");
    EXPECT_EQ(emitted("RETURNP"), "RETURNP pr\n");
    EXPECT_TRUE(compiler.emitter.operand_stack.empty());
}

TEST_F(EmitterTest, CallsLeaveTheirResultOnTheStack) {
    run("a @pr PROC");
    EXPECT_TRUE(compiler.emitter.operand_stack.empty());
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
    // No restart here: the empty stack after pr shows that a procedure pushes nothing, so the one
    // entry found now is the result of g.
    run("a b @g PROC");
    ASSERT_EQ(compiler.emitter.operand_stack.size(), 1u);
    EXPECT_EQ(compiler.emitter.result_in_temp, 1);
    run("u @int_t PROC TYPE_CHECK");
    // The result of int_t is pushed and then taken off by TYPE_CHECK. The remaining entry is still
    // the result of g from the call before.
    EXPECT_EQ(compiler.emitter.operand_stack.size(), 1u);
    EXPECT_EQ(compiler.emitter.last_opcode, TYPE_CHECK);
}

TEST_F(EmitterTest, RoutineAndVariableIdsNameTheirContext) {
    compiler.source.active_file = FILE_B;
    run("\"p\"");
    // The size is read after the name literal has been made and before the request asks for its
    // result temporary. Reading it later could give a different count from the one in the
    // instruction.
    int32_t symbols = compiler.symbols.symbol_table.size();
    run("ROUTINE_ID");
    // The operands are the current routine, the symbol count, the name, the number of the active
    // file and the result. The file number follows active_file: it is 3 here and 1 in the second
    // case, which leaves the active file as set up.
    EXPECT_EQ(listing(), "ROUTINE_ID _toplevel_ " + std::to_string(symbols) + " \"p\" 3 t1\n");
    EXPECT_EQ(IsKnownInteger(TopOperand()), 1);
    EXPECT_EQ(compiler.emitter.result_in_temp, 1);
    restart();
    enter("g");
    run("\"n\"");
    symbols = compiler.symbols.symbol_table.size();
    EXPECT_EQ(emitted("VARIABLE_ID"), "VARIABLE_ID g " + std::to_string(symbols) + " \"n\" 1 t1\n");
}

// ---- short-circuit conditions ---------------------------------------------------------------------

TEST_F(EmitterTest, ShortCircuitPairs) {
    // Both halves write t1, so it holds the result whether or not the second operand was
    // evaluated.
    EXPECT_EQ(emitted("a SC1_AND &1 b SC2_AND"), "L1:\nSC1_AND a t1 L1\nSC2_AND b t1\n");
    ASSERT_EQ(compiler.emitter.operand_stack.size(), 1u);
    symbol_t y = TopOperand();
    EXPECT_EQ(IsKnownInteger(y), 1);
    EXPECT_EQ(entry_of(y).in_use, 1);
    // Two instructions write this value. If an assignment replaced the result word of SC2_AND
    // alone, the path that jumps from SC1_AND would leave the target unset.
    EXPECT_EQ(compiler.emitter.result_in_temp, 0);
    // and-then: the second operand is the value; the SC1 temporary is free.
    restart();
    EXPECT_EQ(emitted("a SC1_OR &1 n m LESS SC2_NULL"), "L1:\nSC1_OR a t1 L1\nLESS n m t2\n");
    ASSERT_EQ(compiler.emitter.operand_stack.size(), 1u);
    symbol_t x = TopOperand();
    EXPECT_EQ(entry_of(x).in_use, 1);
    EXPECT_EQ(entry_of(compiler.emitter.active_il[2]).in_use, 0);  // the SC1 temporary
    // SC1_OR takes 4 words and LESS takes 4, so SC2_NULL added none. It is recorded as the last
    // opcode all the same, which keeps a following IF from fusing with the LESS.
    EXPECT_TRUE(compiler.emitter.active_il.size() == 8);
    EXPECT_EQ(compiler.emitter.last_opcode, SC2_NULL);
}

// ---- folded built-ins ----------------------------------------------------------------------------

TEST_F(EmitterTest, PlatformFoldsToTheBuildsNumber) {
    EXPECT_EQ(emitted("o PLATFORM ASSIGN"), "ASSIGN 2 o\n");
    restart();
    set_platform(Build::dos);
    EXPECT_EQ(emitted("o PLATFORM ASSIGN"), "ASSIGN 1 o\n");
    // The platform is a global setting, so it is put back for the tests that run after this one.
    set_platform(Build::windows);
}

TEST_F(EmitterTest, TraceCallsCompileOnlyUnderTheTraceOption) {
    // Without the option the request still pops its argument. Leaving it on the stack would give
    // the next instruction a stray operand.
    EXPECT_EQ(emitted("1 TRACE"), "");
    EXPECT_TRUE(compiler.emitter.operand_stack.empty());
    EXPECT_EQ(compiler.emitter.last_opcode, TRACE);
    compiler.options.with_trace = 1;
    EXPECT_EQ(emitted("1 TRACE"), "TRACE 1\n");
    restart();
    EXPECT_EQ(emitted("1 PROFILE"), "PROFILE 1\n");
}

// ---- line starts ------------------------------------------------------------------------------------

TEST_F(EmitterTest, TwoStatementsOnOneLineShareItsEntry) {
    compiler.options.with_trace = 1;
    compiler.source.global_line = 3;
    StartSourceLine(1);
    run("o a ASSIGN");
    StartSourceLine(1);
    run("p b ASSIGN");
    EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({LINE_NO_CODE, LINE_NO_CODE, 0}));
    EXPECT_EQ(listing(), "STARTLINE 3\nASSIGN a o\nASSIGN b p\n");
    EXPECT_EQ(compiler.emitter.last_line_started, 3);
    compiler.source.global_line = 4;
    StartSourceLine(1);
    EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({LINE_NO_CODE, LINE_NO_CODE, 0, 8}));
}

TEST_F(EmitterTest, LineStartsEmitStartlineOnlyUnderTraceOrProfile) {
    struct Case {
        int trace, profile, flag;
        const char* il;
    } cases[] = {
        {0, 0, 1, ""},
        {1, 0, 1, "STARTLINE 2\n"},
        {0, 1, 1, "STARTLINE 2\n"},
        {1, 1, 0, ""},  // the flag forbids it (declarations, routine headers)
    };
    // The table entry is made in all four cases. Only the STARTLINE depends on the options and the
    // flag, so failing lines can be found in code compiled without trace or profile.
    for (const Case& k : cases) {
        restart();
        compiler.options.with_trace = k.trace;
        compiler.options.with_profile = k.profile;
        compiler.source.global_line = 2;
        StartSourceLine(k.flag);
        EXPECT_EQ(listing(), k.il) << k.trace << k.profile << k.flag;
        // The offset is taken before STARTLINE is written, so it is 0 whether or not the
        // instruction follows.
        EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({LINE_NO_CODE, 0}));
    }
}

TEST_F(EmitterTest, RoutineLinesBelowItsHeaderHaveNoCode) {
    symbol_t r = sym("pr");
    enter("pr");
    entry_of(r).routine().start_line = 10;
    compiler.emitter.active_line_map.clear();
    // A line started earlier must not count as already started in the routine, or its first line
    // could miss its entry.
    compiler.emitter.last_line_started = -1;
    compiler.source.global_line = 10;
    StartSourceLine(0);  // the header
    compiler.source.global_line = 13;
    StartSourceLine(1);
    run("a @pr PROC");
    compiler.source.global_line = 14;
    StartSourceLine(1);
    EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({0, LINE_NO_CODE, LINE_NO_CODE, 0, 3}));
}

// The parser's switch between the top-level code and a routine body: the
// top-level code and line table are put aside while the routine is compiled
// (last_line_started := -1 when the body starts), and taken up again after it.
class CodeSwitch : public EmitterTest {
protected:
    // The routine and its start_line must be set before StartSourceLine(0), since entries are
    // placed by their distance from that line. Resetting last_opcode keeps the first request of
    // the body from rewriting an instruction of the top level, whose code has been put aside.
    void begin_routine_body(const std::string& name, int32_t header_line) {
        saved_code = compiler.emitter.active_il;
        saved_map = compiler.emitter.active_line_map;
        compiler.emitter.active_il.clear();
        compiler.emitter.active_line_map.clear();
        compiler.emitter.last_line_started = -1;
        compiler.emitter.last_opcode = -1;
        compiler.symbols.current_routine = sym(name);
        entry_of(compiler.symbols.current_routine).routine().start_line = header_line;
        compiler.source.global_line = header_line;
        StartSourceLine(0);
    }
    // Keeps the routine's table for the test before the saved one replaces it. last_line_started
    // is not restored, so it still reflects the routine when the top level goes on.
    void resume_top_level() {
        routine_map = compiler.emitter.active_line_map;
        compiler.emitter.active_il = saved_code;
        compiler.emitter.active_line_map = saved_map;
        compiler.symbols.current_routine = compiler.symbols.toplevel_routine;
        compiler.emitter.last_opcode = -1;
    }
    std::vector<int32_t> saved_code, saved_map, routine_map;
};

TEST_F(CodeSwitch, StatementOnTheLineOfEndProcedureGetsItsLineStart) {
    compiler.options.with_trace = 1;
    compiler.source.global_line = 1;
    StartSourceLine(1);
    run("o a ASSIGN");  // line 1: top level
    begin_routine_body("pr", 2);
    compiler.source.global_line = 3;
    StartSourceLine(1);
    run("a @pr PROC");
    compiler.source.global_line = 4;  // end procedure  o = b
    StartSourceLine(1);
    run("RETURNP");
    resume_top_level();
    StartSourceLine(1);
    run("o b ASSIGN");
    EXPECT_EQ(routine_map, std::vector<int32_t>({0, 0, 5}));
    EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({0, LINE_NO_CODE, LINE_NO_CODE, 5}));
    EXPECT_EQ(listing(), "STARTLINE 1\nASSIGN a o\nSTARTLINE 4\nASSIGN b o\n");
}

TEST_F(CodeSwitch, TopLevelCodeThatBeginsAfterARoutine) {
    compiler.options.with_trace = 1;
    begin_routine_body("pr", 1);
    compiler.source.global_line = 2;  // end procedure  o = b
    StartSourceLine(1);
    run("RETURNP");
    resume_top_level();
    StartSourceLine(1);
    run("o b ASSIGN");
    EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({LINE_NO_CODE, 0}));
    EXPECT_EQ(listing(), "STARTLINE 2\nASSIGN b o\n");
}

TEST_F(CodeSwitch, RoutineOnTheLineOfATopLevelStatement) {
    // o = a  procedure pr(...) ... end procedure  p = b, all on line 1: the top
    // level has line 1's entry already, so the second statement adds none.
    compiler.options.with_trace = 1;
    compiler.source.global_line = 1;
    StartSourceLine(1);
    run("o a ASSIGN");
    begin_routine_body("pr", 1);
    StartSourceLine(1);
    run("RETURNP");
    resume_top_level();
    StartSourceLine(1);
    run("p b ASSIGN");
    EXPECT_EQ(routine_map, std::vector<int32_t>({0}));
    EXPECT_EQ(compiler.emitter.active_line_map, std::vector<int32_t>({0}));
    EXPECT_EQ(listing(), "STARTLINE 1\nASSIGN a o\nASSIGN b p\n");
}

}  // namespace
