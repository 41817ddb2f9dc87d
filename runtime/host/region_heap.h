// The heap of the value region (runtime/host/region.h): it serves its blocks
// from one range of memory it is given at start-up and from nothing else.
//
// Two parts share the range. Cells (blocks of at most 16 bytes: the double
// cells, above all) have no header: they are slots of 16 bytes in the cell
// area, which grows downwards from the top of the range in steps, and a freed
// cell goes on a list of free cells. Every other block is a chunk with an
// 8-byte header (its size and two flags) before it; chunks are laid out
// upwards from the bottom of the range, a freed chunk merges with the free
// chunks beside it and waits in a bin of its size, and the untouched memory
// between the last chunk and the cell area (the top) serves what no bin can.
// A block is found to be a cell by its address alone, so a cell costs no more
// than its 16 bytes.
//
// Every block is 16-byte aligned, and one of a megabyte or more starts on a
// page; sizes and addresses fit 32 bits, since the range lies below 2 GB. Memory is touched only where blocks are handed out,
// in order from the ends of the range, so a small program touches few pages.
#pragma once

#include <cstddef>
#include <cstdint>

class region_heap {
public:
    // The heap takes [memory, memory + size) as its range (memory 16-byte
    // aligned, size below 2 GB); the blocks of an earlier start are forgotten.
    // Blocks of a megabyte or more that come from the top lie at least
    // large_from bytes above the start, so that the smaller blocks below them
    // keep to the first pages.
    void start(void* memory, size_t size, size_t large_from = 0);

    void* alloc(size_t n);                 // nullptr when the range has no room
    void free(void* p);                    // p from this heap, or nullptr
    size_t usable(const void* p) const;    // at least what p was asked for
    void* expand(void* p, size_t n);       // in place: p, or nullptr when it cannot
    void* realloc(void* p, size_t n);      // may move; nullptr on failure (p kept)

    // The bytes between the chunks and the cell area that nothing has used yet.
    size_t untouched() const;
    // For tests: the first fault found in the chunks, the bins or the top, or
    // nullptr when everything is as it must be.
    const char* fault() const;

    static constexpr uint32_t BIN_COUNT = 128 + 4 * 21;  // runtime/host/region_heap.cpp
    static constexpr uint32_t MAP_WORDS = (BIN_COUNT + 63) / 64;

private:
    uintptr_t address_of(uint32_t offset) const { return base + offset; }
    uint32_t offset_of(uintptr_t c) const { return static_cast<uint32_t>(c - base); }
    bool is_cell(uintptr_t a) const { return a >= cell_floor; }
    void bin_insert(uintptr_t c, uint32_t size);
    void bin_unlink(uintptr_t c, uint32_t size);
    uint32_t first_bin_from(uint32_t i) const;
    void make_free(uintptr_t c, uint32_t size);
    void give_back_tail(uintptr_t c, uint32_t have, uint32_t want);
    void* hand_out(uintptr_t c, uint32_t have, uint32_t want);
    void* carve_top(uint32_t want);
    void* chunk_alloc(size_t n);
    void* page_aligned_alloc(size_t n);
    void chunk_free(uintptr_t c);
    bool grow_chunk(uintptr_t c, uint32_t want);
    void* cell_alloc();
    void cell_free(void* p);

    uintptr_t base = 0;          // the range's start
    uintptr_t top = 0;           // where the chunks end: the top, untouched, runs to cell_floor
    uintptr_t cell_floor = 0;    // the cell area's lowest address; it runs to the range's end
    uintptr_t cell_next = 0;     // the next fresh cell of the cell area's lowest step
    uintptr_t cell_end = 0;      // the end of that step
    uintptr_t large_floor = 0;   // the lowest chunk of a large block carved from the top
    void* free_cells = nullptr;  // each free cell's first word links to the next
    uint32_t bins[BIN_COUNT] = {};
    uint64_t bin_map[MAP_WORDS] = {};  // bit i: bin i holds a chunk
};
