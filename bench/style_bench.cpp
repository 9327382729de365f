// The four-effect style (drop shadow, colour overlay, bevel, stroke) on a
// 4096 x 4096 layer, pad 0, against the same four calls made by hand on the
// same buffers (the documented sequence: M from the layer's alpha, colour
// fill from Src into Dest, bevel and stroke in place, K = max(M, alpha) in
// M's plane, the shadow in place), and the memcpy of the image in the same
// run. The counters give the peak heap in use during one call, in planes
// of 4096 x 4096 bytes: the style, the calls by hand, and the largest
// single effect alone.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tessary.h"
#include "tessary_style.h"

namespace {

constexpr int kSide = 4096;
constexpr double kPlane = double(kSide) * kSide;

struct Inputs {
    std::vector<uint8_t> alpha = tessary::bench::ShapeMask(kSide, kSide, 0.4);
    std::vector<uint8_t> layer = tessary::bench::ColoursWithAlpha(alpha);
    std::vector<uint8_t> dest = std::vector<uint8_t>(layer.size());
    std::vector<uint8_t> mask = std::vector<uint8_t>(alpha.size());
    std::vector<uint8_t> curve = std::vector<uint8_t>(256);
    VXS_Style* style = nullptr;
    Inputs() {
        VX_GetCurveTable(VX_CURVE_LINEAR, curve.data());
        const char* text = R"({"tessary-style": 1, "effects": [
            {"effect": "drop-shadow", "distance": 5, "size": 5},
            {"effect": "color-fill", "color": "#3060c0", "opacity": 80},
            {"effect": "bevel", "size": 5},
            {"effect": "stroke", "size": 3, "color": "#ffffff"}]})";
        char msg[256];
        VXS_ParseStyle(text, -1, &style, msg, sizeof msg);
    }
};

Inputs& Shared() {
    static Inputs in;
    return in;
}

VX_Status ByHand(Inputs& in, uint8_t* m) {
    const int32_t w = kSide, h = kSide, st = 4 * kSide;
    uint8_t* d = in.dest.data();
    VX_Status s = VX_GetAlphaChannel(in.layer.data(), m, w, h, st);
    if (!s) s = VX_FillWithColor(in.layer.data(), d, m, w, h, st, 0, 80, 0xc0, 0x60, 0x30);
    if (!s) s = VX_BevelAndEmboss(d, d, m, w, h, st, 5, 0, 120.0f, 30.0f, 64, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0);
    if (!s) s = VX_Stroke(d, d, m, w, h, st, 0, 100, 255, 255, 255, 3, 0, 0, 0, 0, in.curve.data());
    if (!s)
        for (std::size_t i = 0; i < in.mask.size(); ++i) m[i] = std::max(m[i], d[4 * i + 3]);
    if (!s) s = VX_DropShadow(d, d, m, w, h, st, 0, 75, 0, 0, 0, 120.0f, 5, 0, 5, 0, in.curve.data());
    return s;
}

VX_Status Styled(Inputs& in) {
    return VXS_Render(in.style, in.layer.data(), kSide, kSide, 4 * kSide, nullptr, 0, in.dest.data(), kSide, kSide,
                      4 * kSide, nullptr, 0, 0, 0, nullptr, 0);
}

void BM_StyleFourEffects(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        benchmark::DoNotOptimize(Styled(in));
        benchmark::ClobberMemory();
    }
    State.counters["peak_planes"] = tessary::bench::PeakHeapBytes([&] { Styled(in); }) / kPlane;
}

