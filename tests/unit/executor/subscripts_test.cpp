// Subscripts, slices and element paths, run as single instructions: each test
// lays out the operand words of one instruction, calls its handler with
// code_pos at the opcode word and looks at the symbols' values afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "driver/tables/opcodes.h"
#include "executor/element_path.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "executor/state.h"
#include "executor/subscripts.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"
#include "tests/support/regex_literal.h"
#include "tests/support/runtime_env.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

// Opcode numbers, from the one opcode list.
enum : int32_t {
// Each table row supplies seven fields, but only the number and the name are used here. The
// handlers are named directly in the tests, so the enum gives no link between an opcode and its
// handler.
#define TV_OPCODE_NUMBER(number, name, result, handler, operands, flow, run) OP_##name = number,
    TV_OPCODES(TV_OPCODE_NUMBER)
#undef TV_OPCODE_NUMBER
};

// Symbols of the hand-built instructions.
enum : symbol_t { X = 1, I = 2, T = 3, V = 4, LO = 5, HI = 6, P = 7, C = 8, Y = 9, J = 10, K = 11 };
// K = 11 is the highest symbol named above, and SetUp allocates SYMBOLS + 1 slots. A symbol added
// to the enum must stay at or below 12, or its slot lies outside the vector.
constexpr int32_t SYMBOLS = 12;

// A sequence of the given elements; it takes over the count of each element.
object seq(std::initializer_list<object> xs) {
    sequence_block* b = alloc_sequence(static_cast<int32_t>(xs.size()));
    int32_t i = 0;
    // Elements are numbered from 1, hence the increment before the store: for {10,20} the words go
    // to positions 1 and 2. No count is added, so a value that is still held elsewhere needs
    // add_reference before it is passed in.
    for (object x : xs) elements(b)[++i] = x;
    return make_sequence_word(b);
}
// The caller owns the count of the new box: it either hands it on, as set and seq do, or drops it
// itself, as the fast path test does.
object dbl(double d) { return box_double(d); }
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// {1,{2.5,3}} style text of a value.
std::string show(object x) {
    // The order of the tests matters: whatever is neither an integer nor a double is read as a
    // sequence block, so a word of another kind must not be passed in.
    if (is_integer(x)) return std::to_string(x);
    if (is_double(x)) {
        char text[40];
        // %g drops the fraction of a whole number, so the double 3.0 shows as "3", just like the
        // integer 3. A test that must tell the two apart has to compare the words and not the
        // text.
        std::snprintf(text, sizeof text, "%g", double_value(x));
        return text;
    }
    std::string s = "{";
    // An empty sequence skips the loop and gives "{}". Nested sequences recurse, so a cycle in the
    // data would not end; the tests on storing a value into itself rely on there being none.
    for (int32_t i = 1; i <= sequence_length(x); ++i) {
        if (i > 1) s += ",";
        s += show(elements(as_sequence(x))[i]);
    }
    return s + "}";
}

class SubscriptsTest : public ::testing::Test {
protected:
    // This is a reference to the executor's own vector, so what a test puts into a slot is what
    // the handler reads, and results need no copying back.
    std::vector<object>& values = executor.symbol_values;
    std::vector<int32_t> code;

    void SetUp() override {
        start_test_runtime();
        // The reset comes before the assignment because it leaves symbol_values empty. Every slot
        // then starts as the integer 0, a valid old value for the first store to replace.
        reset_executor();
        values.assign(SYMBOLS + 1, 0);
    }
    // Lets go of the counts still held by the slots, and clears active_code, which points into
    // this fixture's code vector, before that vector is destroyed.
    void TearDown() override { reset_executor(); }

    // Symbol s takes over v (v's count is the symbol's).
    void set(symbol_t s, object v) { store_counted(&values[s], v); }
    // Symbol s shares the value of symbol from.
    void share(symbol_t s, symbol_t from) {
        // store_counted takes over one count, so one must be added first. Without it two slots
        // would hold a block counted once, and the in-place tests would take it for unshared.
        add_reference(values[from]);
        store_counted(&values[s], values[from]);
    }
    // Hands out the slot itself and adds no count. A test may keep the word to compare blocks
    // later without making the value look shared, but it must not drop it.
    object& val(symbol_t s) { return values[s]; }
    std::string shown(symbol_t s) { return show(values[s]); }

    // Runs one instruction (opcode, then its words) and checks that the
    // handler left code_pos on the word after it.
    void run(int32_t opcode, void (*handler)(), std::initializer_list<int32_t> words) {
        code.assign({opcode});
        code.insert(code.end(), words);
        // The pointer is taken after the operands are inserted, since the insertion may move the
        // vector's storage.
        executor.active_code = code.data();
        executor.active_code_length = static_cast<int32_t>(code.size());
        executor.code_pos = 1;
        handler();
        // Positions are 1-based with the opcode at 1. For RHS_SUBS with its three words the
        // operands are at 2 to 4, so the handler must stop at 5 = 2 + 3.
        EXPECT_EQ(executor.code_pos, 2 + static_cast<int32_t>(words.size()));
    }
};

// ---- reading one element ---------------------------------------------------------------

TEST_F(SubscriptsTest, ReadsAnElementForIntegerAndDoubleSubscripts) {
    // The index is a function because set takes over the count of what it gets: each case builds
    // its own box at the moment it is used.
    struct Case {
        std::function<object()> index;
        std::string element;
    };
    // The fraction is cut off, not rounded: 2.5 and 2.9 both read element 2, and 3.0 reads element
    // 3, the last one.
    const Case cases[] = {
        {[] { return 1; }, "10"},           {[] { return 3; }, "{30}"},
        {[] { return dbl(2.5); }, "20"},    {[] { return dbl(2.9); }, "20"},
        {[] { return dbl(3.0); }, "{30}"},  {[] { return dbl(1.0); }, "10"},
    };
    for (const Case& c : cases) {
        set(X, seq({10, 20, seq({30})}));
        set(I, c.index());
        run(OP_RHS_SUBS, opRHS_SUBS, {X, I, T});
        EXPECT_EQ(shown(T), c.element) << "subscript " << show(val(I));
    }
}

