// pad auto never cuts: a larger pad only adds zero pixels, and for a shape
// filling the layer each padded side has effect pixels on its border, so a
// smaller pad would cut.
#include "model.h"
#include "render.h"
#include "style_test_util.h"

namespace tessary::style::test {
namespace {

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
