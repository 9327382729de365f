// Strokes filled with a gradient or a pattern: one colour as a gradient or a
// pattern gives the colour stroke's bytes; shape-burst against a brute-force
// distance model and along a straight edge; the pattern's phase and scale;
// refusals and failures.
#include <gtest/gtest.h>

#include <cmath>

#include "paint_test_util.h"
#include "planes.h"
#include "ramp.h"

namespace tessary::paint {
namespace {

using test::Bytes;

using test::Curve;

// Draws strokes with DrawFilledStroke and compares them with a plain colour stroke, a distance
// model, a straight edge worked out by hand, or the library's own stroke and pattern fill. Scene
// keeps a mask and a matching source image together for the tests that need a realistic canvas.
// The tests that read the paint itself start from Transparent instead, because there the stroke's
// colour bytes are the paint's own. Refusals and failed allocations are checked last, with dest
// compared after each group.
struct Scene {
    int W, H, Stride;
    Bytes Mask, Src;
};

// Rows get three bytes of padding unless W is 3 or less: 43 pixels give a stride of 175, 3 pixels
// give 12. Src is filled in a second step because CanvasImage needs the finished mask and stride.
Scene MakeScene(int W, int H, uint32_t Seed, bool Layer) {
    Scene s{W, H, 4 * W + (W > 3 ? 3 : 0), test::DiscsMask(W, H, Seed), {}};
    s.Src = test::CanvasImage(W, H, s.Stride, s.Mask, Layer, Seed + 7);
    return s;
}

TEST(FilledStroke, OneColourPaintIsTheColourStroke) {
    const Scene scenes[] = {MakeScene(43, 31, 1, true), MakeScene(40, 26, 2, false), MakeScene(3, 17, 3, false)};
    // A 5 x 3 pattern of one opaque colour, stored as blue 40, green 220, red 10. It is the same
    // colour as s.Red, s.Green and s.Blue below, and all of them must change together.
    std::vector<uint8_t> solid(4 * 5 * 3);
    for (std::size_t i = 0; i < solid.size(); i += 4) {
        solid[i] = 40;
        solid[i + 1] = 220;
        solid[i + 2] = 10;
        solid[i + 3] = 255;
    }
    // n counts the cases and picks opacity, size, contour and the rest by remainders, so settings
    // vary without more loops. A new value in any loop shifts the settings of the cases after it.
    int n = 0;
    for (const Scene& sc : scenes)
        for (int position : {VX_STROKE_OUTSIDE, VX_STROKE_INSIDE, VX_STROKE_CENTER})
            for (int mode : {0, 8, 12, 19, 6})
                for (int fill : {0, 1, 2, 3}) {  // linear, shape-burst dithered, pattern at 100, pattern at 70
                    FilledStroke s;
                    s.BlendMode = mode;
                    s.Opacity = 85 - 10 * (n % 3);
                    s.Size = 2 + n % 5;
                    s.Position = position;
                    s.Soften = n % 4 == 0 ? 2 : 0;
                    s.InvertStroke = position == VX_STROKE_INSIDE && n % 7 == 3;
                    s.Contour = Curve(n % 8);
                    s.Red = 10;
                    s.Green = 220;
                    s.Blue = 40;
                    ++n;
                    Bytes colour = sc.Src, painted = sc.Src;
                    // The colour stroke is drawn while s still has its default fill type; the
                    // lines after it change s to the gradient or pattern. This draw reads sc.Src
                    // and writes elsewhere, whereas the second works in place, so equal bytes also
                    // cover that difference.
                    ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(sc.Src, colour, sc.Mask, sc.W, sc.H, sc.Stride), s),
                              VX_STATUS_OK);
                    if (fill < 2) {
                        s.FillType = kFillGradient;
                        s.Gradient.Stops = test::OneColour(10, 220, 40);
                        s.Gradient.Style = fill == 0 ? kStyleLinear : kStyleShapeBurst;
                        s.Gradient.Dither = fill == 1;
                    } else {
                        s.FillType = kFillPattern;
                        // Stride 20 is five pixels of 4 bytes, and the phase is 2, -1. Since every
                        // pixel is alike, neither the phase nor the resize to 70 percent may show
                        // in the result.
                        s.Pattern = {solid.data(), 5, 3, 20, fill == 2 ? 100 : 70, 2, -1};
                    }
                    ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(painted, painted, sc.Mask, sc.W, sc.H, sc.Stride), s),
                              VX_STATUS_OK);
                    ASSERT_EQ(painted, colour) << sc.W << "x" << sc.H << " position " << position << " mode " << mode
                                               << " fill " << fill;
                }
}

