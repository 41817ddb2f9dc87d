// The executor's run-time error exits. Each writes the error report (the
// message, the traceback of the active calls, the variables) and ends the
// process with status 1; none returns.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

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

inline void RTFatalf(const char* format, ...) {
    // Messages are short; a name too long for the buffer is cut, never overrun.
    static char message[1040];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    RTFatal(message);
}
