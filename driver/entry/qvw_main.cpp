// Process entry of qvw, the Windows build.
#include "driver/startup_sequence.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
    set_platform(Build::windows);
    StartUp(argc, argv);
}
