// File names as the host sees them. The interpreter builds and shows names with
// '\' as the directory separator and ';' between list entries; the host layer
// turns '\' into '/' where a name is handed to the operating system, and splits
// lists at ';' and also at ':' (a Linux PATH).
#pragma once

#include <string>
#include <vector>

std::string host_path(const char* name);
bool is_path_list_separator(char c);
// The entries of a PATH- or TRVINC-like list in order; empty entries are kept
// (callers trim and skip as they need).
std::vector<std::string> split_path_list(const char* list);
