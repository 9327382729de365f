// The gradient and pattern fills with their rows split over threads: every
// split, thread count and form gives the one-thread bytes, and a split call
// that cannot have its scratch leaves Dest untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "alloc.h"
#include "effects/effect_calls.h"
#include "fill/resize_bilinear.h"
#include "simd.h"
#include "split_check.h"
#include "test_parallel.h"
#include "test_support.h"

using namespace tessary;

namespace {

constexpr int kW = 263, kH = 251, kStride = 4 * kW + 8;  // above the split threshold, padded rows

struct Inputs {
    std::vector<uint8_t> src = test::SplitImage(kW, kH, kStride, 3);
    std::vector<uint8_t> mask = test::SplitMask(kW, kH, 5);
    std::vector<uint8_t> start = test::RandomBytes(src.size(), 7);
};

const Inputs& Shared() {
    static const Inputs inputs;
    return inputs;
}

// The pattern cases: at its own size narrower than the image (tiled rows),
// wider than the image (the window's rows composited directly), scaled down
// and tiled, and scaled up so the resample itself is split.
struct PatternCase {
    int pw, ph, scale;
};
const PatternCase kPatterns[] = {{37, 29, 100}, {300, 50, 100}, {61, 47, 37}, {150, 130, 400}};

}  // namespace

TEST(SplitFill, GradientsGiveTheSerialBytesInEveryStyleModeAndForm) {
    const Inputs& in = Shared();
    int mode = 0;
    for (GroupForm form : test::RunnableForms()) {
        const test::FormCap cap(form);
        for (int style = VX_GRADIENT_LINEAR; style <= VX_GRADIENT_REFLECTED; ++style)
            for (int variant = 0; variant < 6; ++variant) {
                mode = (mode + 1) % 23;
                if (mode == VX_BLEND_DISSOLVE) mode = 2;
                const float angle = -170.0f + 67.0f * variant;
                const int reverse = variant % 2, smooth = variant % 3 == 0, preset = (style + variant) % 7;
                test::ExpectSerialBytesOnEverySplit(in.start, [&](const Parallel& Par, uint8_t* Dest) {
                    return RunFillWithGradient(Par, in.src.data(), Dest, in.mask.data(), kW, kH, kStride, mode, 85, angle,
                                               60 + 40 * variant, reverse, 0, smooth, style, preset);
                }, "style " + std::to_string(style) + " variant " + std::to_string(variant) + " mode " + std::to_string(mode));
            }
    }
    // A split call gives the exported function's bytes.
    std::vector<uint8_t> split = in.start, exported = in.start;
    ASSERT_EQ(RunFillWithGradient(test::TestParallel(4, 7), in.src.data(), split.data(), in.mask.data(), kW, kH, kStride,
                                  VX_BLEND_SCREEN, 70, 30.0f, 100, 0, 0, 1, VX_GRADIENT_RADIAL, 4),
              0);
    ASSERT_EQ(VX_FillWithGradient(in.src.data(), exported.data(), in.mask.data(), kW, kH, kStride, VX_BLEND_SCREEN, 70,
                                  30.0f, 100, 0, 0, 1, VX_GRADIENT_RADIAL, 4),
              0);
    EXPECT_TRUE(split == exported);
}

TEST(SplitFill, PatternsGiveTheSerialBytesTiledScaledAndWide) {
    const Inputs& in = Shared();
    int mode = 5;
    uint32_t seed = 20;
    for (GroupForm form : test::RunnableForms()) {
        const test::FormCap cap(form);
        for (const PatternCase& p : kPatterns) {
            const int pstride = 4 * p.pw + 4;
            const std::vector<uint8_t> pattern = test::SplitImage(p.pw, p.ph, pstride, ++seed);
            mode = (mode + 3) % 23;
            if (mode == VX_BLEND_DISSOLVE) mode = 2;
            test::ExpectSerialBytesOnEverySplit(in.start, [&](const Parallel& Par, uint8_t* Dest) {
                return RunFillWithPattern(Par, in.src.data(), Dest, in.mask.data(), kW, kH, kStride, mode, 90,
                                          pattern.data(), p.pw, p.ph, pstride, p.scale);
            }, std::to_string(p.pw) + "x" + std::to_string(p.ph) + " at " + std::to_string(p.scale) + "%");
        }
    }
}

// The resample alone, split: the window's rows of every split equal the
// one-thread window (rows and columns of the result independent).
TEST(SplitFill, ResampledWindowRowsGiveTheSerialBytes) {
    const std::vector<uint8_t> source = test::RandomBytes(4 * 45 * 38, 31);
    const int ww = 290, wh = 230, stride = 4 * ww;
    const std::vector<uint8_t> start(static_cast<std::size_t>(stride) * wh, 0x5A);
    for (auto [dw, dh] : {std::pair<int64_t, int64_t>{290, 230}, {1000, 777}, {300, 5000}})
        test::ExpectSerialBytesOnEverySplit(start, [&, dw = dw, dh = dh](const Parallel& Par, uint8_t* Dest) {
            return ResizeBilinearWindow(source.data(), Dest, 45, 38, 4 * 45, dw, dh, stride, ww, wh, Par);
        }, "result " + std::to_string(dw) + "x" + std::to_string(dh));
}

// Each allocation of a split fill (the per-thread rows and sums included)
// failing in turn: status 2, Dest untouched, nothing left allocated.
TEST(SplitFill, FailedAllocationsOfSplitFillsLeaveDestUntouched) {
    const Inputs& in = Shared();
    const test::TestParallel par(5, 9);
    std::vector<uint8_t> dest;
    const auto untouched = [&] { EXPECT_TRUE(dest == in.start); };
    for (int style : {VX_GRADIENT_LINEAR, VX_GRADIENT_ANGLE}) {
        const int serial = test::SweepAllocationFailures([&] {
            dest = in.start;
            return RunFillWithGradient(Serial(), in.src.data(), dest.data(), in.mask.data(), kW, kH, kStride, 3, 80,
                                       10.0f, 100, 0, 0, 0, style, 2);
        });
        const int split = test::SweepAllocationFailures([&] {
            dest = in.start;
            return RunFillWithGradient(par, in.src.data(), dest.data(), in.mask.data(), kW, kH, kStride, 3, 80, 10.0f,
                                       100, 0, 0, 0, style, 2);
        }, untouched);
        EXPECT_EQ(split, serial + 5);  // five rows and their index instead of one row
    }
    for (const PatternCase& p : kPatterns) {
        const std::vector<uint8_t> pattern = test::SplitImage(p.pw, p.ph, 4 * p.pw, 41);
        test::SweepAllocationFailures([&] {
            dest = in.start;
            return RunFillWithPattern(par, in.src.data(), dest.data(), in.mask.data(), kW, kH, kStride, 12, 90,
                                      pattern.data(), p.pw, p.ph, 4 * p.pw, p.scale);
        }, untouched);
    }
}
