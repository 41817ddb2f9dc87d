// The execution trace file "ctrace.out": while trace(n) is on, every source
// line compiled with the trace option records one 79-byte line as it starts to
// run. The file is a ring of the 500 most recent lines; the newest is followed
// by a blank record and the end marker "=== THE END ===", so after a crash or a
// hang it shows what ran last.
//
// The file's stream is the executor's own: it is not in the program's file
// table, so the program can neither close it nor have its slot reused.
#pragma once

#include <cstdint>

// The file's state is the executor's (executor/state.h): trace_mode, the
// value last given to trace() (truncated toward zero), which records traced
// lines while it is not 0 (the TRACE handler sets it); ctrace_entries, the
// entries written since the ring last wrapped to the start of the file; and
// the file's stream.

constexpr int32_t TRACE_RECORD_BYTES = 79;   // 77 characters, then CR LF
constexpr int32_t TRACE_TEXT_WIDTH = 77;
constexpr int32_t TRACE_RING_ENTRIES = 500;
inline constexpr const char* TRACE_FILE_NAME = "ctrace.out";
inline constexpr const char* TRACE_END_MARKER = "=== THE END ===";

// Records global source line `line` in the trace file (opened on first use;
// "Couldn't open ctrace.out" when it cannot be created). STARTLINE calls it
// while trace_mode is not 0; the dispatch loop steps over a STARTLINE itself
// while it is 0.
void write_trace_entry(int32_t line);

// Closes the file if it is open (reset_executor).
void close_trace_file();
