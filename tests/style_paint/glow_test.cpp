// Outer and inner glow against the functions they are built on, the
// gradient glows against the colour glows and a model of their compositing,
// the range, the centre source as the complement of the edge, and the
// refusals and failures.
#include <gtest/gtest.h>

#include <cmath>

#include "glow.h"
#include "paint_test_util.h"
#include "planes.h"
#include "ramp.h"

namespace tessary::paint {
namespace {

using test::Bytes;

using test::Curve;

struct Case {
    int W, H;
    bool Layer;
};
constexpr Case kCases[] = {{37, 29, true}, {40, 33, false}, {1, 9, false}, {18, 1, true}};

TEST(OuterGlow, ColourGlowIsTheDropShadowAtDistanceZero) {
    for (const Case& k : kCases)
        for (int range : {100, 60, 1}) {
            const int stride = 4 * k.W + (k.W > 2 ? 2 : 0);
            const Bytes mask = test::DiscsMask(k.W, k.H, k.W + range);
            const Bytes src = test::CanvasImage(k.W, k.H, stride, mask, k.Layer, 3);
            OuterGlow g;
            g.Opacity = 85;
            g.Paint.Red = 250;
            g.Paint.Green = 120;
            g.Paint.Blue = 9;
            g.Spread = 30;
            g.Size = 7;
            g.Range = range;
            g.Contour = Curve(VX_CURVE_PEAK);
            Bytes mine = src, theirs = src;
            ASSERT_EQ(DrawOuterGlow(test::MakeCanvas(mine, mine, mask, k.W, k.H, stride), g), VX_STATUS_OK);
            // The range in words: the contour spans the top Range % of the levels.
            ContourTable ranged{};
            for (int j = 0; j < 256; ++j) {
                const int at = 255 - static_cast<int>(std::floor((255 - j) * 100.0 / range));
                ranged[j] = g.Contour[std::max(at, 0)];
            }
            if (range == 100) {
                EXPECT_EQ(ranged, g.Contour);
            }
            ASSERT_EQ(VX_DropShadow(src.data(), theirs.data(), mask.data(), k.W, k.H, stride, 0, 85, 9, 120, 250, 0.0f,
                                    0, 30, 7, 0, ranged.data()),
                      VX_STATUS_OK);
            EXPECT_EQ(mine, theirs) << k.W << "x" << k.H << " range " << range;
        }
}

// The shadow-behind arithmetic with a colour per pixel, written out: the
// mask taken from the drop shadow on a transparent canvas.
Bytes GradientGlowModel(const Bytes& Src, const Bytes& Mask, int W, int H, int Stride, const OuterGlow& G) {
    Bytes levels(4 * W * H, 0);
    const ContourTable table = detail::RangeTable(G.Contour, G.Range);
    EXPECT_EQ(VX_DropShadow(levels.data(), levels.data(), Mask.data(), W, H, 4 * W, 0, 100, 255, 255, 255, 0.0f, 0,
                            G.Spread, G.Size, 0, table.data()),
              VX_STATUS_OK);
    std::vector<uint16_t> ramp(4 * 256);
    detail::BuildRamp(G.Paint.Stops, 256, ramp.data());
    const int op = detail::PercentToLevel(G.Opacity);
    Bytes out = Src;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int m = levels[4 * (y * W + x) + 3];
            const int e = G.Paint.Reverse ? m : 255 - m;
            int colour[4];
            for (int c = 0; c < 4; ++c) colour[c] = (ramp[4 * e + c] + 128) / 256;
            const int w = (m * colour[3] / 255) * op;
            const uint8_t* s = &Src[y * Stride + 4 * x];
            uint8_t* d = &out[y * Stride + 4 * x];
            const int a = s[3];
            if (a == 0 && w == 0) continue;
            const int64_t aw = int64_t(a) * w;
            const int t = int((aw + (aw >> 8) + 1) >> 8);
            const int Wv = w - t, A = 255 * a, D = A + Wv;
            for (int c = 0; c < 3; ++c) {
                const int N = s[c] * A + colour[c] * Wv;
                if (x < (W & ~3)) {
                    const float q = float(N) / float(D);
                    d[c] = static_cast<uint8_t>(std::min(255.0f, std::nearbyint(q)));
                } else {
                    d[c] = static_cast<uint8_t>((N + D / 2) / D);
                }
            }
            d[3] = static_cast<uint8_t>((D + (D >> 8) + 1) >> 8);
        }
    return out;
}

TEST(OuterGlow, GradientGlowMatchesItsModelAndOneColourIsTheColourGlow) {
    for (const Case& k : kCases) {
        const int stride = 4 * k.W;
        const Bytes mask = test::DiscsMask(k.W, k.H, k.H);
        const Bytes src = test::CanvasImage(k.W, k.H, stride, mask, k.Layer, 8);
        OuterGlow g;
        g.Opacity = 70;
        g.Spread = 10;
        g.Size = 6;
        g.Range = 80;
        g.Contour = Curve(VX_CURVE_S_SHAPE);
        g.Paint.UseGradient = true;
        ASSERT_TRUE(ParseGradient("0:#ffffff,35:#ff2000@60,100:#0030ff@0", &g.Paint.Stops));
        for (bool reverse : {false, true}) {
            g.Paint.Reverse = reverse;
            Bytes mine = src;
            ASSERT_EQ(DrawOuterGlow(test::MakeCanvas(mine, mine, mask, k.W, k.H, stride), g), VX_STATUS_OK);
            EXPECT_EQ(mine, GradientGlowModel(src, mask, k.W, k.H, stride, g)) << k.W << "x" << k.H;
        }
        OuterGlow one = g;
        one.Paint.Stops = test::OneColour(40, 200, 90);
        one.Paint.Reverse = false;
        OuterGlow colour = one;
        colour.Paint.UseGradient = false;
        colour.Paint.Red = 40;
        colour.Paint.Green = 200;
        colour.Paint.Blue = 90;
        Bytes a = src, b = src;
        ASSERT_EQ(DrawOuterGlow(test::MakeCanvas(a, a, mask, k.W, k.H, stride), one), VX_STATUS_OK);
        ASSERT_EQ(DrawOuterGlow(test::MakeCanvas(src, b, mask, k.W, k.H, stride), colour), VX_STATUS_OK);
        EXPECT_EQ(a, b) << "one colour, " << k.W << "x" << k.H;
    }
}

// Behind an opaque pixel the glow leaves every byte (t is w or w - 1, so the
// quotients round back), and with w = 0 the pixel is copied: every level,
// colour alpha and opacity, grouped and one at a time, in every form the
// processor runs, against the rule written out.
TEST(OuterGlow, BehindArithmeticOnEveryLevel) {
    const int W = 4 * 256 + 7, H = 6;
    Bytes levels(W * H, 0), ramp8(4 * 256);
    for (int e = 0; e < 256; ++e) {
        const uint8_t c[4] = {uint8_t(e), uint8_t(255 - e), uint8_t(e * 7), uint8_t(255 - (e * 37) % 256)};
        std::copy_n(c, 4, &ramp8[4 * e]);
    }
    Bytes src = tessary::test::RandomBytes(4 * W * H, 77);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            levels[y * W + x] = static_cast<uint8_t>((x / 4 + 61 * y) % 256);
            if (y == 4 && x % 3 == 0) levels[y * W + x] = 0;  // groups of mixed covered and bare pixels
            if (y < 3) src[4 * (y * W + x) + 3] = 255;  // opaque rows; the others random alphas
            if (y == 5 && x % 5 == 0) src[4 * (y * W + x) + 3] = 0;
        }
    for (GroupForm form : kGroupForms) {
        if (!ProcessorRuns(form)) continue;
        for (int opacity : {1, 37, 100}) {
            for (bool mirror : {false, true}) {
                LevelPaint paint;
                detail::GlowLevelPaint(ramp8.data(), mirror, opacity, &paint);
                Bytes dest(src.size(), 0x11);
                ASSERT_EQ(CompositeBehindLevels(form, src.data(), dest.data(), levels.data(), W, H, 4 * W, &paint),
                          VX_STATUS_OK);
                Bytes inPlace = src;
                ASSERT_EQ(CompositeBehindLevels(form, inPlace.data(), inPlace.data(), levels.data(), W, H, 4 * W,
                                                &paint),
                          VX_STATUS_OK);
                EXPECT_EQ(inPlace, dest) << "Dest = Src";
                const int op = detail::PercentToLevel(opacity);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const int m = levels[y * W + x];
                        const uint8_t* colour = &ramp8[4 * (mirror ? m : 255 - m)];
                        const uint8_t* s = &src[4 * (y * W + x)];
                        const uint8_t* d = &dest[4 * (y * W + x)];
                        const int w = detail::Div255(m * colour[3]) * op, a = s[3];
                        uint8_t want[4];
                        std::copy_n(s, 4, want);
                        if (w != 0) {
                            const int64_t aw = int64_t(a) * w;
                            const int t = int((aw + (aw >> 8) + 1) >> 8), Wv = w - t, A = 255 * a, D = A + Wv;
                            for (int k = 0; k < 3; ++k) {
                                const int N = s[k] * A + colour[k] * Wv;
                                want[k] = x < (W & ~3) ? static_cast<uint8_t>(std::nearbyint(float(N) / float(D)))
                                                       : static_cast<uint8_t>((N + D / 2) / D);
                            }
                            want[3] = static_cast<uint8_t>(detail::Div255(D));
                        }
                        ASSERT_TRUE(std::equal(d, d + 4, want))
                            << "pixel " << x << ", " << y << " opacity " << opacity << " form " << int(form);
                        if (a == 255) {
                            ASSERT_TRUE(std::equal(d, d + 4, s)) << "opaque pixel " << x << ", " << y;
                        }
                    }
            }
        }
    }
}

