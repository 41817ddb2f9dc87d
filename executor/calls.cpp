// Calls, returns and the handlers that end code: PROC, CALL_PROC (and
// CALL_FUNC), RETURNP, RETURNF, RETURNT, CALL_BACK_RETURN and BADRETURNF.
#include "executor/calls.h"

#include <algorithm>
#include <array>
#include <utility>

#include "driver/tables/token_texts.h"
#include "executor/handlers.h"
#include "executor/ids.h"
#include "executor/run_errors.h"
#include "executor/self_call_enter.h"
#include "executor/self_calls.h"

namespace {

// Switches the running code to routine r's IL.
inline const int32_t* enter_code_of(const routine_frame_info& f) {
    executor.active_code = f.code;
    executor.active_code_length = f.code_length;
    executor.running_frame = &f;
    return f.code;
}

// Every slot that holds UNASSIGNED owns a reference to it; calls and returns
// move many slots to and from it, so they settle its count once per call
// instead of once per slot. The count is raised before slots take it and
// lowered only after they have let it go, so it never dips.
TV_HANDLER_BODY void release_unless_unassigned(object old, object unassigned, int32_t& unassigned_released) {
    if (old == unassigned)
        ++unassigned_released;
    else if (is_counted(old) && --ref_count_of(old) == 0)
        release_dead(old);
}

// ---- the walks over a routine's locals --------------------------------------------------
// General (loops, any counts) or made for a routine's counts (the templates
// below, up to the limits of their tables). A made walk moves its values in
// straight code and tests them all at once: the lowest word of a list is
// counted (below NIL_WORD) when any of them is, and the values a first call
// replaces are all UNASSIGNED when none differs from it. When the test
// fails, the general walk (out of line) does the work value by value, so
// that the made calls and returns need no stack frame of their own.
// UNASSIGNED's count is settled once per walk.


// The value slots of f's first N locals, into slot[]: all read before any
// value moves (a store to a slot could be a store to the list of locals, as
// far as the compiler knows).
template <int N>
TV_HANDLER_BODY std::array<object*, N> take_slots(const routine_frame_info& f, object* v) {
    const symbol_t* const locals = f.locals;
    std::array<object*, N> slot;
    TV_UNROLLED for (int k = 0; k < N; ++k) slot[k] = v + locals[k];
    return slot;
}


// ---- the general walks ----
[[gnu::noinline]] void first_call_general(const routine_frame_info& f, object* v, const int32_t* args) {
    const symbol_t* const p = f.locals;
    const object unassigned = UNASSIGNED;
    int32_t released = 0;
    for (int32_t i = 0; i < f.arg_count; ++i) {
        object x = v[args[i]];
        add_reference(x);
        object* slot = &v[p[i]];
        object old = *slot;
        *slot = x;
        release_unless_unassigned(old, unassigned, released);
    }
    if (released != 0) ref_count_of(unassigned) -= released;
}

void call_again_general(const routine_frame_info& f, object* v, const int32_t* args, object* saved) {
    const symbol_t* const p = f.locals;
    const object unassigned = UNASSIGNED;
    const int32_t n = f.arg_count, privates = f.private_count, locals = f.local_count;
    for (int32_t i = 0; i < n; ++i) {
        object* slot = &v[p[i]];
        saved[i] = *slot;
        object x = v[args[i]];
        add_reference(x);
        *slot = x;
    }
    if (privates > n) ref_count_of(unassigned) += privates - n;
    for (int32_t i = n; i < privates; ++i) {
        object* slot = &v[p[i]];
        saved[i] = *slot;
        *slot = unassigned;
    }
    for (int32_t i = privates; i < locals; ++i) {
        object t = v[p[i]];
        add_reference(t);
        saved[i] = t;
    }
}

// The counts a made call-again walk leaves to be added: its arguments
// (now in the parameters) and the copies of its temporaries.
[[gnu::noinline]] void count_passed_and_copied(const routine_frame_info& f, object* v, const object* saved) {
    for (int32_t i = 0; i < f.arg_count; ++i) add_reference(v[f.locals[i]]);
    for (int32_t i = f.private_count; i < f.local_count; ++i) add_reference(saved[i]);
}

// The slots of the first `count` locals take the values of `from` (the
// frame), or UNASSIGNED when `from` is null; the values they held are let go.
[[gnu::noinline]] void put_back_general(const routine_frame_info& f, object* v, const object* from, int32_t count) {
    const symbol_t* const p = f.locals;
    const object unassigned = UNASSIGNED;
    if (!from) ref_count_of(unassigned) += count;
    int32_t released = 0;
    for (int32_t i = 0; i < count; ++i) {
        object* slot = &v[p[i]];
        object old = *slot;
        *slot = from ? from[i] : unassigned;
        release_unless_unassigned(old, unassigned, released);
    }
    if (released != 0) ref_count_of(unassigned) -= released;
}

void return_again_general(const routine_frame_info& f, object* v, const object* saved) {
    put_back_general(f, v, saved, f.local_count);
}
void last_return_general(const routine_frame_info& f, object* v) { put_back_general(f, v, nullptr, f.private_count); }

// ---- the made walks ----
// For counts known when compiled: straight code, one test of all the values
// at the end. Each says whether it did the whole walk; when it did not, the
// general walk (or the counting it leaves) completes it.

// The parameters take the arguments when they all hold UNASSIGNED, as they
// do while the routine is not running; false (nothing changed) otherwise.
// `low` becomes the lowest argument (above every word when there are none).
template <int N>
TV_HANDLER_BODY bool first_call_done(const routine_frame_info& f, object* v, const int32_t* args, object& low) {
    low = INT32_MAX;  // above every word
    if constexpr (N > 0) {
        const std::array<object*, N> slots = take_slots<N>(f, v);
        const object unassigned = UNASSIGNED;
        uint32_t differs = 0;
        TV_UNROLLED for (int k = 0; k < N; ++k) differs |= static_cast<uint32_t>(*slots[k] ^ unassigned);
        if (differs != 0) [[unlikely]] return false;
        TV_UNROLLED for (int k = 0; k < N; ++k) {
            object x = v[args[k]];  // after the parameters before it have theirs
            *slots[k] = x;
            low = lowest(low, x);
        }
        ref_count_of(unassigned) -= N;  // the parameters let go of it
        if (is_counted(low)) [[unlikely]] {
            for (int k = 0; k < N; ++k) add_reference(*slots[k]);
        }
    }
    return true;
}

// N parameters, M privates after them, T temporaries after those. The walk
// is done in full; true when counted values moved whose counts are still to
// be added (count_passed_and_copied). `low` becomes the lowest argument.
template <int N, int M, int T>
TV_HANDLER_BODY bool call_again_leaves_counts(const routine_frame_info& f, object* v, const int32_t* args,
                                              object* saved, object& low_argument) {
    const std::array<object*, N + M + T> slots = take_slots<N + M + T>(f, v);
    object low = INT32_MAX;  // above every word
    TV_UNROLLED for (int k = 0; k < N; ++k) {
        object* slot = slots[k];
        saved[k] = *slot;
        object x = v[args[k]];
        *slot = x;
        low = lowest(low, x);
    }
    low_argument = low;
    if constexpr (M > 0) {
        const object unassigned = UNASSIGNED;
        ref_count_of(unassigned) += M;
        TV_UNROLLED for (int k = N; k < N + M; ++k) {
            object* slot = slots[k];
            saved[k] = *slot;
            *slot = unassigned;
        }
    }
    TV_UNROLLED for (int k = N + M; k < N + M + T; ++k) {
        object t = *slots[k];
        saved[k] = t;
        low = lowest(low, t);
    }
    return is_counted(low);
}

// Whether none of the slots holds a counted value now, so that they can be
// overwritten without releasing anything.
template <size_t N>
TV_HANDLER_BODY bool all_uncounted(const std::array<object*, N>& slot) {
    object low = INT32_MAX;  // above every word
    TV_UNROLLED for (size_t k = 0; k < N; ++k) low = lowest(low, *slot[k]);
    return !is_counted(low);
}

// The first L locals take their values back from saved[] when none of them
// holds a counted value now; false (nothing changed) otherwise.
template <int L>
TV_HANDLER_BODY bool return_again_done(const routine_frame_info& f, object* v, const object* saved) {
    if constexpr (L > 0) {
        const std::array<object*, L> slot = take_slots<L>(f, v);
        if (!all_uncounted(slot)) [[unlikely]] return false;
        TV_UNROLLED for (int k = 0; k < L; ++k) *slot[k] = saved[k];
    }
    return true;
}

// The first P locals become UNASSIGNED when none of them holds a counted
// value now; false (nothing changed) otherwise.
template <int P>
TV_HANDLER_BODY bool last_return_done(const routine_frame_info& f, object* v) {
    if constexpr (P > 0) {
        const std::array<object*, P> slot = take_slots<P>(f, v);
        if (!all_uncounted(slot)) [[unlikely]] return false;
        const object unassigned = UNASSIGNED;
        ref_count_of(unassigned) += P;
        TV_UNROLLED for (int k = 0; k < P; ++k) *slot[k] = unassigned;
    }
    return true;
}

// The walks of routine_moves, made for the counts.
template <int N>
void first_call_made(const routine_frame_info& f, object* v, const int32_t* args) {
    object low;
    if (!first_call_done<N>(f, v, args, low)) first_call_general(f, v, args);
}
template <int N, int M, int T>
void call_again_made(const routine_frame_info& f, object* v, const int32_t* args, object* saved) {
    object low;
    if (call_again_leaves_counts<N, M, T>(f, v, args, saved, low)) count_passed_and_copied(f, v, saved);
}
template <int L>
void return_again_made(const routine_frame_info& f, object* v, const object* saved) {
    if (!return_again_done<L>(f, v, saved)) put_back_general(f, v, saved, L);
}
template <int P>
void last_return_made(const routine_frame_info& f, object* v) {
    if (!last_return_done<P>(f, v)) put_back_general(f, v, nullptr, P);
}

// ---- calls from another routine and their returns ----
// The frame words of a call and the callee's code made the running code.
TV_HANDLER_BODY const int32_t* enter_frame(const routine_frame_info& f, object* words, int32_t base,
                                           const int32_t* ip, const int32_t* code) {
    write_frame_words(words, base, return_pos_of(f, ip, code), ip[1]);
    return enter_code_of(f);
}


// The frame of f's running activation, counted in its active_calls, taken
// off and the caller's code made the running code; gives the return
// position and the frame's saved values (for the walk that follows: taking
// the frame off leaves its words where they are), null when it has none: a
// call of a routine that was not running saves nothing, any other saves
// every local.
struct left_frame {
    const int32_t* next;
    const object* saved;
};
TV_HANDLER_BODY left_frame leave_frame(const routine_frame_info& f) {
    object* const frames = executor.frame_stack.data();
    const size_t top = executor.frame_stack.size();
    const int32_t base = frames[top - 3];
    const int32_t* const code = enter_code_of(frame_info_of(frames[base - 1]));
    --*f.active_calls;
    executor.frame_stack.truncate(static_cast<size_t>(base));
    return {code + frames[top - 2] - 1, static_cast<int32_t>(top - 3) == base ? nullptr : frames + base};
}

const int32_t* enter_general(const routine_frame_info& f, const int32_t* ip, const int32_t* code, object* v) {
    const int32_t base = static_cast<int32_t>(executor.frame_stack.size());
    if (++*f.active_calls <= 1) {
        const int32_t* entry = enter_frame(f, executor.frame_stack.extend(3), base, ip, code);
        f.moves.first_call(f, v, ip + 2);
        return entry;
    }
    object* saved = executor.frame_stack.extend(static_cast<size_t>(f.local_count) + 3);
    const int32_t* entry = enter_frame(f, saved + f.local_count, base, ip, code);
    f.moves.call_again(f, v, ip + 2, saved);
    return entry;
}

const int32_t* leave_general(const routine_frame_info& f, object* v) {
    const left_frame left = leave_frame(f);
    if (!left.saved)
        f.moves.last_return(f, v);
    else
        f.moves.return_again(f, v, left.saved);
    return left.next;
}

// The rare ends of the whole calls and returns, out of line and reached by
// a jump, so that the common path needs no stack frame: each finishes the
// work and gives the address the call or return gives.
[[gnu::noinline]] const int32_t* enter_after_growth(const routine_frame_info& f, const int32_t* ip,
                                                    const int32_t* code, object* v) {
    executor.frame_stack.reserve(executor.frame_stack.size() + static_cast<size_t>(f.local_count) + 3);
    return f.enter(f, ip, code, v);
}
[[gnu::noinline]] const int32_t* first_call_then_enter(const routine_frame_info& f, object* v, const int32_t* args,
                                                       const int32_t* entry) {
    first_call_general(f, v, args);
    return entry;
}
[[gnu::noinline]] const int32_t* count_then_enter(const routine_frame_info& f, object* v, const object* saved,
                                                  const int32_t* entry) {
    count_passed_and_copied(f, v, saved);
    return entry;
}
[[gnu::noinline]] const int32_t* put_back_then_leave(const routine_frame_info& f, object* v, const object* from,
                                                     int32_t count, const int32_t* next) {
    put_back_general(f, v, from, count);
    return next;
}

// A call and a return made whole for N parameters, M privates and T
// temporaries.
template <int N, int M, int T>
const int32_t* enter_made(const routine_frame_info& f, const int32_t* ip, const int32_t* code, object* v) {
    constexpr size_t locals = N + M + T;
    if (executor.frame_stack.room() < locals + 3) [[unlikely]] return enter_after_growth(f, ip, code, v);
    const int32_t base = static_cast<int32_t>(executor.frame_stack.size());
    object low;
    if (++*f.active_calls <= 1) {
        const int32_t* entry = enter_frame(f, executor.frame_stack.extend_within(3), base, ip, code);
        if (!first_call_done<N>(f, v, ip + 2, low)) [[unlikely]] return first_call_then_enter(f, v, ip + 2, entry);
        return entry_for(f, entry, low);
    }
    object* saved = executor.frame_stack.extend_within(locals + 3);
    const int32_t* entry = enter_frame(f, saved + locals, base, ip, code);
    if (call_again_leaves_counts<N, M, T>(f, v, ip + 2, saved, low)) [[unlikely]]
        return count_then_enter(f, v, saved, entry);
    return entry_for(f, entry, low);
}

template <int N, int M, int T>
const int32_t* leave_made(const routine_frame_info& f, object* v) {
    const left_frame left = leave_frame(f);
    if (!left.saved) {
        if (!last_return_done<N + M>(f, v)) [[unlikely]]
            return put_back_then_leave(f, v, nullptr, N + M, left.next);
    } else if (!return_again_done<N + M + T>(f, v, left.saved)) [[unlikely]] {
        return put_back_then_leave(f, v, left.saved, N + M + T, left.next);
    }
    return left.next;
}

// ---- a routine's calls of itself (executor/self_call_enter.h) ----
template <int N, int M, int L>
const int32_t* enter_itself(const routine_frame_info& f, const int32_t* ip, const int32_t* code, object* v) {
    return enter_itself_inline<N, M, L>(f, ip, code, v);
}

// ---- the tables of the made walks, calls and returns ----
constexpr int32_t MADE_ARGUMENTS = 8;               // first call
constexpr int32_t MADE_N = 4, MADE_M = 4, MADE_T = 8;  // call again: up to N parameters, M privates, T temporaries
constexpr int32_t MADE_LOCALS = 16;                 // the returns

template <size_t... I>
constexpr auto first_call_table(std::index_sequence<I...>) {
    return std::array{&first_call_made<static_cast<int>(I)>...};
}
template <size_t... I>
constexpr auto call_again_table(std::index_sequence<I...>) {
    constexpr int m = MADE_M + 1, t = MADE_T + 1;
    return std::array{&call_again_made<static_cast<int>(I) / (m * t), static_cast<int>(I) / t % m,
                                       static_cast<int>(I) % t>...};
}
template <size_t... I>
constexpr auto return_again_table(std::index_sequence<I...>) {
    return std::array{&return_again_made<static_cast<int>(I)>...};
}
template <size_t... I>
constexpr auto last_return_table(std::index_sequence<I...>) {
    return std::array{&last_return_made<static_cast<int>(I)>...};
}

// Calls and returns made whole and calls of themselves: the shapes of
// executor/self_call_enter.h.
constexpr int shape_n(size_t i) { return static_cast<int>(i) / ((WHOLE_M + 1) * (WHOLE_T + 1)); }
constexpr int shape_m(size_t i) { return static_cast<int>(i) / (WHOLE_T + 1) % (WHOLE_M + 1); }
constexpr int shape_t(size_t i) { return static_cast<int>(i) % (WHOLE_T + 1); }
template <size_t... I>
constexpr auto enter_table(std::index_sequence<I...>) {
    return std::array{&enter_made<shape_n(I), shape_m(I), shape_t(I)>...};
}
template <size_t... I>
constexpr auto leave_table(std::index_sequence<I...>) {
    return std::array{&leave_made<shape_n(I), shape_m(I), shape_t(I)>...};
}
template <size_t... I>
constexpr auto self_call_table(std::index_sequence<I...>) {
    // The made shapes, then one that saves every local, for any counts.
    return std::array{&enter_itself<shape_n(I), shape_m(I), shape_t(I)>..., &enter_itself<-1, -1, -1>};
}

constexpr auto first_calls = first_call_table(std::make_index_sequence<MADE_ARGUMENTS + 1>());
constexpr auto calls_again =
    call_again_table(std::make_index_sequence<(MADE_N + 1) * (MADE_M + 1) * (MADE_T + 1)>());
constexpr auto returns_again = return_again_table(std::make_index_sequence<MADE_LOCALS + 1>());
constexpr auto last_returns = last_return_table(std::make_index_sequence<MADE_LOCALS + 1>());
constexpr auto whole_enters = enter_table(std::make_index_sequence<WHOLE_SHAPES>());
constexpr auto whole_leaves = leave_table(std::make_index_sequence<WHOLE_SHAPES>());
// A call of itself beyond the made counts saves every local.
constexpr uint8_t SELF_CALL_SAVING_ALL = WHOLE_SHAPES;
static_assert(SELF_CALL_SHAPES == WHOLE_SHAPES + 1 && SELF_CALL_SHAPES <= 256, "a shape is one byte");

// Chooses f's enter, leave and walks by its counts.
void choose_moves(routine_frame_info& f) {
    const int32_t n = f.arg_count, m = f.private_count - f.arg_count, t = f.local_count - f.private_count;
    routine_moves& moves = f.moves;
    moves = {first_call_general, call_again_general, return_again_general, last_return_general};
    if (n >= 0 && n <= MADE_ARGUMENTS) moves.first_call = first_calls[n];
    if (n >= 0 && n <= MADE_N && m >= 0 && m <= MADE_M && t >= 0 && t <= MADE_T)
        moves.call_again = calls_again[(n * (MADE_M + 1) + m) * (MADE_T + 1) + t];
    if (f.local_count <= MADE_LOCALS) moves.return_again = returns_again[f.local_count];
    if (f.private_count <= MADE_LOCALS) moves.last_return = last_returns[f.private_count];
    f.enter = enter_general;
    f.leave = leave_general;
    if (n >= 0 && n <= WHOLE_N && m >= 0 && m <= WHOLE_M && t >= 0 && t <= WHOLE_T) {
        f.enter = whole_enters[shape_index(n, m, t)];
        f.leave = whole_leaves[shape_index(n, m, t)];
    }
}

// The words of the INTEGER_CHECKs and ATOM_CHECKs of parameters (the first
// arg_count of `locals`) that `code` begins with.
int32_t parameter_checks_length(const std::vector<int32_t>& code, const symbol_t* locals, int32_t arg_count) {
    static_assert(fixed_length(INTEGER_CHECK) == 2 && fixed_length(ATOM_CHECK) == 2);
    size_t pos = 0;
    while (pos + 1 < code.size() && (code[pos] == INTEGER_CHECK || code[pos] == ATOM_CHECK) &&
           std::find(locals, locals + arg_count, code[pos + 1]) != locals + arg_count)
        pos += 2;
    return static_cast<int32_t>(pos);
}

// The calls of itself of one routine, found while its locals are listed.
struct routine_self_calls {
    symbol_t routine;
    std::vector<self_call_plan::site> sites;
};

// Calls private(p) for each parameter, private and loop variable of the
// routine of entry e, then temporary(t) for each of its temporaries, in the
// order of their chains.
template <class Private, class Temporary>
void walk_locals(const symtab_entry& e, Private private_local, Temporary temporary) {
    symbol_t p = e.chain_next;
    for (int32_t i = 0; i < e.arg_count && p != 0; ++i) {
        private_local(p);
        p = entry_of(p).chain_next;
    }
    while (p != 0 && entry_of(p).scope <= SCOPE_ROUTINE) {
        private_local(p);
        p = entry_of(p).chain_next;
    }
    for (symbol_t t = e.temp_chain; t != 0; t = entry_of(t).chain_next) temporary(t);
}

// Appends routine r's locals to the executor's frame_locals and fills in its
// frame info; a routine that calls itself has its temporaries in the order
// its calls of itself save them, and its calls noted in `self_calls`.
void list_locals(symbol_t r, routine_frame_info& f, std::vector<size_t>& starts,
                 std::vector<routine_self_calls>& self_calls) {
    std::vector<symbol_t>& all_locals = executor.frame_locals;
    symtab_entry& e = entry_of(r);
    starts.push_back(all_locals.size());
    std::vector<symbol_t> temporaries;
    walk_locals(
        e, [&](symbol_t p) { all_locals.push_back(p); }, [&](symbol_t t) { temporaries.push_back(t); });
    f.private_count = static_cast<int32_t>(all_locals.size() - starts.back());
    if (!e.il_code.empty()) {
        self_call_plan plan = plan_self_calls(r, temporaries);
        if (!plan.sites.empty()) {
            temporaries = std::move(plan.temporaries);
            self_calls.push_back({r, std::move(plan.sites)});
        }
    }
    all_locals.insert(all_locals.end(), temporaries.begin(), temporaries.end());
    f.local_count = static_cast<int32_t>(all_locals.size() - starts.back());
    f.arg_count = e.arg_count;
    f.routine = r;
    f.target_words = e.token_kind == TK_PROC_NAME ? 0 : 1;
    f.call_length = 2 + f.arg_count + f.target_words;
    f.code = e.il_code.data();
    f.code_length = static_cast<int32_t>(e.il_code.size());
    f.active_calls = &e.active_calls;
    f.parameter_checks_length = parameter_checks_length(e.il_code, all_locals.data() + starts.back(), f.arg_count);
    choose_moves(f);
}

// The executor's self_call_shapes: for each routine that calls itself, one
// byte per word of its code, those of its calls of itself set to the shape
// of what each saves (the others are never read).
void prepare_self_call_shapes(const std::vector<routine_self_calls>& self_calls) {
    std::vector<uint8_t>& all = executor.self_call_shapes;
    all.clear();
    std::vector<size_t> starts;
    for (const routine_self_calls& c : self_calls) {
        const routine_frame_info& f = frame_info_of(c.routine);
        const int32_t n = f.arg_count, m = f.private_count - f.arg_count;
        starts.push_back(all.size());
        all.resize(all.size() + static_cast<size_t>(f.code_length), SELF_CALL_SAVING_ALL);
        for (const self_call_plan::site& site : c.sites) {
            const int32_t t = site.saved_temporaries;
            if (n <= WHOLE_N && m <= WHOLE_M && t <= WHOLE_T)
                all[starts.back() + static_cast<size_t>(site.offset)] = static_cast<uint8_t>(shape_index(n, m, t));
        }
    }
    for (size_t i = 0; i < self_calls.size(); ++i)
        executor.routine_frames[executor.routine_frame_index[self_calls[i].routine]].self_call_shapes =
            all.data() + starts[i];
}

}  // namespace