TEST_F(SubscriptsTest, AReadElementIsSharedNotCopied) {
    set(X, seq({seq({1, 2})}));
    set(I, 1);
    run(OP_RHS_SUBS, opRHS_SUBS, {X, I, T});
    EXPECT_EQ(val(T), elements(as_sequence(val(X)))[1]);
    // One count belongs to the element's place in the parent, the other to T.
    EXPECT_EQ(ref_count_of(val(T)), 2);
}

TEST_F(SubscriptsTest, ReadingIntoTheSlotOfTheSequenceKeepsTheElement) {
    // t = t[1] where t holds the only reference: the element outlives its parent.
    set(T, seq({seq({7, 8}), 9}));
    set(I, 1);
    // The handler has to count the element before it lets go of the old value of T. The other way
    // round, dropping the parent would free {7,8} before it is stored.
    run(OP_RHS_SUBS, opRHS_SUBS, {T, I, T});
    EXPECT_EQ(shown(T), "{7,8}");
    // The parent is gone and took its count with it, which leaves T as the sole holder.
    EXPECT_EQ(ref_count_of(val(T)), 1);
}

// The fast functions answer false when they do not handle a case and leave the target as it was,
// so that the full handler can still do the work or report the error.
TEST_F(SubscriptsTest, FastPathsDeclineEverythingButTheCommonCase) {
    object s = seq({10, 20, 30});
    object target = 0;
    EXPECT_TRUE(rhs_subs_fast(s, 2, &target));
    EXPECT_EQ(target, 20);
    // 0 and 4 lie just outside 1..3. The smallest and largest integer words check that the range
    // test holds at the extremes too.
    for (object index : {0, 4, -1, MIN_INTEGER_WORD, MAX_INTEGER_WORD}) {
        // A marker that is no element of s, so that any write by a declined read shows up.
        target = 77;
        EXPECT_FALSE(rhs_subs_fast(s, index, &target)) << index;
        EXPECT_EQ(target, 77);
    }
    // A whole double is declined as well, although the full handler reads it as subscript 2.
    object d = dbl(2.0);
    EXPECT_FALSE(rhs_subs_fast(s, d, &target));
    EXPECT_FALSE(rhs_subs_fast(5, 1, &target));
    EXPECT_FALSE(length_fast(5, &target));

    // Stores in place only into a sequence held once, never the sequence into itself.
    object slot = s;
    // slot copies the word without adding a count, so the block is still held once and may be
    // changed in place.
    EXPECT_TRUE(assign_subs_fast(&slot, 1, 11));
    EXPECT_FALSE(assign_subs_fast(&slot, slot, 1));
    EXPECT_FALSE(assign_subs_fast(&slot, 1, slot));
    EXPECT_FALSE(assign_subs_fast(&slot, d, 1));
    // With a second count the block is shared, and a store in place would change it for the other
    // holder too. The final text shows that of all these stores only the first, 11 at position 1,
    // took effect.
    add_reference(s);
    EXPECT_FALSE(assign_subs_fast(&slot, 2, 1));
    drop_reference(s);
    EXPECT_EQ(show(s), "{11,20,30}");
    // s and d were not put into a symbol slot, so the reset in TearDown does not release them.
    drop_reference(s);
    drop_reference(d);
}

// ---- slices --------------------------------------------------------------------------

TEST_F(SubscriptsTest, ReadsSlices) {
    struct Case {
        std::function<object()> lower, upper;
        std::string slice;
    };
    // An upper bound one below the lower one gives an empty slice, even at 4..3, just past the end
    // of three elements. Double bounds are cut to integers for the reading: 1.5..2.9 becomes 1..2
    // and gives {10,20}.
    const Case cases[] = {
        {[] { return 1; }, [] { return 3; }, "{10,20,30}"},
        {[] { return 2; }, [] { return 2; }, "{20}"},
        {[] { return 4; }, [] { return 3; }, "{}"},
        {[] { return 1; }, [] { return 0; }, "{}"},
        {[] { return 2; }, [] { return 1; }, "{}"},
        {[] { return dbl(1.5); }, [] { return dbl(2.9); }, "{10,20}"},
        {[] { return dbl(3.5); }, [] { return dbl(2.5); }, "{}"},
        {[] { return dbl(4.0); }, [] { return 3; }, "{}"},
    };
    for (const Case& c : cases) {
        set(X, seq({10, 20, 30}));
        set(LO, c.lower());
        set(HI, c.upper());
        run(OP_RHS_SLICE, opRHS_SLICE, {X, LO, HI, T});
        EXPECT_EQ(shown(T), c.slice) << show(val(LO)) << ".." << show(val(HI));
        EXPECT_EQ(shown(X), "{10,20,30}");
    }
}

TEST_F(SubscriptsTest, ASliceOfASequenceHeldOnlyByTheTargetIsCutInPlace) {
    set(T, seq({1, 2, 3, 4, 5}));
    // Keeping the word adds no count. T remains the only holder, which is the condition for
    // cutting the block in place instead of copying elements 2 to 5 into a new one.
    object before = val(T);
    set(LO, 2);
    set(HI, 5);
    run(OP_RHS_SLICE, opRHS_SLICE, {T, LO, HI, T});
    EXPECT_EQ(shown(T), "{2,3,4,5}");
    EXPECT_EQ(val(T), before);
}

// ---- length --------------------------------------------------------------------------

TEST_F(SubscriptsTest, LengthOfASequence) {
    set(X, seq({1, seq({2, 3}), 4}));
    run(OP_LENGTH, opLENGTH, {X, T});
    // Only the top level counts: the nested {2,3} is one element, so the length is 3 and not 4.
    EXPECT_EQ(val(T), 3);
    set(X, seq({}));
    run(OP_LENGTH, opLENGTH, {X, T});
    EXPECT_EQ(val(T), 0);
}

