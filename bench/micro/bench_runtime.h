// What every micro-benchmark starts from: the value region and the allocator,
// started once as the qvw entry starts them, and sequences of small integers.
#pragma once

#include <cstdint>

#include "runtime/allocator.h"
#include "runtime/host/region.h"
#include "runtime/object.h"
#include "runtime/platform.h"

inline void ensure_runtime() {
    static bool started = false;
    if (started) return;
    started = true;
    set_platform(Build::windows);
    host_heap_init();
    if (size_pools[0].block_size == 0) init_allocator();
}

// {1, 2, ..., n}, each element the low 20 bits of its index.
inline object integers(int64_t n) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(n));
    for (int64_t i = 1; i <= n; ++i) elements(s)[i] = static_cast<object>(i & 0xFFFFF);
    return make_sequence_word(s);
}
