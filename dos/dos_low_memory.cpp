/*
 * Hands out blocks of conventional memory and remembers how to free them. The caller gets only a
 * linear address, while freeing needs the selector, so allocation records a segment and selector
 * pair and freeing looks it up by segment. Freed slots stay in the table, and low_block_count
 * includes them.
 */
#include "dos/dos_low_memory.h"

#include "dos/pc_extender.h"
#include "runtime/allocator.h"

low_block_pair* low_memory_table = nullptr;
int32_t low_block_count = 0;
int32_t low_block_room = 0;

namespace {

low_block_pair* resized_table(int32_t room) {
    size_t bytes = static_cast<size_t>(room) * sizeof(low_block_pair);
    return static_cast<low_block_pair*>(low_memory_table ? resize_block(low_memory_table, bytes) : alloc_block(bytes));
}

}  // namespace

// Frees the table alone; the conventional blocks it listed are not released here.
void reset_low_memory_table() {
    if (low_memory_table) free_block(low_memory_table);
    low_memory_table = nullptr;
    low_block_count = 0;
    low_block_room = 0;
}

void record_low_block(uint16_t segment, uint16_t selector) {
    for (int32_t i = 0; i < low_block_count; ++i) {
        if (low_memory_table[i].segment == 0) {
            low_memory_table[i] = {segment, selector};
            return;
        }
    }
    if (low_block_count == low_block_room) {
        // The room goes 10, 20, 40, and grows only when no freed slot was found above.
        int32_t room = low_block_room == 0 ? FIRST_LOW_BLOCK_ROOM : 2 * low_block_room;
        low_memory_table = resized_table(room);
        low_block_room = room;
    }
    low_memory_table[low_block_count++] = {segment, selector};
}

int32_t take_low_block(uint16_t segment) {
    for (int32_t i = 0; i < low_block_count; ++i) {
        if (low_memory_table[i].segment == segment) {
            low_memory_table[i].segment = 0;
            return low_memory_table[i].selector;
        }
    }
    return -1;
}

object allocate_low_dos(object count) {
    if (is_sequence(count)) to_c_integer("allocate_low", count);  // fatal
    double n = atom_value(count);
    if (!(n >= 0.0 && n < ALLOCATE_LOW_LIMIT)) return 0;  // NaN too
    // A count of 100 gives 100 / 16 + 2 = 8 paragraphs, or 128 bytes.
    uint32_t paragraphs = static_cast<uint32_t>(n) / PARAGRAPH_BYTES + 2;
    uint16_t segment, selector;
    if (!allocate_conventional(paragraphs, &segment, &selector)) return 0;
    record_low_block(segment, selector);
    return static_cast<object>(segment) * static_cast<object>(PARAGRAPH_BYTES);
}

object free_low_dos(object address) {
    int64_t a = to_integer(address);
    // Address 0 must stop here, since segment 0 would match a freed pair and yield its old
    // selector.
    if (a <= 0 || a % PARAGRAPH_BYTES != 0 || a / PARAGRAPH_BYTES > 0xFFFF) return 1;
    int32_t selector = take_low_block(static_cast<uint16_t>(a / PARAGRAPH_BYTES));
    if (selector >= 0) free_conventional(static_cast<uint16_t>(selector));
    return 1;
}
