// The superinstructions InitBackEnd writes over the code: which runs become
// one, that every start takes the code back to its plain opcodes first, and
// that a run done at once leaves every value and count as the plain
// instructions would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executor/superinstructions.h"
#include "tests/support/show_value.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

using SuperinstructionTest = ExecTest;

// The top level's code as the executor left it.
std::vector<int32_t> code_after_start() { return entry_of(toplevel_routine).il_code; }

TEST_F(SuperinstructionTest, OnlyTheExactRunsBecomeOne) {
    symbol_t b = var("b", make_sequence({})), k = var("k", 1), x = var("x", 0);
    symbol_t t = temp(), u = temp();
    struct run_case {
        const char* name;
        std::vector<int32_t> code;
        int32_t first;  // the opcode word the first instruction is left with
    } cases[] = {
        {"append", {RHS_SUBS, b, k, t, APPEND, t, x, t, ASSIGN_SUBS, b, k, t}, GROW_READ_ELEMENT},
        {"prepend", {RHS_SUBS, b, k, t, PREPEND, t, x, t, ASSIGN_SUBS_I, b, k, t}, GROW_READ_ELEMENT},
        {"a checked read", {RHS_SUBS_CHECK, b, k, t, PREPEND, t, x, t, ASSIGN_SUBS, b, k, t}, RHS_SUBS_CHECK},
        {"op= fetch", {ASSIGN_OP_SUBS, b, k, t, CONCAT, t, x, t, ASSIGN_SUBS_CHECK, b, k, t}, GROW_FETCHED_ELEMENT},
        {"another target", {RHS_SUBS, b, k, t, APPEND, t, x, u, ASSIGN_SUBS, b, k, u}, RHS_SUBS},
        {"another sequence", {RHS_SUBS, b, k, t, APPEND, t, x, t, ASSIGN_SUBS, u, k, t}, RHS_SUBS},
        {"another index", {RHS_SUBS, b, k, t, APPEND, t, x, t, ASSIGN_SUBS, b, x, t}, RHS_SUBS},
        {"the element appended to itself", {RHS_SUBS, b, k, t, APPEND, t, t, t, ASSIGN_SUBS, b, k, t}, RHS_SUBS},
        {"the target is the index", {RHS_SUBS, b, k, k, APPEND, k, x, k, ASSIGN_SUBS, b, k, k}, RHS_SUBS},
        {"no growth between", {RHS_SUBS, b, k, t, PLUS, t, x, t, ASSIGN_SUBS, b, k, t}, RHS_SUBS_INTO_PLUS},
        {"a read into a difference", {RHS_SUBS, b, k, t, MINUS, x, t, t}, RHS_SUBS_INTO_MINUS},
        {"an integer read into an _I sum of itself", {RHS_SUBS_I, b, k, t, PLUS_I, t, t, t}, RHS_SUBS_I_INTO_PLUS},
        {"a read into a quotient elsewhere", {RHS_SUBS, b, k, t, DIVIDE, t, x, u}, RHS_SUBS},
        {"a read into a remainder", {RHS_SUBS_CHECK, b, k, t, REMAINDER, t, x, t}, RHS_SUBS_CHECK},
        {"an integer read", {RHS_SUBS_I, b, k, t, APPEND, t, x, t, ASSIGN_SUBS, b, k, t}, RHS_SUBS_I},
        {"a variable between", {RHS_SUBS, b, k, x, APPEND, x, k, x, ASSIGN_SUBS, b, k, x}, RHS_SUBS},
        {"less, if", {LESS, k, x, t, IF, t, 1}, LESS_THEN_IF},
        {"less, while", {LESS, k, x, t, WHILE, t, 1}, LESS_THEN_IF},
        {"greater, not", {GREATER, k, x, t, NOT_IFW, t, 1}, GREATER_THEN_NOT_IF},
        {"equals, and", {EQUALS, k, x, t, SC1_AND_IF, t, t, 1}, EQUALS_THEN_AND_IF},
        {"noteq, or", {NOTEQ, k, x, t, SC1_OR_IF, t, t, 1}, NOTEQ_THEN_OR_IF},
        {"a jump on another value", {LESS, k, x, t, IF, u, 1}, LESS},
        {"an arithmetic result", {PLUS, k, x, t, IF, t, 1}, PLUS},
        {"compare, fused", {COMPARE, k, x, t, GREATEREQ_IFW, t, x, 1}, COMPARE_THEN_GREATEREQ_IFW},
        {"compare, fused _I", {COMPARE, k, x, t, LESS_IFW_I, t, x, 1}, COMPARE_THEN_LESS_IFW},
        {"compare, a plain if", {COMPARE, k, x, t, IF, t, 1}, COMPARE},
        {"compare, the other operand", {COMPARE, k, x, t, EQUALS_IFW, x, t, 1}, COMPARE},
        {"a sum and its check", {PLUS, k, x, t, INTEGER_CHECK, t}, PLUS_THEN_INTEGER_CHECK},
        {"an _I sum and its check", {PLUS_I, k, x, t, ATOM_CHECK, t}, PLUS_I_THEN_ATOM_CHECK},
        {"an assignment and its check", {ASSIGN, k, t, INTEGER_CHECK, t}, ASSIGN_THEN_INTEGER_CHECK},
        {"a read and its check", {RHS_SUBS, b, k, t, ATOM_CHECK, t}, RHS_SUBS_THEN_ATOM_CHECK},
        {"a halving and its check", {DIV2, k, 0, t, INTEGER_CHECK, t}, DIV2_THEN_INTEGER_CHECK},
        {"a sequence check", {PLUS, k, x, t, SEQUENCE_CHECK, t}, PLUS},
        {"a product and its atom check", {MULTIPLY, k, x, t, ATOM_CHECK, t}, MULTIPLY_THEN_ATOM_CHECK},
        {"a negation and its atom check", {UMINUS, k, t, ATOM_CHECK, t}, UMINUS_THEN_ATOM_CHECK},
        {"a quotient and another atom check", {DIVIDE, k, x, t, ATOM_CHECK, u}, DIVIDE},
        {"a difference and another atom check", {MINUS, k, x, t, ATOM_CHECK, k}, MINUS},
        {"a sum and another integer check", {PLUS, k, x, t, INTEGER_CHECK, u}, PLUS_THEN_INTEGER_CHECK},
        {"a slice matched", {RHS_SLICE, b, k, k, t, MATCH, x, t, u}, SLICE_INTO_MATCH},
        {"a slice found in", {RHS_SLICE, b, k, k, t, FIND, x, t, u}, SLICE_INTO_FIND},
        {"a slice matched into itself", {RHS_SLICE, b, k, t, t, MATCH, x, t, t}, SLICE_INTO_MATCH},
        {"a slice of itself matched", {RHS_SLICE, t, k, k, t, MATCH, x, t, x}, SLICE_INTO_MATCH},
        {"a slice into a variable", {RHS_SLICE, b, k, k, x, MATCH, b, x, u}, RHS_SLICE},
        {"a slice as the run matched", {RHS_SLICE, b, k, k, t, MATCH, t, t, u}, RHS_SLICE},
        {"a slice and a match of another value", {RHS_SLICE, b, k, k, t, MATCH, x, u, t}, RHS_SLICE},
        {"a slice and its length", {RHS_SLICE, b, k, k, t, LENGTH, t, u}, RHS_SLICE},
        {"a jump to the slice", {RHS_SLICE, b, k, k, t, MATCH, x, t, u, IF, x, 1}, SLICE_INTO_MATCH},
        {"a jump to the match", {RHS_SLICE, b, k, k, t, MATCH, x, t, u, IF, x, 6}, RHS_SLICE},
        {"a jump to the find from before", {IF, x, 9, RHS_SLICE, b, k, k, t, FIND, x, t, u}, IF},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> code = c.code;
        code.push_back(RETURNT);
        entry_of(toplevel_routine).il_code = code;
        InitBackEnd(0);
        std::vector<int32_t> written = code_after_start();
        EXPECT_EQ(written[0], c.first);
        written[0] = code[0];
        EXPECT_EQ(written, code);  // nothing but the first opcode word changes
    }
}

