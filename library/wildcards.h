// Pattern matching on texts and file names, and the walk of a directory tree.
// In a pattern '*' stands for any run of elements (also none) and '?' for any
// one element; elements are compared with the language's equality. An atom
// given as a pattern or a text counts as a sequence of that one element.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// The first position of s where pattern stands, '?' matching any element; 0
// when it stands nowhere. Without a '?' this is match(pattern, s), with its
// checks.
int32_t match_any_char(object pattern, object s);
// 1 when all of s matches all of pattern, else 0. Each chunk between '*'s is
// taken at its first occurrence and never retried later; the last one must
// end the text. A '*' of the pattern is always a wildcard, also against a '*'
// of the text.
int32_t wildcard_match(object pattern, object s);
// wildcard_match after upper() of both and a '.' appended to each that has
// none: letter case does not count, and "*.*" matches a name without an
// extension.
int32_t wildcard_file(object pattern, object file_name);

// dir(path) sorted with sort, or dir's -1. A new value for the caller.
object sorted_dir(object path);
// Calls routine(path, entry) for each entry of sorted_dir(path) but "." and
// "..", with path stripped of trailing blanks and backslashes; a directory is
// seen before its contents, which are walked when subdirectories is not 0
// (the directory separator joins the names; a symbolic link to a directory is
// reported but not followed; a subdirectory that cannot be read is passed
// over). The first non-zero result of the routine ends the walk and is the
// result, also a -1 from inside a subdirectory; -1 when path cannot be read;
// else 0. routine_id (truncated) is a compiled_routine_id of a function of two
// parameters.
object walk_dir(object path, object routine_id, object subdirectories);
