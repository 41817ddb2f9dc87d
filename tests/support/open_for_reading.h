// A file opened for reading through the run-time's file table, as a program's
// open(path, "r") opens it: what the front end reads a source file from.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/files.h"
#include "runtime/object.h"

// The file number, or -1 when the file cannot be opened.
inline int32_t open_for_reading(const std::string& path) {
    object name = sequence_from_bytes(path.data(), path.size());
    object mode = sequence_from_text("r");
    object fn = open_file(name, mode);
    drop_reference(name);
    drop_reference(mode);
    return fn;
}
