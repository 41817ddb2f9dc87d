// Native routines as both builds define and call them: the list of defined
// routines, the steps of a definition that follow its address (the argument
// and result types, each routine's libffi call interface) and c_proc and
// c_func, which call a defined routine with its arguments converted by type.
//
// Each build finds a routine's address its own way (qvw: a library's export
// or machine code; qv: machine code only) and hands it here; the routine
// number that define_c_proc/func gives is the routine's place in the list.
// The call may re-enter the interpreter through call-backs (qvw).
#pragma once

#include <cstdint>

#include "runtime/object.h"

// The first longest name shown in a message is one shorter than this.
constexpr int32_t NATIVE_NAME_SHOWN_LIMIT = 100;

// Where a routine is and what it is called in messages.
struct native_routine_target {
    uintptr_t address;     // the code's entry, as the host calls it
    object name;           // counted (the definition takes it over): the routine's
                           // name, or "machine code routine at %x"
    int32_t c_convention;  // 1 when the definition asked for it with '+'; not
                           // consulted on x86-64, where the conventions are one
    bool machine_code;     // the program's own code: the allocate() block that
                           // holds it becomes executable once the types are checked
};

// The name of a machine-code routine at address (as the program gave it):
// "machine code routine at %x", lower-case hexadecimal.
object machine_code_routine_name(uintptr_t address);

// The definition's remaining steps: arg_types must be a sequence of accepted
// type codes ("argument size list must be a sequence", "argument type may not
// be a sequence", "Invalid argument type"), return_type an atom that is 0 or
// an accepted code ("return type must be an atom", "Invalid return type"; a
// double is truncated toward zero); an object kind among them allows the
// allocator to give blocks back. The routine is appended; its number.
// arg_types is kept with one more reference.
object define_native_routine(const native_routine_target& target, object arg_types, object return_type);

// c_proc (is_function 0) and c_func (1) of routine number routine_number
// with the argument sequence `arguments`: the result object (0 for c_proc).
// Every message of the call is here ("c_proc/c_func: bad routine number
// (%d)", the argument count, the argument conversions, ...).
object call_defined_native_routine(int32_t is_function, object routine_number, object arguments);

// How many routines are defined.
int32_t native_routine_count();
