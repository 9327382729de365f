// Gradients from stops: the ramp against a model in real numbers, the edge
// cases of stops (equal positions, one stop, opacity stops only, midpoints),
// the presets as the library's own stops, and the text form's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fill/gradient_ramp.h"
#include "paint.h"
#include "planes.h"
#include "ramp.h"

namespace tessary::paint {
namespace {

std::vector<uint16_t> Ramp(const Gradient& G, int N) {
    std::vector<uint16_t> r(4 * static_cast<std::size_t>(N));
    detail::BuildRamp(G, N, r.data());
    return r;
}

// The rule of the header text in real numbers, one channel of one kind.
struct ModelStop {
    double P, M;  // percent
    double V;     // level
};
double ModelValue(std::vector<ModelStop> s, double q, double Default) {
    if (s.empty()) return Default;
    std::stable_sort(s.begin(), s.end(), [](const ModelStop& a, const ModelStop& b) { return a.P < b.P; });
    int k = -1;
    for (int i = 0; i < static_cast<int>(s.size()); ++i)
        if (s[i].P <= q + 1e-12) k = i;
    if (k < 0) return s[0].V;
    if (k == static_cast<int>(s.size()) - 1) return s[k].V;
    const double f = (q - s[k].P) / (s[k + 1].P - s[k].P), mu = s[k].M / 100;
    const double g = f <= mu ? f / (2 * mu) : 0.5 + (f - mu) / (2 * (1 - mu));
    return s[k].V + (s[k + 1].V - s[k].V) * g;
}

TEST(GradientRamp, MatchesTheRealModelOnRandomStops) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> level(0, 255), count(0, 6), pos(0, 100), mid(1, 99);
    for (int trial = 0; trial < 150; ++trial) {
        Gradient g;
        for (int i = count(rng); i > 0; --i)
            g.Colors.push_back({double(pos(rng)), uint8_t(level(rng)), uint8_t(level(rng)), uint8_t(level(rng)),
                                double(trial % 3 ? 50 : mid(rng))});
        for (int i = count(rng); i > 0; --i) g.Opacities.push_back({double(pos(rng)), double(pos(rng)), double(mid(rng))});
        ASSERT_TRUE(CheckGradient(g));
        const int N = trial % 2 ? 256 : 4096;
        const auto r = Ramp(g, N);
        for (int i = 0; i < N; ++i) {
            const double q = i * 100.0 / (N - 1);
            for (int c = 0; c < 4; ++c) {
                std::vector<ModelStop> s;
                if (c < 3)
                    for (const ColorStop& cs : g.Colors)
                        s.push_back({cs.Position, cs.Midpoint, double(c == 0 ? cs.Blue : c == 1 ? cs.Green : cs.Red)});
                else
                    for (const OpacityStop& os : g.Opacities)
                        s.push_back({os.Position, os.Midpoint, double(detail::PercentToLevel(os.Opacity))});
                const double v = ModelValue(s, q, c < 3 ? 0 : 255) * 256;
                const double frac = v - std::floor(v);
                if (std::fabs(frac - 0.5) < 1e-6) continue;  // an exact half: the model's rounding is not exact
                ASSERT_EQ(r[4 * i + c], static_cast<uint16_t>(std::floor(v + 0.5)))
                    << "trial " << trial << " entry " << i << " channel " << c;
            }
        }
    }
}

TEST(GradientRamp, StopsAtOnePositionStepAndOneStopHolds) {
    Gradient g;
    g.Colors = {{0, 255, 0, 0}, {50, 255, 0, 0}, {50, 0, 0, 255}, {100, 0, 0, 255}};
    const auto r = Ramp(g, 4096);
    for (int i = 0; i < 4096; ++i) {
        const bool after = i * 10000 >= 5000 * 4095;
        EXPECT_EQ(r[4 * i + 2], after ? 0 : 255 * 256) << i;  // red
        EXPECT_EQ(r[4 * i + 0], after ? 255 * 256 : 0) << i;  // blue
        EXPECT_EQ(r[4 * i + 3], 255 * 256) << "opaque without opacity stops";
    }
    Gradient one;
    one.Colors = {{30, 10, 20, 30}};
    one.Opacities = {{70, 40}};
    const auto r1 = Ramp(one, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(r1[4 * i + 0], 30 * 256);
        EXPECT_EQ(r1[4 * i + 1], 20 * 256);
        EXPECT_EQ(r1[4 * i + 2], 10 * 256);
        EXPECT_EQ(r1[4 * i + 3], 102 * 256);  // 40 % is level 102
    }
}

TEST(GradientRamp, OpacityStopsAloneFadeBlack) {
    Gradient g;
    g.Opacities = {{0, 100}, {100, 0}};
    const auto r = Ramp(g, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(r[4 * i + 0], 0);
        EXPECT_EQ(r[4 * i + 1], 0);
        EXPECT_EQ(r[4 * i + 2], 0);
        EXPECT_EQ(r[4 * i + 3], 256 * (255 - i)) << i;  // exactly the line
    }
}

TEST(GradientRamp, MidpointMovesTheHalfwayColour) {
    Gradient g;
    g.Colors = {{0, 0, 0, 0, 25}, {100, 255, 255, 255}};
    const auto r = Ramp(g, 4096);
    // Entry 1023.75 would be 25 %: the nearest entries straddle half of 255.
    EXPECT_LT(r[4 * 1023], 128 * 256 - 64);
    EXPECT_GT(r[4 * 1024], 127 * 256 + 64);
    Gradient even = g;
    even.Colors[0].Midpoint = 50;
    EXPECT_LT(Ramp(even, 4096)[4 * 1024], r[4 * 1024]);
}

TEST(GradientPresets, AreTheLibrarysStops) {
    for (int32_t preset = 0; preset < kPresetCount; ++preset) {
        for (bool reverse : {false, true}) {
            Gradient g;
            ASSERT_TRUE(PresetGradient(preset, reverse, &g));
            uint32_t colours[kMaxGradientStops];
            float positions[kMaxGradientStops];
            int32_t count = 0;
            BuildGradientStops(preset, colours, positions, count);
            if (reverse) tessary::Reverse(colours, count);
            ASSERT_EQ(static_cast<int32_t>(g.Colors.size()), count);
            ASSERT_EQ(g.Opacities.size(), g.Colors.size());
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(g.Colors[i].Blue, colours[i] & 255);
                EXPECT_EQ(g.Colors[i].Green, (colours[i] >> 8) & 255);
                EXPECT_EQ(g.Colors[i].Red, (colours[i] >> 16) & 255);
                EXPECT_EQ(detail::PercentToLevel(g.Opacities[i].Opacity), int32_t(colours[i] >> 24));
                EXPECT_FLOAT_EQ(static_cast<float>(g.Colors[i].Position / 100), positions[i]);
                EXPECT_EQ(g.Opacities[i].Position, g.Colors[i].Position);
            }
            // The ramps agree within a level where they sample nearly the same place.
            uint32_t table[kRampEntries];
            BuildRampTable(colours, positions, count, 0, table);
            const auto r = Ramp(g, 4096);
            for (int i = 0; i < 4096; i += 7) {
                const uint32_t lib = table[std::lround(i * 9999.0 / 4095)];
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR((r[4 * i + c] + 128) >> 8, int((lib >> (8 * c)) & 255), 2)
                        << "preset " << preset << " entry " << i << " channel " << c;
            }
        }
        EXPECT_EQ(PresetIndex(PresetName(preset)), preset);
    }
    EXPECT_EQ(PresetIndex("Transparent_Rainbow"), 6);
    EXPECT_EQ(PresetIndex("rainbow"), -1);
}

