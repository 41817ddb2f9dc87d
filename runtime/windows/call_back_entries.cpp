// Call-backs: entry points that native code calls to run a routine of the
// interpreter.
//
// Each entry is a libffi closure whose parameters are 64-bit integers (a
// 32-bit argument is the low half of its register or stack slot), reached
// through a jump stub below 2 GB (runtime/windows/executable_memory.h), so that its
// address fits a 4-byte pointer argument. The two calling conventions that a
// call-back may ask for are one on x86-64.
//
// Two kinds are made:
//   - the stub of a routine of the interpreter's routine table (call_back,
//     machine operation 52): its call enters call_back_entry with the routine's
//     id and the low 32 bits of each argument;
//   - the thunk of a program's call-back (made for the executor): it keeps the
//     call-back's number and argument count, copies the low 32 bits of its
//     arguments into a block of its own below 2 GB, and calls its stub, the
//     stub of the executor's machine_callback, with the number and the block's
//     address.
//
// An entry runs only on the interpreter's thread (a call from another thread
// gets 0 and runs nothing) and only until the exit path has begun. A fatal
// error inside a call-back ends the process from inside it; no C++ exception
// leaves an entry into the native frames that called it.
#include <ffi.h>
#include <pthread.h>

#include <array>
#include <new>
#include <utility>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/host/region.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/routine_registry.h"
#include "runtime/windows/executable_memory.h"
#include "runtime/windows/native_calls.h"

namespace {

constexpr int32_t MAX_STUB_PARAMETERS = 9;
constexpr object PLUS_SIGN = '+';

// ---- the interpreter's thread ------------------------------------------------------------
// Entries are made only by the interpreter, so the thread that makes the first
// one is the interpreter's.
pthread_t interpreter_thread;
bool interpreter_thread_known = false;

void note_interpreter_thread() {
    if (interpreter_thread_known) return;
    interpreter_thread = pthread_self();
    interpreter_thread_known = true;
}

bool on_interpreter_thread() {
    return interpreter_thread_known && pthread_equal(pthread_self(), interpreter_thread);
}

// ---- closures ----------------------------------------------------------------------------
using closure_handler = void (*)(ffi_cif*, void*, void**, void*);

// One entry: its closure, call interface and what its handler needs. Entries
// are never freed; every one stays reachable from `entries`.
struct entry {
    ffi_cif cif;
    std::vector<ffi_type*> parameter_types;
    ffi_closure* closure = nullptr;
    int32_t routine_id = 0;       // a stub: the routine-table row it runs
    int32_t callback_number = 0;  // a thunk: the program's call-back number
    uintptr_t stub = 0;           // a thunk: the stub it calls
    uint32_t* words = nullptr;    // a thunk: its argument block, below 2 GB
};

std::vector<entry*>& entries() {
    static auto* all = new std::vector<entry*>;
    return *all;
}

// A closure of `count` 64-bit parameters for e; its address, through a new
// jump stub. The result is a 32-bit value, sign-extended to the whole
// register, so that a caller that reads 64 bits sees the same number.
uintptr_t make_entry(entry* e, uint32_t count, closure_handler handler) {
    e->parameter_types.assign(count, &ffi_type_uint64);
    void* code = nullptr;
    e->closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code));
    if (!e->closure) fatal_out_of_memory();
    if (ffi_prep_cif(&e->cif, FFI_DEFAULT_ABI, count, &ffi_type_sint64, e->parameter_types.data()) != FFI_OK ||
        ffi_prep_closure_loc(e->closure, &e->cif, handler, e, code) != FFI_OK)
        fatal_error_relay("internal error: no call-back entry could be made");
    entries().push_back(e);
    return new_jump_stub(code);
}

uint32_t low_word(void* argument) { return static_cast<uint32_t>(*static_cast<const uint64_t*>(argument)); }

// Runs body, which may re-enter the interpreter. An exception must not unwind
// into the native frames below: it ends the process as the fatal path does.
template <class Body>
int32_t without_exceptions(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        fatal_out_of_memory();
    } catch (...) {
        fatal_error_relay("internal error: an exception reached a call-back entry");
    }
}

// ---- calling a row of the routine table with n object parameters ----------------------------
template <size_t... I>
object call_row_with(const compiled_code& code, const object* a, std::index_sequence<I...>) {
    using function = object (*)(decltype(I, object{})...);
    using procedure = void (*)(decltype(I, object{})...);
    if (code.returns_object) return reinterpret_cast<function>(code.address)(a[I]...);
    reinterpret_cast<procedure>(code.address)(a[I]...);
    return 0;
}

