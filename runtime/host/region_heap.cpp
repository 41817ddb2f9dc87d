#include "runtime/host/region_heap.h"

#include <cstdint>
#include <cstring>

namespace {

// ---- chunks -----------------------------------------------------------------------------
// A chunk at address c (8 modulo 16) begins with two words: the size of the
// chunk below it, valid only while that one is free (its footer), and its own
// size, a multiple of 16, with two flags. Its block starts at c + 8. A free
// chunk keeps the offsets (from the range's start) of the next and previous
// chunks of its bin in its block's first two words; offset 0 is no chunk.
struct chunk {
    uint32_t below_size;
    uint32_t head;
    uint32_t next, prev;  // while free
};

constexpr uint32_t IN_USE = 1;
constexpr uint32_t BELOW_IN_USE = 2;  // the chunk below is in use (or there is none)
constexpr uint32_t FLAGS = IN_USE | BELOW_IN_USE;
constexpr uint32_t HEADER = 8;
constexpr uint32_t MIN_CHUNK = 16;
// A request this large never fits: sizes stay well inside 32 bits.
constexpr size_t MOST_REQUESTED = 0x7FFF0000;

// Blocks of a megabyte or more start on a page of their own, so that the
// region can move the pages of one to another instead of copying them.
constexpr size_t PAGE = 4096;
constexpr size_t PAGE_ALIGNED_FROM = size_t{1} << 20;

constexpr size_t CELL = 16;
constexpr size_t CELL_STEP = 64 * 1024;  // the cell area grows by this much at a time

// Bins: one per chunk size below SMALL_LIMIT, then four per power of two.
constexpr uint32_t SMALL_LIMIT = 2048;
constexpr uint32_t BIN_COUNT = region_heap::BIN_COUNT;
constexpr uint32_t MAP_WORDS = region_heap::MAP_WORDS;
constexpr int MOST_LOOKED_AT = 32;  // chunks of a large bin looked at for a fit
static_assert(BIN_COUNT == 128 + 4 * 21, "bins up to chunks of 2^31 bytes");


inline chunk* at(uintptr_t c) { return reinterpret_cast<chunk*>(c); }
inline uint32_t size_of(uintptr_t c) { return at(c)->head & ~FLAGS; }
inline uintptr_t chunk_of(const void* p) { return reinterpret_cast<uintptr_t>(p) - HEADER; }
inline void* block_of(uintptr_t c) { return reinterpret_cast<void*>(c + HEADER); }

// The chunk size that holds an n-byte block (n at most MOST_REQUESTED).
inline uint32_t chunk_size_for(size_t n) {
    return static_cast<uint32_t>((n + HEADER + 15) & ~size_t{15});
}

// ---- bins -------------------------------------------------------------------------------
inline uint32_t bin_index(uint32_t size) {
    if (size < SMALL_LIMIT) return size / 16;
    const int log = 31 - __builtin_clz(size);
    return 128 + 4 * static_cast<uint32_t>(log - 11) + ((size >> (log - 2)) & 3);
}

}  // namespace

void region_heap::bin_insert(uintptr_t c, uint32_t size) {
    const uint32_t i = bin_index(size);
    chunk* k = at(c);
    k->prev = 0;
    k->next = bins[i];
    if (k->next) at(address_of(k->next))->prev = offset_of(c);
    bins[i] = offset_of(c);
    bin_map[i / 64] |= uint64_t{1} << (i % 64);
}

void region_heap::bin_unlink(uintptr_t c, uint32_t size) {
    const uint32_t i = bin_index(size);
    const chunk* k = at(c);
    if (k->prev)
        at(address_of(k->prev))->next = k->next;
    else
        bins[i] = k->next;
    if (k->next) at(address_of(k->next))->prev = k->prev;
    if (!bins[i]) bin_map[i / 64] &= ~(uint64_t{1} << (i % 64));
}

// The first bin from i on that holds a chunk, or BIN_COUNT.
uint32_t region_heap::first_bin_from(uint32_t i) const {
    for (uint32_t w = i / 64; w < MAP_WORDS; ++w) {
        uint64_t bits = bin_map[w];
        if (w == i / 64) bits &= ~uint64_t{0} << (i % 64);
        if (bits) return w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
    }
    return BIN_COUNT;
}

// ---- chunk states -----------------------------------------------------------------------
// No two free chunks lie side by side, and no free chunk lies just below the
// top: a freed chunk merges with its free neighbours and with the top. So the
// chunk below a free chunk is in use, and the chunk above one is a real chunk.

// c becomes a free chunk of `size` bytes in its bin; the chunk above it learns so.
void region_heap::make_free(uintptr_t c, uint32_t size) {
    at(c)->head = size | BELOW_IN_USE;
    const uintptr_t above = c + size;
    at(above)->below_size = size;
    at(above)->head &= ~BELOW_IN_USE;
    bin_insert(c, size);
}

// The chunk c, in use, takes `size` bytes, keeping its flag for the chunk below.
inline void set_in_use(uintptr_t c, uint32_t size) { at(c)->head = size | IN_USE | (at(c)->head & BELOW_IN_USE); }

