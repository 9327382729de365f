// The effect-mask builders on an 8192 x 8192 shape at 1, 2, 4, 8 and 15
// threads, beside a memcpy of the same plane: the speed-up curve of the mask
// part of the drop shadow, the inner shadow and the outside stroke, split
// over the styles library's own pool.
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "bench_support.h"
#include "effects/effect_masks.h"
#include "effects/plane_ops.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "parallel.h"
#include "thread_pool.h"
#include "simd.h"

namespace {

// The styles library's own pool: what a threaded render splits over.
using BenchPool = tessary::style::ThreadPool;

constexpr int kSide = 8192;

enum class Mask { DropShadow, DropShadowNoise, InnerShadow, OutsideStroke };

void RunMask(benchmark::State& State, Mask Which) {
    const int32_t threads = static_cast<int32_t>(State.range(0));
    static const std::vector<uint8_t> alpha = tessary::bench::ShapeMask(kSide, kSide);
    std::vector<uint8_t> mask(alpha.size());
    std::vector<uint8_t> curve(256);
    std::iota(curve.begin(), curve.end(), 0);
    const BenchPool pool(threads);
    const tessary::GroupForm form = tessary::RunGroupForm();
    for (auto _ : State) {
        VX_Status s = VX_STATUS_OK;
        switch (Which) {
            case Mask::DropShadow:
                s = tessary::BuildDropShadowMask(form, alpha.data(), mask.data(), kSide, kSide, 120.0f, 10, 10, 20, 0,
                                                 curve.data(), pool);
                break;
            case Mask::DropShadowNoise:
                s = tessary::BuildDropShadowMask(form, alpha.data(), mask.data(), kSide, kSide, 120.0f, 10, 10, 20, 25,
                                                 curve.data(), pool);
                break;
            case Mask::InnerShadow:
                s = tessary::BuildInnerShadowMask(form, alpha.data(), mask.data(), kSide, kSide, 120.0f, 10, 10, 20,
                                                  0, curve.data(), pool);
                break;
            case Mask::OutsideStroke:
                s = tessary::BuildOutsideStrokeMask(form, alpha.data(), mask.data(), kSide, kSide, 8, 0, 0,
                                                    curve.data(), pool);
                break;
        }
        if (s != VX_STATUS_OK) State.SkipWithError("failed");
        benchmark::DoNotOptimize(mask.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(alpha.size()));
}

// Drop shadow mask: size 20, spread 10 (a dilation of 2, a blur of 18).
void BM_DropShadowMaskThreads(benchmark::State& State) { RunMask(State, Mask::DropShadow); }
// The same with noise 25: the draws stay on the calling thread.
void BM_DropShadowNoiseMaskThreads(benchmark::State& State) { RunMask(State, Mask::DropShadowNoise); }
// Inner shadow mask: the same sizes with the inversion.
void BM_InnerShadowMaskThreads(benchmark::State& State) { RunMask(State, Mask::InnerShadow); }
// Outside stroke mask: size 8, no softening.
void BM_OutsideStrokeMaskThreads(benchmark::State& State) { RunMask(State, Mask::OutsideStroke); }
// The steps alone, in place on the shape: the blur's row pass and column
// pass (radius 18) and the dilation (radius 2) the drop shadow takes.
enum class Step { BlurRows, BlurColumns, Dilate };

void RunStep(benchmark::State& State, Step Which) {
    const int32_t threads = static_cast<int32_t>(State.range(0));
    static const std::vector<uint8_t> alpha = tessary::bench::ShapeMask(kSide, kSide);
    std::vector<uint8_t> plane = alpha;
    const BenchPool pool(threads);
    const tessary::GroupForm form = tessary::RunGroupForm();
    for (auto _ : State) {
        VX_Status s = VX_STATUS_OK;
        switch (Which) {
            case Step::BlurRows:
                s = tessary::ExpBlurHorizontalIn(form, plane.data(), plane.data(), kSide, kSide, kSide, 18, pool);
                break;
            case Step::BlurColumns:
                s = tessary::ExpBlurVerticalIn(form, plane.data(), plane.data(), kSide, kSide, kSide, 18, pool);
                break;
            case Step::Dilate:
                s = tessary::DilateMaskIn(form, alpha.data(), plane.data(), kSide, kSide, kSide, 2, pool);
                break;
        }
        if (s != VX_STATUS_OK) State.SkipWithError("failed");
        benchmark::DoNotOptimize(plane.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(alpha.size()));
}

void BM_BlurRowsThreads(benchmark::State& State) { RunStep(State, Step::BlurRows); }
void BM_BlurColumnsThreads(benchmark::State& State) { RunStep(State, Step::BlurColumns); }
void BM_DilateThreads(benchmark::State& State) { RunStep(State, Step::Dilate); }
// Where splitting a byte-wise plane pass starts to pay (kPlaneSplitBytes):
// the inversion of Bytes bytes, split over the pool in kPlaneSplitGrain
// ranges regardless of size.
void BM_PlanePassSplitThreads(benchmark::State& State) {
    const std::size_t bytes = static_cast<std::size_t>(State.range(0));
    const BenchPool pool(static_cast<int32_t>(State.range(1)));
    std::vector<uint8_t> plane(bytes, 7);
    const tessary::GroupForm form = tessary::RunGroupForm();
    for (auto _ : State) {
        pool.ForRanges(static_cast<int64_t>(bytes), tessary::kPlaneSplitGrain, [&](int64_t Begin, int64_t End, int32_t) {
            tessary::InvertPlane(form, plane.data() + Begin, static_cast<std::size_t>(End - Begin));
        });
        benchmark::DoNotOptimize(plane.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(bytes));
}

void BM_MemcpyMaskPlane(benchmark::State& State) {
    tessary::bench::MemcpyBaseline(State, static_cast<std::size_t>(kSide) * kSide);
}
// The same copy spread over the pool: the memory bandwidth the threads share.
void BM_MemcpyMaskPlaneThreads(benchmark::State& State) {
    const BenchPool pool(static_cast<int32_t>(State.range(0)));
    const std::size_t bytes = static_cast<std::size_t>(kSide) * kSide;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : State) {
        pool.ForRanges(static_cast<int64_t>(bytes), 4096, [&](int64_t Begin, int64_t End, int32_t) {
            std::memcpy(to.data() + Begin, from.data() + Begin, static_cast<std::size_t>(End - Begin));
        });
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_MemcpyMaskPlane)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyMaskPlaneThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropShadowMaskThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropShadowNoiseMaskThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InnerShadowMaskThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlanePassSplitThreads)->ArgNames({"bytes", "threads"})
    ->ArgsProduct({{1 << 18, 1 << 20, 1 << 22, 1 << 24, 1 << 26}, {1, 4, 8}})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BlurRowsThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurColumnsThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DilateThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutsideStrokeMaskThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
