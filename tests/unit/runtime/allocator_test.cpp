// The pooled allocator: pool choice, the cache count and the give-back rule.
#include <gtest/gtest.h>

#include "runtime/allocator.h"
#include "runtime/host/region.h"
#include "runtime/object.h"

namespace {

// The pools, free list and cached count outlive a test, so each test starts from emptied pools and
// a block found at a pool's head was put there by that test.
struct AllocatorTest : ::testing::Test {
    void SetUp() override { empty_pools(); }
};

TEST_F(AllocatorTest, PoolTableCoversEveryRequestSize) {
    const int32_t sizes[POOL_COUNT] = {8, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024};
    for (int i = 0; i < POOL_COUNT; ++i) EXPECT_EQ(size_pools[i].block_size, sizes[i]);
    // k counts units of 8 bytes. For k = 5 the request is 40 bytes: the 48-byte pool holds it and
    // the 32-byte pool before it does not, so no smaller pool would do.
    for (int k = 0; k <= 128; ++k) {
        int p = pool_index[k];
        EXPECT_GE(size_pools[p].block_size, 8 * k);
        if (p > 0) {
            EXPECT_LT(size_pools[p - 1].block_size, 8 * k);
        }
    }
}

TEST_F(AllocatorTest, FreedBlockComesBackFromItsPoolWithoutAHeapCall) {
    void* a = alloc_block(96);
    int32_t before = cached_count;
    free_block(a);
    // One cached block weighs 2 in the count. The 90-byte request below must then draw on the pool
    // that took the 96-byte block, which lowers the count again.
    EXPECT_EQ(cached_count, before + 2);
    void* b = alloc_block(90);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cached_count, before);
    free_block(b);
}

TEST_F(AllocatorTest, SmallAndBoundarySizes) {
    void* z = alloc_block(0);
    EXPECT_GE(host_heap_size(z), 8u);
    void* k = alloc_block(1024);
    EXPECT_GE(host_heap_size(k), 1024u);
    // Beyond the largest pool and the header's worth the heap may add to a
    // block made for it.
    void* big = alloc_block(1024 + 17);
    int32_t before = cached_count;
    free_block(big);  // straight back to the heap
    EXPECT_EQ(cached_count, before);
    free_block(z);
    free_block(k);
    for (void* p : {alloc_block(1), alloc_block(13), alloc_block(1000)})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
}

// The free list is last in, first out: the cell dropped last is its head, and the next box_double
// takes it.
TEST_F(AllocatorTest, DoubleCellsAreRecycledNewestFirst) {
    object a = box_double(1.0);
    void* cell = as_double(a);
    drop_reference(a);
    EXPECT_EQ(double_free_list, cell);
    object b = box_double(2.0);
    EXPECT_EQ(static_cast<void*>(as_double(b)), cell);
    drop_reference(b);
}

TEST_F(AllocatorTest, OverTheLimitFreesGoStraightToTheHeap) {
    int saved = give_back_allowed;
    give_back_allowed = 1;
    std::vector<void*> blocks;
    for (int i = 0; i < 1100; ++i) blocks.push_back(alloc_block(40));
    for (void* p : blocks) free_block(p);
    // A single free adds 2, so the count may pass the limit by that step at most.
    EXPECT_LE(cached_count, static_cast<int32_t>(CACHE_LIMIT) + 2);
    // The setting is global and SetUp does not reset it.
    give_back_allowed = saved;
    empty_pools();
    EXPECT_EQ(cached_count, 0);
    for (const size_pool& p : size_pools) EXPECT_EQ(p.free_head, nullptr);
}

// A resized block has at least 8 bytes beyond the size asked: 4000 gives 4008 and 100 gives 108.
// The 16 integers fill 64 bytes, so they survive the shrink too.
TEST_F(AllocatorTest, ResizeKeepsContentsAndLeavesRoom) {
    auto* p = static_cast<int32_t*>(alloc_block(64));
    for (int i = 0; i < 16; ++i) p[i] = i * 3;
    auto* q = static_cast<int32_t*>(resize_block(p, 4000));
    ASSERT_GE(host_heap_size(q), 4008u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], i * 3);
    auto* r = static_cast<int32_t*>(resize_block(q, 100));  // a shrink that may move
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r[i], i * 3);
    EXPECT_GE(host_heap_size(r), 108u);
    free_block(r);
}

TEST_F(AllocatorTest, CallBackCellsHaveTheirWholeTypeWordSet) {
    for (void* cell : call_back_cells) {
        EXPECT_EQ(static_cast<int32_t*>(cell)[0], NIL_WORD);
        EXPECT_EQ(static_cast<int32_t*>(cell)[2], 3);
    }
}

}  // namespace
