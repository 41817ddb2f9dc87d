// Writing and unwriting the words of calls of themselves over the routines'
// code (executor/self_call_words.h).
#include "executor/self_call_words.h"

#include "executor/code_walk.h"
#include "executor/self_call_enter.h"
#include "executor/state.h"

namespace {

// The plain opcode a written word stands for.
int32_t plain_word(int32_t word) {
    return is_self_call_word(word) ? PROC : unlisted_opcode(word);
}

// The word for a shape, 0 for a shape without one.
int32_t word_of_shape(uint8_t shape) {
#define TV_SELF_CALL_CASE(name, n, t) \
    if (shape == shape_index(n, 0, t)) return name;
    TV_SELF_CALL_WORDS(TV_SELF_CALL_CASE)
#undef TV_SELF_CALL_CASE
    return 0;
}

// The word for the instruction at `word` of the code `words`: a PROC of the
// routine whose code this is, with a shape that has one; 0 otherwise.
int32_t self_call_word_at(const int32_t* words, const int32_t* word) {
    if (*word != PROC) return 0;
    const symbol_t r = word[1];
    if (entry_of(r).il_code.stored().data() != words) return 0;  // a call of another routine
    const uint8_t* shapes = frame_info_of(r).self_call_shapes;
    return shapes ? word_of_shape(shapes[word - words]) : 0;
}

}  // namespace

void unmake_self_call_words(proc_shape_fn shape) {
    for_each_instruction(shape, plain_word, [](const int32_t*, int32_t* word, const int32_t*) {
        if (is_self_call_word(*word)) *word = PROC;
    });
}

void make_self_call_words(proc_shape_fn shape) {
    for_each_instruction(shape, plain_word, [](const int32_t* words, int32_t* word, const int32_t*) {
        if (int32_t self_call = self_call_word_at(words, word)) *word = self_call;
    });
}
