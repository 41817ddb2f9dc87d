// Sequence operations on large sequences: appends one element at a time,
// concatenation, slicing and compare. The Complexity figures show whether
// building a sequence by appends stays linear.
#include <benchmark/benchmark.h>

#include "bench/micro/bench_runtime.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"

namespace {

// s = append(s, c) for n characters, s held only by its variable (at 10^7, a
// 10 MB string built one character at a time).
void BM_AppendHeldOnce(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        object s = make_sequence_word(alloc_sequence(0));
        for (int64_t i = 0; i < n; ++i) append_object(&s, s, static_cast<object>(i & 0xFF));
        benchmark::DoNotOptimize(s);
        drop_reference(s);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendHeldOnce)->RangeMultiplier(10)->Range(10000, 10000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// s = prepend(s, i) for n elements.
void BM_PrependHeldOnce(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        object s = make_sequence_word(alloc_sequence(0));
        for (int64_t i = 0; i < n; ++i) prepend_object(&s, s, static_cast<object>(i & 0xFF));
        benchmark::DoNotOptimize(s);
        drop_reference(s);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PrependHeldOnce)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// s &= t with a short t, repeated: extension in place.
void BM_ConcatInPlace(benchmark::State& state) {
    ensure_runtime();
    const int64_t rounds = state.range(0);
    object piece = integers(16);
    for (auto _ : state) {
        object s = make_sequence_word(alloc_sequence(0));
        for (int64_t i = 0; i < rounds; ++i) concat_objects(&s, s, piece);
        benchmark::DoNotOptimize(s);
        drop_reference(s);
    }
    drop_reference(piece);
    state.SetComplexityN(rounds);
    state.SetItemsProcessed(state.iterations() * rounds * 16);
}
BENCHMARK(BM_ConcatInPlace)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// r = a & b of two large sequences into a new block.
void BM_ConcatTwoLarge(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    object a = integers(n), b = integers(n);
    for (auto _ : state) {
        object r = 0;
        concat_objects(&r, a, b);
        benchmark::DoNotOptimize(r);
        drop_reference(r);
    }
    drop_reference(a);
    drop_reference(b);
    state.SetBytesProcessed(state.iterations() * n * 2 * 4);
}
BENCHMARK(BM_ConcatTwoLarge)->Arg(1000000);

// s = s[2..$] until empty: every slice is taken in place.
void BM_SliceInPlace(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        object s = integers(n);
        state.ResumeTiming();
        for (int64_t len = n; len > 0; --len) take_slice(&s, s, 2, static_cast<object>(len));
        drop_reference(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SliceInPlace)->Arg(1000000)->Unit(benchmark::kMillisecond);

// r = s[2..$-1] of a shared sequence: a copy.
void BM_SliceCopy(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    object s = integers(n);
    for (auto _ : state) {
        object r = 0;
        take_slice(&r, s, 2, static_cast<object>(n - 1));
        benchmark::DoNotOptimize(r);
        drop_reference(r);
    }
    drop_reference(s);
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_SliceCopy)->Arg(1000000);

// compare of two equal large sequences of integers (different blocks).
void BM_CompareEqualIntegers(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    object a = integers(n), b = integers(n);
    for (auto _ : state) benchmark::DoNotOptimize(compare_objects(a, b));
    drop_reference(a);
    drop_reference(b);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CompareEqualIntegers)->Arg(1000000);

// compare of two equal sequences of n short sequences (nested walk).
void BM_CompareNested(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    object a = 0, b = 0;
    a = make_sequence_word(alloc_sequence(0));
    b = make_sequence_word(alloc_sequence(0));
    for (int64_t i = 0; i < n; ++i) {
        append_object(&a, a, integers(3));
        append_object(&b, b, integers(3));
    }
    for (auto _ : state) benchmark::DoNotOptimize(compare_objects(a, b));
    drop_reference(a);
    drop_reference(b);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CompareNested)->Arg(100000);

// find of an integer near the end of a large sequence.
void BM_FindInteger(benchmark::State& state) {
    ensure_runtime();
    const int64_t n = state.range(0);
    object s = make_sequence_word(alloc_sequence(0));
    for (int64_t i = 0; i < n; ++i) append_object(&s, s, static_cast<object>(i));
    for (auto _ : state) benchmark::DoNotOptimize(find_in_sequence(static_cast<object>(n - 1), s));
    drop_reference(s);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindInteger)->Arg(1000000);

}  // namespace
