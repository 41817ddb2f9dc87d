/*
 * Formats text into one shared buffer, so each call overwrites the previous result.
 */
#include "runtime/work_buffer.h"

#include <cstdarg>
#include <cstdio>

char work_buffer[WORK_BUFFER_SIZE];

// No argument may point into work_buffer, since vsnprintf forbids overlap.
char* format_work_buffer(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(work_buffer, WORK_BUFFER_SIZE, format, args);
    va_end(args);
    return work_buffer;
}
