// The compositors, the fills and the bevel on one 8192 x 8192 picture split
// over 1, 2, 4, 8 and 15 threads (the styles library's pool), read
// against a memcpy of the same bytes split the same way in the same run;
// and the colour compositors on small pictures, where the per-call set-up
// shows.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "composite/behind.h"
#include "effects/effect_calls.h"
#include "parallel.h"
#include "thread_pool.h"
#include "tessary.h"

namespace {

// The styles library's own pool: what a threaded render splits over.
using BenchPool = tessary::style::ThreadPool;

// At four bytes a pixel this side makes src and dest 256 MiB each, and the alpha and shadow planes
// 64 MiB each.
constexpr int kBig = 8192;

struct BigInputs {
    // The order of declaration matters: members are initialised in this order, and dest takes its
    // size from src, so src has to stay ahead of it.
    std::vector<uint8_t> src, dest, alpha, shadow, pattern;
    BigInputs()
        : src(tessary::bench::TestImage(kBig, kBig)),
          dest(src.size()),
          alpha(tessary::bench::ShapeMask(kBig, kBig, 0.45)),
          shadow(tessary::bench::CirclesMask(kBig, kBig, 64, 0.5, 7)),
          pattern(tessary::bench::TestImage(97, 61)) {}
};

BigInputs& Big() {
    // Built on first use and then kept for the whole run. The benchmarks fetch it before their
    // loops, so building it is not timed; dest keeps whatever the last call left there.
    static BigInputs inputs;
    return inputs;
}

void SetBigBytes(benchmark::State& State) {
    // The iteration count is widened first because the product soon outgrows 32 bits: one picture
    // is 268,435,456 bytes, so eight iterations already make 2^31.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kBig * kBig * 4);
}

// An identity contour for the effects.
const uint8_t* Curve() {
    // Filled once, entry k holding k, and static so that the pointer returned stays valid for the
    // rest of the run.
    static const std::vector<uint8_t> curve = [] {
        std::vector<uint8_t> c(256);
        for (int k = 0; k < 256; ++k) c[k] = static_cast<uint8_t>(k);
        return c;
    }();
    return curve.data();
}

// Each row: Arg threads, one pool per row, built before the timing.
template <typename F>
void Threaded(benchmark::State& State, F&& Call) {
    const BenchPool pool(static_cast<int32_t>(State.range(0)));
    for (auto _ : State) {
        // Call receives the pool as a tessary::Parallel and returns a status, so a memcpy and an
        // effect can be timed by the same loop.
        VX_Status s = Call(pool);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    SetBigBytes(State);
}

void BM_ThreadsMemcpy(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        const std::size_t row = 4 * static_cast<std::size_t>(kBig);
        // Splits by whole rows. A range covers rows B up to but not including E, so the copies
        // never overlap: with 32,768 bytes a row, rows 1024 to 2048 start at byte 33,554,432 and
        // copy as many bytes again.
        Par.ForRanges(kBig, 1, [&](int64_t B, int64_t E, int32_t) {
            std::memcpy(in.dest.data() + B * row, in.src.data() + B * row, (E - B) * row);
        });
        // A memcpy reports no failure; the constant is there to give Threaded the status it
        // expects.
        return VX_STATUS_OK;
    });
}

void BM_ThreadsFillColor(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        // The Run form takes the pool as its first argument, which VX_FillWithColor, timed on
        // small pictures below, does not.
        return tessary::RunFillWithColor(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig,
                                         VX_BLEND_MULTIPLY, 80, 40, 120, 220);
    });
}

// Arg 1: gradient style.
void BM_ThreadsGradient(benchmark::State& State) {
    BigInputs& in = Big();
    const auto style = static_cast<int32_t>(State.range(1));
    Threaded(State, [&](const tessary::Parallel& Par) {
        return tessary::RunFillWithGradient(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig,
                                            VX_BLEND_NORMAL, 100, 30.0f, 100, 0, 0, 0, style, 4);
    });
}