// ---- storing one element ---------------------------------------------------------------

TEST_F(SubscriptsTest, StoresAnElementInPlaceIntoASequenceHeldOnce) {
    set(X, seq({10, 20, 30}));
    object before = val(X);
    set(I, 2);
    set(V, seq({5}));
    run(OP_ASSIGN_SUBS, opASSIGN_SUBS, {X, I, V});
    EXPECT_EQ(shown(X), "{10,{5},30}");
    EXPECT_EQ(val(X), before);
    // The sequence {5} is now held by V and by element 2 of X; the store shares it and does not
    // copy it.
    EXPECT_EQ(ref_count_of(val(V)), 2);
    // A double subscript is truncated after its test.
    set(I, dbl(3.9));
    set(J, dbl(1.9));
    // Here the index comes from J and the value from I. The index 1.9 is cut to 1, while the value
    // 3.9 is stored whole. The opcode differs from the one above, but the handler is the same.
    run(OP_ASSIGN_SUBS_I, opASSIGN_SUBS, {X, J, I});
    EXPECT_EQ(shown(X), "{3.9,{5},30}");
    EXPECT_EQ(val(X), before);
}

TEST_F(SubscriptsTest, StoringIntoASharedSequenceLeavesTheOtherHolderUnchanged) {
    set(X, seq({10, 20, 30}));
    // The block now has two holders, so the store below must give X a block of its own. Afterwards
    // each of the two blocks is held once.
    share(Y, X);
    set(I, 2);
    set(V, 5);
    run(OP_ASSIGN_SUBS_CHECK, opASSIGN_SUBS, {X, I, V});
    EXPECT_EQ(shown(X), "{10,5,30}");
    EXPECT_EQ(shown(Y), "{10,20,30}");
    EXPECT_EQ(ref_count_of(val(X)), 1);
    EXPECT_EQ(ref_count_of(val(Y)), 1);
}

TEST_F(SubscriptsTest, StoringASequenceIntoItselfStoresItsOldValue) {
    set(X, seq({1, 2, 3}));
    set(I, 2);
    // X is both target and value. The stored value needs a count of its own, which makes the block
    // shared and forces a copy: the new outer block goes into X and the old one becomes its
    // element 2.
    run(OP_ASSIGN_SUBS, opASSIGN_SUBS, {X, I, X});
    EXPECT_EQ(shown(X), "{1,{1,2,3},3}");
    object inner = elements(as_sequence(val(X)))[2];
    EXPECT_NE(inner, val(X));
    // A count of 1 shows that the slot of X let go of the old block when it took the new one. A
    // count of 2 would be a leak.
    EXPECT_EQ(ref_count_of(inner), 1);
    EXPECT_EQ(ref_count_of(val(X)), 1);
}

// ---- storing a slice ---------------------------------------------------------------------

TEST_F(SubscriptsTest, StoresSlices) {
    struct Case {
        int32_t lower, upper;
        std::function<object()> value;
        std::string result;
    };
    // A sequence is spread over the slice element by element, so {{1}} on 1..1 stores {1}. An atom
    // is repeated over the slice: 0 on 2..3 gives two zeros. On an empty slice, as with 9 on 1..0,
    // nothing is stored.
    const Case cases[] = {
        {2, 3, [] { return seq({7, 8}); }, "{10,7,8}"},
        {2, 3, [] { return 0; }, "{10,0,0}"},
        {1, 3, [] { return dbl(0.5); }, "{0.5,0.5,0.5}"},
        {4, 3, [] { return seq({}); }, "{10,20,30}"},
        {1, 0, [] { return 9; }, "{10,20,30}"},
        {1, 1, [] { return seq({seq({1})}); }, "{{1},20,30}"},
    };
    for (const Case& c : cases) {
        set(X, seq({10, 20, 30}));
        // With Y as second holder every case goes through the copying store, and the check on Y
        // below shows that the shared block was left alone.
        share(Y, X);
        set(LO, c.lower);
        set(HI, c.upper);
        set(V, c.value());
        run(OP_ASSIGN_SLICE, opASSIGN_SLICE, {X, LO, HI, V});
        EXPECT_EQ(shown(X), c.result);
        EXPECT_EQ(shown(Y), "{10,20,30}");
    }
}

TEST_F(SubscriptsTest, StoringASequenceOverItsWholeSelfChangesNothing) {
    set(X, seq({1, seq({2}), 3}));
    object before = val(X);
    set(LO, 1);
    set(HI, 3);
    run(OP_ASSIGN_SLICE, opASSIGN_SLICE, {X, LO, HI, X});
    EXPECT_EQ(shown(X), "{1,{2},3}");
    // Source and target are the same block over the full range 1..3, so neither a copy nor an
    // extra count may remain.
    EXPECT_EQ(val(X), before);
    EXPECT_EQ(ref_count_of(val(X)), 1);
}

// ---- op= fetches of one subscript or a slice ----------------------------------------------

TEST_F(SubscriptsTest, OpAssignFetchesReadTheElementAndTheSlice) {
    set(X, seq({5, seq({6}), 7}));
    set(I, 2);
    run(OP_ASSIGN_OP_SUBS, opASSIGN_OP_SUBS, {X, I, T});
    EXPECT_EQ(shown(T), "{6}");
    set(LO, 2);
    set(HI, 3);
    run(OP_ASSIGN_OP_SLICE, opASSIGN_OP_SLICE, {X, LO, HI, T});
    EXPECT_EQ(shown(T), "{{6},7}");
    set(LO, 1);
    set(HI, 0);
    // The lower bound 1 is a valid subscript of X, so this empty slice can be fetched. A lower
    // bound one past the end is an error for this instruction, as the error cases further down
    // show.
    run(OP_ASSIGN_OP_SLICE, opASSIGN_OP_SLICE, {X, LO, HI, T});
    EXPECT_EQ(shown(T), "{}");
    EXPECT_EQ(shown(X), "{5,{6},7}");
}