TEST_F(SuperinstructionTest, EveryStartTakesTheCodeBackToItsPlainOpcodes) {
    symbol_t b = var("b", make_sequence({make_sequence({})})), k = var("k", 1), x = var("x", 7);
    symbol_t t = temp();
    std::vector<int32_t> plain = {RHS_SUBS, b, k, t, APPEND, t, x, t, ASSIGN_SUBS, b, k, t, RETURNT};
    run(plain);
    EXPECT_EQ(code_after_start()[0], GROW_READ_ELEMENT);
    unmake_superinstructions([](int32_t) { return proc_shape{-1, false}; });
    EXPECT_EQ(code_after_start(), plain);
    // A second start over code that still holds a superinstruction checks it
    // as the plain code and runs it again.
    make_superinstructions([](int32_t) { return proc_shape{-1, false}; });
    InitBackEnd(0);
    EXPECT_EQ(code_after_start()[0], GROW_READ_ELEMENT);
    ExecuteTopLevel();
    EXPECT_EQ(show(value(b)), "{{7}}");
}

// The fast path itself, on values made here: what it takes and what it
// leaves to the plain code.
TEST_F(SuperinstructionTest, TheRunIsDoneAtOnceOnlyForAnElementHeldOnceInASequenceHeldOnce) {
    symbol_t b = var("b"), k = var("k"), x = var("x"), other = var("other"), t = temp();
    const int32_t code[] = {GROW_READ_ELEMENT, b, k, t, APPEND, t, x, t, ASSIGN_SUBS, b, k, t};
    run({RETURNT});
    object* v = executor.symbol_values.data();
    auto element = [&](int32_t i) { return elements(as_sequence(v[b]))[i]; };
    auto set = [&](symbol_t s, object value) { store_counted(&v[s], value); };

    object grown = make_sequence({1});
    append_object(&grown, grown, 2);  // room for more
    set(b, make_sequence({grown, 0}));
    set(k, 1);
    set(x, 3);
    set(t, 0);
    ASSERT_TRUE(grow_element_fast(code, v));
    EXPECT_EQ(element(1), grown);  // the same block, grown where it is
    EXPECT_EQ(show(grown), "{1,2,3}");
    EXPECT_EQ(v[t], grown);
    EXPECT_EQ(ref_count_of(grown), 2);
    ASSERT_TRUE(grow_element_fast(code, v));  // t's stale count does not stop it
    EXPECT_EQ(show(v[t]), "{1,2,3,3}");
    EXPECT_EQ(ref_count_of(v[t]), 2);

    // Each case arranges b, k and x (and may hold a value in `other`).
    using arrange_fn = void (*)(object* v, symbol_t b, symbol_t k, symbol_t x, symbol_t other);
    struct refused_case {
        const char* name;
        arrange_fn arrange;
    } refused[] = {
        {"an element held elsewhere", [](object* v, symbol_t b, symbol_t, symbol_t, symbol_t other) {
             object e = elements(as_sequence(v[b]))[1];
             add_reference(e);
             store_counted(&v[other], e);
         }},
        {"a sequence held elsewhere", [](object* v, symbol_t b, symbol_t, symbol_t, symbol_t other) {
             add_reference(v[b]);
             store_counted(&v[other], v[b]);
         }},
        {"the element as x", [](object* v, symbol_t b, symbol_t, symbol_t x, symbol_t) {
             object e = elements(as_sequence(v[b]))[1];
             add_reference(e);
             store_counted(&v[x], e);
         }},
        {"an atom element", [](object* v, symbol_t, symbol_t k, symbol_t, symbol_t) { store_counted(&v[k], 2); }},
        {"an index past the end", [](object* v, symbol_t, symbol_t k, symbol_t, symbol_t) { store_counted(&v[k], 3); }},
        {"a double index", [](object* v, symbol_t, symbol_t k, symbol_t, symbol_t) {
             store_counted(&v[k], box_double(1.0));
         }},
        {"an atom for the sequence", [](object* v, symbol_t b, symbol_t, symbol_t, symbol_t) {
             store_counted(&v[b], 5);
         }},
    };
    for (const refused_case& c : refused) {
        SCOPED_TRACE(c.name);
        set(b, make_sequence({make_sequence({1}), 0}));
        set(k, 1);
        set(x, 3);
        set(other, 0);
        c.arrange(v, b, k, x, other);
        object before_b = v[b], before_t = v[t];
        EXPECT_FALSE(grow_element_fast(code, v));
        EXPECT_EQ(v[b], before_b);
        EXPECT_EQ(v[t], before_t);
    }
    // b[k] = append(b[k], b): b is held once, by its own slot.
    const int32_t self_code[] = {GROW_READ_ELEMENT, b, k, t, APPEND, t, b, t, ASSIGN_SUBS, b, k, t};
    set(b, make_sequence({make_sequence({1}), 0}));
    EXPECT_FALSE(grow_element_fast(self_code, v));
    EXPECT_EQ(show(v[b]), "{{1},0}");
}

