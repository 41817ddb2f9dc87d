// Large heap blocks and a heap that refuses requests: freed large blocks give
// their pages back to the system (the last few stay warm, within a bound), a
// growing large block doubles so that the growths after it happen in place, a
// move hands the pages over instead of copying them, and refused requests end
// in recovery or in the out-of-memory report.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/host/region.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"
#include "tests/support/regex_literal.h"

namespace {

constexpr size_t PAGE = 4096;
constexpr size_t MIB = size_t{1} << 20;
const char* const OUT_OF_MEMORY = "Your program has run out of memory.\nOne moment please...";

// Pages of [p, p + n) that are in memory.
size_t resident_pages(const void* p, size_t n) {
    uintptr_t lo = reinterpret_cast<uintptr_t>(p) & ~(PAGE - 1);
    uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + n + PAGE - 1) & ~(PAGE - 1);
    std::vector<unsigned char> in((hi - lo) / PAGE);
    if (mincore(reinterpret_cast<void*>(lo), hi - lo, in.data()) != 0) return SIZE_MAX;
    size_t k = 0;
    for (unsigned char c : in) k += c & 1;
    return k;
}

// The words first, first + 1, ... over n bytes, and the check for them.
void fill(void* p, size_t n, uint32_t first) {
    auto* w = static_cast<uint32_t*>(p);
    for (size_t i = 0; i < n / 4; ++i) w[i] = first + static_cast<uint32_t>(i);
}
bool holds(const void* p, size_t n, uint32_t first) {
    const auto* w = static_cast<const uint32_t*>(p);
    for (size_t i = 0; i < n / 4; ++i)
        if (w[i] != first + static_cast<uint32_t>(i)) return false;
    return true;
}

// The next k heap requests are refused (k < 0: all from now on).
void refuse_next(int64_t k) { refuse_heap_requests(heap_requests_made() + 1, k); }

// Run first in a death-test child: no pause before exit, the crash file in a
// scratch directory, standard output joined to standard error.
void quiet_child() {
    quiet_exit = 1;
    char dir[] = "/tmp/tv_large_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::_Exit(99);
    if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
    std::fflush(stdout);
    dup2(2, 1);
}

#define EXPECT_OUT_OF_MEMORY(statement)                                           \
    EXPECT_EXIT(                                                                  \
        {                                                                         \
            quiet_child();                                                        \
            statement;                                                            \
        },                                                                        \
        ::testing::ExitedWithCode(1), "Fatal run-time error:\n" + regex_literal(OUT_OF_MEMORY))

// ---- pages given back ----------------------------------------------------------------

TEST(LargeBlocks, AFreedLargeBlockGivesItsPagesBack) {
    const size_t n = 40 * MIB;  // more than the warm blocks may hold
    void* p = alloc_block(n);
    fill(p, n, 1);
    ASSERT_GT(resident_pages(p, n), n / PAGE * 9 / 10);
    free_block(p);
    EXPECT_LE(resident_pages(p, n), 2u);  // the first page and a partial last one
}

TEST(LargeBlocks, FewFreedBlocksStayWarmAndTheNewestIsTakenAgain) {
    const size_t n = 3 * MIB;
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i) {
        blocks.push_back(alloc_block(n));
        fill(blocks.back(), n, 7);
    }
    for (void* p : blocks) free_block(p);
    size_t resident = 0;
    for (void* p : blocks) resident += resident_pages(p, n);
    EXPECT_LE(resident * PAGE, 16 * MIB + blocks.size() * 2 * PAGE);
    EXPECT_GT(resident_pages(blocks.back(), n), n / PAGE / 2);  // the newest is warm

    // Asked for again, the warm block comes back with its pages in memory.
    void* again = alloc_block(n);
    EXPECT_EQ(again, blocks.back());
    EXPECT_TRUE(holds(again, n, 7));
    free_block(again);
}

// ---- growth ----------------------------------------------------------------------------

