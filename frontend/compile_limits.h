// How far the front end's structures may grow. A program's text is finite, but
// an include of an endless device or a generated program of absurd size would
// grow them until the system runs out of memory; instead, reaching a limit ends
// the run with the run-time's out-of-memory report ("Your program has run out
// of memory.\nOne moment please...", status 1), as an exhausted value region does.
//
// Every limit comes from one budget: no table of the front end may hold more
// than COMPILE_TABLE_BUDGET bytes. That is far beyond real programs: a program
// of a million lines fills a seventh of it in its largest table, the symbol
// table. The limits in force are the `limits` part of frontend/compiler_state.h,
// so a test can lower one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "frontend/source_lines.h"
#include "frontend/symtab_entry.h"

constexpr size_t COMPILE_TABLE_BUDGET = size_t{512} << 20;  // 512 MiB

// How many elements of type T the budget holds.
template <typename T>
constexpr size_t budget_room = COMPILE_TABLE_BUDGET / sizeof(T);

struct compile_limits {
    size_t symbols = budget_room<symtab_entry>;
    size_t name_bytes = COMPILE_TABLE_BUDGET;  // the texts of the distinct names
    size_t il_words = budget_room<int32_t>;    // emitted, over all routines
    size_t line_map_words = budget_room<int32_t>;  // over all routines' line tables
    // Lines read over all files: the executor expands their records to one each.
    size_t source_lines = budget_room<source_line_entry>;
    size_t line_bytes = COMPILE_TABLE_BUDGET;  // one source line
    size_t text_bytes = COMPILE_TABLE_BUDGET;  // the stored texts of traced and profiled lines
    // A text's locator is an int32 offset into the blocks.
    size_t text_blocks = std::numeric_limits<int32_t>::max() / SOURCE_BLOCK_BYTES - 1;
    size_t source_files = COMPILE_TABLE_BUDGET / 256;  // a name of up to 254 bytes each
    size_t include_depth = COMPILE_TABLE_BUDGET / 64;  // include frames are smaller
    // Over all files' lists of the files they see.
    size_t visible_files = budget_room<int32_t>;
    // Each stack of the emitter and the parser: operands, '$' targets, jump
    // patches, loops, marks.
    size_t stack_entries = budget_room<int32_t>;
};

// The out-of-memory report and the end of the run.
[[noreturn]] void limit_reached();

// Ends the run with the out-of-memory report when `count` has reached `limit`,
// so nothing more may be added.
inline void check_limit(size_t count, size_t limit) {
    if (count >= limit) [[unlikely]]
        limit_reached();
}

// v.push_back(x) within the limit.
template <typename T>
void push_limited(std::vector<T>& v, const T& x, size_t limit) {
    check_limit(v.size(), limit);
    v.push_back(x);
}
