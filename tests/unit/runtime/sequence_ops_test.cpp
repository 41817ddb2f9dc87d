// Sequence operations: growth room, reuse in place, copy-on-write, counts,
// order, search and the fatal reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"
#include "tests/support/regex_literal.h"
#include "tests/support/show_value.h"

namespace {

// A new sequence of the given words; each double or sequence among them gains
// one count for its place in the sequence (the test keeps its own).
object seq(std::initializer_list<object> items) {
    // The block is asked for at exactly the item count, and later tests count on it having no
    // spare slot: an append to seq({}) has to get a new block, and a concatenation onto it cannot
    // extend it.
    sequence_block* s = alloc_sequence(static_cast<int32_t>(items.size()));
    // Slots are numbered from 1, so the index starts there and not at 0.
    int i = 1;
    for (object x : items) {
        // The count is added for double and sequence words, while integers such as the 1 in
        // seq({1, d}) pass through the same call. A test that makes d and then seq({d}) therefore
        // sees a count of 2 on d and has to drop its own count separately.
        add_reference(x);
        elements(s)[i++] = x;
    }
    return make_sequence_word(s);
}

// Consecutive integers starting at `first`, so ints(2, 9) is {9,10}. The block is asked for at
// exactly n slots, which lets a test make spare room on purpose by slicing a longer one.
object ints(int32_t n, int32_t first = 1) {
    sequence_block* s = alloc_sequence(n);
    for (int32_t i = 1; i <= n; ++i) elements(s)[i] = first + i - 1;
    return make_sequence_word(s);
}

// Free slots after the last element, as recorded in the block's own header field. It says nothing
// of room before the first element, which front_of works out from addresses.
int32_t spare_of(object s) { return as_sequence(s)->spare; }
// Free slots before the first element. With no front room, elem_base lies 12 bytes past the start
// of the block, and each free slot moves it on by 4. After a slice 3..10 taken in place it stands
// at 20, so the result is (20 - 12) / 4 = 2. The subtraction is done in 64 bits, so a wrong base
// shows up as a negative number instead of wrapping.
int64_t front_of(object s) {
    const sequence_block* b = as_sequence(s);
    return (static_cast<int64_t>(b->elem_base) - (address32(b) + 12)) / 4;
}
// Slots the block can hold without moving, wherever the elements stand in it. The terminator is
// not counted: a full block of three elements has room 3.
int64_t room_of(object s) { return front_of(s) + sequence_length(s) + spare_of(s); }


// Run first in a death-test child: no pause before exit, the crash file in a
// scratch directory, no wait on standard input, and standard output joined to
// standard error, where the report is matched.
void quiet_child() {
    quiet_exit = 1;
    char dir[] = "/tmp/tv_seq_XXXXXX";
    // The setup failures exit with 99 and 98, so that they cannot be taken for the exit code 1
    // that EXPECT_FATAL waits for. _Exit also skips the exit handlers and buffers inherited from
    // the parent test process.
    if (!mkdtemp(dir) || chdir(dir) != 0) std::_Exit(99);
    if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
    // Text still buffered for standard output has to leave through the old descriptor before dup2
    // replaces it. Flushed later, it would land in standard error and break the match of the
    // report.
    std::fflush(stdout);
    dup2(2, 1);
}

// The statement must end the process through the library's fatal report with
// this message.
#define EXPECT_FATAL(statement, message)                                          \
    EXPECT_EXIT(                                                                  \
        {                                                                         \
            quiet_child();                                                        \
            statement;                                                            \
        },                                                                        \
        ::testing::ExitedWithCode(1), "Fatal run-time error:\n" + regex_literal(message) + "\n")

// ---- append ---------------------------------------------------------------------

TEST(AppendObject, GrowsByAQuarterPlusFourAndReusesTheSoleOwnersBlock) {
    // An append that finds no spare slot grows the room from n to n + n / 4 + 4. That gives 0 + 0
    // + 4 = 4, then 4 + 1 + 4 = 9, then 9 + 2 + 4 = 15.
    object s = seq({});
    struct Step { int32_t length, room; bool moved_allowed; };
    // Room after each append: the empty block grows to 4, then n = 4 gives 9,
    // n = 9 gives 15.
    const Step steps[] = {{1, 4, true},   {2, 4, false},  {3, 4, false}, {4, 4, false},
                          {5, 9, true},   {6, 9, false},  {9, 9, false}, {10, 15, true}};
    int32_t appended = 0;
    for (const Step& step : steps) {
        // `before` is taken once per step, while a step may append several elements: the step to
        // length 9 makes three appends, and the block must stay put through them together.
        object before = s;
        while (appended < step.length) append_object(&s, s, ++appended);
        SCOPED_TRACE(step.length);
        EXPECT_EQ(sequence_length(s), step.length);
        // The room is the exact check on the growth rule. Whether the block moved is checked just
        // for steps with spare room, since a growing block may or may not keep its address.
        EXPECT_EQ(room_of(s), step.room);
        if (!step.moved_allowed) {
            EXPECT_EQ(s, before);
        }
    }
    EXPECT_EQ(show(s), "{1,2,3,4,5,6,7,8,9,10}");
    drop_reference(s);
}

TEST(AppendObject, ResizesOnlyWhenTheSpareIsUsedUp) {
    object s = seq({});
    for (int32_t i = 1; i <= 1000; ++i) {
        object before = s;
        int32_t spare_before = spare_of(s);
        // The length has to be read before the append, because the growth is worked out from the
        // old length.
        int32_t n = sequence_length(s);
        append_object(&s, s, i);
        if (spare_before > 0) {
            ASSERT_EQ(s, before) << i;
            ASSERT_EQ(spare_of(s), spare_before - 1);
        } else {
            // Growth adds n / 4 + 4 slots and the new element takes one, which leaves n / 4 + 3.
            // From a full block of 9 that is 2 + 3 = 5 spare.
            ASSERT_EQ(spare_of(s), n / 4 + 3) << i;
        }
    }
    ASSERT_EQ(sequence_length(s), 1000);
    // Reads everything back after the many growths, so an element lost or shifted by an earlier
    // move is found here.
    for (int32_t i = 1; i <= 1000; ++i) ASSERT_EQ(elements(as_sequence(s))[i], i);
    drop_reference(s);
}

TEST(AppendObject, GrowingKeepsTheFrontRoom) {
    object s = ints(10);
    prepend_object(&s, s, 0);  // new block with front room, no spare
    // The front room is 10 / 4 + 3 = 5 here. The append that follows finds no spare and has to
    // grow the block, carrying those five slots along instead of closing them up.
    int64_t front = front_of(s);
    ASSERT_GT(front, 0);
    ASSERT_EQ(spare_of(s), 0);
    append_object(&s, s, 11);
    EXPECT_EQ(front_of(s), front);
    EXPECT_EQ(spare_of(s), 11 / 4 + 3);
    EXPECT_EQ(show(s), "{0,1,2,3,4,5,6,7,8,9,10,11}");
    drop_reference(s);
}

TEST(AppendObject, SharedSequenceIsCopiedAndLeftUnchanged) {
    object d = box_double(2.5);
    object s = seq({1, d});
    object other = s;
    add_reference(other);  // a second holder
    // append_object takes over one count of the element, so the caller adds it first. Without this
    // line the element in s would use up the test's own count, and the drops at the end would be
    // one too many.
    add_reference(d);      // the count handed over with the element
    // Two holders mean the block cannot be changed, so the elements are copied. The copied d gains
    // a count of its own, and the place gives up its count of the old block, which leaves `other`
    // as the one holder.
    append_object(&s, s, d);
    EXPECT_NE(s, other);
    EXPECT_EQ(show(other), "{1,2.5}");
    EXPECT_EQ(show(s), "{1,2.5,2.5}");
    EXPECT_EQ(ref_count_of(other), 1);
    EXPECT_EQ(ref_count_of(d), 4);  // test, other, and twice in s
    // The copy follows the growth rule too: 2 elements, 2 / 4 = 0, plus 4, so room 6 with three of
    // the slots in use.
    EXPECT_EQ(room_of(s), 2 + 0 + 4);
    drop_reference(s);
    drop_reference(other);
    EXPECT_EQ(ref_count_of(d), 1);
    drop_reference(d);
}

TEST(AppendObject, IntoAnotherPlaceDropsThePlacesOldWord) {
    object s = ints(3);
    object place = ints(2);
    // s is held once, yet must not be changed in place, because the place being written holds a
    // different block. The result is a new block, and the {1,2} that the place held gives up its
    // count.
    append_object(&place, s, 4);
    EXPECT_EQ(show(place), "{1,2,3,4}");
    EXPECT_EQ(show(s), "{1,2,3}");
    EXPECT_EQ(ref_count_of(s), 1);
    drop_reference(s);
    drop_reference(place);
}

TEST(AppendObject, SequenceAppendedToItselfBecomesAnElement) {
    object s = ints(2);
    // The added count makes two holders, so the append copies instead of writing the block into
    // itself, which would make a cycle that counting could not release. The old block ends up held
    // once, as the third element, and goes when s is dropped.
    add_reference(s);  // counted for its place as an element
    append_object(&s, s, s);
    ASSERT_EQ(sequence_length(s), 3);
    EXPECT_EQ(show(s), "{1,2,{1,2}}");
    drop_reference(s);
}

TEST(AppendObject, AtomFirstArgumentIsFatal) {
    object place = 0;
    EXPECT_FATAL(append_object(&place, 5, 1), "first argument of append() must be a sequence");
    EXPECT_FATAL(prepend_object(&place, 5, 1), "first argument of prepend() must be a sequence");
}

// ---- prepend --------------------------------------------------------------------

TEST(PrependObject, LeavesAQuarterPlusThreeFrontSlots) {
    object s = ints(10);
    prepend_object(&s, s, 0);
    // A new block made by prepending has n / 4 + 3 free slots in front once the new element is
    // stored: 10 / 4 + 3 = 2 + 3 = 5. No spare is left at the end.
    EXPECT_EQ(front_of(s), 5);
    EXPECT_EQ(spare_of(s), 0);
    object block = s;
    // Exactly as many prepends as there are front slots, so each one has to land in the same block
    // and the last one brings the front room to 0.
    for (int32_t i = 1; i <= 5; ++i) prepend_object(&s, s, -i);
    EXPECT_EQ(s, block);
    EXPECT_EQ(front_of(s), 0);
    EXPECT_EQ(show(s), "{-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7,8,9,10}");
    prepend_object(&s, s, -6);  // no front room left: a new block
    // The length was 16 when the front room ran out, so the new block leaves 4 + 3 = 7 slots.
    EXPECT_EQ(front_of(s), 16 / 4 + 3);
    EXPECT_EQ(sequence_length(s), 17);
    drop_reference(s);
}

TEST(PrependObject, SharedSequenceIsCopied) {
    object s = ints(3);
    object other = s;
    add_reference(other);
    prepend_object(&s, s, 0);
    EXPECT_EQ(show(s), "{0,1,2,3}");
    EXPECT_EQ(show(other), "{1,2,3}");
    EXPECT_EQ(ref_count_of(other), 1);
    drop_reference(s);
    drop_reference(other);
}

TEST(PrependObject, UsesFrontRoomLeftByASliceInPlace) {
    object s = ints(10);
    // Dropping the first two elements moves the start of the sequence and not the elements. The
    // two slots set free are what the prepends below write 2 and then 1 into.
    take_slice(&s, s, 3, 10);  // in place: two front slots freed
    ASSERT_EQ(front_of(s), 2);
    object block = s;
    prepend_object(&s, s, 2);
    prepend_object(&s, s, 1);
    EXPECT_EQ(s, block);
    EXPECT_EQ(show(s), "{1,2,3,4,5,6,7,8,9,10}");
    drop_reference(s);
}

// ---- concatenation ----------------------------------------------------------------

TEST(ConcatObjects, EveryPairOfKinds) {
    object d = box_double(0.5);
    struct Case { object a, b; const char* expected; };
    object ab = seq({97, 98}), cd = seq({99, 100}), one_two = seq({1, 2});
    // The pairs cover sequence with atom, atom with sequence, two integers, a double with an
    // integer, two sequences, and an empty right operand. The place is 0 each time, so no
    // operand's block may be reused for the result.
    const Case cases[] = {
        {one_two, 3, "{1,2,3}"},
        {0, one_two, "{0,1,2}"},
        {1, 2, "{1,2}"},
        {d, 2, "{0.5,2}"},
        {ab, cd, "{97,98,99,100}"},
        {ab, seq({}), "{97,98}"},
    };
    for (const Case& c : cases) {
        object place = 0;
        concat_objects(&place, c.a, c.b);
        EXPECT_EQ(show(place), c.expected);
        drop_reference(place);
    }
    EXPECT_EQ(show(one_two), "{1,2}");  // operands held elsewhere are unchanged
    EXPECT_EQ(show(ab), "{97,98}");
    EXPECT_EQ(ref_count_of(d), 1);
    // The empty sequence was made inside the table and no variable names it, so it has to be
    // released through its entry. Putting a case in front of it would change the index 5.
    drop_reference(cases[5].b);
    drop_five_references(d, ab, cd, one_two, NIL_WORD);
}

TEST(ConcatObjects, EmptyRightOperandInPlaceChangesNothing) {
    object s = ints(3);
    object empty = seq({});
    object block = s;
    concat_objects(&s, s, empty);
    EXPECT_EQ(s, block);
    EXPECT_EQ(show(s), "{1,2,3}");
    drop_reference(s);
    drop_reference(empty);
}

TEST(ConcatObjects, EmptyFullLeftOperandGetsANewBlock) {
    object s = seq({});
    object b = ints(2);
    concat_objects(&s, s, b);
    EXPECT_EQ(show(s), "{1,2}");
    // Extending in place needs the left length to be more than 8 times the missing slots. Here 0 >
    // 8 * 2 fails, and the new block is sized exactly. Growth by the append rule would have given
    // at least 4.
    EXPECT_EQ(room_of(s), 2);  // exactly la + lb: not grown in place
    drop_reference(s);
    drop_reference(b);
}

TEST(ConcatObjects, ExtendsTheSoleOwnersBlockWhenLittleIsMissing) {
    // 40 elements, 2 spare (a slice of 42 taken in place), 4 more wanted: 2 are
    // missing, less than an eighth of 40, so the block is extended and grown.
    object s = ints(42);
    // ints makes a full block, so the spare has to come from a slice: cutting 42 down to 40 in
    // place leaves two slots behind the last element.
    take_slice(&s, s, 1, 40);
    ASSERT_EQ(spare_of(s), 2);
    object d = box_double(7.5);
    object b = seq({41, d, 43, 44});
    // Four elements are wanted and two slots are spare, so 2 are missing and 40 > 8 * 2 allows the
    // extension. The third element finds 42 in use and grows the room to 42 + 10 + 4 = 56, and the
    // fourth goes into the new spare.
    concat_objects(&s, s, b);
    std::string expected = "{";
    for (int32_t i = 1; i <= 40; ++i) expected += std::to_string(i) + ",";
    EXPECT_EQ(show(s), expected + "41,7.5,43,44}");
    // Two copied into the spare, then the append rule's growth (n = 42: room 56).
    EXPECT_EQ(room_of(s), 56);
    // One count each for the test, b and s. The copied element must gain a count even though b
    // stays alive, since either sequence may be dropped first.
    EXPECT_EQ(ref_count_of(d), 3);
    drop_reference(s);
    drop_reference(b);
    EXPECT_EQ(ref_count_of(d), 1);
    drop_reference(d);
}

TEST(ConcatObjects, TooMuchMissingMakesANewBlock) {
    object s = ints(8);
    object b = ints(2, 9);  // 2 missing: 8 > 16 fails
    concat_objects(&s, s, b);
    EXPECT_EQ(room_of(s), 10);  // grown in place it would have room 14
    EXPECT_EQ(show(s), "{1,2,3,4,5,6,7,8,9,10}");
    drop_reference(s);
    drop_reference(b);
}

// s & s where s is held once and has nearly enough room: the operand is the
// block being grown, so it must be read from where the place holds it now.
TEST(ConcatObjects, SequenceWithItselfInPlace) {
    struct Case { int32_t built, kept; };
    // {31, 16}: 16 elements, 15 spare: the last element goes through a growth;
    // {61, 32}: 29 spare: two elements are still to be read after the growth;
    // {1520, 800}: 720 spare, and the growth moves the block out of the heap
    // block it had, so 79 elements are read after the old block is gone;
    // {100, 20}: 80 spare, no growth; {16, 16}: no spare, a new block.
    const Case cases[] = {{31, 16}, {61, 32}, {1520, 800}, {100, 20}, {16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.built);
        object d = box_double(1.25);
        object s = ints(c.built);
        // Keeping the first elements of a longer block held once leaves built - kept spare slots.
        // The concatenation then extends in place when kept > 8 * missing: {61, 32} misses 3 and
        // 32 > 24 holds, while {16, 16} misses 16 and 16 > 128 fails.
        take_slice(&s, s, 1, c.kept);
        object nested = seq({d});
        // Counted elements show whether every copied element gained its count.
        store_counted(&elements(as_sequence(s))[1], d);
        add_reference(d);
        store_counted(&elements(as_sequence(s))[2], nested);
        concat_objects(&s, s, s);
        ASSERT_EQ(sequence_length(s), 2 * c.kept);
        for (int32_t i = 3; i <= c.kept; ++i) {
            EXPECT_EQ(elements(as_sequence(s))[i], i);
            EXPECT_EQ(elements(as_sequence(s))[c.kept + i], i);
        }
        EXPECT_EQ(elements(as_sequence(s))[c.kept + 1], d);
        EXPECT_EQ(elements(as_sequence(s))[c.kept + 2], nested);
        // The terminator must follow the doubled length. The old one stood in slot kept + 1, which
        // now holds the first copied element.
        EXPECT_EQ(elements(as_sequence(s))[2 * c.kept + 1], NIL_WORD);
        EXPECT_EQ(ref_count_of(d), 4);       // test, nested, s twice
        EXPECT_EQ(ref_count_of(nested), 2);  // s twice
        drop_reference(s);
        // Dropping s takes away its two counts of d and frees nested, which gives back the third.
        // The test's own count is left.
        EXPECT_EQ(ref_count_of(d), 1);
        drop_reference(d);
    }
}

TEST(ConcatObjects, SequenceWithItselfIntoAnotherPlace) {
    object s = ints(3);
    object place = 0;
    // The place holds another word, so a new block is built although s is held once. s must come
    // out neither changed nor with an extra count.
    concat_objects(&place, s, s);
    EXPECT_EQ(show(place), "{1,2,3,1,2,3}");
    EXPECT_EQ(ref_count_of(s), 1);
    drop_reference(place);
    drop_reference(s);
}

TEST(ConcatMany, TakesOperandsFromTheLastEntryToTheFirst) {
    object d = box_double(3.5);
    object x = seq({1}), y = seq({2, d});
    // Source order x & 5 & y & d is stored last operand first.
    const object operands[] = {d, y, 5, x};
    // The place starts with a live sequence to show that its old word does not become part of the
    // result. The returned word and the word in the place are the same.
    object place = ints(2);  // the old word is dropped
    object r = concat_many(&place, operands, 4);
    EXPECT_EQ(r, place);
    EXPECT_EQ(show(place), "{1,5,2,3.5,3.5}");
    EXPECT_EQ(ref_count_of(d), 4);  // test, y, and twice in the result
    object none = 0;
    // With no operands the result is an empty sequence, not the 0 that the place held.
    concat_many(&none, operands, 0);
    EXPECT_EQ(show(none), "{}");
    drop_five_references(place, none, x, y, NIL_WORD);
    EXPECT_EQ(ref_count_of(d), 1);
    drop_reference(d);
}

TEST(ConcatMany, PlaceHoldingTheOnlyCountOfAnOperand) {
    object place = ints(2);
    // The array holds bare words and adds no counts, so the place is the one holder of the block
    // behind both entries. Dropping its old word before copying would leave both operands pointing
    // at freed memory.
    const object operands[] = {place, place};
    concat_many(&place, operands, 2);  // operands read before the old word goes
    EXPECT_EQ(show(place), "{1,2,1,2}");
    drop_reference(place);
}

// ---- repeat and fill ----------------------------------------------------------------

TEST(RepeatObject, CountsAndLengths) {
    object d = box_double(2.9);
    object half = box_double(-0.0);
    object x = seq({7});
    struct Case { object x, count; int32_t length; };
    // Double counts are truncated toward zero, so 2.9 repeats twice, and -0.0 is accepted as zero.
    // The repeated value may itself be a sequence or a double, in which case it gains one count
    // per slot.
    const Case cases[] = {{0, 0, 0}, {x, 3, 3}, {1, d, 2}, {x, half, 0}, {d, 4, 4}};
    for (const Case& c : cases) {
        // Integers have no count to read, so ref_count_of may be applied just to counted words,
        // here and in the checks below.
        int32_t before = is_counted(c.x) ? ref_count_of(c.x) : 0;
        object r = repeat_object(c.x, c.count);
        ASSERT_EQ(sequence_length(r), c.length);
        for (int32_t i = 1; i <= c.length; ++i) EXPECT_EQ(elements(as_sequence(r))[i], c.x);
        EXPECT_EQ(elements(as_sequence(r))[c.length + 1], NIL_WORD);
        if (is_counted(c.x)) {
            EXPECT_EQ(ref_count_of(c.x), before + c.length);
        }
        drop_reference(r);
        if (is_counted(c.x)) {
            EXPECT_EQ(ref_count_of(c.x), before);
        }
    }
    drop_five_references(d, half, x, NIL_WORD, NIL_WORD);
}

TEST(RepeatObject, BadCountsAreFatal) {
    struct Case { double count; bool is_double; const char* message; };
    // The sign is judged before truncation: -0.5 would truncate to 0 but is refused. NaN gets the
    // negative report, and an infinity gets the report that fits its sign. The upper limit itself,
    // 1073741824, is already too large.
    const Case cases[] = {
        {-1, false, "repetition count must not be negative"},
        {-0.5, true, "repetition count must not be negative"},
        {1073741824.0, true, "repetition count is too large"},
        {std::numeric_limits<double>::infinity(), true, "repetition count is too large"},
        {-std::numeric_limits<double>::infinity(), true, "repetition count must not be negative"},
        {std::numeric_limits<double>::quiet_NaN(), true, "repetition count must not be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        object count = c.is_double ? box_double(c.count) : static_cast<object>(c.count);
        EXPECT_FATAL(repeat_object(1, count), c.message);
        drop_reference(count);
    }
    object empty = seq({});
    EXPECT_FATAL(repeat_object(1, empty), "repetition count must be an atom");
    drop_reference(empty);
}

TEST(RepeatObject, CountsNoMemoryCanHoldEndInTheOutOfMemoryReport) {
    const char* out_of_memory = "Your program has run out of memory.\nOne moment please...";
    // Both counts pass the range checks and fail later, when the block is requested. At 4 bytes a
    // slot, 1073741800 elements need 4294967200 bytes, just under 4 GiB.
    EXPECT_FATAL(repeat_object(1, MAX_INTEGER_WORD), out_of_memory);
    object big = box_double(1073741800.0);  // under the length limit, over the region
    EXPECT_FATAL(repeat_object(1, big), out_of_memory);
    drop_reference(big);
}

TEST(FillSlots, StoresAndCountsInOneStep) {
    object d = box_double(4.0);
    object slots[5] = {0, 0, 0, 0, 0};
    // The return value points just past the last slot filled: slots + 1 + 3 is slots + 4. Slots 0
    // and 4 are guards that must keep their zeros.
    EXPECT_EQ(fill_slots(slots + 1, d, 3), slots + 4);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[1], d);
    EXPECT_EQ(slots[3], d);
    EXPECT_EQ(slots[4], 0);
    EXPECT_EQ(ref_count_of(d), 4);
    EXPECT_EQ(fill_slots(slots, d, 0), slots);
    // A plain array gives no counts back when it goes out of scope, so the three counts that
    // fill_slots added are taken off by hand. Otherwise the drop below would leave the cell
    // allocated.
    ref_count_of(d) -= 3;
    drop_reference(d);
}

// ---- slices ----------------------------------------------------------------------------

TEST(TakeSlice, InPlaceWhenTheSliceKeepsMostOfASoleOwnersBlock) {
    object d = box_double(6.5);
    object s = ints(10);
    // d goes into the first and the last slot, the two ends that the slice 2..8 cuts off. With one
    // add_reference for each store its count reaches 3, and the slice has to bring it back to 1.
    store_counted(&elements(as_sequence(s))[1], d);
    add_reference(d);
    store_counted(&elements(as_sequence(s))[10], d);
    add_reference(d);
    object block = s;
    object lower = box_double(2.7), upper = box_double(8.2);  // truncated to 2 and 8
    take_slice(&s, s, lower, upper);
    EXPECT_EQ(s, block);
    EXPECT_EQ(show(s), "{2,3,4,5,6,7,8}");
    // Cutting element 1 leaves one slot in front, and cutting 9 and 10 leaves two behind, so 1 + 7
    // + 2 still makes the original room of 10.
    EXPECT_EQ(front_of(s), 1);
    EXPECT_EQ(spare_of(s), 2);
    EXPECT_EQ(ref_count_of(d), 1);  // both dropped elements gave their counts back
    drop_five_references(s, d, lower, upper, NIL_WORD);
}

TEST(TakeSlice, CopiesWhenSharedOrSmall) {
    object s = ints(10);
    object other = s;
    add_reference(other);
    take_slice(&s, s, 2, 9);  // shared: a copy; the place's count of the block is dropped
    EXPECT_NE(s, other);
    EXPECT_EQ(show(s), "{2,3,4,5,6,7,8,9}");
    EXPECT_EQ(show(other), "{1,2,3,4,5,6,7,8,9,10}");
    EXPECT_EQ(ref_count_of(other), 1);
    // A copied slice is sized exactly, 8 slots for 8 elements, with no growth room.
    EXPECT_EQ(room_of(s), 8);

    object big = ints(100);
    take_slice(&big, big, 50, 60);  // 11 of 100: 103 words > 8 * 12, so a copy
    EXPECT_EQ(room_of(big), 11);
    EXPECT_EQ(elements(as_sequence(big))[1], 50);
    EXPECT_EQ(elements(as_sequence(big))[11], 60);
    drop_five_references(s, other, big, NIL_WORD, NIL_WORD);
}

TEST(TakeSlice, EmptySlices) {
    struct Case { int32_t lower, upper; };
    // An upper index one below the lower is a legal empty slice anywhere from the start to just
    // past the end, so {11, 10} is accepted for a length of 10.
    const Case cases[] = {{1, 0}, {4, 3}, {11, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        object s = ints(10);
        object place = 0;
        take_slice(&place, s, c.lower, c.upper);
        EXPECT_EQ(show(place), "{}");
        take_slice(&s, s, c.lower, c.upper);  // in place
        EXPECT_EQ(show(s), "{}");
        // An emptied sequence must still take an append, which shows that its length, spare and
        // terminator were left in agreement.
        append_object(&s, s, 5);
        EXPECT_EQ(show(s), "{5}");
        drop_reference(s);
        drop_reference(place);
    }
}

TEST(TakeSlice, IndexThatIsASequenceIsFatalLowerFirst) {
    object s = ints(3);
    object bad = seq({1});
    object place = 0;
    // Both indexes are bad here, so the message tells which one is checked first.
    EXPECT_FATAL(take_slice(&place, s, bad, bad), "slice lower index is not an atom");
    EXPECT_FATAL(take_slice(&place, s, 1, bad), "slice upper index is not an atom");
    EXPECT_FATAL(store_into_slice(&s, bad, 1, 0), "slice lower index is not an atom");
    EXPECT_FATAL(store_into_slice(&s, 1, bad, 0), "slice upper index is not an atom");
    drop_reference(s);
    drop_reference(bad);
}

TEST(StoreIntoSlice, SequenceValueReplacesElementByElement) {
    object d = box_double(8.5);
    object s = ints(5);
    object other = s;
    add_reference(other);
    object value = seq({d, 0, 9});
    store_into_slice(&s, 2, 4, value);
    EXPECT_EQ(show(s), "{1,8.5,0,9,5}");
    EXPECT_EQ(show(other), "{1,2,3,4,5}");  // copy-on-write
    // The counts belong to the test, value and the slot in s. Storing a sequence into a slice
    // copies its elements, and value keeps its own.
    EXPECT_EQ(ref_count_of(d), 3);
    object block = s;
    object sevens = seq({7, 7});
    // The first store gave s a block of its own, so this one needs no copy. It overwrites slot 2,
    // which held d, and that takes the count of d from 3 to 2.
    store_into_slice(&s, 1, 2, sevens);  // now held once: changed in place
    EXPECT_EQ(s, block);
    EXPECT_EQ(show(s), "{7,7,0,9,5}");
    EXPECT_EQ(ref_count_of(d), 2);
    drop_five_references(s, other, value, sevens, NIL_WORD);
    EXPECT_EQ(ref_count_of(d), 1);
    drop_reference(d);
}

TEST(StoreIntoSlice, AtomValueFillsTheSlice) {
    object d = box_double(0.25);
    object s = ints(4);
    // A value that is not a sequence goes into each slot of the slice with a count for each: two
    // slots and the test's own count make 3.
    store_into_slice(&s, 2, 3, d);
    EXPECT_EQ(show(s), "{1,0.25,0.25,4}");
    EXPECT_EQ(ref_count_of(d), 3);
    store_into_slice(&s, 1, 4, 0);
    EXPECT_EQ(show(s), "{0,0,0,0}");
    EXPECT_EQ(ref_count_of(d), 1);
    store_into_slice(&s, 5, 4, d);  // empty slice past the end: nothing changes
    EXPECT_EQ(ref_count_of(d), 1);
    drop_reference(s);
    drop_reference(d);
}

TEST(StoreIntoSlice, ValueHeldOnlyThroughTheSlotsItReplaces) {
    // s = {{5.5, 6.5}, 0}; s[1..2] = s[1], where s[1]'s only count is the slot
    // itself and the doubles are held only by s[1]: replacing the first slot
    // must not free the value (and its second double) before it has been read.
    object five = box_double(5.5), six = box_double(6.5);
    object inner = seq({five, six});
    drop_reference(five);
    drop_reference(six);
    object s = seq({inner, 0});
    // After this the variable still names a live block, but its one count is the first slot of s.
    // The store below overwrites that very slot.
    drop_reference(inner);
    store_into_slice(&s, 1, 2, inner);
    EXPECT_EQ(show(s), "{5.5,6.5}");
    // A count of 1 shows both halves of the rule: the second double was read before inner was
    // freed, and inner did give back its count of it.
    EXPECT_EQ(ref_count_of(six), 1);
    // The whole of a sequence held once stored over itself.
    store_into_slice(&s, 1, 2, s);
    EXPECT_EQ(show(s), "{5.5,6.5}");
    EXPECT_EQ(ref_count_of(s), 1);
    drop_reference(s);
}

TEST(StoreIntoSlice, LengthMismatchShowsBothLengths) {
    object s = ints(5);
    object value = seq({7, 8});
    EXPECT_FATAL(store_into_slice(&s, 2, 4, value),
                 "lengths do not match on assignment to slice (3 != 2)");
    drop_reference(s);
    drop_reference(value);
}

// ---- compare ---------------------------------------------------------------------------

TEST(CompareObjects, TotalOrder) {
    object one = box_double(1.0), two_half = box_double(2.5), nan =
        box_double(std::numeric_limits<double>::quiet_NaN());
    // Keeps the sequences that have no variable of their own, so that they can be released after
    // the loop. Nested ones are kept as well, because seq adds its own count for an element and
    // the maker's count still has to be dropped.
    std::vector<object> made;
    auto keep = [&](object x) { made.push_back(x); return x; };
    struct Case { object a, b; int32_t expected; };
    // An atom sorts before a sequence, even an empty one, and a sequence that is a prefix of
    // another comes first. Otherwise the first differing element decides: {2,5} is below {2.5}
    // because 2 < 2.5, and {2} is above {1,9}. A bare NaN gives -1 from either side, even against
    // itself.
    const Case cases[] = {
        {1, one, 0},
        {1, keep(seq({})), -1},
        {keep(seq({})), 0, 1},
        {keep(seq({1, 2})), keep(seq({1, 2, 0})), -1},
        {keep(seq({2})), keep(seq({1, 9})), 1},
        {keep(sequence_from_text("abc")), keep(sequence_from_text("abd")), -1},
        {keep(seq({1, 2})), keep(seq({1, 2})), 0},
        {keep(seq({one})), keep(seq({1})), 0},
        {keep(seq({2, 5})), keep(seq({two_half})), -1},
        {keep(seq({keep(seq({1}))})), keep(seq({1})), 1},
        {keep(seq({1})), keep(seq({keep(seq({}))})), -1},
        {-3, 2, -1},
        {two_half, 2, 1},
        {nan, 1, -1},
        {1, nan, -1},
        {nan, nan, -1},
        {MIN_INTEGER_WORD, MAX_INTEGER_WORD, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
        EXPECT_EQ(compare_objects(c.a, c.b), c.expected);
    }
    // A NaN element is skipped when both sides hold the very same word.
    object with_nan = keep(seq({nan, 1}));
    object same_nan = keep(seq({nan, 2}));
    EXPECT_EQ(compare_objects(with_nan, same_nan), -1);
    // This is the telling case: a bare NaN compared with itself gives -1 above, yet a sequence
    // holding it equals itself. The pair before it would give -1 whether or not the NaN was
    // skipped.
    EXPECT_EQ(compare_objects(with_nan, with_nan), 0);
    for (object x : made) drop_reference(x);
    drop_five_references(one, two_half, nan, NIL_WORD, NIL_WORD);
}

// Nests {{{...{tail}...}}} of the given depth, built from the inside out.
object deep_nest(int32_t depth, object tail) {
    // The innermost level is made before the loop, so depth counts the wrappers added around it: a
    // depth of 2 with tail 1 gives {{{1}}}.
    object nest = seq({tail});
    for (int32_t i = 0; i < depth; ++i) {
        object outer = seq({nest});
        // seq added a count for the inner nest, so the maker's is dropped here. Each level is then
        // held by the one around it, and dropping the outermost releases the whole chain.
        drop_reference(nest);
        nest = outer;
    }
    return nest;
}

TEST(CompareObjects, DeepNestsNeedNoMachineStack) {
    const int32_t depth = 100000;
    // a and b are equal but share no blocks, so the comparison has to go down to the innermost
    // element, where c differs. One machine stack frame per level would mean 100000 of them.
    object a = deep_nest(depth, 1), b = deep_nest(depth, 1), c = deep_nest(depth, 2);
    EXPECT_EQ(compare_objects(a, b), 0);
    EXPECT_EQ(compare_objects(a, c), -1);
    EXPECT_EQ(compare_objects(c, a), 1);
    object in_list = seq({0, b, 0});
    object run = seq({c});
    EXPECT_EQ(find_in_sequence(a, in_list), 2);
    EXPECT_EQ(match_in_sequence(run, in_list), 0);
    // Releasing the nests goes through the same 100000 levels, so the drop is part of what this
    // test exercises.
    drop_five_references(a, b, c, in_list, run);
}

// ---- find and match ------------------------------------------------------------------

TEST(FindInSequence, FirstEqualElement) {
    object two = box_double(2.0), half = box_double(0.5);
    std::vector<object> made;
    auto keep = [&](object x) { made.push_back(x); return x; };
    struct Case { object x, s; int32_t expected; };
    // Equality is by value, so 2.0 is found as 2 and {2} as {2.0}. The answer is the first
    // position counted from 1, or 0 when there is none. Just the top level is searched: 0.5 is
    // found at 3, not inside the {0.5} at 2.
    const Case cases[] = {
        {two, keep(seq({1, 2})), 2},
        {2, keep(seq({1, two, 2})), 2},
        {keep(seq({1})), keep(seq({keep(seq({1, 0})), keep(seq({two}))})), 0},
        {keep(seq({2})), keep(seq({0, keep(seq({two}))})), 2},
        {3, keep(seq({})), 0},
        {half, keep(seq({0, keep(seq({half})), half})), 3},
        {keep(seq({})), keep(seq({1, keep(seq({})), keep(seq({}))})), 2},
        {'b', keep(sequence_from_text("abcb")), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.x) + " in " + show(c.s));
        EXPECT_EQ(find_in_sequence(c.x, c.s), c.expected);
    }
    object one = box_double(1.0);
    object nested = seq({one});
    object list = seq({nested});
    object wanted = seq({1});
    EXPECT_EQ(find_in_sequence(wanted, list), 1);  // find({1}, {{1.0}})
    drop_five_references(one, nested, list, wanted, NIL_WORD);
    EXPECT_FATAL(find_in_sequence(1, 5), "second argument of find() must be a sequence");
    for (object x : made) drop_reference(x);
    drop_reference(two);
    drop_reference(half);
}

TEST(MatchInSequence, FirstRunPosition) {
    object two = box_double(2.0);
    std::vector<object> made;
    auto keep = [&](object x) { made.push_back(x); return x; };
    struct Case { object a, s; int32_t expected; };
    // The result is where the run starts, counted from 1, so "lo" in "hello, lo" gives 4, its
    // first occurrence. A run longer than the sequence gives 0, and {{1}} looks for one element
    // that is itself {1}.
    const Case cases[] = {
        {keep(seq({2, 3})), keep(seq({1, 2, 3})), 2},
        {keep(seq({1, 2, 3, 4})), keep(seq({1, 2, 3})), 0},
        {keep(seq({two, 3})), keep(seq({2, 2, 3})), 2},
        {keep(sequence_from_text("lo")), keep(sequence_from_text("hello, lo")), 4},
        {keep(seq({keep(seq({1}))})), keep(seq({0, keep(seq({1}))})), 2},
        {keep(seq({1, 1})), keep(seq({1, 2, 1})), 0},
        {keep(seq({3})), keep(seq({})), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.a) + " in " + show(c.s));
        EXPECT_EQ(match_in_sequence(c.a, c.s), c.expected);
    }
    object s = keep(seq({1}));
    object empty = keep(seq({}));
    EXPECT_FATAL(match_in_sequence(1, s), "first argument of match() must be a sequence");
    // The calls with two faults fix the order of the checks: the first argument's kind, then the
    // second's kind, and last whether the first is empty.
    EXPECT_FATAL(match_in_sequence(1, 1), "first argument of match() must be a sequence");
    EXPECT_FATAL(match_in_sequence(s, 1), "second argument of match() must be a sequence");
    EXPECT_FATAL(match_in_sequence(empty, 1), "second argument of match() must be a sequence");
    EXPECT_FATAL(match_in_sequence(empty, s), "first argument of match() must be a non-empty sequence");
    for (object x : made) drop_reference(x);
    drop_reference(two);
}

// Searches within a slice give, for every slice of a sequence of every kind
// of element, what the searches of the slice's copy give.
TEST(SearchInSlice, EverySliceAsItsCopy) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    object two = box_double(2.0), not_a_number = box_double(nan);
    std::vector<object> made;
    auto keep = [&](object x) { made.push_back(x); return x; };
    object inner = keep(seq({2}));
    // The mix is chosen so that equal values appear in different forms: 2 as an integer and as a
    // double, bare and inside a sequence, next to a NaN and a text. The pair 1, 2 occurs at both
    // ends.
    object s = keep(seq({1, two, inner, not_a_number, 2, keep(seq({two})), keep(sequence_from_text("ab")), 1, 2}));
    const object wanted[] = {1, 2, two, not_a_number, inner, keep(seq({box_double(2.0)})), 'a', keep(seq({}))};
    const object runs[] = {keep(seq({1})), keep(seq({2, 1})), keep(seq({2})), keep(seq({not_a_number})),
                           keep(seq({inner, not_a_number})), keep(seq({1, 2})), keep(seq({2, 2})), s};
    const int32_t n = sequence_length(s);
    // Both loops take in the empty slices, upper being lower - 1, up to the one just past the end.
    // For 9 elements that makes 10 + 9 + ... + 1 = 55 slices.
    for (int32_t lower = 1; lower <= n + 1; ++lower) {
        for (int32_t upper = lower - 1; upper <= n; ++upper) {
            object copy = 0;
            take_slice(&copy, s, lower, upper);
            SCOPED_TRACE(std::to_string(lower) + ".." + std::to_string(upper));
            // The copy's answer is the expected one, so the test needs no table of its own and
            // cannot drift from find_in_sequence. Positions must therefore count from the start of
            // the slice, not of s.
            for (object x : wanted) EXPECT_EQ(find_in_slice(x, s, lower, upper), find_in_sequence(x, copy)) << show(x);
            for (object a : runs) EXPECT_EQ(match_in_slice(a, s, lower, upper), match_in_sequence(a, copy)) << show(a);
            drop_reference(copy);
        }
    }
    // A fixed answer to back up the comparison above: the run starts at s[8], and in a slice that
    // begins at 5 that is position 8 - 5 + 1 = 4.
    EXPECT_EQ(match_in_slice(runs[5], s, 5, 9), 4);  // {1, 2} at s[8]
    EXPECT_EQ(find_in_slice(two, s, 3, 9), 3);       // 2 at s[5]
    for (object x : made) drop_reference(x);
    drop_reference(two);
    drop_reference(not_a_number);
}

TEST(ObjectToByte, LowEightBitsAfterTruncation) {
    struct Case { double value; bool is_double; int32_t expected; };
    // The value is truncated toward zero first and then cut to its low eight bits: 322.7 becomes
    // 322, and 322 - 256 = 66, while -1.5 becomes -1 and gives 255. 5e9 does not fit in 32 bits,
    // so it has to go through a wider integer; its low byte is 0.
    const Case cases[] = {{65, false, 65},     {321, false, 65},      {-1, false, 255},
                          {65.9, true, 65},    {-0.5, true, 0},       {256.0 + 66.7, true, 66},
                          {-1.5, true, 255},   {5e9, true, static_cast<int32_t>(5000000000LL & 0xFF)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        object x = c.is_double ? box_double(c.value) : static_cast<object>(c.value);
        EXPECT_EQ(object_to_byte(x), c.expected);
        drop_reference(x);
    }
    object s = seq({});
    EXPECT_FATAL(object_to_byte(s), "sequence found inside character string");
    drop_reference(s);
}

}  // namespace
