/*
 * Checks the inner shadow as a mask and as a painted image. The mask is the inverse of the shape
 * read at the light's offset, then dilated, blurred, put through the contour curve and noised;
 * painting it is confined to the shape. Tests with simple settings compare against rectangles, the
 * others rebuild the steps from the library's own filters and compositor. Noise draws from
 * std::rand, so the runs that use it are seeded right before each build.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "composite/solid_color.h"
#include "effect_test_util.h"
#include "effects/effect_masks.h"
#include "effects/noise.h"
#include "effects/offset_mask.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "tessary.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

// Rows have no padding, so pixel i starts at byte 4 * i and the loops below can treat the image as
// one run of pixels.
constexpr int kW = 30, kH = 26, kStride = 4 * kW;
constexpr uint8_t kColor[3] = {3, 140, 250};

Plane BuildInner(const Plane& Alpha, float Angle, int Distance, int Choke, int Size, int Noise, const Plane& Curve) {
    Plane mask(Alpha.size(), 0xEE);
    EXPECT_EQ(BuildInnerShadowMask(RunGroupForm(), Alpha.data(), mask.data(), kW, kH, Angle, Distance, Choke, Size, Noise,
                                   Curve.data()),
              0);
    return mask;
}

// Paints with blend mode 0 and no noise, so the result is repeatable without a seed.
Plane Paint(const Plane& Src, const Plane& Alpha, float Angle, int Distance, int Choke, int Size, int Opacity) {
    const Plane curve = IdentityCurve();
    Plane dest(Src.size());
    EXPECT_EQ(VX_InnerShadow(Src.data(), dest.data(), Alpha.data(), kW, kH, kStride, 0, Opacity, kColor[0],
                             kColor[1], kColor[2], Angle, Distance, Choke, Size, 0, curve.data()),
              0);
    return dest;
}

}  // namespace

// At angle 0 a pixel reads the shape five columns to its right. Columns 17 to 21 read past the
// edge at 22, get 0, and are inverted to 255. At 90 degrees the offset -5 + 0.499999 truncates to
// -4, which leaves rows 6 to 9; at 270 degrees it is a full 5.
TEST(InnerShadow, SquareGetsABandAlongTheEdgesFacingTheLight) {
    const Plane alpha = RectMask(kW, kH, 8, 6, 22, 20);
    const Plane src = OpaqueImage(kW, kH, kStride);
    // Angle 0: the 5 right-hand columns; angle 90: 4 rows at the top (one short).
    const struct { float angle; int x0, y0, x1, y1; } cases[] = {
        {0.0f, 17, 6, 22, 20}, {90.0f, 8, 6, 22, 10}, {270.0f, 8, 15, 22, 20}};
    for (auto c : cases) {
        const Plane dest = Paint(src, alpha, c.angle, 5, 0, 0, 100);
        const Plane painted = PaintedPixels(src, dest, kW, kH, kStride);
        EXPECT_EQ(painted, RectRegion(kW, kH, c.x0, c.y0, c.x1, c.y1)) << "angle " << c.angle;
        for (int i = 0; i < kW * kH; ++i) {
            const uint8_t* px = &dest[4 * i];
            if (painted[i]) {
                // With mask, shape and opacity all full, blend mode 0 replaces the colour
                // outright, so exact values can be expected.
                EXPECT_EQ(px[0], kColor[0]);
                EXPECT_EQ(px[1], kColor[1]);
                EXPECT_EQ(px[2], kColor[2]);
            }
            EXPECT_EQ(px[3], 255);
        }
    }
}

// Reads beyond the plane count as 0 and are inverted to 255, so a shape that fills the plane still
// gets a shadow along its border: columns 25 to 29 here.
TEST(InnerShadow, FullShapeShadowsTheBorderFacingTheLight) {
    const Plane alpha(kW * kH, 255);
    const Plane mask = BuildInner(alpha, 0.0f, 5, 0, 0, 0, IdentityCurve());
    EXPECT_EQ(mask, RectMask(kW, kH, kW - 5, 0, kW, kH));
    // Distance 0 acts as 1.
    EXPECT_EQ(BuildInner(alpha, 0.0f, 0, 0, 0, 0, IdentityCurve()), RectMask(kW, kH, kW - 1, 0, kW, kH));
    // -1 + 0.499999 truncates to 0, so each pixel reads itself and the inverted full shape is 0
    // everywhere.
    EXPECT_EQ(BuildInner(alpha, 180.0f, 1, 0, 0, 0, IdentityCurve()), Plane(kW * kH, 0));  // (0, 0): one short
}

TEST(InnerShadow, ChokeSplitsSizeIntoDilationThenBlur) {
    const Plane alpha = RectMask(kW, kH, 6, 5, 24, 21);
    Plane curve(256);
    for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>(255 - k / 3);
    // The dilation takes (choke * size + 49) / 100 and the blur gets the rest, with an exact half
    // going to the blur: size 7 at choke 50 gives 399 / 100 = 3 and 4.
    const struct { int size, choke, grow, blur; } cases[] = {
        {8, 100, 8, 0}, {8, 0, 0, 8}, {0, 60, 0, 0}, {10, 50, 5, 5}, {7, 50, 3, 4}};
    for (auto c : cases) {
        Plane expected(alpha.size());
        const MaskOffset o = LightOffset(135.0f, 4);
        OffsetMask(alpha.data(), expected.data(), kW, kH, o.dx, o.dy);
        for (auto& v : expected) v = static_cast<uint8_t>(255 - v);
        // A stage with radius 0 is skipped, not run with 0.
        if (c.grow) {
            ASSERT_EQ(DilateMask(expected.data(), expected.data(), kW, kH, kW, c.grow), 0);
        }
        if (c.blur) {
            ASSERT_EQ(ExpBlur(expected.data(), expected.data(), kW, kH, kW, c.blur), 0);
        }
        for (auto& v : expected) v = curve[v];
        EXPECT_EQ(BuildInner(alpha, 135.0f, 4, c.choke, c.size, 0, curve), expected)
            << "size " << c.size << " choke " << c.choke;
    }
}

TEST(InnerShadow, NoiseFollowsTheDropShadowRuleAndIsClamped) {
    const Plane alpha = RectMask(kW, kH, 6, 5, 24, 21), curve = IdentityCurve();
    const Plane quiet = BuildInner(alpha, 60.0f, 3, 20, 5, 0, curve);
    for (int noise : {1, 64, 100}) {
        Plane expected = quiet;
        std::srand(17);
        // Noise is the last step, so adding the model's noise to the finished quiet mask must give
        // the noisy one.
        reference::ModelNoise(expected, kW, kH, NoiseAmplitude(noise));
        std::srand(17);
        EXPECT_EQ(BuildInner(alpha, 60.0f, 3, 20, 5, noise, curve), expected) << noise;
    }
    std::srand(4);
    const Plane loud = BuildInner(alpha, 60.0f, 3, 20, 5, 1000, curve);
    std::srand(4);
    EXPECT_EQ(loud, BuildInner(alpha, 60.0f, 3, 20, 5, 100, curve));
    std::srand(4);
    // Remembers the first draw after seed 4. If the build with negative noise drew anything, the
    // std::rand below would return a later number.
    const int first = std::rand();
    std::srand(4);
    EXPECT_EQ(BuildInner(alpha, 60.0f, 3, 20, 5, -30, curve), quiet);  // negative acts as 0: no draws
    EXPECT_EQ(std::rand(), first);
}

TEST(InnerShadow, NothingToPaintLeavesTheImage) {
    const Plane src = OpaqueImage(kW, kH, kStride);
    // The inverse of an empty shape is a fully lit mask, so the image survives only because
    // painting is confined to the shape.
    EXPECT_EQ(Paint(src, Plane(kW * kH, 0), 0.0f, 5, 0, 4, 100), src);
    // Here shape and mask both have something to paint, and opacity 0 alone must keep the image as
    // it was.
    EXPECT_EQ(Paint(src, RectMask(kW, kH, 6, 5, 24, 21), 0.0f, 5, 0, 4, 0), src);
}

TEST(InnerShadow, CompositesInsideTheShapeWithTheBuiltMask) {
    const Plane alpha = RectMask(kW, kH, 6, 5, 24, 21), curve = IdentityCurve();
    Plane src = OpaqueImage(kW, kH, kStride);
    // Every second pixel gets a varying alpha, so the comparison covers opaque and partly
    // transparent pixels side by side.
    for (std::size_t i = 3; i < src.size(); i += 8) src[i] = static_cast<uint8_t>(i);
    const Plane mask = BuildInner(alpha, 20.0f, 4, 30, 6, 0, curve);
    Plane expected(src.size()), dest(src.size());
    // Composites the separately built mask directly, which ties VX_InnerShadow to the mask checked
    // above. Noise is 0, so the two runs need no common seed.
    ASSERT_EQ(CompositeMaskedColor(RunGroupForm(), src.data(), expected.data(), mask.data(), alpha.data(), kW, kH, kStride, 3, 100,
                                   9, 8, 7, 1),
              0);
    // Opacity above 100 acts as 100.
    ASSERT_EQ(VX_InnerShadow(src.data(), dest.data(), alpha.data(), kW, kH, kStride, 3, 160, 9, 8, 7, 20.0f, 4, 30, 6,
                             0, curve.data()),
              0);
    EXPECT_EQ(dest, expected);
}
