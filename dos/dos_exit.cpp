/*
 * Ends the process: shutting_down is set first, then timer, mouse and screen are put back, and
 * std::exit still runs atexit handlers.
 */
#include "dos/dos_exit.h"

#include <cstdlib>

#include "dos/dos_mouse.h"
#include "dos/dos_screen.h"
#include "dos/dos_timer.h"
#include "runtime/fatal.h"
#include "runtime/screen.h"

void clean_up_dos_at_exit() {
    tick_rate_dos(0);
    if (!mouse_first_use) mouse_reset_dos();
    restore_screen_at_exit_dos();
}

void exit_program_dos(int32_t status) {
    shutting_down = 1;
    clean_up_dos_at_exit();
    std::exit(status);
}
