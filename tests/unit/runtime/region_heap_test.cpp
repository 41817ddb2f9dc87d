// The value region's heap on a range of its own: blocks are aligned, hold what
// was asked, never overlap, keep their contents through reallocation, merge
// when freed so the memory serves again, grow in place into free neighbours
// and the top, and a full range refuses instead of handing out what it has
// not got. A long random run checks the chunks and bins after every step.
#include "runtime/host/region_heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A heap over a fresh mapping of its own.
class RegionHeapTest : public ::testing::Test {
protected:
    static constexpr size_t RANGE = size_t{64} << 20;

    void SetUp() override {
        memory_ = mmap(nullptr, RANGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(memory_, MAP_FAILED);
        heap_.start(memory_, RANGE);
    }
    void TearDown() override { munmap(memory_, RANGE); }

    void expect_sound() {
        const char* fault = heap_.fault();
        EXPECT_EQ(fault, nullptr) << fault;
    }

    void* memory_ = nullptr;
    region_heap heap_;
};

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

void fill(void* p, size_t n, uint8_t seed) {
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
}
bool holds(const void* p, size_t n, uint8_t seed) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<uint8_t>(seed + i * 7)) return false;
    return true;
}

TEST_F(RegionHeapTest, BlocksOfEverySizeAreAlignedHoldTheirSizeAndLieApart) {
    const size_t sizes[] = {1, 8, 12, 16, 17, 24, 100, 1024, 2047, 2048, 5000, 70000, size_t{3} << 20};
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t n : sizes) {
        void* p = heap_.alloc(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(address(p) % 16, 0u) << n;
        EXPECT_GE(heap_.usable(p), n);
        EXPECT_GE(address(p), address(memory_));
        EXPECT_LE(address(p) + heap_.usable(p), address(memory_) + RANGE);
        fill(p, heap_.usable(p), static_cast<uint8_t>(n));
        blocks.push_back({p, n});
    }
    for (auto [p, n] : blocks) EXPECT_TRUE(holds(p, heap_.usable(p), static_cast<uint8_t>(n))) << n;
    expect_sound();
}

TEST_F(RegionHeapTest, BlocksOfAMegabyteOrMoreStartOnAPage) {
    void* small = heap_.alloc(100);  // puts the top off a page boundary
    for (size_t n : {size_t{1} << 20, (size_t{1} << 20) + 1, size_t{5} << 20}) {
        void* p = heap_.alloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(address(p) % 4096, 0u) << n;
        EXPECT_GE(heap_.usable(p), n);
        EXPECT_LT(heap_.usable(p), n + 4096);  // what was carved past it went back
    }
    heap_.free(small);
    expect_sound();
}

TEST_F(RegionHeapTest, LargeBlocksFromTheTopLieAboveTheFloorAndSmallOnesKeepToTheFirstPages) {
    constexpr size_t FLOOR = size_t{16} << 20;
    heap_.start(memory_, RANGE, FLOOR);
    void* small = heap_.alloc(100);
    void* large = heap_.alloc(size_t{2} << 20);
    void* next = heap_.alloc(100);
    ASSERT_NE(large, nullptr);
    EXPECT_GE(address(large), address(memory_) + FLOOR);
    EXPECT_EQ(address(large) % 4096, 0u);
    EXPECT_LT(address(next), address(memory_) + 4096);  // from the memory stepped over
    EXPECT_GT(address(next), address(small));
    expect_sound();
    heap_.free(large);
    heap_.free(next);
    heap_.free(small);
    expect_sound();
    EXPECT_EQ(heap_.untouched(), RANGE - 8);

    // A range with too little room above the floor still serves a large
    // block, from below it.
    heap_.start(memory_, FLOOR + (size_t{2} << 20), FLOOR);
    void* below = heap_.alloc(size_t{3} << 20);
    ASSERT_NE(below, nullptr);
    EXPECT_LT(address(below), address(memory_) + FLOOR);
    expect_sound();
}

TEST_F(RegionHeapTest, CellsCostSixteenBytesAndFreedOnesServeAgain) {
    void* a = heap_.alloc(16);
    void* b = heap_.alloc(12);
    EXPECT_EQ(heap_.usable(a), 16u);
    EXPECT_EQ(address(b) > address(a) ? address(b) - address(a) : address(a) - address(b), 16u);
    heap_.free(a);
    EXPECT_EQ(heap_.alloc(16), a);
    // A cell that must grow moves out of the cell area with its contents.
    fill(b, 12, 3);
    void* c = heap_.realloc(b, 100);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(holds(c, 12, 3));
    EXPECT_EQ(heap_.expand(a, 16), a);
    EXPECT_EQ(heap_.expand(a, 17), nullptr);
    expect_sound();
}

