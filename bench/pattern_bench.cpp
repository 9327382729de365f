// The pattern fill on a 4096 x 4096 image through a shape mask of about 45 %
// coverage, with a 256 x 256 pattern, read against the memcpy of the same
// image (BM_MemcpyImage/4096) in the same run.
#include <vector>

#include "bench_support.h"
#include "tessary.h"

namespace {

constexpr int kSide = 4096;
constexpr int kPatternSide = 256;

struct Inputs : tessary::bench::ImageCase {
    // Every level strictly between 0 and 255, so every pixel divides.
    std::vector<uint8_t> partial = std::vector<uint8_t>(alpha.size());
    std::vector<uint8_t> pattern = tessary::bench::TestImage(kPatternSide, kPatternSide);
    Inputs() : ImageCase(kSide, 0.45) {
        for (std::size_t i = 0; i < partial.size(); ++i)
            partial[i] = static_cast<uint8_t>(1 + (i * 37 + i / kSide * 11) % 254);
    }
};

Inputs& Shared() {
    static Inputs inputs;
    return inputs;
}

// Args: Scale, BlendMode, and 1 for the mask without 0 or 255 levels.
void BM_FillWithPattern(benchmark::State& State) {
    Inputs& in = Shared();
    const uint8_t* mask = State.range(2) ? in.partial.data() : in.alpha.data();
    for (auto _ : State) {
        VX_Status s = VX_FillWithPattern(in.src.data(), in.dest.data(), mask, kSide, kSide, 4 * kSide,
                                         static_cast<int32_t>(State.range(1)), 100, in.pattern.data(), kPatternSide,
                                         kPatternSide, 4 * kPatternSide, static_cast<int32_t>(State.range(0)));
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_FillWithPattern)
    ->Args({100, 0, 0})
    ->Args({150, 0, 0})
    ->Args({100, 3, 0})
    ->Args({100, 0, 1})
    ->ArgNames({"scale", "mode", "partial"})
    ->Unit(benchmark::kMillisecond);
