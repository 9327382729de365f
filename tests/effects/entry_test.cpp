// The road the four one-colour effects share: statuses and their order,
// Dest untouched on every failure, every block freed, Src = Dest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "alloc.h"
#include "composite/solid_color.h"
#include "effect_test_util.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "tessary.h"
#include "test_support.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

using EffectFn = std::function<VX_Status(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                         int32_t Height, int32_t Stride, const uint8_t* Curve)>;

// One row of the table the entry tests loop over. The name goes into failure messages, and call
// has one signature for all six rows, so a test can vary buffers, sizes and curve without knowing
// an effect's settings.
struct Effect {
    std::string name;
    EffectFn call;
};

// Each effect with settings that run every stage (growth, blur, noise).
std::vector<Effect> Effects() {
    return {
        {"drop shadow",
         [](auto s, auto d, auto a, int w, int h, int st, auto c) {
             // Growth 40 on size 6 gives (40 * 6 + 49) / 100 = 2 pixels of dilation and leaves 4
             // for the blur, so both stages run. Noise 20 makes the result depend on the state of
             // std::rand.
             return VX_DropShadow(s, d, a, w, h, st, 0, 75, 10, 20, 30, 120.0f, 3, 40, 6, 20, c);
         }},
        {"inner shadow",
         [](auto s, auto d, auto a, int w, int h, int st, auto c) {
             return VX_InnerShadow(s, d, a, w, h, st, 3, 75, 10, 20, 30, 30.0f, 3, 40, 6, 20, c);
         }},
        {"gloss",
         [](auto s, auto d, auto a, int w, int h, int st, auto c) {
             // The gloss takes neither growth nor noise, so its size of 3 is there to run the
             // blur.
             return VX_Gloss(s, d, a, w, h, st, 8, 60, 200, 210, 220, 45.0f, 4, 3, 0, c);
         }},
        {"stroke outside",
         [](auto s, auto d, auto a, int w, int h, int st, auto c) {
             // Size 3, soften 2 and noise 20 are shared by the three stroke rows. They differ in
             // position, and the inside row also in its blend mode.
             return VX_Stroke(s, d, a, w, h, st, 0, 90, 1, 2, 3, 3, VX_STROKE_OUTSIDE, 2, 0, 20, c);
         }},
        {"stroke inside",
         [](auto s, auto d, auto a, int w, int h, int st, auto c) {
             return VX_Stroke(s, d, a, w, h, st, 12, 90, 1, 2, 3, 3, VX_STROKE_INSIDE, 2, 0, 20, c);
         }},
        {"stroke centre",
         [](auto s, auto d, auto a, int w, int h, int st, auto c) {
             return VX_Stroke(s, d, a, w, h, st, 0, 90, 1, 2, 3, 3, VX_STROKE_CENTER, 2, 0, 20, c);
         }},
    };
}

// The stride is 87 for 84 bytes of pixels. The three padding bytes per row expose code that steps
// by 4 * Width instead of Stride, or that writes past the pixels of a row.
constexpr int kW = 21, kH = 13, kStride = 4 * kW + 3;

// A complete set of valid inputs. The shape covers columns 5 to 14 and rows 3 to 9, so at least
// three clear pixels remain on each side for growth and offsets to spread into.
struct Fixture {
    Plane src = OpaqueImage(kW, kH, kStride);
    Plane alpha = RectMask(kW, kH, 5, 3, 15, 10);
    Plane curve = IdentityCurve();
    // Row 0 gets alpha 0, 12, ... up to 20 * 12 = 240, which still fits a byte; the other rows
    // stay at 255.
    Fixture() {
        // Some partly transparent pixels so the effects change alpha too.
        for (int x = 0; x < kW; ++x) src[4 * x + 3] = static_cast<uint8_t>(x * 12);
    }
};
}  // namespace

