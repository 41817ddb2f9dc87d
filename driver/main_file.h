// The main program file: taken from the command line or asked for after the
// banner, given the build's default extension when it has none, recorded as
// source file 1 and opened, searching the directories of PATH when the name has
// no directory part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The command line as the run-time keeps it: the interpreter's path twice, then
// the arguments; element 3 (cmd_args[2]) is the main file when given.
extern std::vector<std::string> cmd_args;
extern int32_t cmd_arg_count;

// File number of the open main file, or -1 when it cannot be opened. An empty
// answer at the prompt (or the end of input there) ends the run with status 1.
int32_t OpenMainFile();

// Opens name with mode; when that fails and the name has no directory part,
// tries each directory of PATH. A file found there makes its full path source
// file 1. Gives a file number or -1.
int32_t OpenOnPath(std::string_view name, std::string_view mode);

// The directory part of a path, its final separator included; ".\" when the
// path has none.
std::string DirectoryOf(std::string_view path);

// The name with the build's default extension appended when it has none (no
// "." after its last separator character).
std::string with_default_extension(std::string_view name);

// The banner's text: the title line naming the platform, credits, disclaimer.
std::string banner_text();
