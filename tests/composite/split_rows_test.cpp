// The compositors with their rows split over threads: every split, every
// thread count and every form the processor runs give the one-thread bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc.h"
#include "composite/behind.h"
#include "composite/blend_modes.h"
#include "composite/fill_image.h"
#include "composite/solid_color.h"
#include "effects/effect_calls.h"
#include "simd.h"
#include "split_check.h"
#include "test_parallel.h"
#include "test_support.h"

using namespace tessary;

namespace {

// Sizes above the split threshold, widths not multiples of the groups, one
// with padded rows.
struct Shape {
    // Stride counts bytes per row of the images; the mask and clip are built from w and h alone,
    // so their rows have no padding.
    int w, h, stride;
};
// 263 is 65 groups of four with 3 pixels left over, 97 is 24 groups with 1 left over, so both rows
// end in the ungrouped path. The second stride is 388 + 12 = 400 bytes, and both shapes hold more
// than 65,000 pixels.
const Shape kShapes[] = {{263, 251, 4 * 263}, {97, 701, 4 * 97 + 12}};

// Used only for failure messages. Any form other than Scalar and Sse2 is reported as avx2, so a
// new form needs its own branch here.
std::string FormName(GroupForm F) { return F == GroupForm::Scalar ? "scalar" : F == GroupForm::Sse2 ? "sse2" : "avx2"; }

// Buffers shared read-only by the checks of one shape. Members are initialised in declaration
// order, and start takes its size from src, so src must stay declared before it. The seeds are
// spaced by 10 so that the buffers of one set differ from each other; start holds random bytes, so
// Dest does not begin as a copy of the image.
struct Inputs {
    Shape s;
    std::vector<uint8_t> src, fill, mask, clip, start;
    Inputs(Shape S, uint32_t Seed)
        : s(S),
          src(test::SplitImage(S.w, S.h, S.stride, Seed)),
          fill(test::SplitImage(S.w, S.h, S.stride, Seed + 10)),
          mask(test::SplitMask(S.w, S.h, Seed + 20)),
          clip(test::SplitMask(S.w, S.h, Seed + 30)),
          start(test::RandomBytes(src.size(), Seed + 40)) {}
};

// The four compositors in one form and one blend mode (the shadow behind
// has none), on separate buffers.
void CheckCompositors(GroupForm Form, const Inputs& in, int Mode, const std::string& What) {
    // FillImageComposite takes no form argument, so the cap is what steers it to Form; the other
    // compositors are told the form directly. The cap has to live until the last call of this
    // function.
    const test::FormCap cap(Form);
    const Shape s = in.s;
    test::ExpectSerialBytesOnEverySplit(in.start, [&](const Parallel& Par, uint8_t* Dest) {
        return FillColor(Form, in.src.data(), Dest, in.mask.data(), s.w, s.h, s.stride, Mode, 70, 30, 140, 250, Par);
    }, What + " fill colour");
    // Both values of the inside flag are run, since it is an argument of the compositor that the
    // mode loop does not vary.
    for (int inside : {0, 1})
        test::ExpectSerialBytesOnEverySplit(in.start, [&](const Parallel& Par, uint8_t* Dest) {
            return CompositeMaskedColor(Form, in.src.data(), Dest, in.mask.data(), in.clip.data(), s.w, s.h, s.stride,
                                        Mode, 85, 200, 10, 90, inside, Par);
        }, What + " masked colour, inside " + std::to_string(inside));
    test::ExpectSerialBytesOnEverySplit(in.start, [&](const Parallel& Par, uint8_t* Dest) {
        return FillImageComposite(in.src.data(), in.fill.data(), Dest, in.mask.data(), s.w, s.h, s.stride, Mode, 65,
                                  Par);
    }, What + " fill image");
}

}  // namespace

TEST(SplitRows, CompositorsGiveTheSerialBytesInEveryModeAndForm) {
    uint32_t seed = 1;
    for (const Shape& shape : kShapes) {
        // The seed moves on by 100 before use, giving 101 and then 201. Inputs uses offsets up to
        // 40, so the ranges 101 to 141 and 201 to 241 never share a seed.
        const Inputs in(shape, seed += 100);
        for (GroupForm form : test::RunnableForms()) {
            const std::string where = FormName(form) + " " + std::to_string(shape.w) + "x" + std::to_string(shape.h);
            // The shadow behind takes no blend mode, so it is checked once per form, outside the
            // mode loop.
            test::ExpectSerialBytesOnEverySplit(in.start, [&](const Parallel& Par, uint8_t* Dest) {
                return CompositeBehindIn(form, in.src.data(), Dest, in.mask.data(), shape.w, shape.h, shape.stride, 75,
                                         20, 90, 250, Par);
            }, where + " behind");
            // Dissolve reseeds from the clock when its table is built, so two calls in different
            // seconds may differ without any fault in the split. It has its own test below.
            for (int mode = 0; mode < kBlendModeCount; ++mode)
                if (mode != kBlendDissolve) CheckCompositors(form, in, mode, where + " mode " + std::to_string(mode));
        }
    }
}

