/*
 * Checks the pieces that turn a mask into bevel heights: the chamfer distance to the background,
 * the 16-bit divider, the scaling of distances to bytes, and the whole build with its one-pixel
 * frame. Results are held against worked numbers, plain arithmetic or the models in the reference
 * namespace, often once per group form, since the forms must give identical values. Helpers fill
 * outputs with a marker first, so an element left unwritten shows as a mismatch. The group form
 * cap is shared state: a test that lowers it has to raise it again before an assertion can end the
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <queue>
#include <random>
#include <vector>

#include "alloc.h"
#include "bevel/chamfer_distance.h"
#include "bevel/height_map.h"
#include "mask/blur.h"
#include "reference/height_model.h"
#include "test_support.h"

using namespace tessary;

namespace {

using Bytes = std::vector<uint8_t>;
using Values = std::vector<uint16_t>;
using namespace reference;

// Random shape inside a background frame; Density in percent.
Bytes FramedShape(int Width, int Height, int Density, std::mt19937& Rng) {
    // The mask starts as background and the loops visit the interior alone, so the outermost rows
    // and columns stay 0. With a Width or Height of 2 or less there is no interior and the result
    // is all background. Density 100 fills the interior, because Rng() % 100 is at most 99.
    Bytes mask(static_cast<std::size_t>(Width) * Height, 0);
    for (int y = 1; y + 1 < Height; ++y)
        for (int x = 1; x + 1 < Width; ++x)
            mask[y * Width + x] = static_cast<int>(Rng() % 100) < Density ? 255 : 0;
    return mask;
}

Values Chamfer(GroupForm Form, const Bytes& Mask, int Width, int Height) {
    // 0xBEEF is 48879, above the far value 16352, so an element the pass skipped cannot be taken
    // for a distance.
    Values out(Mask.size(), 0xBEEF);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns one.
    EXPECT_EQ(ChamferDistanceIn(Form, Mask.data(), out.data(), Width, Height, Width), VX_STATUS_OK);
    return out;
}

}  // namespace

TEST(ChamferDistance, WorkedExamples) {
    Bytes centre(25, 0);
    // Index 12 is column 2 of row 2 (2 x 5 + 2). Its edge neighbours are background, so the
    // shortest way out is one edge step, 32.
    centre[12] = 255;
    Values expected(25, 0);
    expected[12] = 32;
    EXPECT_EQ(Chamfer(GroupForm::Sse2, centre, 5, 5), expected);
    EXPECT_EQ(Chamfer(GroupForm::Scalar, centre, 5, 5), expected);

    Bytes block(25, 0);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) block[y * 5 + x] = 255;
    // The eight outer pixels of the block touch background across an edge and get 32. The middle
    // one needs two edge steps, 64.
    Values blockExpected(25, 0);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) blockExpected[y * 5 + x] = (x == 2 && y == 2) ? 64 : 32;
    EXPECT_EQ(Chamfer(GroupForm::Sse2, block, 5, 5), blockExpected);
    EXPECT_EQ(Chamfer(GroupForm::Scalar, block, 5, 5), blockExpected);
}

TEST(ChamferDistance, MatchesTheShortestChainOfSteps) {
    std::mt19937 rng(7);
    // Widths 1 and 2 and height 1 have no interior, so their distances must all be 0. The others
    // fall on and around multiples of 8, which leaves remainders of different lengths after whole
    // groups.
    for (int width : {1, 2, 3, 5, 8, 9, 10, 16, 17, 23, 26, 40, 57}) {
        for (int height : {1, 3, 6, 19}) {
            for (int density : {60, 90, 100}) {
                const Bytes mask = FramedShape(width, height, density, rng);
                const Values expected = ShortestChains(mask, width, height);
                for (GroupForm form : kGroupForms) {
                    if (!ProcessorRuns(form)) continue;
                    ASSERT_EQ(Chamfer(form, mask, width, height), expected)
                        << width << "x" << height << " form " << static_cast<int>(form);
                }
            }
        }
    }
}

TEST(ChamferDistance, PixelsBeyond511StepsGetTheFarValue) {
    // In a framed square the nearest background lies straight out, k edge
    // steps away: 32 k up to 511 steps, the far value 16352 from there on.
    const int side = 1030;
    Bytes mask(side * side, 255);
    for (int i = 0; i < side; ++i) mask[i] = mask[(side - 1) * side + i] = mask[i * side] = mask[i * side + side - 1] = 0;
    for (GroupForm form : kGroupForms) {
        if (!ProcessorRuns(form)) continue;
        const Values d = Chamfer(form, mask, side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // k is 0 on the border and at most 514 in the middle of a side of 1030. So k = 511
                // gives 32 x 511 = 16352 by the formula, while 512 to 514 would give 16384 and
                // more and must be held at 16352.
                const int k = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
                ASSERT_EQ(d[y * side + x], std::min(32 * k, 16352)) << x << "," << y;
            }
    }
}

TEST(ChamferDistance, ReadsRowsStrideApart) {
    std::mt19937 rng(11);
    // 20 / 13 is 1 in integers, so this stride is accepted. A stride of twice the width is
    // refused, as the next test shows.
    const int width = 13, height = 9, stride = 20;
    const Bytes packed = FramedShape(width, height, 85, rng);
    Bytes strided(stride * height, 77);  // the bytes beyond each row are not binary
    for (int y = 0; y < height; ++y) std::memcpy(&strided[y * stride], &packed[y * width], width);
    // The output takes no stride: distances are packed width after width, which is why they
    // compare directly with the model run on the packed mask.
    Values out(packed.size());
    ASSERT_EQ(ChamferDistance(strided.data(), out.data(), width, height, stride), VX_STATUS_OK);
    EXPECT_EQ(out, ShortestChains(packed, width, height));
}

TEST(ChamferDistance, RefusalsInOrderLeaveDestUntouched) {
    Bytes mask(16, 255);
    Values dest(16, 0xABCD);
    const Values before = dest;
    // The first row has both a null source and a width of 0 and expects the null status, so
    // pointers must be examined before sizes.
    const struct { const uint8_t* src; uint16_t* dst; int w, h, stride; VX_Status status; } cases[] = {
        {nullptr, dest.data(), 0, 4, 4, VX_STATUS_NULL_REFERENCE},
        {mask.data(), nullptr, 4, 4, 4, VX_STATUS_NULL_REFERENCE},
        {mask.data(), dest.data(), 0, 4, 4, VX_STATUS_INVALID_PARAMETER},
        {mask.data(), dest.data(), 4, 0, 4, VX_STATUS_INVALID_PARAMETER},
        {mask.data(), dest.data(), 2, 4, 4, VX_STATUS_INVALID_PARAMETER},  // Stride of 2 x Width
        {mask.data(), dest.data(), 4, 4, 3, VX_STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChamferDistance(c.src, c.dst, c.w, c.h, c.stride), c.status) << c.w << " " << c.stride;
        EXPECT_EQ(dest, before);
    }
    // One level other than 0 and 255 refuses the whole mask. That has to be found before the first
    // write, since dest must keep its values.
    mask[5] = 128;
    EXPECT_EQ(ChamferDistance(mask.data(), dest.data(), 4, 4, 4), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(dest, before);
    // The mask has to be binary again, or the call would be refused whatever the allocations did.
    mask[5] = 255;
    test::SweepAllocationFailures(
        [&] {
            // Reset inside the call, so that the comparison after a failure sees what that run
            // wrote and nothing from an earlier one.
            dest = before;
            return ChamferDistance(mask.data(), dest.data(), 4, 4, 4);
        },
                                  [&] { EXPECT_EQ(dest, before); });
}

TEST(IsBinaryMask, OnlyZeroAnd255) {
    Bytes mask = {0, 255, 7, 255, 0, 9};  // 2 x 2 with Stride 3: the third byte of each row is ignored
    EXPECT_TRUE(IsBinaryMask(mask.data(), 2, 2, 3));
    // Index 3 is the first pixel of the second row, so the check must step by Stride and not stop
    // after one row.
    mask[3] = 1;
    EXPECT_FALSE(IsBinaryMask(mask.data(), 2, 2, 3));
    mask[3] = 254;
    EXPECT_FALSE(IsBinaryMask(mask.data(), 2, 2, 3));
    mask[3] = 255;
    EXPECT_TRUE(IsBinaryMask(mask.data(), 2, 2, 3));
    // Bad arguments answer false here, as there is no status to return. The last case has 4 / 2 =
    // 2, a stride of two bytes per pixel.
    EXPECT_FALSE(IsBinaryMask(nullptr, 2, 2, 3));
    EXPECT_FALSE(IsBinaryMask(mask.data(), 0, 2, 3));
    EXPECT_FALSE(IsBinaryMask(mask.data(), 2, 0, 3));
    EXPECT_FALSE(IsBinaryMask(mask.data(), 2, 2, 4));
}

TEST(MakeDivider16, KnownDividers) {
    // Divider 0 gives zero fields and no failure. The low 16 bits of 0x10003 are 3, so its row
    // repeats that of 3.
    const struct { uint32_t d; uint16_t m; uint32_t s1, s2; } cases[] = {
        {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 21846, 1, 1}, {4, 1, 1, 1}, {255, 258, 1, 7},
        {0x10003, 21846, 1, 1},  // only the low 16 bits count
    };
    for (const auto& c : cases) {
        const Divider16 div = MakeDivider16(c.d);
        EXPECT_EQ(div.Multiplier, c.m) << c.d;
        EXPECT_EQ(div.Shift1, c.s1) << c.d;
        EXPECT_EQ(div.Shift2, c.s2) << c.d;
    }
    // The largest divider at its only step: 65535 / 65535 is 1 and one less gives 0.
    EXPECT_EQ(Divide16(MakeDivider16(65535), 65535), 1);
    EXPECT_EQ(Divide16(MakeDivider16(65535), 65534), 0);
}

TEST(MakeDivider16, DividesExactly) {
    std::mt19937 rng(3);
    // The full grid is over four billion pairs, so it is covered in two cuts: about 300 dividers
    // against each numerator, then each divider against about 300 numerators. Random dividers
    // start at 1, as n / 0 is undefined in the expected value.
    std::vector<uint32_t> divisors = {1, 2, 3, 4, 5, 7, 255, 256, 257, 32767, 32768, 32769, 65534, 65535};
    while (divisors.size() < 300) divisors.push_back(1 + rng() % 65535);
    for (uint32_t d : divisors) {
        const Divider16 div = MakeDivider16(d);
        for (uint32_t n = 0; n <= 65535; ++n)
            ASSERT_EQ(Divide16(div, static_cast<uint16_t>(n)), n / d) << n << " / " << d;
    }
    std::vector<uint32_t> numerators = {0, 1, 2, 254, 255, 65152, 65534, 65535};
    while (numerators.size() < 300) numerators.push_back(rng() % 65536);
    for (uint32_t d = 1; d <= 65535; ++d) {
        const Divider16 div = MakeDivider16(d);
        for (uint32_t n : numerators) ASSERT_EQ(Divide16(div, static_cast<uint16_t>(n)), n / d) << n << " / " << d;
    }
}

TEST(BevelHeightMap, EveryDistanceRoundsHalfToEvenAtEverySize) {
    // Distances 0 .. 16384 in one row (groups and a tail), against the
    // quotient 8 x D / Size rounded in double, limited to 255.
    Values d(16385 + 5);
    // The last six entries repeat 16384, so the row does not end on a multiple of eight.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint16_t>(std::min<std::size_t>(i, 16384));
    for (int size = 1; size <= 250; ++size) {
        Bytes expected(d.size());
        int farthest = 0;
        for (std::size_t i = 0; i < d.size(); ++i) {
            // nearbyint follows the current rounding mode, by default to nearest with ties to
            // even. At size 16 a distance of 45 gives 22.5 and so 22, while 135 gives 67.5 and so
            // 68.
            expected[i] = static_cast<uint8_t>(std::min(std::nearbyint(8.0 * d[i] / size), 255.0));
            // The returned value is the largest distance after a limit of 32 x size, where the
            // quotient reaches 256 and the height is full. At size 250 that is 8000, still within
            // the distances of the row.
            farthest = std::max(farthest, std::min<int>(d[i], 32 * size));
        }
        for (GroupForm form : kGroupForms) {
            Bytes out(d.size(), 0xEE);
            ASSERT_EQ(ScaleDistances(form, d.data(), out.data(), d.size(), HeightScale(size)), farthest) << size;
            ASSERT_EQ(out, expected) << "size " << size << " form " << static_cast<int>(form);
        }
    }
}

namespace {

Bytes Heights(GroupForm Form, const Bytes& Alpha, int Width, int Height, int Size) {
    // The plane is two wider and two taller than the mask: one pixel of frame on each side.
    test::GuardedBuffer plane(static_cast<std::size_t>(Width + 2) * (Height + 2));
    std::memset(plane.data(), 0xEE, plane.size());
    test::GuardedBuffer alpha(Alpha.size());
    alpha.assign(Alpha);
    EXPECT_EQ(BuildBevelHeightMapIn(Form, alpha.data(), Width, Height, Size, plane.data()), VX_STATUS_OK);
    return plane.copy();
}

// Random blobs with soft edges: rectangles of random levels over 0, with
// scattered holes or solid (broad insides far beyond the slope).
Bytes Blobs(int Width, int Height, std::mt19937& Rng, bool Holes = true) {
    Bytes alpha(static_cast<std::size_t>(Width) * Height, 0);
    for (int k = 0; k < 4; ++k) {
        const int x0 = Rng() % Width, y0 = Rng() % Height;
        // The added 1 gives each rectangle at least one column and one row, and the minimum keeps
        // it inside the mask.
        const int x1 = std::min<int>(Width, x0 + 1 + Rng() % Width), y1 = std::min<int>(Height, y0 + 1 + Rng() % Height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) alpha[y * Width + x] = static_cast<uint8_t>(1 + Rng() % 255);
    }
    // With Holes false the test stops before Rng() is called, so solid blobs also leave the
    // generator in a different state.
    for (auto& a : alpha)
        if (Holes && Rng() % 16 == 0) a = 0;
    return alpha;
}

}  // namespace

TEST(BevelHeightMap, FollowsTheModel) {
    std::mt19937 rng(5);
    for (int width : {1, 7, 14, 30, 45, 100}) {
        for (int height : {1, 5, 33, 70}) {
            for (int size : {1, 2, 3, 5, 10, 16, 32, 250}) {
                // Even sizes get scattered holes, odd ones solid blobs.
                const Bytes alpha = Blobs(width, height, rng, size % 2 == 0);
                const Bytes expected = ModelHeights(alpha, width, height, size);
                ASSERT_EQ(Heights(GroupForm::Sse2, alpha, width, height, size), expected)
                    << width << "x" << height << " size " << size;
                ASSERT_EQ(Heights(GroupForm::Scalar, alpha, width, height, size), expected)
                    << width << "x" << height << " size " << size;
                // The rows of the distance passes in SSE2 where the processor would run AVX2.
                tessary::testing::CapGroupForm(GroupForm::Sse2);
                const Bytes sse2Rows = Heights(GroupForm::Sse2, alpha, width, height, size);
                // The cap is raised before the assertion, because ASSERT_EQ returns on a mismatch
                // and would leave later tests running with the lower cap.
                tessary::testing::CapGroupForm(GroupForm::Avx2);
                ASSERT_EQ(sse2Rows, expected) << width << "x" << height << " size " << size;
            }
        }
    }
}

TEST(BevelHeightMap, HalfwayHeightsOfSize16GoToEven) {
    // A disc wide enough to reach the full height, so nothing is stretched;
    // its rim takes diagonal steps, and odd distances give quotients ending
    // in .5 (45 -> 22, 135 -> 68).
    const int side = 60;
    Bytes alpha(side * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (std::hypot(x - 29.5, y - 29.5) < 28.0) alpha[y * side + x] = 255;
    // The middle of the disc lies more than 16 edge steps from the background. There 8 x 512 / 16
    // = 256 is limited to 255.
    const Bytes expected = ModelHeights(alpha, side, side, 16);
    EXPECT_EQ(Heights(GroupForm::Sse2, alpha, side, side, 16), expected);
    EXPECT_EQ(Heights(GroupForm::Scalar, alpha, side, side, 16), expected);
}

TEST(BevelHeightMap, EdgeCases) {
    // No shape: zero everywhere.
    const Bytes zeros(6 * 4, 0);
    EXPECT_EQ(Heights(kGroupForm, zeros, 6, 4, 10), Bytes(8 * 6, 0));
    // Any non-zero byte is shape.
    EXPECT_EQ(Heights(kGroupForm, Bytes(20 * 9, 1), 20, 9, 3), Heights(kGroupForm, Bytes(20 * 9, 255), 20, 9, 3));
    // One pixel: distance 32 gives 26 at Size 10, stretched to 255 in a frame of 0.
    Bytes framed(9, 0);
    // The single pixel sits in the middle of its 3 x 3 plane. The blur that follows makes this the
    // expected result, so the build has to smooth after stretching.
    framed[4] = 255;
    ASSERT_EQ(ExpBlur(framed.data(), framed.data(), 3, 3, 3, 1), VX_STATUS_OK);
    EXPECT_EQ(Heights(kGroupForm, Bytes{7}, 1, 1, 10), framed);
    // At Size 1 the same distance gives 8 x 32 / 1 = 256, limited to 255, so the plane matches
    // without any stretching.
    EXPECT_EQ(Heights(kGroupForm, Bytes{7}, 1, 1, 1), framed);
}

TEST(BevelHeightMap, RefusesNullPlanesAndEmptySizes) {
    Bytes alpha(4, 255), plane(16, 0xEE);
    // A width of 0 comes with the null mask here and the null status wins.
    EXPECT_EQ(BuildBevelHeightMap(nullptr, 0, 2, 5, plane.data()), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(BuildBevelHeightMap(alpha.data(), 2, 2, 5, nullptr), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(BuildBevelHeightMap(alpha.data(), 0, 2, 5, plane.data()), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(BuildBevelHeightMap(alpha.data(), 2, -1, 5, plane.data()), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(plane, Bytes(16, 0xEE));
}

TEST(BevelHeightMap, FreesScratchWhenAllocationFails) {
    const int width = 19, height = 11;
    const Bytes alpha(width * height, 200);
    Bytes plane((width + 2) * (height + 2));
    // No second callback is passed: the test makes no statement about what the plane holds after a
    // failed call.
    test::SweepAllocationFailures([&] { return BuildBevelHeightMap(alpha.data(), width, height, 4, plane.data()); });
}
