// The bevel's height map on 4096 x 4096 planes of many edges (48 discs,
// about 45 %), and the whole bevel at the ends of the Size range on the
// shape of BM_BevelAndEmboss; read against BM_MemcpyImage/4096 in the same
// run.
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "bevel/height_map.h"
#include "tessary.h"

namespace {

constexpr int kSide = 4096;
constexpr std::size_t kPixels = static_cast<std::size_t>(kSide) * kSide;

void SetBytes(benchmark::State& State) {
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

// Arg: Size. The first pass's rows wait in two image-sized byte planes, as
// in ShadeBevel.
void BM_BevelHeightMapDiscs(benchmark::State& State) {
    static const std::vector<uint8_t> alpha = tessary::bench::CirclesMask(kSide, kSide);
    std::vector<uint8_t> a(kPixels), b(kPixels), heights(static_cast<std::size_t>(kSide + 2) * (kSide + 2));
    tessary::BevelScratch blocks;
    if (blocks.Allocate(kSide, kSide) != VX_STATUS_OK) {
        State.SkipWithError("no scratch");
        return;
    }
    const tessary::DistanceRows work = tessary::DistanceRowsIn(a.data(), b.data(), kSide, kSide);
    for (auto _ : State) {
        tessary::BuildBevelHeightMapWith(tessary::RunGroupForm(), alpha.data(), kSide, kSide,
                                         static_cast<int32_t>(State.range(0)), heights.data(), work, blocks);
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

// VX_BevelAndEmboss as BM_BevelAndEmboss calls it (Soften 0), at Size Arg.
void BM_BevelAndEmbossSize(benchmark::State& State) {
    static const tessary::bench::ImageCase in(kSide, 0.45);
    std::vector<uint8_t> dest(in.src.size());
    const int32_t size = static_cast<int32_t>(State.range(0));
    for (auto _ : State) {
        benchmark::DoNotOptimize(VX_BevelAndEmboss(in.src.data(), dest.data(), in.alpha.data(), kSide, kSide,
                                                   4 * kSide, size, 0, 120.0f, 30.0f, 64, VX_BLEND_SCREEN, 75, 255,
                                                   255, 255, VX_BLEND_MULTIPLY, 75, 0, 0, 0));
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

}  // namespace

BENCHMARK(BM_BevelHeightMapDiscs)->Arg(5)->Arg(20)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BevelAndEmbossSize)->Arg(1)->Arg(250)->Unit(benchmark::kMillisecond);