// Streamed stores (a large Dest apart from Src, rows on 16 bytes) in every
// band, and Dest = Src, where nothing streams and rows are read as written.
TEST(SplitRows, StreamedAndInPlaceRowsGiveTheSerialBytes) {
    // The stride is 1024 bytes, a multiple of 16, so when the first row starts on a 16-byte
    // boundary every later row does too. The width leaves no pixels outside the groups.
    const Shape shape{256, 260, 4 * 256};
    const Inputs in(shape, 7);
    for (GroupForm form : test::RunnableForms()) {
        // The threshold is state outside this test, so it is put back before the in-place calls. A
        // fatal assertion inside CheckCompositors returns only from that function, so the reset is
        // still reached.
        tessary::testing::SetStreamThreshold(0);
        for (int mode : {kBlendNormal, kBlendMultiply, kBlendSoftLight, kBlendDarkerColor})
            CheckCompositors(form, in, mode, FormName(form) + " streamed, mode " + std::to_string(mode));
        tessary::testing::ResetStreamThreshold();

        // In place: Dest starts as the image itself.
        const auto inPlace = [&](const std::string& What, auto&& Call) {
            // The starting bytes are in.src and not in.start, because Call reads its image out of
            // Dest. Each run therefore needs a fresh copy of the image, as the previous run has
            // overwritten its own.
            test::ExpectSerialBytesOnEverySplit(in.src, [&](const Parallel& Par, uint8_t* Dest) { return Call(Par, Dest); },
                                                FormName(form) + " in place " + What, 5);
        };
        inPlace("fill colour", [&](const Parallel& Par, uint8_t* Dest) {
            return FillColor(form, Dest, Dest, in.mask.data(), shape.w, shape.h, shape.stride, kBlendScreen, 70, 30, 140,
                             250, Par);
        });
        inPlace("masked colour", [&](const Parallel& Par, uint8_t* Dest) {
            return CompositeMaskedColor(form, Dest, Dest, in.mask.data(), in.clip.data(), shape.w, shape.h, shape.stride,
                                        kBlendOverlay, 85, 200, 10, 90, 0, Par);
        });
        inPlace("behind", [&](const Parallel& Par, uint8_t* Dest) {
            return CompositeBehindIn(form, Dest, Dest, in.mask.data(), shape.w, shape.h, shape.stride, 75, 20, 90, 250,
                                     Par);
        });
        // Needed only for the fill image call below, which has no form parameter. The three calls
        // above pass form themselves.
        const test::FormCap cap(form);
        // Only the image shares its buffer with Dest; the fill stays in a separate one and is not
        // overwritten.
        inPlace("fill image", [&](const Parallel& Par, uint8_t* Dest) {
            return FillImageComposite(Dest, in.fill.data(), Dest, in.mask.data(), shape.w, shape.h, shape.stride,
                                      kBlendHardLight, 65, Par);
        });
    }
}

// Dissolve draws its numbers while the compositor is set up, on the calling
// thread and in the one-thread order: within one second a split call gives
// the serial bytes and leaves the generator where the serial call does.
TEST(SplitRows, DissolveDrawsOnTheCallingThreadInTheSerialOrder) {
    const Shape shape{263, 251, 4 * 263};
    const Inputs in(shape, 9);
    const test::TestParallel par(6, 11);
    // An attempt counts only if the clock shows the same second before the first call and after
    // the last draw, so that both calls were seeded alike. Otherwise the results are dropped and
    // the pair is run again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        std::vector<uint8_t> serial = in.start, split = in.start;
        ASSERT_EQ(FillColor(RunGroupForm(), in.src.data(), serial.data(), in.mask.data(), shape.w, shape.h, shape.stride,
                            kBlendDissolve, 80, 10, 200, 30),
                  0);
        // The next number shows how far the serial call advanced the generator. It must be drawn
        // before the split call, which reseeds.
        const int serialNext = std::rand();
        ASSERT_EQ(FillColor(RunGroupForm(), in.src.data(), split.data(), in.mask.data(), shape.w, shape.h, shape.stride,
                            kBlendDissolve, 80, 10, 200, 30, par),
                  0);
        const int splitNext = std::rand();
        // This check comes before the comparisons, so a pair that straddles a tick is never
        // reported as a failure.
        if (std::time(nullptr) != before) continue;
        EXPECT_TRUE(serial == split);
        EXPECT_EQ(serialNext, splitNext);
        return;
    }
    // Reached only when all five attempts crossed a second; that says nothing about the
    // compositor, so the test is skipped and not failed.
    GTEST_SKIP() << "clock kept ticking over";
}

