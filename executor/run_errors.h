// The executor's run-time error exits. Each writes the error report (the
// message, the traceback of the active calls, the variables) and ends the
// process with status 1; none returns.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/object.h"

// The run-time error of a handler: `message` is the complete text.
[[noreturn]] void RTFatal(const char* message);
// RTFatal with a printf-style message (the texts the handlers fill in, such as
// "%s() does not return a value").
[[noreturn]] inline void RTFatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A failed type check: `position` is the position in active_code of the word
// naming the variable whose value failed.
[[noreturn]] void RTFatalType(int32_t position);
// The executor's internal error (for example a handler missing at start-up).
[[noreturn]] void RTInternal(const char* message);
// RTFatal for the instruction whose opcode word is at `instruction` (an
// address in active_code): code_pos is set to its position first, so the
// report names its line. The dispatch loop's inline handlers fail through it.
[[noreturn]] void RTFatalAt(const int32_t* instruction, const char* message);

// ---- the report's state and what crash_routine, crash_message and crash_file
// change (the MACHINE_PROC handler intercepts operations 66, 37 and 57) ----------
// The name the report file is opened with: "qv.err" until crash_file gives
// another, "qv_crash.err" once the crash routines start. A counted sequence.
object error_report_name();
// The report's state is the executor's (executor/state.h): err_report_file,
// the report file while a report is written (a file number), else -1;
// err_report_name, the name above once asked for; custom_crash_text, which
// crash_message sets (a sequence is shown on the screen instead of the
// report; an atom, 0 at start, means none); crash_handlers, the
// crash_routine ids, oldest first (an id may appear twice); and
// crash_handlers_started, 1 once the crash routines have begun (they run at
// most once).

// crash_routine(id): `word` is the symbol holding the id, which must be a
// routine id given out; else "crash routine requires a valid routine id".
void do_crash_routine(int32_t word);
// crash_message(x): x (borrowed) becomes the custom screen text.
void set_custom_crash_text(object x);
// crash_file(name) with a sequence: the report goes to that file.
void set_error_report_name(object name);

// The file and line of position `position` of routine r's code, by its line
// table: {file name as the program named it, line number in that file}.
struct source_place {
    std::string file;
    int32_t line;
};
source_place find_line(int32_t routine, int32_t position);

// Closes the report file if one is open (reset_executor).
void close_error_report();

inline void RTFatalf(const char* format, ...) {
    // Messages are short; a name too long for the buffer is cut, never overrun.
    static char message[1040];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    RTFatal(message);
}