// On a transparent canvas in normal mode the stroke's colour bytes are the
// paint's own wherever it covers.
Bytes Transparent(int W, int H) { return Bytes(4 * W * H, 0); }

TEST(FilledStroke, ShapeBurstMatchesTheBruteForceDistance) {
    const int W = 47, H = 35;
    const Bytes mask = test::DiscsMask(W, H, 9);
    for (int position : {VX_STROKE_OUTSIDE, VX_STROKE_INSIDE, VX_STROKE_CENTER})
        for (bool reverse : {false, true}) {
            FilledStroke s;
            s.Size = 6;
            s.Position = position;
            s.FillType = kFillGradient;
            s.Gradient.Style = kStyleShapeBurst;
            s.Gradient.Reverse = reverse;
            ASSERT_TRUE(ParseGradient("0:#ff0000,50:#00ff00@80,100:#0000ff", &s.Gradient.Stops));
            Bytes out = Transparent(W, H);
            ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(out, out, mask, W, H, 4 * W), s), VX_STATUS_OK);
            std::vector<uint16_t> ramp(4 * 4096);
            // The ramp is built in forward order even when the stroke is reversed; the model flips
            // the position t instead.
            detail::BuildRamp(s.Gradient.Stops, 4096, ramp.data());
            int painted = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint8_t* p = &out[4 * (y * W + x)];
                    if (p[3] == 0 && position != VX_STROKE_INSIDE) continue;
                    // Black can stand for "not covered" because no mix of these red, green and
                    // blue stops is black. A gradient with a black stop would make this test skip
                    // painted pixels. For an inside stroke alpha 0 alone is not taken as proof,
                    // hence the exception in the line above.
                    if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;  // not covered
                    const bool inside = mask[y * W + x] >= 128;
                    // Squared distance to the nearest pixel on the other side of the 128
                    // threshold. It stays at INT64_MAX if there is no such pixel, and the large
                    // distance used then is clamped to an end of the ramp.
                    int64_t best = INT64_MAX;
                    for (int v = 0; v < H; ++v)
                        for (int u = 0; u < W; ++u)
                            if ((mask[v * W + u] >= 128) != inside)
                                best = std::min<int64_t>(best, int64_t(u - x) * (u - x) + int64_t(v - y) * (v - y));
                    const float d = best == INT64_MAX ? 1e9f : std::sqrt(float(best));
                    // Half a pixel is taken off because the edge lies between two pixel centres.
                    // Next to the edge d is 1, so sd is 0.5 outside and -0.5 inside. With size 6
                    // that gives t = 0.083 for an outside stroke, 0.917 for an inside one, and
                    // 0.542 or 0.458 for a centre one.
                    const float sd = inside ? 0.5f - d : d - 0.5f;
                    float t = position == VX_STROKE_OUTSIDE  ? sd * (1.0f / 6)
                              : position == VX_STROKE_INSIDE ? sd * (1.0f / 6) + 1.0f
                                                             : sd * float(0.5 / 6) + 0.5f;
                    t = std::min(std::max(t, 0.0f), 1.0f);
                    if (reverse) t = 1.0f - t;
                    const int e = int(t * 4095.0f + 0.5f);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(p[c], (ramp[4 * e + c] + 128) >> 8)
                            << "position " << position << " at " << x << "," << y << " channel " << c;
                    ++painted;
                }
            // Guards against a test that passes because every pixel was skipped.
            EXPECT_GT(painted, 100);
        }
}