// The effects whose compositor splits, through their Run entry points: a
// threaded Parallel gives the bytes of the exported function.
TEST(SplitRows, RunEntryPointsEqualTheExportedFunctions) {
    const Shape shape{271, 245, 4 * 271};
    const Inputs in(shape, 11);
    std::vector<uint8_t> curve(256);
    // A falling curve that is far from the identity: entries 0 and 1 are 255, entry 2 is 254 and
    // entry 255 is 255 - 127 = 128.
    for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>(255 - k / 2);
    const int w = shape.w, h = shape.h, st = shape.stride;
    const uint8_t *src = in.src.data(), *alpha = in.mask.data(), *cv = curve.data();
    struct Case {
        const char* name;
        test::SplitCall call;
    };
    // The lambdas capture the locals above by reference, so the cases must not outlive this test.
    // Fill colour has to stay first, because the comparison with the exported function at the end
    // calls cases[0].
    const Case cases[] = {
        {"fill colour", [&](const Parallel& P, uint8_t* D) {
             return RunFillWithColor(P, src, D, alpha, w, h, st, kBlendLinearBurn, 90, 5, 60, 200);
         }},
        {"drop shadow", [&](const Parallel& P, uint8_t* D) {
             return RunDropShadow(P, src, D, alpha, w, h, st, 0, 75, 0, 20, 40, 120.0f, 6, 10, 7, 0, cv);
         }},
        {"inner shadow", [&](const Parallel& P, uint8_t* D) {
             return RunInnerShadow(P, src, D, alpha, w, h, st, kBlendMultiply, 75, 10, 0, 90, 45.0f, 4, 5, 6, 0, cv);
         }},
        {"gloss", [&](const Parallel& P, uint8_t* D) {
             return RunGloss(P, src, D, alpha, w, h, st, kBlendScreen, 60, 250, 250, 200, 30.0f, 5, 8, 1, cv);
         }},
        {"stroke outside", [&](const Parallel& P, uint8_t* D) {
             return RunStroke(P, src, D, alpha, w, h, st, kBlendNormal, 100, 0, 0, 255, 3, VX_STROKE_OUTSIDE, 1, 0, 0, cv);
         }},
        {"stroke inside", [&](const Parallel& P, uint8_t* D) {
             return RunStroke(P, src, D, alpha, w, h, st, kBlendDifference, 80, 0, 200, 0, 4, VX_STROKE_INSIDE, 0, 1, 0, cv);
         }},
        {"stroke centre", [&](const Parallel& P, uint8_t* D) {
             return RunStroke(P, src, D, alpha, w, h, st, kBlendHardMix, 70, 90, 90, 0, 5, VX_STROKE_CENTER, 2, 0, 0, cv);
         }},
    };
    for (const Case& c : cases) {
        // The serial Run call is the exported function's body.
        test::ExpectSerialBytesOnEverySplit(in.start, c.call, c.name, 7);
    }
    // The loop above compares Run calls with each other; this ties one of them to the exported
    // function itself. The arguments given to VX_FillWithColor must match those of cases[0].
    std::vector<uint8_t> viaRun = in.start, viaExport = in.start;
    ASSERT_EQ(cases[0].call(test::TestParallel(4, 9), viaRun.data()), 0);
    ASSERT_EQ(VX_FillWithColor(src, viaExport.data(), alpha, w, h, st, kBlendLinearBurn, 90, 5, 60, 200), 0);
    EXPECT_TRUE(viaRun == viaExport);
}

// A split call that fails leaves Dest untouched and frees every block.
TEST(SplitRows, FailedAllocationsOfSplitCallsLeaveDestUntouched) {
    const Shape shape{263, 251, 4 * 263};
    const Inputs in(shape, 13);
    const test::TestParallel par(5, 9);
    // Shared by reference between the calls and the check. Each call refills it first, so the
    // check sees what that call did and not what an earlier successful one painted.
    std::vector<uint8_t> dest = in.start;
    const auto untouched = [&] { EXPECT_TRUE(dest == in.start); };
    test::SweepAllocationFailures([&] {
        dest = in.start;
        return RunFillWithColor(par, in.src.data(), dest.data(), in.mask.data(), shape.w, shape.h, shape.stride,
                                kBlendColorBurn, 90, 5, 60, 200);
    }, untouched);
    test::SweepAllocationFailures([&] {
        dest = in.start;
        return FillImageComposite(in.src.data(), in.fill.data(), dest.data(), in.mask.data(), shape.w, shape.h,
                                  shape.stride, kBlendVividLight, 65, par);
    }, untouched);
}