[[gnu::noinline]] const int32_t* enter_itself_after_growth(const routine_frame_info& f, const int32_t* ip,
                                                           const int32_t* code, object* v) {
    executor.frame_stack.reserve(executor.frame_stack.size() + static_cast<size_t>(f.local_count) + 3);
    return self_call_enters[f.self_call_shapes[ip - code]](f, ip, code, v);
}
[[gnu::noinline]] const int32_t* count_arguments_then_enter(const routine_frame_info& f, object* v,
                                                            const int32_t* entry) {
    for (int32_t k = 0; k < f.arg_count; ++k) add_reference(v[f.locals[k]]);
    return entry;
}


const std::array<enter_routine, SELF_CALL_SHAPES> self_call_enters =
    self_call_table(std::make_index_sequence<WHOLE_SHAPES>());

// frame_base is the length of frame_stack before the call. On re-entry every
// local is saved: the parameters' and privates' values move onto the frame
// and the privates become UNASSIGNED; the temporaries are saved as copies and
// keep their values, since a temporary is always written before it is read (a
// first activation, too, finds whatever the last one left in them).
const int32_t* enter_by_id(const routine_frame_info& f, int32_t return_pos, const object* arguments) {
    object* const v = executor.symbol_values.data();
    const symbol_t* const p = f.locals;
    const int32_t n = f.arg_count;
    const int32_t base = static_cast<int32_t>(executor.frame_stack.size());
    const object unassigned = UNASSIGNED;
    object* words;
    if (++*f.active_calls <= 1) {
        words = executor.frame_stack.extend(3);
        int32_t released = 0;
        for (int32_t i = 0; i < n; ++i) {
            object x = arguments[i];
            add_reference(x);
            object old = v[p[i]];
            v[p[i]] = x;
            release_unless_unassigned(old, unassigned, released);
        }
        if (released != 0) ref_count_of(unassigned) -= released;
    } else {
        const int32_t privates = f.private_count, locals = f.local_count;
        object* const saved = executor.frame_stack.extend(static_cast<size_t>(locals) + 3);
        for (int32_t i = 0; i < n; ++i) {
            saved[i] = v[p[i]];
            object x = arguments[i];
            add_reference(x);
            v[p[i]] = x;
        }
        if (privates > n) ref_count_of(unassigned) += privates - n;
        for (int32_t i = n; i < privates; ++i) {
            saved[i] = v[p[i]];
            v[p[i]] = unassigned;
        }
        for (int32_t i = privates; i < locals; ++i) {
            object t = v[p[i]];
            add_reference(t);
            saved[i] = t;
        }
        words = saved + locals;
    }
    write_frame_words(words, base, return_pos, f.routine);
    return enter_code_of(f);
}