TEST(FilledStroke, ShapeBurstRunsAcrossAStraightEdge) {
    const int W = 40, H = 24, edge = 15, size = 8;
    Bytes mask(W * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < edge; ++x) mask[y * W + x] = 255;
    FilledStroke s;
    s.Size = size;
    s.FillType = kFillGradient;
    s.Gradient.Style = kStyleShapeBurst;
    ASSERT_TRUE(ParseGradient("0:#000000,100:#ffffff", &s.Gradient.Stops));
    for (int position : {VX_STROKE_OUTSIDE, VX_STROKE_INSIDE, VX_STROKE_CENTER}) {
        s.Position = position;
        Bytes out = Transparent(W, H);
        ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(out, out, mask, W, H, 4 * W), s), VX_STATUS_OK);
        // Outside paints columns 15 to 22, inside 7 to 14. A centre stroke reaches the full size
        // to both sides, columns 7 to 22, which is why its position is divided by 2 * size below.
        const int from = position == VX_STROKE_OUTSIDE ? edge : edge - size;
        const int to = position == VX_STROKE_INSIDE ? edge : edge + size;
        int previous = -1;
        for (int x = from; x < to; ++x) {
            const int level = out[4 * (5 * W + x)];
            // t = (x - edge + 0.5) / size outside, 1 + ... inside, halved across a centre stroke
            const double s0 = x >= edge ? x - edge + 0.5 : x - edge + 0.5;
            const double t = position == VX_STROKE_OUTSIDE ? s0 / size
                             : position == VX_STROKE_INSIDE ? 1 + s0 / size
                                                            : 0.5 + s0 / (2 * size);
            // At column 15 an outside stroke has t = 0.5 / 8 = 0.0625, a level near 16; at column
            // 7 a centre stroke has t = 0.5 - 7.5 / 16 = 0.031, near 8.
            EXPECT_NEAR(level, 255 * t, 1.0) << "position " << position << " x " << x;
            // The level must rise at each step, which the tolerance of 1 alone would not prove.
            // Starting previous at -1 lets the first column have any level.
            EXPECT_GT(level, previous) << "position " << position << " x " << x;
            previous = level;
            for (int y = 0; y < H; ++y)
                ASSERT_EQ(out[4 * (y * W + x)], level) << "the same on every row, x " << x << " y " << y;
        }
    }
}

TEST(FilledStroke, PatternTilesFromItsPhaseAndScale) {
    const int W = 38, H = 29, PW = 7, PH = 5;
    const Bytes mask = test::DiscsMask(W, H, 14);
    // Every third pattern pixel is made fully transparent, starting with the first: the alpha
    // bytes at 3, 15, 27 and so on. The stroke must leave gaps there.
    Bytes pattern = tessary::test::RandomBytes(4 * PW * PH, 77);
    for (std::size_t i = 3; i < pattern.size(); i += 4)
        if (i % 3 == 0) pattern[i] = 0;
    FilledStroke s;
    s.Size = 4;
    s.Opacity = 90;
    s.FillType = kFillPattern;
    s.Pattern = {pattern.data(), PW, PH, 4 * PW, 100, 3, -2};
    Bytes out = Transparent(W, H);
    ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(out, out, mask, W, H, 4 * W), s), VX_STATUS_OK);
    Bytes band = Transparent(W, H);
    // A white stroke at full opacity on a transparent canvas: its alpha is the bare coverage of
    // the stroke, which the check below combines with the pattern's alpha.
    ASSERT_EQ(VX_Stroke(band.data(), band.data(), mask.data(), W, H, 4 * W, 0, 100, 255, 255, 255, 4, 0, 0, 0, 0,
                        IdentityContour().data()),
              VX_STATUS_OK);
    const int op = detail::PercentToLevel(90);
    int covered = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The phase is subtracted: canvas column 3 shows pattern column 0, and row 0 shows row
            // 2. Adding PW keeps the left side of the remainder from going negative at columns 0
            // to 2, where C++ would give a negative index.
            const uint8_t* q = &pattern[4 * (((y + 2) % PH) * PW + (x + PW - 3) % PW)];
            const uint8_t* p = &out[4 * (y * W + x)];
            // Pattern alpha and coverage are multiplied and rounded first, and opacity comes in
            // after that. Another order can round differently, and the alpha is compared exactly.
            const int cov = detail::Div255(q[3] * band[4 * (y * W + x) + 3]) * op;
            ASSERT_EQ(p[3], detail::Div255(cov)) << x << "," << y;
            if (cov == 0) continue;
            ++covered;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(p[c], q[c]) << x << "," << y;
        }
    EXPECT_GT(covered, 50);
    // Scaled: the colours of the library's own resize, as the pattern fill shows them.
    s.Pattern.Scale = 160;
    // VX_FillWithPattern takes no phase, so the stroke's phase is set to 0 to make the two tilings
    // line up.
    s.Pattern.PhaseX = s.Pattern.PhaseY = 0;
    out = Transparent(W, H);
    ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(out, out, mask, W, H, 4 * W), s), VX_STATUS_OK);
    Bytes fill = Transparent(W, H), full(W * H, 255);
    ASSERT_EQ(VX_FillWithPattern(fill.data(), fill.data(), full.data(), W, H, 4 * W, 0, 100, pattern.data(), PW, PH,
                                 4 * PW, 160),
              VX_STATUS_OK);
    for (int i = 0; i < W * H; ++i) {
        if (out[4 * i + 3] == 0) continue;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(out[4 * i + c], fill[4 * i + c]) << i;
    }
}