// Several rows of the table break two rules at once, and the status returned tells which check ran
// first. The allocation count tells how far the call got: 0 means refused at entry, 1 means the
// mask had already been allocated when the builder refused.
TEST(EffectEntry, StatusesInOrderWithDestUntouched) {
    Fixture f;
    const uint8_t* s = f.src.data();
    const uint8_t* a = f.alpha.data();
    const uint8_t* c = f.curve.data();
    for (const Effect& e : Effects()) {
        // Dest is shared by all cases of one effect and starts from a known fill, so a write by a
        // refused call shows up against the copy in before.
        Plane dest(f.src.size(), 0xC3);
        const Plane before = dest;
        uint8_t* d = dest.data();
        // The stride is bounded on both sides: 83 is one byte too short for 21 pixels and 105 is
        // refused as too long, while the fixture's 87 is accepted.
        const struct { const uint8_t* src; uint8_t* dest; const uint8_t* alpha; int w, h, stride;
                       const uint8_t* curve; int status, allocations; } cases[] = {
            {nullptr, d, a, 0, 0, 0, c, 3, 0},       // pointers before sizes
            {s, nullptr, a, 0, kH, kStride, c, 3, 0},
            {s, d, a, 0, kH, kStride, c, 1, 0},
            {s, d, a, kW, 0, kStride, c, 1, 0},
            {s, d, a, kW, -1, kStride, c, 1, 0},
            {s, d, a, kW, kH, 4 * kW - 1, c, 1, 0},
            {s, d, a, kW, kH, 5 * kW, c, 1, 0},
            {s, d, nullptr, kW, kH, kStride, c, 3, 1},  // reported by the builder, after the mask
            {s, d, a, kW, kH, kStride, nullptr, 3, 1},
            {s, d, nullptr, 0, kH, kStride, c, 1, 0},   // sizes come before the builder's check
        };
        for (const auto& k : cases) {
            // The counters are global, so they are reset before each call; otherwise the counts of
            // earlier cases would be added to this one.
            tessary::testing::ResetAllocationCounters();
            EXPECT_EQ(e.call(k.src, k.dest, k.alpha, k.w, k.h, k.stride, k.curve), k.status) << e.name;
            EXPECT_EQ(tessary::testing::AllocationAttempts(), k.allocations) << e.name;
            EXPECT_EQ(tessary::testing::LiveBlocks(), 0) << e.name;
            // This one asserts rather than expects, because the later cases reuse dest and would
            // fail for the wrong reason once it has changed.
            ASSERT_EQ(dest, before) << e.name;
        }
    }
}

TEST(EffectEntry, EveryAllocationFailureReturnsTwoAndFreesEverything) {
    Fixture f;
    for (const Effect& e : Effects()) {
        Plane dest(f.src.size(), 0x11);
        const Plane before = dest;
        const int allocations = test::SweepAllocationFailures(
            [&] {
                // Dest is refilled at the start of each run, so the check after a failed run
                // compares against a known state even if an earlier run painted into it.
                dest = before;
                return e.call(f.src.data(), dest.data(), f.alpha.data(), kW, kH, kStride, f.curve.data());
            },
            [&] { EXPECT_EQ(dest, before) << e.name; });
        // Three is a lower bound that holds for all six effects; the exact counts are pinned in
        // EachCallTakesOnlyItsOwnScratch.
        EXPECT_GE(allocations, 3) << e.name;  // the mask, the builder's scratch, the compositor's
    }
}

TEST(EffectEntry, InPlaceEqualsSeparateBuffers) {
    Fixture f;
    for (const Effect& e : Effects()) {
        // The zero fill of separate is what the padding check at the end looks for. inPlace starts
        // as a copy of src because the same buffer is passed as both Src and Dest.
        Plane separate(f.src.size(), 0), inPlace = f.src;
        // Noise draws from std::rand, so both calls start from the same seed; without the second
        // srand the two images would carry different noise.
        std::srand(77);
        ASSERT_EQ(e.call(f.src.data(), separate.data(), f.alpha.data(), kW, kH, kStride, f.curve.data()), 0);
        std::srand(77);
        ASSERT_EQ(e.call(inPlace.data(), inPlace.data(), f.alpha.data(), kW, kH, kStride, f.curve.data()), 0);
        // Row padding is not written: compare the pixels only.
        for (int y = 0; y < kH; ++y)
            for (int b = 0; b < 4 * kW; ++b)
                ASSERT_EQ(inPlace[y * kStride + b], separate[y * kStride + b]) << e.name;
        // Bytes 84 to 86 of each row must keep the zeros they started with. src holds 0x5A there,
        // so copying whole rows would be noticed.
        for (int y = 0; y < kH; ++y)
            for (int b = 4 * kW; b < kStride; ++b) ASSERT_EQ(separate[y * kStride + b], 0) << e.name;
    }
}

TEST(EffectEntry, BuffersEndingAtAGuardPage) {
    Fixture f;
    for (const Effect& e : Effects()) {
        // The sizes are exact: 87 * 13 = 1131 bytes for Src and Dest, 21 * 13 = 273 for Alpha and
        // 256 for the curve. Extra room in one of them would hide an access past its end.
        test::GuardedBuffer src(f.src.size()), dest(f.src.size()), alpha(f.alpha.size()), curve(256);
        src.assign(f.src);
        alpha.assign(f.alpha);
        curve.assign(f.curve);
        EXPECT_EQ(e.call(src.data(), dest.data(), alpha.data(), kW, kH, kStride, curve.data()), 0) << e.name;
    }
}

