/*
 * Brings up the platform, heap, allocator and file table once; later calls return at once.
 */
#include "runtime/allocator.h"
#include "runtime/files.h"
#include "runtime/host/region.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "tests/support/runtime_env.h"

void start_test_runtime() {
    static bool started = false;
    if (started) return;
    started = true;
    set_platform(Build::windows);
    host_heap_init();
    init_allocator();
    init_file_table();
    // Boxed last, when the heap and allocator are ready.
    UNASSIGNED = box_double(UNASSIGNED_VALUE);
}
