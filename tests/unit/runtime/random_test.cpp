// The random generator: the exact sequences after set_rand (also for seeds
// whose derived values wrap around 32 bits), rand's range, and seeding.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/arithmetic.h"
#include "runtime/random.h"
#include "tests/unit/runtime/arith_test_support.h"

namespace {

// set_rand derives tick as n + 1 and day as 998 - n, both wrapping at 32 bits, and a result of 0
// becomes 1. For INT32_MAX, tick wraps to INT32_MIN.
struct seeded_case {
    int32_t n;
    int32_t tick, day;            // the seeds set_rand(n) gives
    std::vector<uint32_t> first;  // next_random() after it
};

// Worked out independently of this code from the two generators' definition.
const seeded_case SEEDED_CASES[] = {
    {0, 1, 998, {0x000109AEu, 0xBEDE093Au, 0xA0800928u, 0x347003FEu, 0x574ADB0Cu}},
    {12345, 12346, -11347, {0x3AE491EAu, 0xED5F8FA0u, 0x74E4C0A3u, 0xEA5F79D6u, 0xBE8C358Du}},
    {-1, 1, 999, {0x000109B1u, 0xBEDE9403u, 0xA080FEA6u, 0x3470C254u, 0x574A76B7u}},  // n + 1 = 0 -> 1
    {998, 999, 1, {0x04C30002u, 0xD58A8AC8u, 0x556EF57Du, 0xA1CABE56u, 0xA3B29BAAu}},  // 998 - n = 0 -> 1
    {INT32_MAX, INT32_MIN, -2147482649,
     {0xFF980746u, 0xA02F9718u, 0xB555371Bu, 0x96C0A080u, 0x04440DC9u}},
    {INT32_MIN, -2147483647, -2147482650,
     {0xFF990744u, 0x5F0D0C50u, 0x55D6419Du, 0xCB30E229u, 0x5B8E721Eu}},
};

TEST(Random, SetRandGivesTheSameSequenceEveryTime) {
    for (const seeded_case& c : SEEDED_CASES) {
        SCOPED_TRACE(c.n);
        // The second round starts from the state the first one's draws left behind, so it shows
        // that set_rand resets all that next_random depends on.
        for (int round = 0; round < 2; ++round) {
            set_rand(c.n);
            EXPECT_EQ(tick_seed, c.tick);
            EXPECT_EQ(day_seed, c.day);
            EXPECT_EQ(seed_fixed, 1);
            for (uint32_t expected : c.first) EXPECT_EQ(next_random(), expected);
        }
    }
}

TEST(Random, RandIsTheNextNumberModuloNPlusOne) {
    set_rand(12345);
    const object expected_100[] = {91, 81, 80, 55, 90, 34, 50, 75, 77, 79};
    // The first number after seed 12345 is 0x3AE491EA = 988058090; modulo 100 that is 90, plus one
    // gives 91. The calls must stay in order, as each one advances the generator.
    for (object e : expected_100) EXPECT_EQ(rand_int(100, 0), e);

    set_rand(7);
    const object expected_dice[] = {2, 6, 6, 6, 5, 6, 1, 5, 6, 4};
    double six = 6.0;
    for (object e : expected_dice) EXPECT_EQ(rand_double(&six, &six), e);

    // The largest argument; the result is an integer.
    set_rand(12345);
    // This is 2^30 - 1. The second draw, 3982462880, leaves 761237411 as remainder, so the result
    // is 761237412.
    double largest = 1073741823.0;
    const object expected_large[] = {988058091, 761237412, 887406757};
    for (object e : expected_large) EXPECT_EQ(rand_double(&largest, &largest), e);

    // A remainder modulo 1 is 0, so the result is 1 whatever the generator gives.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(rand_int(1, 0), 1);
    double just_under_two = 1.999;  // truncated to 1
    EXPECT_EQ(rand_double(&just_under_two, &just_under_two), 1);
}

TEST(Random, MachineOperationSeedTakesTheIntegerPart) {
    // The fraction is cut off, not rounded, so the first number equals that of seed 12345 in the
    // table above.
    object seed = box_double(12345.9);
    EXPECT_EQ(set_random_seed(seed), 1);
    EXPECT_EQ(next_random(), 0x3AE491EAu);
    EXPECT_EQ(set_random_seed(-1), 1);
    EXPECT_EQ(tick_seed, 1);
    drop_reference(seed);
}

TEST(Random, ZeroSeedsRestartFromFixedValuesOnceSetRandWasUsed) {
    set_rand(5);
    // One zero seed is enough for the restart, though day_seed still holds its value from
    // set_rand. Because seed_fixed is 1, the clock is not used and exact numbers can be expected.
    tick_seed = 0;
    EXPECT_EQ(next_random(), 0x4CE36101u);  // from tick 123456, day 9999
    EXPECT_EQ(next_random(), 0x4A40A92Au);
}

TEST(Random, SeedingFromTheClockGivesNonZeroSeedsAndDoesNotFixThem) {
    // Earlier tests in the same process may have left this at 1 through set_rand, which would
    // select the fixed restart instead of the clock.
    seed_fixed = 0;
    tick_seed = 0;
    day_seed = 0;
    next_random();  // seeds itself first
    EXPECT_NE(tick_seed, 0);
    EXPECT_NE(day_seed, 0);
    EXPECT_EQ(seed_fixed, 0);
    seed_random();
    EXPECT_NE(tick_seed, 0);
    EXPECT_NE(day_seed, 0);
    EXPECT_EQ(seed_fixed, 0);
    // Clock seeds differ from run to run, so only the range can be checked here.
    for (int i = 0; i < 1000; ++i) {
        object r = rand_int(10, 0);
        EXPECT_GE(r, 1);
        EXPECT_LE(r, 10);
    }
}

}  // namespace