// b = repeat({}, 2); for i = 1 to 40: b[remainder(i, 2) + 1] = append(b[...], i).
TEST_F(SuperinstructionTest, ALoopOfElementGrowthBuildsTheElements) {
    symbol_t b = var("b"), empty = constant(make_sequence({}));
    symbol_t i = var("i"), k = var("k"), one = integer(1), two = integer(2), forty = integer(40);
    symbol_t t = temp(), r = temp();
    run({/* 1 */ REPEAT, empty, two, b,
         /* 5 */ FOR, one, forty, one, toplevel_routine, i, 37,
         /* 12 */ REMAINDER, i, two, r,
         /* 16 */ PLUS1, r, 0, k,
         /* 20 */ RHS_SUBS, b, k, t, APPEND, t, i, t, ASSIGN_SUBS, b, k, t,
         /* 32 */ ENDFOR_INT_UP1, 12, forty, i, one,
         /* 37 */ RETURNT});
    std::string evens = "{", odds = "{";
    for (int n = 1; n <= 40; ++n) (n % 2 == 0 ? evens : odds) += std::to_string(n) + (n >= 39 ? "}" : ",");
    EXPECT_EQ(show(value(b)), "{" + evens + "," + odds + "}");
    object last = elements(as_sequence(value(b)))[1];
    EXPECT_EQ(value(t), last);
    EXPECT_EQ(ref_count_of(last), 2);  // the element's slot and t
    EXPECT_EQ(ref_count_of(elements(as_sequence(value(b)))[2]), 1);
    EXPECT_EQ(show(value(empty)), "{}");
}

TEST_F(SuperinstructionTest, AnotherHolderKeepsItsValue) {
    // b = repeat({}, 2); b[1] = append(b[1], 1); held = b[1];
    // b[1] = append(b[1], 5): held keeps {1}. c = b; b[2] &= 6: c keeps
    // its own b. b[1] = prepend(b[1], b): no sequence holds itself.
    symbol_t b = var("b"), empty = constant(make_sequence({}));
    symbol_t held = var("held"), c = var("c"), one = integer(1), two = integer(2);
    symbol_t five = integer(5), six = integer(6), t = temp();
    run({REPEAT, empty, two, b,
         RHS_SUBS, b, one, t, APPEND, t, one, t, ASSIGN_SUBS, b, one, t,
         RHS_SUBS, b, one, held,
         RHS_SUBS, b, one, t, APPEND, t, five, t, ASSIGN_SUBS, b, one, t,
         ASSIGN, b, c,
         ASSIGN_OP_SUBS, b, two, t, CONCAT, t, six, t, ASSIGN_SUBS, b, two, t,
         RHS_SUBS, b, one, t, PREPEND, t, b, t, ASSIGN_SUBS, b, one, t,
         RETURNT});
    EXPECT_EQ(show(value(held)), "{1}");
    EXPECT_EQ(show(value(c)), "{{1,5},{}}");
    EXPECT_EQ(show(value(b)), "{{{{1,5},{6}},1,5},{6}}");
}

// A relation and the jump on its result: every kind of jump, integers,
// doubles and a mix; the result is left in t as the plain code leaves it.
TEST_F(SuperinstructionTest, ARelationAndItsJumpGoWhereThePlainCodeGoes) {
    struct branch_case {
        Opcode relation, jump;
        object a, b;
        bool jumps;
    } cases[] = {
        {LESS, IF, 1, 2, false},
        {LESS, WHILE, 2, 1, true},
        {LESSEQ, IF, box_double(4.0), box_double(4.0), false},
        {GREATER, NOT_IFW, 3, box_double(2.5), true},
        {GREATEREQ, NOT_IFW, 2, 3, false},
        {EQUALS, SC1_AND_IF, box_double(2.0), 2, false},
        {NOTEQ, SC1_AND_IF, 2, 2, true},
        {GREATER, SC1_OR_IF, 5, 4, true},
        {LESS, SC1_OR_IF, 5, 4, false},
    };
    for (const branch_case& c : cases) {
        SCOPED_TRACE(std::string(opcode_names[c.relation]) + " " + opcode_names[c.jump]);
        symbol_t a = constant(c.a), b = constant(c.b), t = temp(), marks = var("marks", 0);
        symbol_t one = integer(1), two = integer(2);
        // t := a rel b; the jump to J; ASSIGN 1 marks; ELSE E; J: ASSIGN 2 marks; E: RETURNT
        std::vector<int32_t> code = {c.relation, a, b, t, c.jump, t};
        if (c.jump == SC1_AND_IF || c.jump == SC1_OR_IF) code.push_back(t);
        const int32_t j = static_cast<int32_t>(code.size()) + 7;
        code.insert(code.end(), {j, ASSIGN, one, marks, ELSE, j + 3, ASSIGN, two, marks, RETURNT});
        run(code);
        EXPECT_GT(code_after_start()[0], OPCODE_COUNT);
        EXPECT_INTEGER(value(marks), c.jumps ? 2 : 1);
        EXPECT_INTEGER(value(t), relation_holds<double>(c.relation, atom_value(c.a), atom_value(c.b)) ? 1 : 0);
    }
}

// Two sequences compared by a relation give a sequence, which the jump
// refuses: the plain code runs and reports it.
TEST_F(SuperinstructionTest, ARelationOfSequencesIsLeftToThePlainCode) {
    symbol_t a = constant(make_sequence({1, 2})), b = constant(make_sequence({1, 3})), t = temp();
    EXPECT_EXIT((prepare_fatal_path(), run({LESS, a, b, t, IF, t, 8, RETURNT})), ::testing::ExitedWithCode(1),
                "true/false condition must be an ATOM");
}

// compare() and the fused comparison of its result, with integers, a double
// and sequences on either side, and a compared value that is no integer.
TEST_F(SuperinstructionTest, ACompareAndItsFusedComparisonGoWhereThePlainCodeGoes) {
    struct compare_case {
        Opcode fused;
        object a, b, c;
        bool holds;
    } cases[] = {
        {GREATEREQ_IFW, 3, 2, 0, true},
        {GREATEREQ_IFW, 2, 3, 0, false},
        {LESS_IFW_I, box_double(1.5), 2, 0, true},
        {EQUALS_IFW, make_sequence({1}), make_sequence({1}), 0, true},
        {GREATER_IFW, make_sequence({}), 7, box_double(0.5), true},
        {NOTEQ_IFW, 1, 1, box_double(0.0), false},
        {LESSEQ_IFW, 4, 5, make_sequence({}), true},  // every atom comes before every sequence
    };
    for (const compare_case& c : cases) {
        SCOPED_TRACE(opcode_names[c.fused]);
        symbol_t a = constant(c.a), b = constant(c.b), k = constant(c.c), t = temp(), marks = var("marks", 0);
        symbol_t one = integer(1), two = integer(2);
        // t := compare(a, b); to J unless t rel k; ASSIGN 1 marks; ELSE E; J: ASSIGN 2 marks; E: RETURNT
        run({COMPARE, a, b, t, c.fused, t, k, 14, ASSIGN, one, marks, ELSE, 17, ASSIGN, two, marks, RETURNT});
        EXPECT_EQ(code_after_start()[0], COMPARE_THEN_LESS_IFW + (opcode_handler[c.fused] - LESS_IFW));
        EXPECT_INTEGER(value(marks), c.holds ? 1 : 2);
        EXPECT_INTEGER(value(t), compare_objects(c.a, c.b));
    }
}

