/*
 * Hands out conventional memory first fit from a list of blocks kept in segment order, and pairs
 * each block with a selector from a fixed pool. Free memory is not recorded: it is the gaps
 * between neighbouring blocks, so freed neighbours merge by themselves. The list and the pool
 * change together, in allocation, freeing and reset.
 */
#include "dos/pc_extender.h"

#include <algorithm>
#include <vector>

namespace {

// Selectors of conventional blocks: local-descriptor selectors of privilege 3,
// one after the other.
constexpr uint16_t FIRST_BLOCK_SELECTOR = 0x0107;
constexpr uint16_t SELECTOR_STEP = 8;
// 0xFFFF - 0x0107 is 0xFEF8, and divided by 8 plus one that makes 8160 selectors. The last is
// 0xFFFF itself, so the cast in take_selector cannot wrap.
constexpr uint32_t SELECTOR_COUNT = (0xFFFFu - FIRST_BLOCK_SELECTOR) / SELECTOR_STEP + 1;
constexpr uint32_t MOST_PARAGRAPHS = 0xFFFF;

struct conventional_block {
    uint32_t segment;
    uint32_t paragraphs;
    uint16_t selector;
};

// Sorted by segment.
std::vector<conventional_block> blocks;
std::vector<bool> selector_used(SELECTOR_COUNT, false);

bool take_selector(uint16_t* selector) {
    auto free_one = std::find(selector_used.begin(), selector_used.end(), false);
    if (free_one == selector_used.end()) return false;
    *free_one = true;
    auto k = static_cast<uint32_t>(free_one - selector_used.begin());
    *selector = static_cast<uint16_t>(FIRST_BLOCK_SELECTOR + SELECTOR_STEP * k);
    return true;
}

void give_back_selector(uint16_t selector) {
    selector_used[static_cast<size_t>((selector - FIRST_BLOCK_SELECTOR) / SELECTOR_STEP)] = false;
}

// The first free run of at least `paragraphs`: its place in `blocks` and its
// segment; false when there is none.
bool first_fit(uint32_t paragraphs, size_t* place, uint32_t* segment) {
    uint32_t free_from = CONVENTIONAL_FIRST_SEGMENT;
    for (size_t i = 0; i <= blocks.size(); ++i) {
        // The extra pass after the last block measures the gap up to the end segment. The unsigned
        // subtraction relies on sorted blocks that do not overlap: with 0x20 paragraphs taken at
        // 0x1000, the first gap is 0 and the next starts at 0x1020.
        uint32_t free_to = i < blocks.size() ? blocks[i].segment : CONVENTIONAL_END_SEGMENT;
        if (free_to - free_from >= paragraphs) {
            *place = i;
            *segment = free_from;
            return true;
        }
        if (i < blocks.size()) free_from = blocks[i].segment + blocks[i].paragraphs;
    }
    return false;
}

}  // namespace

void reset_extender() {
    blocks.clear();
    selector_used.assign(SELECTOR_COUNT, false);
}

bool lock_linear_region(uint32_t address, uint32_t length) {
    // The sum is made in 64 bits because it would wrap in 32: address 0xFFFFF000 with length
    // 0x1000 reaches exactly 0x100000000 and passes, one byte more fails.
    return length != 0 && static_cast<uint64_t>(address) + length <= 0x100000000ULL;
}

bool allocate_conventional(uint32_t paragraphs, uint16_t* segment, uint16_t* selector) {
    if (paragraphs == 0 || paragraphs > MOST_PARAGRAPHS) return false;
    size_t place;
    uint32_t at;
    // The selector is taken last, so a request that finds no room leaves none marked as used.
    if (!first_fit(paragraphs, &place, &at) || !take_selector(selector)) return false;
    // Inserting at the gap's own index keeps the list sorted without a sort.
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(place), {at, paragraphs, *selector});
    *segment = static_cast<uint16_t>(at);
    return true;
}

bool free_conventional(uint16_t selector) {
    auto it = std::find_if(blocks.begin(), blocks.end(),
                           [selector](const conventional_block& b) { return b.selector == selector; });
    if (it == blocks.end()) return false;
    give_back_selector(selector);
    blocks.erase(it);
    return true;
}

bool conventional_block_holding(uint32_t linear, uint32_t* start, uint32_t* size) {
    for (const conventional_block& b : blocks) {
        uint32_t first = b.segment * PARAGRAPH_BYTES, bytes = b.paragraphs * PARAGRAPH_BYTES;
        if (linear >= first && linear - first < bytes) {
            *start = first;
            *size = bytes;
            return true;
        }
    }
    return false;
}

uint32_t largest_conventional_run() {
    uint32_t largest = 0, free_from = CONVENTIONAL_FIRST_SEGMENT;
    for (const conventional_block& b : blocks) {
        largest = std::max(largest, b.segment - free_from);
        free_from = b.segment + b.paragraphs;
    }
    // The run after the last block counts too; with no blocks it is the whole 0x9000 paragraphs.
    return std::max(largest, CONVENTIONAL_END_SEGMENT - free_from);
}

void simulate_real_mode_interrupt(uint8_t n, real_mode_registers* regs) { serve_real_mode_interrupt(n, regs); }
