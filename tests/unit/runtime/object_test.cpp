// Object words, double cells, sequence blocks and their counts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/allocator.h"
#include "runtime/host/region.h"
#include "runtime/object.h"

namespace {

// Builds a sequence that takes over the caller's count of each item: none is added, so the caller
// must not drop an item it passed unless it holds another count. Elements are numbered from 1,
// hence the start of i.
object make_int_sequence(std::initializer_list<object> items) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(items.size()));
    int i = 1;
    for (object x : items) elements(s)[i++] = x;
    return make_sequence_word(s);
}

TEST(ObjectWords, ClassifiesByTheWordRanges) {
    struct Case { object word; bool integer, counted, sequence, dbl, atom; };
    // The rows sit on the edges of the ranges: sequences from 0x80000000 to 0x9FFFFFFF, doubles
    // from 0xA0000000 to 0xBFFFFFFE. NIL_WORD belongs to no class. The words are only classified,
    // never followed, so no block needs to stand behind them.
    const Case cases[] = {
        {0, true, false, false, false, true},
        {MAX_INTEGER_WORD, true, false, false, false, true},
        {MIN_INTEGER_WORD, true, false, false, false, true},
        {NIL_WORD, false, false, false, false, false},
        {static_cast<object>(0xBFFFFFFEu), false, true, false, true, true},
        {static_cast<object>(0xA0000000u), false, true, false, true, true},
        {static_cast<object>(0x9FFFFFFFu), false, true, true, false, false},
        {static_cast<object>(0x80000000u), false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(is_integer(c.word), c.integer);
        EXPECT_EQ(is_counted(c.word), c.counted);
        EXPECT_EQ(is_sequence(c.word), c.sequence);
        EXPECT_EQ(is_double(c.word), c.dbl);
        EXPECT_EQ(is_atom(c.word), c.atom);
    }
}

TEST(ObjectWords, BlocksLiveInTheValueRegionAndDecodeByTheShift) {
    object d = box_double(2.5);
    object s = sequence_from_text("ab");
    EXPECT_TRUE(is_double(d));
    EXPECT_TRUE(is_sequence(s));
    EXPECT_TRUE(host_heap_owns(as_double(d)));
    EXPECT_TRUE(host_heap_owns(as_sequence(s)));
    EXPECT_LT(block_address(s), 0x80000000u);
    // A multiple of 8 has three zero bits at its end, so a shift can drop them without losing any
    // of the address.
    EXPECT_EQ(block_address(d) % 8, 0u);
    EXPECT_EQ(double_value(d), 2.5);
    drop_reference(d);
    drop_reference(s);
}

TEST(ObjectWords, NarrowDouble) {
    struct Case { double value; bool narrows; object expected; };
    // The integer range is not symmetric: -1073741824 narrows but 1073741824 is one too large.
    // Negative zero narrows to plain 0 and so loses its sign. The expected value is not looked at
    // in rows that do not narrow.
    const Case cases[] = {
        {1073741824.0, false, 0},
        {-1073741824.0, true, MIN_INTEGER_WORD},
        {1073741823.0, true, MAX_INTEGER_WORD},
        {2.5, false, 0},
        {-0.0, true, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        object d = box_double(c.value);
        object r = narrow_double(d);
        if (c.narrows) {
            EXPECT_EQ(r, c.expected);
        } else {
            // When nothing narrows, the very same word comes back with no count added, so the
            // single drop below is right in both cases.
            EXPECT_EQ(r, d);
        }
        drop_reference(d);
    }
}

TEST(ObjectWords, UnsignedToAtom) {
    // 0x3FFFFFFF is the largest integer word, so one more needs a double cell. The argument counts
    // as unsigned: 0xFFFFFFFF becomes 4294967295.0 and not -1.
    EXPECT_EQ(unsigned_to_atom(0x3FFFFFFF), 0x3FFFFFFF);
    object a = unsigned_to_atom(0x40000000);
    ASSERT_TRUE(is_double(a));
    EXPECT_EQ(double_value(a), 1073741824.0);
    object b = unsigned_to_atom(0xFFFFFFFF);
    EXPECT_EQ(double_value(b), 4294967295.0);
    drop_reference(a);
    drop_reference(b);
}

TEST(ObjectWords, ToCIntegerAndToInteger) {
    struct Case { double value; uint32_t expected; };
    // Signed and unsigned readings of the same 32 bits are both accepted, so 4294967295.0 and -1.0
    // give the same word. Fractions are cut towards zero: -3.99 gives -3, not -4.
    const Case cases[] = {{4294967295.0, 0xFFFFFFFFu}, {-1.0, 0xFFFFFFFFu}, {3.99, 3u},
                          {-3.99, static_cast<uint32_t>(-3)}};
    for (const Case& c : cases) {
        object d = box_double(c.value);
        EXPECT_EQ(to_c_integer("peek", d), c.expected) << c.value;
        drop_reference(d);
    }
    EXPECT_EQ(to_c_integer("peek", 7), 7u);
    object big = box_double(3e9);
    EXPECT_EQ(to_integer(big), INT32_MIN);  // outside the 32-bit range: integer indefinite
    drop_reference(big);
}

TEST(ObjectWords, DoubleToIntegerIsDefinedEverywhere) {
    // A plain C++ cast of a NaN or an out-of-range double is undefined behaviour, so these
    // functions must give a definite answer themselves. The value 2147483647.9 is still in range
    // because the test applies to its truncated part.
    EXPECT_EQ(double_to_int32(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(double_to_int32(std::numeric_limits<double>::infinity()), INT32_MIN);
    EXPECT_EQ(double_to_int32(-std::numeric_limits<double>::infinity()), INT32_MIN);
    EXPECT_EQ(double_to_int32(2147483647.9), INT32_MAX);
    EXPECT_EQ(double_to_int32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(double_to_int32(-7.9), -7);
    EXPECT_EQ(double_to_int64(1e300), INT64_MIN);
}

TEST(SequenceBlocks, EmptySequenceIsTwentyBytesEndingInNil) {
    sequence_block* s = alloc_sequence(0);
    EXPECT_EQ(s->length, 0);
    EXPECT_EQ(s->ref_count, 1);
    EXPECT_EQ(s->spare, 0);
    // The base points one word before the first element, since elements count from 1: element 1
    // lies at offset 12 + 4 = 16. In an empty sequence that word is the closing NIL_WORD, which
    // ends the block at 20 bytes.
    EXPECT_EQ(s->elem_base, address32(s) + 12);
    EXPECT_EQ(elements(s)[1], NIL_WORD);
    drop_reference(make_sequence_word(s));
}

TEST(SequenceBlocks, TextBytesAreUnsigned) {
    // The byte 0xE9 would be -23 where char is signed, and the element must be 233.
    object s = sequence_from_text("a\xE9");
    ASSERT_EQ(sequence_length(s), 2);
    EXPECT_EQ(elements(as_sequence(s))[1], 'a');
    EXPECT_EQ(elements(as_sequence(s))[2], 233);
    EXPECT_EQ(elements(as_sequence(s))[3], NIL_WORD);
    drop_reference(s);
}

TEST(SequenceBlocks, PrivateCopyDropsFrontRoomAndSpareAndCountsElements) {
    object d = box_double(1.5);
    object inner = make_int_sequence({1, 2});
    object outer = make_int_sequence({d, inner, 3});
    sequence_block* s = as_sequence(outer);
    // The second holder is imitated by setting the count by hand. The copy takes over that
    // holder's count, so the original falls back to 1 and the copy starts with 1 of its own.
    s->ref_count = 2;  // shared
    sequence_block* c = private_copy(s);
    EXPECT_EQ(s->ref_count, 1);
    EXPECT_EQ(c->ref_count, 1);
    EXPECT_EQ(c->length, 3);
    EXPECT_EQ(c->spare, 0);
    EXPECT_EQ(c->elem_base, address32(c) + 12);
    EXPECT_EQ(elements(c)[1], d);
    EXPECT_EQ(ref_count_of(d), 2);
    EXPECT_EQ(ref_count_of(inner), 2);
    EXPECT_EQ(elements(c)[4], NIL_WORD);
    // Dropping the copy gives back the counts it took on its elements: d goes from 2 to 1, and the
    // original still holds it.
    drop_reference(make_sequence_word(c));
    EXPECT_EQ(ref_count_of(d), 1);
    drop_reference(outer);
}

TEST(SequenceBlocks, ReleasesAMillionDeepNestWithoutRecursion) {
    object shared = box_double(9.0);
    add_reference(shared);  // one count stays with the test
    object nest = make_int_sequence({shared});
    // Each level holds the one below as its middle element, so the release must still deal with
    // the 7 after it. One stack frame per level would overflow the stack at a million levels.
    for (int i = 0; i < 1000000; ++i) nest = make_int_sequence({i, nest, 7});
    drop_reference(nest);
    EXPECT_EQ(ref_count_of(shared), 1);  // lost exactly the nest's count
    drop_reference(shared);
}

// The scans take words four at a time in blocks of 64, then one by one: a
// counted word (a double or a sequence, never NIL_WORD or an integer) is
// found at every position of every length around those steps.
TEST(WordRuns, ACountedWordIsFoundAtEveryPositionOfEveryLength) {
    object d = box_double(0.5);
    // The last entry is just the lowest counted word with no block behind it, so it is never
    // dropped, unlike the other two.
    const object counted[] = {d, make_int_sequence({}), static_cast<object>(0x80000000u)};
    const object integers[] = {0, -1, MIN_INTEGER_WORD, MAX_INTEGER_WORD, 0x4F333231, 0x7FFFFFFF, NIL_WORD};
    // Lengths up to 140 cover two blocks of 64 with up to 12 words left, and so also the steps of
    // four and of one that follow.
    for (int64_t n = 0; n <= 140; ++n) {
        std::vector<object> words(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) words[i] = integers[i % 7];
        EXPECT_FALSE(holds_counted_word(words.data(), n)) << n;
        for (int64_t at = 0; at < n; ++at) {
            object kept = words[at];
            words[at] = counted[at % 3];
            EXPECT_TRUE(holds_counted_word(words.data(), n)) << n << " " << at;
            words[at] = kept;
        }
    }
    drop_reference(counted[1]);
    drop_reference(d);
}

TEST(WordRuns, ACopyCountsItsDoublesAndSequencesOnce) {
    for (int64_t n : {0, 1, 3, 4, 5, 63, 64, 65, 200}) {
        object d = box_double(2.5), inner = make_int_sequence({1});
        std::vector<object> from(static_cast<size_t>(n)), to(static_cast<size_t>(n) + 1, 99);
        for (int64_t i = 0; i < n; ++i) from[i] = static_cast<object>(i);
        // The two places never clash: for n = 3 the sequence is at index 1 and the double at index
        // 2. Vector from merely borrows the words, so only the copy adds counts.
        if (n > 0) from[n - 1] = d;
        if (n > 2) from[n / 2] = inner;
        copy_words_counted(to.data(), from.data(), n);
        for (int64_t i = 0; i < n; ++i) EXPECT_EQ(to[i], from[i]);
        EXPECT_EQ(to[n], 99);  // nothing past the run is written
        EXPECT_EQ(ref_count_of(d), n > 0 ? 2 : 1);
        EXPECT_EQ(ref_count_of(inner), n > 2 ? 2 : 1);
        // The first two drops are the test's own counts and the next two are those the copy added,
        // with 0 in place of a word that was not copied.
        drop_five_references(d, inner, n > 0 ? d : 0, n > 2 ? inner : 0, 0);
    }
}

// A long dead block of integers is freed without its walk; one with a counted
// word anywhere, even its last, still drops that word's count.
TEST(SequenceBlocks, ReleaseDropsTheCountedWordsOfLongAndShortBlocks) {
    for (int32_t n : {2, 15, 16, 17, 100, 1000}) {
        object shared = box_double(1.5);
        sequence_block* s = alloc_sequence(n);
        for (int32_t i = 1; i <= n; ++i) elements(s)[i] = i;
        elements(s)[n] = shared;
        // The nested block takes over one count and the test keeps the other, so exactly 1 must be
        // left after the release.
        add_reference(shared);
        object outer = make_int_sequence({make_sequence_word(s), 5});
        drop_reference(outer);
        EXPECT_EQ(ref_count_of(shared), 1) << n;
        drop_reference(shared);
    }
}

TEST(SequenceBlocks, SharedNestedBlockOnlyLosesOneCount) {
    object inner = make_int_sequence({1, 2, 3});
    add_reference(inner);
    object outer = make_int_sequence({inner, inner});
    // The count of inner is now 3: two belong to outer, which holds it twice, and one to the test.
    // Dropping outer takes two away and must leave the elements of inner untouched.
    add_reference(inner);
    drop_reference(outer);
    EXPECT_EQ(ref_count_of(inner), 1);
    EXPECT_EQ(sequence_length(inner), 3);
    drop_reference(inner);
}

}  // namespace
