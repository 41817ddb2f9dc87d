// sort and custom_sort: the order of mixed values, the Shell sort's gaps over
// longer inputs, copy-on-write, and the routines custom_sort calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "library/display.h"
#include "library/sorting.h"
#include "runtime/fatal.h"
#include "runtime/routine_registry.h"
#include "runtime/sequence_ops.h"
#include "tests/unit/runtime/child_process.h"
#include "tests/unit/runtime/print_test_support.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

using print_test::D;
using print_test::S;
using print_test::T;
using print_test::shown;
using print_test::shown_and_dropped;

namespace {

// Sequence elements count from 1, so values[0] is stored as element 1. The caller owns the
// returned sequence and drops it.
object integers(const std::vector<int32_t>& values) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) elements(s)[i + 1] = values[i];
    return make_sequence_word(s);
}
// The reverse of integers(): it reads the elements without touching any reference count. Each
// element is taken as a plain number, so it fits sequences of integers only.
std::vector<int32_t> values_of(object x) {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= sequence_length(x); ++i) v.push_back(elements(as_sequence(x))[i]);
    return v;
}

// Shared by all tests here and never reset by the fixture, so a test that reads it sets it to 0
// first.
int32_t comparisons = 0;
// Swapping the arguments turns the order round: for 3 and 1 it compares 1 with 3, which is
// negative, so 3 goes first.
object descending(object a, object b) {
    ++comparisons;
    return compare_objects(b, a);
}
// A negative difference puts the shorter value first: lengths 1 and 3 give -2. The subtraction is
// done in 64 bits.
object by_length(object a, object b) {
    return make_int_or_double(int64_t{sequence_length(a)} - sequence_length(b));
}
// This routine and the next two exist to be refused: one for its result, the others as routine
// ids.
object gives_a_sequence(object, object) { return make_sequence_word(alloc_sequence(0)); }
object takes_one(object a) { return a; }
void a_procedure(object, object) {}

// A row's index is its routine id, and the tests pass these ids as bare numbers. A new row
// therefore goes just before the end row, and the test that refuses id 5 has to move with it.
const compiled_routine_row SORT_ROUTINES[] = {
    {"descending", routine_code(descending), 10, -1, 2},              // 0
    {"by_length", routine_code(by_length), 20, -1, 2},                // 1
    {"gives_a_sequence", routine_code(gives_a_sequence), 30, -1, 2},  // 2
    {"takes_one", routine_code(takes_one), 40, -1, 1},                // 3
    {"a_procedure", routine_code(a_procedure), 50, -1, 2},            // 4
    END_ROUTINE_ROW,
};

class Sorting : public QuietScratchDirTest {
  protected:
    void SetUp() override {
        // The tables are process-wide. They must be saved before the next call replaces them, or
        // TearDown would put the test's own table back.
        saved_routines_ = compiled_routine_table;
        saved_namespaces_ = compiled_namespace_table;
        set_compiled_routine_tables(SORT_ROUTINES, nullptr);
        QuietScratchDirTest::SetUp();
    }
    void TearDown() override {
        set_compiled_routine_tables(saved_routines_, saved_namespaces_);
        QuietScratchDirTest::TearDown();
    }
    const compiled_routine_row* saved_routines_;
    const compiled_namespace_row* saved_namespaces_;
};