[[gnu::noinline]] void release_put_back(const object* released, int32_t count) {
    const object unassigned = UNASSIGNED;
    int32_t unassigned_released = 0;
    for (int32_t i = 0; i < count; ++i) release_unless_unassigned(released[i], unassigned, unassigned_released);
    if (unassigned_released != 0) ref_count_of(unassigned) -= unassigned_released;
}

void prepare_call_frames() {
    std::vector<routine_frame_info>& frames = executor.routine_frames;
    std::vector<int32_t>& index = executor.routine_frame_index;
    std::vector<symbol_t>& all_locals = executor.frame_locals;
    symbol_t n = symbol_table.size();
    index.assign(static_cast<size_t>(n) + 1, 0);
    // Only routines with code are ever entered: the built-in routines run as
    // opcodes of their own and get no layout.
    const auto entered = [](symbol_t s) { return entry_of(s).is_routine() && !entry_of(s).il_code.empty(); };
    size_t routine_count = 0;
    for (symbol_t s = 1; s <= n; ++s) routine_count += entered(s);
    std::vector<symbol_t> routines;
    routines.reserve(routine_count);
    for (symbol_t s = 1; s <= n; ++s)
        if (entered(s)) routines.push_back(s);
    frames.assign(routines.size() + 1, routine_frame_info{});
    // The lists are made at their final sizes: a large program has hundreds
    // of thousands of locals, and a list grown by doubling may hold twice
    // the room it needs.
    size_t local_total = 0;
    const auto count = [&local_total](symbol_t) { ++local_total; };
    for (symbol_t r : routines) walk_locals(entry_of(r), count, count);
    all_locals.clear();
    all_locals.shrink_to_fit();
    all_locals.reserve(local_total);
    std::vector<size_t> starts;
    starts.reserve(routines.size());
    std::vector<routine_self_calls> self_calls;
    for (size_t i = 0; i < routines.size(); ++i) {
        index[static_cast<size_t>(routines[i])] = static_cast<int32_t>(i + 1);
        list_locals(routines[i], frames[i + 1], starts, self_calls);
    }
    for (size_t i = 0; i < routines.size(); ++i) frames[i + 1].locals = all_locals.data() + starts[i];
    prepare_self_call_shapes(self_calls);
}

