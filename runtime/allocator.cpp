#include "runtime/allocator.h"

#include <cstring>

#include "runtime/fatal.h"
#include "runtime/host/region.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/startup.h"

size_pool size_pools[POOL_COUNT];
uint8_t pool_index[129];
void* double_free_list = nullptr;
int32_t cached_count = 0;
int give_back_allowed = 0;
int32_t align_pad = 0;
void* call_back_cells[10];

namespace {

// Blocks and cells the allocator holds from the heap: in use, in a pool or on
// double_free_list.
int64_t held_blocks = 0;

constexpr int32_t POOL_SIZES[POOL_COUNT] = {8,   16,  24,  32,  48,  64,  96,
                                            128, 192, 256, 384, 512, 768, 1024};
constexpr size_t LARGEST_POOLED = POOL_SIZES[POOL_COUNT - 1];

// The word just before p, which may belong to the block below, poisoned or not.
__attribute__((no_sanitize_address)) int32_t word_before(const void* p) {
    return *reinterpret_cast<const int32_t*>(static_cast<const char*>(p) - 4);
}

// The heap block behind a caller's address: 4 bytes lower when it carries the mark.
void* heap_block_of(void* p) {
    if (align_pad == 4 && word_before(p) == MISALIGN_MARK) return static_cast<char*>(p) - 4;
    return p;
}

// ---- what AddressSanitizer is told (nothing outside the sanitizer build) ----------

// Bytes from the caller's address p to the end of its heap block h.
size_t room_from(const void* p, void* h) {
    return host_heap_size(h) - static_cast<size_t>(static_cast<const char*>(p) - static_cast<char*>(h));
}

// p is handed out for n bytes: those are live, the rest of the heap block is not.
// A block that holds fewer than n bytes is marked only up to its end, so bytes
// beyond it keep the state of the block they belong to.
void mark_block_live(void* p, size_t n) {
    if constexpr (POOLS_POISONED) {
        size_t room = room_from(p, heap_block_of(p));
        size_t live = n < room ? n : room;
        ASAN_UNPOISON_MEMORY_REGION(p, live);
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + live, room - live);
    }
}

// p joins a pool: only its link word stays addressable.
void mark_block_cached(void* p, size_t room) {
    if constexpr (POOLS_POISONED) {
        size_t link = room < sizeof(void*) ? room : sizeof(void*);
        ASAN_UNPOISON_MEMORY_REGION(p, link);
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + link, room - link);
    }
}

// The heap block h of size s goes back to the heap, or is about to be resized by
// it: unpoisoned, as memory the heap holds always is.
void mark_heap_owned(void* h, size_t s) {
    if constexpr (POOLS_POISONED) ASAN_UNPOISON_MEMORY_REGION(h, s);
}

void release_heap_block(void* h) {
    if constexpr (POOLS_POISONED) mark_heap_owned(h, host_heap_size(h));
    host_heap_free(h);
    --held_blocks;
}

// The pointer stored on a free list is the caller's address; cells and pool
// blocks go back to the heap through their heap block.
void give_back(void* p) { release_heap_block(heap_block_of(p)); }

void* heap_request(size_t b) {
    void* h = host_heap_alloc(b);
    return h ? h : alloc_after_purge(b);
}

// The most a large block grows by beyond what it is asked for: the room it
// keeps for later growth is untouched address space, but address space the
// rest of the program may need.
constexpr size_t MOST_EXTRA_ROOM = size_t{64} << 20;

// The heap block h of s bytes, a large one, must hold want bytes: it grows to
// twice its size (at most MOST_EXTRA_ROOM more), so that the growths after
// this one happen in place, and when it moves the heap hands its pages over
// instead of copying them. Exactly want bytes when the region has no room
// for more; the out-of-memory report when it has none even after the pools
// are emptied.
void* grow_large_block(void* h, size_t s, size_t want) {
    size_t room = s + (s < MOST_EXTRA_ROOM ? s : MOST_EXTRA_ROOM);
    void* r = room > want ? host_heap_realloc(h, room) : nullptr;
    if (!r) r = host_heap_realloc(h, want);
    if (!r) {
        empty_pools();
        r = host_heap_realloc(h, want);
        if (!r) fatal_out_of_memory();
    }
    // A block that free_block would take for a marked one (or any other
    // alignment) moves once more, through alloc_block, which never hands one out.
    if ((reinterpret_cast<uintptr_t>(r) & 7) != 0 || (align_pad == 4 && word_before(r) == MISALIGN_MARK)) {
        void* fresh = alloc_block(want);
        std::memcpy(fresh, r, s);
        release_heap_block(r);
        return fresh;
    }
    mark_block_live(r, want);
    return r;
}

}  // namespace

size_t double_cell_size() { return on_dos ? 12 : 16; }

void init_allocator() {
    give_back_allowed = saved_arg_count == 0;
    for (int i = 0; i < POOL_COUNT; ++i) size_pools[i] = {POOL_SIZES[i], nullptr};
    for (int k = 0, p = 0; k <= 128; ++k) {
        while (size_pools[p].block_size < 8 * k) ++p;
        pool_index[k] = static_cast<uint8_t>(p);
    }
    for (void*& cell : call_back_cells) {
        cell = alloc_cell();
        // The word at offset 8 is the cell's type field: set the whole word.
        static_cast<int32_t*>(cell)[0] = NIL_WORD;
        static_cast<int32_t*>(cell)[1] = 0;
        static_cast<int32_t*>(cell)[2] = 3;
    }
}