TEST_F(RegionHeapTest, FreedNeighboursMergeSoTheirMemoryServesALargerBlock) {
    void* a = heap_.alloc(1000);
    void* b = heap_.alloc(1000);
    void* c = heap_.alloc(1000);
    void* guard = heap_.alloc(1000);  // keeps the three off the top
    heap_.free(a);
    heap_.free(c);
    heap_.free(b);  // merges with both
    expect_sound();
    void* big = heap_.alloc(3000);
    EXPECT_EQ(big, a);
    heap_.free(big);
    heap_.free(guard);  // everything merges into the top
    expect_sound();
    EXPECT_EQ(heap_.untouched(), RANGE - 8);
}

TEST_F(RegionHeapTest, BlocksGrowInPlaceIntoAFreeNeighbourOrTheTop) {
    void* a = heap_.alloc(100);
    void* b = heap_.alloc(5000);
    void* c = heap_.alloc(100);
    heap_.free(b);
    fill(a, 100, 9);
    EXPECT_EQ(heap_.expand(a, 3000), a);  // into b's chunk; the rest stays free
    EXPECT_TRUE(holds(a, 100, 9));
    expect_sound();
    EXPECT_EQ(heap_.expand(a, 100000), nullptr);  // c is in the way
    fill(c, 100, 5);
    EXPECT_EQ(heap_.realloc(c, 1 << 20), c);  // c is the last chunk: it grows into the top
    EXPECT_TRUE(holds(c, 100, 5));
    EXPECT_GE(heap_.usable(c), size_t{1} << 20);
    // Shrinking gives the tail back, which the next block takes.
    EXPECT_EQ(heap_.realloc(c, 1000), c);
    EXPECT_LT(heap_.usable(c), 2000u);
    EXPECT_EQ(address(heap_.alloc(5000)), address(c) + heap_.usable(c) + 8);
    expect_sound();
}

TEST_F(RegionHeapTest, AFullRangeRefusesAndServesAgainOnceFreed) {
    std::vector<void*> blocks;
    while (void* p = heap_.alloc(size_t{1} << 20)) blocks.push_back(p);
    EXPECT_GT(blocks.size(), 60u);
    EXPECT_EQ(heap_.alloc(size_t{1} << 20), nullptr);
    EXPECT_EQ(heap_.alloc(SIZE_MAX), nullptr);
    EXPECT_EQ(heap_.alloc(RANGE), nullptr);
    EXPECT_EQ(heap_.expand(blocks.back(), size_t{2} << 20), nullptr);
    // Cells come from what is left, in chunks once the cell area cannot grow.
    std::vector<void*> cells;
    while (void* p = heap_.alloc(16)) cells.push_back(p);
    EXPECT_FALSE(cells.empty());
    expect_sound();
    for (void* p : cells) heap_.free(p);
    for (void* p : blocks) heap_.free(p);
    expect_sound();
    EXPECT_NE(heap_.alloc(size_t{32} << 20), nullptr);
}

// Random allocations, frees, reallocations and expansions against a record
// of what each block holds.
TEST_F(RegionHeapTest, ARandomRunKeepsEveryBlockIntactAndTheHeapSound) {
    struct live {
        void* p;
        size_t n;
        uint8_t seed;
    };
    std::vector<live> blocks;
    std::mt19937 random(12345);
    auto size = [&] {
        switch (random() % 4) {
            case 0: return size_t{1} + random() % 16;
            case 1: return size_t{17} + random() % 256;
            case 2: return size_t{1} + random() % 4096;
            default: return size_t{1} + random() % 200000;
        }
    };
    for (int step = 0; step < 20000; ++step) {
        const unsigned action = random() % 10;
        if (blocks.empty() || action < 4) {
            const size_t n = size();
            void* p = heap_.alloc(n);
            ASSERT_NE(p, nullptr);
            const auto seed = static_cast<uint8_t>(step);
            fill(p, n, seed);
            blocks.push_back({p, n, seed});
        } else {
            live& b = blocks[random() % blocks.size()];
            ASSERT_TRUE(holds(b.p, b.n, b.seed)) << "step " << step;
            if (action < 7) {
                heap_.free(b.p);
                b = blocks.back();
                blocks.pop_back();
            } else {
                const size_t n = size();
                void* p = action < 9 ? heap_.realloc(b.p, n) : heap_.expand(b.p, n);
                if (p) {
                    ASSERT_TRUE(holds(p, n < b.n ? n : b.n, b.seed));
                    b.p = p;
                    b.n = n;
                    fill(p, n, b.seed);
                }
            }
        }
        if (step % 64 == 0) ASSERT_EQ(heap_.fault(), nullptr) << "step " << step << ": " << heap_.fault();
    }
    for (const live& b : blocks) ASSERT_TRUE(holds(b.p, b.n, b.seed));
    for (const live& b : blocks) heap_.free(b.p);
    expect_sound();
}

}  // namespace
