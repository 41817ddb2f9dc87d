#include "runtime/host/region.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/host/region_heap.h"

namespace {

// Start 64 MB-aligned and end below 2 GB, where an address survives being passed
// as a signed 32-bit C integer and which is also application memory under
// AddressSanitizer.
constexpr uintptr_t REGION_START = 0x10000000;        // 256 MB
constexpr size_t REGION_MAX_SIZE = 0x60000000;        // up to 1.5 GB
constexpr size_t REGION_MIN_SIZE = 0x04000000;        // 64 MB
constexpr size_t SMALL_PAGE_PART = 0x01000000;        // 16 MB at each end
constexpr uintptr_t PAGE_SIZE = 4096;

region_heap value_heap;
uintptr_t region_lo = 0, region_hi = 0;  // region_hi is 0 until the region is reserved

// Large pages where the kernel offers them, but for the first and the last
// megabytes: a program that builds big sequences touches fresh memory with
// every growth, and with small pages each 4 KB of it costs a page fault; a
// small program stays near the ends of the region (the heap lays its blocks
// out from the start and its cells from the end), where a large page would be
// zeroed whole for its first allocation. A refusal changes nothing.
void ask_for_large_pages(uintptr_t lo, uintptr_t hi) {
    uintptr_t from = lo > region_lo + SMALL_PAGE_PART ? lo : region_lo + SMALL_PAGE_PART;
    uintptr_t to = hi < region_hi - SMALL_PAGE_PART ? hi : region_hi - SMALL_PAGE_PART;
    if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

bool try_reserve(uintptr_t start, size_t size) {
    void* p = mmap(reinterpret_cast<void*>(start), size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return false;
    if (reinterpret_cast<uintptr_t>(p) != start) {  // old kernels ignore the flag
        munmap(p, size);
        return false;
    }
    value_heap.start(p, size, SMALL_PAGE_PART);  // large blocks on large pages
    region_lo = start;
    region_hi = start + size;
    ask_for_large_pages(region_lo, region_hi);
    return true;
}

// ---- refused requests -----------------------------------------------------------------
bool refusals_armed = false;
int64_t requests_made = 0;
int64_t first_refused = 0;
int64_t refusals_left = 0;  // negative: no end

[[gnu::noinline]] bool refuse_this_request() {
    ++requests_made;
    if (requests_made < first_refused || refusals_left == 0) return false;
    if (refusals_left > 0) --refusals_left;
    return true;
}

inline bool refused() { return __builtin_expect(refusals_armed, false) && refuse_this_request(); }

// ---- the pages of large blocks ------------------------------------------------------------
uintptr_t page_up(uintptr_t a) { return (a + PAGE_SIZE - 1) & ~(PAGE_SIZE - 1); }
uintptr_t page_down(uintptr_t a) { return a & ~(PAGE_SIZE - 1); }

// The whole pages of block p (usable size s) past its first page: the heap
// writes its own links into the first words of a free block, so that page
// stays where it is.
struct page_span {
    uintptr_t lo, hi;
    size_t bytes() const { return hi > lo ? hi - lo : 0; }
};
page_span inner_pages(const void* p, size_t s) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return {page_up(a + 1), page_down(a + s)};
}

// A freed large block's pages go back to the system; the heap gets them back as
// zero pages when it hands the memory out again.
void give_back_pages(const void* p, size_t s) {
    page_span span = inner_pages(p, s);
    if (span.bytes() > 0) madvise(reinterpret_cast<void*>(span.lo), span.bytes(), MADV_DONTNEED);
}

// ---- warm blocks ----------------------------------------------------------------------------
// The last few large blocks freed with their pages in memory, still allocated
// as far as the heap knows: a program that makes and drops a big sequence over
// and over takes the same memory again instead of having the system zero fresh
// pages each time. Bounded in count and bytes; the oldest gives its pages back
// first, and all do before a request is refused for want of room.
constexpr int WARM_MAX_BLOCKS = 8;
constexpr size_t WARM_MAX_BYTES = size_t{16} << 20;

struct warm_block {
    void* p;
    size_t size;
};
warm_block warm[WARM_MAX_BLOCKS];  // oldest first
int warm_count = 0;
size_t warm_bytes = 0;

void forget_warm(int i) {
    warm_bytes -= warm[i].size;
    for (int k = i + 1; k < warm_count; ++k) warm[k - 1] = warm[k];
    --warm_count;
}

void cool_oldest() {
    give_back_pages(warm[0].p, warm[0].size);
    value_heap.free(warm[0].p);
    forget_warm(0);
}

void cool_all() {
    while (warm_count > 0) cool_oldest();
}

// The smallest warm block of n to 2n bytes, the newest of equals, taken out of
// the list; nullptr when none fits.
void* take_warm(size_t n) {
    int best = -1;
    for (int i = 0; i < warm_count; ++i) {
        size_t s = warm[i].size;
        if (s >= n && s / 2 <= n && (best < 0 || s <= warm[best].size)) best = i;
    }
    if (best < 0) return nullptr;
    void* p = warm[best].p;
    forget_warm(best);
    return p;
}

void keep_warm(void* p, size_t s) {
    if (s > WARM_MAX_BYTES) {
        give_back_pages(p, s);
        value_heap.free(p);
        return;
    }
    while (warm_count == WARM_MAX_BLOCKS || warm_bytes + s > WARM_MAX_BYTES) cool_oldest();
    warm[warm_count++] = {p, s};
    warm_bytes += s;
}

// A block from the heap: a warm one when one fits (from half the large size
// on, which the heap may already round up to a large block); when the heap has
// no room, the warm blocks are given back first.
void* heap_malloc(size_t n) {
    if (n >= LARGE_HEAP_BLOCK / 2 && warm_count > 0)
        if (void* p = take_warm(n)) return p;
    void* p = value_heap.alloc(n);
    if (!p && warm_count > 0) {
        cool_all();
        p = value_heap.alloc(n);
    }
    return p;
}

// ---- moving large blocks ------------------------------------------------------------------
// Fresh zero pages at [lo, hi), after the pages there were moved away: the
// region stays one mapped range. False when the kernel refuses.
bool refill(uintptr_t lo, uintptr_t hi) {
    void* p = mmap(reinterpret_cast<void*>(lo), hi - lo, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (p == MAP_FAILED) return false;
    ask_for_large_pages(lo, hi);
    return true;
}

// Moves the pages of [lo, hi) by `shift` bytes onto pages of another block:
// the kernel hands them over, nothing is copied and the memory is never held
// twice. Older kernels move only within one mapping, and earlier moves split
// the region into several: such a range is moved in halves, and pieces of a
// few pages, or any the kernel will not move, are copied. True when pages
// moved.
constexpr size_t FEWEST_PAGES_MOVED = 16 * PAGE_SIZE;

bool move_pages(uintptr_t lo, uintptr_t hi, uintptr_t shift) {
    size_t n = hi - lo;
    void* to = reinterpret_cast<void*>(lo + shift);  // shift modulo 2^64: to may lie below
    if (mremap(reinterpret_cast<void*>(lo), n, n, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED)
        return true;
    if (errno != EFAULT || n < 2 * FEWEST_PAGES_MOVED) {
        std::memcpy(to, reinterpret_cast<void*>(lo), n);
        return false;
    }
    uintptr_t middle = page_down(lo + n / 2);
    bool low_moved = move_pages(lo, middle, shift);
    bool high_moved = move_pages(middle, hi, shift);
    return low_moved || high_moved;
}

enum class carried { copied, moved, source_lost };

// Puts the n bytes of block `from` into block `to` (no overlap): the whole
// pages past the first by moving them when both blocks lie at the same place
// within a page, the rest by copying. The moved pages are replaced by fresh
// ones; only when that fails (the kernel out of mappings) is the source lost:
// it must never be used or freed again.
carried carry_contents(void* to, const void* from, size_t n) {
    uintptr_t src = reinterpret_cast<uintptr_t>(from);
    uintptr_t dst = reinterpret_cast<uintptr_t>(to);
    page_span span = inner_pages(from, n);
    if (((src ^ dst) & (PAGE_SIZE - 1)) != 0 || span.bytes() < FEWEST_PAGES_MOVED) {
        std::memcpy(to, from, n);
        return carried::copied;
    }
    uintptr_t shift = dst - src;
    std::memcpy(to, from, span.lo - src);
    std::memcpy(reinterpret_cast<void*>(span.hi + shift), reinterpret_cast<void*>(span.hi),
                src + n - span.hi);
    if (!move_pages(span.lo, span.hi, shift)) return carried::copied;
    return refill(span.lo, span.hi) ? carried::moved : carried::source_lost;
}

// A large block p of s bytes moved to a new one of n > s bytes; p freed.
// Into a warm block, whose pages are in memory already, a copy costs less than
// fresh pages would; into fresh memory the pages move. nullptr when the region
// has no room (p kept).
void* move_large_block(void* p, size_t s, size_t n) {
    if (void* q = take_warm(n)) {
        std::memcpy(q, p, s);
        keep_warm(p, s);
        return q;
    }
    void* q = heap_malloc(n);
    if (!q) return nullptr;
    switch (carry_contents(q, p, s)) {
        case carried::copied: keep_warm(p, s); break;
        case carried::moved: value_heap.free(p); break;  // its pages are fresh already
        case carried::source_lost: break;
    }
    return q;
}

}  // namespace

void host_heap_init() {
    if (region_hi != 0) return;
    for (size_t size = REGION_MAX_SIZE; size >= REGION_MIN_SIZE; size /= 2) {
        // Slide the start upwards (64 MB steps) when something already sits there.
        for (uintptr_t start = REGION_START; start + size <= 0x80000000u; start += REGION_MIN_SIZE)
            if (try_reserve(start, size)) return;
    }
    std::fputs("cannot reserve the value region below 2 GB\n", stderr);
    std::exit(1);
}

namespace {
// The region is reserved when the program is loaded, before anything else
// runs: the C library's heap takes the memory just past the program (within
// the gigabyte above it, where the region goes) at its first use.
[[gnu::constructor(101)]] void reserve_region_at_load() { host_heap_init(); }
}  // namespace

void* host_heap_alloc(size_t n) {
    if (refused()) return nullptr;
    return heap_malloc(n ? n : 1);
}

void host_heap_free(void* p) {
    size_t s = value_heap.usable(p);
    if (s >= LARGE_HEAP_BLOCK)
        keep_warm(p, s);
    else
        value_heap.free(p);
}

size_t host_heap_size(const void* p) { return value_heap.usable(p); }

void* host_heap_realloc(void* p, size_t n) {
    if (refused()) return nullptr;
    size_t s = value_heap.usable(p);
    if (s < LARGE_HEAP_BLOCK) return value_heap.realloc(p, n ? n : 1);
    // A large block never moves to shrink: the allocator asks for less than a
    // block holds while a sequence grows into room it was given earlier. It
    // grows in place when the heap has the room after it.
    if (n <= s) return p;
    if (void* q = value_heap.expand(p, n)) return q;
    return move_large_block(p, s, n);
}

void* host_heap_expand(void* p, size_t n) {
    if (refused()) return nullptr;
    return value_heap.expand(p, n);
}

size_t host_heap_capacity() { return region_hi - region_lo; }

bool host_heap_owns(const void* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= region_lo && a < region_hi;
}

void host_heap_give_back_warm() { cool_all(); }

void refuse_heap_requests(int64_t first, int64_t count) {
    refusals_armed = true;
    first_refused = first;
    refusals_left = count;
}

int64_t heap_requests_made() { return requests_made; }
