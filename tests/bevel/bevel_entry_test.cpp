#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "alloc.h"
#include "bevel/shade_bevel.h"
#include "composite/bevel_composite.h"
#include "tessary.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

using Bytes = std::vector<uint8_t>;

struct BevelArgs {
    int size = 5, soften = 0;
    float angle = 120.0f, altitude = 30.0f;
    int depth = 64;
    int hlMode = VX_BLEND_SCREEN, hlOpacity = 75, hl[3] = {255, 255, 255};
    int shMode = VX_BLEND_MULTIPLY, shOpacity = 75, sh[3] = {0, 0, 0};
};

VX_Status Bevel(const uint8_t* src, uint8_t* dest, const uint8_t* alpha, int w, int h, int stride, const BevelArgs& a) {
    return VX_BevelAndEmboss(src, dest, alpha, w, h, stride, a.size, a.soften, a.angle, a.altitude, a.depth, a.hlMode,
                             a.hlOpacity, a.hl[0], a.hl[1], a.hl[2], a.shMode, a.shOpacity, a.sh[0], a.sh[1], a.sh[2]);
}

// A soft-edged disc and a hard rectangle.
Bytes Shape(int w, int h) {
    Bytes m(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w * 0.35, y - h * 0.5) - std::min(w, h) * 0.3;
            int v = d < -2 ? 255 : d > 2 ? 0 : static_cast<int>((2 - d) * 63.75);
            if (x > w * 0.6 && x < w * 0.95 && y > h * 0.1 && y < h * 0.8) v = 255;
            m[y * w + x] = static_cast<uint8_t>(v);
        }
    return m;
}

Bytes Image(int w, int h, uint32_t seed) {
    Bytes img = test::RandomBytes(4 * static_cast<size_t>(w) * h, seed);
    for (size_t i = 3; i < img.size(); i += 8) img[i] = 255;  // every other pixel opaque
    return img;
}

}  // namespace

// The entry point is the shading stage followed by the compositor on its
// planes, with every argument in its place.
TEST(BevelAndEmboss, IsShadingThenCompositing) {
    const int sizes[][2] = {{1, 1}, {7, 5}, {8, 8}, {33, 20}, {61, 47}};
    int n = 0;
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const Bytes src = Image(w, h, 10 + w), alpha = Shape(w, h);
        BevelArgs a;
        a.size = 1 + 3 * n;
        a.soften = n % 3;
        a.angle = 40.0f * n - 30.0f;
        a.altitude = 15.0f + 10 * n;
        a.depth = 48 + 40 * n;
        a.hlMode = (4 * n + 2) % 23;
        a.shMode = (7 * n + 3) % 23;
        if (a.shMode == VX_BLEND_DISSOLVE) a.shMode = 4;  // its table depends on the second the call falls in
        a.hlOpacity = 90 - 5 * n;
        a.shOpacity = 60 + 7 * n;
        a.hl[1] = 200 + n;
        a.sh[2] = 30 + n;
        ++n;
        Bytes highlight(w * h), shadow(w * h), heights((w + 2) * (h + 2));
        ASSERT_EQ(ShadeBevel(alpha.data(), highlight.data(), shadow.data(), heights.data(), w, h, a.size, a.soften,
                             a.angle, a.altitude),
                  VX_STATUS_OK);
        Bytes staged(src.size());
        ASSERT_EQ(CompositeBevel(src.data(), staged.data(), highlight.data(), shadow.data(), heights.data(),
                                 alpha.data(), w, h, 4 * w, a.hlMode, a.hlOpacity, a.hl[0], a.hl[1], a.hl[2],
                                 a.shMode, a.shOpacity, a.sh[0], a.sh[1], a.sh[2], a.depth),
                  VX_STATUS_OK);
        GuardedBuffer s1(src.size()), d1(src.size()), m1(alpha.size());
        s1.assign(src);
        m1.assign(alpha);
        ASSERT_EQ(Bevel(s1.data(), d1.data(), m1.data(), w, h, 4 * w, a), VX_STATUS_OK);
        EXPECT_EQ(d1.copy(), staged) << w << "x" << h;
        Bytes inPlace = src;
        ASSERT_EQ(Bevel(inPlace.data(), inPlace.data(), alpha.data(), w, h, 4 * w, a), VX_STATUS_OK);
        EXPECT_EQ(inPlace, staged) << "in place, " << w << "x" << h;
        // Rows with padding: the planes then live in Dest's rows, whose
        // padding stays as it was; and the same padded rows in place.
        const int stride = 4 * w + std::min(3, w - 1);  // Stride / Width stays 4
        Bytes paddedSrc = test::RandomBytes(static_cast<size_t>(stride) * h, 70 + w);
        for (int y = 0; y < h; ++y) std::copy_n(&src[4 * w * y], 4 * w, &paddedSrc[stride * y]);
        const Bytes before = test::RandomBytes(paddedSrc.size(), 80 + w);
        for (bool apart : {true, false}) {
            Bytes dest = apart ? before : paddedSrc;
            ASSERT_EQ(Bevel(apart ? paddedSrc.data() : dest.data(), dest.data(), alpha.data(), w, h, stride, a),
                      VX_STATUS_OK);
            for (int y = 0; y < h; ++y) {
                EXPECT_TRUE(std::equal(&dest[stride * y], &dest[stride * y] + 4 * w, &staged[4 * w * y]))
                    << (apart ? "apart" : "in place") << ", padded, " << w << "x" << h << " row " << y;
                EXPECT_TRUE(std::equal(&dest[stride * y] + 4 * w, &dest[stride * y] + stride,
                                       &(apart ? before : paddedSrc)[stride * y] + 4 * w))
                    << "padding, " << w << "x" << h << " row " << y;
            }
        }
    }
}

