/*
 * Tests strokes at two levels. The mask builders are compared with masks composed here from a disc
 * dilation and erosion, then blurred, inverted, mapped through the contour and given noise in the
 * order the builders must keep. Whole VX_Stroke calls are then checked on the pixels they paint,
 * including that the shape confines an inside stroke and that scratch memory stays small on very
 * thin images. Noise draws from std::rand, so every comparison that involves it seeds the
 * generator again before each side.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "alloc.h"

#include "effect_test_util.h"
#include "effects/effect_masks.h"
#include "effects/noise.h"
#include "mask/blur.h"
#include "tessary.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

// The stride has no padding, which lets the pixel loop over dest use 4 * i for pixel i without
// going row by row.
constexpr int kW = 24, kH = 22, kStride = 4 * kW;

// Covers columns 7 to 16 and rows 6 to 15, the right and bottom bounds being exclusive. At least 6
// pixels stay free on each side, so a band of size 5 does not reach the border.
Plane Square() { return RectMask(kW, kH, 7, 6, 17, 16); }

// Runs the builder for one position on a kW x kH plane and returns its mask. InvertStroke reaches
// the inside builder only. The 0xEE fill makes pixels that a builder leaves unwritten visible to
// the caller's comparison.
Plane BuildStroke(int Position, const Plane& Alpha, int Size, int Soften, int InvertStroke, int Noise,
                  const Plane& Curve) {
    Plane mask(Alpha.size(), 0xEE);
    // Starts as a failure so that a Position without a case fails the check below instead of
    // returning the fill as a mask.
    VX_Status s = VX_STATUS_INVALID_PARAMETER;
    switch (Position) {
        case VX_STROKE_OUTSIDE:
            s = BuildOutsideStrokeMask(RunGroupForm(), Alpha.data(), mask.data(), kW, kH, Size, Soften, Noise, Curve.data());
            break;
        case VX_STROKE_INSIDE:
            s = BuildInsideStrokeMask(RunGroupForm(), Alpha.data(), mask.data(), kW, kH, Size, Soften, InvertStroke, Noise,
                                      Curve.data());
            break;
        case VX_STROKE_CENTER:
            s = BuildCenterStrokeMask(RunGroupForm(), Alpha.data(), mask.data(), kW, kH, Size, Soften, Noise, Curve.data());
            break;
    }
    EXPECT_EQ(s, 0);
    return mask;
}

// Needs B <= A at every pixel, since the cast would wrap a negative difference: 0 - 1 becomes 255.
// The callers meet this because a dilation is nowhere below the shape and an erosion nowhere above
// it.
Plane Minus(const Plane& A, const Plane& B) {
    Plane out(A.size());
    for (std::size_t i = 0; i < A.size(); ++i) out[i] = static_cast<uint8_t>(A[i] - B[i]);
    return out;
}

Plane Inverted(Plane A) {
    for (auto& v : A) v = static_cast<uint8_t>(255 - v);
    return A;
}

}  // namespace

TEST(StrokeMask, BandsOfTheSquareAgainstTheDigitalDisc) {
    const Plane curve = IdentityCurve();
    const Plane full(kW * kH, 255);
    // The square, and a shape reaching the left, top and bottom borders: the
    // border gets no inside stroke because beyond it counts as inside.
    for (const Plane& alpha : {Square(), RectMask(kW, kH, 0, 0, 12, kH)}) {
        for (int size : {1, 3, 5}) {
            // The outside band is what dilation adds to the shape. The centre band also takes what
            // erosion removes, so it reaches the full size to both sides of the edge. The inside
            // mask is the inverted erosion and is therefore 255 outside the shape too; with
            // InvertStroke it is the erosion itself.
            const Plane dilated = DiscFilter(alpha, kW, kH, size, true);
            const Plane eroded = DiscFilter(alpha, kW, kH, size, false);
            for (int invert : {0, 1, 7}) {  // InvertStroke matters only inside
                EXPECT_EQ(BuildStroke(VX_STROKE_OUTSIDE, alpha, size, 0, invert, 0, curve), Minus(dilated, alpha));
                EXPECT_EQ(BuildStroke(VX_STROKE_CENTER, alpha, size, 0, invert, 0, curve), Minus(dilated, eroded));
            }
            EXPECT_EQ(BuildStroke(VX_STROKE_INSIDE, alpha, size, 0, 0, 0, curve), Inverted(eroded)) << size;
            EXPECT_EQ(BuildStroke(VX_STROKE_INSIDE, alpha, size, 0, 1, 0, curve), eroded) << size;
        }
    }
    // The shape fills columns 0 to 11. Column 0 has only the border beside it and survives the
    // erosion, so its inverted level is 0. Column 11 touches the empty column 12, is eroded to 0
    // and comes out as 255.
    const Plane touching = BuildStroke(VX_STROKE_INSIDE, RectMask(kW, kH, 0, 0, 12, kH), 3, 0, 0, 0, curve);
    EXPECT_EQ(touching[10 * kW + 0], 0);   // along the left border: no stroke
    EXPECT_EQ(touching[10 * kW + 11], 255);  // along the inner edge: stroke
    // Size 0 and -4 act as 1, 300 as 250.
    const Plane alpha = Square();
    EXPECT_EQ(BuildStroke(VX_STROKE_CENTER, alpha, 0, 0, 0, 0, curve), BuildStroke(VX_STROKE_CENTER, alpha, 1, 0, 0, 0, curve));
    EXPECT_EQ(BuildStroke(VX_STROKE_OUTSIDE, alpha, -4, 0, 0, 0, curve), BuildStroke(VX_STROKE_OUTSIDE, alpha, 1, 0, 0, 0, curve));
    EXPECT_EQ(BuildStroke(VX_STROKE_INSIDE, alpha, 300, 0, 0, 0, curve), BuildStroke(VX_STROKE_INSIDE, alpha, 250, 0, 0, 0, curve));
    // An empty shape: nothing outside or across the edge, everything "removed" inside.
    EXPECT_EQ(BuildStroke(VX_STROKE_OUTSIDE, Plane(kW * kH, 0), 3, 2, 0, 0, curve), Plane(kW * kH, 0));
    EXPECT_EQ(BuildStroke(VX_STROKE_CENTER, Plane(kW * kH, 0), 3, 2, 0, 0, curve), Plane(kW * kH, 0));
    // This full mask does not reach the image, because compositing also applies the shape's alpha;
    // the inside stroke test below checks that with an empty shape.
    EXPECT_EQ(BuildStroke(VX_STROKE_INSIDE, Plane(kW * kH, 0), 3, 2, 0, 0, curve), full);
}

TEST(StrokeMask, SoftenContourAndNoiseInOrder) {
    Plane alpha = Square();
    // Levels 20 to 200 along the top row make the filters handle partial coverage, not just 0 and
    // 255.
    for (int x = 7; x < 17; ++x) alpha[6 * kW + x] = static_cast<uint8_t>(20 * (x - 6));  // a soft edge
    Plane curve(256);
    // The curve rises to 255 at level 128 and falls again to 192 at level 255. As it is neither
    // the identity nor symmetric, applying it before the inversion or the blur would give other
    // levels.
    for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>(k < 128 ? 2 * k : 255 - (k - 128) / 2);
    const Plane dilated = DiscFilter(alpha, kW, kH, 3, true), eroded = DiscFilter(alpha, kW, kH, 3, false);
    auto soften = [&](Plane p) {
        EXPECT_EQ(ExpBlur(p.data(), p.data(), kW, kH, kW, 4), 0);
        return p;
    };
    auto contour = [&](Plane p) {
        for (auto& v : p) v = curve[v];
        return p;
    };
    // The inside stroke blurs before it inverts.
    const struct { int position; Plane expected; } cases[] = {
        {VX_STROKE_OUTSIDE, contour(soften(Minus(dilated, alpha)))},
        {VX_STROKE_INSIDE, contour(Inverted(soften(eroded)))},
        {VX_STROKE_CENTER, contour(soften(Minus(dilated, eroded)))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildStroke(c.position, alpha, 3, 4, 0, 0, curve), c.expected) << c.position;
        for (int noise : {1, 45, 100}) {
            // Noise comes last, so the model is applied to the mask that has already been through
            // the contour.
            Plane expected = c.expected;
            std::srand(2024);
            reference::ModelNoise(expected, kW, kH, NoiseAmplitude(noise));
            std::srand(2024);
            EXPECT_EQ(BuildStroke(c.position, alpha, 3, 4, 0, noise, curve), expected) << c.position << " " << noise;
        }
        std::srand(8);
        // Noise above 100 percent acts as 100, so with equal seeds both masks match byte for byte.
        const Plane loud = BuildStroke(c.position, alpha, 3, 4, 0, 500, curve);
        std::srand(8);
        EXPECT_EQ(loud, BuildStroke(c.position, alpha, 3, 4, 0, 100, curve));  // clamped
    }
}

TEST(Stroke, OutsideStrokeColoursTheBandOverATransparentImage) {
    const Plane alpha = Square(), curve = IdentityCurve();
    Plane src(kStride * kH, 0);
    for (int y = 6; y < 16; ++y)
        for (int x = 7; x < 17; ++x) {
            src[y * kStride + 4 * x] = static_cast<uint8_t>(x * 11);
            src[y * kStride + 4 * x + 3] = 255;
        }
    const Plane band = Minus(DiscFilter(alpha, kW, kH, 3, true), alpha);
    // Opacity 150 must give the same pixels as 100.
    for (int opacity : {100, 150}) {
        Plane dest(src.size());
        ASSERT_EQ(VX_Stroke(src.data(), dest.data(), alpha.data(), kW, kH, kStride, 0, opacity, 40, 50, 60, 3,
                            VX_STROKE_OUTSIDE, 0, 0, 0, curve.data()),
                  0);
        for (int i = 0; i < kW * kH; ++i) {
            const uint8_t* d = &dest[4 * i];
            // Square and band hold only 0 and 255 and Soften is 0, so a pixel is either fully
            // stroked or untouched. The band lies over transparent source pixels, which become
            // opaque, and the colour arguments land in bytes 0, 1 and 2 in the order given.
            if (band[i]) {
                EXPECT_EQ(d[0], 40);
                EXPECT_EQ(d[1], 50);
                EXPECT_EQ(d[2], 60);
                EXPECT_EQ(d[3], 255);
            } else {
                EXPECT_TRUE(std::equal(d, d + 4, &src[4 * i])) << i;
            }
        }
    }
}

TEST(Stroke, InsideStrokePaintsTheInnerBorderOnly) {
    const Plane alpha = Square(), curve = IdentityCurve();
    const Plane src = OpaqueImage(kW, kH, kStride);
    for (int invert : {0, 1}) {
        Plane dest(src.size());
        ASSERT_EQ(VX_Stroke(src.data(), dest.data(), alpha.data(), kW, kH, kStride, 0, 100, 40, 50, 60, 3,
                            VX_STROKE_INSIDE, 0, invert, 0, curve.data()),
                  0);
        const Plane eroded = DiscFilter(alpha, kW, kH, 3, false);
        // Although the plain inside mask is also 255 outside the square, only the ring within the
        // shape is painted. The inverted stroke paints the eroded core instead: size 3 leaves
        // columns 10 to 13 and rows 9 to 12.
        Plane expected = invert ? eroded : Minus(alpha, eroded);
        // Reduced to 0 and 1 to compare with the map of painted pixels.
        for (auto& v : expected) v = v ? 1 : 0;
        EXPECT_EQ(PaintedPixels(src, dest, kW, kH, kStride), expected) << invert;
    }
    // An empty shape leaves the image for every position.
    for (int position : {0, 1, 2}) {
        Plane dest(src.size());
        ASSERT_EQ(VX_Stroke(src.data(), dest.data(), Plane(kW * kH, 0).data(), kW, kH, kStride, 0, 100, 40, 50, 60,
                            3, position, 2, 0, 0, curve.data()),
                  0);
        EXPECT_EQ(dest, src) << position;
    }
}

// A stroke as wide as the largest Size on a one-pixel line, both ways round:
// the scratch stays a few planes' worth instead of a padded copy 500 levels
// wide, and the line still gets its band.
TEST(Stroke, ThinImagesKeepScratchNearThePlane) {
    constexpr int kLong = 60000;
    for (auto [w, h] : {std::pair{1, kLong}, std::pair{kLong, 1}}) {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        Plane alpha(n, 0);
        // A run of 200 pixels, n / 2 - 100 to n / 2 + 99, that leaves room for a reach of 250 on
        // both sides.
        for (std::size_t i = n / 2 - 100; i < n / 2 + 100; ++i) alpha[i] = 255;
        const Plane src(4 * n, 0), curve = IdentityCurve();
        for (int position : {VX_STROKE_OUTSIDE, VX_STROKE_INSIDE, VX_STROKE_CENTER}) {
            Plane dest(4 * n, 0);
            tessary::testing::ResetPeakBytes();
            ASSERT_EQ(VX_Stroke(src.data(), dest.data(), alpha.data(), w, h, 4 * w, 0, 100, 0, 0, 255, 250, position,
                                0, 0, 0, curve.data()),
                      VX_STATUS_OK);
            // Live bytes are subtracted so that blocks still held after the call do not count as
            // scratch. The limit is 665536 bytes for 60000 pixels, whereas a copy padded by 250 on
            // every side would take 501 x 60500, about 30 million.
            EXPECT_LE(tessary::testing::PeakBytes() - tessary::testing::LiveBytes(), 10 * n + 65536)
                << w << "x" << h << " position " << position;
            // Outside and centre reach 250 levels past the run; inside stays in it.
            const std::size_t probe = position == VX_STROKE_INSIDE ? n / 2 + 99 : n / 2 + 349;
            // Byte 2 carries the only nonzero colour argument. The run ends at n / 2 + 99, so n /
            // 2 + 349 is the last pixel a reach of 250 paints, and n / 2 + 351 has to stay
            // transparent.
            EXPECT_EQ(dest[4 * probe + 2], 255) << w << "x" << h << " position " << position;
            EXPECT_EQ(dest[4 * (n / 2 + 351) + 3], 0) << w << "x" << h << " position " << position;
        }
    }
}