// Positions 0 to 2 are the valid ones. A single allocation attempt shows that the mask was
// requested before the position was judged, and zero live blocks that it is released on this path
// too.
TEST(EffectEntry, StrokePositionIsRefusedAfterTheMaskIsAllocated) {
    Fixture f;
    for (int position : {3, -1, 99}) {
        Plane dest(f.src.size(), 0x42);
        const Plane before = dest;
        tessary::testing::ResetAllocationCounters();
        EXPECT_EQ(VX_Stroke(f.src.data(), dest.data(), f.alpha.data(), kW, kH, kStride, 0, 100, 1, 2, 3, 3,
                            position, 0, 0, 0, f.curve.data()),
                  VX_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(tessary::testing::AllocationAttempts(), 1);
        EXPECT_EQ(tessary::testing::LiveBlocks(), 0);
        EXPECT_EQ(dest, before);
    }
    // The size checks still come first.
    Plane dest(f.src.size());
    // Position 7 is invalid as well, so the null-reference status proves that Src is checked
    // before the position.
    EXPECT_EQ(VX_Stroke(nullptr, dest.data(), f.alpha.data(), kW, kH, kStride, 0, 100, 1, 2, 3, 3, 7, 0, 0, 0,
                        f.curve.data()),
              VX_STATUS_NULL_REFERENCE);
}

// Where two entry checks meet (stroke position against a null shape, the
// compositor's blend-mode refusal after the mask is built) and the scratch each
// call takes: the effect mask, the builder's own planes, and whatever the
// stages it runs take themselves, nothing more.
namespace where_checks_meet {
// These hide the constants of the same names above, so the tests in this namespace work on a 19 by
// 14 image with one padding byte per row.
constexpr int kW = 19, kH = 14, kStride = 4 * kW + 1;

// Runs Call once and returns how many allocations it attempted, including blocks already freed
// again. Success is expected first, since a call that stopped early would give a count that is too
// low.
int AllocationsOf(const std::function<VX_Status()>& Call) {
    tessary::testing::ResetAllocationCounters();
    EXPECT_EQ(Call(), 0);
    EXPECT_EQ(tessary::testing::LiveBlocks(), 0);
    return tessary::testing::AllocationAttempts();
}

struct Inputs {
    Plane src = OpaqueImage(kW, kH, kStride);
    Plane alpha = RectMask(kW, kH, 4, 3, 14, 11);
    Plane curve = IdentityCurve();
};

// With a valid position a null Alpha or curve gives the null-reference status. Here all four
// combinations give invalid parameter, so the position is judged before either pointer.
TEST(EffectEntry, StrokePositionIsRefusedBeforeTheShapeIsLookedAt) {
    Inputs in;
    Plane dest(in.src.size(), 0x5C);
    const Plane before = dest;
    // Both list elements need the same type for the braced list to be deduced, hence the casts on
    // data() and nullptr.
    for (const uint8_t* alpha : {static_cast<const uint8_t*>(in.alpha.data()), static_cast<const uint8_t*>(nullptr)})
        for (const uint8_t* curve : {static_cast<const uint8_t*>(in.curve.data()), static_cast<const uint8_t*>(nullptr)}) {
            tessary::testing::ResetAllocationCounters();
            EXPECT_EQ(VX_Stroke(in.src.data(), dest.data(), alpha, kW, kH, kStride, 0, 100, 1, 2, 3, 3, 3, 0, 0, 0,
                                curve),
                      VX_STATUS_INVALID_PARAMETER);
            EXPECT_EQ(tessary::testing::AllocationAttempts(), 1);
            EXPECT_EQ(tessary::testing::LiveBlocks(), 0);
            EXPECT_EQ(dest, before);
        }
}

// A blend mode outside 0..22 is refused with 1 by the masked-colour
// compositor, after the mask has been built; Dest keeps its contents and
// every block is freed. The drop shadow takes no blend mode at all.
TEST(EffectEntry, BlendModeOutOfRangeIsRefusedByTheCompositor) {
    Inputs in;
    const auto s = in.src.data();
    const auto a = in.alpha.data();
    const auto c = in.curve.data();
    for (int mode : {23, 26, -1, 1000}) {
        // Each entry fixes everything but Dest, so that the loop below can hand every call a
        // freshly filled buffer.
        const struct { std::string name; std::function<VX_Status(uint8_t*)> call; } effects[] = {
            {"inner shadow",
             [&](uint8_t* d) { return VX_InnerShadow(s, d, a, kW, kH, kStride, mode, 80, 9, 8, 7, 30.0f, 3, 20, 4, 10, c); }},
            {"gloss", [&](uint8_t* d) { return VX_Gloss(s, d, a, kW, kH, kStride, mode, 80, 9, 8, 7, 30.0f, 3, 4, 0, c); }},
            {"stroke outside",
             [&](uint8_t* d) { return VX_Stroke(s, d, a, kW, kH, kStride, mode, 80, 9, 8, 7, 2, 0, 1, 0, 10, c); }},
            {"stroke inside",
             [&](uint8_t* d) { return VX_Stroke(s, d, a, kW, kH, kStride, mode, 80, 9, 8, 7, 2, 1, 1, 0, 10, c); }},
            {"stroke centre",
             [&](uint8_t* d) { return VX_Stroke(s, d, a, kW, kH, kStride, mode, 80, 9, 8, 7, 2, 2, 1, 0, 10, c); }},
        };
        for (const auto& e : effects) {
            Plane dest(in.src.size(), 0x77);
            const Plane before = dest;
            tessary::testing::ResetAllocationCounters();
            EXPECT_EQ(e.call(dest.data()), VX_STATUS_INVALID_PARAMETER) << e.name << " mode " << mode;
            // More than one attempt means that the builder has taken scratch after the mask was
            // allocated. A stroke refused for its position stops at exactly one.
            EXPECT_GT(tessary::testing::AllocationAttempts(), 1) << e.name << ": the mask is built first";
            EXPECT_EQ(tessary::testing::LiveBlocks(), 0) << e.name;
            EXPECT_EQ(dest, before) << e.name;
        }
        Plane shadow(in.src.size()), plain(in.src.size());
        EXPECT_EQ(VX_DropShadow(s, shadow.data(), a, kW, kH, kStride, mode, 80, 9, 8, 7, 30.0f, 3, 20, 4, 10, c), 0);
        EXPECT_EQ(VX_DropShadow(s, plain.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3, 20, 4, 10, c), 0);
        EXPECT_EQ(shadow, plain) << "mode " << mode;
    }
}

// Each effect allocates its mask, its builder's own scratch (the noise
// table; the gloss's two shifted rows; the centred stroke's table and the
// two filters' scratch walking together, with one row chunk for the erosion) and what its stages allocate when run alone.
TEST(EffectEntry, EachCallTakesOnlyItsOwnScratch) {
    Inputs in;
    const auto s = in.src.data();
    const auto a = in.alpha.data();
    const auto c = in.curve.data();
    Plane dest(in.src.size()), plane(in.alpha.size());
    uint8_t* p = plane.data();
    // The stages are counted alone with the radii the effects will use: growth 40 on size 5 gives
    // (200 + 49) / 100 = 2 for the dilation and leaves 3 for the blur. Change the settings below
    // and these radii together.
    const int dilate = AllocationsOf([&] { return DilateMask(a, p, kW, kH, kW, 2); });
    const int erode = AllocationsOf([&] { return ErodeMask(a, p, kW, kH, kW, 2); });
    const int blur = AllocationsOf([&] { return ExpBlur(p, p, kW, kH, kW, 3); });
    const int behind = 0;  // the shadow-behind compositor allocates nothing
    const int masked = AllocationsOf([&] {
        return CompositeMaskedColor(RunGroupForm(), s, dest.data(), p, a, kW, kH, kStride, 0, 80, 9, 8, 7, 1);
    });
    EXPECT_EQ(AllocationsOf([&] { return VX_DropShadow(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3,
                                                       40, 5, 10, c); }),
              1 + 1 + dilate + blur + behind);
    EXPECT_EQ(AllocationsOf([&] { return VX_InnerShadow(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3,
                                                        40, 5, 10, c); }),
              1 + 1 + dilate + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Gloss(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3, 3, 0,
                                                  c); }),
              1 + 1 + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Stroke(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 2, 0, 3, 0, 10,
                                                   c); }),
              1 + 1 + dilate + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Stroke(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 2, 1, 3, 0, 10,
                                                   c); }),
              1 + 1 + erode + blur + masked);
    // The centred stroke needs both filters at once: one for the mask, one for the noise table,
    // each filter's own scratch, and one more for the row chunk.
    EXPECT_EQ(AllocationsOf([&] { return VX_Stroke(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 2, 2, 3, 0, 10,
                                                   c); }),
              1 + 1 + erode + dilate + 1 + blur + masked);
    // Without growth, blur or noise the shadow builder still takes its table.
    EXPECT_EQ(AllocationsOf([&] { return VX_DropShadow(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3,
                                                       0, 0, 0, c); }),
              1 + 1 + behind);
}

}  // namespace where_checks_meet
