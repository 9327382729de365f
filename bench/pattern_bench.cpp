// The pattern fill on a 4096 x 4096 image through a shape mask of about 45 %
// coverage, with a 256 x 256 pattern, read against the memcpy of the same
// image (BM_MemcpyImage/4096) in the same run.
#include <vector>

#include "bench_support.h"
#include "tessary.h"

namespace {

constexpr int kSide = 4096;
constexpr int kPatternSide = 256;

struct Inputs {
    std::vector<uint8_t> src = tessary::bench::TestImage(kSide, kSide);
    std::vector<uint8_t> dest = std::vector<uint8_t>(src.size());
    std::vector<uint8_t> alpha = tessary::bench::ShapeMask(kSide, kSide, 0.45);
    std::vector<uint8_t> pattern = tessary::bench::TestImage(kPatternSide, kPatternSide);
};

Inputs& Shared() {
    static Inputs inputs;
    return inputs;
}

// Args: Scale, BlendMode.
void BM_FillWithPattern(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        VX_Status s = VX_FillWithPattern(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide,
                                         static_cast<int32_t>(State.range(1)), 100, in.pattern.data(), kPatternSide,
                                         kPatternSide, 4 * kPatternSide, static_cast<int32_t>(State.range(0)));
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_FillWithPattern)
    ->Args({100, 0})
    ->Args({150, 0})
    ->Args({100, 3})
    ->ArgNames({"scale", "mode"})
    ->Unit(benchmark::kMillisecond);