void set_active_code(symbol_t routine) {
    const std::vector<int32_t>& code = entry_of(routine).il_code;
    executor.active_code = code.data();
    executor.active_code_length = static_cast<int32_t>(code.size());
    const bool prepared = static_cast<size_t>(routine) < executor.routine_frame_index.size();
    executor.running_frame = prepared ? &frame_info_of(routine) : nullptr;
}

// ---- handlers --------------------------------------------------------------------------
// RETURNP and RETURNF run their bodies (executor/calls.h) out of line in
// executor/inline_bodies.cpp.

void opPROC() { run_out_of_line<run_PROC>(); }

// The end of the top-level code: a RETURNT that is not the last word only
// steps over itself.
void opRETURNT() {
    go_on_at(after<RETURNT>(here()));
    if (executor.code_pos > executor.active_code_length) executor.dispatching = 0;
}

// The end of a call-back's stub: the nested loop ends where it stands.
void opCALL_BACK_RETURN() { executor.dispatching = 0; }

void opBADRETURNF() { RTFatal("attempt to exit a function without returning a value"); }

// CALL_PROC: routine id, argument list; CALL_FUNC adds a target.
void opCALL_PROC() {
    const int32_t* ip = here();
    bool is_function = ip[0] == CALL_FUNC;

    symbol_t r = routine_of_id(operand(ip, 1));
    if (r == 0) RTFatal("invalid routine id");
    const routine_frame_info& f = frame_info_of(r);
    const char* name = entry_of(r).name.c_str();
    bool is_procedure = f.target_words == 0;
    if (is_function && is_procedure) RTFatalf("%s() does not return a value", name);
    if (!is_function && !is_procedure) RTFatalf("the value returned by %s() must be assigned or used", name);

    object args = operand(ip, 2);
    if (!is_sequence(args)) RTFatal("argument list must be a sequence");
    const sequence_block* list = as_sequence(args);
    if (f.arg_count != list->length)
        RTFatalf("call to %s() via routine-id should pass %d arguments, not %d", name, f.arg_count, list->length);

    // The list is held for the call: a parameter that receives an argument
    // may be the list's holder.
    add_reference(args);
    int32_t return_pos = position_of(is_function ? after<CALL_FUNC>(ip) : after<CALL_PROC>(ip));
    const int32_t* next = enter_by_id(f, return_pos, elements(list) + 1);
    drop_reference(args);
    go_on_at(next);
}
