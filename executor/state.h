// The executor's state, shared by every handler. A handler is called with
// code_pos at its opcode word, reads its operand words from active_code and the
// operands' values from symbol_values, and leaves code_pos at the next
// instruction to run (the word after its last word, a jump target, or the first
// word of a called routine).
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
#include <initializer_list>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "frontend/symtab.h"
#include "runtime/object.h"

// The handler bodies shared by the dispatch loop and the out-of-line handlers
// are forced inline: the loop must not pay a call for them.
#define TV_HANDLER_BODY inline __attribute__((always_inline))

// store_counted, forced inline for the handler bodies.
TV_HANDLER_BODY void store_value(object* slot, object x) {
    object old = *slot;
    *slot = x;
    if (is_counted(old)) [[unlikely]] {
        if (--ref_count_of(old) == 0) release_dead(old);
    }
}

extern object* symbol_values;        // symbol_values[s] is the value of symbol s (0 unused)
extern int32_t symbol_value_count;   // number of symbols (the table's size at InitBackEnd)
extern const int32_t* active_code;   // the IL being run
extern int32_t active_code_length;
extern int32_t code_pos;
extern int dispatching;
// A growable array of object words with the vector operations the frame code
// uses, and one of its own for calls: extend(n) makes room for n words that
// the caller writes at once, with one capacity test.
class word_stack {
public:
    using value_type = object;
    using iterator = object*;
    using const_iterator = const object*;

    word_stack() = default;
    word_stack(const word_stack&) = delete;
    word_stack& operator=(const word_stack&) = delete;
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
    object* insert(object* at, std::initializer_list<object> words);

private:
    void grow(size_t more);  // room for `more` words beyond size_
    void extend_zeroed(size_t n);

    object* words_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The call stack, bottom first; its last word is always the running routine.
// A call appends {saved values (re-entry only), frame_base, return_pos,
// routine}; a call-back appends {frame_base, return_pos, callback routine}.
// Saved values own their references; the other words are small integers.
extern word_stack frame_stack;
// Element k: the compiled_routine_id of opcode k's handler (InitBackEnd).
extern std::array<int32_t, OPCODE_COUNT + 1> op_handler_ids;
// The routine symbols given out as routine ids (id k is element k) and the
// symbols given out as variable ids, in order of first request.
extern std::vector<symbol_t> routine_id_symbols;
extern std::vector<symbol_t> variable_id_symbols;

// Value of the symbol named by the word at position p of active_code.
inline object& operand_value(int32_t p) { return symbol_values[active_code[p - 1]]; }
inline int32_t code_word(int32_t p) { return active_code[p - 1]; }

// Stores v (already counted by the caller) into symbol s, releasing the old value.
inline void store_symbol(symbol_t s, object v) { store_counted(&symbol_values[s], v); }
// Stores a copy of v into symbol s (counts it first).
inline void assign_symbol(symbol_t s, object v) {
    add_reference(v);
    store_counted(&symbol_values[s], v);
}

// Makes routine r's IL the running code.
void set_active_code(symbol_t routine);

// ---- the frame words of the running routine ---------------------------------------
inline symbol_t running_routine() { return frame_stack.back(); }
inline int32_t frame_return_pos() { return frame_stack[frame_stack.size() - 2]; }
inline int32_t frame_base_word() { return frame_stack[frame_stack.size() - 3]; }

// ---- positions inside the running code ----------------------------------------------
// The position of a word of active_code given by its address.
inline int32_t position_of(const int32_t* word) { return static_cast<int32_t>(word - active_code) + 1; }
// The address of the opcode word at code_pos.
inline const int32_t* current_instruction() { return active_code + code_pos - 1; }
// The address of the word at position p.
inline const int32_t* word_at(int32_t p) { return active_code + p - 1; }

// Makes code_pos exact for an inline handler about to call into the run-time
// (the arithmetic table, an allocation), whose fatal path may look at the
// executor's state: the position of the instruction at ip, as the plain
// one-handler-per-instruction loop would have it.
TV_HANDLER_BODY void note_running(const int32_t* ip) { code_pos = position_of(ip); }

// Keeps the compiler from turning the branch that holds it into a
// conditional move. The dispatch loop's next instruction must come from a
// predicted branch: computed from a value by a conditional move, it would
// hold up every instruction after it until the value is loaded.
#define TV_KEEP_BRANCH(x) asm volatile("" : "+r"(x))

// The opcodes of INTEGER_CHECK and ATOM_CHECK while the dispatch loop runs
// them inline, else -1 (set when the loop binds its handlers). The front end
// checks a typed variable right after storing into it; an inline handler that
// knows what it stored does a check of its target that stands next itself,
// and the loop goes on past it.
extern int32_t inline_integer_check_op;
extern int32_t inline_atom_check_op;

// The instruction after a result x was stored into symbol `target`: next, or
// the one after it when next is a check of target that x passes. `known_atom`
// says x is an atom whatever its word (a double result).
template <bool known_atom = false>
TV_HANDLER_BODY const int32_t* past_passed_check(const int32_t* next, int32_t target, object x) {
    // The opcode first: only a check is known to have a second word.
    const int32_t op = next[0];
    if (op == inline_atom_check_op) {
        if (next[1] == target && (known_atom || is_atom(x))) {
            next += 2;
            TV_KEEP_BRANCH(next);
        }
    } else if (!known_atom && op == inline_integer_check_op) {
        if (next[1] == target && is_integer(x)) {
            next += 2;
            TV_KEEP_BRANCH(next);
        }
    }
    return next;
}

// An integer result, or, outside the integer range, a new double of it.
TV_HANDLER_BODY object integer_or_double_at(const int32_t* ip, int64_t value) {
    if (fits_integer(value)) [[likely]]
        return static_cast<object>(value);
    note_running(ip);
    return box_double(static_cast<double>(value));
}
