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

#include "frontend/compiler_state.h"
#include "frontend/symtab.h"

// The include statement's pending file and namespace, the places of the search
// and the stack of suspended files (include_frames, each holding the includer's
// with/without options as a whole) are the `includes` part of
// frontend/compiler_state.h.

// ---- operations ---------------------------------------------------------------------------
// Reads the rest of an include statement's line: the file name (quoted, with
// escapes, or up to a blank) and an optional "as <namespace>".
void IncludeScan();

// Makes the entry of a namespace name: a new entry when the name is a built-in
// or another file's global, else the entry itself. A name already declared in
// this file stops with "attempt to redefine <name>".
symbol_t DeclareNamespace(symbol_t s);

// Enters pending_include (which then holds the path that opened), or records a
// repeated include of a file already read.
void IncludeEnter();

// Where the search found an include file: its file number and the path that
// opened it.
struct opened_include {
    int32_t file_no = -1;
    std::string path;
};

// Searches the include path for an include statement's file name; stops the
// compile when no place has the file.
opened_include find_include_file(const std::string& name);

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
