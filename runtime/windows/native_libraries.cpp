// open_dll and define_c_var, and the list of library handles that exit
// releases.
#include "runtime/windows/native_libraries.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/host/paths.h"
#include "runtime/host/process_heap.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/windows/native_calls.h"
#include "runtime/work_buffer.h"

namespace {

constexpr size_t FIRST_HANDLE_ROOM = 20;

// Every handle in the order opened, 0 for a library that could not be loaded.
std::vector<void*>& dll_handle_list() {
    static auto* handles = new std::vector<void*>;  // never destroyed: in use until the end
    return *handles;
}

void remember_handle(void* handle) {
    std::vector<void*>& list = dll_handle_list();
    if (list.capacity() == 0) list.reserve(FIRST_HANDLE_ROOM);
    if (list.size() == list.capacity()) list.reserve(2 * list.capacity());
    list.push_back(handle);
}

// The exit paths' release step: every library, in the order opened.
void free_every_library() {
    for (void* handle : dll_handle_list())
        if (handle) dlclose(handle);
    dll_handle_list().clear();
}

bool is_open_handle(uintptr_t handle) {
    if (handle == 0) return false;
    for (void* h : dll_handle_list())
        if (reinterpret_cast<uintptr_t>(h) == handle) return true;
    return false;
}

}  // namespace

void* find_library_symbol(uintptr_t handle, const char* name) {
    if (!is_open_handle(handle)) return nullptr;
    void* address = dlsym(reinterpret_cast<void*>(handle), name);
    // An allocation entry the library has is the one the process uses, so
    // that the library's memory goes back to the heap that gave it.
    if (address)
        if (void* entry = process_heap_entry(name)) return entry;
    return address;
}

uintptr_t library_handle_of(object x) { return object_to_address("define_c_proc/func", x); }

object open_dll_win32(object file_name) {
    if (is_sequence(file_name) && sequence_length(file_name) >= MAX_NATIVE_NAME)
        fatal_runtime_error("name for open_dll() is too long");
    sequence_to_c_string(work_buffer, file_name);
    // The name goes to the host with '/' for '\'. An empty name would give
    // the interpreter's own image: it names no library.
    void* handle = work_buffer[0] == '\0' ? nullptr : dlopen(host_path(work_buffer).c_str(), RTLD_NOW | RTLD_LOCAL);
    free_libraries_at_exit = free_every_library;
    remember_handle(handle);
    return address_to_atom(reinterpret_cast<uintptr_t>(handle));
}

object define_c_var_win32(object args) {
    const object* e = machine_arguments(args, 2, "define_c_var");
    uintptr_t handle = library_handle_of(e[1]);
    object name = e[2];
    if (!is_sequence(name)) fatal_runtime_error("variable name must be a sequence");
    if (sequence_length(name) >= MAX_NATIVE_NAME) fatal_runtime_error("variable name is too long");
    sequence_to_c_string(work_buffer, name);
    void* address = find_library_symbol(handle, work_buffer);
    if (!address) return -1;
    return address_to_atom(reinterpret_cast<uintptr_t>(address));
}