// A result and the check of the variable that receives it: a check that
// passes is done with the result; one that fails runs as itself, which
// narrows a whole double or reports the variable.
TEST_F(SuperinstructionTest, AResultAndItsCheckPassAndFailAsThePlainCodeDoes) {
    symbol_t a = constant(box_double(1.5)), b = constant(box_double(0.5)), two = integer(2), three = integer(3);
    symbol_t whole = var("whole"), sum = var("sum"), list = constant(make_sequence({1, 2})), element = var("element");
    run({PLUS, a, b, whole, INTEGER_CHECK, whole,   // 2.0: narrowed by the check
         PLUS, three, three, sum, INTEGER_CHECK, sum,  // passes with the sum
         RHS_SUBS, list, two, element, ATOM_CHECK, element, RETURNT});
    EXPECT_EQ(code_after_start()[0], PLUS_THEN_INTEGER_CHECK);
    EXPECT_INTEGER(value(whole), 2);
    EXPECT_INTEGER(value(sum), 6);
    EXPECT_INTEGER(value(element), 2);

    symbol_t half = var("half");
    EXPECT_EXIT((prepare_fatal_path(), run({PLUS, a, three, half, INTEGER_CHECK, half, RETURNT})),
                ::testing::ExitedWithCode(1), "type_check error");
    // A read that leaves its fast path reports as the plain read does.
    symbol_t past = integer(9);
    EXPECT_EXIT((prepare_fatal_path(), run({RHS_SUBS, list, past, element, ATOM_CHECK, element, RETURNT})),
                ::testing::ExitedWithCode(1), "subscript value 9 is out of bounds");
}

// Double arithmetic and the atom check of its target: the result of every
// operator with a double path, bit for bit as the plain handler gives it,
// into an integer, into the cell that result then is (held once: reused) and
// into a double another holder shares (the variable's start value, which
// keeps its value); integer and mixed operands take the handler's other
// paths.
TEST_F(SuperinstructionTest, ADoubleResultAndTheCheckOfItsTargetAreThePlainCodes) {
    struct double_case {
        Opcode op;
        object a, b;  // b unused by UMINUS
        const char* expected;
    } cases[] = {
        {PLUS, box_double(0.1), box_double(0.2), "0.30000000000000004"},
        {MINUS, box_double(1.0), box_double(0.9), "0.099999999999999978"},
        {MULTIPLY, box_double(1.1), box_double(1.1), "1.2100000000000002"},
        {DIVIDE, box_double(1.0), box_double(3.0), "0.33333333333333331"},
        {DIVIDE, box_double(-1.0), box_double(1e-320), "-inf"},
        {UMINUS, box_double(0.0), 0, "-0"},
        {PLUS, 1, box_double(0.5), "1.5"},
        {MINUS, box_double(0.5), 2, "-1.5"},
        {MULTIPLY, box_double(0.5), 3, "1.5"},
        {DIVIDE, 7, 2, "3.5"},
        {MINUS, 7, 2, "5"},
    };
    auto exact = [](object x) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", atom_value(x));
        return std::string(text);
    };
    for (const double_case& c : cases) {
        SCOPED_TRACE(std::string(opcode_names[c.op]) + " " + c.expected);
        symbol_t a = constant(c.a), b = constant(c.b);
        symbol_t fresh = var("fresh", 4), started = var("started", box_double(9.0));
        const bool unary = c.op == UMINUS;
        std::vector<int32_t> code;
        for (symbol_t target : {fresh, fresh, started}) {
            if (unary)
                code.insert(code.end(), {UMINUS, a, target, ATOM_CHECK, target});
            else
                code.insert(code.end(), {c.op, a, b, target, ATOM_CHECK, target});
        }
        code.push_back(RETURNT);
        run(code);
        EXPECT_TRUE(is_superinstruction(code_after_start()[0]));
        EXPECT_EQ(exact(value(fresh)), c.expected);
        EXPECT_EQ(exact(value(started)), c.expected);
        EXPECT_DOUBLE_VALUE(entry_of(started).start_value, 9.0);
        EXPECT_EQ(is_integer(value(fresh)), c.op == MINUS && is_integer(c.a));
    }
}

// A double divided by zero (a double or an integer) reports as the plain
// DIVIDE does; a sequence result fails the atom check as the plain check does.
TEST_F(SuperinstructionTest, ADoubleResultPathLeavesErrorsToThePlainCode) {
    symbol_t one = real(1.0), zero = real(-0.0), atom = var("atom", box_double(2.0));
    EXPECT_EXIT((prepare_fatal_path(), run({DIVIDE, one, zero, atom, ATOM_CHECK, atom, RETURNT})),
                ::testing::ExitedWithCode(1), "attempt to divide by 0");
    symbol_t none = integer(0);
    EXPECT_EXIT((prepare_fatal_path(), run({DIVIDE, one, none, atom, ATOM_CHECK, atom, RETURNT})),
                ::testing::ExitedWithCode(1), "attempt to divide by 0");
    symbol_t list = constant(make_sequence({box_double(1.5)}));
    for (std::vector<int32_t> product : {std::vector<int32_t>{MULTIPLY, list, one}, {MULTIPLY, one, list}}) {
        product.insert(product.end(), {atom, ATOM_CHECK, atom, RETURNT});
        EXPECT_EXIT((prepare_fatal_path(), run(product)), ::testing::ExitedWithCode(1), "type_check error");
    }
}

// A value exactly: an integer word, a double's bits, or a sequence as shown.
std::string exactly(object x) {
    if (is_integer(x)) return "integer " + std::to_string(x);
    if (is_double(x)) {
        const double d = double_value(x);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        char text[64];
        std::snprintf(text, sizeof text, "double %.17g (%016llx)", d, static_cast<unsigned long long>(bits));
        return text;
    }
    return "sequence " + show(x);
}

