// pad auto never cuts: a larger pad only adds zero pixels, and for a shape
// filling the layer each padded side has effect pixels on its border, so a
// smaller pad would cut.
#include <functional>
#include <random>

#include "model.h"
#include "render.h"
#include "scratch.h"
#include "style_test_util.h"

namespace tessary::style::test {
namespace {

// The measure by search alone, as it was first written: the margin doubling
// until the probe at it equals the probe at twice it, then each side
// searched by halves from 0 with the others at the margin, the four together
// grown until they equal, and each side taken back down while they still do.
// Trace tells the model's box of pixels that are not all 0 and whether the
// four together had to grow.
struct ProbeImage {
    std::vector<uint8_t> pixels;
    int64_t width = 0, height = 0;
    Pads pads;
};

struct SearchTrace {
    Pads box;
    bool grew = false;
};

bool SameAfterCropModel(const ProbeImage& Small, const ProbeImage& Big) {
    const int64_t dx = Big.pads.left - Small.pads.left, dy = Big.pads.top - Small.pads.top;
    for (int64_t y = 0; y < Big.height; ++y)
        for (int64_t x = 0; x < Big.width; ++x) {
            const uint8_t* b = &Big.pixels[static_cast<std::size_t>(4 * (y * Big.width + x))];
            const int64_t sx = x - dx, sy = y - dy;
            if (sy < 0 || sy >= Small.height || sx < 0 || sx >= Small.width) {
                if (b[0] | b[1] | b[2] | b[3]) return false;
            } else if (!std::equal(b, b + 4, &Small.pixels[static_cast<std::size_t>(4 * (sy * Small.width + sx))])) {
                return false;
            }
        }
    return true;
}

VX_Status SearchedPads(const StyleData& S, int32_t Width, int32_t Height, Pads& Out, SearchTrace& Trace) {
    Out = {};
    Trace = {};
    int64_t bound = 0;
    const std::vector<int> order = ProbeOrder(S, bound);
    if (order.empty()) return VX_STATUS_OK;
    for (int64_t margin = std::max<int64_t>(bound, 1);; margin *= 2) {
        if (margin > (INT32_MAX / 16)) return VX_STATUS_INVALID_PARAMETER;
        const int64_t cap = 2 * margin + 64;
        const int64_t lw = std::min<int64_t>(Width, cap), lh = std::min<int64_t>(Height, cap);
        auto draw = [&](const Pads& P, ProbeImage& To) -> VX_Status {
            To.pads = P;
            return ProbeRender(S, order, lw, lh, P, To.pixels, To.width, To.height);
        };
        const int32_t n = static_cast<int32_t>(margin);
        const Pads m{n, n, n, n}, m2{2 * n, 2 * n, 2 * n, 2 * n};
        ProbeImage ref, twice;
        if (VX_Status s = draw(m, ref)) return s;
        if (VX_Status s = draw(m2, twice)) return s;
        if (!SameAfterCropModel(ref, twice)) continue;
        int64_t x0 = ref.width, y0 = ref.height, x1 = -1, y1 = -1;
        for (int64_t y = 0; y < ref.height; ++y)
            for (int64_t x = 0; x < ref.width; ++x) {
                const uint8_t* b = &ref.pixels[static_cast<std::size_t>(4 * (y * ref.width + x))];
                if (!(b[0] | b[1] | b[2] | b[3])) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        if (x1 >= 0)
            Trace.box = {static_cast<int32_t>(std::max<int64_t>(0, margin - x0)), static_cast<int32_t>(std::max<int64_t>(0, margin - y0)),
                         static_cast<int32_t>(std::max<int64_t>(0, x1 + 1 - margin - lw)),
                         static_cast<int32_t>(std::max<int64_t>(0, y1 + 1 - margin - lh))};
        auto equal = [&](const Pads& P, bool& Same) -> VX_Status {
            ProbeImage trial;
            if (VX_Status s = draw(P, trial)) return s;
            Same = SameAfterCropModel(trial, ref);
            return VX_STATUS_OK;
        };
        int32_t Pads::*sides[4] = {&Pads::left, &Pads::top, &Pads::right, &Pads::bottom};
        Pads found = m;
        bool same = false;
        for (int32_t Pads::*side : sides) {
            int64_t lo = 0, hi = margin;
            while (lo < hi) {
                const int64_t mid = (lo + hi) / 2;
                Pads p = m;
                p.*side = static_cast<int32_t>(mid);
                if (VX_Status s = equal(p, same)) return s;
                if (same)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            found.*side = static_cast<int32_t>(lo);
        }
        for (;;) {
            if (VX_Status s = equal(found, same)) return s;
            if (same) break;
            Trace.grew = true;
            bool grown = false;
            for (int32_t Pads::*side : sides)
                if (found.*side < margin) {
                    ++(found.*side);
                    grown = true;
                }
            if (!grown) break;
        }
        for (int32_t Pads::*side : sides)
            while (found.*side > 0) {
                Pads p = found;
                --(p.*side);
                if (VX_Status s = equal(p, same)) return s;
                if (!same) break;
                found = p;
            }
        Out = found;
        return VX_STATUS_OK;
    }
}

bool SamePads(const Pads& A, const Pads& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

std::string Text(const Pads& P) {
    return std::to_string(P.left) + " " + std::to_string(P.top) + " " + std::to_string(P.right) + " " +
           std::to_string(P.bottom);
}

const StyleData& StyleOf(const VXS_Style* S) { return S->data; }

bool AnyPixel(const Result& R, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    for (int32_t y = Y0; y < Y1; ++y)
        for (int32_t x = X0; x < X1; ++x) {
            const uint8_t* p = &R.pixels[(static_cast<std::size_t>(y) * R.width + x) * 4];
            if (p[0] | p[1] | p[2] | p[3]) return true;
        }
    return false;
}

void CheckPad(const VXS_Style* S, const Layer& L, bool ShapeFills) {
    const Result r = Render(S, L, false, VXS_PAD_AUTO);
    ASSERT_EQ(r.status, 0) << r.message;
    const int32_t left = r.offsetX, top = r.offsetY, right = r.width - L.width - left, bottom = r.height - L.height - top;
    SCOPED_TRACE("pads " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
                 std::to_string(bottom));
    if (ShapeFills) {
        // A smaller pad on any padded side cuts: the bytes change.
        int32_t Pads::*sides[4] = {&Pads::left, &Pads::top, &Pads::right, &Pads::bottom};
        const Pads found{left, top, right, bottom};
        for (int k = 0; k < 4; ++k) {
            if (found.*sides[k] == 0) continue;
            Pads p = found;
            --(p.*sides[k]);
            const int32_t w = L.width + p.left + p.right, h = L.height + p.top + p.bottom;
            std::vector<uint8_t> cut(static_cast<std::size_t>(w) * h * 4);
            std::string msg;
            const RenderArgs args{L.pixels.data(), L.width, L.height, L.stride, nullptr, 0, cut.data(), w, h, 4 * w,
                                  nullptr, 0, 0, 0};
            ASSERT_EQ(RenderPadded(StyleOf(S), args, p, msg), 0) << msg;
            bool same = true;
            for (int32_t y = 0; y < h && same; ++y)
                same = std::equal(&cut[static_cast<std::size_t>(y) * w * 4], &cut[static_cast<std::size_t>(y) * w * 4] + 4 * w,
                                  &r.pixels[((static_cast<std::size_t>(y) + top - p.top) * r.width + left - p.left) * 4]);
            // The line the smaller pad leaves out of the result.
            const bool lineEmpty = k == 0   ? !AnyPixel(r, 0, 0, 1, r.height)
                                   : k == 1 ? !AnyPixel(r, 0, 0, r.width, 1)
                                   : k == 2 ? !AnyPixel(r, r.width - 1, 0, r.width, r.height)
                                            : !AnyPixel(r, 0, r.height - 1, r.width, r.height);
            EXPECT_FALSE(same && lineEmpty) << "side " << k << " one pixel smaller cuts nothing";
        }
    }
    // A larger pad: the same bytes, and only zero pixels around them.
    const int32_t n = std::max({left, top, right, bottom}) + 7;
    const Result big = Render(S, L, false, n);
    ASSERT_EQ(big.status, 0) << big.message;
    for (int32_t y = 0; y < big.height; ++y)
        for (int32_t x = 0; x < big.width; ++x) {
            const int32_t sx = x - (n - left), sy = y - (n - top);
            const uint8_t* p = &big.pixels[(static_cast<std::size_t>(y) * big.width + x) * 4];
            uint8_t want[4] = {0, 0, 0, 0};
            if (sx >= 0 && sy >= 0 && sx < r.width && sy < r.height)
                std::copy_n(&r.pixels[(static_cast<std::size_t>(sy) * r.width + sx) * 4], 4, want);
            ASSERT_TRUE(std::equal(p, p + 4, want)) << "pixel " << x << ", " << y << " of pad " << n;
        }
}

TEST(StylePad, AutoNeverCutsShadowsPerSide) {
    struct Shadow { const char* angle; const char* distance; const char* spread; const char* size; };
    const Shadow shadows[] = {{"120", "5", "0", "5"},  {"0", "10", "0", "0"},   {"90", "3", "50", "8"},
                              {"-135", "20", "0", "12"}, {"200", "0", "100", "6"}, {"45", "40", "20", "30"},
                              {"300", "1", "0", "1"},   {"180", "250", "0", "0"}};
    for (const Shadow& s : shadows) {
        SCOPED_TRACE(std::string("angle ") + s.angle + " distance " + s.distance + " spread " + s.spread + " size " + s.size);
        StylePtr style = Build({{"drop-shadow", {{"angle", s.angle}, {"distance", s.distance}, {"spread", s.spread},
                                                 {"size", s.size}, {"opacity", "100"}}}});
        CheckPad(style.get(), MakeLayer(31, 23, 21, true), true);
        CheckPad(style.get(), MakeLayer(33, 29, 22, false), false);
    }
}

TEST(StylePad, AutoNeverCutsStrokesAndStrokeCastShadows) {
    for (const char* position : {"outside", "center", "inside"})
        for (const char* size : {"1", "4", "13"})
            for (const char* soften : {"0", "3"}) {
                SCOPED_TRACE(std::string(position) + " size " + size + " soften " + soften);
                StylePtr style = Build({{"stroke", {{"position", position}, {"size", size}, {"soften", soften}}}});
                CheckPad(style.get(), MakeLayer(27, 19, 23, true), true);
            }
    StylePtr sticker = Build({{"drop-shadow", {{"distance", "6"}, {"size", "9"}, {"angle", "30"}}},
                              {"stroke", {{"size", "8"}, {"color", "#ffffff"}}}});
    CheckPad(sticker.get(), MakeLayer(40, 30, 24, true), true);
    CheckPad(sticker.get(), MakeLayer(41, 30, 25, false), false);
}

// Outer glows reach as far as their mask's lowest visible level: sizes,
// spreads, ranges, contours of points, a gradient fading to transparent,
// alone and cast after an outside stroke.
TEST(StylePad, AutoNeverCutsOuterGlows) {
    const Options glows[] = {
        {{"size", "5"}},
        {{"size", "0"}, {"spread", "0"}},
        {{"size", "17"}, {"spread", "40"}, {"opacity", "100"}},
        {{"size", "12"}, {"range", "30"}},
        {{"size", "9"}, {"contour-points", "0:0,60:255,120:0,255:255"}},
        {{"size", "9"}, {"contour", "s-shape"}},
        {{"size", "11"}, {"gradient", "0:#ffffff,70:#ff0000,100:#0000ff@0"}},
        {{"size", "6"}, {"gradient", "black-transparent"}, {"reverse", "yes"}},
    };
    for (const Options& o : glows) {
        std::string label;
        for (const auto& [k, v] : o) label += k + "=" + v + " ";
        SCOPED_TRACE(label);
        StylePtr style = Build({{"outer-glow", o}});
        { SCOPED_TRACE("full"); CheckPad(style.get(), MakeLayer(29, 21, 27, true), true); }
        // Another shape: nothing cut. (Its bytes are those of a larger pad
        // only with the linear contour: the blur's rows are grouped from the
        // canvas's bottom, which a pad moves, and a steep contour turns the
        // blur's sub-level differences into levels, for a drop shadow alike.)
        bool curved = false;
        for (const auto& kv : o) curved = curved || kv.first.find("contour") == 0;
        if (!curved) {
            SCOPED_TRACE("part");
            CheckPad(style.get(), MakeLayer(31, 23, 28, false), false);
        }
        StylePtr stroked = Build({{"outer-glow", o}, {"stroke", {{"size", "3"}}}});
        { SCOPED_TRACE("stroked"); CheckPad(stroked.get(), MakeLayer(29, 21, 29, true), true); }
    }
}

// An inner glow stays inside the shape, but where the shape meets the
// layer's edge the edge glow needs canvas beyond it (the canvas border is
// not an edge, and the blur of the outside grows with its width up to about
// the glow's size): the pad is the smallest beyond which nothing changes. A
// gradient or pattern stroke reaches as its band does.
TEST(StylePad, AutoGivesInnerGlowsTheirEdgeAndFilledStrokesTheirBand) {
    for (const char* source : {"edge", "center"}) {
        SCOPED_TRACE(source);
        StylePtr glow = Build({{"inner-glow", {{"source", source}, {"size", "6"}, {"choke", "20"}, {"opacity", "100"}}}});
        CheckPad(glow.get(), MakeLayer(30, 22, 30, true), true);
        int32_t w, h, x, y;
        ASSERT_EQ(VXS_GetPaddedSize(glow.get(), 30, 22, VXS_PAD_AUTO, &w, &h, &x, &y), 0);
        EXPECT_GE(x, 1);
        EXPECT_GE(y, 1);
        EXPECT_LE(w, 30 + 2 * 16);
        // At pad 0 a shape filling the layer has no edge: the edge glow draws nothing there.
        const Layer full = MakeLayer(30, 22, 31, true);
        const Result none = Render(glow.get(), full, false, 0);
        if (std::string(source) == "edge") EXPECT_EQ(none.pixels, Packed(full));
    }
    for (const char* fill : {"gradient", "pattern"})
        for (const char* position : {"outside", "center", "inside"}) {
            SCOPED_TRACE(std::string(fill) + " " + position);
            StylePtr stroke = Build({{"stroke", {{"fill-type", fill}, {"position", position}, {"size", "5"}, {"soften", "1"},
                                                 {"gradient-style", "shape-burst"}}}});
            CheckPad(stroke.get(), MakeLayer(27, 19, 32, true), true);
        }
}

// Layers larger than the probe's cap: the edge no longer depends on the size.
TEST(StylePad, AutoIsExactForLayersLargerThanTheProbe) {
    StylePtr style = Build({{"drop-shadow", {{"distance", "3"}, {"size", "4"}, {"angle", "75"}}},
                            {"stroke", {{"size", "2"}, {"soften", "1"}}}});
    CheckPad(style.get(), MakeLayer(300, 170, 26, true), true);
    int32_t w1, h1, x1, y1, w2, h2, x2, y2;
    ASSERT_EQ(VXS_GetPaddedSize(style.get(), 300, 170, VXS_PAD_AUTO, &w1, &h1, &x1, &y1), 0);
    ASSERT_EQ(VXS_GetPaddedSize(style.get(), 3000, 1700, VXS_PAD_AUTO, &w2, &h2, &x2, &y2), 0);
    EXPECT_EQ(w1 - 300, w2 - 3000);
    EXPECT_EQ(h1 - 170, h2 - 1700);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
}

TEST(StylePad, EffectsInsideTheShapeNeedNoPadAndContoursAboveZeroCountOnlyTheirLevels) {
    StylePtr inside = Build({{"color-fill", {}}, {"bevel", {}}, {"gloss", {}}, {"inner-shadow", {}},
                             {"gradient-fill", {}}, {"pattern-fill", {}}});
    int32_t w, h, x, y;
    ASSERT_EQ(VXS_GetPaddedSize(inside.get(), 50, 40, VXS_PAD_AUTO, &w, &h, &x, &y), 0);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
    // An inside stroke needs one pixel where the shape meets the layer's
    // edge: the library draws no inside stroke along the image border.
    StylePtr stroke = Build({{"stroke", {{"position", "inside"}}}});
    ASSERT_EQ(VXS_GetPaddedSize(stroke.get(), 50, 40, VXS_PAD_AUTO, &w, &h, &x, &y), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    StylePtr valley = Build({{"drop-shadow", {{"contour", "valley"}, {"distance", "4"}, {"size", "3"}}}});
    ASSERT_EQ(VXS_GetPaddedSize(valley.get(), 50, 40, VXS_PAD_AUTO, &w, &h, &x, &y), 0);
    EXPECT_LT(w, 50 + 40);
    EXPECT_GT(w, 50);
    StylePtr none = Build({{"drop-shadow", {{"opacity", "0"}}}});
    ASSERT_EQ(VXS_GetPaddedSize(none.get(), 50, 40, VXS_PAD_AUTO, &w, &h, &x, &y), 0);
    EXPECT_EQ(w, 50);
    ASSERT_EQ(VXS_GetPaddedSize(none.get(), 50, 40, 3, &w, &h, &x, &y), 0);
    EXPECT_EQ(w, 56);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(VXS_GetPaddedSize(none.get(), 50, 40, -2, &w, &h, &x, &y), 1);
    EXPECT_EQ(VXS_GetPaddedSize(none.get(), 50, 40, INT32_MAX, &w, &h, &x, &y), 1);
    EXPECT_EQ(VXS_GetPaddedSize(none.get(), 0, 40, 0, &w, &h, &x, &y), 1);
    EXPECT_EQ(VXS_GetPaddedSize(none.get(), 5, 40, 0, nullptr, &h, &x, &y), 3);
}

}  // namespace
}  // namespace tessary::style::test

namespace tessary::style::test {
namespace {

// A random style of the effects that reach beyond the shape (and now and
// then one that stays inside it), described as text for the trace.
StylePtr RandomReachingStyle(std::mt19937& Rng, std::string& Label) {
    auto pick = [&](int N) { return static_cast<int>(Rng() % static_cast<uint32_t>(N)); };
    auto num = [&](int Lo, int Hi) { return std::to_string(Lo + pick(Hi - Lo + 1)); };
    const char* contours[] = {"linear", "linear", "linear", "peak", "valley", "late-rise", "s-shape", "fast-rise", "wave"};
    std::vector<EffectSetup> effects;
    const int count = 1 + pick(3);
    for (int k = 0; k < count; ++k) {
        switch (pick(5)) {
            case 0:
                effects.push_back({"drop-shadow", {{"angle", num(-180, 180)}, {"distance", num(0, 30)}, {"spread", num(0, 100)},
                                                   {"size", num(0, 24)}, {"opacity", num(1, 100)}, {"contour", contours[pick(9)]}}});
                break;
            case 1:
                effects.push_back({"outer-glow", {{"spread", num(0, 100)}, {"size", num(0, 24)}, {"range", num(1, 100)},
                                                  {"opacity", num(1, 100)}, {"contour", contours[pick(9)]}}});
                break;
            case 2:
                effects.push_back({"inner-glow", {{"source", pick(2) ? "edge" : "center"}, {"choke", num(0, 100)},
                                                  {"size", num(0, 20)}, {"opacity", num(1, 100)}}});
                break;
            case 3: {
                const char* positions[] = {"outside", "inside", "center"};
                const char* fills[] = {"color", "color", "gradient", "pattern"};
                effects.push_back({"stroke", {{"size", num(1, 20)}, {"position", positions[pick(3)]}, {"soften", num(0, 4)},
                                              {"fill-type", fills[pick(4)]}, {"opacity", num(1, 100)}}});
                break;
            }
            default: {
                const char* inside[] = {"color-fill", "gradient-fill", "bevel", "inner-shadow"};
                effects.push_back({inside[pick(4)], {}});
            }
        }
    }
    Label.clear();
    for (const EffectSetup& e : effects) {
        Label += e.name + "{";
        for (const auto& [k, v] : e.options) Label += k + "=" + v + " ";
        Label += "} ";
    }
    return Build(effects, pick(4) == 0 ? Options{{"order", "listed"}} : Options{});
}

// The measure against the search alone on random styles of every effect
// that reaches outside and random layer sizes (some beyond the probe's
// cap), and on the presets: the same pads, for styles whose box of effect
// pixels is the answer, styles where it is not (blur tails, inner glows and
// inside strokes, whose reach lies inside the layer's edge), and styles
// whose sides interact (the four together had to grow).
TEST(StylePad, MeasureMatchesTheSearchByHalvesOnRandomStyles) {
    std::mt19937 rng(20270104);
    int atBox = 0, beyondBox = 0, grew = 0;
    auto check = [&](const VXS_Style* Style, int32_t W, int32_t H, const std::string& Label) {
        SCOPED_TRACE(Label + " on " + std::to_string(W) + "x" + std::to_string(H));
        Pads want, got;
        SearchTrace trace;
        ASSERT_EQ(SearchedPads(StyleOf(Style), W, H, want, trace), 0);
        ASSERT_EQ(ComputePads(StyleOf(Style), W, H, VXS_PAD_AUTO, got), 0);
        EXPECT_TRUE(SamePads(got, want)) << "measured " << Text(got) << ", searched " << Text(want);
        (SamePads(want, trace.box) ? atBox : beyondBox) += 1;
        grew += trace.grew;
    };
    for (int i = 0; i < 240; ++i) {
        std::string label;
        StylePtr style = RandomReachingStyle(rng, label);
        const int kind = static_cast<int>(rng() % 8);
        const int32_t w = kind == 0 ? 1 + static_cast<int32_t>(rng() % 3) : kind == 1 ? 400 + static_cast<int32_t>(rng() % 200)
                                                                                     : 8 + static_cast<int32_t>(rng() % 250);
        const int32_t h = kind == 0 ? 1 + static_cast<int32_t>(rng() % 40) : 8 + static_cast<int32_t>(rng() % 250);
        check(style.get(), w, h, label);
    }
    for (int32_t i = 0; VXS_PresetName(i); ++i) {
        VXS_Style* raw = nullptr;
        ASSERT_EQ(VXS_LoadPreset(VXS_PresetName(i), &raw, nullptr, 0), 0);
        StylePtr preset(raw);
        check(preset.get(), 120, 64, VXS_PresetName(i));
        check(preset.get(), 37, 300, VXS_PresetName(i));
    }
    // The random styles reach every path of the measure.
    EXPECT_GT(atBox, 10);
    EXPECT_GT(beyondBox, 50);
    EXPECT_GT(grew, 0);
}

// The pads a style keeps are those a fresh measure gives: for sizes below
// and beyond the probe's cap, repeated, and more of them than it keeps.
TEST(StylePad, KeptPadsAreThoseOfAFreshMeasure) {
    StylePtr style = Build({{"drop-shadow", {{"distance", "9"}, {"size", "7"}, {"angle", "60"}}},
                            {"outer-glow", {{"size", "6"}}},
                            {"stroke", {{"size", "3"}, {"position", "center"}}}});
    std::mt19937 rng(5);
    for (int i = 0; i < 40; ++i) {
        const int32_t w = i % 5 == 0 ? 1000 + static_cast<int32_t>(rng() % 3000) : 1 + static_cast<int32_t>(rng() % 120);
        const int32_t h = i % 7 == 0 ? 1000 + static_cast<int32_t>(rng() % 3000) : 1 + static_cast<int32_t>(rng() % 120);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Pads want;
        ASSERT_EQ(ComputePads(StyleOf(style.get()), w, h, VXS_PAD_AUTO, want), 0);
        for (int again = 0; again < 2; ++again) {
            int32_t pw, ph, x, y;
            ASSERT_EQ(VXS_GetPaddedSize(style.get(), w, h, VXS_PAD_AUTO, &pw, &ph, &x, &y), 0);
            EXPECT_EQ(x, want.left);
            EXPECT_EQ(y, want.top);
            EXPECT_EQ(pw, w + want.left + want.right);
            EXPECT_EQ(ph, h + want.top + want.bottom);
        }
    }
    // Sizes beyond the probe's cap share what was measured; a render
    // through kept pads gives the bytes of a style that kept none.
    Pads kept;
    EXPECT_TRUE(style->pads.Find(3000, 1700, kept));
    EXPECT_TRUE(style->pads.Find(4000, 2100, kept));
    const Layer l = MakeLayer(90, 70, 41);
    const Result first = Render(style.get(), l, false, VXS_PAD_AUTO);
    ASSERT_EQ(first.status, 0) << first.message;
    EXPECT_TRUE(style->pads.Find(90, 70, kept));
    const Result again = Render(style.get(), l, true, VXS_PAD_AUTO);
    style->pads.Clear();
    const Result fresh = Render(style.get(), l, true, VXS_PAD_AUTO);
    EXPECT_EQ(again.pixels, fresh.pixels);
    EXPECT_EQ(again.width, fresh.width);
}

// Every change of what the pads depend on forgets them: an effect added, an
// effect's setting, a style-wide setting, a pattern's pixels.
TEST(StylePad, EveryChangeOfTheStyleForgetsItsPads) {
    StylePtr style = Build({{"stroke", {{"size", "4"}, {"fill-type", "pattern"}}}});
    const int32_t w = 60, h = 44;
    auto measured = [&]() {
        int32_t pw, ph, x, y;
        EXPECT_EQ(VXS_GetPaddedSize(style.get(), w, h, VXS_PAD_AUTO, &pw, &ph, &x, &y), 0);
        Pads p;
        EXPECT_TRUE(style->pads.Find(w, h, p));
        return std::vector<int32_t>{pw, ph, x, y};
    };
    auto fresh = [&]() {
        Pads p;
        EXPECT_EQ(ComputePads(StyleOf(style.get()), w, h, VXS_PAD_AUTO, p), 0);
        return std::vector<int32_t>{w + p.left + p.right, h + p.top + p.bottom, p.left, p.top};
    };
    char msg[256];
    Pads p;
    const std::vector<int32_t> before = measured();
    struct Change {
        const char* what;
        std::function<VXS_Status()> apply;
    };
    const std::vector<uint8_t> tile(8 * 8 * 4, 0x80);
    const Change changes[] = {
        {"an effect's setting", [&] { return VXS_SetOption(style.get(), 0, "size", "9", msg, 256); }},
        {"an effect added", [&] { int32_t i; return VXS_AddEffect(style.get(), "drop-shadow", &i, msg, 256); }},
        {"the added effect's setting", [&] { return VXS_SetOption(style.get(), 1, "distance", "30", msg, 256); }},
        {"a style-wide setting", [&] { return VXS_SetOption(style.get(), -1, "order", "listed", msg, 256); }},
        {"a pattern's pixels", [&] { return VXS_SetPattern(style.get(), 0, tile.data(), 8, 8, 32); }},
    };
    std::vector<int32_t> last = before;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.apply(), 0) << msg;
        EXPECT_FALSE(style->pads.Find(w, h, p));
        const std::vector<int32_t> now = measured();
        EXPECT_EQ(now, fresh());
        last = now;
    }
    EXPECT_NE(last, before);
}

// A measure that runs out of memory keeps nothing: the next one measures.
TEST(StylePad, AFailedMeasureKeepsNothing) {
    StylePtr style = Build({{"drop-shadow", {{"size", "8"}}}, {"stroke", {{"size", "2"}}}});
    Pads want, kept;
    ASSERT_EQ(ComputePads(StyleOf(style.get()), 70, 50, VXS_PAD_AUTO, want), 0);
    for (int fail : {1, 2, 5, 9}) {
        SCOPED_TRACE("allocation " + std::to_string(fail));
        testing::ResetAllocationCounters();
        testing::FailAllocationAt(fail);
        int32_t w, h, x, y;
        EXPECT_EQ(VXS_GetPaddedSize(style.get(), 70, 50, VXS_PAD_AUTO, &w, &h, &x, &y), VXS_STATUS_OUT_OF_MEMORY);
        testing::FailAllocationAt(0);
        EXPECT_FALSE(style->pads.Find(70, 50, kept));
        ASSERT_EQ(VXS_GetPaddedSize(style.get(), 70, 50, VXS_PAD_AUTO, &w, &h, &x, &y), 0);
        EXPECT_EQ(w, 70 + want.left + want.right);
        EXPECT_EQ(x, want.left);
        style->pads.Clear();
    }
}

}  // namespace
}  // namespace tessary::style::test