// The level-coloured compositor's refusals, in order, each leaving Dest.
TEST(OuterGlow, LevelCompositorRefusalsLeaveDest) {
    const int W = 9, H = 3;
    const Bytes src(4 * W * H, 40), levels(W * H, 200);
    LevelPaint paint{};
    Bytes dest(src.size(), 0x11);
    const Bytes before = dest;
    struct Refusal {
        const uint8_t *S, *L;
        uint8_t* D;
        int W, H, Stride;
        const LevelPaint* P;
        VX_Status Want;
    };
    const Refusal refusals[] = {
        {nullptr, levels.data(), dest.data(), W, H, 4 * W, &paint, VX_STATUS_NULL_REFERENCE},
        {src.data(), nullptr, dest.data(), 0, H, 4 * W, &paint, VX_STATUS_NULL_REFERENCE},  // null before sizes
        {src.data(), levels.data(), nullptr, W, H, 4 * W, &paint, VX_STATUS_NULL_REFERENCE},
        {src.data(), levels.data(), dest.data(), 0, H, 4 * W, nullptr, VX_STATUS_NULL_REFERENCE},
        {src.data(), levels.data(), dest.data(), 0, H, 4 * W, &paint, VX_STATUS_INVALID_PARAMETER},
        {src.data(), levels.data(), dest.data(), W, 0, 4 * W, &paint, VX_STATUS_INVALID_PARAMETER},
        {src.data(), levels.data(), dest.data(), W, H, 3 * W, &paint, VX_STATUS_INVALID_PARAMETER},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(CompositeBehindLevels(RunGroupForm(), r.S, r.D, r.L, r.W, r.H, r.Stride, r.P), r.Want);
        EXPECT_EQ(dest, before);
    }
}

