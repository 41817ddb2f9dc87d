// qv's conventional memory below 1 MB: allocate_low and free_low over the
// extender's paragraph allocator, with the table of the blocks handed out
// ({real-mode segment, selector} pairs; a pair whose segment is 0 is free and
// is reused first). Each operation borrows its argument and returns a new
// result.
#pragma once

#include <cstdint>

#include "runtime/object.h"

struct low_block_pair {
    uint16_t segment;
    uint16_t selector;
};
extern low_block_pair* low_memory_table;  // from the allocator; room for 10 at first, doubling
extern int32_t low_block_count;
extern int32_t low_block_room;

constexpr int32_t FIRST_LOW_BLOCK_ROOM = 10;
// Counts from here up, and negative counts, are refused: no block of conventional memory can hold them.
constexpr double ALLOCATE_LOW_LIMIT = 0x100000;

// The start of a run: no block recorded.
void reset_low_memory_table();

// MOP_ALLOCATE_LOW: the linear address of a block of count / 16 + 2 paragraphs,
// or 0 when the count is negative or 1 MB or more, or the memory is refused.
// A sequence is fatal "allocate_low: an integer was expected, not a sequence".
object allocate_low_dos(object count);
// MOP_FREE_LOW: frees the block allocate_low gave at that address; any other
// address (0, not a multiple of 16, a freed block) changes nothing. 1.
object free_low_dos(object address);

void record_low_block(uint16_t segment, uint16_t selector);
// The selector of the first pair with that segment, which becomes free; -1
// when no pair has it.
int32_t take_low_block(uint16_t segment);
