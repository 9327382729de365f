/*
 * Checks the shading stage, which turns a mask into a highlight, a shadow and a height plane under
 * a light made from two angles. The light is tested by itself, then the stage is compared with a
 * reference model, between group forms, and on shapes whose lit side is known. Most tests go
 * through one helper that marks the output planes, runs a chosen form and returns copies. The
 * group form cap is shared state, so the test that lowers it raises it again before comparing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "arithmetic.h"
#include "bevel/height_map.h"
#include "bevel/shade_bevel.h"
#include "mask/blur.h"
#include "reference/shade_model.h"
#include "test_support.h"

using namespace tessary;

namespace {

using Bytes = std::vector<uint8_t>;

using Planes = reference::ShadedPlanes;

Planes Shade(GroupForm Form, const Bytes& Alpha, int Width, int Height, int Size, int Soften, float Angle,
             float Altitude) {
    // The highlight and shadow planes are packed, Width x Height. The height plane carries a frame
    // of one pixel on each side, hence the 2 added to both dimensions.
    const std::size_t n = static_cast<std::size_t>(Width) * Height;
    test::GuardedBuffer hi(n), sh(n), hp(static_cast<std::size_t>(Width + 2) * (Height + 2));
    // The planes start at 0xEE, so a stage that relied on zeroed output, or left part of it
    // unwritten, would differ from the expected bytes.
    std::memset(hi.data(), 0xEE, n);
    std::memset(sh.data(), 0xEE, n);
    std::memset(hp.data(), 0xEE, hp.size());
    test::GuardedBuffer alpha(n);
    alpha.assign(Alpha);
    // A failure is recorded but does not stop the helper, which still has to return three planes.
    EXPECT_EQ(ShadeBevelIn(Form, alpha.data(), hi.data(), sh.data(), hp.data(), Width, Height, Size, Soften, Angle,
                           Altitude),
              VX_STATUS_OK);
    return {hi.copy(), sh.copy(), hp.copy()};
}

// x1 and y1 are exclusive: 4 to 44 covers columns 4 to 43.
Bytes Rectangle(int Width, int Height, int x0, int y0, int x1, int y1, uint8_t Level = 255) {
    Bytes alpha(static_cast<std::size_t>(Width) * Height, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) alpha[y * Width + x] = Level;
    return alpha;
}

// Soft discs and holes of random levels.
Bytes RandomShape(int Width, int Height, std::mt19937& Rng) {
    Bytes alpha(static_cast<std::size_t>(Width) * Height, 0);
    for (int k = 0; k < 5; ++k) {
        const float cx = static_cast<float>(Rng() % Width), cy = static_cast<float>(Rng() % Height);
        // The radius runs from 1 to Width / 2 + 2. Centres lie on whole pixels, so even the
        // smallest disc covers its own centre.
        const float r = 1.0f + static_cast<float>(Rng() % (Width / 2 + 2));
        // The fifth disc comes last and writes 0, which cuts it out of the four painted before. In
        // an earlier place it could be painted over.
        const bool hole = k == 4;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const float d = std::hypot(x - cx, y - cy);
                // Pixels within the last unit of the radius get 100, the rest 255. With r = 5, a
                // pixel at distance 4.5 is rim and one at 4 is full.
                if (d < r) alpha[y * Width + x] = hole ? 0 : static_cast<uint8_t>(d > r - 1 ? 100 : 255);
            }
    }
    return alpha;
}

}  // namespace

TEST(BevelLight, KnownLights) {
    const BevelLight flat = MakeBevelLight(0.0f, 0.0f);
    EXPECT_EQ(flat.Lx, 1.0f);
    EXPECT_EQ(flat.Ly, 0.0f);
    EXPECT_EQ(flat.Lz, 1.0f);
    const BevelLight top = MakeBevelLight(90.0f, 0.0f);  // from above: rows run downward
    // A right angle is not exact in float, so Lx is a tiny remainder and needs a tolerance.
    EXPECT_NEAR(top.Lx, 0.0f, 1e-7f);
    EXPECT_EQ(top.Ly, -1.0f);
    // Altitude 90: the elevation 1.5707963 leaves cos at about 7.5e-8 in every component.
    const BevelLight high = MakeBevelLight(30.0f, 90.0f);
    // The bounds are tight on purpose: the elevation is slightly below a right angle, so Lz must
    // be small but positive, not 0 and not negative.
    EXPECT_GT(high.Lz, 7.4e-8f);
    EXPECT_LT(high.Lz, 7.6e-8f);
    EXPECT_LT(std::fabs(high.Lx), high.Lz);
    EXPECT_LT(std::fabs(high.Ly), high.Lz);
    // Exact comparison is right here: settings that clamp or truncate to the same whole degrees
    // must give the same floats, not merely close ones.
    auto same = [](const BevelLight& a, const BevelLight& b) {
        return a.Lx == b.Lx && a.Ly == b.Ly && a.Lz == b.Lz;
    };
    // 120 clamps to 90, -5 to 0, and 45.9 loses its fraction, so each pair ends in the same
    // altitude.
    EXPECT_TRUE(same(MakeBevelLight(30.0f, 120.0f), high));
    EXPECT_TRUE(same(MakeBevelLight(30.0f, -5.0f), MakeBevelLight(30.0f, 0.0f)));
    EXPECT_TRUE(same(MakeBevelLight(30.0f, 45.9f), MakeBevelLight(30.0f, 45.0f)));
    const BevelLight below = MakeBevelLight(-90.0f, 0.0f);
    EXPECT_EQ(below.Ly, 1.0f);
    const BevelLight full = MakeBevelLight(360.0f, 0.0f);
    // A full turn comes back to the light of Angle 0 within rounding, as 2 pi has no exact float.
    EXPECT_NEAR(full.Lx, 1.0f, 1e-6f);
    EXPECT_NEAR(full.Ly, 0.0f, 1e-6f);
}

TEST(BevelLight, DegreesClampAndTruncate) {
    // Fractions are cut, not rounded: 89.99 gives 89. Infinities clamp like other large values,
    // but NaN does not land in 0 to 90 and gives INT32_MIN, which callers in either group form
    // must then treat alike.
    const struct { float in; int32_t out; } cases[] = {
        {-5.0f, 0}, {-0.5f, 0}, {0.0f, 0}, {45.9f, 45}, {89.99f, 89}, {90.0f, 90}, {90.5f, 90}, {500.0f, 90},
        {INFINITY, 90}, {-INFINITY, 0}, {std::nanf(""), INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ClampBevelDegrees(c.in), c.out) << c.in;
}

TEST(ShadeBevel, FollowsTheModel) {
    std::mt19937 rng(21);
    const struct { float angle, altitude; } lights[] = {{120, 30}, {0, 0}, {-45, 65}, {200, 10}};
    // Shading goes eight pixels at a time. Width 7 is less than one group, 8 exactly one and 9 one
    // pixel more. 23 and 87 leave seven over.
    for (int width : {7, 8, 9, 16, 23, 40, 87}) {
        for (int height : {1, 6, 31}) {
            for (int size : {1, 3, 7}) {
                for (int soften : {0, 4}) {
                    const auto& l = lights[rng() % 4];
                    const Bytes alpha = RandomShape(width, height, rng);
                    for (GroupForm form : {GroupForm::Sse2, GroupForm::Scalar}) {
                        const Planes got = Shade(form, alpha, width, height, size, soften, l.angle, l.altitude);
                        Bytes heights((width + 2) * (height + 2));
                        // The heights are built separately, without Soften, and must equal the
                        // returned plane. So Soften must not alter the height plane, even though
                        // the shading reads from it.
                        ASSERT_EQ(BuildBevelHeightMap(alpha.data(), width, height, size, heights.data()), VX_STATUS_OK);
                        ASSERT_EQ(got.height, heights);
                        // The model starts from heights already compared, so a mismatch in the
                        // planes below points to the lighting or the softening and not to the
                        // height map.
                        const Planes want =
                            reference::ModelShade(heights, width, height, soften, MakeBevelLight(l.angle, l.altitude));
                        ASSERT_EQ(got.highlight, want.highlight) << width << "x" << height << " size " << size;
                        ASSERT_EQ(got.shadow, want.shadow) << width << "x" << height << " size " << size;
                    }
                }
            }
        }
    }
}

TEST(ShadeBevel, SettingsClampSilently) {
    std::mt19937 rng(2);
    const int width = 20, height = 12;
    const Bytes alpha = RandomShape(width, height, rng);
    // Runs two settings that should end up alike and compares all three planes. Angle stays at 60,
    // since it is not one of the clamped settings.
    auto same = [&](int size, int soften, float altitude, int size2, int soften2, float altitude2) {
        const Planes a = Shade(kGroupForm, alpha, width, height, size, soften, 60.0f, altitude);
        const Planes b = Shade(kGroupForm, alpha, width, height, size2, soften2, 60.0f, altitude2);
        EXPECT_EQ(a.highlight, b.highlight) << size << " " << soften << " " << altitude;
        EXPECT_EQ(a.shadow, b.shadow) << size << " " << soften << " " << altitude;
        EXPECT_EQ(a.height, b.height) << size << " " << soften << " " << altitude;
    };
    // Together the pairs fix the limits: Size 1 to 250, Soften 0 to 90, Altitude 0 to 90 in whole
    // degrees.
    same(0, 0, 30, 1, 0, 30);
    same(-7, 0, 30, 1, 0, 30);
    same(1000, 0, 30, 250, 0, 30);
    same(4, -3, 30, 4, 0, 30);
    same(4, 500, 30, 4, 90, 30);
    same(4, 2, 120, 4, 2, 90);
    same(4, 2, -5, 4, 2, 0);
    same(4, 2, 45.9f, 4, 2, 45);
}

TEST(ShadeBevel, LightFromTheRightShadesTheLeftEdge) {
    // A wide bar lit from the right at the horizon: along its middle row the
    // left slope is in shadow and the right slope in highlight.
    const int width = 48, height = 24, size = 6;
    const Bytes alpha = Rectangle(width, height, 4, 4, 44, 20);
    for (GroupForm form : {GroupForm::Sse2, GroupForm::Scalar}) {
        const Planes p = Shade(form, alpha, width, height, size, 0, 0.0f, 0.0f);
        // Row 12 is at least eight edge steps from the top and bottom of the bar, past the slope
        // of 6. Only the left and right slopes therefore decide its shading.
        const int y = height / 2;
        // Five columns are compared, 4 to 8, leaving out the last step of the slope. The right
        // side mirrors them with 39 to 43.
        for (int x = 4; x < 4 + size - 1; ++x) {
            EXPECT_GT(p.shadow[y * width + x], p.highlight[y * width + x] + 20) << x;
        }
        for (int x = 44 - size + 1; x < 44; ++x) {
            EXPECT_GT(p.highlight[y * width + x], p.shadow[y * width + x] + 20) << x;
        }
    }
}

TEST(ShadeBevel, NothingLitWithoutShapeOrLight) {
    const int width = 21, height = 9;
    const Bytes none(width * height, 0);
    const Planes empty = Shade(kGroupForm, none, width, height, 5, 3, 120.0f, 30.0f);
    EXPECT_EQ(empty.highlight, none);
    EXPECT_EQ(empty.shadow, none);
    EXPECT_EQ(empty.height, Bytes((width + 2) * (height + 2), 0));
    std::mt19937 rng(9);
    const Bytes alpha = RandomShape(width, height, rng);
    for (GroupForm form : {GroupForm::Sse2, GroupForm::Scalar}) {
        // Altitude 90 leaves light components of about 7.5e-8, too small to reach a single level,
        // so both planes must be 0 although the shape has slopes.
        const Planes overhead = Shade(form, alpha, width, height, 5, 3, 120.0f, 90.0f);
        EXPECT_EQ(overhead.highlight, none);
        EXPECT_EQ(overhead.shadow, none);
    }
}

TEST(ShadeBevel, GroupFormsAgree) {
    std::mt19937 rng(13);
#if TESSARY_HAVE_SSE2
    // Each trial feeds three rows of heights to one group, which yields eight highlight and eight
    // shadow bytes.
    const std::size_t stride = 12;
    // The last three lights are extremes: an angle of many turns, a NaN angle and a NaN altitude.
    // The two forms have to agree on these as well, not only on sensible settings.
    const struct { float angle, altitude; } lights[] = {{0, 0}, {33, 17}, {-150, 80}, {1e6f, 5}, {NAN, 20}, {10, NAN}};
    for (int trial = 0; trial < 2000; ++trial) {
        // The trial number is the seed, so the number printed by a failing assertion is enough to
        // rebuild its rows.
        Bytes rows = test::RandomBytes(3 * stride, trial);
        if (trial % 3 == 0)
            for (auto& v : rows) v = v < 128 ? 0 : 255;  // steep steps, long gradients
        const auto& l = lights[trial % 6];
        const BevelLight light = MakeBevelLight(l.angle, l.altitude);
        uint8_t hiA[8], shA[8], hiB[8], shB[8];
        ShadeGroupSse2(rows.data(), stride, light, hiA, shA);
        ShadeGroupScalar(rows.data(), stride, light, hiB, shB);
        ASSERT_EQ(std::memcmp(hiA, hiB, 8), 0) << trial;
        ASSERT_EQ(std::memcmp(shA, shB, 8), 0) << trial;
    }
#endif
    // This part goes through the whole stage, so it also covers the ends of rows: 29 leaves five
    // pixels after three groups, while 8 and 64 leave none.
    for (int width : {8, 29, 64}) {
        const int height = 17;
        const Bytes alpha = RandomShape(width, height, rng);
        const Planes a = Shade(GroupForm::Sse2, alpha, width, height, 4, 2, 135.0f, 20.0f);
        const Planes b = Shade(GroupForm::Scalar, alpha, width, height, 4, 2, 135.0f, 20.0f);
        EXPECT_EQ(a.highlight, b.highlight);
        EXPECT_EQ(a.shadow, b.shadow);
        EXPECT_EQ(a.height, b.height);
    }
}

// The AVX2 lighting, blurs and fade against the SSE2 ones (the processor's
// form capped) on shapes wide and tall enough for their wide paths.
TEST(ShadeBevel, WideFormGivesTheSameBytes) {
    // Without a second form the two runs below would compare a form with itself. The skip returns
    // at once, before the cap is touched.
    if (kGroupForm != GroupForm::Sse2 || !ProcessorRuns(GroupForm::Avx2)) GTEST_SKIP() << "one form only";
    std::mt19937 rng(29);
    const struct { int width, height, size, soften; float angle, altitude; } cases[] = {
        {32, 32, 3, 0, 120.0f, 30.0f}, {67, 70, 5, 10, 30.0f, 45.0f},   {100, 65, 20, 3, -60.0f, 10.0f},
        {161, 96, 1, 0, 200.0f, 80.0f}, {250, 40, 100, 90, 90.0f, 0.0f}, {200, 80, 2, 6, 135.0f, 30.0f},
    };
    for (const auto& c : cases) {
        Bytes alpha = RandomShape(c.width, c.height, rng);
        // A broad plateau too, whose smoothed top is level.
        for (int y = c.height / 4; y < c.height * 3 / 4; ++y)
            for (int x = c.width / 8; x < c.width * 7 / 8; ++x) alpha[y * c.width + x] = 255;
        // Asking for Sse2 still lets the stage use AVX2 where the processor has it. The same
        // request under the cap gives the narrow result.
        const Planes wide = Shade(GroupForm::Sse2, alpha, c.width, c.height, c.size, c.soften, c.angle, c.altitude);
        tessary::testing::CapGroupForm(GroupForm::Sse2);
        const Planes narrow = Shade(GroupForm::Sse2, alpha, c.width, c.height, c.size, c.soften, c.angle, c.altitude);
        // Raised again directly after the run, so the cap does not carry over into later tests.
        tessary::testing::CapGroupForm(GroupForm::Avx2);
        EXPECT_EQ(wide.highlight, narrow.highlight) << c.width << "x" << c.height;
        EXPECT_EQ(wide.shadow, narrow.shadow) << c.width << "x" << c.height;
        EXPECT_EQ(wide.height, narrow.height) << c.width << "x" << c.height;
    }
}

TEST(ShadeBevel, RefusalsInOrderWriteNothing) {
    const int width = 5, height = 4;
    Bytes alpha(width * height, 255);
    Bytes hi(width * height, 0xEE), sh(width * height, 0xEE), hp((width + 2) * (height + 2), 0xEE);
    const Bytes hi0 = hi, sh0 = sh, hp0 = hp;
    // The first and fourth rows pair a null pointer with a size of 0 and expect the null status,
    // so pointers are examined before sizes.
    const struct { const uint8_t* a; uint8_t *h, *s, *p; int w, ht; VX_Status status; } cases[] = {
        {nullptr, hi.data(), sh.data(), hp.data(), 0, height, VX_STATUS_NULL_REFERENCE},
        {alpha.data(), nullptr, sh.data(), hp.data(), width, height, VX_STATUS_NULL_REFERENCE},
        {alpha.data(), hi.data(), nullptr, hp.data(), width, height, VX_STATUS_NULL_REFERENCE},
        {alpha.data(), hi.data(), sh.data(), nullptr, width, 0, VX_STATUS_NULL_REFERENCE},
        {alpha.data(), hi.data(), sh.data(), hp.data(), 0, height, VX_STATUS_INVALID_PARAMETER},
        {alpha.data(), hi.data(), sh.data(), hp.data(), width, -1, VX_STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Size 5, Soften 0 and the two angles are ordinary settings, so the status can come only
        // from the pointers and dimensions of the row.
        EXPECT_EQ(ShadeBevel(c.a, c.h, c.s, c.p, c.w, c.ht, 5, 0, 0.0f, 30.0f), c.status) << c.w << " " << c.ht;
        EXPECT_EQ(hi, hi0);
        EXPECT_EQ(sh, sh0);
        EXPECT_EQ(hp, hp0);
    }
}

TEST(ShadeBevel, FreesScratchWhenAllocationFails) {
    const int width = 18, height = 10;
    std::mt19937 rng(4);
    const Bytes alpha = RandomShape(width, height, rng);
    Bytes hi(width * height), sh(width * height), hp((width + 2) * (height + 2));
    // Only the status and the release of blocks matter here. No callback compares the planes, so
    // the test leaves open what they hold after a failure.
    test::SweepAllocationFailures(
        [&] { return ShadeBevel(alpha.data(), hi.data(), sh.data(), hp.data(), width, height, 3, 2, 45.0f, 30.0f); });
}