// A 40 x 40 square lit from the upper right (Angle 45): the top and right
// sides of its ring are lightened by the white screen, the bottom and left
// darkened by the black multiply; pixels outside the shape keep their values
// and the top beyond the slope stays close to them.
TEST(BevelAndEmboss, SquareLitFromTheUpperRight) {
    const int w = 56, h = 56, x0 = 8, y0 = 8, side = 40;
    Bytes alpha(w * h, 0), src(4 * w * h);
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) alpha[y * w + x] = 255;
    for (int i = 0; i < w * h; ++i) {
        src[4 * i] = 120, src[4 * i + 1] = 128, src[4 * i + 2] = 136, src[4 * i + 3] = 255;
    }
    BevelArgs a;
    a.angle = 45.0f;
    a.hlOpacity = a.shOpacity = 100;
    Bytes dest(src.size());
    ASSERT_EQ(Bevel(src.data(), dest.data(), alpha.data(), w, h, 4 * w, a), VX_STATUS_OK);
    auto px = [&](int x, int y) { return &dest[4 * (y * w + x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (alpha[y * w + x]) continue;
            ASSERT_TRUE(std::equal(px(x, y), px(x, y) + 4, &src[4 * (y * w + x)])) << "outside " << x << "," << y;
        }
    const int mid = y0 + side / 2;
    for (int d = 0; d < 3; ++d)
        for (int c = 0; c < 3; ++c) {
            const int level = src[c];
            EXPECT_GT(px(mid, y0 + d)[c], level) << "top, depth " << d;
            EXPECT_GT(px(x0 + side - 1 - d, mid)[c], level) << "right, depth " << d;
            EXPECT_LT(px(mid, y0 + side - 1 - d)[c], level) << "bottom, depth " << d;
            EXPECT_LT(px(x0 + d, mid)[c], level) << "left, depth " << d;
        }
    // The flat top smooths to a little under 255, so it keeps a faint tint
    // of the light through the fade, a few levels at most.
    for (int y = y0 + 10; y < y0 + side - 10; ++y)
        for (int x = x0 + 10; x < x0 + side - 10; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(x, y)[c], src[c], 4) << "top " << x << "," << y;
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(dest[4 * i + 3], 255);
}

// Depth 0, a mask of 0 everywhere, or Altitude 90 (no light): Dest is Src
// after the full shading work.
TEST(BevelAndEmboss, NothingPaintedLeavesSrc) {
    const int w = 29, h = 18;
    const Bytes src = Image(w, h, 5), shape = Shape(w, h), empty(w * h, 0);
    struct Case { const char* what; const Bytes& alpha; int depth; float altitude; };
    const Case cases[] = {{"Depth 0", shape, 0, 30.0f}, {"Depth -64", shape, -64, 0.0f},
                          {"Alpha 0", empty, 640, 0.0f}, {"Altitude 90", shape, 640, 90.0f},
                          {"Altitude 120", shape, 64, 120.0f}};
    for (const Case& c : cases) {
        BevelArgs a;
        a.depth = c.depth;
        a.altitude = c.altitude;
        a.hlOpacity = a.shOpacity = 100;
        Bytes dest(src.size(), 0x11);
        ASSERT_EQ(Bevel(src.data(), dest.data(), c.alpha.data(), w, h, 4 * w, a), VX_STATUS_OK) << c.what;
        EXPECT_EQ(dest, src) << c.what;
    }
}

TEST(BevelAndEmboss, StatusesInOrderLeaveDestUntouched) {
    const uint8_t src[20] = {}, alpha[5] = {255, 255, 255, 255, 255};
    struct Case { const char* what; bool s, d, a; int w, h, stride, hlMode, shMode, status, allocations; };
    const Case cases[] = {
        {"null Src before sizes", false, true, true, 0, 0, 0, 0, 0, 3, 0},
        {"null Dest", true, false, true, 5, 1, 20, 0, 0, 3, 0},
        {"width 0 before a null Alpha", true, true, false, 0, 1, 20, 0, 0, 1, 0},
        {"height 0", true, true, true, 5, 0, 20, 0, 0, 1, 0},
        {"stride 25", true, true, true, 5, 1, 25, 0, 0, 1, 0},
        {"stride 19", true, true, true, 5, 1, 19, 0, 0, 1, 0},
        // Dest apart from Src: only the height plane is a block of its own.
        {"null Alpha after the height plane", true, true, false, 5, 1, 20, 0, 0, 3, 1},
        {"stride 23 accepted", true, true, true, 5, 1, 23, 0, 0, 0, -1},
        // Refused by the compositor after the plane and the shading's three
        // blocks, before its table and rows, and before Dest is written.
        {"highlight mode 23 from the compositor", true, true, true, 5, 1, 20, 23, 0, 1, -2},
        {"shadow mode -1 from the compositor", true, true, true, 5, 1, 20, 0, -1, 1, -2},
    };
    const int beforeCompositor = 4;
    for (const Case& c : cases) {
        Bytes dest(20, 0x5A);
        BevelArgs a;
        a.hlMode = c.hlMode;
        a.shMode = c.shMode;
        a.hlOpacity = a.shOpacity = 100;
        tessary::testing::ResetAllocationCounters();
        EXPECT_EQ(Bevel(c.s ? src : nullptr, c.d ? dest.data() : nullptr, c.a ? alpha : nullptr, c.w, c.h, c.stride, a),
                  c.status)
            << c.what;
        if (c.allocations != -1) {
            EXPECT_EQ(tessary::testing::AllocationAttempts(), c.allocations == -2 ? beforeCompositor : c.allocations)
                << c.what;
        }
        EXPECT_EQ(tessary::testing::LiveBlocks(), 0) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(dest, Bytes(20, 0x5A)) << c.what;
        }
    }
}

