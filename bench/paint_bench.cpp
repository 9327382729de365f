// The paint module's effects on a 4096 x 4096 canvas beside the library call
// each is measured against, read with the memcpy of the same image
// (BM_PaintMemcpyImage) in the same run: outer glow against the drop shadow
// of the same size, inner glow against the inner shadow, gradient, pattern
// and shape-burst strokes against the colour stroke, and a gradient overlay
// of the user's own stops against the preset of the same style.
#include <vector>

#include "bench_support.h"
#include "paint.h"
#include "tessary.h"

namespace {

namespace paint = tessary::paint;

constexpr int kSide = 4096;

struct Inputs : tessary::bench::ImageCase {
    std::vector<uint8_t> layer = src;  // transparent outside the shape, as a layer is
    std::vector<uint8_t> pattern = tessary::bench::TestImage(64, 64);
    paint::Gradient stops, opaqueStops;  // the same colours, translucent and opaque
    Inputs() : ImageCase(kSide, 0.4) {
        for (std::size_t i = 0; i < alpha.size(); ++i) layer[4 * i + 3] = alpha[i];
        paint::ParseGradient("0:#ffe080,40:#ff4000@90,100:#2000a0@40", &stops);
        paint::ParseGradient("0:#ffe080,40:#ff4000,100:#2000a0", &opaqueStops);
    }
    // Gradient choice of the rows below: 1 the translucent stops, 2 the opaque ones.
    const paint::Gradient& Stops(int64_t Which) const { return Which == 2 ? opaqueStops : stops; }
    paint::Canvas canvas(bool Layer) {
        paint::Canvas c;
        c.Src = Layer ? layer.data() : src.data();
        c.Dest = dest.data();
        c.Mask = alpha.data();
        c.Width = c.Height = kSide;
        c.Stride = 4 * kSide;
        return c;
    }
};

Inputs& Shared() {
    static Inputs inputs;
    return inputs;
}

template <typename Call>
void Run(benchmark::State& State, Call&& F) {
    for (auto _ : State) {
        VX_Status s = F();
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
        if (s != VX_STATUS_OK) State.SkipWithError("status");
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSide * kSide * 4);
}

const uint8_t* Identity() {
    static const paint::ContourTable t = paint::IdentityContour();
    return t.data();
}

void BM_PaintMemcpyImage(benchmark::State& State) {
    tessary::bench::MemcpyBaseline(State, static_cast<std::size_t>(kSide) * kSide * 4);
}

// Arg: Size.
void BM_DropShadowAtZero(benchmark::State& State) {
    Inputs& in = Shared();
    const int size = static_cast<int>(State.range(0));
    Run(State, [&] {
        return VX_DropShadow(in.layer.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide, 0, 75, 190,
                             255, 255, 0.0f, 0, 20, size, 0, Identity());
    });
}

// Args: Size, gradient (0 none, 1 translucent stops, 2 opaque stops).
void BM_OuterGlow(benchmark::State& State) {
    Inputs& in = Shared();
    paint::OuterGlow g;
    g.Spread = 20;
    g.Size = static_cast<int>(State.range(0));
    g.Paint.UseGradient = State.range(1) != 0;
    g.Paint.Stops = in.Stops(State.range(1));
    const paint::Canvas c = in.canvas(true);
    Run(State, [&] { return paint::DrawOuterGlow(c, g); });
}

void BM_InnerShadowOf(benchmark::State& State) {
    Inputs& in = Shared();
    const int size = static_cast<int>(State.range(0));
    Run(State, [&] {
        return VX_InnerShadow(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide, 8, 75, 190,
                              255, 255, 120.0f, 5, 0, size, 0, Identity());
    });
}

// Args: Size, gradient (0 none, 1 translucent stops, 2 opaque stops), 1 for the centre source.
void BM_InnerGlow(benchmark::State& State) {
    Inputs& in = Shared();
    paint::InnerGlow g;
    g.Size = static_cast<int>(State.range(0));
    g.Paint.UseGradient = State.range(1) != 0;
    g.Paint.Stops = in.Stops(State.range(1));
    g.Source = static_cast<int>(State.range(2));
    const paint::Canvas c = in.canvas(false);
    Run(State, [&] { return paint::DrawInnerGlow(c, g); });
}

// Args: Position, Size, fill (0 colour, 1 linear gradient, 2 pattern, 3 shape-burst, 4 linear gradient of
// opaque stops).
void BM_FilledStroke(benchmark::State& State) {
    Inputs& in = Shared();
    paint::FilledStroke s;
    s.Position = static_cast<int>(State.range(0));
    s.Size = static_cast<int>(State.range(1));
    const int fill = static_cast<int>(State.range(2));
    s.FillType = fill == 0 ? paint::kFillColor : fill == 2 ? paint::kFillPattern : paint::kFillGradient;
    s.Red = 255;
    s.Gradient.Stops = in.Stops(fill == 4 ? 2 : 1);
    s.Gradient.Style = fill == 3 ? paint::kStyleShapeBurst : paint::kStyleLinear;
    s.Pattern = {in.pattern.data(), 64, 64, 256, 100, 5, 7};
    const paint::Canvas c = in.canvas(false);
    Run(State, [&] { return paint::DrawFilledStroke(c, s); });
}

// Args: style, stops (0: preset 4 by name; 1: the translucent stops of the
// user's own; 2: preset 4's own colours as stops of the user's own, the
// like-for-like of 0), 1 to dither.
void BM_GradientOverlay(benchmark::State& State) {
    Inputs& in = Shared();
    paint::GradientOverlay o;
    o.BlendMode = VX_BLEND_OVERLAY;
    o.Paint.Style = static_cast<int>(State.range(0));
    if (State.range(1) == 1) {
        o.Paint.Stops = in.stops;
    } else {
        paint::PresetGradient(VX_GRADIENT_PRESET_BLUE_RED_YELLOW, false, &o.Paint.Stops);
        if (State.range(1) == 2) o.Paint.Stops.Preset = -1;
    }
    o.Paint.Dither = State.range(2) != 0;
    const paint::Canvas c = in.canvas(false);
    Run(State, [&] { return paint::DrawGradientOverlay(c, o); });
}

// The pattern fill of a fill image of the canvas size, the step every custom
// paint ends with.
void BM_PatternFillSameSize(benchmark::State& State) {
    Inputs& in = Shared();
    Run(State, [&] {
        return VX_FillWithPattern(in.src.data(), in.dest.data(), in.alpha.data(), kSide, kSide, 4 * kSide,
                                  VX_BLEND_OVERLAY, 100, in.layer.data(), kSide, kSide, 4 * kSide, 100);
    });
}

}  // namespace

BENCHMARK(BM_PatternFillSameSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMemcpyImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropShadowAtZero)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuterGlow)->Args({10, 0})->Args({10, 1})->Args({10, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InnerShadowOf)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InnerGlow)
    ->Args({10, 0, 0})->Args({10, 0, 1})->Args({10, 1, 0})->Args({10, 2, 0})->Args({10, 2, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilledStroke)
    ->Args({0, 5, 0})->Args({0, 5, 1})->Args({0, 5, 4})->Args({0, 5, 2})->Args({0, 5, 3})
    ->Args({1, 5, 0})->Args({1, 5, 1})->Args({1, 5, 4})->Args({1, 5, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientOverlay)
    ->Args({0, 0, 0})->Args({0, 2, 0})->Args({0, 1, 0})->Args({0, 1, 1})
    ->Args({1, 0, 0})->Args({1, 2, 0})->Args({1, 1, 0})
    ->Args({2, 0, 0})->Args({2, 2, 0})->Args({2, 1, 0})
    ->Args({3, 0, 0})->Args({3, 2, 0})
    ->Args({4, 1, 0})
    ->Unit(benchmark::kMillisecond);