TEST(InnerGlow, OneColourGradientIsTheColourGlow) {
    for (const Case& k : kCases)
        for (int source : {kSourceEdge, kSourceCenter})
            for (int mode : {0, 8, 3, 12, 6, 22}) {
                const int stride = 4 * k.W + (k.W > 1);
                const Bytes mask = test::DiscsMask(k.W, k.H, mode + 1);
                const Bytes src = test::CanvasImage(k.W, k.H, stride, mask, k.Layer, mode);
                InnerGlow g;
                g.BlendMode = mode;
                g.Opacity = 90;
                g.Source = source;
                g.Choke = 25;
                g.Size = 8;
                g.Range = 70;
                g.Contour = Curve(VX_CURVE_FAST_RISE);
                g.Paint.Red = 255;
                g.Paint.Green = 30;
                g.Paint.Blue = 120;
                Bytes colour = src, gradient = src;  // Dest's row padding as Src's
                ASSERT_EQ(DrawInnerGlow(test::MakeCanvas(src, colour, mask, k.W, k.H, stride), g), VX_STATUS_OK);
                g.Paint.UseGradient = true;
                g.Paint.Stops = test::OneColour(255, 30, 120);
                ASSERT_EQ(DrawInnerGlow(test::MakeCanvas(gradient, gradient, mask, k.W, k.H, stride), g),
                          VX_STATUS_OK);
                EXPECT_EQ(gradient, colour) << k.W << "x" << k.H << " source " << source << " mode " << mode;
            }
}