// The planes are requested together: when the first fails, the others are
// still asked for (and freed) before the call returns 2. In place all three
// are blocks; with Dest apart only the height plane is.
TEST(BevelAndEmboss, PlanesAreAllocatedAsAGroup) {
    const int w = 9, h = 4;
    const Bytes src = Image(w, h, 3), alpha = Shape(w, h);
    for (bool inPlace : {true, false}) {
        const int planes = inPlace ? 3 : 1;
        Bytes dest = inPlace ? src : Bytes(src.size(), 0x44);
        const Bytes before = dest;
        for (int k = 1; k <= planes; ++k) {
            tessary::testing::ResetAllocationCounters();
            tessary::testing::FailAllocationAt(k);
            EXPECT_EQ(Bevel(inPlace ? dest.data() : src.data(), dest.data(), alpha.data(), w, h, 4 * w, BevelArgs{}),
                      VX_STATUS_OUT_OF_MEMORY);
            EXPECT_EQ(tessary::testing::AllocationAttempts(), planes) << "plane " << k;
            EXPECT_EQ(tessary::testing::LiveBlocks(), 0) << "plane " << k;
        }
        tessary::testing::FailAllocationAt(0);
        EXPECT_EQ(dest, before);
    }
}

// Every allocation of the call failing in turn, in the planes, the shading
// and the compositor: 2, nothing left allocated, Dest untouched.
TEST(BevelAndEmboss, FailedAllocationsAreFreedAndDestUntouched) {
    const int w = 13, h = 9;
    const Bytes src = Image(w, h, 4), alpha = Shape(w, h);
    Bytes dest(src.size());
    BevelArgs a;
    a.soften = 2;
    test::SweepAllocationFailures(
        [&] {
            std::fill(dest.begin(), dest.end(), 0x21);
            return Bevel(src.data(), dest.data(), alpha.data(), w, h, 4 * w, a);
        },
        [&] { EXPECT_EQ(dest, Bytes(src.size(), 0x21)); });
    test::SweepAllocationFailures(
        [&] {
            dest = src;
            return Bevel(dest.data(), dest.data(), alpha.data(), w, h, 4 * w, a);
        },
        [&] { EXPECT_EQ(dest, src); });
}
