// Bevel and emboss on a 4096 x 4096 image with a shape of about 45 %
// coverage, read against the memcpy of the same image (BM_MemcpyImage/4096)
// in the same run; and its compositor alone on planes shaded once.
#include <vector>

#include "bench_support.h"
#include "bevel/shade_bevel.h"
#include "composite/bevel_composite.h"
#include "tessary.h"

namespace {

constexpr int kSide = 4096;

using Inputs = tessary::bench::ImageCase;

Inputs& Shared() {
    static Inputs inputs(kSide, 0.45);
    return inputs;
}

void SetBytes(benchmark::State& State) {
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

VX_Status Bevel(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Size, int32_t Soften) {
    return VX_BevelAndEmboss(Src, Dest, Alpha, kSide, kSide, 4 * kSide, Size, Soften, 120.0f, 30.0f, 64,
                             VX_BLEND_SCREEN, 75, 255, 255, 255, VX_BLEND_MULTIPLY, 75, 0, 0, 0);
}

// Args: Size, Soften. Reports the heap peak of one call.
void BM_BevelAndEmboss(benchmark::State& State) {
    Inputs& in = Shared();
    const int32_t size = static_cast<int32_t>(State.range(0)), soften = static_cast<int32_t>(State.range(1));
    const std::size_t peak = tessary::bench::PeakHeapBytes(
        [&] { benchmark::DoNotOptimize(Bevel(in.src.data(), in.dest.data(), in.alpha.data(), size, soften)); });
    for (auto _ : State) {
        benchmark::DoNotOptimize(Bevel(in.src.data(), in.dest.data(), in.alpha.data(), size, soften));
        benchmark::ClobberMemory();
    }
    State.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    SetBytes(State);
}

// The same with Dest = Src (the image is painted over again each time). Arg: Size.
void BM_BevelAndEmbossInPlace(benchmark::State& State) {
    Inputs& in = Shared();
    const int32_t size = static_cast<int32_t>(State.range(0));
    for (auto _ : State) {
        benchmark::DoNotOptimize(Bevel(in.dest.data(), in.dest.data(), in.alpha.data(), size, 0));
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

// The compositor alone, on the planes of Size Arg and Soften 0.
void BM_CompositeBevel(benchmark::State& State) {
    Inputs& in = Shared();
    const std::size_t pixels = static_cast<std::size_t>(kSide) * kSide;
    std::vector<uint8_t> highlight(pixels), shadow(pixels), heights(static_cast<std::size_t>(kSide + 2) * (kSide + 2));
    if (tessary::ShadeBevel(in.alpha.data(), highlight.data(), shadow.data(), heights.data(), kSide, kSide,
                            static_cast<int32_t>(State.range(0)), 0, 120.0f, 30.0f) != VX_STATUS_OK) {
        State.SkipWithError("shading failed");
        return;
    }
    for (auto _ : State) {
        VX_Status s = tessary::CompositeBevel(in.src.data(), in.dest.data(), highlight.data(), shadow.data(),
                                              heights.data(), in.alpha.data(), kSide, kSide, 4 * kSide,
                                              VX_BLEND_SCREEN, 75, 255, 255, 255, VX_BLEND_MULTIPLY, 75, 0, 0, 0, 64);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

}  // namespace

BENCHMARK(BM_BevelAndEmboss)
    ->Args({5, 0})
    ->Args({20, 0})
    ->Args({100, 0})
    ->Args({5, 10})
    ->Args({20, 10})
    ->Args({100, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BevelAndEmbossInPlace)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeBevel)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond);
