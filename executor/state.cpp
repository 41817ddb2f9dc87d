// The executor's shared state (executor/state.h) and the error exit of the
// inline handlers.
#include "executor/state.h"

#include <cstdlib>
#include <cstring>

#include "executor/run_errors.h"
#include "runtime/fatal.h"

object* symbol_values = nullptr;
int32_t symbol_value_count = 0;
const int32_t* active_code = nullptr;
int32_t active_code_length = 0;
int32_t code_pos = 0;
int dispatching = 1;
int32_t inline_integer_check_op = -1;
int32_t inline_atom_check_op = -1;
word_stack frame_stack;
std::array<int32_t, OPCODE_COUNT + 1> op_handler_ids = [] {
    std::array<int32_t, OPCODE_COUNT + 1> none;
    none.fill(-1);  // nothing bound before InitBackEnd
    return none;
}();
std::vector<symbol_t> routine_id_symbols;
std::vector<symbol_t> variable_id_symbols;

void RTFatalAt(const int32_t* instruction, const char* message) {
    code_pos = position_of(instruction);
    RTFatal(message);
}

// ---- the frame stack's storage ---------------------------------------------------------

word_stack::~word_stack() { std::free(words_); }

void word_stack::grow(size_t more) {
    size_t wanted = size_ + more;
    size_t capacity = capacity_ < 256 ? 256 : capacity_;
    while (capacity < wanted) capacity *= 2;
    void* words = std::realloc(words_, capacity * sizeof(object));
    if (words == nullptr) fatal_out_of_memory();
    words_ = static_cast<object*>(words);
    capacity_ = capacity;
}

void word_stack::extend_zeroed(size_t n) { std::memset(extend(n), 0, n * sizeof(object)); }

object* word_stack::insert(object* at, std::initializer_list<object> words) {
    if (words.size() == 0) return at;
    size_t index = static_cast<size_t>(at - words_);
    size_t tail = size_ - index;
    extend(words.size());
    std::memmove(words_ + index + words.size(), words_ + index, tail * sizeof(object));
    std::memcpy(words_ + index, words.begin(), words.size() * sizeof(object));
    return words_ + index;
}
