// The colour fill against a memcpy of the same image (memcpy_bench.cpp) and,
// where pixman is available, against its OVER and MULTIPLY of a solid colour
// through an a8 mask on buffers of the same size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "composite/behind.h"
#include "composite/solid_color.h"
#include "simd.h"
#include "tessary.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using tessary::bench::ShapeMask;
using tessary::bench::TestImage;

enum MaskKind { kShape = 0, kPartial = 1 };

// Shape: an anti-aliased shape over about 40% of the image, 0 elsewhere.
// Partial: every level strictly between 0 and 255, so every pixel divides.
std::vector<uint8_t> Mask(int n, int kind) {
    if (kind == kShape) return ShapeMask(n, n, 0.4);
    std::vector<uint8_t> mask(static_cast<std::size_t>(n) * n);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(1 + (i * 37 + i / n * 11) % 254);
    return mask;
}

// Args: size, blend mode, mask kind.
void BM_FillWithColor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const std::vector<uint8_t> src = TestImage(n, n), mask = Mask(n, static_cast<int>(state.range(2)));
    std::vector<uint8_t> dest(src.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            VX_FillWithColor(src.data(), dest.data(), mask.data(), n, n, 4 * n, mode, 50, 40, 120, 220));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

#ifdef TESSARY_HAVE_PIXMAN
// Args: size, pixman operator, mask kind, copy. pixman paints in place, so
// the source image is copied into the destination before every pass: with
// copy 0 that reset runs with the timer paused (pixman alone), with copy 1 it
// is timed too (the same bytes read and written as the fill's Src -> Dest).
void BM_PixmanSolidThroughA8(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto op = static_cast<pixman_op_t>(state.range(1));
    std::vector<uint8_t> src = TestImage(n, n), mask = Mask(n, static_cast<int>(state.range(2)));
    std::vector<uint8_t> dest(src.size());
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, reinterpret_cast<uint32_t*>(dest.data()), 4 * n);
    pixman_image_t* msk = pixman_image_create_bits(PIXMAN_a8, n, n, reinterpret_cast<uint32_t*>(mask.data()), n);
    const pixman_color_t colour = {0xDC00, 0x7800, 0x2800, 0x7F7F};  // 50% alpha
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    const bool timedCopy = state.range(3) != 0;
    for (auto _ : state) {
        if (!timedCopy) state.PauseTiming();
        std::memcpy(dest.data(), src.data(), src.size());
        if (!timedCopy) state.ResumeTiming();
        pixman_image_composite32(op, solid, msk, dst, 0, 0, 0, 0, 0, 0, n, n);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
#endif

// ---- the kernel forms side by side ----------------------------------------
// 4096 x 4096, 48 random anti-aliased filled circles over about 45 % of the
// plane; Src of random colours with the alpha of that shape (or opaque).

constexpr int kSide = 4096;

struct FormInputs {
    std::vector<uint8_t> mask = tessary::bench::CirclesMask(kSide, kSide, 48, 0.45, 48);
    std::vector<uint8_t> partial = Mask(kSide, kPartial);
    std::vector<uint8_t> shadow = tessary::bench::CirclesMask(kSide, kSide, 48, 0.45, 49);  // the shadow's own shape
    std::vector<uint8_t> layer, opaque, dest;
    FormInputs() : layer(static_cast<std::size_t>(kSide) * kSide * 4), dest(layer.size()) {
        std::mt19937 rng(7);
        for (auto& b : layer) b = static_cast<uint8_t>(rng() >> 24);
        opaque = layer;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            layer[4 * i + 3] = mask[i];
            opaque[4 * i + 3] = 255;
        }
    }
};

FormInputs& Forms() {
    static FormInputs inputs;
    return inputs;
}

// Args: form (1 SSE2, 2 AVX2), opacity, image (0 the shape's alpha, 1
// opaque), mask (0 the circles, 1 every level partial).
void BM_ColorFillForm(benchmark::State& state) {
    const auto form = static_cast<tessary::GroupForm>(state.range(0));
    if (!tessary::ProcessorRuns(form)) return state.SkipWithError("form not run by this processor");
    FormInputs& in = Forms();
    const uint8_t* src = state.range(2) ? in.opaque.data() : in.layer.data();
    const uint8_t* mask = state.range(3) ? in.partial.data() : in.mask.data();
    const tessary::SolidColorTarget target{src, in.dest.data(), mask, nullptr, kSide, kSide, 4 * kSide, false};
    const int opacity = static_cast<int>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tessary::CompositeSolidColorIn(form, target, 0, opacity, 40, 120, 220));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