// Arg 1: scale percent (100: the pattern at its own size, tiled).
void BM_ThreadsPattern(benchmark::State& State) {
    BigInputs& in = Big();
    const auto scale = static_cast<int32_t>(State.range(1));
    Threaded(State, [&](const tessary::Parallel& Par) {
        // 97, 61 and the stride 4 * 97 restate the size BigInputs gives its pattern image; change
        // them together, or the fill reads the pattern wrongly.
        return tessary::RunFillWithPattern(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig,
                                           VX_BLEND_NORMAL, 100, in.pattern.data(), 97, 61, 4 * 97, scale);
    });
}

void BM_ThreadsBevel(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        // Size 10 and Soften 0; the light and blend settings are those of BM_BevelAndEmboss, so
        // the two differ in picture side, Size and threads.
        return tessary::RunBevelAndEmboss(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig,
                                          10, 0, 120.0f, 30.0f, 64, VX_BLEND_SCREEN, 75, 255, 255, 255,
                                          VX_BLEND_MULTIPLY, 75, 0, 0, 0);
    });
}

// The drop shadow's compositor alone, on a ready shadow mask.
void BM_ThreadsShadowBehind(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        return tessary::CompositeBehindIn(tessary::RunGroupForm(), in.src.data(), in.dest.data(), in.shadow.data(),
                                          kBig, kBig, 4 * kBig, 75, 20, 10, 0, Par);
    });
}

// Whole effects whose compositor splits (their masks split as their own
// builders allow).
void BM_ThreadsDropShadow(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        // Takes the layer's alpha where BM_ThreadsShadowBehind takes a finished shadow plane, so
        // the time here also includes making the shadow mask.
        return tessary::RunDropShadow(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig, 0,
                                      75, 0, 0, 0, 120.0f, 5, 0, 10, 0, Curve());
    });
}

void BM_ThreadsInnerShadow(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        // The numbers match the drop shadow's call except for the blend mode, which keeps the two
        // rows comparable.
        return tessary::RunInnerShadow(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig,
                                       VX_BLEND_MULTIPLY, 75, 0, 0, 0, 120.0f, 5, 0, 10, 0, Curve());
    });
}

void BM_ThreadsStroke(benchmark::State& State) {
    BigInputs& in = Big();
    Threaded(State, [&](const tessary::Parallel& Par) {
        return tessary::RunStroke(Par, in.src.data(), in.dest.data(), in.alpha.data(), kBig, kBig, 4 * kBig,
                                  VX_BLEND_NORMAL, 100, 255, 0, 0, 3, VX_STROKE_OUTSIDE, 0, 0, 0, Curve());
    });
}

// Applied at registration. The count has to be the first argument, since Threaded builds its pool
// from range(0).
void ThreadCounts(benchmark::internal::Benchmark* b) {
    for (int t : {1, 2, 4, 8, 15}) b->Arg(t);
}

void ThreadsAnd(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> Values) {
    // Threads vary fastest, so the scaling for one value reads down consecutive rows: {1, v}, {2,
    // v}, {4, v}, {8, v}, {15, v}, then the next value. The value arrives as range(1).
    for (int64_t v : Values)
        for (int t : {1, 2, 4, 8, 15}) b->Args({t, v});
}

// Where a split starts to pay: the colour fill on small squares on one
// thread and on eight (Args: side, threads); kSplitPixels (row_bands.h)
// sits where the eight-thread row stops losing.
void BM_ThreadsSmallFill(benchmark::State& State) {
    const int side = static_cast<int>(State.range(0));
    // Held const, so its own dest cannot be written; the result goes to the separate buffer below.
    const tessary::bench::ImageCase in(side, 0.45);
    std::vector<uint8_t> dest(in.src.size());
    // The side comes first here and the threads second, the reverse of the rows above, so this
    // benchmark cannot go through Threaded. The pool is still built ahead of the loop, leaving
    // thread start-up untimed.
    const BenchPool pool(static_cast<int32_t>(State.range(1)));
    for (auto _ : State) {
        VX_Status s = tessary::RunFillWithColor(pool, in.src.data(), dest.data(), in.alpha.data(), side, side, 4 * side,
                                                VX_BLEND_MULTIPLY, 80, 40, 120, 220);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * side * side * 4);
}