TEST_F(Sorting, SortsByTheLanguagesOrder) {
    struct Case { object x; const char* sorted; };
    const Case cases[] = {
        {S({3, 1, 2}), "{1,2,3}"},
        {S({}), "{}"},
        {S({7}), "{7}"},
        {S({2, 1, 2, 1}), "{1,1,2,2}"},
        // atoms before sequences, 2 and 2.0 alike, sequences element by element then by length
        {S({T("b"), D(2.5), S({1}), -1, T("a"), T("ab"), D(-1e300)}), "{-1e+300,-1,2.5,{1},{97},{97,98},{98}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_and_dropped(sort(c.x)), c.sorted);
        // sort leaves the argument's reference with the caller, so the argument is dropped apart
        // from the result.
        drop_reference(c.x);
    }
}

TEST_F(Sorting, LongInputsComeOutInOrderForEveryGapSequence) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int32_t n : {2, 9, 10, 11, 25, 36, 100, 1001}) {
        std::vector<int32_t> values(static_cast<size_t>(n));
        // The values lie between -25 and 24, only 50 different ones, so the longer inputs are sure
        // to hold duplicates.
        for (int32_t& v : values) v = static_cast<int32_t>(random() % 50) - 25;  // many equal
        object x = integers(values);
        object sorted = sort(x);
        // std::sort of the same numbers is the yardstick. Equal integers cannot be told apart, so
        // the order among them does not matter.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values_of(sorted), values) << n;
        drop_reference(sorted);
        drop_reference(x);
    }
}

TEST_F(Sorting, TheCallersValueStaysAsItWas) {
    object x = S({3, T("z"), 1});
    object sorted = sort(x);
    EXPECT_EQ(shown(x), "{3,{122},1}");
    EXPECT_EQ(ref_count_of(x), 1);
    // A different word shows that the sorting was done in a copy.
    EXPECT_NE(sorted, x);
    drop_reference(sorted);
    // One element or none: the argument itself comes back, with one more count.
    object single = S({5});
    object same = sort(single);
    EXPECT_EQ(same, single);
    // Both names now hold the one sequence, so each needs its own drop below.
    EXPECT_EQ(ref_count_of(single), 2);
    drop_reference(same);
    drop_reference(single);
    drop_reference(x);
}

TEST_F(Sorting, CustomSortOrdersByTheRoutinesSign) {
    object x = S({3, 1, 2, 5, 4});
    EXPECT_EQ(shown_and_dropped(custom_sort(0, x)), "{5,4,3,2,1}");
    EXPECT_EQ(shown_and_dropped(custom_sort(D(0.9), x)), "{5,4,3,2,1}");  // the id is truncated
    // Still unsorted after two calls: custom_sort works on a copy as well.
    EXPECT_EQ(shown(x), "{3,1,2,5,4}");
    object texts = S({T("ccc"), T("a"), T("bb")});
    EXPECT_EQ(shown_and_dropped(custom_sort(1, texts)), "{{97},{98,98},{99,99,99}}");
    drop_reference(texts);
    drop_reference(x);
}

TEST_F(Sorting, CustomSortOfTooShortAValueCallsNothing) {
    comparisons = 0;
    object one = S({1});
    // Only the count of calls matters here, so the result is dropped unseen.
    drop_reference(custom_sort(0, one));
    EXPECT_EQ(comparisons, 0);
    drop_reference(one);
}

TEST_F(Sorting, BadArgumentsAndRoutinesAreRefused) {
    // Each call is wrapped in a function so that it runs inside EXPECT_FATAL and not while the
    // table is being built.
    struct Case { std::function<void()> body; std::string message; };
    const Case cases[] = {
        {[] { sort(5); }, "argument to sort() must be a sequence"},
        {[] { custom_sort(0, 5); }, "argument to custom_sort() must be a sequence"},
        {[] { custom_sort(2, S({1, 2})); }, "custom_sort: the routine must return an atom"},
        {[] { custom_sort(3, S({1, 2})); }, "custom_sort: invalid routine id"},
        {[] { custom_sort(4, S({1, 2})); }, "custom_sort: invalid routine id"},
        {[] { custom_sort(5, S({1, 2})); }, "custom_sort: invalid routine id"},
        {[] { custom_sort(-1, S({1, 2})); }, "custom_sort: invalid routine id"},
        {[] { custom_sort(S({}), S({1, 2})); }, "an integer was expected, not a sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The expected text includes the heading and both line ends, not just the message.
        EXPECT_FATAL(c.body(), "\nFatal run-time error:\n" + c.message + "\n");
    }
}

}  // namespace
