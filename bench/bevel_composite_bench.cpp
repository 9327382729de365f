// The bevel compositor alone in each vector form on a 4096 x 4096 image with
// a shape of about 45 % coverage, on planes shaded once; read against
// BM_MemcpyImage/4096 in the same run.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "bevel/shade_bevel.h"
#include "composite/bevel_composite.h"
#include "simd.h"
#include "tessary.h"

namespace {

constexpr int kSide = 4096;

struct ShadedCase {
    tessary::bench::ImageCase image{kSide, 0.45};
    std::vector<uint8_t> highlight, shadow, heights;
    int32_t size = -1;
    bool Shade(int32_t Size) {
        if (Size == size) return true;
        const std::size_t pixels = static_cast<std::size_t>(kSide) * kSide;
        highlight.assign(pixels, 0);
        shadow.assign(pixels, 0);
        heights.assign(static_cast<std::size_t>(kSide + 2) * (kSide + 2), 0);
        size = Size;
        return tessary::ShadeBevel(image.alpha.data(), highlight.data(), shadow.data(), heights.data(), kSide, kSide,
                                   Size, 0, 120.0f, 30.0f) == VX_STATUS_OK;
    }
};

ShadedCase& Shared() {
    static ShadedCase inputs;
    return inputs;
}

// Args: form (1 SSE2, 2 AVX2), Size of the shaded planes, where the highlight
// and shadow planes lie (0 apart, 1 in Dest's rows, written there before
// each call outside the timing, as the bevel entry point leaves them; 2 in
// Dest's rows, written a band of 32 rows at a time, each band painted at
// once while its planes are at hand, the writing timed; 3 the writing of
// those bands alone, to be taken from 2).
void BM_CompositeBevelForm(benchmark::State& State) {
    const auto form = static_cast<tessary::GroupForm>(State.range(0));
    if (!tessary::ProcessorRuns(form)) return State.SkipWithError("form not run by this processor");
    ShadedCase& in = Shared();
    if (!in.Shade(static_cast<int32_t>(State.range(1)))) return State.SkipWithError("shading failed");
    const int64_t layout = State.range(2);
    const bool inDest = layout != 0;
    const std::size_t side = kSide, stride = 4 * side;
    uint8_t* dest = in.image.dest.data();
    const tessary::BevelPlanes planes =
        inDest ? tessary::BevelPlanes{dest, dest + side, in.heights.data(), stride, stride, side + 2}
               : tessary::BevelPlanes{in.highlight.data(), in.shadow.data(), in.heights.data(), side, side, side + 2};
    const tessary::BevelSettings settings{VX_BLEND_SCREEN, 75, 255, 255, 255, VX_BLEND_MULTIPLY, 75, 0, 0, 0, 64};
    const auto writePlanes = [&](std::size_t First, std::size_t Rows) {
        for (std::size_t y = First; y < First + Rows; ++y) {
            std::memcpy(dest + y * stride, in.highlight.data() + y * side, side);
            std::memcpy(dest + y * stride + side, in.shadow.data() + y * side, side);
        }
    };
    if (layout >= 2) {
        constexpr int32_t kBand = 32;
        for (auto _ : State) {
            tessary::BevelCompositor compositor;
            VX_Status s = compositor.Prepare(in.image.src.data(), dest, planes, in.image.alpha.data(), kSide, kSide,
                                             4 * kSide, settings);
            for (int32_t y = 0; s == VX_STATUS_OK && y < kSide; y += kBand) {
                writePlanes(static_cast<std::size_t>(y), kBand);
                if (layout == 2) compositor.RunRows(form, y, kBand);
            }
            benchmark::DoNotOptimize(s);
            benchmark::ClobberMemory();
        }
        State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
        return;
    }
    for (auto _ : State) {
        if (inDest) {
            State.PauseTiming();
            writePlanes(0, side);
            State.ResumeTiming();
        }
        tessary::BevelCompositor compositor;
        VX_Status s = compositor.Prepare(in.image.src.data(), dest, planes, in.image.alpha.data(), kSide, kSide,
                                         4 * kSide, settings);
        if (s == VX_STATUS_OK) compositor.Run(form);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_CompositeBevelForm)
    ->Args({1, 5, 0})
    ->Args({2, 5, 0})
    ->Args({1, 100, 0})
    ->Args({2, 100, 0})
    ->Args({1, 5, 1})
    ->Args({2, 5, 1})
    ->Args({2, 5, 2})
    ->Args({2, 5, 3})
    ->Unit(benchmark::kMillisecond);
