/*
 * Tests the single steps that effect masks are made of: turning a light angle into an offset,
 * reading a mask through that offset, adding noise, combining byte planes and mapping levels
 * through a contour. Expected results come from tables of values, plain per-pixel loops or a
 * reference model of the noise. Where SSE2 is present, its 16-byte kernels are also run against
 * the scalar ones on random input. Noise draws from std::rand, so the same seed is set before the
 * tested code and before the model. The last test runs whole mask builders and bends one contour
 * entry at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "effect_test_util.h"
#include "effects/effect_masks.h"
#include "effects/noise.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"
#include "test_support.h"

using namespace tessary;
using namespace tessary::effects_test;

// The expected values fit adding 0.5 and then truncating toward zero. At 45 degrees and distance 5
// both components have size 3.54: the positive one goes to 4.04 and then 4, the negative one to
// -3.04 and then -3. At 180 degrees and distance 1, -1 goes to -0.5 and then 0, so the copy does
// not move.
TEST(LightOffset, NegativeComponentsComeOutOneShort) {
    const struct { float angle; int distance, dx, dy; } cases[] = {
        {0, 5, 5, 0},  {180, 5, -4, 0}, {90, 5, 0, -4}, {270, 5, 0, 5}, {45, 5, 4, -3},
        {90, 1, 0, 0}, {0, 1, 1, 0},    {270, 1, 0, 1}, {180, 1, 0, 0}, {0, 0, 0, 0},
        {360, 7, 7, 0}, {-90, 3, 0, 3},
    };
    for (auto c : cases) {
        const MaskOffset o = LightOffset(c.angle, c.distance);
        EXPECT_EQ(o.dx, c.dx) << c.angle << " " << c.distance;
        EXPECT_EQ(o.dy, c.dy) << c.angle << " " << c.distance;
    }
}

TEST(LightOffset, AnAngleThatIsNotANumberMovesTheCopyOutOfThePlane) {
    const int width = 6, height = 4;
    const Plane alpha(width * height, 255);
    for (float angle : {std::nanf(""), INFINITY, -INFINITY}) {
        const MaskOffset o = LightOffset(angle, 5);
        for (int sign : {1, -1}) {  // the gloss also takes the negated offset
            // 0xEE is neither the source level nor the expected 0, so a pixel left unwritten fails
            // the comparison.
            Plane out(alpha.size(), 0xEE);
            OffsetMask(alpha.data(), out.data(), width, height, sign * o.dx, sign * o.dy);
            EXPECT_EQ(out, Plane(alpha.size(), 0)) << angle;
        }
    }
}

TEST(OffsetMask, MatchesShiftedReadsForEveryOffset) {
    const int width = 9, height = 7;
    const Plane alpha = test::RandomBytes(width * height, 4);
    // Shifts of 7 rows or 9 columns already leave no overlap. Going one further covers the case
    // where a copy length taken as width minus shift would be negative, 9 - 10 = -1.
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            test::GuardedBuffer out(width * height);
            std::memset(out.data(), 0xEE, out.size());
            OffsetMask(alpha.data(), out.data(), width, height, dx, dy);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The offset is added to the reading position, so dx = 3 brings source column
                    // 5 to column 2: the content moves against the offset. Reads past a border
                    // give 0 and neither clamp nor wrap.
                    const int sx = x + dx, sy = y + dy;
                    const int expected =
                        (sx >= 0 && sx < width && sy >= 0 && sy < height) ? alpha[sy * width + sx] : 0;
                    ASSERT_EQ(out[y * width + x], expected) << dx << "," << dy << " at " << x << "," << y;
                }
        }
}

TEST(ApplyNoise, AmplitudeFromPercent) {
    // The amplitude grows by about 2.55 per percent and is cut to an integer, 51 giving 130 from
    // 130.05, yet 100 percent gives 254 and not 255.
    const struct { int noise, n; } cases[] = {{0, 0}, {1, 2}, {50, 127}, {51, 130}, {100, 254}};
    for (auto c : cases) EXPECT_EQ(NoiseAmplitude(c.noise), c.n) << c.noise;
}

TEST(ApplyNoise, FollowsTheDrawOrderForEveryWidthResidue) {
    for (int width = 1; width <= 50; ++width) {  // every residue of 16, with 0 to 3 whole groups
        for (int n : {2, 127, 254}) {
            const int height = 6;
            Plane mask = test::RandomBytes(width * height, width + n);
            // Level 0 has to come through the noise unchanged, and random bytes alone might not
            // contain it at small widths.
            for (int i = 0; i < width * height; i += 5) mask[i] = 0;
            Plane expected = mask;
            // 4 * width bytes hold two int16_t entries per column.
            test::GuardedBuffer table(4 * width);
            test::GuardedBuffer plane(mask.size());
            plane.assign(mask);
            std::srand(1234);
            ApplyNoise(RunGroupForm(), plane.data(), width, height, n, reinterpret_cast<int16_t*>(table.data()));
            // The next value after each run shows how far the sequence has advanced. One draw too
            // many or too few would shift the noise of whatever is drawn afterwards, even if this
            // plane matched.
            const int after = std::rand();
            std::srand(1234);
            reference::ModelNoise(expected, width, height, n);
            ASSERT_EQ(plane.copy(), expected) << "width " << width << " n " << n;
            EXPECT_EQ(std::rand(), after) << "2 x Width + Height draws";
            for (int i = 0; i < width * height; i += 5) EXPECT_EQ(plane[i], 0) << "level 0 changed";
        }
    }
}

#if TESSARY_HAVE_SSE2
TEST(ApplyNoise, GroupKernelsAgree) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 20000; ++trial) {
        uint8_t a[16], b[16];
        int16_t v[16];
        // n spans 0 to 254, the range NoiseAmplitude yields for 0 to 100 percent, and each v lies
        // in -n to n. With n = 0 the modulus is 1, so v is 0.
        const int n = static_cast<int>(rng() % 255);
        for (int i = 0; i < 16; ++i) {
            a[i] = b[i] = static_cast<uint8_t>(rng());
            v[i] = static_cast<int16_t>(static_cast<int>(rng() % (2 * n + 1)) - n);
        }
        NoiseGroupSse2(a, v);
        NoiseGroupScalar(b, v);
        ASSERT_EQ(std::memcmp(a, b, 16), 0) << "trial " << trial;
    }
}
#endif  // TESSARY_HAVE_SSE2

TEST(PlaneOps, GroupKernelsAgreeAndPassesCoverTheTail) {
#if TESSARY_HAVE_SSE2
    std::mt19937 rng(2);
    for (PlaneOp op : {PlaneOp::Invert, PlaneOp::Xor, PlaneOp::Subtract}) {
        for (int trial = 0; trial < 2000; ++trial) {
            uint8_t a[16], b[16], sse[16], scalar[16];
            for (int i = 0; i < 16; ++i) {
                a[i] = static_cast<uint8_t>(rng());
                b[i] = static_cast<uint8_t>(rng());
            }
            PlaneGroupSse2(op, a, b, sse);
            PlaneGroupScalar(op, a, b, scalar);
            ASSERT_EQ(std::memcmp(sse, scalar, 16), 0);
        }
    }
#endif
    // These counts give a tail alone, one group alone, and groups followed by a tail: 40 is two
    // groups of 16 and 8 bytes over.
    for (std::size_t count : {1u, 15u, 16u, 17u, 40u}) {
        const Plane a = test::RandomBytes(count, 1), b = test::RandomBytes(count, 2);
        test::GuardedBuffer inv(count), x(count), sub(count);
        inv.assign(a);
        InvertPlane(RunGroupForm(), inv.data(), count);
        XorPlanes(RunGroupForm(), a.data(), b.data(), x.data(), count);
        SubtractPlanes(RunGroupForm(), a.data(), b.data(), sub.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(inv[i], 255 - a[i]);
            EXPECT_EQ(x[i], a[i] ^ b[i]);
            // Subtraction stops at 0 instead of wrapping: 10 - 20 gives 0, not 246.
            EXPECT_EQ(sub[i], a[i] > b[i] ? a[i] - b[i] : 0);
        }
    }
}

// A contour equal to the identity but at one entry maps the levels at that
// entry, and only those, in every mask builder: no entry of the table,
// the last included, may be taken for the identity's.
TEST(ApplyContour, ATableOffTheIdentityAtOneEntryMapsThatEntry) {
    constexpr int w = 41, h = 33;
    Plane shape = RectMask(w, h, 6, 5, 34, 28);
    for (int x = 6; x < 34; ++x) shape[4 * w + x] = static_cast<uint8_t>(x * 7);  // a soft top edge
    using Builder = std::function<VX_Status(const Plane&, uint8_t*)>;
    const struct {
        const char* name;
        Builder build;
    } builders[] = {
        {"drop shadow", [&](const Plane& c, uint8_t* m) { return BuildDropShadowMask(RunGroupForm(), shape.data(), m, w, h, 30.0f, 3, 100, 4, 0, c.data()); }},
        {"inner shadow", [&](const Plane& c, uint8_t* m) { return BuildInnerShadowMask(RunGroupForm(), shape.data(), m, w, h, 120.0f, 4, 100, 4, 0, c.data()); }},
        {"gloss", [&](const Plane& c, uint8_t* m) { return BuildGlossMask(RunGroupForm(), shape.data(), m, w, h, 60.0f, 5, 0, 0, c.data()); }},
        {"outside stroke", [&](const Plane& c, uint8_t* m) { return BuildOutsideStrokeMask(RunGroupForm(), shape.data(), m, w, h, 3, 0, 0, c.data()); }},
        {"inside stroke", [&](const Plane& c, uint8_t* m) { return BuildInsideStrokeMask(RunGroupForm(), shape.data(), m, w, h, 3, 0, 0, 0, c.data()); }},
        {"centre stroke", [&](const Plane& c, uint8_t* m) { return BuildCenterStrokeMask(RunGroupForm(), shape.data(), m, w, h, 4, 0, 0, c.data()); }},
    };
    for (const auto& b : builders) {
        Plane plain(shape.size());
        ASSERT_EQ(b.build(IdentityCurve(), plain.data()), VX_STATUS_OK) << b.name;
        for (const int entry : {0, 1, 127, 254, 255}) {
            Plane curve = IdentityCurve();
            // Each replacement differs from its entry, so a skipped lookup shows: 0 and 1 become
            // 255, 127 becomes 192, 254 becomes 128 and 255 becomes 77.
            curve[entry] = static_cast<uint8_t>(entry == 255 ? 77 : 255 - entry / 2);
            Plane expected = plain, bent(shape.size());
            int hits = 0;
            // With noise at 0 the contour is the last step to change levels, so the identity
            // result holds the levels that go into the table, and replacing one of them there
            // gives the full expected mask.
            for (uint8_t& v : expected) {
                if (v != entry) continue;
                v = curve[entry];
                ++hits;
            }
            ASSERT_EQ(b.build(curve, bent.data()), VX_STATUS_OK) << b.name;
            EXPECT_EQ(bent, expected) << b.name << ", entry " << entry;
            // Only 0 and 255 are required to occur in every builder's mask; for the other entries
            // a builder may have no pixel at that level.
            if (entry == 255 || entry == 0) {
                EXPECT_GT(hits, 0) << b.name << " has no level " << entry;
            }
        }
    }
}