// for i = from to to do total += x (or -= x) end for, with total checked as
// an integer or an atom: the whole loop as one superinstruction leaves total
// and i exactly as the plain instructions leave them, also where a sum
// leaves the integer range in the middle of the loop, where total is a
// double shared with its start value, and for sums of doubles that round.
TEST_F(SuperinstructionTest, AnAccumulationLoopEndsWhereThePlainLoopEnds) {
    struct loop_case {
        const char* name;
        Opcode op;
        int32_t check;
        object total, x;  // x 0: the loop variable
        int32_t from, to;
    } cases[] = {
        {"integers", PLUS, INTEGER_CHECK, 0, 0, 1, 1000},
        {"an _I difference", MINUS_I, INTEGER_CHECK, 7, 3, -5, 5},
        {"one step", PLUS_I, ATOM_CHECK, 1, 0, 9, 9},
        {"a sum that leaves the range", PLUS, ATOM_CHECK, MAX_INTEGER_WORD - 100, 0, 1, 40},
        {"a difference that leaves it", MINUS, ATOM_CHECK, MIN_INTEGER_WORD + 5, 2, 1, 10},
        {"a double total", PLUS, ATOM_CHECK, box_double(0.5), 0, -3, 300},
        {"rounding", PLUS, ATOM_CHECK, box_double(0.0), box_double(0.1), 1, 1000},
        {"a double x", MINUS, ATOM_CHECK, 1, box_double(1e-3), 1, 77},
        {"a double total checked as an integer", PLUS, INTEGER_CHECK, 0, box_double(2.0), 1, 5},
        {"up to the last integer", PLUS, ATOM_CHECK, 0, 0, MAX_INTEGER_WORD - 3, MAX_INTEGER_WORD},
        {"no step", PLUS, ATOM_CHECK, 5, 0, 2, 1},
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(c.name);
        add_reference(c.total), add_reference(c.x);
        symbol_t total = var("total", c.total), i = var("i", 0), from = integer(c.from), to = integer(c.to);
        symbol_t one = integer(1), x = c.x == 0 ? i : constant(c.x);
        // 1: FOR; 8: total op= x; 12: its check; 14: the loop end; 19: RETURNT.
        std::vector<int32_t> code = {FOR, one, to, from, toplevel_routine, i, 19,
                                     c.op, total, x, total, c.check, total, ENDFOR_INT_UP1, 8, to, i, one,
                                     RETURNT};
        run(code);
        EXPECT_TRUE(is_superinstruction(code_after_start()[7]));
        const std::string looped_total = exactly(value(total)), looped_i = exactly(value(i));
        unmake_superinstructions([](int32_t) { return proc_shape{-1, false}; });
        add_reference(c.total);
        store_counted(&executor.symbol_values[total], c.total);
        store_counted(&executor.symbol_values[i], 0);
        ExecuteTopLevel();
        EXPECT_EQ(looped_total, exactly(value(total)));
        EXPECT_EQ(looped_i, exactly(value(i)));
        if (is_double(c.total)) {
            EXPECT_EQ(exactly(entry_of(total).start_value), exactly(c.total));
        }
    }
}

// Only the exact loop becomes one: the loop end must go back to the
// operation, total must be the operation's first operand and target, and
// neither the loop variable nor the limit may be total.
TEST_F(SuperinstructionTest, OnlyAWholeAccumulationLoopBecomesOne) {
    symbol_t total = var("total", 0), i = var("i", 0), x = var("x", 1), limit = var("limit", 3), one = integer(1);
    struct fit_case {
        const char* name;
        std::vector<int32_t> body;  // at position 1, then RETURNT
        bool loop;
    } cases[] = {
        {"the loop", {PLUS, total, i, total, ATOM_CHECK, total, ENDFOR_INT_UP1, 1, limit, i, one}, true},
        {"another top", {PLUS, total, i, total, ATOM_CHECK, total, ENDFOR_INT_UP1, 5, limit, i, one}, false},
        {"another target", {PLUS, total, i, x, ATOM_CHECK, x, ENDFOR_INT_UP1, 1, limit, i, one}, false},
        {"total twice", {PLUS, total, total, total, ATOM_CHECK, total, ENDFOR_INT_UP1, 1, limit, i, one}, false},
        {"total as the limit", {PLUS, total, i, total, ATOM_CHECK, total, ENDFOR_INT_UP1, 1, total, i, one}, false},
        {"total as the loop variable",
         {PLUS, total, x, total, ATOM_CHECK, total, ENDFOR_INT_UP1, 1, limit, total, one}, false},
        {"another check", {PLUS, total, i, total, ATOM_CHECK, x, ENDFOR_INT_UP1, 1, limit, i, one}, false},
        {"a general loop end", {PLUS, total, i, total, ATOM_CHECK, total, ENDFOR_GENERAL, 1, limit, i, one}, false},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> code = c.body;
        code.push_back(RETURNT);
        entry_of(toplevel_routine).il_code = code;
        InitBackEnd(0);
        const int32_t written = code_after_start()[0];
        EXPECT_EQ(is_superinstruction(written) && row_of(written).kind == RunKind::ACCUMULATION_LOOP, c.loop);
    }
}

// A total or an x that is no atom fails the check as the plain loop does.
TEST_F(SuperinstructionTest, AnAccumulationLoopLeavesASequenceToThePlainCheck) {
    symbol_t total = var("total", 0), i = var("i", 0), x = constant(make_sequence({1})), one = integer(1);
    EXPECT_EXIT((prepare_fatal_path(), run({FOR, one, one, one, toplevel_routine, i, 19, PLUS, total, x, total,
                                            ATOM_CHECK, total, ENDFOR_INT_UP1, 8, one, i, one, RETURNT})),
                ::testing::ExitedWithCode(1), "type_check error");
}