template <size_t... N>
constexpr auto row_callers(std::index_sequence<N...>) {
    using caller = object (*)(const compiled_code&, const object*);
    return std::array<caller, sizeof...(N)>{
        [](const compiled_code& c, const object* a) { return call_row_with(c, a, std::make_index_sequence<N>()); }...};
}

object call_row(const compiled_routine_row& row, const object* arguments) {
    static constexpr auto callers = row_callers(std::make_index_sequence<MAX_STUB_PARAMETERS + 1>());
    return callers[static_cast<size_t>(row.param_count)](row.code, arguments);
}

bool can_be_called_back(int32_t id) {
    if (id < 0 || id >= compiled_routine_count) return false;
    const compiled_routine_row& row = compiled_routine_table[id];
    return row.code.address != nullptr && row.param_count >= 0;
}

// ---- the handlers ------------------------------------------------------------------------
void enter_stub(ffi_cif* cif, void* result, void** arguments, void* data) {
    const auto* e = static_cast<const entry*>(data);
    uint32_t values[MAX_STUB_PARAMETERS] = {};
    for (unsigned i = 0; i < cif->nargs; ++i) values[i] = low_word(arguments[i]);
    *static_cast<int64_t*>(result) =
        without_exceptions([&] { return static_cast<int32_t>(call_back_entry(e->routine_id, values)); });
}

void enter_thunk(ffi_cif* cif, void* result, void** arguments, void* data) {
    const auto* e = static_cast<const entry*>(data);
    *static_cast<int64_t*>(result) = 0;
    // Another thread must not even write the block the interpreter may be reading.
    if (!on_interpreter_thread()) return;
    for (unsigned i = 0; i < cif->nargs; ++i) e->words[i] = low_word(arguments[i]);
    auto stub = reinterpret_cast<int32_t (*)(uint64_t, uint64_t)>(e->stub);
    *static_cast<int64_t*>(result) = without_exceptions(
        [&] { return stub(static_cast<uint64_t>(e->callback_number), reinterpret_cast<uintptr_t>(e->words)); });
}

}  // namespace

uint32_t call_back_entry(int32_t id, const uint32_t values[9]) {
    if (shutting_down || !on_interpreter_thread() || !can_be_called_back(id)) return 0;
    const compiled_routine_row& row = compiled_routine_table[id];
    // The arguments are the entry's own: a call-back made during this one
    // cannot change them.
    object arguments[MAX_STUB_PARAMETERS];
    for (int32_t k = 0; k < row.param_count; ++k) arguments[k] = unsigned_to_atom(values[k]);
    object result = call_row(row, arguments);
    for (int32_t k = 0; k < row.param_count; ++k) drop_reference(arguments[k]);
    uint32_t value = to_c_integer("call-back", result);
    drop_reference(result);
    return value;
}

object make_call_back_win32(object routine_id) {
    int32_t id;
    if (is_sequence(routine_id)) {
        if (sequence_length(routine_id) != 2)
            fatal_runtime_error("call_back() argument must be routine_id, or {'+', routine_id}");
        const object* e = elements(as_sequence(routine_id));
        if (is_sequence(e[1]) || atom_value(e[1]) != PLUS_SIGN)
            fatal_runtime_error("for cdecl, use call_back({'+', routine_id})");
        id = to_integer(e[2]);
    } else {
        id = to_integer(routine_id);
    }
    if (!can_be_called_back(id)) fatal_error_relay("internal error: call_back of a routine that cannot be called back");
    int32_t count = compiled_routine_table[id].param_count;
    if (count > MAX_STUB_PARAMETERS) fatal_runtime_error("routine has too many parameters for call-back");
    note_interpreter_thread();
    auto* e = new entry;
    e->routine_id = id;
    return address_to_atom(make_entry(e, static_cast<uint32_t>(count), enter_stub));
}

object make_call_back_thunk_win32(int32_t callback_number, int32_t arg_count, object stub) {
    note_interpreter_thread();
    auto* e = new entry;
    e->callback_number = callback_number;
    e->stub = object_to_address("call_back", stub);
    size_t count = arg_count > 0 ? static_cast<size_t>(arg_count) : 0;
    e->words = static_cast<uint32_t*>(host_heap_alloc((count ? count : 1) * sizeof(uint32_t)));
    if (!e->words) fatal_out_of_memory();
    return address_to_atom(make_entry(e, static_cast<uint32_t>(count), enter_thunk));
}
