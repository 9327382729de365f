// The bevel with its passes split over threads: every split, thread count
// and form gives the one-thread bytes, with its planes in Dest's rows or in
// blocks of their own, and a split call that cannot have its scratch leaves
// Dest untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "alloc.h"
#include "effects/effect_calls.h"
#include "simd.h"
#include "split_check.h"
#include "test_parallel.h"
#include "test_support.h"

using namespace tessary;

namespace {

// A shape of soft discs and hard-edged blocks, so the heights have slopes,
// flat tops and background.
std::vector<uint8_t> BevelShape(int W, int H, uint32_t Seed) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(W) * H, 0);
    const std::vector<uint8_t> r = test::RandomBytes(64, Seed);
    for (int k = 0; k < 8; ++k) {
        const int cx = r[4 * k] * W / 256, cy = r[4 * k + 1] * H / 256, rad = 8 + r[4 * k + 2] % 40;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                uint8_t& m = mask[static_cast<std::size_t>(y) * W + x];
                if (k % 2 == 0 && d2 <= rad * rad) m = 255;
                if (k % 2 == 1 && std::abs(x - cx) < rad && std::abs(y - cy) < rad / 2)
                    m = std::max<uint8_t>(m, static_cast<uint8_t>(255 - (std::abs(x - cx) * 255) / rad));
            }
    }
    return mask;
}

struct Case {
    int w, h, strideExtra, size, soften, depth;
    float angle, altitude;
};
// Sizes above the split threshold, widths not multiples of the groups, a
// height that leaves rows past the row groups, padded rows, Size from 1 to
// beyond the shapes' reach.
const Case kCases[] = {
    {263, 251, 0, 5, 0, 64, 120.0f, 30.0f},
    {197, 345, 12, 12, 3, 100, -45.0f, 60.0f},
    {260, 255, 4, 1, 8, 200, 210.0f, 10.0f},
    {263, 251, 0, 90, 2, 64, 75.0f, 45.0f},  // no height reaches the top: the heights are stretched
};

}  // namespace

TEST(SplitBevel, GivesTheSerialBytesApartInPlaceAndInEveryForm) {
    int mode = 0;
    uint32_t seed = 3;
    for (GroupForm form : test::RunnableForms()) {
        const test::FormCap cap(form);
        for (const Case& c : kCases) {
            const int stride = 4 * c.w + c.strideExtra;
            const std::vector<uint8_t> src = test::SplitImage(c.w, c.h, stride, ++seed);
            const std::vector<uint8_t> alpha = BevelShape(c.w, c.h, ++seed);
            const std::vector<uint8_t> start = test::RandomBytes(src.size(), ++seed);
            mode = (mode + 5) % 23;
            const int hiMode = mode == VX_BLEND_DISSOLVE ? 8 : mode, shMode = (mode + 11) % 23 == 1 ? 3 : (mode + 11) % 23;
            const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " size " + std::to_string(c.size) +
                                     " modes " + std::to_string(hiMode) + "/" + std::to_string(shMode);
            const auto bevel = [&](const Parallel& Par, const uint8_t* Src, uint8_t* Dest) {
                return RunBevelAndEmboss(Par, Src, Dest, alpha.data(), c.w, c.h, stride, c.size, c.soften, c.angle,
                                         c.altitude, c.depth, hiMode, 80, 255, 250, 230, shMode, 70, 10, 0, 40);
            };
            // Dest apart: the planes live in Dest's rows.
            test::ExpectSerialBytesOnEverySplit(start, [&](const Parallel& Par, uint8_t* Dest) {
                return bevel(Par, src.data(), Dest);
            }, what + " apart");
            // Dest = Src: the planes are blocks of their own.
            test::ExpectSerialBytesOnEverySplit(src, [&](const Parallel& Par, uint8_t* Dest) {
                return bevel(Par, Dest, Dest);
            }, what + " in place", 5);
        }
    }
    // A split call gives the exported function's bytes.
    const Case& c = kCases[0];
    const std::vector<uint8_t> src = test::SplitImage(c.w, c.h, 4 * c.w, 91), alpha = BevelShape(c.w, c.h, 92);
    std::vector<uint8_t> split(src.size()), exported(src.size());
    ASSERT_EQ(RunBevelAndEmboss(test::TestParallel(6, 13), src.data(), split.data(), alpha.data(), c.w, c.h, 4 * c.w, 7,
                                2, 135.0f, 40.0f, 80, VX_BLEND_SCREEN, 75, 255, 255, 255, VX_BLEND_MULTIPLY, 75, 0, 0, 0),
              0);
    ASSERT_EQ(VX_BevelAndEmboss(src.data(), exported.data(), alpha.data(), c.w, c.h, 4 * c.w, 7, 2, 135.0f, 40.0f, 80,
                                VX_BLEND_SCREEN, 75, 255, 255, 255, VX_BLEND_MULTIPLY, 75, 0, 0, 0),
              0);
    EXPECT_TRUE(split == exported);
}

// Each allocation of a split bevel (the per-thread row buffers included)
// failing in turn: status 2, Dest untouched, nothing left allocated; apart
// and in place.
TEST(SplitBevel, FailedAllocationsOfSplitCallsLeaveDestUntouched) {
    const Case& c = kCases[1];
    const int stride = 4 * c.w + c.strideExtra;
    const std::vector<uint8_t> src = test::SplitImage(c.w, c.h, stride, 51), alpha = BevelShape(c.w, c.h, 52);
    const std::vector<uint8_t> start = test::RandomBytes(src.size(), 53);
    const test::TestParallel par(5, 9);
    for (bool inPlace : {false, true}) {
        std::vector<uint8_t> dest;
        const std::vector<uint8_t>& initial = inPlace ? src : start;
        test::SweepAllocationFailures([&] {
            dest = initial;
            return RunBevelAndEmboss(par, inPlace ? dest.data() : src.data(), dest.data(), alpha.data(), c.w, c.h, stride,
                                     c.size, c.soften, c.angle, c.altitude, c.depth, VX_BLEND_OVERLAY, 80, 255, 250, 230,
                                     VX_BLEND_COLOR_BURN, 70, 10, 0, 40);
        }, [&] { EXPECT_TRUE(dest == initial) << (inPlace ? "in place" : "apart"); });
    }
}
