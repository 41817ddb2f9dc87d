// Include files and namespaces. The include statement names a file (and
// optionally, after "as", a namespace through which that file's globals can be
// named); the file is searched on the include path and entered when the
// statement's line ends, and reading returns to the includer when it ends,
// with the includer's state and options restored. A file is read only once: a
// repeated include (same file-name part, letters of either case) only records
// that the includer sees it.
//
// Calling order: the parser meets the keyword include and calls IncludeScan;
// the scanner calls IncludeEnter at the end of that line; when the scanner
// gives TK_EOF the parser calls IncludePop and, when it returns 1, read_line.
//
// Search: a name starting with a separator character or holding ':' is opened
// as written; any other is tried in the main file's directory, in each
// directory of TRVINC, then in the installation directory's include folder.
// Names keep '\' as the directory separator; the host layer turns it into '/'
// when a name is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/symtab.h"

// ---- state ------------------------------------------------------------------------------
// The places of the search, set by the driver before the parser runs: the main
// file's directory (its final separator included) and the installation directory
// (TRVDIR unchanged when it is set, also when empty, else "\TARVONIA").
extern std::string main_dir;
extern std::string install_dir;
extern std::string pending_include;  // name of the last include; the opened path after the search
extern symbol_t pending_namespace;   // the statement's namespace, 0 for none
extern int include_at_line_end;      // 1 from IncludeScan until the line ends and the file is entered

// The type_check option (with/without type_check), saved and restored with the
// other options around an included file. On by default.
extern int with_type_check;

// The state of a file whose reading is suspended while a file it includes is read.
struct include_frame {
    int32_t file_no;  // active_file
    int32_t line_in_file;
    int32_t source_handle;
    symbol_t file_base_entry;
    int with_warning;
    int with_trace;
    int with_type_check;
    int with_profile_time;
    int with_profile;
};
extern std::vector<include_frame> include_frames;  // innermost last

// ---- operations ---------------------------------------------------------------------------
// Reads the rest of an include statement's line: the file name (quoted, with
// escapes, or up to a blank) and an optional "as <namespace>".
void IncludeScan();

// Makes the entry of a namespace name: a new entry when the name is a built-in
// or another file's global, else the entry itself. A name already declared in
// this file stops with "attempt to redefine <name>".
symbol_t DeclareNamespace(symbol_t s);

// Enters pending_include, or records a repeated include of a file already read.
void IncludeEnter();

// Searches the include path for pending_include, leaves the path that opened
// in pending_include and gives its file number; stops the compile when no
// place has the file.
int32_t find_include_file();

// Equality ignoring the case of letters.
bool equal_ins(std::string_view a, std::string_view b);

// Ends the current file: 1 when reading returned to an including file, 0 at
// the end of the main file.
int32_t IncludePop();

// The directories of a TRVINC value as the search tries them: split at ';'
// and ':', blanks and TABs before an entry skipped, blanks, TABs and separator
// characters after it removed (a root directory keeps its separator), empty
// entries dropped.
std::vector<std::string> include_path_directories(std::string_view value);

// Back to the start values (no frames, nothing pending): for tests and a fresh compile.
void ResetIncludes();
