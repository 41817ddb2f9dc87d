#include "driver/startup_sequence.h"

#include <cstdlib>

#include "runtime/host/region.h"

void StartUp(int argc, char** argv) {
    host_heap_init();
    StartUpContinued();
}

void StartUpContinued() { RunInterpreter(); }

void RunInterpreter() { std::exit(0); }
