// qv's exit: the run-time's exit paths end here (runtime/fatal.h's
// dos_exit_path), with the DOS machine put back as the program found it.
#pragma once

#include <cstdint>

// A raised timer rate and the timer vector put back, the mouse driver reset
// when the program used the mouse, active and shown page 0 and the terminal
// restored.
void clean_up_dos_at_exit();

// shutting_down set, the clean-up, then the process ends with the low 8 bits
// of status. There is no pause and no library to release.
[[noreturn]] void exit_program_dos(int32_t status);
