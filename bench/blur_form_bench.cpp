// The row and column passes of the recursive blur in their SSE2 and AVX2
// forms on a 4096 x 4096 plane, read against the memcpy of the same plane
// (BM_MemcpyPlane/4096) in the same run.
#include <vector>

#include "bench_support.h"
#include "mask/blur.h"
#include "simd.h"

namespace {

constexpr int kSide = 4096;

using Pass = VX_Status (*)(tessary::GroupForm, const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);

// Args: form (1 SSE2, 2 AVX2), radius.
void RunPassInForm(benchmark::State& state, Pass Run) {
    const auto form = static_cast<tessary::GroupForm>(state.range(0));
    if (!tessary::ProcessorRuns(form)) return state.SkipWithError("form not run by this processor");
    const std::vector<uint8_t> plane = tessary::bench::ShapeMask(kSide, kSide);
    std::vector<uint8_t> out(plane.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Run(form, plane.data(), out.data(), kSide, kSide, kSide, static_cast<int32_t>(state.range(1))));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide);
}

void BM_BlurRowsForm(benchmark::State& state) {
    RunPassInForm(state, [](tessary::GroupForm F, const uint8_t* S, uint8_t* D, int32_t W, int32_t H, int32_t St,
                            int32_t R) { return tessary::ExpBlurHorizontalIn(F, S, D, W, H, St, R); });
}
void BM_BlurColumnsForm(benchmark::State& state) {
    RunPassInForm(state, [](tessary::GroupForm F, const uint8_t* S, uint8_t* D, int32_t W, int32_t H, int32_t St,
                            int32_t R) { return tessary::ExpBlurVerticalIn(F, S, D, W, H, St, R); });
}

}  // namespace

BENCHMARK(BM_BlurRowsForm)
    ->ArgNames({"form", "radius"})
    ->ArgsProduct({{1, 2}, {5}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurColumnsForm)
    ->ArgNames({"form", "radius"})
    ->ArgsProduct({{1, 2}, {5}})
    ->Unit(benchmark::kMillisecond);
