// The run-time library's debug log ("debug.log") and its own circular trace
// file. Nothing in the interpreter calls them; they stay for debugging.
#pragma once

#include <cstdint>

void write_debug_log(const char* text);
void write_debug_number(int32_t n);
void write_trace_line(const char* text);
void write_trace_text(const char* text);