// ---- small pictures: the per-call set-up of the colour compositors ----

struct SmallInputs {
    tessary::bench::ImageCase at256{256, 0.45}, at1024{1024, 0.45};
    // A side other than 256 gets the 1024 case, so the small benchmarks may register just these
    // two sides; a larger one would run past the end of the buffers.
    tessary::bench::ImageCase& Of(int Side) { return Side == 256 ? at256 : at1024; }
};

SmallInputs& Small() {
    // Kept apart from Big(), so running the small rows alone does not build the 8192 pictures.
    static SmallInputs inputs;
    return inputs;
}

// Args: side, blend mode.
void BM_SmallFillColor(benchmark::State& State) {
    const int side = static_cast<int>(State.range(0));
    tessary::bench::ImageCase& in = Small().Of(side);
    for (auto _ : State) {
        // Goes through the public entry point, with no pool passed, so its own set-up is part of
        // the time. At side 256 that is spread over just 65,536 pixels.
        VX_Status s = VX_FillWithColor(in.src.data(), in.dest.data(), in.alpha.data(), side, side, 4 * side,
                                       static_cast<int32_t>(State.range(1)), 80, 40, 120, 220);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * side * side * 4);
}

// Args: side.
void BM_SmallInnerShadow(benchmark::State& State) {
    const int side = static_cast<int>(State.range(0));
    tessary::bench::ImageCase& in = Small().Of(side);
    for (auto _ : State) {
        // One setting is 5 where BM_ThreadsInnerShadow passes 10, so the rates of the two do not
        // compare directly.
        VX_Status s = VX_InnerShadow(in.src.data(), in.dest.data(), in.alpha.data(), side, side, 4 * side,
                                     VX_BLEND_MULTIPLY, 75, 0, 0, 0, 120.0f, 5, 0, 5, 0, Curve());
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * side * side * 4);
}

void BM_SmallMemcpy(benchmark::State& State) {
    const int side = static_cast<int>(State.range(0));
    // The same byte count as the small effects report, 262,144 at side 256 and 4 MiB at 1024, so
    // the rates can be read side by side.
    tessary::bench::MemcpyBaseline(State, 4 * static_cast<std::size_t>(side) * side);
}

}  // namespace

// Wall-clock time is needed for the pool rows: by default the library goes by the CPU time of the
// main thread, which misses work done on the pool's threads and would make the split look faster
// than it is.
BENCHMARK(BM_ThreadsMemcpy)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsFillColor)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
// Apply accepts a function of the benchmark alone, so a lambda supplies the styles; the names
// follow the order in which ThreadsAnd passes the arguments.
BENCHMARK(BM_ThreadsGradient)
    ->Apply([](benchmark::internal::Benchmark* b) { ThreadsAnd(b, {VX_GRADIENT_LINEAR, VX_GRADIENT_RADIAL}); })
    ->ArgNames({"threads", "style"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsPattern)
    ->Apply([](benchmark::internal::Benchmark* b) { ThreadsAnd(b, {100, 250}); })
    ->ArgNames({"threads", "scale"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsBevel)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsShadowBehind)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsDropShadow)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsInnerShadow)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsStroke)->Apply(ThreadCounts)->ArgNames({"threads"})->UseRealTime()->Unit(benchmark::kMillisecond);

// Every side runs on one thread and on eight, ten rows from 4,096 to 262,144 pixels, so the two
// counts can be compared at each size.
BENCHMARK(BM_ThreadsSmallFill)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{64, 128, 182, 256, 512}, {1, 8}})
    ->UseRealTime();
BENCHMARK(BM_SmallMemcpy)->ArgNames({"n"})->Arg(256)->Arg(1024);
// The sides have to stay within those SmallInputs holds.
BENCHMARK(BM_SmallFillColor)->ArgNames({"n", "mode"})->ArgsProduct({{256, 1024}, {VX_BLEND_NORMAL, VX_BLEND_MULTIPLY, VX_BLEND_SOFT_LIGHT}});
BENCHMARK(BM_SmallInnerShadow)->ArgNames({"n"})->Arg(256)->Arg(1024);