TEST(GradientText, ReadsStopsOpacitiesAndMidpoints) {
    Gradient g;
    std::string error;
    ASSERT_TRUE(ParseGradient("0:#ff8000, 40:@50~30, 100:#0000FF@0", &g, &error)) << error;
    ASSERT_EQ(g.Colors.size(), 2u);
    EXPECT_EQ(g.Colors[0].Red, 255);
    EXPECT_EQ(g.Colors[0].Green, 128);
    EXPECT_EQ(g.Colors[0].Blue, 0);
    EXPECT_EQ(g.Colors[1].Blue, 255);
    ASSERT_EQ(g.Opacities.size(), 3u);
    EXPECT_EQ(g.Opacities[0].Opacity, 100);
    EXPECT_EQ(g.Opacities[1].Position, 40);
    EXPECT_EQ(g.Opacities[1].Opacity, 50);
    EXPECT_EQ(g.Opacities[1].Midpoint, 30);
    EXPECT_EQ(g.Opacities[2].Opacity, 0);
    EXPECT_EQ(g.Preset, -1);
    ASSERT_TRUE(ParseGradient(" Blue-Red-Yellow ", &g, &error));
    EXPECT_EQ(g.Preset, 4);
    EXPECT_EQ(g.Colors.size(), 3u);
    ASSERT_TRUE(ParseGradient("12.5:#abc", &g, &error)) << error;
    EXPECT_EQ(g.Colors[0].Position, 12.5);
    EXPECT_EQ(g.Colors[0].Red, 0xaa);
}

