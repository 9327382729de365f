// Mask operations on 8-bit planes: the blur across radii (its cost should not
// depend on them), dilation and erosion across radii (linear in R), and the
// optional peers on the same plane. Read beside BM_MemcpyPlane of the same size.
//
// Dilation and erosion skip window columns whose answer is settled, which a
// shape mask has plenty of; the sparse-dots rows show the case with almost
// none (scattered single pixels, so few columns are ever all 0 or all 255).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "simd.h"

#ifdef TESSARY_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Operation = VX_Status (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);

// One 255 pixel in about every 1024, at fixed pseudo-random places; 0 elsewhere.
std::vector<uint8_t> SparseDots(int Width, int Height) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(Width) * Height, 0);
    uint32_t state = 1;
    for (uint8_t& v : mask) {
        state = state * 1103515245u + 12345u;
        if (((state >> 16) & 1023) == 0) v = 255;
    }
    return mask;
}

void RunPlane(benchmark::State& State, Operation Op, bool Sparse = false) {
    const int n = static_cast<int>(State.range(0));
    const int radius = static_cast<int>(State.range(1));
    const std::vector<uint8_t> src = Sparse ? SparseDots(n, n) : tessary::bench::ShapeMask(n, n);
    std::vector<uint8_t> dest(src.size());
    for (auto _ : State) {
        if (Op(src.data(), dest.data(), n, n, n, radius) != VX_STATUS_OK) State.SkipWithError("failed");
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(src.size()));
}

void BM_ExpBlur(benchmark::State& State) { RunPlane(State, tessary::ExpBlur); }
void BM_DilateMask(benchmark::State& State) { RunPlane(State, tessary::DilateMask); }
void BM_ErodeMask(benchmark::State& State) { RunPlane(State, tessary::ErodeMask); }
// Dilated minus eroded in one walk (the centre stroke's band): read against
// BM_DilateMask plus BM_ErodeMask of the same radius.
void BM_DiscPair(benchmark::State& State) { RunPlane(State, tessary::FilterDiscPair); }
void BM_DilateMaskSparseDots(benchmark::State& State) { RunPlane(State, tessary::DilateMask, true); }

// Args: form (1 SSE2, 2 AVX2), radius, side; a square shape mask, read
// beside BM_MemcpyPlane of the same side.
template <bool Dilate>
void RunForm(benchmark::State& State) {
    const auto form = static_cast<tessary::GroupForm>(State.range(0));
    if (!tessary::ProcessorRuns(form)) return State.SkipWithError("form not run by this processor");
    const int n = static_cast<int>(State.range(2));
    const int radius = static_cast<int>(State.range(1));
    const std::vector<uint8_t> src = tessary::bench::ShapeMask(n, n);
    std::vector<uint8_t> dest(src.size());
    for (auto _ : State) {
        const VX_Status s = Dilate ? tessary::DilateMaskIn(form, src.data(), dest.data(), n, n, n, radius)
                                   : tessary::ErodeMaskIn(form, src.data(), dest.data(), n, n, n, radius);
        if (s != VX_STATUS_OK) State.SkipWithError("failed");
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(src.size()));
}
void BM_DilateMaskForm(benchmark::State& State) { RunForm<true>(State); }
void BM_ErodeMaskForm(benchmark::State& State) { RunForm<false>(State); }

#ifdef TESSARY_HAVE_OPENCV
template <typename Body>
void RunPeer(benchmark::State& State, Body body) {
    cv::setNumThreads(1);
    const int n = static_cast<int>(State.range(0));
    const int radius = static_cast<int>(State.range(1));
    std::vector<uint8_t> plane = tessary::bench::ShapeMask(n, n);
    const cv::Mat src(n, n, CV_8UC1, plane.data());
    cv::Mat dest(n, n, CV_8UC1);
    for (auto _ : State) {
        body(src, dest, radius);
        benchmark::DoNotOptimize(dest.data);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(plane.size()));
}

void BM_OpenCvBoxBlur(benchmark::State& State) {
    RunPeer(State, [](const cv::Mat& s, cv::Mat& d, int r) { cv::blur(s, d, cv::Size(2 * r + 1, 2 * r + 1)); });
}
void BM_OpenCvGaussianBlur(benchmark::State& State) {
    RunPeer(State, [](const cv::Mat& s, cv::Mat& d, int r) {
        cv::GaussianBlur(s, d, cv::Size(2 * r + 1, 2 * r + 1), 0);
    });
}
void BM_OpenCvDilateEllipse(benchmark::State& State) {
    RunPeer(State, [](const cv::Mat& s, cv::Mat& d, int r) {
        const cv::Mat k = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
        cv::dilate(s, d, k);
    });
}
#endif

void Radii(benchmark::internal::Benchmark* b, std::initializer_list<int> radii) {
    for (int n : {1024, 4096})
        for (int r : radii) b->Args({n, r});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ExpBlur)->Apply([](auto* b) { Radii(b, {1, 10, 100, 250}); });
BENCHMARK(BM_DilateMask)->Apply([](auto* b) { Radii(b, {1, 5, 20, 50, 100, 250}); });
BENCHMARK(BM_ErodeMask)->Apply([](auto* b) { Radii(b, {1, 5, 20, 50, 100, 250}); });
BENCHMARK(BM_DiscPair)->Apply([](auto* b) { Radii(b, {1, 5, 20, 50, 100, 250}); });
BENCHMARK(BM_DilateMaskForm)->ArgsProduct({{1, 2}, {1, 5, 20, 50}, {1024, 4096}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErodeMaskForm)->ArgsProduct({{1, 2}, {1, 5, 20, 50}, {1024, 4096}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DilateMaskSparseDots)->Apply([](auto* b) { Radii(b, {20, 50}); });
#ifdef TESSARY_HAVE_OPENCV
BENCHMARK(BM_OpenCvBoxBlur)->Apply([](auto* b) { Radii(b, {10}); });
BENCHMARK(BM_OpenCvGaussianBlur)->Apply([](auto* b) { Radii(b, {10}); });
BENCHMARK(BM_OpenCvDilateEllipse)->Apply([](auto* b) { Radii(b, {20, 50}); });
#endif