// ---- element paths -----------------------------------------------------------------------

class ElementPathTest : public SubscriptsTest {
protected:
    // x[i][j]...: LHS_SUBS1 x, i, P, C, then LHS_SUBS P, s, P, 0 for each
    // further subscript symbol.
    void build_path(std::initializer_list<symbol_t> further = {}) {
        // Each LHS_SUBS names P as both its source and its target, so the path grows by one
        // subscript per instruction. The path leaves out the last index, which is an operand of
        // the instruction that uses the path.
        run(OP_LHS_SUBS1, opLHS_SUBS1, {X, I, P, C});
        for (symbol_t s : further) run(OP_LHS_SUBS, opLHS_SUBS, {P, s, P, 0});
    }
};

TEST_F(ElementPathTest, APathNamesTheVariableAndHoldsTheSubscriptValues) {
    set(X, seq({}));
    set(I, dbl(1.5));
    set(J, seq({9}));  // unchecked while the path is built
    set(K, 3);
    build_path({J, K});
    // The leading 1 is the symbol number of X, not a subscript. The three values after it are
    // those of I, J and K.
    EXPECT_EQ(shown(P), "{1,1.5,{9},3}");
    element_path p = open_element_path(val(P));
    EXPECT_EQ(p.var, X);
    // The count leaves out the leading symbol number, and subs is 0-based, so subs[0] is the first
    // subscript.
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.subs[0], val(I));
    EXPECT_EQ(ref_count_of(val(I)), 2);
    EXPECT_EQ(val(C), 0);  // LHS_SUBS1 does not touch the copy temporary
}

TEST_F(ElementPathTest, RunningTheSameNestedStoreAgainReusesThePath) {
    set(X, seq({seq({seq({0})})}));
    set(I, 1);
    set(J, 1);
    build_path({J});
    object first = val(P);
    set(V, 5);
    run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, J, V});
    build_path({J});
    // The store left the path in P. Building it again must start over in that block and not
    // append, so the text below has three elements again and not more.
    EXPECT_EQ(val(P), first);
    EXPECT_EQ(shown(P), "{1,1,1}");
}

TEST_F(ElementPathTest, ThePathTemporaryMayBeTheOneThatHeldTheIndex) {
    // The emitter may reuse the index's freed temporary as the new path.
    set(X, seq({1}));
    set(P, dbl(1.0));
    // P is read as the index and written as the path in one instruction, so the handler must pick
    // up the index before it replaces the slot.
    run(OP_LHS_SUBS1, opLHS_SUBS1, {X, P, P, C});
    EXPECT_EQ(shown(P), "{1,1}");
    // A sequence index (an error once the path is used) stays a value of its
    // own, never the path's own block.
    set(P, seq({2}));
    object index = val(P);
    run(OP_LHS_SUBS1, opLHS_SUBS1, {X, P, P, C});
    EXPECT_EQ(shown(P), "{1,{2}}");
    EXPECT_EQ(elements(as_sequence(val(P)))[2], index);
    EXPECT_NE(val(P), index);
    // The old slot's count is gone and the path's element is the only holder left.
    EXPECT_EQ(ref_count_of(index), 1);
}

TEST_F(ElementPathTest, CopyFormRunsOnASharedCopyOfTheVariable) {
    set(X, seq({seq({1, 2}), 3}));
    object original = val(X);
    set(I, 1);
    set(J, 2);
    run(OP_LHS_SUBS1_COPY, opLHS_SUBS1_COPY, {X, I, P, C});
    EXPECT_EQ(val(C), original);
    EXPECT_EQ(ref_count_of(original), 2);
    // The path names the symbol C in place of X, so a store through it resolves to the copy. The
    // text is "{8,1}" with the numbers of this test.
    EXPECT_EQ(show(val(P)), "{" + std::to_string(C) + ",1}");
    set(V, 9);
    // C and X share one block with a count of 2 at this point, so the store copies the levels it
    // changes. The change lands in C while X keeps its value.
    run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, J, V});
    EXPECT_EQ(shown(C), "{{1,9},3}");
    EXPECT_EQ(shown(X), "{{1,2},3}");
}

TEST_F(ElementPathTest, StoresThroughPathsOfEveryDepth) {
    struct Case {
        std::vector<int32_t> subscripts;  // the last one is the stored index
        std::string result;
    };
    const Case cases[] = {
        {{1, 2}, "{{1,9,{3,4}},5}"},
        {{1, 3, 2}, "{{1,2,{3,9}},5}"},
        {{1, 3, 1}, "{{1,2,{9,4}},5}"},
    };
    for (const Case& c : cases) {
        set(X, seq({seq({1, 2, seq({3, 4})}), 5}));
        const symbol_t subs[] = {I, J, K};
        for (size_t k = 0; k < c.subscripts.size(); ++k) set(subs[k], c.subscripts[k]);
        if (c.subscripts.size() == 2)
            build_path();
        else
            build_path({J});
        set(V, 9);
        // Two subscripts make J the stored index, three make it K.
        symbol_t last = subs[c.subscripts.size() - 1];
        run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, last, V});
        EXPECT_EQ(shown(X), c.result);
    }
}

TEST_F(ElementPathTest, RepeatedStoresIntoAStructureHeldOnceCopyNothing) {
    set(X, seq({seq({0, 0, 0}), seq({0, 0, 0})}));
    object outer = val(X);
    // The words of the outer block and of the second row are kept without a count. Adding one
    // would make them shared and so bring about the very copies that this test rules out.
    object row2 = elements(as_sequence(outer))[2];
    for (int32_t i = 1; i <= 2; ++i) {
        for (int32_t j = 1; j <= 3; ++j) {
            set(I, i);
            set(J, j);
            set(V, i * 10 + j);
            build_path();
            run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, J, V});
        }
    }
    EXPECT_EQ(shown(X), "{{11,12,13},{21,22,23}}");
    EXPECT_EQ(val(X), outer);
    EXPECT_EQ(elements(as_sequence(val(X)))[2], row2);
}

