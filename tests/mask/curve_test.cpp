/*
 * Checks 256-entry byte curve tables, built either from a preset number or from explicit control
 * points, in three ways: against fixed sample values, against general properties such as clamping
 * and flat ends, and entry by entry against a reference model. Tables are filled with 0x77 before
 * each build, so a refused or failed build can be recognised by the pattern still being there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "mask/curve.h"
#include "reference/curve_model.h"
#include "test_support.h"

namespace tessary {
namespace {

using Table = std::array<uint8_t, 256>;

// The call reports nothing back here, so the prefill is the only sign of a refusal: a preset
// outside 0 to 7 returns 256 bytes of 0x77. The allocation test relies on this, using Preset(-1)
// as its untouched pattern.
Table Preset(int preset) {
    Table t;
    t.fill(0x77);
    VX_GetCurveTable(preset, t.data());
    return t;
}

TEST(CurveTable, CheckValues) {
    const int inputs[9] = {32, 64, 96, 128, 160, 192, 224, 254, 255};
    // One row per preset, one column per entry of inputs: want[1][3] = 254 is preset 1 at input
    // 128.
    const int want[8][9] = {
        {32, 64, 96, 128, 160, 192, 224, 254, 255}, {94, 176, 233, 254, 232, 173, 91, 2, 0},
        {160, 78, 21, 0, 22, 81, 163, 252, 255},    {60, 63, 74, 95, 124, 255, 255, 254, 254},
        {255, 255, 156, 247, 255, 255, 255, 254, 254}, {6, 39, 102, 166, 211, 234, 247, 254, 254},
        {79, 136, 175, 204, 224, 238, 247, 254, 254}, {104, 239, 239, 133, 28, 6, 112, 254, 254},
    };
    for (int p = 0; p < 8; ++p) {
        const Table t = Preset(p);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(t[inputs[i]], want[p][i]) << "preset " << p << " input " << inputs[i];
    }
}

TEST(CurveTable, LinearIsIdentityAtEveryLevel) {
    const Table t = Preset(VX_CURVE_LINEAR);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(t[k], k);
}

// Stretches the single-precision spline with its truncation and clamp shape.
TEST(CurveTable, OvershootsClampAndDipsTruncate) {
    struct Run { int preset, from, to, level; };
    // Both ends of a run are inclusive. Preset 3 holds 255 from 192 to 253, then drops to 254 for
    // the last two inputs, so a clamp that ran on to the end would fail.
    const Run runs[] = {{3, 31, 41, 60},   {3, 192, 253, 255}, {3, 254, 255, 254}, {4, 91, 93, 154},
                        {4, 131, 253, 255}, {4, 254, 255, 254}, {7, 73, 86, 255},  {7, 177, 187, 0},
                        {2, 121, 133, 0},  {1, 127, 127, 255}, {5, 0, 13, 0}};
    for (const Run& r : runs) {
        const Table t = Preset(r.preset);
        for (int k = r.from; k <= r.to; ++k) EXPECT_EQ(t[k], r.level) << "preset " << r.preset << " input " << k;
    }
    const Table peak = Preset(VX_CURVE_PEAK);
    for (int k = 0; k < 256; ++k) {
        // Input 127 is the single entry allowed to reach 255.
        if (k != 127) {
            EXPECT_LT(peak[k], 255) << k;
        }
    }
}

TEST(CurveTable, ControlPointsReproducedAndEdgesCopied) {
    const CurvePoint points[] = {{20, 10}, {60, 200}, {100, 40}, {180, 250}, {230, 90}};
    Table t;
    t.fill(0x77);
    ASSERT_TRUE(BuildCurveTable(points, 5, t.data()));
    for (const CurvePoint& p : points) EXPECT_EQ(t[p.X], p.Y) << "input " << p.X;
    // Inputs before the first point take its level, 10, and those after the last take 90; there is
    // no extrapolation.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(t[k], 10);
    for (int k = 231; k < 256; ++k) EXPECT_EQ(t[k], 90);
}

TEST(CurveTable, RefusalsLeaveTableUntouched) {
    // -1 and 8 sit directly outside the valid range.
    for (int p : {-1, 8, 1000, INT32_MIN}) {
        const Table t = Preset(p);
        for (uint8_t v : t) ASSERT_EQ(v, 0x77) << "preset " << p;
    }
    VX_GetCurveTable(VX_CURVE_WAVE, nullptr);  // must not crash
}

TEST(CurveTable, AllocationFailureLeavesTableUntouched) {
    Table t;
    for (int p = 0; p < 8; ++p) {
        const int needed = test::SweepAllocationFailures(
            [&] {
                // Refilled on each run, so a table left by an earlier run cannot pass for this
                // one's result.
                t.fill(0x77);
                VX_GetCurveTable(p, t.data());
                // Turns the table's state into a status for the sweep: only a fully unchanged
                // table counts as out of memory, so a partly written one shows up as OK.
                return t == Preset(-1) ? VX_STATUS_OUT_OF_MEMORY : VX_STATUS_OK;
            });
        EXPECT_EQ(needed, 6);
    }
}

// The library's spline against the model on every preset and on random
// control points.
TEST(CurveTable, EveryPresetFollowsTheModelAtEveryLevel) {
    for (int preset = 0; preset < 8; ++preset) {
        Table got;
        got.fill(0x77);
        VX_GetCurveTable(preset, got.data());
        const Table want = reference::ModelCurve(reference::kCurvePresets[preset]);
        for (int k = 0; k < 256; ++k) EXPECT_EQ(got[k], want[k]) << "preset " << preset << " input " << k;
    }
    // The identity needs the single-precision line: in double, 24 entries
    // come out one lower.
    const Table dbl = reference::ModelCurve(reference::kCurvePresets[0], false);
    int lower = 0;
    // Counts only entries exactly one too low; k = 0 can never count, since a byte is never -1.
    for (int k = 0; k < 256; ++k) lower += dbl[k] == k - 1;
    EXPECT_EQ(lower, 24);
}

TEST(CurveTable, RandomControlPointsFollowTheModel) {
    // A fixed seed makes each trial number in a failure message reproducible.
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 400; ++trial) {
        // Gives 2 to 10 points.
        const int n = 2 + static_cast<int>(rng() % 9);
        // n distinct inputs, sorted, sometimes not starting at 0 or ending at 255.
        std::vector<int> xs;
        // Repeated inputs are drawn again, as two points at one input would leave an interval of
        // zero width. At most 10 of 256 values are needed, so the loop ends quickly.
        while (static_cast<int>(xs.size()) < n) {
            const int x = static_cast<int>(rng() % 256);
            if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        std::vector<CurvePoint> points;
        // Levels are drawn independently, so the curve may rise and fall steeply between
        // neighbouring points.
        for (int x : xs) points.push_back({x, static_cast<int>(rng() % 256)});
        Table got;
        got.fill(0x77);
        ASSERT_TRUE(BuildCurveTable(points.data(), n, got.data()));
        const Table want = reference::ModelCurve(points);
        for (int k = 0; k < 256; ++k) ASSERT_EQ(got[k], want[k]) << "trial " << trial << " input " << k;
    }
}

}  // namespace
}  // namespace tessary