void BM_StyleFourByHand(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        benchmark::DoNotOptimize(ByHand(in, in.mask.data()));
        benchmark::ClobberMemory();
    }
    // The plane M by hand is a buffer of the benchmark's own: counted here.
    State.counters["peak_planes"] = tessary::bench::PeakHeapBytes([&] { ByHand(in, in.mask.data()); }) / kPlane + 1;
    // The largest single effect's own peak, each call alone.
    Inputs& i = in;
    const int32_t w = kSide, h = kSide, st = 4 * kSide;
    uint8_t* d = i.dest.data();
    const uint8_t* m = i.alpha.data();
    const double single = std::max(
        {tessary::bench::PeakHeapBytes([&] { VX_FillWithColor(i.layer.data(), d, m, w, h, st, 0, 80, 0xc0, 0x60, 0x30); }),
         tessary::bench::PeakHeapBytes([&] { VX_BevelAndEmboss(d, d, m, w, h, st, 5, 0, 120.0f, 30.0f, 64, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0); }),
         tessary::bench::PeakHeapBytes([&] { VX_Stroke(d, d, m, w, h, st, 0, 100, 255, 255, 255, 3, 0, 0, 0, 0, i.curve.data()); }),
         tessary::bench::PeakHeapBytes([&] { VX_DropShadow(d, d, m, w, h, st, 0, 75, 0, 0, 0, 120.0f, 5, 0, 5, 0, i.curve.data()); })});
    State.counters["largest_single_effect_planes"] = single / kPlane;
}

void BM_StyleMemcpyImage(benchmark::State& State) { tessary::bench::MemcpyBaseline(State, std::size_t(kSide) * kSide * 4); }

}  // namespace