TEST_F(ElementPathTest, CopiesOnlyTheSharedLevelsOfAPath) {
    // y shares x's second row; x[2][1] = 9 copies x (held once, stays in place)
    // and the row (shared), never y.
    set(X, seq({seq({1}), seq({2, 3})}));
    object outer = val(X);
    object row = elements(as_sequence(outer))[2];
    // set takes over a count, so the row gets one first. It then has two holders, element 2 of X
    // and Y.
    add_reference(row);
    set(Y, row);
    set(I, 2);
    set(J, 1);
    set(V, 9);
    build_path();
    run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, J, V});
    EXPECT_EQ(shown(X), "{{1},{9,3}}");
    EXPECT_EQ(shown(Y), "{2,3}");
    EXPECT_EQ(val(X), outer);
    EXPECT_NE(elements(as_sequence(val(X)))[2], row);
    // X now has its own copy of the row, so the old one is left to Y alone.
    EXPECT_EQ(ref_count_of(row), 1);

    // A whole shared variable: x is copied, its untouched rows are shared.
    share(Y, X);
    set(I, 1);
    set(J, 1);
    // Copying the outer block makes both rows shared between the old and the new one. Row 1 is
    // therefore copied before 9 is stored in it, while row 2 stays one block seen from both X and
    // Y.
    build_path();
    run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, J, V});
    EXPECT_EQ(shown(X), "{{9},{9,3}}");
    EXPECT_EQ(shown(Y), "{{1},{9,3}}");
    EXPECT_EQ(elements(as_sequence(val(X)))[2], elements(as_sequence(val(Y)))[2]);
}

TEST_F(ElementPathTest, StoringAVariableIntoItsOwnElementMakesNoCycle) {
    struct Case {
        symbol_t value;  // X itself, or the element x[1] read into T
        std::string result;
    };
    const Case cases[] = {
        {X, "{{1,{{1,2},3}},3}"},
        {T, "{{1,{1,2}},3}"},
    };
    // Both cases store into x[1][2]. With X as the value the whole old {{1,2},3} goes there, with
    // T the old row {1,2}. Storing the block without separating it first would make it contain
    // itself.
    for (const Case& c : cases) {
        set(X, seq({seq({1, 2}), 3}));
        set(I, 1);
        set(J, 2);
        // This runs in both cases, so T holds the row as well and the store finds it shared. T is
        // cleared before the counts are checked, so that they show only what the structure itself
        // holds.
        run(OP_RHS_SUBS, opRHS_SUBS, {X, I, T});
        build_path();
        run(OP_PASSIGN_SUBS, opPASSIGN_SUBS, {P, J, c.value});
        set(T, 0);
        EXPECT_EQ(shown(X), c.result);
        // Every block along the way is held exactly once: nothing points back up.
        object x = val(X);
        object inner = elements(as_sequence(x))[1];
        object stored = elements(as_sequence(inner))[2];
        EXPECT_EQ(ref_count_of(x), 1);
        EXPECT_EQ(ref_count_of(inner), 1);
        EXPECT_EQ(ref_count_of(stored), 1);
        EXPECT_NE(stored, x);
        EXPECT_NE(stored, inner);
    }
}

TEST_F(ElementPathTest, PlengthIsTheLengthOfTheDesignatedElement) {
    set(X, seq({seq({1, 2, 3}), 4}));
    set(I, 1);
    build_path();
    // There is no last index here: the path x[1] alone names the element, {1,2,3}, whose length is
    // wanted.
    run(OP_PLENGTH, opPLENGTH, {P, T});
    EXPECT_EQ(val(T), 3);
}

TEST_F(ElementPathTest, StoresSlicesThroughAPath) {
    set(X, seq({seq({1, 2, 3}), 4}));
    // X is shared, so the first store must copy the outer block and also the row, which the copied
    // outer block shares with the old one.
    share(Y, X);
    set(I, 1);
    set(LO, 2);
    set(HI, 3);
    set(V, seq({8, 9}));
    build_path();
    run(OP_PASSIGN_SLICE, opPASSIGN_SLICE, {P, LO, HI, V});
    EXPECT_EQ(shown(X), "{{1,8,9},4}");
    EXPECT_EQ(shown(Y), "{{1,2,3},4}");

    set(V, 0);
    // The same path serves this store and the next without being built again, since a store leaves
    // it in P.
    run(OP_PASSIGN_SLICE, opPASSIGN_SLICE, {P, LO, HI, V});
    EXPECT_EQ(shown(X), "{{1,0,0},4}");
    set(LO, 4);
    run(OP_PASSIGN_SLICE, opPASSIGN_SLICE, {P, LO, HI, V});  // empty, past the end
    EXPECT_EQ(shown(X), "{{1,0,0},4}");
}

TEST_F(ElementPathTest, StoringAVariableIntoASliceOfItsElementMakesNoCycle) {
    // x = {{5}}; x[1][1..1] = x puts x's old element 1 into x[1][1].
    set(X, seq({seq({5})}));
    set(I, 1);
    set(LO, 1);
    set(HI, 1);
    build_path();
    // The value X has one element, which matches the length of 1..1. That element is the old {5},
    // and it goes into x[1][1]: {{5}} becomes {{{5}}}. The row being written and the row being
    // stored start as one block, so they have to be separated.
    run(OP_PASSIGN_SLICE, opPASSIGN_SLICE, {P, LO, HI, X});
    EXPECT_EQ(shown(X), "{{{5}}}");
    object inner = elements(as_sequence(val(X)))[1];
    object stored = elements(as_sequence(inner))[1];
    EXPECT_NE(stored, inner);
    EXPECT_EQ(ref_count_of(inner), 1);
    EXPECT_EQ(ref_count_of(stored), 1);
}

