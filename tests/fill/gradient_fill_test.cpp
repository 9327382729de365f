/*
 * Checks VX_FillWithGradient byte for byte, first on hand-worked pixels and then against a second
 * route that renders the whole gradient and composites it. A Scene carries the image and coverage
 * mask, a Settings the remaining arguments, and Filled turns the two into a result. Both routes
 * start from a destination of 0x3C bytes, so whole buffers can be compared, row padding included.
 * The other tests pin the clamping of angle and scale, filling in place, the order of the status
 * checks and the behaviour when allocations fail.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "alloc.h"
#include "composite/fill_image.h"
#include "fill/gradient_ramp.h"
#include "fill/gradient_render.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

struct Settings {
    int mode = 0, opacity = 100;
    float angle = 0.0f;
    int scale = 100, reverse = 0, suppress = 0, smooth = 0, style = 0, preset = 0;
};

// stride counts bytes and may exceed 4 * w, while mask holds one byte per pixel with no row
// padding.
struct Scene {
    int w, h, stride;
    std::vector<uint8_t> src, mask;
};

Scene RandomScene(int w, int h, int stride, uint32_t seed) {
    Scene s{w, h, stride, test::RandomBytes(static_cast<size_t>(stride) * h, seed),
            test::RandomBytes(static_cast<size_t>(w) * h, seed + 1)};
    // Random bytes seldom hit the extremes, so the ends are widened: 40 of the 256 mask values
    // become 0 and 40 become 255, and for alpha it is 30 at each end.
    for (int i = 0; i < w * h; ++i) {
        if (s.mask[i] < 40) s.mask[i] = 0;
        if (s.mask[i] > 215) s.mask[i] = 255;
        // i counts pixels, so padding has to be stepped over by row. With w 5 and stride 22, pixel
        // 7 is row 1, column 2, and its alpha is byte 22 + 8 + 3 = 33.
        uint8_t& a = s.src[(i / w) * stride + 4 * (i % w) + 3];
        if (a < 30) a = 0;
        if (a > 225) a = 255;
    }
    return s;
}

// The pointers are separate from the scene so that a test can pass one buffer as both source and
// destination.
VX_Status Fill(const Scene& sc, const uint8_t* src, uint8_t* dest, const uint8_t* mask, const Settings& s) {
    return VX_FillWithGradient(src, dest, mask, sc.w, sc.h, sc.stride, s.mode, s.opacity, s.angle, s.scale,
                               s.reverse, s.suppress, s.smooth, s.style, s.preset);
}

std::vector<uint8_t> Filled(const Scene& sc, const Settings& s) {
    std::vector<uint8_t> dest(sc.src.size(), 0x3C);
    EXPECT_EQ(Fill(sc, sc.src.data(), dest.data(), sc.mask.data(), s), VX_STATUS_OK);
    return dest;
}

// The fill as a whole rendered image handed to the compositor, with the
// points placed from the settings as described for the entry point.
std::vector<uint8_t> WholeImageFill(const Scene& sc, const Settings& s) {
    // Bounding the float first keeps the cast defined, since converting NaN or a value beyond int
    // is undefined. The cast drops the fraction before the clamp, so 45.9 acts as 45 and -0.7 as
    // 0.
    int a = std::isnan(s.angle) ? -180 : static_cast<int>(std::max(-1e9f, std::min(1e9f, s.angle)));
    a = std::max(-180, std::min(180, a));
    const int scale = std::max(10, std::min(500, s.scale));
    // The constant is slightly below pi, and the mix of float and double steps matters: the points
    // are truncated to whole pixels, so a different rounding can move one by a pixel.
    const float rad = static_cast<float>(static_cast<double>(a * 0.0055555557f) * 3.141592502593994);
    const float sn = static_cast<float>(std::sin(static_cast<double>(rad)));
    const float cs = static_cast<float>(std::cos(static_cast<double>(rad)));
    // The division is on integers: 100 x 60 gives 40, and 45 x 30 gives 18, not 18.75.
    const float q = static_cast<float>((sc.w + sc.h) / 4);
    // Rows grow downwards, so the sine is negated to make a positive angle point up.
    const float dys = ((q * -sn) * static_cast<float>(scale)) * 0.01f;
    const float dxs = ((q * cs) * static_cast<float>(scale)) * 0.01f;
    const int cx = sc.w / 2, cy = sc.h / 2;
    int ax = cx, ay = cy;
    // Only style 0 starts on the far side of the centre; the other styles run from the centre to
    // the second point.
    if (s.style == 0) {
        ax = static_cast<int>(std::trunc(cx - dxs));
        ay = static_cast<int>(std::trunc(cy - dys));
    }
    const int bx = static_cast<int>(std::trunc(s.style == 0 ? cx + dxs : dxs + cx));
    const int by = static_cast<int>(std::trunc(s.style == 0 ? cy + dys : dys + cy));
    uint32_t colours[kMaxGradientStops];
    float positions[kMaxGradientStops];
    int32_t count = 0;
    // The preset must be 0 to 6; for others nothing is written and count stays 0.
    BuildGradientStops(s.preset, colours, positions, count);
    std::vector<uint8_t> image(sc.src.size(), 0x77);
    EXPECT_EQ(RenderGradientStyle(s.style, kGroupForm, image.data(), sc.w, sc.h, sc.stride, ax, ay, bx, by, colours,
                                  positions, count, s.reverse, 0, s.smooth),
              VX_STATUS_OK);
    std::vector<uint8_t> dest(sc.src.size(), 0x3C);
    EXPECT_EQ(FillImageComposite(sc.src.data(), image.data(), dest.data(), sc.mask.data(), sc.w, sc.h, sc.stride,
                                 s.mode, s.opacity),
              VX_STATUS_OK);
    return dest;
}

uint8_t Byte(const std::vector<uint8_t>& img, int stride, int x, int y, int c) {
    return img[static_cast<size_t>(y) * stride + 4 * x + c];
}

}  // namespace

// At angle 0 and scale 100 the half length is (100 + 60) / 4 = 40, so the points lie at x = 10 and
// x = 90 around the centre 50. Columns up to 10 hold the first colour, columns from 91 the last.
TEST(FillWithGradient, WorkedExampleOnOpaqueBlack) {
    Scene sc{100, 60, 400, std::vector<uint8_t>(400 * 60, 0), std::vector<uint8_t>(100 * 60, 255)};
    for (int i = 3; i < 400 * 60; i += 4) sc.src[i] = 255;
    const std::vector<uint8_t> d = Filled(sc, {});
    for (int y = 0; y < 60; y += 29) {
        for (int x = 0; x <= 10; ++x) EXPECT_EQ(Byte(d, 400, x, y, 1), 0) << x;
        for (int x = 91; x < 100; ++x) EXPECT_EQ(Byte(d, 400, x, y, 1), 255) << x;
        for (int x = 11; x < 90; ++x) EXPECT_LE(Byte(d, 400, x, y, 1), Byte(d, 400, x + 1, y, 1));
        // Column 50 is 40 of the 80 pixels along, the middle of the black to white ramp.
        EXPECT_EQ(Byte(d, 400, 50, y, 2), 128);
        EXPECT_EQ(Byte(d, 400, 50, y, 3), 255);
    }

    // At 90 degrees position 0 is at the bottom: rows brighten upwards.
    Settings up;
    // The points are now at y = 70 and y = -10, both outside the image, so the rows show only part
    // of the ramp and none is flat by clamping.
    up.angle = 90.0f;
    const std::vector<uint8_t> v = Filled(sc, up);
    EXPECT_LT(Byte(v, 400, 50, 59, 0), Byte(v, 400, 50, 0, 0));
    for (int y = 0; y < 59; ++y) EXPECT_GE(Byte(v, 400, 50, y, 0), Byte(v, 400, 50, y + 1, 0));

    // Black to transparent: beyond the end the fill alpha is 0 and the image
    // stays exactly as it was.
    Scene rnd = RandomScene(100, 60, 400, 5);
    Settings fade;
    fade.preset = 1;
    const std::vector<uint8_t> f = Filled(rnd, fade);
    // Column 91 is the first past the end point at 90, which leaves 9 pixels of 4 bytes in each
    // row.
    for (int y = 0; y < 60; ++y)
        EXPECT_EQ(std::memcmp(&f[y * 400 + 4 * 91], &rnd.src[y * 400 + 4 * 91], 4 * 9), 0) << y;
}

TEST(FillWithGradient, MatchesTheWholeImageRenderAndComposite) {
    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 300; ++i) {
        const int w = pick(1, 45), h = pick(1, 30);
        // Padding stays below w bytes because a stride of 5 * w is refused.
        const Scene sc = RandomScene(w, h, 4 * w + pick(0, w - 1), rng());
        Settings s;
        s.mode = pick(0, 22);
        if (s.mode == 1) s.mode = 0;  // dissolve draws from the clock
        // Opacity, angle and scale are drawn beyond their ranges on purpose. Opacity reaches both
        // routes unclamped, while WholeImageFill clamps the other two itself.
        s.opacity = pick(-10, 120);
        s.angle = std::uniform_real_distribution<float>(-400.0f, 400.0f)(rng);
        s.scale = pick(0, 600);
        s.reverse = pick(0, 1);
        // WholeImageFill never reads suppress, so a match also shows that the flag changes no
        // byte.
        s.suppress = pick(0, 1);
        s.smooth = pick(0, 1);
        s.style = pick(0, 3);
        s.preset = pick(0, 6);
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " style " << s.style << " angle " << s.angle
                                          << " scale " << s.scale << " mode " << s.mode);
        ASSERT_EQ(Filled(sc, s), WholeImageFill(sc, s));
    }
}

TEST(FillWithGradient, AngleAndScaleClamps) {
    const Scene sc = RandomScene(21, 13, 84, 9);
    for (int style = 0; style < 4; ++style) {
        Settings a, b;
        a.style = b.style = style;
        a.preset = b.preset = 4;
        // Angles are clamped, not wrapped: 359.5 acts as 180 rather than -0.5. One too large for
        // an int acts as -180 whatever its sign.
        const std::pair<float, float> angles[] = {{359.5f, 180.0f},
                                                  {-0.7f, 0.0f},
                                                  {std::numeric_limits<float>::quiet_NaN(), -180.0f},
                                                  {1e20f, -180.0f},
                                                  {-1e20f, -180.0f},
                                                  {-181.0f, -180.0f},
                                                  {45.9f, 45.0f}};
        for (auto [given, acts] : angles) {
            a.angle = given;
            b.angle = acts;
            EXPECT_EQ(Filled(sc, a), Filled(sc, b)) << given;
        }
        a.angle = b.angle = 30.0f;
        for (auto [given, acts] : {std::pair{5, 10}, {900, 500}, {-3, 10}}) {
            a.scale = given;
            b.scale = acts;
            EXPECT_EQ(Filled(sc, a), Filled(sc, b)) << given;
        }
        // Scale is made equal again so that suppress is the only difference left.
        a.scale = b.scale = 100;
        a.suppress = 0x55;  // the ramp is built all the same
        EXPECT_EQ(Filled(sc, a), Filled(sc, b));
    }
}

TEST(FillWithGradient, InPlaceGivesTheSameBytes) {
    const Scene sc = RandomScene(19, 7, 76, 3);
    for (int style = 0; style < 4; ++style) {
        Settings s;
        s.style = style;
        s.mode = 3;
        s.preset = 6;
        // A copy is filled, because Filled needs the untouched source for the expected bytes.
        std::vector<uint8_t> inPlace = sc.src;
        ASSERT_EQ(Fill(sc, inPlace.data(), inPlace.data(), sc.mask.data(), s), VX_STATUS_OK);
        EXPECT_EQ(inPlace, Filled(sc, s));
    }
}

TEST(FillWithGradient, StatusesInOrderAndDestUntouched) {
    const Scene sc = RandomScene(6, 4, 24, 11);
    GuardedBuffer dest(sc.src.size());
    const std::vector<uint8_t> before = test::RandomBytes(sc.src.size(), 12);
    dest.assign(before);
    auto call = [&](const uint8_t* src, uint8_t* d, const uint8_t* mask, int w, int h, int stride, int mode,
                    int style, int preset) {
        return VX_FillWithGradient(src, d, mask, w, h, stride, mode, 100, 0.0f, 100, 0, 0, 0, style, preset);
    };
    const uint8_t* src = sc.src.data();
    const uint8_t* mask = sc.mask.data();
    // Many rows carry two errors, and the status shows which check comes first. Null Src or Dest
    // beats width 0, width 0 beats a null mask, a bad style or preset beats a null mask, and a
    // null mask beats mode 23.
    struct Row {
        VX_Status expected;
        const uint8_t* src;
        bool destNull;
        const uint8_t* mask;
        int w, h, stride, mode, style, preset;
    } rows[] = {
        {VX_STATUS_NULL_REFERENCE, nullptr, false, mask, 0, 4, 24, 0, 0, 0},
        {VX_STATUS_NULL_REFERENCE, src, true, mask, 0, 4, 24, 0, 0, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, nullptr, 0, 4, 24, 0, 0, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, mask, 6, 0, 24, 0, 0, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, mask, 6, 4, 23, 0, 0, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, mask, 6, 4, 30, 0, 0, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, nullptr, 6, 4, 24, 0, 4, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, nullptr, 6, 4, 24, 0, -1, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, nullptr, 6, 4, 24, 0, 0, 7},
        {VX_STATUS_INVALID_PARAMETER, src, false, nullptr, 6, 4, 24, 0, 0, -1},
        {VX_STATUS_NULL_REFERENCE, src, false, nullptr, 6, 4, 24, 0, 0, 0},
        {VX_STATUS_NULL_REFERENCE, src, false, nullptr, 6, 4, 24, 23, 2, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, mask, 6, 4, 24, 23, 1, 0},
        {VX_STATUS_INVALID_PARAMETER, src, false, mask, 6, 4, 24, -1, 3, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(call(r.src, r.destNull ? nullptr : dest.data(), r.mask, r.w, r.h, r.stride, r.mode, r.style,
                       r.preset),
                  r.expected);
        // No row succeeds, so the bytes assigned once before the loop must survive all of them.
        EXPECT_EQ(dest.copy(), before);
    }
    // A preset out of range is refused before anything is allocated: the
    // status stays 1, whichever allocation would fail.
    const int allocations = test::SweepAllocationFailures([&] { return call(src, dest.data(), mask, 6, 4, 24, 5, 0, 6); });
    // The sweep over a valid call supplies the range of allocation positions to fail here.
    for (const int preset : {7, -1, 1000, INT32_MIN})
        for (int k = 0; k <= allocations; ++k) {
            tessary::testing::ResetAllocationCounters();
            tessary::testing::FailAllocationAt(k);
            dest.assign(before);
            EXPECT_EQ(call(src, dest.data(), mask, 6, 4, 24, 5, 0, preset), VX_STATUS_INVALID_PARAMETER)
                << "preset " << preset << ", allocation " << k << " failing";
            EXPECT_EQ(tessary::testing::LiveBlocks(), 0);
            EXPECT_EQ(dest.copy(), before) << "preset " << preset;
        }
    tessary::testing::ResetAllocationCounters();
    for (int style = 0; style < 4; ++style)
        test::SweepAllocationFailures(
            [&] {
                // Dest is refilled on each run, as a run that succeeds overwrites it.
                dest.assign(before);
                return call(src, dest.data(), mask, 6, 4, 24, 5, style, 6);
            },
                                      [&] { EXPECT_EQ(dest.copy(), before); });
}