BENCHMARK(BM_StyleMemcpyImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleFourByHand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StyleFourEffects)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_StyleFourByHandFreshMask(benchmark::State& State) {
    Inputs& in = Shared();
    for (auto _ : State) {
        uint8_t* m = static_cast<uint8_t*>(std::malloc(in.mask.size()));
        benchmark::DoNotOptimize(ByHand(in, m));
        std::free(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StyleFourByHandFreshMask)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StyleFourByHand)->Name("BM_StyleFourByHand/again")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The painted effects through the style library (its scratch seam, pad 0, a
// separate shape, Dest apart from Src), each beside the library effect it
// is measured against: outer glow against the drop shadow at distance 0,
// inner glow against the inner shadow (the centre glow against the inner
// shadow of its own table, contour 0:255,255:0 at distance 1), gradient and
// pattern strokes against the colour stroke, gradient fills of stops
// against the preset of the same style (the preset's own colours as stops;
// a translucent gradient beside them). Read with BM_StyleMemcpyImage.
namespace {

const char* const kPainted[][2] = {
    {"drop shadow", R"({"effect": "drop-shadow", "distance": 0, "spread": 20, "size": 10})"},
    {"outer glow", R"({"effect": "outer-glow", "spread": 20, "size": 10})"},
    {"outer glow, gradient", R"({"effect": "outer-glow", "spread": 20, "size": 10, "gradient": "0:#ffe080,40:#ff4000@90,100:#2000a0@40"})"},
    {"inner shadow", R"({"effect": "inner-shadow", "size": 10})"},
    {"inner glow", R"({"effect": "inner-glow", "size": 10})"},
    {"inner shadow, centre table", R"({"effect": "inner-shadow", "blend-mode": "screen", "size": 10, "distance": 1, "angle": 90, "contour": "0:255,255:0"})"},
    {"inner glow, centre", R"({"effect": "inner-glow", "size": 10, "source": "center"})"},
    {"inner glow, gradient", R"({"effect": "inner-glow", "size": 10, "gradient": "0:#ffe080,40:#ff4000@90,100:#2000a0@40"})"},
    {"stroke", R"({"effect": "stroke", "size": 5})"},
    {"stroke, gradient", R"({"effect": "stroke", "size": 5, "fill-type": "gradient", "gradient": "0:#ffe080,40:#ff4000@90,100:#2000a0@40"})"},
    {"stroke, pattern", R"({"effect": "stroke", "size": 5, "fill-type": "pattern", "phase-x": 5})"},
    {"stroke, shape-burst", R"({"effect": "stroke", "size": 5, "fill-type": "gradient", "gradient-style": "shape-burst", "gradient": "0:#ffe080,100:#2000a0"})"},
    {"gradient, preset linear", R"({"effect": "gradient-fill", "blend-mode": "overlay", "gradient": "blue-red-yellow"})"},
    {"gradient, stops linear", R"({"effect": "gradient-fill", "blend-mode": "overlay", "gradient": "0:#0a00b2,50:#ff0000,100:#fffc00"})"},
    {"gradient, preset radial", R"({"effect": "gradient-fill", "blend-mode": "overlay", "gradient": "blue-red-yellow", "gradient-style": "radial"})"},
    {"gradient, stops radial", R"({"effect": "gradient-fill", "blend-mode": "overlay", "gradient": "0:#0a00b2,50:#ff0000,100:#fffc00", "gradient-style": "radial"})"},
    {"gradient, stops diamond, dither", R"({"effect": "gradient-fill", "blend-mode": "overlay", "gradient": "0:#0a00b2,50:#ff0000,100:#fffc00", "gradient-style": "diamond", "dither": true})"},
    {"gradient, translucent stops linear", R"({"effect": "gradient-fill", "blend-mode": "overlay", "gradient": "0:#ffe080,40:#ff4000@90,100:#2000a0@40"})"},
};

void BM_StylePainted(benchmark::State& State) {
    Inputs& in = Shared();
    const auto& c = kPainted[State.range(0)];
    VXS_Style* style = nullptr;
    const std::string text = std::string(R"({"tessary-style": 1, "effects": [)") + c[1] + "]}";
    char msg[256];
    if (VXS_ParseStyle(text.c_str(), -1, &style, msg, sizeof msg) != 0) {
        State.SkipWithError(msg);
        return;
    }
    State.SetLabel(c[0]);
    for (auto _ : State) {
        const VXS_Status s = VXS_Render(style, in.layer.data(), kSide, kSide, 4 * kSide, in.alpha.data(), 0,
                                        in.dest.data(), kSide, kSide, 4 * kSide, nullptr, 0, 0, 0, nullptr, 0);
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
        if (s != 0) State.SkipWithError("status");
    }
    VXS_FreeStyle(style);
}

}  // namespace

BENCHMARK(BM_StylePainted)->DenseRange(0, static_cast<int>(std::size(kPainted)) - 1)->Unit(benchmark::kMillisecond);

// The automatic pad of a 1024 x 1024 picture: the measure on a style read
// anew (as the page reads every change), and the pads the style kept from
// its last measure (a batch's every picture after its first, VXS_Render
// after VXS_GetPaddedSize). Read with BM_StyleMemcpyPicture.
namespace {

const char* const kPadded[][2] = {
    {"shadow, gradient fill, stroke 3",
     R"({"effect": "drop-shadow"}, {"effect": "gradient-fill"}, {"effect": "stroke"})"},
    {"shadow, gradient fill, stroke 40",
     R"({"effect": "drop-shadow"}, {"effect": "gradient-fill"}, {"effect": "stroke", "size": 40})"},
    {"outer glow 20, inner glow 10", R"({"effect": "outer-glow", "size": 20}, {"effect": "inner-glow", "size": 10})"},
    {"stroke 8 outside", R"({"effect": "stroke", "size": 8})"},
};

void BM_StyleAutoPad(benchmark::State& State) {
    const auto& c = kPadded[State.range(0)];
    const bool kept = State.range(1) != 0;
    const std::string text = std::string(R"({"tessary-style": 1, "effects": [)") + c[1] + "]}";
    State.SetLabel(std::string(c[0]) + (kept ? ", kept" : ", measured"));
    char msg[256];
    VXS_Style* style = nullptr;
    int32_t w = 0, h = 0, x = 0, y = 0;
    if (VXS_ParseStyle(text.c_str(), -1, &style, msg, sizeof msg) != 0) {
        State.SkipWithError(msg);
        return;
    }
    VXS_GetPaddedSize(style, 1024, 1024, VXS_PAD_AUTO, &w, &h, &x, &y);
    for (auto _ : State) {
        if (!kept) {
            State.PauseTiming();
            VXS_FreeStyle(style);
            VXS_ParseStyle(text.c_str(), -1, &style, msg, sizeof msg);
            State.ResumeTiming();
        }
        benchmark::DoNotOptimize(VXS_GetPaddedSize(style, 1024, 1024, VXS_PAD_AUTO, &w, &h, &x, &y));
    }
    VXS_FreeStyle(style);
}

void BM_StyleMemcpyPicture(benchmark::State& State) { tessary::bench::MemcpyBaseline(State, std::size_t(1024) * 1024 * 4); }

}  // namespace

BENCHMARK(BM_StyleMemcpyPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleAutoPad)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kPadded)) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);
