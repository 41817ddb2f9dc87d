#include "library/sorting.h"

#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/routine_registry.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

// The passes over e[1..n] (1-based). The elements move inside a block that
// only this sort holds, so no count changes while they move, and the one
// lifted out (t) is always put back before the pass goes on.
template <class Before>
void shell_sort(object* e, int32_t n, Before before) {
    int32_t gap = n / 10 + 1;
    for (;;) {
        for (int32_t i = gap + 1; i <= n; ++i) {
            object t = e[i];
            int32_t j = i - gap;
            for (;;) {
                if (!before(t, e[j])) {
                    e[j + gap] = t;
                    break;
                }
                e[j + gap] = e[j];
                if (j <= gap) {
                    e[j] = t;
                    break;
                }
                j -= gap;
            }
        }
        if (gap == 1) return;
        gap = gap * 2 / 7 + 1;  // floor(gap / 3.5) + 1
    }
}

// A private copy of x to sort in place (x itself when it is too short to change).
object sortable_copy(object x, const char* routine, sequence_block** block) {
    machine_arguments(x, 0, routine);
    add_reference(x);
    object result = x;
    *block = sequence_length(x) > 1 ? own_sequence(&result) : nullptr;
    return result;
}

}  // namespace

object call_library_routine(int32_t id, object a, object b, const char* caller) {
    object result;
    if (!call_function_with_two_arguments(id, a, b, &result)) {
        fatal_runtime_errorf("%s: invalid routine id", caller);
    }
    return result;
}

object sort(object x) {
    sequence_block* s;
    object result = sortable_copy(x, "sort()", &s);
    if (s) shell_sort(elements(s), s->length, [](object a, object b) { return compare_objects(a, b) < 0; });
    return result;
}

object custom_sort(object routine_id, object x) {
    int32_t id = to_integer(routine_id);
    sequence_block* s;
    object result = sortable_copy(x, "custom_sort()", &s);
    if (!s) return result;
    shell_sort(elements(s), s->length, [id](object a, object b) {
        object r = call_library_routine(id, a, b, "custom_sort");
        if (is_sequence(r)) fatal_runtime_error("custom_sort: the routine must return an atom");
        bool negative = atom_value(r) < 0;
        drop_reference(r);
        return negative;
    });
    return result;
}
