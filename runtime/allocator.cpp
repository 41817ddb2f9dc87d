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

constexpr int32_t POOL_SIZES[POOL_COUNT] = {8,   16,  24,  32,  48,  64,  96,
                                            128, 192, 256, 384, 512, 768, 1024};

// The heap block behind a caller's address: 4 bytes lower when it carries the mark.
void* heap_block_of(void* p) {
    if (align_pad == 4) {
        int32_t* before = reinterpret_cast<int32_t*>(static_cast<char*>(p) - 4);
        if (*before == MISALIGN_MARK) return before;
    }
    return p;
}

// The pointer stored on a free list is the caller's address; cells and pool
// blocks go back to the heap through their heap block.
void give_back(void* p) { host_heap_free(heap_block_of(p)); }

void* heap_request(size_t b) {
    void* h = host_heap_alloc(b);
    return h ? h : alloc_after_purge(b);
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
            if (align_pad == 4 && *reinterpret_cast<int32_t*>(a - 4) == MISALIGN_MARK) continue;
            return h;
        }
        if ((a & 7) == 4) {
            if (align_pad == 4) {
                *static_cast<int32_t*>(h) = MISALIGN_MARK;
                return static_cast<char*>(h) + 4;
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
    if (s > 1024 || (give_back_allowed && cache_over_limit())) {
        host_heap_free(h);
        return;
    }
    int k = pool_index[s / 8];
    if (s < static_cast<size_t>(size_pools[k].block_size)) --k;
    if (k < 0) {  // smaller than the smallest pool: cannot be cached
        host_heap_free(h);
        return;
    }
    *static_cast<void**>(p) = size_pools[k].free_head;
    size_pools[k].free_head = p;
    cached_count += 2;
}

void* resize_block(void* p, size_t n) {
    void* h = heap_block_of(p);
    size_t s = host_heap_size(h);
    size_t want = n + 8;  // size_t: n near 2^32 cannot wrap
    void* r = nullptr;
    if (on_dos) {
        r = host_heap_expand(h, want);
    } else if (want <= s) {
        // A shrink: the heap may move the block. Once it has moved, the old block
        // is gone, so the result is used as it stands (contents already kept).
        r = host_heap_realloc(h, want);
        if (r && r != h) {
            uintptr_t moved = reinterpret_cast<uintptr_t>(r);
            if ((moved & 7) == (reinterpret_cast<uintptr_t>(h) & 7))
                return static_cast<char*>(p) + (moved - reinterpret_cast<uintptr_t>(h));
            // Another alignment: copy out of the moved block, never the released one.
            size_t keep = host_heap_size(r) - (static_cast<char*>(p) - static_cast<char*>(h));
            void* fresh = alloc_block(want);
            std::memcpy(fresh, static_cast<char*>(r) + (static_cast<char*>(p) - static_cast<char*>(h)),
                        keep < want ? keep : want);
            host_heap_free(r);
            return fresh;
        }
    }
    if (r == h) return p;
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
    *static_cast<void**>(cell) = double_free_list;
    double_free_list = cell;
    ++cached_count;
}
