/*
 * Checks the gloss mask alone and then the image painted with it, on a square of side 40. The mask
 * is the bitwise difference of the shape read at two opposite offsets, then blurred, put through
 * the contour curve and optionally inverted. The mask tests compare BuildGlossMask with rectangles
 * worked out by hand and with a step-by-step rebuild; the paint test runs VX_Gloss and looks at
 * which pixels changed.
 */
#include <gtest/gtest.h>

#include "effect_test_util.h"
#include "effects/effect_masks.h"
#include "effects/offset_mask.h"
#include "mask/blur.h"
#include "tessary.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

constexpr int kW = 60, kH = 58, kStride = 4 * kW;

Plane Square() { return RectMask(kW, kH, 10, 9, 50, 49); }  // side 40

// The mask starts at 0xEE, so a pixel the builder fails to write shows up in the comparison.
Plane BuildGloss(const Plane& Alpha, float Angle, int Distance, int Size, int Invert, const Plane& Curve) {
    Plane mask(Alpha.size(), 0xEE);
    EXPECT_EQ(BuildGlossMask(RunGroupForm(), Alpha.data(), mask.data(), kW, kH, Angle, Distance, Size, Invert, Curve.data()), 0);
    return mask;
}

// A bitwise or is a union here because both planes hold the same two levels, zero and one other.
Plane Union(Plane A, const Plane& B) {
    for (std::size_t i = 0; i < A.size(); ++i) A[i] |= B[i];
    return A;
}

Plane PaintGloss(const Plane& Src, const Plane& Alpha, float Angle, int Invert, const Plane& Curve) {
    Plane dest(Src.size());
    EXPECT_EQ(VX_Gloss(Src.data(), dest.data(), Alpha.data(), kW, kH, kStride, 0, 100, 250, 240, 230, Angle, 5, 0,
                       Invert, Curve.data()),
              0);
    return dest;
}

}  // namespace

// At angle 0 the offset is (5, 0). The forward read is lit in columns 5 to 44 and the back read in
// 15 to 54; they cancel where both are lit, leaving 5 to 14 and 45 to 54.
TEST(GlossMask, BandsStraddleTheEdgesAcrossTheOffset) {
    const Plane alpha = Square(), curve = IdentityCurve();
    // Angle 0, distance 5: 10 columns across the left and right edges.
    EXPECT_EQ(BuildGloss(alpha, 0.0f, 5, 0, 0, curve),
              Union(RectMask(kW, kH, 5, 9, 15, 49), RectMask(kW, kH, 45, 9, 55, 49)));
    // Angle 90: offsets (0, -4) and (0, 4), so 4 rows on each side of each edge.
    EXPECT_EQ(BuildGloss(alpha, 90.0f, 5, 0, 0, curve),
              Union(RectMask(kW, kH, 10, 5, 50, 13), RectMask(kW, kH, 10, 45, 50, 53)));
    // Invert exactly 1 only; distance 0 acts as 1, size -5 as 0.
    EXPECT_EQ(BuildGloss(alpha, 0.0f, 5, 0, 2, curve), BuildGloss(alpha, 0.0f, 5, 0, 0, curve));
    // At 30 degrees distance 1 gives the offset (1, 0). A distance really taken as 0 would read
    // the same pixel twice and give an empty mask, so the comparison can tell the two apart.
    EXPECT_EQ(BuildGloss(alpha, 30.0f, 0, -5, 0, curve), BuildGloss(alpha, 30.0f, 1, 0, 0, curve));
    // Partial levels combine bitwise.
    const Plane a(kW * kH, 200);
    Plane b = a;
    for (int y = 0; y < kH; ++y) b[y * kW + kW - 1] = 100;
    const Plane mixed = BuildGloss(b, 0.0f, 1, 0, 0, curve);  // forward reads x + 1, back x - 1
    // 100 ^ 200 is 172, whereas an absolute difference would give 100.
    EXPECT_EQ(mixed[3 * kW + kW - 2], 100 ^ 200);
    EXPECT_EQ(mixed[3 * kW + 0], 0 ^ 200);
    EXPECT_EQ(mixed[3 * kW + 5], 0);
}

TEST(GlossMask, BlurThenContourThenInversion) {
    const Plane alpha = Square();
    Plane curve(256);
    for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>((k * k) / 255);
    Plane forward(alpha.size()), back(alpha.size()), expected(alpha.size());
    // By the rounding rule this is (5, -2). The back read negates it to (-5, 2); computing the
    // offset anew for the opposite angle would truncate to (-4, 3).
    const MaskOffset o = LightOffset(33.0f, 6);
    OffsetMask(alpha.data(), forward.data(), kW, kH, o.dx, o.dy);
    OffsetMask(alpha.data(), back.data(), kW, kH, -o.dx, -o.dy);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = forward[i] ^ back[i];
    ASSERT_EQ(ExpBlur(expected.data(), expected.data(), kW, kH, kW, 7), 0);
    // Inversion follows the curve lookup. With this curved contour, inverting first would give
    // different levels.
    for (auto& v : expected) v = static_cast<uint8_t>(255 - curve[v]);
    EXPECT_EQ(BuildGloss(alpha, 33.0f, 6, 7, 1, curve), expected);
}

TEST(Gloss, PaintsInsideTheSquareOnly) {
    const Plane alpha = Square(), curve = IdentityCurve();
    const Plane src = OpaqueImage(kW, kH, kStride);
    // The five innermost columns at each side, or the middle when inverted.
    EXPECT_EQ(PaintedPixels(src, PaintGloss(src, alpha, 0.0f, 0, curve), kW, kH, kStride),
              Union(RectRegion(kW, kH, 10, 9, 15, 49), RectRegion(kW, kH, 45, 9, 50, 49)));
    // The inverted mask is also 255 outside the square; the shape passed as Alpha keeps the paint
    // to columns 15 to 44.
    EXPECT_EQ(PaintedPixels(src, PaintGloss(src, alpha, 0.0f, 1, curve), kW, kH, kStride),
              RectRegion(kW, kH, 15, 9, 45, 49));
    // No alpha changes even over a partly transparent image.
    Plane faint = src;
    for (std::size_t i = 3; i < faint.size(); i += 4) faint[i] = static_cast<uint8_t>(i % 200);
    const Plane dest = PaintGloss(faint, alpha, 0.0f, 0, curve);
    for (std::size_t i = 3; i < faint.size(); i += 4) ASSERT_EQ(dest[i], faint[i]);
    // An empty shape leaves the image whatever the contour does with 0.
    Plane bright = curve;
    // Level 0 now maps to 200, so the mask is lit everywhere and the empty shape alone holds the
    // paint back.
    bright[0] = 200;
    EXPECT_EQ(PaintGloss(src, Plane(kW * kH, 0), 0.0f, 0, bright), src);
    EXPECT_EQ(PaintGloss(src, Plane(kW * kH, 0), 0.0f, 1, curve), src);
}