TEST_F(ElementPathTest, OpAssignFetchesThroughAPath) {
    set(X, seq({seq({1, seq({2, 3})})}));
    set(I, 1);
    set(J, 2);
    set(K, 1);
    build_path({J});
    // The path holds 1 and 2 and K supplies the last index: x[1][2][1] is 2.
    run(OP_PASSIGN_OP_SUBS, opPASSIGN_OP_SUBS, {P, K, T});
    EXPECT_EQ(shown(T), "2");
    set(LO, 1);
    set(HI, 2);
    run(OP_PASSIGN_OP_SLICE, opPASSIGN_OP_SLICE, {P, LO, HI, T});
    EXPECT_EQ(shown(T), "{2,3}");
    // No subscript test of the lower bound here: an empty slice past the end is read.
    set(LO, 3);
    run(OP_PASSIGN_OP_SLICE, opPASSIGN_OP_SLICE, {P, LO, HI, T});
    EXPECT_EQ(shown(T), "{}");
}

// ---- errors -------------------------------------------------------------------------------
// Each case runs in a child process through the dispatch loop, over variables
// of a real symbol table, so the fast paths and the error report are the ones
// a program meets.

class SubscriptErrorTest : public ExecTest {
protected:
    symbol_t x = 0, i = 0, j = 0, k = 0, lo = 0, hi = 0, v = 0, t = 0, p = 0, c = 0;

    // The variables x, i, j, k, lo, hi, v with the given values, and the
    // temporaries t (a result), p (a path) and c (a copy).
    void make(object xv, object iv = 0, object jv = 0, object kv = 0, object lov = 0, object hiv = 0,
              object vv = 0) {
        // Call this before building the instruction words, as they contain the symbols set here.
        // The test bodies do both inside the same function, in this order.
        x = var("x", xv);
        i = var("i", iv);
        j = var("j", jv);
        k = var("k", kv);
        lo = var("lo", lov);
        hi = var("hi", hiv);
        v = var("v", vv);
        t = temp();
        p = temp();
        c = temp();
    }
    // Runs the instructions, then RETURNT.
    void run_code(std::vector<int32_t> code) {
        // If the expected error does not occur, this ends the run in the normal way. The child
        // then does not exit with the error's code and the case fails.
        code.push_back(OP_RETURNT);
        run(std::move(code));
    }
    void expect_failure(const std::function<void()>& body, const std::string& message) {
        // The body runs in the child process, so the symbols and values it makes do not reach the
        // next case. The expected text is matched as a pattern against the error output, hence the
        // escaping of its brackets and dots.
        EXPECT_EXIT(
            {
                prepare_fatal_path();
                // The report goes to a scratch file, not into the working directory.
                object report = sequence_from_text((::testing::TempDir() + "subscripts_test.err").c_str());
                set_error_report_name(report);
                drop_reference(report);
                body();
            },
            ::testing::ExitedWithCode(1), regex_literal(message))
            << message;
    }
};

using Maker = std::function<object()>;
// n returns the same word on each call, which suits integers as they carry no count. The other
// makers build a new value each time, because the symbol that receives it takes over the count.
Maker n(object x) { return [x] { return x; }; }
Maker s3() { return [] { return seq({10, 20, 30}); }; }
Maker real_(double d) { return [d] { return dbl(d); }; }
Maker seq1() { return [] { return seq({1}); }; }
Maker empty() { return [] { return seq({}); }; }

const std::string READ_OOB = "is out of bounds, reading from a sequence of length ";
const std::string STORE_OOB = "is out of bounds, assigning to a sequence of length ";

TEST_F(SubscriptErrorTest, ReadingAnElement) {
    struct Case {
        Maker sequence, index;
        std::string message;
    };
    // The target is tested before the index: 5 with a sequence as index reports the atom. The
    // range test uses the uncut double, so 3.5 fails on three elements although the message prints
    // 3. 4294967297 is 2^32 + 1, which would pass as 1 if it were cut to 32 bits.
    const Case cases[] = {
        {n(5), n(1), "attempt to subscript an atom\n(reading from it)"},
        {n(5), seq1(), "attempt to subscript an atom\n(reading from it)"},
        {real_(1.5), n(1), "attempt to subscript an atom\n(reading from it)"},
        {s3(), seq1(), "subscript must be an atom\n(reading an element of a sequence)"},
        {s3(), n(0), "subscript value 0 " + READ_OOB + "3"},
        {s3(), n(4), "subscript value 4 " + READ_OOB + "3"},
        {s3(), n(-1), "subscript value -1 " + READ_OOB + "3"},
        {s3(), real_(3.5), "subscript value 3 " + READ_OOB + "3"},
        {s3(), real_(0.5), "subscript value 0 " + READ_OOB + "3"},
        {s3(), real_(NaN), "subscript value nan " + READ_OOB + "3"},
        {s3(), real_(INF), "subscript value inf " + READ_OOB + "3"},
        {s3(), real_(-INF), "subscript value -inf " + READ_OOB + "3"},
        {s3(), real_(1e10), "subscript value 10000000000 " + READ_OOB + "3"},
        {s3(), real_(4294967297.0), "subscript value 4294967297 " + READ_OOB + "3"},
        {empty(), n(1), "subscript value 1 " + READ_OOB + "0"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                make(cs.sequence(), cs.index());
                run_code({OP_RHS_SUBS_CHECK, x, i, t});
            },
            cs.message);
}

