// The four one-colour effects on a 4096 x 4096 image, read against the
// memcpy of the same image (BM_MemcpyImage/4096) in the same run.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "tessary.h"

#if defined(TESSARY_HAVE_OPENCV) && defined(TESSARY_HAVE_PIXMAN)
#include <pixman.h>

#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 4096;

// The ImageCase base is built before the members, so layer starts as a copy of the finished src.
struct Inputs : tessary::bench::ImageCase {
    // A layer that is transparent outside its shape, as drop shadows are used.
    std::vector<uint8_t> layer = src;
    // A contour that is not the identity, so the contour pass is measured.
    std::vector<uint8_t> curve = std::vector<uint8_t>(256);
    Inputs() : ImageCase(kSide, 0.4) {
        // Keeps 0 and 255 in place and never decreases: 63 and 64 both give 63, 200 gives 197, 254
        // gives 251.
        for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>(k == 255 ? 255 : k - k / 64);
        // Only alpha is replaced, so layer and src differ in nothing but transparency.
        for (std::size_t i = 0; i < alpha.size(); ++i) layer[4 * i + 3] = alpha[i];
    }
};

Inputs& Shared() {
    // Built once, on first use; the VX_ benchmarks share its dest and each overwrites it.
    static Inputs inputs;
    return inputs;
}

void SetBytes(benchmark::State& State) {
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

// Args: Spread, Size, and 1 for the layer transparent outside its shape.
void BM_DropShadow(benchmark::State& State) {
    Inputs& in = Shared();
    const uint8_t* image = State.range(2) ? in.layer.data() : in.src.data();
    for (auto _ : State) {
        // Spread and Size are passed in the order of the Args; rows are 4 * kSide = 16384 bytes,
        // without padding.
        VX_Status s = VX_DropShadow(image, in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide, 0, 75,
                                    0, 0, 0, 120.0f, 5, static_cast<int32_t>(State.range(0)),
                                    static_cast<int32_t>(State.range(1)), 0, in.curve.data());
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

// Args: Position, Size.
void BM_Stroke(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        // Size comes before Position in this call but after it in the Args, hence range(1) ahead
        // of range(0).
        VX_Status s = VX_Stroke(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide, 0, 100,
                                255, 0, 0, static_cast<int32_t>(State.range(1)),
                                static_cast<int32_t>(State.range(0)), 0, 0, 0, in.curve.data());
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

void BM_InnerShadow(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        // The Arg stands where BM_DropShadow passes Size, with a fixed 0 where it passes Spread.
        VX_Status s = VX_InnerShadow(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide, 3, 75,
                                     0, 0, 0, 120.0f, 5, 0, static_cast<int32_t>(State.range(0)), 0, in.curve.data());
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

void BM_Gloss(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        // Only the value after the fixed 19.0f and 10 comes from the Arg.
        VX_Status s = VX_Gloss(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide, 8, 50, 255,
                               255, 255, 19.0f, 10, static_cast<int32_t>(State.range(0)), 0, in.curve.data());
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}

#if defined(TESSARY_HAVE_OPENCV) && defined(TESSARY_HAVE_PIXMAN)
// The nearest peer pipeline for a blur-only drop shadow: a Gaussian blur of
// the shifted mask, then the colour composited under the image.
void BM_PeerDropShadow(benchmark::State& State) {
    Inputs& in = Shared();
    const int size = static_cast<int>(State.range(0));
    std::vector<uint8_t> shifted(in.alpha.size()), blurred(in.alpha.size());
    std::vector<uint32_t> image(in.src.size() / 4);
    for (auto _ : State) {
        // The Mats only wrap the vectors. OpenCV keeps an output buffer whose size and type
        // already fit, so the results land in shifted and blurred, where pixman reads the mask; a
        // mismatch would make it allocate elsewhere and leave blurred stale.
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data()), s(kSide, kSide, CV_8UC1, shifted.data()),
            b(kSide, kSide, CV_8UC1, blurred.data());
        // Maps (x, y) to (x + 2, y - 4), so a pixel in row 10 lands in row 6; uncovered edges
        // become 0, the default border.
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 2, 0, 1, -4);
        cv::warpAffine(a, s, shift, a.size(), cv::INTER_NEAREST);
        // The zero Size lets OpenCV derive the kernel width from sigma, which is 5 for Arg 10.
        cv::GaussianBlur(s, b, cv::Size(0, 0), size / 2.0);
        // pixman paints in place, so each pass needs a fresh copy of the image, or shadows would
        // be composited onto the previous result. The copy is timed.
        std::memcpy(image.data(), in.src.data(), in.src.size());
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, image.data(), 4 * kSide);
        pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kSide, kSide,
                                                        reinterpret_cast<uint32_t*>(blurred.data()), kSide);
        // 0xBFFF of 0xFFFF is 75 % alpha, matching the 75 in BM_DropShadow; premultiplied black
        // stays 0.
        const pixman_color_t black = {0, 0, 0, 0xBFFF};
        pixman_image_t* color = pixman_image_create_solid_fill(&black);
        pixman_image_composite32(PIXMAN_OP_OVER_REVERSE, color, mask, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        // Releases the wrappers made in this pass; the pixels stay with the vectors.
        pixman_image_unref(color);
        pixman_image_unref(mask);
        pixman_image_unref(dst);
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    SetBytes(State);
}
BENCHMARK(BM_PeerDropShadow)->Arg(10)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// The last two runs repeat Spread 0 at both sizes on the transparent layer, so they compare
// directly with the first and third.
BENCHMARK(BM_DropShadow)
    ->Args({0, 10, 0})
    ->Args({100, 10, 0})
    ->Args({0, 50, 0})
    ->Args({100, 50, 0})
    ->Args({0, 10, 1})
    ->Args({0, 50, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stroke)
    ->Args({VX_STROKE_OUTSIDE, 3})
    ->Args({VX_STROKE_OUTSIDE, 20})
    ->Args({VX_STROKE_CENTER, 3})
    ->Args({VX_STROKE_CENTER, 20})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InnerShadow)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gloss)->Arg(10)->Unit(benchmark::kMillisecond);
