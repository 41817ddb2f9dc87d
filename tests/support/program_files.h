// Files opened through the run-time's file table, as a program's open(path,
// mode) opens them: what the front end reads a source file from, and what a
// test writes an error file through.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/files.h"
#include "runtime/object.h"

// The file number, or -1 when the file cannot be opened in that mode.
inline int32_t open_program_file(const std::string& path, const char* mode) {
    object name = sequence_from_bytes(path.data(), path.size());
    object mode_text = sequence_from_text(mode);
    object fn = open_file(name, mode_text);
    drop_reference(name);
    drop_reference(mode_text);
    return fn;
}

inline int32_t open_for_reading(const std::string& path) { return open_program_file(path, "r"); }