TEST(GradientText, RefusesBadStopsAndNamesNamingThePlace) {
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"rainbow", "'rainbow' is neither a gradient preset (black-white, black-transparent, red-green, "
                    "violet-orange, blue-red-yellow, blue-yellow-blue, transparent-rainbow) nor stops "
                    "POS:#RRGGBB[@OPACITY][~MID],..."},
        {"0:#ff0000,x:#00ff00", "stop 2 ('x:#00ff00'): the position is not a number"},
        {"0:#ff0000,120:#00ff00", "stop 2 ('120:#00ff00'): position 120 is outside 0..100"},
        {"0:#ff000", "stop 1 ('0:#ff000'): '#ff000' is not a colour #RRGGBB"},
        {"0:red", "stop 1 ('0:red'): 'red' is not a colour #RRGGBB"},
        {"0:#ff0000@150", "stop 1 ('0:#ff0000@150'): opacity 150 is outside 0..100"},
        {"0:#ff0000@", "stop 1 ('0:#ff0000@'): the opacity is not a number"},
        {"0:#ff0000~0", "stop 1 ('0:#ff0000~0'): midpoint 0 is outside 1..99"},
        {"0:,50:#000000", "stop 1 ('0:'): expected a colour #RRGGBB or an opacity @OPACITY"},
        {"0:#000000,50", "stop 2 ('50'): expected POS:#RRGGBB or POS:@OPACITY"},
    };
    for (const auto& c : cases) {
        Gradient g;
        g.Preset = 3;
        std::string error;
        EXPECT_FALSE(ParseGradient(c.Text, &g, &error)) << c.Text;
        EXPECT_EQ(error, c.Message) << c.Text;
        EXPECT_EQ(g.Preset, 3) << "the output is left alone";
    }
    Gradient g;
    g.Colors = {{0, 1, 2, 3}, {50, 1, 2, 3, 100}};
    std::string error;
    EXPECT_FALSE(CheckGradient(g, &error));
    EXPECT_EQ(error, "colour stop 2: midpoint 100 is outside 1..99");
    g.Colors[1].Midpoint = 50;
    g.Opacities = {{std::nan(""), 50}};
    EXPECT_FALSE(CheckGradient(g, &error));
    EXPECT_EQ(error.rfind("opacity stop 1: position ", 0), 0u) << error;
    g.Opacities.clear();
    g.Preset = 7;
    EXPECT_FALSE(CheckGradient(g, &error));
}

}  // namespace
}  // namespace tessary::paint
