/*
 * Returns the emulated machine to its starting state, then the DOS layer's own state, and last
 * points three run-time hooks at DOS routines.
 */
#include "dos/dos_services.h"

#include "dos/dos_exit.h"
#include "dos/dos_low_memory.h"
#include "dos/dos_mouse.h"
#include "dos/dos_short_names.h"
#include "dos/dos_timer.h"
#include "dos/pc_extender.h"
#include "dos/pc_mouse.h"
#include "dos/pc_real_mode.h"
#include "dos/pc_timer.h"
#include "dos/pc_vectors.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/system_services.h"

void start_dos_services() {
    reset_vectors();
    reset_timer_chips();
    reset_mouse_driver();
    reset_extender();
    reset_real_mode_services();
    // Marks the mouse unused, so the next read or mask call locks the handler and resets the
    // driver again.
    reset_dos_mouse();
    reset_dos_timer();
    reset_low_memory_table();
    reset_short_names();
    dos_exit_path = exit_program_dos;
    before_clock_read = deliver_timer_interrupts;
    short_file_name = long_to_short_name;
}
