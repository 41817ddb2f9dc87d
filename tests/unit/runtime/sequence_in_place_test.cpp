// The dispatch loop's in-place append and concatenation: each either does
// what append_object and concat_objects do, in the very block the place
// holds, or declines and changes nothing; and the inline release of a dead
// double cell.
#include <gtest/gtest.h>

#include <string>

#include "runtime/allocator.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"
#include "tests/support/show_value.h"

namespace {

// 1 .. n in a block with `spare` free slots after the terminator.
object ints_with_spare(int32_t n, int32_t spare) {
    sequence_block* s = alloc_sequence(n + spare);
    for (int32_t i = 1; i <= n; ++i) elements(s)[i] = i;
    s->length = n;
    s->spare = spare;
    elements(s)[n + 1] = NIL_WORD;
    return make_sequence_word(s);
}


TEST(AppendInPlace, WritesIntoTheSoleOwnersRoom) {
    object s = ints_with_spare(2, 2);
    object place = s;
    object element = ints_with_spare(1, 0);
    ASSERT_TRUE(append_in_place(&place, s, element));
    EXPECT_EQ(place, s);  // the same block
    EXPECT_EQ(show(place), "{1,2,{1}}");
    EXPECT_EQ(as_sequence(place)->spare, 1);
    EXPECT_EQ(ref_count_of(element), 2);  // the test's and the element's
    drop_reference(place);
    drop_reference(element);
}

TEST(AppendInPlace, DeclinesWhatTheGeneralAppendMustDo) {
    struct decline_case {
        const char* what;
        int32_t spare;
        bool shared, other_place, itself;
    } cases[] = {
        {"no room left", 0, false, false, false},
        {"held twice", 2, true, false, false},
        {"into another place", 2, false, true, false},
        {"the sequence itself as the element", 2, false, false, true},
    };
    for (const decline_case& c : cases) {
        SCOPED_TRACE(c.what);
        object s = ints_with_spare(2, c.spare);
        if (c.shared) add_reference(s);
        object place = c.other_place ? 0 : s;
        object x = c.itself ? s : 7;
        EXPECT_FALSE(append_in_place(&place, s, x));
        EXPECT_EQ(show(s), "{1,2}");
        EXPECT_EQ(as_sequence(s)->spare, c.spare);
        EXPECT_EQ(ref_count_of(s), c.shared ? 2 : 1);
        EXPECT_EQ(place, c.other_place ? 0 : s);
        if (c.shared) drop_reference(s);
        drop_reference(s);
    }
    // Not a sequence: left to the general append and its error.
    object atom = 5;
    EXPECT_FALSE(append_in_place(&atom, atom, 1));
}

TEST(ConcatInPlace, ExtendsTheSoleOwnersBlockWhenTheRightOperandFits) {
    object s = ints_with_spare(3, 4);
    object place = s;
    object inner = ints_with_spare(0, 0);
    sequence_block* right = alloc_sequence(2);
    elements(right)[1] = 9;
    elements(right)[2] = inner;
    add_reference(inner);  // the right operand's count
    object b = make_sequence_word(right);
    ASSERT_TRUE(concat_in_place(&place, s, b));
    EXPECT_EQ(place, s);
    EXPECT_EQ(show(place), "{1,2,3,9,{}}");
    EXPECT_EQ(as_sequence(place)->spare, 2);
    EXPECT_EQ(ref_count_of(inner), 3);  // the test's, b's and the result's
    EXPECT_EQ(ref_count_of(b), 1);      // b itself is not held by the result
    drop_reference(place);
    drop_reference(b);
    drop_reference(inner);
}

TEST(ConcatInPlace, ASequenceWithItselfDoublesInPlace) {
    object s = ints_with_spare(3, 3);
    object place = s;
    ASSERT_TRUE(concat_in_place(&place, s, s));
    EXPECT_EQ(show(place), "{1,2,3,1,2,3}");
    EXPECT_EQ(as_sequence(place)->spare, 0);
    EXPECT_EQ(ref_count_of(place), 1);
    drop_reference(place);
}

TEST(ConcatInPlace, FollowsTheEighthRuleAndDeclinesGrowth) {
    struct concat_case {
        const char* what;
        int32_t la, spare, lb;
        bool in_place;
    } cases[] = {
        {"fits", 8, 4, 4, true},
        {"empty right operand", 5, 0, 0, true},
        {"empty right into an empty full block", 0, 0, 0, false},  // 0 > 8 * 0 fails: a new block
        {"empty left with exactly the right room", 0, 2, 2, false},
        {"empty left with more room", 0, 3, 2, true},
        {"does not fit: the block would grow", 8, 1, 2, false},
    };
    for (const concat_case& c : cases) {
        SCOPED_TRACE(c.what);
        object a = ints_with_spare(c.la, c.spare);
        object b = ints_with_spare(c.lb, 0);
        object place = a;
        EXPECT_EQ(concat_in_place(&place, a, b), c.in_place);
        EXPECT_EQ(place, a);
        if (c.in_place) {
            EXPECT_EQ(sequence_length(a), c.la + c.lb);
            EXPECT_EQ(as_sequence(a)->spare, c.spare - c.lb);
        } else {
            EXPECT_EQ(sequence_length(a), c.la);
            EXPECT_EQ(as_sequence(a)->spare, c.spare);
        }
        show(a);  // the terminator stands after the last element
        drop_reference(a);
        drop_reference(b);
    }
}

TEST(ConcatInPlace, DeclinesSharedBlocksAtomsAndOtherPlaces) {
    object a = ints_with_spare(4, 4), b = ints_with_spare(1, 0);
    add_reference(a);
    object place = a;
    EXPECT_FALSE(concat_in_place(&place, a, b));  // held twice
    drop_reference(a);
    object other = 0;
    EXPECT_FALSE(concat_in_place(&other, a, b));  // the place holds something else
    EXPECT_FALSE(concat_in_place(&place, a, 5));  // an atom is appended by the general routine
    EXPECT_EQ(show(a), "{1,2,3,4}");
    drop_reference(a);
    drop_reference(b);
}

TEST(ReleaseDead, ADeadDoubleCellGoesOnTheFreeList) {
    int saved = give_back_allowed;
    give_back_allowed = 0;
    object x = box_double(2.5);
    int32_t before = cached_count;
    drop_reference(x);
    EXPECT_EQ(cached_count, before + 1);
    EXPECT_EQ(double_free_list, as_double(x));
    EXPECT_EQ(box_double(1.0), x);  // the newest free cell comes back first
    EXPECT_EQ(cached_count, before);
    drop_reference(x);
    give_back_allowed = saved;
}

TEST(ReleaseDead, OverTheLimitADeadCellGoesBackToTheHeap) {
    int saved = give_back_allowed;
    give_back_allowed = 1;
    object x = box_double(2.5);
    int32_t saved_count = cached_count;
    cached_count = static_cast<int32_t>(CACHE_LIMIT) + 1;
    void* head = double_free_list;
    int32_t before = cached_count;
    drop_reference(x);
    EXPECT_EQ(cached_count, before);
    EXPECT_EQ(double_free_list, head);
    cached_count = saved_count;
    give_back_allowed = saved;
}

}  // namespace
