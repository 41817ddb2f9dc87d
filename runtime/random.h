// Random numbers: rand() and set_rand() with the run-time's two generators.
#pragma once

void seed_random();  // start seeds, called by init_runtime
