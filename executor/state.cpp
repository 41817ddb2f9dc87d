// The executor's state (executor/state.h), a fresh start of it, and the error
// exit of the inline handlers.
#include "executor/state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "executor/handler_support.h"
#include "executor/run_errors.h"
#include "executor/trace_file.h"
#include "runtime/fatal.h"

executor_state executor;

void reset_executor() {
    close_trace_file();
    close_error_report();
    for (object x : executor.symbol_values) drop_reference(x);
    for (object x : executor.frame_stack) drop_reference(x);  // frame words are small integers
    drop_reference(executor.err_report_name);
    drop_reference(executor.custom_crash_text);
    // Assigning releases no counted values, so the drops above must come first; the old stack
    // block is swapped into the temporary, whose destructor frees it.
    executor = executor_state{};
}

void RTFatalAt(const int32_t* instruction, const char* message) {
    note_running(instruction);
    RTFatal(message);
}

// ---- the frame stack's storage ---------------------------------------------------------

word_stack::~word_stack() { std::free(words_); }

word_stack& word_stack::operator=(word_stack&& other) noexcept {
    std::swap(words_, other.words_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(cap_, other.cap_);
    return *this;
}

void word_stack::grow(size_t more) {
    // The size never exceeds the cap, so this subtraction cannot wrap, whereas size_ + more could
    // if tested first.
    if (more > cap_ - size_) fatal_out_of_memory();
    const size_t wanted = size_ + more;
    // Doubling keeps repeated pushes cheap: a full 256-word stack asked for one more goes to 512.
    // Past half the cap it jumps to the cap itself, so the loop ends.
    size_t capacity = std::max(capacity_, std::min<size_t>(256, cap_));
    while (capacity < wanted) capacity = capacity > cap_ / 2 ? cap_ : capacity * 2;
    // The block may move, so pointers into the stack taken before a growth are no longer valid.
    void* words = std::realloc(words_, capacity * sizeof(object));
    if (words == nullptr) fatal_out_of_memory();
    words_ = static_cast<object*>(words);
    capacity_ = capacity;
}

// A zero word is the integer 0, which owns no reference.
void word_stack::extend_zeroed(size_t n) { std::memset(extend(n), 0, n * sizeof(object)); }
