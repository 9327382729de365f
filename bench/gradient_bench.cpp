// The gradient fill in each style on a 4096 x 4096 image through a shape mask
// of about 45% coverage, read against the memcpy of the same image
// (BM_MemcpyImage/4096) and, where pixman is available, against its linear
// and radial gradients composited OVER through the same a8 mask.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "fill/gradient_ramp.h"
#include "fill/gradient_render.h"
#include "tessary.h"

#ifdef TESSARY_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kSide = 4096;

using Inputs = tessary::bench::ImageCase;

Inputs& Shared() {
    static Inputs inputs(kSide, 0.45);
    return inputs;
}

// Args: GradientStyle, Preset.
void BM_FillWithGradient(benchmark::State& State) {
    Inputs& in = Shared();
    const auto style = static_cast<int32_t>(State.range(0)), preset = static_cast<int32_t>(State.range(1));
    for (auto _ : State) {
        VX_Status s = VX_FillWithGradient(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide,
                                          VX_BLEND_NORMAL, 100, 30.0f, 100, 0, 0, 0, style, preset);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

// The styles alone: every row rendered into one row of scratch, through the
// shape mask (Args: GradientStyle, 1 to skip the pixels the mask hides, the
// GroupForm of the groups: 1 SSE2, 2 AVX2).
void BM_RenderGradientRows(benchmark::State& State) {
    Inputs& in = Shared();
    const auto style = static_cast<int32_t>(State.range(0));
    const bool masked = State.range(1) == 1;
    const auto form = static_cast<tessary::GroupForm>(State.range(2));
    if (!tessary::ProcessorRuns(form)) {
        State.SkipWithError("form not run here");
        return;
    }
    uint32_t colours[tessary::kMaxGradientStops];
    float positions[tessary::kMaxGradientStops];
    int32_t count = 0;
    tessary::BuildGradientStops(4, colours, positions, count);
    std::vector<uint8_t> row(4 * kSide);
    for (auto _ : State) {
        tessary::GradientRows rows;
        const int32_t c = kSide / 2;
        benchmark::DoNotOptimize(rows.Prepare(style, kSide, style == 0 ? c - 1773 : c, style == 0 ? c + 1024 : c,
                                              c + 1773, c - 1024, colours, positions, count, 0, 0, 0));
        for (int32_t y = 0; y < kSide; ++y) {
            rows.RenderRow(y, row.data(), masked ? in.alpha.data() + static_cast<std::size_t>(y) * kSide : nullptr,
                           form);
            benchmark::ClobberMemory();
        }
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_RenderGradientRows)
    ->ArgNames({"style", "masked", "form"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

#ifdef TESSARY_HAVE_PIXMAN
// Args: 0 linear, 1 radial; copy. pixman paints in place: with copy 1 the
// copy of the image into the destination is timed too (the same bytes read
// and written as the fill's Src -> Dest), with copy 0 it runs paused.
void BM_PixmanGradientThroughA8(benchmark::State& State) {
    Inputs& in = Shared();
    const bool radial = State.range(0) == 1, timedCopy = State.range(1) == 1;
    // Blue, red, yellow at 0, 0.5, 1 (the fill's preset 4), over the same
    // extent as the fill at Scale 100: (Width + Height) / 2 long.
    const pixman_gradient_stop_t stops[] = {
        {pixman_double_to_fixed(0.0), {0x0A0A, 0x0000, 0xB2B2, 0xFFFF}},
        {pixman_double_to_fixed(0.5), {0xFFFF, 0x0000, 0x0000, 0xFFFF}},
        {pixman_double_to_fixed(1.0), {0xFFFF, 0xFCFC, 0x0000, 0xFFFF}},
    };
    pixman_image_t* gradient;
    const double c = kSide / 2.0, q = kSide / 2.0;
    if (radial) {
        const pixman_point_fixed_t centre = {pixman_double_to_fixed(c), pixman_double_to_fixed(c)};
        gradient = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_double_to_fixed(q), stops, 3);
    } else {
        const pixman_point_fixed_t p1 = {pixman_double_to_fixed(c - q * 0.866), pixman_double_to_fixed(c + q * 0.5)};
        const pixman_point_fixed_t p2 = {pixman_double_to_fixed(c + q * 0.866), pixman_double_to_fixed(c - q * 0.5)};
        gradient = pixman_image_create_linear_gradient(&p1, &p2, stops, 3);
    }
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                   reinterpret_cast<uint32_t*>(in.dest.data()), 4 * kSide);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kSide, kSide,
                                                    reinterpret_cast<uint32_t*>(in.alpha.data()), kSide);
    for (auto _ : State) {
        if (!timedCopy) State.PauseTiming();
        std::memcpy(in.dest.data(), in.src.data(), in.src.size());
        if (!timedCopy) State.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_OVER, gradient, mask, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(gradient);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_PixmanGradientThroughA8)
    ->ArgNames({"radial", "copy"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_FillWithGradient)
    ->ArgNames({"style", "preset"})
    ->ArgsProduct({{VX_GRADIENT_LINEAR, VX_GRADIENT_RADIAL, VX_GRADIENT_ANGLE, VX_GRADIENT_REFLECTED}, {4}})
    ->Args({VX_GRADIENT_LINEAR, 6})
    ->Unit(benchmark::kMillisecond);