TEST_F(SubscriptErrorTest, ReadingASlice) {
    struct Case {
        Maker sequence, lower, upper;
        std::string message;
    };
    // The lower bound is tested completely before the upper one. 3..1 has length 1 - 3 + 1 = -1.
    // On three elements an empty slice may start at 4 at most, so 5..4 starts past the end, and so
    // does 4..4, which is not empty.
    const Case cases[] = {
        // The bounds are tested before the sliced value.
        {n(5), empty(), n(1), "slice lower index is not an atom"},
        {n(5), n(0), empty(), "slice lower index is less than 1"},
        {n(5), n(1), empty(), "slice upper index is not an atom"},
        {n(5), n(1), n(-1), "slice upper index is less than 0"},
        {n(5), n(3), n(1), "slice length is less than 0"},
        {n(5), n(1), n(1), "attempt to slice an atom"},
        {s3(), n(0), n(1), "slice lower index is less than 1"},
        {s3(), n(2), n(4), "slice ends past end of sequence"},
        {s3(), n(5), n(4), "slice starts past end of sequence"},
        {s3(), n(4), n(4), "slice starts past end of sequence"},
        {s3(), n(3), n(1), "slice length is less than 0"},
        // Doubles are compared untruncated; NaN and infinities are out of bounds.
        {s3(), real_(0.5), n(1), "slice lower index is less than 1"},
        {s3(), n(1), real_(3.5), "slice ends past end of sequence"},
        {s3(), real_(NaN), n(1), "slice lower index is less than 1"},
        {s3(), n(1), real_(NaN), "slice upper index is less than 0"},
        {s3(), real_(INF), real_(INF), "slice starts past end of sequence"},
        {s3(), n(1), real_(INF), "slice ends past end of sequence"},
        {s3(), real_(-INF), n(1), "slice lower index is less than 1"},
        {s3(), real_(1e300), real_(1e300), "slice starts past end of sequence"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                // The zeros fill i, j and k, which this instruction does not use.
                make(cs.sequence(), 0, 0, 0, cs.lower(), cs.upper());
                run_code({OP_RHS_SLICE, x, lo, hi, t});
            },
            cs.message);
}

TEST_F(SubscriptErrorTest, LengthOfAnAtom) {
    for (const Maker& atom : {n(7), real_(2.5)})
        expect_failure(
            [&] {
                make(atom());
                run_code({OP_LENGTH, x, t});
            },
            "length of an atom is not defined");
}

TEST_F(SubscriptErrorTest, StoringAnElement) {
    struct Case {
        Maker sequence, index;
        std::string message;
    };
    // This is the reverse of reading: 5 with a sequence as index reports the index here, while the
    // read reports the atom.
    const Case cases[] = {
        // The index is tested before the target.
        {n(5), seq1(), "subscript must be an atom\n(assigning to subscript of a sequence)"},
        {s3(), empty(), "subscript must be an atom\n(assigning to subscript of a sequence)"},
        {n(5), n(1), "attempt to subscript an atom\n(assigning to it)"},
        {s3(), n(0), "subscript value 0 " + STORE_OOB + "3"},
        {s3(), n(4), "subscript value 4 " + STORE_OOB + "3"},
        {s3(), real_(3.5), "subscript value 3 " + STORE_OOB + "3"},
        {s3(), real_(NaN), "subscript value nan " + STORE_OOB + "3"},
        {s3(), real_(-1e12), "subscript value -1000000000000 " + STORE_OOB + "3"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                make(cs.sequence(), cs.index());
                run_code({OP_ASSIGN_SUBS_CHECK, x, i, v});
            },
            cs.message);
}

TEST_F(SubscriptErrorTest, StoringASlice) {
    struct Case {
        Maker sequence, lower, upper, value;
        std::string message;
    };
    // An atom as value has no length to compare, so 2..4 with 0 gets as far as the test against
    // the end of the sequence. For 1..2.5 the length is 2.5 - 1 + 1 = 2.5, which does not match
    // the two elements given.
    const Case cases[] = {
        {s3(), n(2), n(3), seq1(), "lengths do not match on assignment to slice"},
        // The length is compared before the target is tested ...
        {n(5), n(1), n(2), seq1(), "lengths do not match on assignment to slice"},
        {n(5), n(1), n(1), seq1(), "attempt to slice an atom"},
        // ... and after the bounds.
        {s3(), n(0), n(5), seq1(), "slice lower index is less than 1"},
        {s3(), n(3), n(1), seq1(), "slice length is less than 0"},
        {s3(), n(2), n(4), n(0), "slice ends past end of sequence"},
        {s3(), n(5), n(4), n(0), "slice starts past end of sequence"},
        // Compared as doubles: 1..2.5 is 2.5 elements long.
        {s3(), n(1), real_(2.5), [] { return seq({1, 2}); }, "lengths do not match on assignment to slice"},
        {s3(), real_(NaN), n(1), seq1(), "slice lower index is less than 1"},
        {s3(), n(1), real_(INF), n(0), "slice ends past end of sequence"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                make(cs.sequence(), 0, 0, 0, cs.lower(), cs.upper(), cs.value());
                run_code({OP_ASSIGN_SLICE, x, lo, hi, v});
            },
            cs.message);
}

TEST_F(SubscriptErrorTest, OpAssignFetches) {
    struct Case {
        bool slice;
        Maker sequence, lower, upper;
        std::string message;
    };
    // When slice is false, lower serves as the single subscript and upper is not used. The slice
    // fetch tests its lower bound as a subscript too, so the atom 7 gives the subscript message
    // and not the one about slicing an atom.
    const Case cases[] = {
        {false, s3(), seq1(), n(0), "subscript must be an atom\n(reading an element of a sequence)"},
        {false, s3(), n(4), n(0), "subscript value 4 " + READ_OOB + "3"},
        {false, n(1), n(1), n(0), "attempt to subscript an atom\n(reading from it)"},
        // The fetch of s[4..3] &= {} tests 4 as a subscript.
        {true, s3(), n(4), n(3), "subscript value 4 " + READ_OOB + "3"},
        {true, s3(), n(0), n(3), "subscript value 0 " + READ_OOB + "3"},
        {true, s3(), real_(NaN), n(3), "subscript value nan " + READ_OOB + "3"},
        {true, n(7), n(1), n(1), "attempt to subscript an atom\n(reading from it)"},
        {true, s3(), empty(), n(1), "slice lower index is not an atom"},
        {true, s3(), n(2), n(4), "slice ends past end of sequence"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                make(cs.sequence(), 0, 0, 0, cs.lower(), cs.upper());
                if (cs.slice)
                    run_code({OP_ASSIGN_OP_SLICE, x, lo, hi, t});
                else
                    run_code({OP_ASSIGN_OP_SUBS, x, lo, t});
            },
            cs.message);
}

