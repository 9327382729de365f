// The reach of outer glows and strokes: a layer that its shape fills, drawn
// on a canvas padded far beyond the reach, is painted nowhere past the reach
// and, with a monotone contour, right up to it on every side.
#include <gtest/gtest.h>

#include "glow.h"
#include "paint_test_util.h"

namespace tessary::paint {
namespace {

using test::Bytes;

struct Painted {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // farthest painted distance beyond the layer
};

// The layer (LW x LH, all shape) at (P, P) of a canvas padded by P.
template <typename DrawFn>
Painted Measure(int LW, int LH, int P, DrawFn Draw) {
    const int W = LW + 2 * P, H = LH + 2 * P;
    Bytes mask(W * H, 0), canvas(4 * W * H, 0);
    for (int y = P; y < P + LH; ++y)
        for (int x = P; x < P + LW; ++x) mask[y * W + x] = 255;
    EXPECT_EQ(Draw(test::MakeCanvas(canvas, canvas, mask, W, H, 4 * W)), VX_STATUS_OK);
    Painted p;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (canvas[4 * (y * W + x) + 3]) {
                p.Left = std::max(p.Left, P - x);
                p.Right = std::max(p.Right, x - (P + LW - 1));
                p.Top = std::max(p.Top, P - y);
                p.Bottom = std::max(p.Bottom, y - (P + LH - 1));
            }
    return p;
}

// Nothing beyond the reach. With a monotone contour the reach itself is
// painted above and below the layer. Left and right the reach is the
// farther of the two kinds of blurred rows, and a layer's rows are mostly of
// the kind that stops sooner: there it bounds what is painted.
void ExpectReach(const Reach& R, const Painted& P, bool Tight, const char* What) {
    EXPECT_LE(P.Left, R.Left) << What;
    EXPECT_LE(P.Right, R.Right) << What;
    EXPECT_LE(P.Top, R.Top) << What;
    EXPECT_LE(P.Bottom, R.Bottom) << What;
    if (!Tight) return;
    EXPECT_EQ(P.Top, R.Top) << What;
    EXPECT_EQ(P.Bottom, R.Bottom) << What;
    EXPECT_GE(P.Left + 6, R.Left) << What;
    EXPECT_GE(P.Right + 6, R.Right) << What;
}

TEST(Reach, OuterGlowPaintsUpToItsReach) {
    const struct {
        int Spread, Size, Range, Curve;
        bool Tight;
    } cases[] = {{0, 10, 100, VX_CURVE_LINEAR, true}, {40, 7, 100, VX_CURVE_LINEAR, true},
                 {0, 12, 50, VX_CURVE_LINEAR, true},  {100, 6, 100, VX_CURVE_LINEAR, true},
                 {0, 9, 100, VX_CURVE_PEAK, false},   {0, 0, 100, VX_CURVE_LINEAR, true}};
    for (const auto& c : cases)
        for (bool gradient : {false, true}) {
            OuterGlow g;
            g.Opacity = 100;
            g.Spread = c.Spread;
            g.Size = c.Size;
            g.Range = c.Range;
            VX_GetCurveTable(c.Curve, g.Contour.data());
            g.Paint.UseGradient = gradient;
            g.Paint.Stops = test::OneColour(9, 9, 9);
            Reach r;
            ASSERT_EQ(GlowReach(g, &r), VX_STATUS_OK);
            EXPECT_FALSE(r.Everywhere);
            for (int lh : {20, 37, 300}) {
                const Painted p = Measure(33, lh, r.Right + r.Left + 40, [&](const Canvas& C) { return DrawOuterGlow(C, g); });
                ExpectReach(r, p, c.Tight, "glow");
            }
        }
    OuterGlow g;
    g.Contour.fill(30);
    Reach r;
    ASSERT_EQ(GlowReach(g, &r), VX_STATUS_OK);
    EXPECT_TRUE(r.Everywhere);
}

TEST(Reach, StrokesPaintUpToTheirReach) {
    for (int position : {VX_STROKE_OUTSIDE, VX_STROKE_CENTER, VX_STROKE_INSIDE})
        for (int soften : {0, 5}) {
            FilledStroke s;
            s.Size = 6;
            s.Soften = soften;
            s.Position = position;
            s.FillType = kFillGradient;
            s.Gradient.Stops = test::OneColour(200, 0, 0);
            Reach r;
            ASSERT_EQ(StrokeReach(s, &r), VX_STATUS_OK);
            if (position == VX_STROKE_INSIDE) {
                EXPECT_EQ(r.Right + r.Left + r.Top + r.Bottom, 0);
            }
            for (int lh : {21, 300}) {
                const Painted p = Measure(29, lh, 40, [&](const Canvas& C) { return DrawFilledStroke(C, s); });
                ExpectReach(r, p, true, "stroke");
            }
        }
}

}  // namespace
}  // namespace tessary::paint