void* alloc_block(size_t n) {
    size_t b = n + static_cast<size_t>(align_pad);
    if (b <= 1024) {
        size_pool& pool = size_pools[pool_index[(b + 7) / 8]];
        if (void* head = pool.free_head) {
            pool.free_head = *static_cast<void**>(head);
            cached_count -= 2;
            mark_block_live(head, n);
            return head;
        }
        b = static_cast<size_t>(pool.block_size);
    }
    if (cache_over_limit()) trim_pools();
    for (;;) {
        void* h = heap_request(b);
        uintptr_t a = reinterpret_cast<uintptr_t>(h);
        if ((a & 7) == 0) {
            // A block right after a word that reads as the mark would be taken for a
            // marked block when freed: leave it allocated and never use it.
            if (align_pad == 4 && word_before(h) == MISALIGN_MARK) continue;
            ++held_blocks;
            mark_block_live(h, n);
            return h;
        }
        if ((a & 7) == 4) {
            if (align_pad == 4) {
                *static_cast<int32_t*>(h) = MISALIGN_MARK;
                void* p = static_cast<char*>(h) + 4;
                ++held_blocks;
                mark_block_live(p, n);
                return p;
            }
            host_heap_free(h);
            align_pad = 4;
            b += 4;
            continue;
        }
        fatal_runtime_error("malloc block NOT 4-byte aligned!\n");
    }
}

void free_block(void* p) {
    void* h = heap_block_of(p);
    size_t s = host_heap_size(h);
    // The heap may hold a little more than the largest pool's size in a block
    // made for that pool (a header's worth): such a block still joins it.
    if (s >= LARGEST_POOLED + 16 || (give_back_allowed && cache_over_limit())) {
        release_heap_block(h);
        return;
    }
    int k = pool_index[(s < LARGEST_POOLED ? s : LARGEST_POOLED) / 8];
    if (s < static_cast<size_t>(size_pools[k].block_size)) --k;
    if (k < 0) {  // smaller than the smallest pool: cannot be cached
        release_heap_block(h);
        return;
    }
    mark_block_cached(p, s - static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(h)));
    *static_cast<void**>(p) = size_pools[k].free_head;
    size_pools[k].free_head = p;
    cached_count += 2;
}

void* resize_block(void* p, size_t n) {
    void* h = heap_block_of(p);
    size_t s = host_heap_size(h);
    size_t want = n + 8;  // size_t: n near 2^32 cannot wrap
    // The whole block is the heap's to copy while it resizes; what is live
    // afterwards is marked on the way out.
    mark_heap_owned(h, s);
    if (want > s && p == h && s >= LARGE_HEAP_BLOCK) return grow_large_block(h, s, want);
    void* r = nullptr;
    if (on_dos) {
        r = host_heap_expand(h, want);
    } else if (want <= s) {
        // A shrink: the heap may move the block. Once it has moved, the old block
        // is gone, so the result is used as it stands (contents already kept).
        r = host_heap_realloc(h, want);
        if (r && r != h) {
            uintptr_t moved = reinterpret_cast<uintptr_t>(r);
            if ((moved & 7) == (reinterpret_cast<uintptr_t>(h) & 7)) {
                void* q = static_cast<char*>(p) + (moved - reinterpret_cast<uintptr_t>(h));
                mark_block_live(q, want);
                return q;
            }
            // Another alignment: copy out of the moved block, never the released one.
            size_t keep = host_heap_size(r) - (static_cast<char*>(p) - static_cast<char*>(h));
            void* fresh = alloc_block(want);
            std::memcpy(fresh, static_cast<char*>(r) + (static_cast<char*>(p) - static_cast<char*>(h)),
                        keep < want ? keep : want);
            release_heap_block(r);
            return fresh;
        }
    }
    if (r == h) {
        mark_block_live(p, want);
        return p;
    }
    size_t have = s - static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(h));
    void* fresh = alloc_block(want);
    std::memcpy(fresh, p, have < want ? have : want);
    free_block(p);
    return fresh;
}

void trim_pools() {
    if (void* c = pop_double_cell()) give_back(c);
    for (size_pool& pool : size_pools) {
        if (void* head = pool.free_head) {
            pool.free_head = *static_cast<void**>(head);
            cached_count -= 2;
            give_back(head);
        }
    }
}

void empty_pools() {
    while (void* c = pop_double_cell()) give_back(c);
    for (size_pool& pool : size_pools) {
        while (void* head = pool.free_head) {
            pool.free_head = *static_cast<void**>(head);
            give_back(head);
        }
    }
    cached_count = 0;
}

void* alloc_after_purge(size_t b) {
    empty_pools();
    void* h = host_heap_alloc(b);
    if (!h) fatal_out_of_memory();
    return h;
}

void dispose_double_cell(void* cell) {
    if (give_back_allowed && cache_over_limit()) {
        give_back(cell);
        return;
    }
    push_double_cell(cell);
}

void poison_cached_cell(void* cell) {
    mark_block_cached(cell, room_from(cell, heap_block_of(cell)));
}

void unpoison_popped_cell(void* cell) { mark_block_live(cell, double_cell_size()); }

int64_t live_block_count() {
    int64_t cached = 0;
    for (void* c = double_free_list; c; c = *static_cast<void**>(c)) ++cached;
    for (const size_pool& pool : size_pools)
        for (void* b = pool.free_head; b; b = *static_cast<void**>(b)) ++cached;
    return held_blocks - cached;
}
