// The bevel's shading stage (height map, lighting, soften, fade) on a
// 4096 x 4096 shape of about 45 % coverage, read against the memcpy of the
// image (BM_MemcpyImage/4096) in the same run.
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "bevel/height_map.h"
#include "bevel/shade_bevel.h"

namespace {

// The mask, highlight and shadow take one byte a pixel, so this side makes each of them 16 MiB.
constexpr int kSide = 4096;

struct Planes {
    std::vector<uint8_t> alpha = tessary::bench::ShapeMask(kSide, kSide, 0.45);
    std::vector<uint8_t> highlight = std::vector<uint8_t>(static_cast<std::size_t>(kSide) * kSide);
    std::vector<uint8_t> shadow = std::vector<uint8_t>(static_cast<std::size_t>(kSide) * kSide);
    // Two samples wider and taller than the picture, 4098 x 4098 here. Both stages are handed it
    // with the picture's sides alone, so its size has to follow kSide.
    std::vector<uint8_t> height = std::vector<uint8_t>(static_cast<std::size_t>(kSide + 2) * (kSide + 2));
};

Planes& Shared() {
    static Planes planes;
    return planes;
}

// Args: Size, Soften.
void BM_ShadeBevel(benchmark::State& State) {
    Planes& p = Shared();
    for (auto _ : State) {
        VX_Status s = tessary::ShadeBevel(p.alpha.data(), p.highlight.data(), p.shadow.data(), p.height.data(), kSide,
                                          kSide, static_cast<int32_t>(State.range(0)),
                                          static_cast<int32_t>(State.range(1)), 120.0f, 30.0f);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    // Counts four bytes a pixel although the planes hold one, so that the rate compares with a
    // memcpy of the BGRA image: 4096 x 4096 x 4 = 67,108,864 bytes an iteration.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

// The height map alone (distance, scale, stretch, smoothing). Arg: Size.
void BM_BevelHeightMap(benchmark::State& State) {
    Planes& p = Shared();
    tessary::BevelScratch blocks;
    // Allocated once ahead of the loop, which keeps the allocation out of the timing; on failure
    // the row ends with an error.
    if (blocks.Allocate(kSide, kSide) != VX_STATUS_OK) {
        State.SkipWithError("no scratch");
        return;
    }
    // The distance rows are laid in the highlight and shadow planes that BM_ShadeBevel also uses,
    // so neither benchmark may count on what those planes held before.
    const tessary::DistanceRows work = tessary::DistanceRowsIn(p.highlight.data(), p.shadow.data(), kSide, kSide);
    for (auto _ : State) {
        tessary::BuildBevelHeightMapWith(tessary::RunGroupForm(), p.alpha.data(), kSide, kSide,
                                         static_cast<int32_t>(State.range(0)), p.height.data(), work, blocks);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_BevelHeightMap)->Arg(5)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadeBevel)
    ->ArgsProduct({{5, 20, 100}, {0, 10}})
    ->ArgNames({"Size", "Soften"})
    ->Unit(benchmark::kMillisecond);