// The in-use chunk c of `have` bytes keeps `want` of them: the rest, when it
// can be a chunk, is freed (and merges with what lies above it).
void region_heap::give_back_tail(uintptr_t c, uint32_t have, uint32_t want) {
    const uint32_t rest = have - want;
    if (rest < MIN_CHUNK) return;
    set_in_use(c, want);
    const uintptr_t r = c + want;
    at(r)->head = rest | IN_USE | BELOW_IN_USE;
    chunk_free(r);
}

// A free chunk c of `have` bytes, out of its bin, handed out for `want`.
void* region_heap::hand_out(uintptr_t c, uint32_t have, uint32_t want) {
    at(c)->head = have | IN_USE | BELOW_IN_USE;
    at(c + have)->head |= BELOW_IN_USE;
    give_back_tail(c, have, want);
    return block_of(c);
}

void* region_heap::carve_top(uint32_t want) {
    if (cell_floor - top < want) return nullptr;
    const uintptr_t c = top;
    at(c)->head = want | IN_USE | BELOW_IN_USE;
    top = c + want;
    return block_of(c);
}

void* region_heap::chunk_alloc(size_t n) {
    if (n > MOST_REQUESTED) return nullptr;
    const uint32_t want = chunk_size_for(n);
    uint32_t i = bin_index(want);
    if (want < SMALL_LIMIT) {
        if (bins[i]) {
            const uintptr_t c = address_of(bins[i]);
            bin_unlink(c, want);
            return hand_out(c, want, want);
        }
    } else {
        // The chunks of a large bin differ in size: the first that fits among
        // the first few, so that a bin of many small chunks costs no long walk.
        int looked = 0;
        for (uint32_t o = bins[i]; o != 0 && looked < MOST_LOOKED_AT; o = at(address_of(o))->next, ++looked) {
            const uintptr_t c = address_of(o);
            const uint32_t have = size_of(c);
            if (have >= want) {
                bin_unlink(c, have);
                return hand_out(c, have, want);
            }
        }
    }
    // Every chunk of a higher bin is larger than the request.
    i = first_bin_from(i + 1);
    if (i < BIN_COUNT) {
        const uintptr_t c = address_of(bins[i]);
        const uint32_t have = size_of(c);
        bin_unlink(c, have);
        return hand_out(c, have, want);
    }
    return carve_top(want);
}

void* region_heap::page_aligned_alloc(size_t n) {
    if (n > MOST_REQUESTED - PAGE) return nullptr;
    // Below large_floor the top is stepped over for now: a chunk there, held
    // while the block is found, is freed after it (it rejoins the top when
    // the block did not come from there).
    uintptr_t gap = 0;
    if (top + MIN_CHUNK <= large_floor && large_floor < cell_floor) {
        gap = top;
        at(gap)->head = static_cast<uint32_t>(large_floor - gap) | IN_USE | BELOW_IN_USE;
        top = large_floor;
    }
    void* p = chunk_alloc(n + PAGE + MIN_CHUNK);
    if (gap) {
        chunk_free(gap);
        // Nearly full: the memory stepped over may be all the room there is.
        if (!p) p = chunk_alloc(n + PAGE + MIN_CHUNK);
    }
    if (!p) return nullptr;
    uintptr_t c = chunk_of(p);
    const uint32_t have = size_of(c);
    uintptr_t pad = ((reinterpret_cast<uintptr_t>(p) + PAGE - 1) & ~(PAGE - 1)) - reinterpret_cast<uintptr_t>(p);
    if (pad != 0 && pad < MIN_CHUNK) pad += PAGE;
    if (pad != 0) {
        // The chunk splits at the page: the part below it is freed.
        const uint32_t front = static_cast<uint32_t>(pad);
        at(c + front)->head = (have - front) | IN_USE | BELOW_IN_USE;
        set_in_use(c, front);
        chunk_free(c);
        c += front;
    }
    give_back_tail(c, size_of(c), chunk_size_for(n));
    return block_of(c);
}

void region_heap::chunk_free(uintptr_t c) {
    uint32_t size = size_of(c);
    if (!(at(c)->head & BELOW_IN_USE)) {
        const uint32_t below = at(c)->below_size;
        c -= below;
        bin_unlink(c, below);
        size += below;
    }
    const uintptr_t above = c + size;
    if (above == top) {
        top = c;
        return;
    }
    const uint32_t above_head = at(above)->head;
    if (!(above_head & IN_USE)) {
        const uint32_t above_size = above_head & ~FLAGS;
        bin_unlink(above, above_size);
        size += above_size;
    }
    make_free(c, size);
}

