// The generator keeps the arithmetic of signed 32-bit integers with truncating
// division. Each step's products stay within 32 bits for every seed; only the
// seeds that set_rand derives wrap, and that is done in unsigned arithmetic.
#include "runtime/random.h"

#include "runtime/arithmetic.h"
#include "runtime/fatal.h"
#include "runtime/host/clocks.h"
#include "runtime/platform.h"

int32_t tick_seed = 0;
int32_t day_seed = 0;
int seed_fixed = 0;

namespace {

constexpr const char* RAND_TOO_SMALL = "argument to rand must be >= 1";
constexpr const char* RAND_TOO_LARGE = "argument to rand must be <= 1073741823";

// One step of seed' = (a * seed) mod m by Schrage's method (m = a * q + r).
int32_t step_seed(int32_t seed, int32_t q_divisor, int32_t a, int32_t r_factor, int32_t m) {
    quotient_remainder qr = divide_with_remainder(seed, q_divisor);
    int64_t up = int64_t{a} * qr.remainder;
    int64_t down = int64_t{r_factor} * qr.quotient;
    int64_t next = up - down;
    if (up <= down) next += m;
    return static_cast<int32_t>(static_cast<uint32_t>(next));  // 32-bit result
}

int32_t nonzero(int32_t seed) { return seed == 0 ? 1 : seed; }

object random_below(uint32_t n) { return static_cast<object>(next_random() % n + 1); }

}  // namespace

void seed_random() {
    host_time_of_day t = host_local_time();
    day_seed = nonzero(86400 * t.day_of_year + 3600 * t.hour + 60 * t.minute + t.second);
    uint32_t ticks = on_dos ? host_bios_ticks() : host_tick_count();
    tick_seed = nonzero(static_cast<int32_t>(ticks));
    next_random();
}

uint32_t next_random() {
    if (tick_seed == 0 || day_seed == 0) {
        if (seed_fixed) {
            day_seed = 9999;
            tick_seed = 123456;
        } else {
            seed_random();
        }
    }
    tick_seed = step_seed(tick_seed, 53668, 40014, 12211, 2147483563);
    day_seed = step_seed(day_seed, 52774, 40692, 3791, 2147483399);
    uint32_t high = (static_cast<uint32_t>(tick_seed) >> 15) & 0xFFFFu;
    uint32_t low = (static_cast<uint32_t>(day_seed) >> 14) & 0xFFFFu;
    return high << 16 | low;
}

void set_rand(int32_t n) {
    uint32_t bits = static_cast<uint32_t>(n);
    tick_seed = nonzero(static_cast<int32_t>(bits + 1u));
    day_seed = nonzero(static_cast<int32_t>(998u - bits));
    seed_fixed = 1;
}

object set_random_seed(object seed) {
    set_rand(to_integer(seed));
    return 1;
}

object rand_int(int32_t n, int32_t) {
    if (n <= 0) fatal_runtime_error(RAND_TOO_SMALL);
    return random_below(static_cast<uint32_t>(n));
}

// NaN is no number of 1 or more: it gets the first message.
object rand_double(const double* x, const double*) {
    if (!(*x >= 1.0)) fatal_runtime_error(RAND_TOO_SMALL);
    if (*x > 1073741823.0) fatal_runtime_error(RAND_TOO_LARGE);
    return random_below(static_cast<uint32_t>(double_to_int32(*x)));
}
