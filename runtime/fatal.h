// The run-time library's fatal path: a short report on standard error and in
// the library's crash file, the library's own crash routines, then the build's
// exit path with status 1. The exit paths of every end of the interpreter are
// here too.
#pragma once

#include <cstdint>

#include "runtime/object.h"

extern char* library_crash_file;     // "qv.err" from start-up, "qv_crash.err" once crash routines run
extern char* library_crash_message;  // shown instead of the standard report; nullptr = none
extern int32_t crash_routines_fired;
extern int shutting_down;            // an exit path has begun: call-backs run nothing
extern int quiet_exit;               // no pause before exit

[[noreturn]] void fatal_runtime_error(const char* message);
// fatal_runtime_error of a message formatted into work_buffer; the arguments
// may themselves lie in work_buffer.
[[noreturn, gnu::format(printf, 1, 2)]] void fatal_runtime_errorf(const char* format, ...);
// The one report of exhausted memory: "Your program has run out of memory.\nOne
// moment please...".
[[noreturn]] void fatal_out_of_memory();
// fatal_runtime_error for the executor's internal errors and the machine
// operation dispatchers.
[[noreturn]] void fatal_error_relay(const char* message);
// A math function's error; kind 1 domain, 2 singularity, 3 overflow,
// 4 underflow, 5 and 6 loss of significance, else internal.
[[noreturn]] void report_math_error(int32_t kind);
[[noreturn]] void machine_exception_handler(int signal_number);

void fire_crash_routines();              // runs the registered crash routines once
object add_crash_routine(object x);      // machine operation 66: 1
object set_crash_message(object x);      // machine operation 37: 1
object set_crash_file(object name);      // machine operation 57: 1
void set_crash_file_name(const char* name);

// The exit paths. Each ends the process with the low 8 bits of status.
[[noreturn]] void exit_program_win32(int32_t status);
[[noreturn]] void exit_program_quietly(int32_t status);
[[noreturn]] void exit_program(int32_t status);  // the build's exit path (qvw or qv)

// qv's exit clean-up, set by the DOS layer; when it is not set (or returns)
// qv ends as qvw does, but without the pause and without freeing libraries.
extern void (*dos_exit_path)(int32_t status);
// Frees the dynamic-link libraries a program opened; set by the native-call
// layer, run by qvw's exit path.
extern void (*free_libraries_at_exit)();

void before_screen_access();  // empty: the current screen is always 1