// The edge glow is the inner shadow's mask at distance 0 (the inner shadow
// with the offset (0, 0) that Angle 90 and Distance 1 give).
TEST(InnerGlow, EdgeGlowIsTheInnerShadowAtOffsetZero) {
    const int W = 45, H = 31, stride = 4 * W;
    const Bytes mask = test::DiscsMask(W, H, 12);
    const Bytes src = test::CanvasImage(W, H, stride, mask, true, 1);
    InnerGlow g;
    g.BlendMode = VX_BLEND_MULTIPLY;
    g.Choke = 50;
    g.Size = 10;
    g.Contour = Curve(VX_CURVE_WAVE);
    Bytes mine = src;
    ASSERT_EQ(DrawInnerGlow(test::MakeCanvas(mine, mine, mask, W, H, stride), g), VX_STATUS_OK);
    for (float angle : {90.0f, 180.0f}) {
        Bytes theirs = src;
        ASSERT_EQ(VX_InnerShadow(src.data(), theirs.data(), mask.data(), W, H, stride, 3, 75, 190, 255, 255, angle, 1,
                                 50, 10, 0, g.Contour.data()),
                  VX_STATUS_OK);
        EXPECT_EQ(mine, theirs) << angle;
    }
}

// Black on an opaque white canvas: byte 0 is 255 minus the glow's level
// clipped to the shape, exactly, grouped and tail pixels alike.
Bytes ClippedLevels(const Bytes& Mask, int W, int H, const InnerGlow& G) {
    Bytes img(4 * W * H, 255);
    InnerGlow g = G;
    g.BlendMode = VX_BLEND_NORMAL;
    g.Opacity = 100;
    g.Paint = GlowPaint{};
    g.Paint.Red = g.Paint.Green = g.Paint.Blue = 0;
    EXPECT_EQ(DrawInnerGlow(test::MakeCanvas(img, img, Mask, W, H, 4 * W), g), VX_STATUS_OK);
    Bytes out(W * H);
    for (int i = 0; i < W * H; ++i) out[i] = static_cast<uint8_t>(255 - img[4 * i]);
    return out;
}

TEST(InnerGlow, CentreIsTheComplementOfTheEdgeWithinTheShape) {
    const int W = 50, H = 38;
    const Bytes mask = test::DiscsMask(W, H, 21);
    InnerGlow g;
    g.Choke = 20;
    g.Size = 9;
    const Bytes edge = ClippedLevels(mask, W, H, g);
    g.Source = kSourceCenter;
    const Bytes centre = ClippedLevels(mask, W, H, g);
    int inner = 0;
    for (int i = 0; i < W * H; ++i) {
        const int sum = edge[i] + centre[i];
        if (mask[i] == 255) {
            ASSERT_EQ(sum, 255) << i;
            inner += edge[i] > 0 && centre[i] > 0;
        } else {
            ASSERT_LE(sum, mask[i]) << i;
            ASSERT_GE(sum + 1, mask[i]) << i;
        }
    }
    EXPECT_GT(inner, 100) << "both glows share the soft band";
    // A contour applies to the centre's own levels: the complement first.
    g.Contour = Curve(VX_CURVE_PEAK);
    const Bytes shaped = ClippedLevels(mask, W, H, g);
    for (int i = 0; i < W * H; ++i)
        if (mask[i] == 255) {
            ASSERT_EQ(shaped[i], g.Contour[centre[i]]) << i;
        }
}

