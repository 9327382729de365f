#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gradient_stops.h"
#include "fill/gradient_ramp.h"

using namespace tessary;

namespace {

struct Bgra {
    int b, g, r, a;
};

Bgra Split(uint32_t p) {
    return {static_cast<int>(p & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p >> 16 & 0xFF),
            static_cast<int>(p >> 24)};
}

using test::PresetStops;
using test::Stops;

std::vector<uint32_t> RampOf(const Stops& s, int32_t smooth) {
    std::vector<uint32_t> ramp(kRampEntries, 0xDEADBEEF);
    BuildRampTable(s.Colours, s.Positions, s.Count, smooth, ramp.data());
    return ramp;
}

}  // namespace

TEST(GradientRamp, KnownEntries) {
    const std::vector<uint32_t> ramp = RampOf(PresetStops(0), 0);
    const Bgra e5000 = Split(ramp[5000]), e2500 = Split(ramp[2500]);
    EXPECT_EQ(ramp[0], 0xFF000000u);
    EXPECT_EQ(ramp[9999], 0xFFFFFFFFu);
    EXPECT_EQ(e5000.b, 128);
    EXPECT_EQ(e5000.g, 128);
    EXPECT_EQ(e5000.r, 128);
    EXPECT_EQ(e5000.a, 255);
    EXPECT_EQ(e2500.g, 64);

    // Smoothstep moves entries towards the nearer stop and keeps the stops.
    const std::vector<uint32_t> smooth = RampOf(PresetStops(0), 1);
    EXPECT_EQ(Split(smooth[2500]).g, 40);
    EXPECT_EQ(smooth[0], ramp[0]);
    EXPECT_EQ(smooth[9999], ramp[9999]);
    // Only the low byte of the flag counts, and only the value 1.
    EXPECT_EQ(RampOf(PresetStops(0), 0x101), smooth);
    EXPECT_EQ(RampOf(PresetStops(0), 2), ramp);

    // Black to transparent fades the alpha alone.
    const std::vector<uint32_t> fade = RampOf(PresetStops(1), 0);
    EXPECT_EQ(Split(fade[9000]).a, 25);
    EXPECT_EQ(Split(fade[9000]).g, 0);
}

TEST(GradientRamp, PresetsCoverEveryEntryAndHitTheirStops) {
    const int counts[] = {2, 2, 2, 2, 3, 5, 10};
    for (int32_t preset = 0; preset < 7; ++preset) {
        SCOPED_TRACE(preset);
        const Stops s = PresetStops(preset);
        ASSERT_EQ(s.Count, counts[preset]);
        EXPECT_EQ(s.Positions[0], 0.0f);
        EXPECT_EQ(s.Positions[s.Count - 1], 1.0f);
        for (int i = 1; i < s.Count; ++i) EXPECT_LT(s.Positions[i - 1], s.Positions[i]);
        const std::vector<uint32_t> ramp = RampOf(s, 0);
        for (uint32_t e : ramp) EXPECT_NE(e, 0xDEADBEEF);
        EXPECT_EQ(ramp[0], s.Colours[0]);
        // Entry 9999 sits within one level of the last colour in every byte.
        const Bgra last = Split(s.Colours[s.Count - 1]), e = Split(ramp[9999]);
        EXPECT_LE(std::abs(last.b - e.b) + std::abs(last.g - e.g) + std::abs(last.r - e.r) + std::abs(last.a - e.a), 1);
    }
    const Stops six = PresetStops(6);
    EXPECT_EQ(six.Positions[1], 0.07f);
    EXPECT_EQ(Split(six.Colours[1]).a, 204);
    EXPECT_EQ(Split(six.Colours[4]).b, 51);
}

TEST(GradientRamp, UnknownPresetWritesNothing) {
    for (int32_t preset : {-1, 7, 1000}) {
        Stops s;
        s.Count = 42;
        s.Colours[0] = 0x12345678;
        BuildGradientStops(preset, s.Colours, s.Positions, s.Count);
        EXPECT_EQ(s.Count, 42);
        EXPECT_EQ(s.Colours[0], 0x12345678u);
    }
}

TEST(GradientRamp, ReverseSwapsColoursAndKeepsPositions) {
    Stops s = PresetStops(4);
    Reverse(s.Colours, s.Count);
    EXPECT_EQ(s.Colours[0], 0xFFFFFC00u);  // (0, 252, 255, 255)
    EXPECT_EQ(s.Colours[1], 0xFFFF0000u);  // (0, 0, 255, 255)
    EXPECT_EQ(s.Colours[2], 0xFF0A00B2u);  // (178, 0, 10, 255)
    EXPECT_EQ(s.Positions[1], 0.5f);
    Reverse(s.Colours, s.Count);
    const Stops again = PresetStops(4);
    for (int i = 0; i < s.Count; ++i) EXPECT_EQ(s.Colours[i], again.Colours[i]);

    // Uneven positions stay where they are, so the reversed ramp is not the
    // mirror of the unreversed one.
    Stops six = PresetStops(6);
    const std::vector<uint32_t> forward = RampOf(six, 0);
    Reverse(six.Colours, six.Count);
    const std::vector<uint32_t> backward = RampOf(six, 0);
    EXPECT_EQ(Split(backward[700]).a, 204);  // the colour now at 0.07 is the old colour at 0.93
    EXPECT_EQ(backward[1100], 0xFFFF00C6u);  // at 0.11 now (198, 0, 255, 255), the old colour at 0.88
    EXPECT_LT(Split(forward[9999 - 1100]).a, 255);  // while 0.89 lies between 0.88 and 0.93
}

TEST(ApproxAtan2, KnownValuesAndTheFullCircle) {
    for (auto f : {&ApproxAtan2, &ApproxAtan2Grouped}) {
        EXPECT_EQ(f(0.0f, 0.0f), 0.0f);
        EXPECT_EQ(f(0.0f, -5.0f), 3.14159274f);  // straight left is +pi
        EXPECT_EQ(f(7.0f, 0.0f), 1.57079637f);
        EXPECT_EQ(f(-7.0f, 0.0f), -1.57079637f);
        EXPECT_EQ(f(0.0f, 3.0f), 0.0f);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f);
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
        const float y = std::round(coord(rng)), x = std::round(coord(rng));
        if (x == 0.0f && y == 0.0f) continue;
        const double exact = std::atan2(static_cast<double>(y), static_cast<double>(x));
        const float one = ApproxAtan2(y, x), grouped = ApproxAtan2Grouped(y, x);
        if (std::fabs(exact) < 3.14159) {
            ASSERT_NEAR(one, exact, 3e-4) << y << ", " << x;
            ASSERT_NEAR(grouped, exact, 3e-4) << y << ", " << x;
        }
        ASSERT_NEAR(one, grouped, 1e-6);
        differ += one != grouped;
    }
    // The two forms round differently and do part ways in the last place.
    EXPECT_GT(differ, 0);
}
