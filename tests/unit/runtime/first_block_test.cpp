// The static first block of a table: one holder at a time, heap blocks for
// everyone else, and the block again for the next holder once given back.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/host/first_block.h"

namespace {

constexpr size_t BYTES = 4096;

TEST(FirstBlockTest, OneHolderAtATimeTheOthersGetHeapBlocks) {
    static first_block<BYTES> block;
    void* first = block.take(BYTES);
    void* second = block.take(BYTES);
    EXPECT_NE(first, second);
    // Both are usable for the whole size at once.
    std::memset(first, 1, BYTES);
    std::memset(second, 2, BYTES);
    EXPECT_EQ(static_cast<unsigned char*>(first)[BYTES - 1], 1);

    block.give_back(second);  // a heap block: freed
    void* third = block.take(BYTES);
    EXPECT_NE(third, first);  // still held by the first holder
    block.give_back(third);

    block.give_back(first);
    EXPECT_EQ(block.take(100), first);  // free again: the static block
    block.give_back(first);
}

TEST(FirstBlockTest, ARequestLargerThanTheBlockGetsAHeapBlock) {
    static first_block<BYTES> block;
    void* large = block.take(BYTES + 1);
    std::memset(large, 3, BYTES + 1);
    void* fits = block.take(BYTES);  // the static block is still free
    EXPECT_NE(fits, large);
    block.give_back(large);
    block.give_back(fits);
    EXPECT_EQ(block.take(BYTES), fits);
    block.give_back(fits);
}

}  // namespace
