// The entry points' checks where two of them meet (stroke position against
// a null shape, the compositor's blend-mode refusal after the mask is built)
// and the scratch each call takes: the effect mask, the builder's own
// planes, and whatever the stages it runs take themselves, nothing more.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "alloc.h"
#include "composite/solid_color.h"
#include "effect_test_util.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "tessary.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

constexpr int kW = 19, kH = 14, kStride = 4 * kW + 1;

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

}  // namespace

TEST(ReviewEffectEntry, StrokePositionIsRefusedBeforeTheShapeIsLookedAt) {
    Inputs in;
    Plane dest(in.src.size(), 0x5C);
    const Plane before = dest;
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
TEST(ReviewEffectEntry, BlendModeOutOfRangeIsRefusedByTheCompositor) {
    Inputs in;
    const auto s = in.src.data();
    const auto a = in.alpha.data();
    const auto c = in.curve.data();
    for (int mode : {23, 26, -1, 1000}) {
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
// table; the gloss's two shifted planes; the centred stroke's two planes and
// table) and what its stages allocate when run alone.
TEST(ReviewEffectEntry, EachCallTakesOnlyItsOwnScratch) {
    Inputs in;
    const auto s = in.src.data();
    const auto a = in.alpha.data();
    const auto c = in.curve.data();
    Plane dest(in.src.size()), plane(in.alpha.size());
    uint8_t* p = plane.data();
    const int dilate = AllocationsOf([&] { return DilateMask(a, p, kW, kH, kW, 2); });
    const int erode = AllocationsOf([&] { return ErodeMask(a, p, kW, kH, kW, 2); });
    const int blur = AllocationsOf([&] { return ExpBlur(p, p, kW, kH, kW, 3); });
    const int behind = 0;  // the shadow-behind compositor allocates nothing
    const int masked = AllocationsOf([&] {
        return CompositeMaskedColor(s, dest.data(), p, a, kW, kH, kStride, 0, 80, 9, 8, 7, 1);
    });
    EXPECT_EQ(AllocationsOf([&] { return VX_DropShadow(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3,
                                                       40, 5, 10, c); }),
              1 + 1 + dilate + blur + behind);
    EXPECT_EQ(AllocationsOf([&] { return VX_InnerShadow(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3,
                                                        40, 5, 10, c); }),
              1 + 1 + dilate + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Gloss(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3, 3, 0,
                                                  c); }),
              1 + 2 + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Stroke(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 2, 0, 3, 0, 10,
                                                   c); }),
              1 + 1 + dilate + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Stroke(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 2, 1, 3, 0, 10,
                                                   c); }),
              1 + 1 + erode + blur + masked);
    EXPECT_EQ(AllocationsOf([&] { return VX_Stroke(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 2, 2, 3, 0, 10,
                                                   c); }),
              1 + 3 + erode + dilate + blur + masked);
    // Without growth, blur or noise the shadow builder still takes its table.
    EXPECT_EQ(AllocationsOf([&] { return VX_DropShadow(s, dest.data(), a, kW, kH, kStride, 0, 80, 9, 8, 7, 30.0f, 3,
                                                       0, 0, 0, c); }),
              1 + 1 + behind);
}
