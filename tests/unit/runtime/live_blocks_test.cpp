// Every block a value takes comes back when the value is released: after each
// piece of work below has dropped all it made, the allocator's count of live
// blocks and cells is where it started. A count left over is a leak (a missing
// drop), one short is a block freed twice.
#include <gtest/gtest.h>

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "runtime/allocator.h"
#include "runtime/arithmetic.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"

namespace {

// {1, 2.5, {3, 4.5}, "ab"}, with one count, its own blocks counted inside it.
object mixed_value() {
    sequence_block* inner = alloc_sequence(2);
    elements(inner)[1] = 3;
    elements(inner)[2] = box_double(4.5);
    sequence_block* s = alloc_sequence(4);
    elements(s)[1] = 1;
    elements(s)[2] = box_double(2.5);
    elements(s)[3] = make_sequence_word(inner);
    elements(s)[4] = sequence_from_text("ab");
    return make_sequence_word(s);
}

// The i-th element of the test sequences: integers, doubles and sequences by turns.
object element(int32_t i) {
    switch (i % 3) {
        case 0: return box_double(i + 0.5);
        case 1: return mixed_value();
        default: return i;
    }
}

// A sequence of n elements, grown by appends (it has spare room at its end).
object grown_sequence(int32_t n) {
    object s = sequence_from_text("");
    for (int32_t i = 1; i <= n; ++i) append_object(&s, s, element(i));
    return s;
}

void append_growing_in_place() { drop_reference(grown_sequence(300)); }

void append_to_a_shared_sequence() {
    object s = grown_sequence(20);
    object t = s;
    add_reference(t);
    append_object(&t, t, element(3));  // copies: s is held twice
    drop_reference(s);
    drop_reference(t);
}

void prepend_into_front_room() {
    object s = sequence_from_text("");
    for (int32_t i = 1; i <= 200; ++i) prepend_object(&s, s, element(i));
    drop_reference(s);
}

void concatenations() {
    object s = grown_sequence(60);
    object tail = grown_sequence(3);
    concat_objects(&s, s, tail);  // extends s's own block
    concat_objects(&s, s, s);     // with itself
    object other = 0;
    concat_objects(&other, tail, s);  // a new block
    object d = box_double(1.5);
    object pair = 0;
    concat_objects(&pair, d, 7);        // two atoms
    concat_objects(&pair, d, pair);     // an atom before a sequence
    concat_objects(&pair, pair, tail);  // two sequences into a new block
    const object operands[] = {tail, d, s};
    object many = concat_many(&other, operands, 3);  // replaces other's value
    EXPECT_EQ(many, other);
    for (object x : {s, tail, d, pair, other}) drop_reference(x);
}

void repeat_and_fill() {
    object x = mixed_value();
    object r = repeat_object(x, 50);
    object d = box_double(0.25);
    object e = repeat_object(d, 10);
    for (object v : {x, r, d, e}) drop_reference(v);
}

void slices_taken() {
    object s = grown_sequence(40);
    take_slice(&s, s, 3, 38);  // in place: the elements cut off are dropped
    object copy = 0;
    take_slice(&copy, s, 2, 5);  // a new block
    drop_reference(s);
    drop_reference(copy);
}

// Long runs of integers and of mixed values, copied by slices and freed
// with and without the walk over their elements.
void long_slices_released() {
    object text = repeat_object('a', 500);
    object mixed = grown_sequence(200);
    object a = 0, b = 0;
    take_slice(&a, text, 2, 480);
    take_slice(&b, mixed, 3, 190);
    for (object v : {text, mixed, a, b}) drop_reference(v);
    object nest = repeat_object(repeat_object(7, 100), 30);  // the inner value's count goes to nest
    drop_reference(elements(as_sequence(nest))[1]);
    drop_reference(nest);
}

void slices_stored() {
    object s = grown_sequence(30);
    object held = s;
    add_reference(held);  // the store copies first
    object part = grown_sequence(5);
    store_into_slice(&s, 4, 8, part);
    object d = box_double(9.5);
    store_into_slice(&s, 10, 20, d);
    for (object v : {s, held, part, d}) drop_reference(v);
}

void private_copies() {
    object s = grown_sequence(25);
    object t = s;
    add_reference(t);
    sequence_block* own = own_sequence(&t);
    store_counted(&elements(own)[1], box_double(3.5));
    drop_reference(s);
    drop_reference(t);
}

void deep_nest_released() {
    object s = sequence_from_text("x");
    for (int32_t i = 0; i < 5000; ++i) {
        sequence_block* b = alloc_sequence(2);
        elements(b)[1] = s;
        elements(b)[2] = box_double(i);
        s = make_sequence_word(b);
    }
    drop_reference(s);
}

void element_wise_arithmetic() {
    object a = grown_sequence(30);
    object half = box_double(0.5);
    object sum = apply_binary_operation(PLUS, a, half);
    object product = apply_binary_operation(MULTIPLY, sum, a);
    object negated = apply_unary_operation(UMINUS, product);
    for (object v : {a, half, sum, product, negated}) drop_reference(v);
}

struct release_case {
    const char* name;
    void (*work)();
};

const release_case RELEASE_CASES[] = {
    {"append growing in place", append_growing_in_place},
    {"append to a shared sequence", append_to_a_shared_sequence},
    {"prepend into front room", prepend_into_front_room},
    {"concatenations", concatenations},
    {"repeat and fill", repeat_and_fill},
    {"slices taken", slices_taken},
    {"long slices released", long_slices_released},
    {"slices stored", slices_stored},
    {"private copies", private_copies},
    {"deep nest released", deep_nest_released},
    {"element-wise arithmetic", element_wise_arithmetic},
};

TEST(LiveBlocks, ReturnToTheirStartWhenTheValuesAreReleased) {
    for (const release_case& c : RELEASE_CASES) {
        SCOPED_TRACE(c.name);
        int64_t before = live_block_count();
        c.work();
        EXPECT_EQ(live_block_count(), before);
    }
}

TEST(LiveBlocks, CountBlocksAndCellsInUseNotThoseCached) {
    int64_t before = live_block_count();
    void* block = alloc_block(90);
    object d = box_double(1.0);
    void* big = alloc_block(5000);
    EXPECT_EQ(live_block_count(), before + 3);
    free_block(block);  // to its pool
    drop_reference(d);  // to double_free_list
    free_block(big);    // to the heap
    EXPECT_EQ(live_block_count(), before);
    void* again = alloc_block(90);  // out of the pool
    EXPECT_EQ(live_block_count(), before + 1);
    again = resize_block(again, 3000);  // moved: one block still
    EXPECT_EQ(live_block_count(), before + 1);
    free_block(again);
    empty_pools();
    EXPECT_EQ(live_block_count(), before);
}

}  // namespace