// The in-use chunk c grows to `want` bytes into the top or the free chunk
// above it; false (nothing changed) when they have too little room.
bool region_heap::grow_chunk(uintptr_t c, uint32_t want) {
    const uint32_t have = size_of(c);
    const uintptr_t above = c + have;
    if (above == top) {
        if (cell_floor - c < want) return false;
        set_in_use(c, want);
        top = c + want;
        return true;
    }
    const uint32_t above_head = at(above)->head;
    if (above_head & IN_USE) return false;
    const uint32_t above_size = above_head & ~FLAGS;
    if (have + above_size < want) return false;
    bin_unlink(above, above_size);
    const uint32_t total = have + above_size;
    set_in_use(c, total);
    at(c + total)->head |= BELOW_IN_USE;
    give_back_tail(c, total, want);
    return true;
}

// ---- cells ------------------------------------------------------------------------------
void* region_heap::cell_alloc() {
    if (void* p = free_cells) {
        free_cells = *static_cast<void**>(p);
        return p;
    }
    if (cell_next == cell_end) {
        if (cell_floor - top < CELL_STEP) return nullptr;  // a chunk serves it
        cell_end = cell_floor;
        cell_floor -= CELL_STEP;
        cell_next = cell_floor;
    }
    void* p = reinterpret_cast<void*>(cell_next);
    cell_next += CELL;
    return p;
}

void region_heap::cell_free(void* p) {
    *static_cast<void**>(p) = free_cells;
    free_cells = p;
}

void region_heap::start(void* memory, size_t size, size_t large_from) {
    *this = region_heap{};
    base = reinterpret_cast<uintptr_t>(memory);
    large_floor = base + (large_from < size ? large_from & ~size_t{15} : 0) + HEADER;
    top = base + HEADER;  // the first block 16-byte aligned
    cell_floor = cell_next = cell_end = base + (size & ~size_t{15});
}

void* region_heap::alloc(size_t n) {
    if (n <= CELL)
        if (void* p = cell_alloc()) return p;
    return n < PAGE_ALIGNED_FROM ? chunk_alloc(n) : page_aligned_alloc(n);
}

void region_heap::free(void* p) {
    if (!p) return;
    if (is_cell(reinterpret_cast<uintptr_t>(p)))
        cell_free(p);
    else
        chunk_free(chunk_of(p));
}

size_t region_heap::usable(const void* p) const {
    if (is_cell(reinterpret_cast<uintptr_t>(p))) return CELL;
    return size_of(chunk_of(p)) - HEADER;
}

void* region_heap::expand(void* p, size_t n) {
    if (is_cell(reinterpret_cast<uintptr_t>(p))) return n <= CELL ? p : nullptr;
    if (n > MOST_REQUESTED) return nullptr;
    const uintptr_t c = chunk_of(p);
    const uint32_t want = chunk_size_for(n);
    if (size_of(c) >= want || grow_chunk(c, want)) return p;
    return nullptr;
}

// A chunk that shrinks gives back its tail when that is at least a quarter of
// it; a cell stays a cell.
void* region_heap::realloc(void* p, size_t n) {
    if (!p) return alloc(n);
    const size_t held = usable(p);
    if (n <= held) {
        if (!is_cell(reinterpret_cast<uintptr_t>(p))) {
            const uintptr_t c = chunk_of(p);
            const uint32_t have = size_of(c), want = chunk_size_for(n);
            if (have - want >= have / 4) give_back_tail(c, have, want);
        }
        return p;
    }
    if (expand(p, n)) return p;
    void* q = alloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, held);
    free(p);
    return q;
}

size_t region_heap::untouched() const { return cell_floor - top; }

const char* region_heap::fault() const {
    size_t free_chunks = 0;
    bool below_in_use = true;
    for (uintptr_t c = base + HEADER; c < top;) {
        const uint32_t size = size_of(c), head = at(c)->head;
        if (size < MIN_CHUNK || size % 16 != 0 || size > top - c) return "a chunk of a bad size";
        if (((head & BELOW_IN_USE) != 0) != below_in_use) return "a wrong flag for the chunk below";
        const bool in_use = (head & IN_USE) != 0;
        if (!in_use) {
            if (!below_in_use) return "two free chunks side by side";
            if (c + size == top) return "a free chunk below the top";
            if (at(c + size)->below_size != size) return "a free chunk without its footer";
            ++free_chunks;
        }
        below_in_use = in_use;
        c += size;
    }
    size_t binned = 0;
    for (uint32_t i = 0; i < BIN_COUNT; ++i) {
        const bool marked = (bin_map[i / 64] >> (i % 64)) & 1;
        if (marked != (bins[i] != 0)) return "a bin map bit that is wrong";
        uint32_t previous = 0;
        for (uint32_t o = bins[i]; o != 0; o = at(address_of(o))->next) {
            const uintptr_t c = address_of(o);
            if (c < base + HEADER || c >= top) return "a bin entry outside the chunks";
            if (at(c)->head & IN_USE) return "a chunk in use in a bin";
            if (bin_index(size_of(c)) != i) return "a chunk in the wrong bin";
            if (at(c)->prev != previous) return "a broken bin link";
            previous = o;
            if (++binned > free_chunks) return "a bin that holds more than the free chunks";
        }
    }
    if (binned != free_chunks) return "a free chunk in no bin";
    if (top > cell_floor || cell_next > cell_end) return "the top and the cell area overlap";
    return nullptr;
}
