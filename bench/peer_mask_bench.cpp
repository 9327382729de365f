// The small-radius drop shadow and the strokes on a 4096 x 4096 shape of 48
// anti-aliased discs (about 45 %), each beside the pipeline a user would
// assemble from OpenCV and pixman on the same buffers (single thread, the
// image composited in place), with the heap peak of one call as a counter.
// Read them against BM_MemcpyImage/4096 of the same run.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "tessary.h"

#if defined(TESSARY_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#if defined(TESSARY_HAVE_PIXMAN)
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 4096;

struct Inputs {
    std::vector<uint8_t> alpha = tessary::bench::CirclesMask(kSide, kSide);
    std::vector<uint8_t> src = tessary::bench::ColoursWithAlpha(alpha);
    std::vector<uint8_t> dest = src;
    std::vector<uint8_t> curve = std::vector<uint8_t>(256);
    Inputs() {
        for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>(k);
    }
};

Inputs& Shared() {
    static Inputs inputs;
    return inputs;
}

// Times Call, and reports the heap peak of one call and the shape's cover.
template <typename Call>
void Run(benchmark::State& State, Call&& Body) {
    Inputs& in = Shared();
    const std::size_t peak = tessary::bench::PeakHeapBytes([&] { Body(in); });
    for (auto _ : State) {
        Body(in);
        benchmark::ClobberMemory();
    }
    State.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

// Args: Size. Spread 100, so all of Size grows the mask.
void BM_OursDropShadowSpread(benchmark::State& State) {
    const int32_t size = static_cast<int32_t>(State.range(0));
    Run(State, [&](Inputs& in) {
        benchmark::DoNotOptimize(VX_DropShadow(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide,
                                               4 * kSide, 0, 75, 0, 0, 0, 120.0f, 0, 100, size, 0,
                                               in.curve.data()));
    });
}

// Args: Position, Size.
void BM_OursStroke(benchmark::State& State) {
    const int32_t position = static_cast<int32_t>(State.range(0)), size = static_cast<int32_t>(State.range(1));
    Run(State, [&](Inputs& in) {
        benchmark::DoNotOptimize(VX_Stroke(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide,
                                           4 * kSide, 0, 100, 255, 0, 0, size, position, 0, 0, 0,
                                           in.curve.data()));
    });
}

// Args: Width, Height, Position. The widest stroke on a square and on a line
// of the same pixel count both ways round; read the time per pixel
// (items_per_second) and the peak side by side. The shape is a run of discs
// along the line (every 1000th level and its 400 neighbours opaque).
void BM_OursStrokeThin(benchmark::State& State) {
    const int w = static_cast<int>(State.range(0)), h = static_cast<int>(State.range(1));
    const int32_t position = static_cast<int32_t>(State.range(2));
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<uint8_t> alpha;
    if (w > 1 && h > 1) {
        alpha = tessary::bench::CirclesMask(w, h);
    } else {
        alpha.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) alpha[i] = i % 1000 < 400 ? 255 : 0;
    }
    const std::vector<uint8_t> src = tessary::bench::ColoursWithAlpha(alpha), curve = [] {
        std::vector<uint8_t> c(256);
        for (int k = 0; k < 256; ++k) c[k] = static_cast<uint8_t>(k);
        return c;
    }();
    std::vector<uint8_t> dest(src.size());
    const auto call = [&] {
        benchmark::DoNotOptimize(VX_Stroke(src.data(), dest.data(), alpha.data(), w, h, 4 * w, 0, 100, 255, 0, 0,
                                           250, position, 0, 0, 0, curve.data()));
    };
    const std::size_t peak = tessary::bench::PeakHeapBytes(call);
    for (auto _ : State) {
        call();
        benchmark::ClobberMemory();
    }
    State.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(n));
}

}  // namespace

BENCHMARK(BM_OursStrokeThin)
    ->Args({3163, 3163, VX_STROKE_OUTSIDE})
    ->Args({1, 10000000, VX_STROKE_OUTSIDE})
    ->Args({10000000, 1, VX_STROKE_OUTSIDE})
    ->Args({3163, 3163, VX_STROKE_CENTER})
    ->Args({1, 10000000, VX_STROKE_CENTER})
    ->Args({10000000, 1, VX_STROKE_CENTER})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDropShadowSpread)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursStroke)
    ->ArgsProduct({{VX_STROKE_OUTSIDE, VX_STROKE_INSIDE, VX_STROKE_CENTER}, {1, 3, 5, 20, 50, 100, 250}})
    ->Unit(benchmark::kMillisecond);

#if defined(TESSARY_HAVE_OPENCV) && defined(TESSARY_HAVE_PIXMAN)
namespace {

cv::Mat Disc(int R) { return cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * R + 1, 2 * R + 1)); }

