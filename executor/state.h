// The executor's state: one object, `executor`, whose fields every handler
// shares. A handler is called with code_pos at its opcode word, reads its
// operand words from active_code and the operands' values from
// symbol_values, and leaves code_pos at the next instruction to run (the word
// after its last word, a jump target, or the first word of a called routine).
// The conventions the handlers follow are in executor/handler_support.h.
//
// Positions are 1-based: the word at position p is active_code[p - 1].
//
// The dispatch loop (executor/dispatch.cpp) keeps the position in a local while
// it runs its inline handlers. Before it calls an out-of-line handler it stores
// the position into code_pos, and it reloads active_code and code_pos
// afterwards, so out-of-line handlers see exactly the state the plain "one
// handler per instruction" loop would give them. An inline handler that
// reports an error sets code_pos first (RTFatalAt), and one that calls into
// the run-time (the arithmetic table, an allocation) records it too
// (note_running). active_code and frame_stack are always exact: calls and
// returns change them as they switch code.
//
// Values: every slot of symbol_values and every saved value on frame_stack owns
// one reference to its value. A store puts the new value in place before the
// old one loses its reference, and a handler reads all its operands before it
// stores its result (a target may be one of the operands).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "executor/frames.h"
#include "frontend/symtab.h"
#include "runtime/object.h"

// A growable array of object words with the vector operations the frame code
// uses, and one of its own for calls: extend(n) makes room for n words that
// the caller writes at once, with one capacity test. It never holds more than
// its cap: growing past it ends the run with the out-of-memory report.
class word_stack {
public:
    using value_type = object;
    using iterator = object*;
    using const_iterator = const object*;

    explicit word_stack(size_t cap) : cap_(cap) {}
    word_stack(const word_stack&) = delete;
    word_stack& operator=(const word_stack&) = delete;
    word_stack& operator=(word_stack&& other) noexcept;
    ~word_stack();

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    object* data() { return words_; }
    const object* data() const { return words_; }
    object& operator[](size_t i) { return words_[i]; }
    const object& operator[](size_t i) const { return words_[i]; }
    object& back() { return words_[size_ - 1]; }
    const object& back() const { return words_[size_ - 1]; }
    object* begin() { return words_; }
    object* end() { return words_ + size_; }
    const object* begin() const { return words_; }
    const object* end() const { return words_ + size_; }

    void push_back(object x) {
        if (size_ == capacity_) grow(1);
        words_[size_++] = x;
    }
    object* extend(size_t n) {
        if (capacity_ - size_ < n) grow(n);
        object* room = words_ + size_;
        size_ += n;
        return room;
    }
    // Longer: the new words are 0. Shorter: the words beyond n are dropped
    // without being released.
    void resize(size_t n) {
        if (n > size_)
            extend_zeroed(n - size_);
        else
            size_ = n;
    }
    // Words that extend_within can add without growing.
    size_t room() const { return capacity_ - size_; }
    // extend(n) for n at most room().
    object* extend_within(size_t n) {
        object* added = words_ + size_;
        size_ += n;
        return added;
    }
    // Shorter by the words beyond n (n at most the size), without releasing them.
    void truncate(size_t n) { size_ = n; }
    void reserve(size_t n) {
        if (n > capacity_) grow(n - size_);
    }
    void clear() { size_ = 0; }

private:
    void grow(size_t more);  // room for `more` words beyond size_
    void extend_zeroed(size_t n);

    object* words_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t cap_;
};

// The frame stack's cap, 16M words (64 MB). Far above what any program that
// ends reaches (a routine with ten locals may still recurse more than a
// million levels deep), it lets a recursion without end stop in a moment
// with the out-of-memory report, instead of growing the process until the
// system kills it.
constexpr size_t MAX_FRAME_WORDS = size_t{1} << 24;

// Element k of op_handler_ids before InitBackEnd has bound opcode k.
constexpr int32_t NO_HANDLER_ID = -1;

struct executor_state {
    // ---- the running code -------------------------------------------------------
    const int32_t* active_code = nullptr;  // the IL being run
    int32_t active_code_length = 0;
    // The entry of the routine whose code is active_code (routine_frames),
    // kept with it: a call of itself and a return find the routine's frame
    // layout here, with no look-up by symbol between reading the instruction
    // and going on. Null while no routine's layout is known.
    const routine_frame_info* running_frame = nullptr;
    int32_t code_pos = 0;                  // position of the instruction being run
    int dispatching = 1;                   // the dispatch loop runs while it is not 0