TEST(InnerGlow, GradientTakesTheColourOfEachLevel) {
    const int W = 33, H = 27, stride = 4 * W;
    Bytes mask = test::DiscsMask(W, H, 5);
    for (auto& v : mask) v = v >= 128 ? 255 : 0;  // a hard shape: the clipped level is the glow's own
    const Bytes src = test::CanvasImage(W, H, stride, mask, true, 2);
    InnerGlow g;
    g.BlendMode = VX_BLEND_HARD_LIGHT;
    g.Opacity = 80;
    g.Size = 7;
    g.Paint.UseGradient = true;
    ASSERT_TRUE(ParseGradient("0:#ffff00,50:#ff0000@50,100:#000080", &g.Paint.Stops));
    Bytes mine = src;
    ASSERT_EQ(DrawInnerGlow(test::MakeCanvas(mine, mine, mask, W, H, stride), g), VX_STATUS_OK);
    const Bytes level = ClippedLevels(mask, W, H, g);
    std::vector<uint16_t> ramp(4 * 256);
    detail::BuildRamp(g.Paint.Stops, 256, ramp.data());
    Bytes fill(4 * W * H);
    for (int i = 0; i < W * H; ++i)
        for (int c = 0; c < 4; ++c) fill[4 * i + c] = static_cast<uint8_t>((ramp[4 * (255 - level[i]) + c] + 128) >> 8);
    Bytes theirs = src;
    ASSERT_EQ(VX_FillWithPattern(src.data(), theirs.data(), level.data(), W, H, stride, g.BlendMode, 80, fill.data(), W,
                                 H, 4 * W, 100),
              VX_STATUS_OK);
    EXPECT_EQ(mine, theirs);
}

TEST(Glows, RefuseBadSettingsAndFailCleanly) {
    const int W = 21, H = 14, stride = 4 * W;
    const Bytes mask = test::DiscsMask(W, H, 3);
    const Bytes src = test::CanvasImage(W, H, stride, mask, true, 4);
    Bytes dest = src;
    const Canvas c = test::MakeCanvas(src, dest, mask, W, H, stride);
    OuterGlow o;
    o.Paint.UseGradient = true;
    ASSERT_TRUE(ParseGradient("0:#ff0000,100:#00ff00@20", &o.Paint.Stops));
    InnerGlow in;
    in.Paint = o.Paint;
    Canvas bad = c;
    bad.Src = nullptr;
    EXPECT_EQ(DrawOuterGlow(bad, o), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(DrawInnerGlow(bad, in), VX_STATUS_NULL_REFERENCE);
    bad = c;
    bad.Height = -1;
    EXPECT_EQ(DrawOuterGlow(bad, o), VX_STATUS_INVALID_PARAMETER);
    InnerGlow b = in;
    b.BlendMode = -1;
    EXPECT_EQ(DrawInnerGlow(c, b), VX_STATUS_INVALID_PARAMETER);
    b = in;
    b.Source = 2;
    EXPECT_EQ(DrawInnerGlow(c, b), VX_STATUS_INVALID_PARAMETER);
    OuterGlow ob = o;
    ob.Paint.Stops.Opacities[0].Opacity = 101;
    EXPECT_EQ(DrawOuterGlow(c, ob), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(dest, src);
    const Allocator seam = test::LibrarySeam();
    test::ExpectFailuresLeaveDest(dest, [&] { return DrawOuterGlow(c, o, &seam); });
    test::ExpectFailuresLeaveDest(dest, [&] { return DrawInnerGlow(c, in, &seam); });
    Bytes inPlace = src;
    for (bool outer : {true, false}) {
        inPlace = src;
        const Canvas same = test::MakeCanvas(inPlace, inPlace, mask, W, H, stride);
        ASSERT_EQ(outer ? DrawOuterGlow(same, o) : DrawInnerGlow(same, in), VX_STATUS_OK);
        ASSERT_EQ(outer ? DrawOuterGlow(c, o) : DrawInnerGlow(c, in), VX_STATUS_OK);
        EXPECT_EQ(inPlace, dest) << "in place, outer " << outer;
    }
}

}  // namespace
}  // namespace tessary::paint
