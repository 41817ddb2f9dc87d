#include "runtime/random.h"

void seed_random() {}
