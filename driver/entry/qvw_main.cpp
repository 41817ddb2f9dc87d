// Process entry of qvw, the Windows build. The host hands the command line
// over already split into words, the interpreter's own path first, so it goes
// to the start-up as it is; the process heap is the value region, which the
// run-time's start reserves. The executor's native calls and call-back thunks
// are the Windows platform layer's.
#include "driver/startup_sequence.h"
#include "executor/call_backs.h"
#include "executor/native_call_hook.h"
#include "runtime/platform.h"
#include "runtime/windows/native_calls.h"

int main(int argc, char** argv) {
    set_platform(Build::windows);
    call_native_routine = call_native_routine_win32;
    make_call_back_thunk = make_call_back_thunk_win32;
    StartUp(argc, argv);
}
