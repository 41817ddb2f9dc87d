// A slice searched at once (executor/slice_searches.h).
#include "executor/slice_searches.h"

#include "executor/handler_support.h"
#include "executor/subscripts.h"
#include "runtime/sequence_ops.h"

const int32_t* search_slice(int32_t search, const int32_t* ip, object* v) {
    const int32_t* searching = ip + fixed_length(RHS_SLICE);
    const object a = v[searching[1]];
    if (search == MATCH && (!is_sequence(a) || sequence_length(a) == 0)) return nullptr;
    const object s = v[ip[1]];
    note_running(ip);  // a failed check is reported at the slice
    const slice_bounds b = check_slice(s, v[ip[2]], v[ip[3]], nullptr);
    const int32_t found = search == MATCH ? match_in_slice(a, s, b.lower, b.upper)
                                          : find_in_slice(a, s, b.lower, b.upper);
    // After the search: t may be s itself (match(a, s[i][j..k])).
    store_value(&v[ip[4]], 0);
    store_value(&v[searching[3]], found);
    return ip + SLICE_SEARCH_WORDS;
}