TEST(FilledStroke, RefusesBadSettingsAndFailsCleanly) {
    const Scene sc = MakeScene(22, 15, 5, true);
    Bytes dest = sc.Src;
    const Canvas c = test::MakeCanvas(sc.Src, dest, sc.Mask, sc.W, sc.H, sc.Stride);
    Bytes pattern = tessary::test::RandomBytes(4 * 6 * 4, 1);
    FilledStroke s;
    s.FillType = kFillPattern;
    // Pixels and width are both wrong here, and the null pointer must be the one reported. With
    // the pointer set, the same width of -1 gives the parameter error.
    s.Pattern = {nullptr, -1, 4, 24, 100, 0, 0};
    EXPECT_EQ(DrawFilledStroke(c, s), VX_STATUS_NULL_REFERENCE);
    s.Pattern.Pixels = pattern.data();
    EXPECT_EQ(DrawFilledStroke(c, s), VX_STATUS_INVALID_PARAMETER);
    s.Pattern.Width = 6;
    s.Pattern.Stride = 23;
    EXPECT_EQ(DrawFilledStroke(c, s), VX_STATUS_INVALID_PARAMETER);
    s.Pattern.Stride = 24;
    FilledStroke b = s;
    b.Position = 3;
    EXPECT_EQ(DrawFilledStroke(c, b), VX_STATUS_INVALID_PARAMETER);
    b = s;
    b.FillType = 3;
    EXPECT_EQ(DrawFilledStroke(c, b), VX_STATUS_INVALID_PARAMETER);
    b = s;
    b.BlendMode = 40;
    EXPECT_EQ(DrawFilledStroke(c, b), VX_STATUS_INVALID_PARAMETER);
    // b is kept from the case above, so its blend mode is put right by hand before the style is
    // tested.
    b.BlendMode = 0;
    b.FillType = kFillGradient;
    b.Gradient.Style = 6;
    EXPECT_EQ(DrawFilledStroke(c, b), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(dest, sc.Src);
    const Allocator seam = test::LibrarySeam();
    FilledStroke g;
    g.FillType = kFillGradient;
    g.Position = VX_STROKE_CENTER;
    ASSERT_TRUE(ParseGradient("0:#ff0000,100:#0000ff@30", &g.Gradient.Stops));
    // These two styles find their positions in different ways, one from a layout and one from the
    // distance to the edge, so the allocations of each are swept.
    for (int style : {kStyleRadial, kStyleShapeBurst}) {
        g.Gradient.Style = style;
        test::ExpectFailuresLeaveDest(dest, [&] { return DrawFilledStroke(c, g, &seam); });
    }
    // A scale other than 100 makes the pattern go through the resize, so that path is swept too.
    s.Pattern.Scale = 150;
    s.Position = VX_STROKE_INSIDE;
    test::ExpectFailuresLeaveDest(dest, [&] { return DrawFilledStroke(c, s, &seam); });
    // g still has the shape-burst style from the loop above. dest already holds an earlier result,
    // so a match with the in-place stroke also shows that no old pixel survives.
    for (const FilledStroke* one : {&g, &s}) {
        Bytes inPlace = sc.Src;
        ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(inPlace, inPlace, sc.Mask, sc.W, sc.H, sc.Stride), *one),
                  VX_STATUS_OK);
        ASSERT_EQ(DrawFilledStroke(c, *one), VX_STATUS_OK);
        EXPECT_EQ(inPlace, dest);
    }
}

}  // namespace
}  // namespace tessary::paint