// A relation and its jump leave t as it is only where t is a temporary that
// the instruction after the jump and the one jumped to both overwrite
// without reading it.
TEST_F(SuperinstructionTest, ARelationsResultIsLeftUnkeptOnlyWhereNothingReadsIt) {
    symbol_t k = var("k", 1), x = var("x", 2), variable = var("variable", 0), t = temp(), u = temp();
    auto with_kind = [](int32_t word) { return is_superinstruction(word) ? row_of(word).kind : RunKind::ELEMENT_GROWTH; };
    struct unkept_case {
        const char* name;
        std::vector<int32_t> code;  // 1: the relation, 5: its jump, then the two ways on
        bool unkept;
    } cases[] = {
        {"a jump to the return", {LESS, k, x, t, IF, t, 12, PLUS, k, x, t, RETURNT}, false},
        {"both overwrite, the jump to the second",
         {LESS, k, x, t, WHILE, t, 14, PLUS, k, x, t, ELSE, 18, MINUS, x, k, t, RETURNT}, true},
        {"a read first", {LESS, k, x, t, IF, t, 14, PLUS, t, x, t, ELSE, 18, MINUS, x, k, t, RETURNT}, false},
        {"a read where it jumps",
         {LESS, k, x, t, IF, t, 14, PLUS, k, x, t, ELSE, 17, ASSIGN, t, u, RETURNT}, false},
        {"another target", {LESS, k, x, t, IF, t, 14, PLUS, k, x, u, ELSE, 18, MINUS, x, k, t, RETURNT}, false},
        {"a variable", {LESS, k, x, variable, IF, variable, 14, PLUS, k, x, variable, ELSE, 18, MINUS, x, k,
                        variable, RETURNT}, false},
        {"a read of an element into it",
         {GREATER, k, x, t, SC1_AND_IF, t, t, 15, RHS_SUBS, k, x, t, ELSE, 19, PLUS1, k, 0, t, RETURNT}, true},
    };
    for (const unkept_case& c : cases) {
        SCOPED_TRACE(c.name);
        entry_of(toplevel_routine).il_code = c.code;
        InitBackEnd(0);
        EXPECT_EQ(with_kind(code_after_start()[0]) == RunKind::UNKEPT_RELATION_BRANCH, c.unkept);
    }
}

// Where it is left unkept, t keeps the double it held, the jump goes where
// the plain code goes, and the next sum fills t's cell in place.
TEST_F(SuperinstructionTest, AnUnkeptRelationJumpsAsThePlainCodeDoes) {
    for (bool holds : {true, false}) {
        SCOPED_TRACE(holds);
        symbol_t a = real(holds ? 1.5 : 2.5), b = real(2.0), half = real(0.5), marks = var("marks", 0);
        symbol_t t = temp(), one = integer(1), two = integer(2);
        // 1: t := 0.5 + 0.5 (a cell of t's own); 5: t := a < b; 9: to 21 unless t;
        // 12: t := a + b; 16: marks := 1; 19: to 28; 21: t := a - b; 25: marks := 2; 28: RETURNT
        run({PLUS, half, half, t, LESS, a, b, t, IF, t, 21, PLUS, a, b, t, ASSIGN, one, marks, ELSE, 28,
             MINUS, a, b, t, ASSIGN, two, marks, RETURNT});
        EXPECT_EQ(row_of(code_after_start()[4]).kind, RunKind::UNKEPT_RELATION_BRANCH);
        EXPECT_INTEGER(value(marks), holds ? 1 : 2);
        EXPECT_DOUBLE_VALUE(value(t), holds ? 3.5 : 0.5);
        EXPECT_EQ(ref_count_of(value(t)), 1);
    }
}

// i = start; while i rel limit do i += 1 end while: the ENDWHILE and the
// test it jumps back to run as one, and the loop ends where the plain one
// ends, for integers, doubles and a sequence (compared as an object).
TEST_F(SuperinstructionTest, AWhileLoopsJumpBackAndTestEndWhereThePlainOnesEnd) {
    struct loop_case {
        Opcode test;
        object start, limit;
    } cases[] = {
        {LESS_IFW_I, 0, 5},
        {LESSEQ_IFW, 0, 5},
        {NOTEQ_IFW_I, -3, 4},
        {GREATER_IFW, 0, -1},
        {LESS_IFW, box_double(0.5), 3},
        {LESSEQ_IFW, 1, box_double(2.5)},
        {LESS_IFW, 0, make_sequence({})},  // every atom is below every sequence: to the range's end
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(opcode_names[c.test]);
        add_reference(c.start);
        const bool endless = is_sequence(c.limit);
        symbol_t i = var("i", c.start), limit = constant(c.limit), cap = integer(40);
        // 1: to 17 unless i rel limit; 5: i += 1; 9: past the loop when i > 40 (ends the endless one);
        // 15: back to 1; 17: RETURNT.
        run({c.test, i, limit, 17, PLUS1, i, 0, i, GREATER_IFW, i, cap, 15, EXIT, 17, ENDWHILE, 1, RETURNT});
        const int32_t written = code_after_start()[14];
        EXPECT_TRUE(is_superinstruction(written) && row_of(written).kind == RunKind::LOOP_TEST);
        const std::string looped = exactly(value(i));
        unmake_superinstructions([](int32_t) { return proc_shape{-1, false}; });
        store_counted(&executor.symbol_values[i], c.start);
        ExecuteTopLevel();
        EXPECT_EQ(looped, exactly(value(i)));
        if (endless) {
            EXPECT_EQ(looped, "integer 41");
        }
    }
}

// s[k] read into t, then t op x (or x op t) into t: t receives what the
// plain instructions leave in it, bit for bit, for every operator and both
// places of t, doubles and integers mixed, -0.0, infinities and NaNs; two
// integers, a sequence element or operand, a read outside the sequence and a
// division by zero are the plain code's.
TEST_F(SuperinstructionTest, AnElementOperandGivesWhatThePlainInstructionsGive) {
    const object nan = box_double(__builtin_nan("")), inf = box_double(__builtin_inf());
    enum where { T_FIRST, T_SECOND, T_BOTH };
    struct operand_case {
        Opcode op;
        object element, other;
        where t_is;
    } cases[] = {
        {PLUS, box_double(0.1), box_double(0.2), T_FIRST},
        {MINUS, box_double(1.0), box_double(0.9), T_SECOND},
        {MULTIPLY, box_double(1.1), 3, T_FIRST},
        {MULTIPLY, 40000, box_double(0.5), T_SECOND},
        {DIVIDE, 1, box_double(3.0), T_FIRST},
        {DIVIDE, box_double(-0.0), 5, T_FIRST},
        {MINUS, box_double(0.0), box_double(0.0), T_SECOND},  // 0.0 - 0.0
        {MULTIPLY, box_double(-0.0), 0, T_BOTH},
        {PLUS_I, inf, box_double(-__builtin_inf()), T_FIRST},
        {MULTIPLY, nan, 2, T_SECOND},
        {DIVIDE, box_double(1.0), box_double(1e-320), T_BOTH},
        {PLUS, MAX_INTEGER_WORD, 1, T_FIRST},                 // two integers: the plain code's
        {MULTIPLY, 3, 4, T_BOTH},
        {PLUS, make_sequence({1, box_double(0.5)}), box_double(1.0), T_FIRST},
        {MINUS, box_double(2.0), make_sequence({1}), T_SECOND},
    };
    for (const operand_case& c : cases) {
        SCOPED_TRACE(std::string(opcode_names[c.op]) + " " + exactly(c.element) + ", " + exactly(c.other));
        add_reference(c.element), add_reference(c.other);
        symbol_t list = constant(make_sequence({7, c.element})), two = integer(2), other = constant(c.other);
        symbol_t t = var("t", box_double(9.0));
        std::vector<int32_t> code = {RHS_SUBS, list, two, t, c.op};
        if (c.t_is == T_FIRST) code.insert(code.end(), {t, other, t});
        if (c.t_is == T_SECOND) code.insert(code.end(), {other, t, t});
        if (c.t_is == T_BOTH) code.insert(code.end(), {t, t, t});
        code.push_back(RETURNT);
        run(code);
        EXPECT_TRUE(is_superinstruction(code_after_start()[0]));
        const std::string fused = exactly(value(t));
        unmake_superinstructions([](int32_t) { return proc_shape{-1, false}; });
        store_counted(&executor.symbol_values[t], box_double(9.0));
        ExecuteTopLevel();
        EXPECT_EQ(fused, exactly(value(t)));
        EXPECT_EQ(ref_count_of(value(list)), 2);  // its slot and its start value
    }
}

