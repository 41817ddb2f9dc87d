// The system services behind system, system_exec, getenv, date, time and
// position.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/object.h"

void run_command(object command, object mode);         // system()
object run_program_wait(object command, object mode);  // system_exec(): exit code or -1
object read_environment(object name);                  // getenv(): string or -1
// The value of an environment variable through getenv above, for the
// interpreter's own settings (TRVDIR, TRVINC, ...); false when it is not set.
bool environment_text(const char* name, std::string& value);
object current_date();                                 // date(): 8 elements
double elapsed_time();                                 // time(): seconds since start
void move_cursor(object line, object column);          // position()

// Milliseconds of the monotonic clock since the run-time started.
uint64_t monotonic_milliseconds();
void start_monotonic_clock();  // called by init_runtime

// qv's timer state (kept by its tick_rate); qvw keeps the start values.
extern double current_tick_rate;
extern volatile int32_t tick_count;
extern double tick_base;
extern double clock_base;
// Set by the DOS layer: brings tick_count up to date before time() reads it.
extern void (*before_clock_read)();

// Set by the DOS layer: qv's beep before the key wait of system mode 1, and the
// screen restore after system and system_exec (qvw has none).
extern void (*before_system_key_wait)();
extern void (*restore_after_system)();
