// Process entry of qv, the DOS build: the argument count and vector go to the
// start-up as the process start-up code passed them.
#include "driver/startup_sequence.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
    set_platform(Build::dos);
    StartUp(argc, argv);
}