TEST_F(SuperinstructionTest, AnElementOperandLeavesErrorsToThePlainCode) {
    symbol_t list = constant(make_sequence({box_double(1.5)})), zero = real(-0.0), one = integer(1);
    symbol_t past = integer(2), t = var("t", 0);
    EXPECT_EXIT((prepare_fatal_path(), run({RHS_SUBS, list, one, t, DIVIDE, t, zero, t, RETURNT})),
                ::testing::ExitedWithCode(1), "attempt to divide by 0");
    EXPECT_EXIT((prepare_fatal_path(), run({RHS_SUBS, list, past, t, PLUS, one, t, t, RETURNT})),
                ::testing::ExitedWithCode(1), "subscript value 2 is out of bounds, reading from a sequence of length 1");
    // The read's target is the sequence's own slot: the element is read first.
    symbol_t s = var("s", make_sequence({box_double(0.25), 3}));
    run({RHS_SUBS, s, one, s, MULTIPLY, s, s, s, RETURNT});
    EXPECT_EQ(exactly(value(s)), "double 0.0625 (3fb0000000000000)");
}

// s[k] op= x as one superinstruction only where both temporaries are
// overwritten unread after the run, and then the element changes in place
// exactly as the plain instructions would change it, while a sequence or an
// element held elsewhere too, an integer element and an operand that is no
// atom are the plain code's.
TEST_F(SuperinstructionTest, AnElementUpdateIsMadeOnlyWhereItsTemporariesAreOverwrittenUnread) {
    symbol_t s = var("s", make_sequence({box_double(1.0)})), k = var("k", 1), x = var("x", 2);
    symbol_t t = temp(), u = temp();
    auto update = [&](symbol_t target, symbol_t into) {
        return std::vector<int32_t>{ASSIGN_OP_SUBS, s, k, target, MINUS, target, x, into, ASSIGN_SUBS, s, k, into};
    };
    auto then = [](std::vector<int32_t> code, std::initializer_list<int32_t> more) {
        code.insert(code.end(), more);
        code.push_back(RETURNT);
        return code;
    };
    struct fit_case {
        const char* name;
        std::vector<int32_t> code;
        bool update;
    } cases[] = {
        {"both overwritten", then(update(t, u), {PLUS, x, x, t, ASSIGN, x, u}), true},
        {"one temporary, overwritten by the next fetch",
         then(update(t, t), {ASSIGN_OP_SUBS, s, k, t, PLUS, t, x, t, ASSIGN_SUBS, s, k, t}), true},
        {"u read later", then(update(t, u), {PLUS, x, x, t, ASSIGN, u, x}), false},
        {"t read first", then(update(t, u), {PLUS, t, x, t, ASSIGN, x, u}), false},
        {"the return first", then(update(t, u), {}), false},
        {"a jump first", then(update(t, u), {ELSE, 15}), false},
        {"a variable for t", then(update(x, u), {PLUS, k, k, x, ASSIGN, x, u}), false},
        {"another store", then({ASSIGN_OP_SUBS, s, k, t, MINUS, t, x, u, ASSIGN_SUBS, s, x, u}, {PLUS, x, x, t,
                                ASSIGN, x, u}), false},
    };
    for (const fit_case& c : cases) {
        SCOPED_TRACE(c.name);
        entry_of(toplevel_routine).il_code = c.code;
        InitBackEnd(0);
        const int32_t written = code_after_start()[0];
        EXPECT_EQ(is_superinstruction(written) && row_of(written).kind == RunKind::ELEMENT_UPDATE, c.update);
    }
}

TEST_F(SuperinstructionTest, AnElementUpdateChangesTheElementAsThePlainCodeDoes) {
    struct update_case {
        const char* name;
        Opcode op;
        object element, x;
        bool shared_sequence, shared_element, in_place;
    } cases[] = {
        {"a sum", PLUS, box_double(0.1), box_double(0.2), false, false, true},
        {"a difference by an integer", MINUS_I, box_double(1.5), 2, false, false, true},
        {"a product giving -0.0", MULTIPLY, box_double(3.0), box_double(-0.0), false, false, true},
        {"a quotient", DIVIDE, box_double(1.0), 3, false, false, true},
        {"inf - inf", MINUS, box_double(__builtin_inf()), box_double(__builtin_inf()), false, false, true},
        {"a sequence held elsewhere", PLUS, box_double(1.0), 1, true, false, false},
        {"an element held elsewhere", PLUS, box_double(1.0), 1, false, true, false},
        {"an integer element", PLUS, 5, box_double(0.5), false, false, false},
        {"a sequence operand", PLUS, box_double(1.0), make_sequence({1, 2}), false, false, false},
        {"a division by zero", DIVIDE, box_double(1.0), 0, false, false, false},
    };
    for (const update_case& c : cases) {
        SCOPED_TRACE(c.name);
        symbol_t s = var("s", 0), k = var("k", 1), x = var("x", 0), other = var("other", 0);
        symbol_t t = temp(), u = temp();
        const int32_t code[] = {UPDATE_ELEMENT_BY_PLUS, s, k, t, c.op, t, x, u, ASSIGN_SUBS, s, k, u};
        run({RETURNT});
        object* v = executor.symbol_values.data();
        // An element of its own (the table keeps its values).
        auto own = [](object e) { return is_double(e) ? box_double(double_value(e)) : e; };
        object element = own(c.element);
        add_reference(c.x);
        store_counted(&v[s], make_sequence({element, 7}));
        store_counted(&v[x], c.x);
        if (c.shared_sequence) add_reference(v[s]), store_counted(&v[other], v[s]);
        if (c.shared_element) add_reference(element), store_counted(&v[other], element);
        const std::string element_before = exactly(c.element);
        const int32_t* next = nullptr;
        switch (opcode_handler[c.op]) {
            case PLUS: next = update_element<PLUS>(code, v); break;
            case MINUS: next = update_element<MINUS>(code, v); break;
            case MULTIPLY: next = update_element<MULTIPLY>(code, v); break;
            default: next = update_element<DIVIDE>(code, v); break;
        }
        EXPECT_EQ(next != nullptr, c.in_place);
        if (!c.in_place) {
            EXPECT_EQ(exactly(elements(as_sequence(v[s]))[1]), element_before);  // nothing changed
            continue;
        }
        EXPECT_EQ(next, code + 12);
        const std::string updated = exactly(elements(as_sequence(v[s]))[1]);
        // The plain instructions on the same start.
        const int32_t plain[] = {ASSIGN_OP_SUBS, s, k, t, c.op, t, x, u, ASSIGN_SUBS, s, k, u, RETURNT};
        entry_of(toplevel_routine).il_code = std::vector<int32_t>(std::begin(plain), std::end(plain));
        InitBackEnd(0);
        unmake_superinstructions([](int32_t) { return proc_shape{-1, false}; });
        add_reference(c.x);
        store_counted(&executor.symbol_values[s], make_sequence({own(c.element), 7}));
        store_counted(&executor.symbol_values[x], c.x);
        ExecuteTopLevel();
        EXPECT_EQ(updated, exactly(elements(as_sequence(value(s)))[1]));
    }
}

