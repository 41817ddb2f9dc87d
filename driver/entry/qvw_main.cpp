// Process entry of qvw, the Windows build. The host hands the command line
// over already split into words, the interpreter's own path first, so it goes
// to the start-up as it is; the process heap is the value region, which the
// run-time's start reserves.
#include "driver/startup_sequence.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
    set_platform(Build::windows);
    StartUp(argc, argv);
}