TEST_F(SubscriptErrorTest, PathErrorsAreFoundAtTheirLevel) {
    struct Case {
        int32_t opcode;
        Maker first, last;  // x[first][last], last the instruction's own index
        std::string message;
    };
    // Building the path accepts any subscript, so a bad one is reported by the instruction that
    // uses the path. x and its first row both have length 2, so [1][3] and [3][1] give the same
    // text from different levels. PLENGTH takes no last index and ignores that column.
    const Case cases[] = {
        // x = {{1, 2}, 3}
        {OP_PASSIGN_SUBS, n(2), n(1), "attempt to subscript an atom\n(assigning to it)"},
        {OP_PASSIGN_SUBS, n(1), n(3), "subscript value 3 " + STORE_OOB + "2"},
        {OP_PASSIGN_SUBS, n(3), n(1), "subscript value 3 " + STORE_OOB + "2"},
        {OP_PASSIGN_SUBS, empty(), n(1), "subscript must be an atom\n(assigning to a sequence of length 2)"},
        {OP_PASSIGN_SUBS, real_(NaN), n(1), "subscript value nan " + STORE_OOB + "2"},
        // The final index is tested first.
        {OP_PASSIGN_SUBS, n(9), empty(), "subscript must be an atom\n(assigning to subscript of a sequence)"},
        {OP_PASSIGN_OP_SUBS, n(2), n(1), "attempt to subscript an atom\n(reading from it)"},
        {OP_PASSIGN_OP_SUBS, n(1), n(3), "subscript value 3 " + READ_OOB + "2"},
        {OP_PASSIGN_OP_SUBS, n(3), n(1), "subscript value 3 " + READ_OOB + "2"},
        {OP_PASSIGN_OP_SUBS, empty(), n(1), "subscript must be an atom\n(reading an element of a sequence)"},
        {OP_PASSIGN_OP_SUBS, n(1), empty(), "subscript must be an atom\n(reading an element of a sequence)"},
        {OP_PLENGTH, n(2), n(0), "length of an atom is not defined"},
        {OP_PLENGTH, n(0), n(0), "subscript value 0 " + READ_OOB + "2"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                make(seq({seq({1, 2}), 3}), cs.first(), cs.last());
                std::vector<int32_t> code = {OP_LHS_SUBS1, x, i, p, c};
                // Exactly one of the three conditions holds for each case, so the path is followed
                // by a single instruction that uses it.
                if (cs.opcode == OP_PASSIGN_SUBS) code.insert(code.end(), {OP_PASSIGN_SUBS, p, j, v});
                if (cs.opcode == OP_PASSIGN_OP_SUBS) code.insert(code.end(), {OP_PASSIGN_OP_SUBS, p, j, t});
                if (cs.opcode == OP_PLENGTH) code.insert(code.end(), {OP_PLENGTH, p, t});
                run_code(code);
            },
            cs.message);
}

TEST_F(SubscriptErrorTest, ADeepPathStopsAtTheFirstAtom) {
    // x = {1, 2}: x[1][2][3] = 0, and the fetch of x[1][2][3] += 1.
    const std::pair<bool, std::string> cases[] = {
        {true, "attempt to subscript an atom\n(assigning to it)"},
        {false, "attempt to subscript an atom\n(reading from it)"},
    };
    for (const auto& [store, message] : cases)
        expect_failure(
            [&, store = store] {
                make(seq({1, 2}), 1, 2, 3);
                // x[1] is the atom 1, so applying the second subscript to it fails, and the last
                // index, 3, is not applied to anything.
                std::vector<int32_t> code = {OP_LHS_SUBS1, x, i, p, c, OP_LHS_SUBS, p, j, p, 0};
                if (store)
                    code.insert(code.end(), {OP_PASSIGN_SUBS, p, k, v});
                else
                    code.insert(code.end(), {OP_PASSIGN_OP_SUBS, p, k, t});
                run_code(code);
            },
            message);
}

TEST_F(SubscriptErrorTest, StoringASliceThroughAPath) {
    struct Case {
        Maker first, lower, upper, value;
        std::string message;
    };
    // The last three cases show the order. With first = 3 the path fails before the bad bound 0 is
    // looked at. With first = 2 the path is valid, so the bound 0 is reported, and only with good
    // bounds does the atom 3 at x[2] matter.
    const Case cases[] = {
        // x = {{1, 2}, 3}, the path x[first]
        {n(1), n(1), n(2), seq1(), "lengths do not match on assignment to slice"},
        {n(1), n(2), n(3), n(0), "slice ends past end of sequence"},
        {n(1), n(4), n(3), n(0), "slice starts past end of sequence"},
        {n(1), n(0), n(1), n(0), "slice lower index is less than 1"},
        // The path's own subscripts are tested as assignment targets first, then
        // the bounds, and only then the element sliced.
        {n(3), n(0), n(1), n(0), "subscript value 3 " + STORE_OOB + "2"},
        {n(2), n(0), n(1), n(0), "slice lower index is less than 1"},
        {n(2), n(1), n(1), n(0), "attempt to slice an atom"},
    };
    for (const Case& cs : cases)
        expect_failure(
            [&] {
                // The zeros stand for j and k: the path has one subscript, i, and the slice bounds
                // take the place of a last index.
                make(seq({seq({1, 2}), 3}), cs.first(), 0, 0, cs.lower(), cs.upper(), cs.value());
                run_code({OP_LHS_SUBS1, x, i, p, c, OP_PASSIGN_SLICE, p, lo, hi, v});
            },
            cs.message);
}

}  // namespace
