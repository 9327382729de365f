/*
 * Checks how a drop shadow's mask is built and then painted, by comparing the output with the same
 * stages called one by one. Tests on the small plane build through one helper; a second helper
 * chains offset, dilation, blur and contour into the expected mask. The last two tests call the
 * public entry point, comparing it with the built mask composited behind the image and with a
 * plain colour. Noise draws from the process-wide std::rand, so tests that compare noisy planes
 * seed it again before each run.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "composite/behind.h"
#include "effect_test_util.h"
#include "effects/effect_masks.h"
#include "effects/mask_steps.h"
#include "effects/noise.h"
#include "effects/offset_mask.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "tessary.h"
#include "test_support.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

constexpr int kW = 37, kH = 29;  // two groups of 16 and a tail of 5 per row

Plane Shape() {
    Plane m = RectMask(kW, kH, 8, 6, 26, 20);
    // The levels rise from 72 at x = 8 to 225 at x = 25, so they fit a byte and give the later
    // stages partial coverage to work on, not just the two extremes.
    for (int x = 8; x < 26; ++x) m[5 * kW + x] = static_cast<uint8_t>(x * 9);  // a soft top edge
    return m;
}

Plane BuildDrop(const Plane& Alpha, float Angle, int Distance, int Spread, int Size, int Noise,
                const Plane& Curve) {
    // A pixel the builder leaves unwritten keeps 0xEE and shows up as a difference from the
    // expected plane.
    Plane mask(Alpha.size(), 0xEE);
    EXPECT_EQ(BuildDropShadowMask(RunGroupForm(), Alpha.data(), mask.data(), kW, kH, Angle, Distance, Spread, Size, Noise,
                                  Curve.data()),
              VX_STATUS_OK);
    return mask;
}

// Offset, dilation by Grow, blur by Blur, contour: the stages run by hand.
Plane Staged(const Plane& Alpha, float Angle, int Distance, int Grow, int Blur, const Plane& Curve) {
    Plane m(Alpha.size());
    const MaskOffset o = LightOffset(Angle, Distance);
    OffsetMask(Alpha.data(), m.data(), kW, kH, o.dx, o.dy);
    // Each stage from here on works in place on what the one before left in m, so the order
    // matters. A radius of 0 skips its stage.
    if (Grow > 0) {
        EXPECT_EQ(DilateMask(m.data(), m.data(), kW, kH, kW, Grow), 0);
    }
    if (Blur > 0) {
        EXPECT_EQ(ExpBlur(m.data(), m.data(), kW, kH, kW, Blur), 0);
    }
    for (auto& v : m) v = Curve[v];
    return m;
}

// Keeps 0 at 0 but lifts the faintest coverage to 40: 1 gives 40 + 215 / 255 = 40, and 255 gives
// exactly 255. With that jump, blurring after the contour would give other levels than blurring
// before it.
Plane SoftCurve() {
    Plane c(256);
    for (int k = 0; k < 256; ++k) c[k] = static_cast<uint8_t>(k == 0 ? 0 : 40 + k * 215 / 255);
    return c;
}

}  // namespace

// Dilation takes the spread's percentage of the size and blur the rest, so grow + blur equals size
// in each row. An exact half rounds down: 7 at 50 percent is 3.5 and gives 3 and 4, while 1 at 51
// percent is 0.51 and gives 1 and 0.
TEST(DropShadowMask, SpreadSplitsSizeIntoDilationThenBlur) {
    const struct { int size, spread, grow, blur; } cases[] = {
        {10, 0, 0, 10}, {10, 50, 5, 5}, {10, 100, 10, 0}, {7, 50, 3, 4},
        {1, 50, 0, 1},  {1, 51, 1, 0},  {0, 80, 0, 0},
    };
    const Plane alpha = Shape(), curve = SoftCurve();
    for (auto c : cases) {
        EXPECT_EQ(GrowthRadius(c.spread, c.size), c.grow) << c.size << "/" << c.spread;
        EXPECT_EQ(BuildDrop(alpha, 30.0f, 3, c.spread, c.size, 0, curve),
                  Staged(alpha, 30.0f, 3, c.grow, c.blur, curve))
            << "size " << c.size << " spread " << c.spread;
    }
}

// A spread (or an inner shadow's choke) of 100 grows the shape by the whole
// Size with nothing left to blur, however large Size is, and one beyond 100
// is 100: on a shape well inside the image, the offset shape (inverted for
// the inner shadow) dilated by Size.
TEST(DropShadowMask, FullSpreadOrChokeDilatesByTheWholeSize) {
    // Leaves room for the largest growth: with size 100 and an offset of 3 the shape reaches no
    // further than 112 - 103 = 9 on the left and 140 + 103 = 243 of 250 on the right.
    constexpr int w = 250, h = 240;
    Plane alpha = RectMask(w, h, 112, 108, 140, 126);
    // The product runs from 560 to 695 and the cast keeps it modulo 256, so the edge rises from 48
    // to 183.
    for (int x = 112; x < 140; ++x) alpha[107 * w + x] = static_cast<uint8_t>(x * 5);  // a soft top edge
    const Plane curve = IdentityCurve();
    for (const bool inner : {false, true})
        for (const int size : {50, 51, 77, 100}) {
            const auto build = [&](int growth) {
                Plane mask(alpha.size(), 0xEE);
                const VX_Status s =
                    inner ? BuildInnerShadowMask(RunGroupForm(), alpha.data(), mask.data(), w, h, 30.0f, 3, growth, size, 0, curve.data())
                          : BuildDropShadowMask(RunGroupForm(), alpha.data(), mask.data(), w, h, 30.0f, 3, growth, size, 0, curve.data());
                EXPECT_EQ(s, VX_STATUS_OK);
                return mask;
            };
            Plane expected(alpha.size());
            const MaskOffset o = LightOffset(30.0f, 3);
            OffsetMask(alpha.data(), expected.data(), w, h, o.dx, o.dy);
            if (inner)
                for (auto& v : expected) v = static_cast<uint8_t>(255 - v);
            ASSERT_EQ(DilateMask(expected.data(), expected.data(), w, h, w, size), 0);
            const Plane full = build(100);
            EXPECT_EQ(full, expected) << (inner ? "choke" : "spread") << " 100, size " << size;
            EXPECT_EQ(build(150), full) << (inner ? "choke" : "spread") << " 150, size " << size;
        }
}

TEST(DropShadowMask, SettingsAreClamped) {
    const Plane alpha = Shape(), curve = IdentityCurve();
    // Nothing but the offset: the shape itself when the distance is 0.
    EXPECT_EQ(BuildDrop(alpha, 0.0f, 0, 0, 0, 0, curve), alpha);
    // Negative settings act as 0, which gives the plain shape again.
    EXPECT_EQ(BuildDrop(alpha, 0.0f, -3, -10, -4, -7, curve), alpha);
    EXPECT_EQ(BuildDrop(alpha, 200.0f, 300, 20, 6, 0, curve), BuildDrop(alpha, 200.0f, 250, 20, 6, 0, curve));
    EXPECT_EQ(BuildDrop(alpha, 10.0f, 2, 150, 130, 0, curve), BuildDrop(alpha, 10.0f, 2, 100, 100, 0, curve));
    // Both builds need the same seed, or their noise would differ even with equal amplitudes.
    std::srand(5);
    const Plane loud = BuildDrop(alpha, 10.0f, 2, 0, 3, 400, curve);
    std::srand(5);
    EXPECT_EQ(loud, BuildDrop(alpha, 10.0f, 2, 0, 3, 100, curve));
}

TEST(DropShadowMask, OffsetBeyondThePlaneLeavesOnlyTheContourOfZero) {
    const Plane alpha = Shape(), curve = SoftCurve();
    Plane soft = curve;
    // Pixels emptied by the shift are 0 and still pass through the contour, so 40 here tells them
    // from pixels that skipped it.
    soft[0] = 40;
    const Plane mask = BuildDrop(alpha, 0.0f, 200, 0, 0, 0, soft);
    for (uint8_t v : mask) ASSERT_EQ(v, 40);
}

TEST(DropShadowMask, NoiseDrawsItsSequenceInOrder) {
    const Plane alpha = Shape(), curve = IdentityCurve();
    for (int noise : {1, 30, 100}) {
        // With the identity contour the noise can be modelled directly on the finished quiet mask.
        const Plane quiet = BuildDrop(alpha, 45.0f, 4, 25, 8, 0, curve);
        Plane expected = quiet;
        std::srand(99);
        reference::ModelNoise(expected, kW, kH, NoiseAmplitude(noise));
        std::srand(99);
        const Plane noisy = BuildDrop(alpha, 45.0f, 4, 25, 8, noise, curve);
        EXPECT_EQ(noisy, expected) << "noise " << noise;
    }
    // Noise 0 draws nothing.
    std::srand(3);
    // The first value after seeding must still be the next one after the build; a single draw
    // inside it would move the sequence on.
    const int first = std::rand();
    std::srand(3);
    BuildDrop(alpha, 45.0f, 4, 25, 8, 0, curve);
    EXPECT_EQ(std::rand(), first);
}

TEST(DropShadow, PaintsTheBuiltMaskBehindTheImage) {
    const Plane alpha = Shape(), curve = SoftCurve();
    const int stride = 4 * kW;
    Plane src = OpaqueImage(kW, kH, stride);
    // Mixes transparent, partial and opaque pixels: i = 3 gives 21, below 90, so 0; i = 15 gives
    // 105, so 15; i = 255 gives 249, so 255.
    for (std::size_t i = 3; i < src.size(); i += 4) src[i] = static_cast<uint8_t>((i * 7) % 256 < 90 ? 0 : i % 256);
    const Plane mask = BuildDrop(alpha, 300.0f, 6, 30, 9, 0, curve);
    Plane expected(src.size());
    ASSERT_EQ(CompositeBehind(src.data(), expected.data(), mask.data(), kW, kH, stride, 70, 5, 6, 7), 0);
    for (int blendMode : {0, 99}) {  // the blend mode is ignored
        Plane dest(src.size());
        ASSERT_EQ(VX_DropShadow(src.data(), dest.data(), alpha.data(), kW, kH, stride, blendMode, 70, 5, 6, 7,
                                300.0f, 6, 30, 9, 0, curve.data()),
                  0);
        EXPECT_EQ(dest, expected) << "blend mode " << blendMode;
    }
}

TEST(DropShadow, ContourOfZeroLaysTheColourUnderTheWholeImage) {
    const Plane alpha(kW * kH, 0);  // the shadow reaches no pixel
    Plane curve = IdentityCurve();
    // With no offset, growth, blur or noise, the mask becomes 255 at each pixel. At opacity 100
    // over transparent pixels the result is the opaque colour itself, its three values stored in
    // argument order.
    curve[0] = 255;
    const int stride = 4 * kW;
    Plane src(static_cast<std::size_t>(stride) * kH, 0);  // fully transparent
    Plane dest(src.size());
    ASSERT_EQ(VX_DropShadow(src.data(), dest.data(), alpha.data(), kW, kH, stride, 0, 100, 10, 20, 30, 0.0f, 0, 0,
                            0, 0, curve.data()),
              0);
    for (int i = 0; i < kW * kH; ++i) {
        ASSERT_EQ(dest[4 * i], 10);
        ASSERT_EQ(dest[4 * i + 1], 20);
        ASSERT_EQ(dest[4 * i + 2], 30);
        ASSERT_EQ(dest[4 * i + 3], 255);
    }
}
