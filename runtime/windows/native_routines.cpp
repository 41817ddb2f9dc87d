// define_c_proc and define_c_func of qvw: a routine exported by a library, or
// machine code at an address with the calling-convention form {'+', address}.
// The steps that follow the address, and c_proc and c_func, are the ones both
// builds share (runtime/native_call_core.h).
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/native_call_core.h"
#include "runtime/windows/native_calls.h"
#include "runtime/windows/native_libraries.h"
#include "runtime/work_buffer.h"

namespace {

constexpr object PLUS_SIGN = '+';

bool is_plus(object x) { return !is_sequence(x) && atom_value(x) == PLUS_SIGN; }

// Machine code at an address: an atom, or {'+', address}.
native_routine_target machine_code_target(object e2) {
    native_routine_target r{};
    r.machine_code = true;
    if (is_sequence(e2)) {
        if (sequence_length(e2) != 2)
            fatal_runtime_error("expected {'+', address} as second argument of define_c_proc/func");
        const object* p = elements(as_sequence(e2));
        r.address = object_to_address("define_c_proc/func", p[2]);
        if (!is_plus(p[1])) fatal_runtime_error("unsupported calling convention - use '+' for CDECL");
        r.c_convention = 1;
    } else {
        r.address = object_to_address("define_c_proc/func", e2);
    }
    r.name = machine_code_routine_name(r.address);
    return r;
}

// A routine exported by a library; false when the name is not exported.
bool take_library_routine(object e1, object e2, native_routine_target* r) {
    uintptr_t handle = library_handle_of(e1);
    if (!is_sequence(e2)) fatal_runtime_error("routine name must be a sequence");
    if (sequence_length(e2) >= MAX_NATIVE_NAME) fatal_runtime_error("routine name is too long");
    sequence_to_c_string(work_buffer, e2);
    const char* lookup = work_buffer;
    if (*lookup == '+') {
        ++lookup;
        r->c_convention = 1;
    }
    void* address = find_library_symbol(handle, lookup);
    if (!address) return false;
    r->address = reinterpret_cast<uintptr_t>(address);
    add_reference(e2);
    r->name = e2;
    return true;
}

}  // namespace

object define_c_routine_win32(object args) {
    const object* e = machine_arguments(args, 4, "define_c_proc/func");
    native_routine_target r{};
    if (is_sequence(e[1])) {
        if (sequence_length(e[1]) != 0)
            fatal_runtime_error("first argument of define_c_proc/func must be an atom or an empty sequence");
        r = machine_code_target(e[2]);
    } else if (!take_library_routine(e[1], e[2], &r)) {
        return -1;  // not exported: nothing is defined
    }
    return define_native_routine(r, e[3], e[4]);
}

object call_native_routine_win32(int32_t is_function, object routine_number, object arguments) {
    return call_defined_native_routine(is_function, routine_number, arguments);
}
