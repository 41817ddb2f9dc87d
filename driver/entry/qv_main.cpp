// Process entry of qv, the DOS build.
#include "driver/startup_sequence.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
    set_platform(Build::dos);
    StartUp(argc, argv);
}