// A growth to what the heap block holds asks for 8 bytes more than that
// (resize_block's promise), so it must grow the heap block.
TEST(LargeBlocks, GrowthDoublesTheBlockAndMovesItsPagesWithoutCopies) {
    host_heap_give_back_warm();  // a warm block would take a copy instead
    const size_t n = 2 * MIB;
    void* p = alloc_block(n);
    const size_t s = host_heap_size(p);
    fill(p, n, 100);
    void* q = resize_block(p, s);
    ASSERT_TRUE(holds(q, n, 100));
    EXPECT_GE(host_heap_size(q), 2 * s);
    if (q != p) {
        // What was p's now lives at q: its pages left p (all but the first).
        EXPECT_LE(resident_pages(p, n), 2u);
    }
    // The next growths fit the doubled block: in place.
    void* r = resize_block(q, s + s / 4);
    EXPECT_EQ(r, q);
    r = resize_block(r, s + s / 2);
    EXPECT_EQ(r, q);
    EXPECT_TRUE(holds(r, n, 100));
    free_block(r);
}

TEST(LargeBlocks, GrowthStillSucceedsWhenTheDoubledBlockIsRefused) {
    const size_t n = 2 * MIB;
    void* p = alloc_block(n);
    const size_t s = host_heap_size(p);
    fill(p, n, 5);
    refuse_next(1);
    void* q = resize_block(p, s);
    EXPECT_TRUE(holds(q, n, 5));
    EXPECT_GE(host_heap_size(q), s + 8);
    free_block(q);
}

// Appends to a sequence held once past the large-block size: the spare after
// each growth is still n/4 + 3 (the growth rule programs see), while the heap
// block under it doubles or grows in place, so growths keep the very block.
TEST(LargeBlocks, AppendsPastTheLargeSizeKeepTheGrowthRuleAndGrowInPlace) {
    sequence_block* b = alloc_sequence(0);
    object s = make_sequence_word(b);
    int in_place = 0, large_growths = 0;
    for (int32_t i = 1; i <= 1500000; ++i) {
        object before = s;
        int32_t spare_before = as_sequence(s)->spare;
        int32_t n = sequence_length(s);
        append_object(&s, s, i);
        if (spare_before == 0) {
            ASSERT_EQ(as_sequence(s)->spare, n / 4 + 3) << i;
            if (4 * static_cast<size_t>(n) >= LARGE_HEAP_BLOCK) {
                ++large_growths;
                in_place += s == before;
            }
        }
    }
    const object* e = elements(as_sequence(s));
    for (int32_t i = 1; i <= 1500000; ++i) ASSERT_EQ(e[i], i);
    EXPECT_GT(in_place, 0);
    EXPECT_GT(large_growths, 0);
    drop_reference(s);
}

// ---- refused requests ----------------------------------------------------------------------

// A heap that fails once and succeeds after empty_pools: the request is met and
// the pools and the cell list are left empty.
TEST(RefusedRequests, OneRefusalIsMetByEmptyingThePools) {
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i) blocks.push_back(alloc_block(40));
    for (void* p : blocks) free_block(p);
    void* cell = alloc_cell();
    dispose_double_cell(cell);
    ASSERT_GT(cached_count, 0);
    refuse_next(1);
    void* p = alloc_block(5000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cached_count, 0);
    EXPECT_EQ(double_free_list, nullptr);
    for (const size_pool& pool : size_pools) EXPECT_EQ(pool.free_head, nullptr);
    free_block(p);
}

TEST(RefusedRequests, AHeapThatRefusesEverythingEndsInTheOutOfMemoryReport) {
    EXPECT_OUT_OF_MEMORY({
        refuse_next(-1);
        alloc_block(5000);
    });
    EXPECT_OUT_OF_MEMORY({
        void* p = alloc_block(2 * MIB);
        refuse_next(-1);
        resize_block(p, 3 * MIB);
    });
    EXPECT_OUT_OF_MEMORY({
        object s = make_sequence_word(alloc_sequence(0));
        refuse_next(-1);
        for (int32_t i = 1; i <= 100000; ++i) append_object(&s, s, i);
    });
}

}  // namespace
