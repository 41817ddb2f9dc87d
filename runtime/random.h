// Random numbers behind rand() and set_rand: two multiplicative congruential
// generators combined. After set_rand(n) the sequence of rand() results is the
// same on every run and in both builds.
#pragma once

#include <cstdint>

#include "runtime/object.h"

extern int32_t tick_seed;  // never 0 once seeded
extern int32_t day_seed;   // never 0 once seeded
extern int seed_fixed;     // set_rand has been used

void seed_random();       // seeds from the clocks and steps once; called by next_random on first use
uint32_t next_random();   // the next 32-bit pseudo-random number
void set_rand(int32_t n); // tick_seed = n + 1, day_seed = 998 - n (32-bit wrap), fixed
// Machine operation 35 (MOP_SET_RAND): set_rand of to_integer(seed); the result is 1.
object set_random_seed(object seed);

