// Element-wise arithmetic over large sequences and the atom paths of the
// operation table: integers, doubles (cells recycled through the free list),
// a math function and a nest of small sequences.
#include <benchmark/benchmark.h>

#include "bench/micro/bench_runtime.h"
#include "driver/tables/opcode_table.h"
#include "runtime/arithmetic.h"
#include "runtime/object.h"

namespace {

// Element i is i * 0.5 (0.5, 1.0, 1.5 and so on), each boxed in its own cell, even where the value
// is whole. The fill starts at 1 because elements are counted from 1.
object doubles(int64_t n) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(n));
    for (int64_t i = 1; i <= n; ++i) elements(s)[i] = box_double(static_cast<double>(i) * 0.5);
    return make_sequence_word(s);
}

// {{1, 2, 3}, {4, 5, 6}, ...}: n small sequences.
object triples(int64_t n) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(n));
    for (int64_t i = 1; i <= n; ++i) {
        sequence_block* t = alloc_sequence(3);
        // Triple i holds 3i + 1 to 3i + 3, so i = 32 gives 97, 98, 99 and i = 33 gives 100, 101,
        // 102. Compared with 100 by BM_LessNestedTriples, the first 32 triples are below it and
        // the rest are not.
        for (int j = 1; j <= 3; ++j) elements(t)[j] = static_cast<object>(3 * i + j);
        elements(s)[i] = make_sequence_word(t);
    }
    return make_sequence_word(s);
}

// Both operands are used again in each iteration and stay the caller's to drop. The result is
// dropped inside the timed loop, so the figures include releasing it. Items are counted by the
// benchmark's argument, so a nest of n triples counts as n, not 3n.
void run_binary(benchmark::State& state, object a, object b, int32_t opcode) {
    for (auto _ : state) {
        object r = apply_binary_operation(opcode, a, b);
        benchmark::DoNotOptimize(r);
        drop_reference(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlusIntegerSequenceAndAtom(benchmark::State& state) {
    ensure_runtime();
    object a = integers(state.range(0));
    run_binary(state, a, 7, PLUS);
    drop_reference(a);
}
BENCHMARK(BM_PlusIntegerSequenceAndAtom)->Arg(1000000);

void BM_MultiplyIntegerSequences(benchmark::State& state) {
    ensure_runtime();
    object a = integers(state.range(0));
    // One sequence serves as both operands, so there is a single reference to drop afterwards.
    run_binary(state, a, a, MULTIPLY);
    drop_reference(a);
}
BENCHMARK(BM_MultiplyIntegerSequences)->Arg(1000000);

void BM_MultiplyDoubleSequences(benchmark::State& state) {
    ensure_runtime();
    object a = doubles(state.range(0));
    run_binary(state, a, a, MULTIPLY);
    drop_reference(a);
}
BENCHMARK(BM_MultiplyDoubleSequences)->Arg(1000000);

void BM_LessNestedTriples(benchmark::State& state) {
    ensure_runtime();
    object a = triples(state.range(0));
    run_binary(state, a, 100, LESS);
    drop_reference(a);
}
BENCHMARK(BM_LessNestedTriples)->Arg(300000);

void BM_SinDoubleSequence(benchmark::State& state) {
    ensure_runtime();
    object a = doubles(state.range(0));
    for (auto _ : state) {
        object r = apply_unary_operation(SIN, a);
        benchmark::DoNotOptimize(r);
        drop_reference(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    drop_reference(a);
}
BENCHMARK(BM_SinDoubleSequence)->Arg(1000000);

// One double sum at a time, as the executor's table path does it.
void BM_PlusDoubleAtoms(benchmark::State& state) {
    ensure_runtime();
    object x = box_double(1.5);
    for (auto _ : state) {
        // 1.5 + 2 is 3.5, which is not whole, so the result needs a double cell that the drop
        // below gives up.
        object r = apply_binary_to_atoms(PLUS, x, 2);
        benchmark::DoNotOptimize(r);
        drop_reference(r);
    }
    drop_reference(x);
}
BENCHMARK(BM_PlusDoubleAtoms);

}  // namespace