// A slice searched at once: the position match() and find() give on the
// copy, t let go of what it held, and no count gained or lost.
TEST_F(SuperinstructionTest, ASliceSearchedAtOnceGivesWhatThePlainSearchOfTheCopyGives) {
    struct search_case {
        const char* name;
        Opcode search;
        object run;  // what is searched for
        int32_t lower, upper;
        int32_t found;
    } cases[] = {
        {"a match at the slice's start", MATCH, make_sequence({2, 3}), 2, 6, 1},
        {"a match at the slice's end", MATCH, make_sequence({make_sequence({5}), 6}), 2, 6, 4},
        {"a match cut off by the slice's end", MATCH, make_sequence({make_sequence({5}), 6}), 2, 5, 0},
        {"a match by value of a double and a nested one", MATCH,
         make_sequence({4, make_sequence({box_double(5.0)})}), 2, 6, 3},
        {"a match in an empty slice", MATCH, make_sequence({1}), 7, 6, 0},
        {"a find of an integer as a double", FIND, 4, 2, 6, 3},
        {"a find of a nested element", FIND, make_sequence({box_double(5.0)}), 2, 6, 4},
        {"a find past the slice", FIND, 2, 3, 6, 0},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        // s = {1, 2, 3, 4.0, {5}, 6}
        symbol_t s = var("s", make_sequence({1, 2, 3, box_double(4.0), make_sequence({5}), 6}));
        symbol_t a = var("a", c.run), lo = integer(c.lower), hi = integer(c.upper);
        symbol_t old = var("old", make_sequence({9})), r = var("r", 0), t = temp();
        const std::vector<int32_t> code = {ASSIGN, old, t, RHS_SLICE, s, lo, hi, t, c.search, a, t, r, RETURNT};
        run(code);
        EXPECT_EQ(code_after_start()[3], c.search == MATCH ? SLICE_INTO_MATCH : SLICE_INTO_FIND);
        EXPECT_INTEGER(value(r), c.found);
        EXPECT_INTEGER(value(t), 0);
        // Counts: a start value and a slot hold old and s; t let old go.
        EXPECT_EQ(ref_count_of(value(old)), 2);
        EXPECT_EQ(show(value(s)), "{1,2,3,4,{5},6}");
        EXPECT_EQ(ref_count_of(value(s)), 2);
        EXPECT_EQ(ref_count_of(elements(as_sequence(value(s)))[5]), 1);
        // The plain instructions give the same position.
        InitBackEnd(0);
        unmake_superinstructions([](int32_t) { return proc_shape{-1, false}; });
        ExecuteTopLevel();
        EXPECT_INTEGER(value(r), c.found);
    }
}

// t as the sliced sequence too (match(a, n[1][2..3])): the slice is searched
// before t lets the sequence go.
TEST_F(SuperinstructionTest, ASliceSearchedAtOnceMayCutTheTemporaryItReads) {
    symbol_t n = var("n", make_sequence({make_sequence({7, 8, 9})}));
    symbol_t a = var("a", make_sequence({9})), one = integer(1), two = integer(2), three = integer(3);
    symbol_t r = var("r", 0), t = temp();
    run({RHS_SUBS, n, one, t, RHS_SLICE, t, two, three, t, MATCH, a, t, r, RETURNT});
    EXPECT_EQ(code_after_start()[4], SLICE_INTO_MATCH);
    EXPECT_INTEGER(value(r), 2);
    EXPECT_INTEGER(value(t), 0);
    EXPECT_EQ(ref_count_of(elements(as_sequence(value(n)))[1]), 1);
}

// Errors: the slice's at the slice, match's at the match, as in the plain code.
TEST_F(SuperinstructionTest, ASliceSearchedAtOnceReportsWhatThePlainCodeReports) {
    symbol_t s = var("s", make_sequence({1, 2, 3})), r = var("r", 0), t = temp();
    symbol_t run_of_two = var("two", make_sequence({2})), empty = var("empty", make_sequence({}));
    symbol_t zero = integer(0), one = integer(1), three = integer(3), four = integer(4), atom = integer(2);
    struct error_case {
        const char* name;
        std::vector<int32_t> code;
        const char* message;
    } cases[] = {
        {"a slice past the end", {RHS_SLICE, s, one, four, t, MATCH, run_of_two, t, r}, "slice ends past end"},
        {"a slice from 0 of an atom match", {RHS_SLICE, s, zero, one, t, MATCH, atom, t, r},
         "slice lower index is less than 1"},
        {"a slice of an atom", {RHS_SLICE, atom, one, one, t, FIND, atom, t, r}, "attempt to slice an atom"},
        {"a match of an atom", {RHS_SLICE, s, one, three, t, MATCH, atom, t, r},
         "first argument of match\\(\\) must be a sequence"},
        {"a match of nothing", {RHS_SLICE, s, four, three, t, MATCH, empty, t, r},
         "first argument of match\\(\\) must be a non-empty sequence"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> code = c.code;
        code.push_back(RETURNT);
        EXPECT_EXIT((prepare_fatal_path(), run(code)), ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
