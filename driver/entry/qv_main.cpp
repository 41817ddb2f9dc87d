// Process entry of qv, the DOS build: the argument count and vector go to the
// start-up as the process start-up code passed them. The executor's native
// calls (c_proc and c_func of machine-code routines) are the DOS layer's, and
// its blocks of conventional memory may hold machine code as allocate()'s do.
#include "dos/dos_native.h"
#include "driver/startup_sequence.h"
#include "executor/native_call_hook.h"
#include "runtime/machine_code_memory.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
    set_platform(Build::dos);
    call_native_routine = call_native_routine_dos;
    build_code_block_holding = conventional_code_block_holding;
    StartUp(argc, argv);
}