// The shadow laid behind a layer transparent outside its shape (the drop
// shadow's compositing step). Args: form.
void BM_ShadowBehindForm(benchmark::State& state) {
    const auto form = static_cast<tessary::GroupForm>(state.range(0));
    if (!tessary::ProcessorRuns(form)) return state.SkipWithError("form not run by this processor");
    FormInputs& in = Forms();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tessary::CompositeBehindIn(form, in.layer.data(), in.dest.data(), in.shadow.data(),
                                                            kSide, kSide, 4 * kSide, 75, 20, 10, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

#ifdef TESSARY_HAVE_PIXMAN
// The peers on the same buffers: pixman OVER of the colour through the
// circles (opacity in the colour's alpha) onto the image, and OVER_REVERSE
// of the shadow colour under the layer. Each pass starts from a copy of the
// image, timed (the same bytes read and written as Src -> Dest). Args:
// opacity (0: OVER_REVERSE under the layer), image (0 the shape's alpha, 1
// opaque).
void BM_PixmanPeer(benchmark::State& state) {
    FormInputs& in = Forms();
    const int opacity = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& image = state.range(1) ? in.opaque : in.layer;
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, reinterpret_cast<uint32_t*>(in.dest.data()), 4 * kSide);
    uint8_t* maskBytes = const_cast<uint8_t*>(opacity ? in.mask.data() : in.shadow.data());
    pixman_image_t* msk =
        pixman_image_create_bits(PIXMAN_a8, kSide, kSide, reinterpret_cast<uint32_t*>(maskBytes), kSide);
    const uint16_t a = static_cast<uint16_t>((opacity ? opacity : 75) * 0xFFFF / 100);
    const auto premul = [&](int level) { return static_cast<uint16_t>(level * 257 * a / 0xFFFF); };
    const pixman_color_t colour = opacity ? pixman_color_t{premul(220), premul(120), premul(40), a}
                                          : pixman_color_t{premul(0), premul(10), premul(20), a};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    const pixman_op_t op = opacity ? PIXMAN_OP_OVER : PIXMAN_OP_OVER_REVERSE;
    for (auto _ : state) {
        std::memcpy(in.dest.data(), image.data(), image.size());
        pixman_image_composite32(op, solid, msk, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(msk);
    pixman_image_unref(dst);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}
#endif

void FillArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1024, 4096}) {
        b->Args({n, 0, kShape});
        b->Args({n, 0, kPartial});
        for (int mode : {3, 13, 6}) {
            b->Args({n, mode, kShape});
            b->Args({n, mode, kPartial});
        }
    }
}

}  // namespace

BENCHMARK(BM_FillWithColor)->Apply(FillArgs)->ArgNames({"n", "mode", "partial"})->Unit(benchmark::kMillisecond);
#ifdef TESSARY_HAVE_PIXMAN
BENCHMARK(BM_PixmanSolidThroughA8)
    ->ArgNames({"n", "op", "partial", "copy"})
    ->ArgsProduct({{1024, 4096}, {PIXMAN_OP_OVER}, {kShape, kPartial}, {0, 1}})
    ->Args({1024, PIXMAN_OP_MULTIPLY, kShape, 0})
    ->Args({4096, PIXMAN_OP_MULTIPLY, kShape, 0})
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_ColorFillForm)
    ->ArgNames({"form", "opacity", "opaque", "partial"})
    ->ArgsProduct({{1, 2}, {100, 60}, {0, 1}, {0}})
    ->Args({1, 50, 1, 1})
    ->Args({2, 50, 1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowBehindForm)->ArgNames({"form"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#ifdef TESSARY_HAVE_PIXMAN
BENCHMARK(BM_PixmanPeer)
    ->ArgNames({"opacity", "opaque"})
    ->ArgsProduct({{100, 60}, {0, 1}})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);
#endif