// The colour through Mask onto the image in place: OVER, or OVER_REVERSE to
// put it behind.
void Paint(Inputs& In, uint8_t* Mask, pixman_op_t Op, const pixman_color_t& Colour) {
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(In.dest.data()), 4 * kSide);
    pixman_image_t* mask =
        pixman_image_create_bits(PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(Mask), kSide);
    pixman_image_t* colour = pixman_image_create_solid_fill(&Colour);
    pixman_image_composite32(Op, colour, mask, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    pixman_image_unref(colour);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
}

constexpr pixman_color_t kShadow = {0, 0, 0, 0xBFFF};
constexpr pixman_color_t kRed = {0xFFFF, 0, 0, 0xFFFF};

// cv::dilate with the disc, then the colour behind the image.
void BM_PeerDropShadowSpread(benchmark::State& State) {
    cv::setNumThreads(1);
    const int r = static_cast<int>(State.range(0));
    Run(State, [&](Inputs& in) {
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data()), grown;
        cv::dilate(a, grown, Disc(r));
        Paint(in, grown.data, PIXMAN_OP_OVER_REVERSE, kShadow);
    });
}

// Args: Position, Size. Outside: dilate, subtract the shape. Inside: erode,
// invert, multiply by the shape. Centre: dilate minus erode. Then OVER.
void BM_PeerStroke(benchmark::State& State) {
    cv::setNumThreads(1);
    const int position = static_cast<int>(State.range(0)), r = static_cast<int>(State.range(1));
    Run(State, [&](Inputs& in) {
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data()), band, core;
        if (position == VX_STROKE_OUTSIDE) {
            cv::dilate(a, band, Disc(r));
            cv::subtract(band, a, band);
        } else if (position == VX_STROKE_INSIDE) {
            cv::erode(a, core, Disc(r), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
            cv::bitwise_not(core, core);
            cv::multiply(core, a, band, 1.0 / 255);
        } else {
            cv::erode(a, core, Disc(r), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
            cv::dilate(a, band, Disc(r));
            cv::subtract(band, core, band);
        }
        Paint(in, band.data, PIXMAN_OP_OVER, kRed);
    });
}

// The same two pipelines with their temporaries (the disc, the grown or
// eroded planes, the band) made once before the timed calls and reused, as
// the peer's are after its first call in a loop: its time without the page
// faults of fresh planes. The heap peak counts only what a call adds.
struct WarmPlanes {
    cv::Mat disc, band, core;
    WarmPlanes(int R) : disc(Disc(R)), band(kSide, kSide, CV_8UC1), core(kSide, kSide, CV_8UC1) {
        band.setTo(0);
        core.setTo(0);
    }
};

void BM_PeerDropShadowSpreadWarm(benchmark::State& State) {
    cv::setNumThreads(1);
    WarmPlanes warm(static_cast<int>(State.range(0)));
    Run(State, [&](Inputs& in) {
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data());
        cv::dilate(a, warm.band, warm.disc);
        Paint(in, warm.band.data, PIXMAN_OP_OVER_REVERSE, kShadow);
    });
}

void BM_PeerStrokeWarm(benchmark::State& State) {
    cv::setNumThreads(1);
    const int position = static_cast<int>(State.range(0));
    WarmPlanes warm(static_cast<int>(State.range(1)));
    Run(State, [&](Inputs& in) {
        cv::Mat a(kSide, kSide, CV_8UC1, in.alpha.data());
        if (position == VX_STROKE_OUTSIDE) {
            cv::dilate(a, warm.band, warm.disc);
            cv::subtract(warm.band, a, warm.band);
        } else if (position == VX_STROKE_INSIDE) {
            cv::erode(a, warm.core, warm.disc, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
            cv::bitwise_not(warm.core, warm.core);
            cv::multiply(warm.core, a, warm.band, 1.0 / 255);
        } else {
            cv::erode(a, warm.core, warm.disc, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
            cv::dilate(a, warm.band, warm.disc);
            cv::subtract(warm.band, warm.core, warm.band);
        }
        Paint(in, warm.band.data, PIXMAN_OP_OVER, kRed);
    });
}

}  // namespace

BENCHMARK(BM_PeerDropShadowSpread)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerDropShadowSpreadWarm)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerStrokeWarm)
    ->Args({VX_STROKE_OUTSIDE, 1})
    ->Args({VX_STROKE_INSIDE, 1})
    ->Args({VX_STROKE_CENTER, 1})
    ->Args({VX_STROKE_CENTER, 5})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerStroke)
    ->Args({VX_STROKE_OUTSIDE, 1})
    ->Args({VX_STROKE_INSIDE, 1})
    ->Args({VX_STROKE_CENTER, 1})
    ->Args({VX_STROKE_CENTER, 5})
    ->Unit(benchmark::kMillisecond);
#endif
