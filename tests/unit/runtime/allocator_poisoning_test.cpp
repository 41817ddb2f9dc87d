// What the pools tell AddressSanitizer: in the sanitizer build a byte past the
// size a block was asked for, and a byte of a block or cell freed to the cache,
// are reported when touched. And in every build a block recycled through a pool
// holds every byte its pool promises: written in full, it stays inside its own
// heap block (in the sanitizer build a block in the wrong pool would run into
// the poisoned bytes of the cached block after it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/allocator.h"
#include "runtime/host/region.h"
#include "runtime/object.h"

namespace {

struct AllocatorPoisoning : ::testing::Test {
    void SetUp() override { empty_pools(); }
};

char* bytes(void* p) { return static_cast<char*>(p); }

// Each touches one byte that is not live; the sanitizer build must report it.
struct fault_case {
    const char* name;
    void (*touch)();
};

void touch(volatile char* p) { *p = 1; }

// A poisoned byte in an 8-byte granule whose first bytes are live, followed by
// live memory of the next block, is reported as an unknown crash rather than a
// use after poisoning; either is the report of a poisoned byte (a wild address
// would be a SEGV).
constexpr const char* POISON_REPORT = "AddressSanitizer: (use-after-poison|unknown-crash) on address";

const fault_case FAULTS[] = {
    {"one byte past a pool block", [] { touch(bytes(alloc_block(12)) + 12); }},
    {"one byte past a heap block", [] { touch(bytes(alloc_block(1500)) + 1500); }},
    {"one byte past the room of a resized block",
     [] { touch(bytes(resize_block(alloc_block(64), 3000)) + 3008); }},
    {"a word past a sequence's terminator", [] { elements(alloc_sequence(2))[4] = 0; }},
    {"past the size asked of a block taken from a pool",
     [] {
         free_block(alloc_block(48));
         touch(bytes(alloc_block(41)) + 41);
     }},
    {"a block freed to its pool",
     [] {
         void* p = alloc_block(40);
         free_block(p);
         touch(bytes(p) + 8);
     }},
    {"a double cell on the free list",
     [] {
         object d = box_double(1.0);
         drop_reference(d);
         ref_count_of(d) = 5;
     }},
    {"a released sequence",
     [] {
         object s = sequence_from_text("abc");
         drop_reference(s);
         touch(bytes(as_sequence(s)) + 16);  // element 1
     }},
};

TEST_F(AllocatorPoisoning, BytesThatAreNotLiveAreReported) {
    if (!POOLS_POISONED) GTEST_SKIP() << "only the sanitizer build marks the pools";
    for (const fault_case& c : FAULTS) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.touch(), POISON_REPORT);
    }
}

// Blocks of one heap size: fresh blocks of a pool's size, or blocks the heap
// moved to a smaller size when they were shrunk (80, 112, 160, 224 and 320
// bytes here: sizes between two pools).
struct block_source {
    const char* name;
    size_t size;
    bool shrunk;  // resize_block of a 1000-byte block to size
    void* make() const { return shrunk ? resize_block(alloc_block(1000), size) : alloc_block(size); }
};

std::vector<block_source> block_sources() {
    std::vector<block_source> sources;
    for (const size_pool& pool : size_pools)
        sources.push_back({"a pool's size", static_cast<size_t>(pool.block_size), false});
    for (size_t n : {70, 100, 150, 200, 300}) sources.push_back({"shrunk", n, true});
    return sources;
}

int pool_holding(const void* p) {
    for (int k = 0; k < POOL_COUNT; ++k)
        if (size_pools[k].free_head == p) return k;
    return -1;
}

TEST_F(AllocatorPoisoning, ARecycledBlockHoldsWhatItsPoolPromises) {
    for (const block_source& source : block_sources()) {
        SCOPED_TRACE(testing::Message() << source.name << " " << source.size);
        std::vector<char*> batch;
        for (int i = 0; i < 24; ++i) batch.push_back(bytes(source.make()));
        std::sort(batch.begin(), batch.end());
        // A block with another of the batch right after it in the heap (past
        // the heap's header of the next, if it keeps one).
        size_t first = 0;
        while (first + 1 < batch.size() && batch[first + 1] > batch[first] + host_heap_size(batch[first]) + 16)
            ++first;
        ASSERT_LT(first + 1, batch.size()) << "no two blocks of the batch lie side by side";
        char* block = batch[first];
        for (size_t i = 0; i < batch.size(); ++i)
            if (i != first) free_block(batch[i]);
        free_block(block);  // the head of its pool, its neighbour cached too

        int k = pool_holding(block);
        ASSERT_GE(k, 0);
        size_t real = host_heap_size(block);
        // The largest pool whose blocks it can hold.
        EXPECT_LE(static_cast<size_t>(size_pools[k].block_size), real);
        if (k + 1 < POOL_COUNT) {
            EXPECT_GT(static_cast<size_t>(size_pools[k + 1].block_size), real);
        }
        size_t promised = static_cast<size_t>(size_pools[k].block_size - align_pad);
        char* again = bytes(alloc_block(promised));
        EXPECT_EQ(again, block);
        // Written in full. A block too small for its pool runs into the cached
        // block after it: reported in the sanitizer build; elsewhere it would only
        // break that block's link, so it is written only when it fits.
        if (POOLS_POISONED || promised <= real) std::memset(again, 0x5A, promised);
        free_block(again);
        empty_pools();
    }
}

}  // namespace