    // ---- values and calls ---------------------------------------------------------
    // Element s is the value of symbol s (element 0 is unused); InitBackEnd
    // makes one element per symbol, and the length never changes afterwards.
    std::vector<object> symbol_values;
    // The call stack, bottom first; its last word is always the running
    // routine. A call appends {saved values (re-entry only), frame_base,
    // return_pos, routine}; a call-back appends {frame_base, return_pos,
    // callback routine}. A routine's call of itself by PROC saves only what
    // the caller needs after it, and its return_pos is negated
    // (executor/calls.h). Saved values own their references; the other words
    // are small integers.
    word_stack frame_stack{MAX_FRAME_WORDS};

    // ---- made by InitBackEnd --------------------------------------------------------
    // Element k: the compiled_routine_id of opcode k's handler.
    std::array<int32_t, OPCODE_COUNT + 1> op_handler_ids = unbound_handlers();
    // One entry per routine with code, in symbol order, after an empty element
    // 0. routine_frame_index[s] is the element of routine s (0 for a symbol
    // that is not a routine, and for a built-in routine, which is never
    // entered): most symbols are literals, temporaries and variables, so the
    // index costs 4 bytes a symbol where an entry would cost 128.
    std::vector<routine_frame_info> routine_frames;
    std::vector<int32_t> routine_frame_index;
    // The locals of every routine, one list after another: routine_frames
    // point into it.
    std::vector<symbol_t> frame_locals;
    // The shapes of routines' calls of themselves, one byte per word of each
    // such routine's code, routine after routine: routine_frames point into it.
    std::vector<uint8_t> self_call_shapes;

    // ---- routine ids and variable ids (executor/ids.h) ------------------------------
    // The symbols given out as routine ids (id k is element k) and as variable
    // ids, in order of first request.
    std::vector<symbol_t> routine_id_symbols;
    std::vector<symbol_t> variable_id_symbols;

    // ---- the trace file (executor/trace_file.h) --------------------------------------
    int32_t trace_mode = 0;           // the value last given to trace(), truncated
    int32_t ctrace_entries = 0;       // entries since the ring last wrapped
    std::FILE* ctrace_stream = nullptr;  // nullptr until the first traced line

    // ---- the run-time error report (executor/run_errors.h) ----------------------------
    int32_t err_report_file = -1;     // the report's file number while it is written
    object err_report_name = 0;       // the report file's name (counted); 0: not asked for yet
    object custom_crash_text = 0;     // crash_message's text (counted); an atom: none
    std::vector<int32_t> crash_handlers;  // crash_routine ids, oldest first
    int crash_handlers_started = 0;   // 1 once the crash routines have begun

    // ---- call-backs (executor/call_backs.h) -------------------------------------------
    // One record per thunk call_back made; call-back number n is element n (1-based).
    struct callback_record {
        symbol_t routine;
        int32_t id;         // the routine id that call_back was given
        int32_t arg_count;  // the routine's parameter count
    };
    std::vector<callback_record> callback_table;
    int32_t machine_callback_row = -1;  // machine_callback's row in the routine table; -1: not looked up yet

    static std::array<int32_t, OPCODE_COUNT + 1> unbound_handlers() {
        std::array<int32_t, OPCODE_COUNT + 1> none;
        none.fill(NO_HANDLER_ID);
        return none;
    }
};

extern executor_state executor;

// A fresh executor: every value the state holds is let go (the value table,
// the values saved on the frame stack, the report's name and crash text), the
// trace file and an open report file are closed, and every field returns to
// its start value. For tests, which start each run from it.
void reset_executor();

// Routine r's frame layout (the empty element for a symbol that is not a
// routine): one load of its index, no search.
inline const routine_frame_info& frame_info_of(symbol_t r) {
    return executor.routine_frames[static_cast<size_t>(executor.routine_frame_index[static_cast<size_t>(r)])];
}

// Makes routine r's IL the running code.
void set_active_code(symbol_t routine);
