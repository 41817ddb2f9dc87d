// The list of defined native routines, each with the libffi call interface
// made for it when it was defined, and the call of c_proc and c_func.
#include "runtime/native_call_core.h"

#include <cinttypes>
#include <memory>
#include <vector>

#include "runtime/allocator.h"
#include "runtime/c_types.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/machine_code_memory.h"
#include "runtime/work_buffer.h"

namespace {

constexpr size_t FIRST_ROUTINE_ROOM = 20;

// The call interface of one routine, made once at definition. It never moves
// (the list holds it by pointer), so a call that is running keeps it while a
// call-back defines more routines.
struct prepared_call {
    ffi_cif cif;
    std::vector<ffi_type*> ffi_types;
    std::vector<c_class> arg_classes;
    c_class result_class;
};

struct native_routine {
    uintptr_t address;
    object name;           // counted
    object arg_types;      // counted: the definition's own sequence
    uint32_t return_type;  // 0: a procedure
    int32_t c_convention;
    const prepared_call* call;
};

// Never destroyed: routines and their call interfaces live until the process ends.
std::vector<native_routine>& native_routine_list() {
    static auto* routines = new std::vector<native_routine>;
    return *routines;
}

void append_routine(const native_routine& r) {
    std::vector<native_routine>& list = native_routine_list();
    if (list.capacity() == 0) list.reserve(FIRST_ROUTINE_ROOM);
    if (list.size() == list.capacity()) list.reserve(2 * list.capacity());
    list.push_back(r);
}

// A type code of a definition: an atom, a double truncated toward zero.
int64_t type_code_of(object x) { return is_integer(x) ? x : double_to_int64(double_value(x)); }

bool is_accepted_code(int64_t code) {
    return code >= 0 && code <= UINT32_MAX && is_accepted_c_type(static_cast<uint32_t>(code));
}

// The argument types, each checked; the classes they pass as.
std::vector<c_class> argument_classes(object e3) {
    if (!is_sequence(e3)) fatal_runtime_error("argument size list must be a sequence");
    const sequence_block* s = as_sequence(e3);
    std::vector<c_class> classes;
    classes.reserve(static_cast<size_t>(s->length));
    for (int32_t i = 1; i <= s->length; ++i) {
        object t = elements(s)[i];
        if (is_sequence(t)) fatal_runtime_error("argument type may not be a sequence");
        int64_t code = type_code_of(t);
        if (!is_accepted_code(code)) fatal_runtime_error("Invalid argument type");
        classes.push_back(class_of_c_type(static_cast<uint32_t>(code)));
    }
    return classes;
}

uint32_t return_type_of(object e4) {
    if (is_sequence(e4)) fatal_runtime_error("return type must be an atom");
    int64_t code = type_code_of(e4);
    if (code != 0 && !is_accepted_code(code)) fatal_runtime_error("Invalid return type");
    return static_cast<uint32_t>(code);
}

bool passes_objects(const std::vector<c_class>& classes, uint32_t return_type) {
    for (c_class k : classes)
        if (k == c_class::object_integer || k == c_class::object_sequence || k == c_class::object_any) return true;
    return is_object_c_type(return_type);
}

const prepared_call* prepare_call(std::vector<c_class> classes, uint32_t return_type) {
    auto call = std::make_unique<prepared_call>();
    call->arg_classes = std::move(classes);
    call->result_class = class_of_c_type(return_type);
    for (c_class k : call->arg_classes) call->ffi_types.push_back(ffi_type_of(k));
    if (ffi_prep_cif(&call->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(call->ffi_types.size()),
                     ffi_type_of(call->result_class), call->ffi_types.data()) != FFI_OK)
        fatal_error_relay("internal error: no call interface for a native routine");
    return call.release();  // lives as long as the routine list: until exit
}

// ---- calls ---------------------------------------------------------------------------
// The routine's name for a message: empty when it is 100 characters or longer.
const char* name_for_message(const native_routine& r) {
    static char text[NATIVE_NAME_SHOWN_LIMIT];
    if (sequence_length(r.name) >= NATIVE_NAME_SHOWN_LIMIT) return "";
    sequence_to_c_string(text, r.name);
    return text;
}

// The argument values and libffi's pointers to them; room for the common
// counts without an allocation per call.
class argument_space {
public:
    explicit argument_space(size_t n) {
        if (n > LOCAL_ROOM) {
            heap_values_.resize(n);
            heap_pointers_.resize(n);
            values_ = heap_values_.data();
            pointers_ = heap_pointers_.data();
        }
        for (size_t i = 0; i < n; ++i) pointers_[i] = &values_[i];
    }
    c_value& operator[](size_t i) { return values_[i]; }
    void** pointers() { return pointers_; }

private:
    static constexpr size_t LOCAL_ROOM = 16;
    c_value local_values_[LOCAL_ROOM];
    void* local_pointers_[LOCAL_ROOM];
    c_value* values_ = local_values_;
    void** pointers_ = local_pointers_;
    std::vector<c_value> heap_values_;
    std::vector<void*> heap_pointers_;
};

}  // namespace

object machine_code_routine_name(uintptr_t address) {
    return sequence_from_text(format_work_buffer("machine code routine at %" PRIxPTR, address));
}

object define_native_routine(const native_routine_target& target, object arg_types, object return_type) {
    std::vector<c_class> classes = argument_classes(arg_types);
    native_routine r{};
    r.address = target.address;
    r.name = target.name;
    r.c_convention = target.c_convention;
    r.return_type = return_type_of(return_type);
    if (passes_objects(classes, r.return_type)) give_back_allowed = 1;
    add_reference(arg_types);
    r.arg_types = arg_types;
    r.call = prepare_call(std::move(classes), r.return_type);
    if (target.machine_code) make_machine_code_runnable(r.address, "define_c_proc/func");
    append_routine(r);
    return static_cast<object>(native_routine_list().size() - 1);
}

int32_t native_routine_count() { return static_cast<int32_t>(native_routine_list().size()); }

object call_defined_native_routine(int32_t is_function, object routine_number, object arguments) {
    uint32_t number = to_c_integer("c_proc/c_func", routine_number);
    if (number >= native_routine_list().size())
        fatal_runtime_errorf("c_proc/c_func: bad routine number (%d)", static_cast<int32_t>(number));
    if (!is_sequence(arguments)) fatal_runtime_error("c_proc/c_func: argument list must be a sequence");
    // A copy: a call-back during the call may define routines and move the list.
    const native_routine r = native_routine_list()[number];
    if (is_function && r.return_type == 0) fatal_runtime_errorf("%s does not return a value", name_for_message(r));
    if (!is_function && r.return_type != 0) fatal_runtime_errorf("%s returns a value", name_for_message(r));

    const prepared_call& call = *r.call;
    const size_t wanted = call.arg_classes.size();
    const sequence_block* list = as_sequence(arguments);
    if (static_cast<size_t>(list->length) != wanted)
        fatal_runtime_errorf("C routine %s() needs %zu argument%s, not %d", name_for_message(r), wanted,
                             wanted == 1 ? "" : "s", list->length);

    argument_space values(wanted);
    for (size_t i = wanted; i >= 1; --i) convert_c_argument(call.arg_classes[i - 1], elements(list)[i], &values[i - 1]);
    c_value result{};
    ffi_call(const_cast<ffi_cif*>(&call.cif), reinterpret_cast<void (*)()>(r.address), &result, values.pointers());

    object x = convert_c_result(call.result_class, result);
    if (x == NIL_WORD) fatal_runtime_errorf("c_proc/c_func: %s returned an invalid object", name_for_message(r));
    return x;
}
