// The run-time's one shared text buffer, in which gets lines, formatted items,
// names and messages are built. 1039 characters and a terminator.
#pragma once

#include <cstddef>

constexpr size_t WORK_BUFFER_SIZE = 1040;
extern char work_buffer[WORK_BUFFER_SIZE];

// snprintf into work_buffer (truncated to fit); returns work_buffer.
[[gnu::format(printf, 1, 2)]] char* format_work_buffer(const char* format, ...);
