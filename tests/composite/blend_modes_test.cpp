/*
 * Compares several ways of computing a blend cell: the 65536-entry table indexed t * 256 + b, the
 * one-cell direct form, its four-lane SSE2 version and the row builder. The table is held to
 * formulas kept here and the direct form to a separate reference model, while exact agreement
 * counts fix how far the two differ. Whole-pixel modes have no table and are tested through their
 * chooser. Dissolve depends on the current second and on the shared std::rand state, so tests that
 * compare two dissolve builds retry when the clock moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "reference/blend_model.h"

using namespace tessary;

namespace {

using Cell = std::function<int(int t, int b)>;

int Clamp(int x) { return std::min(255, std::max(0, x)); }

// The table form of every channel-wise mode except dissolve, written out
// from the modes' behaviour independently of the library.
const std::vector<std::pair<int, Cell>>& TableFormulas() {
    // Each formula carries its mode number since the numbers have gaps: 1 is dissolve, and 6 and
    // 11 choose whole pixels. Divisions are integer and truncate, so their order matters: mode 4
    // at t=7, b=251 takes 248 * 4 / 7 = 141 from 251 and gives 110.
    static const std::vector<std::pair<int, Cell>> formulas = {
        {0, [](int t, int) { return t; }},
        {2, [](int t, int b) { return std::min(t, b); }},
        {3, [](int t, int b) { return (t * b) / 255; }},
        {4, [](int t, int b) { return t == 0 ? 0 : std::max(0, b - ((255 - t) * (255 - b)) / t); }},
        {5, [](int t, int b) { return std::max(0, t + b - 255); }},
        {7, [](int t, int b) { return std::max(t, b); }},
        {8, [](int t, int b) { return t + b - (t * b) / 255; }},
        {9, [](int t, int b) { return t == 255 ? 255 : std::min(255, (255 * b) / (255 - t)); }},
        {10, [](int t, int b) { return std::min(255, t + b); }},
        {12, [](int t, int b) { return b < 128 ? (t * b + 64) / 128 : 255 - ((255 - t) * (255 - b) + 64) / 128; }},
        {13, [](int t, int b) {
             // s runs from -255 to 255. Below zero the cell moves from b towards b * b / 255,
             // otherwise from b towards 16 * sqrt(b). For t=255, b=128, s is 255 and 16 * 11.31
             // gives 181.02, which the cast truncates to 181.
             const int s = 2 * t - 255;
             if (s < 0) return b - ((b - (b * b) / 255) * -s) / 255;
             const double v = ((16.0 * std::sqrt(static_cast<double>(b)) - b) * s) * (1.0 / 255.0) + b;
             return static_cast<int>(v);
         }},
        {14, [](int t, int b) { return t < 128 ? (t * b + 64) / 128 : 255 - ((255 - t) * (255 - b) + 64) / 128; }},
        {15, [](int t, int b) {
             // The two ends return early because the divisors 2 * t and 2 * (255 - t) would be
             // zero there. The limits below are needed too: t=127, b=0 gives 255 - 65025 / 254 =
             // -1, raised to 0.
             if (t == 0) return 0;
             if (t == 255) return 255;
             if (t < 128) return std::max(0, 255 - (255 * (255 - b)) / (2 * t));
             return std::min(255, (255 * b) / (2 * (255 - t)));
         }},
        {16, [](int t, int b) { return Clamp(b + 2 * t - 255); }},
        {17, [](int t, int b) { return t < 128 ? std::min(b, 2 * t) : std::max(b, 2 * t - 256); }},
        {18, [](int t, int b) { return t + b >= 256 ? 255 : 0; }},
        {19, [](int t, int b) { return std::abs(t - b); }},
        {20, [](int t, int b) { return t + b - (t * b) / 128; }},
        {21, [](int t, int b) { return std::max(0, b - t); }},
        {22, [](int t, int b) { return b == 0 ? 0 : t == 0 ? 255 : std::min(255, (255 * b) / t); }},
    };
    return formulas;
}

// The 0xA5 fill marks cells the builder did not write. A single 0xA5 proves nothing, since it can
// also be a real result, so the untouched check asks for it in the whole table.
std::vector<uint8_t> Table(int mode) {
    std::vector<uint8_t> table(kBlendTableSize, 0xA5);
    BuildBlendTable(mode, table.data());
    return table;
}

const int kDirectModes[] = {0, 2, 3, 4, 5, 7, 8, 9, 10, 12, 14, 16, 18, 19, 20, 21, 22};

}  // namespace

TEST(BlendTable, EveryCellMatchesItsFormula) {
    for (const auto& [mode, formula] : TableFormulas()) {
        const std::vector<uint8_t> table = Table(mode);
        // Goes up only on a mismatch, because && skips the increment for matching cells. The first
        // three are printed and the rest just counted, which keeps the log short.
        int wrong = 0;
        for (int t = 0; t < 256; ++t)
            for (int b = 0; b < 256; ++b)
                if (table[t * 256 + b] != formula(t, b) && ++wrong <= 3)
                    ADD_FAILURE() << "mode " << mode << " t=" << t << " b=" << b << ": " << int(table[t * 256 + b])
                                  << " vs " << formula(t, b);
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

TEST(BlendTable, WholePixelAndUnknownModesLeaveTableUnfilled) {
    // 6 and 11 are the whole-pixel modes and 23 is the first number after the last mode. The
    // builder must return without changing a byte.
    for (int mode : {6, 11, 23, 26, 100, -1}) {
        const std::vector<uint8_t> table = Table(mode);
        EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint8_t v) { return v == 0xA5; })) << mode;
    }
}

TEST(BlendDirect, AgreesWithTableInAKnownNumberOfCells) {
    // Out of 65536 cells. Modes 4, 9, 12, 14 and 22 differ in part, mode 4 in 15556 cells, and a
    // rounding change in either form that moves the count fails. 12 and 14 share a count; their
    // table formulas are the same with t and b swapped.
    const struct { int mode, agree; } cases[] = {
        {0, 65536}, {2, 65536}, {3, 65536}, {4, 49980}, {5, 65536}, {7, 65536}, {8, 65536}, {9, 49959},
        {10, 65536}, {12, 33727}, {14, 33727}, {16, 65536}, {18, 65536}, {19, 65536}, {20, 65536},
        {21, 65536}, {22, 49937},
    };
    for (auto c : cases) {
        const std::vector<uint8_t> table = Table(c.mode);
        int agree = 0;
        for (int t = 0; t < 256; ++t)
            for (int b = 0; b < 256; ++b) {
                const int direct = BlendDirect(c.mode, t, b);
                // In modes expected to differ in places, a result such as 256 would otherwise only
                // count as one more disagreement.
                ASSERT_GE(direct, 0);
                ASSERT_LE(direct, 255);
                agree += direct == table[t * 256 + b];
            }
        EXPECT_EQ(agree, c.agree) << "mode " << c.mode;
    }
}

TEST(BlendDirect, NamedCells) {
    struct Case { int mode, t, b, table, direct; };
    // The last two columns hold each form's own result. Mode 12 at t=0, b=128 gives 255 - (255 *
    // 127 + 64) / 128 = 2 in the table but 0 directly. Mode 22 tests b before t, so t=0, b=0 is 0
    // while t=0, b=9 is 255. Mode 18 switches between the sums 255 and 256.
    const Case cases[] = {
        {21, 200, 100, 0, 0},  {3, 128, 128, 64, 64},   {8, 128, 128, 192, 192}, {20, 128, 128, 128, 128},
        {20, 255, 255, 2, 2},  {4, 0, 255, 0, 0},       {4, 7, 251, 110, 109},   {9, 255, 0, 255, 255},
        {9, 1, 128, 128, 129}, {22, 0, 0, 0, 0},        {22, 0, 9, 255, 255},    {22, 2, 1, 127, 128},
        {12, 0, 128, 2, 0},    {14, 128, 0, 2, 0},      {12, 255, 255, 255, 254}, {14, 255, 255, 255, 254},
        {17, 255, 0, 254, 254}, {18, 128, 128, 255, 255}, {18, 127, 128, 0, 0},
    };
    for (auto c : cases) {
        EXPECT_EQ(Table(c.mode)[c.t * 256 + c.b], c.table) << c.mode << " " << c.t << " " << c.b;
        EXPECT_EQ(BlendDirect(c.mode, c.t, c.b), c.direct) << c.mode << " " << c.t << " " << c.b;
    }
    // Modes whose grouped pixels read the table.
    const struct { int mode, t, b, value; } tableOnly[] = {
        {13, 128, 0, 0}, {13, 128, 255, 255}, {13, 255, 128, 181}, {13, 0, 255, 255},
        {15, 127, 0, 0}, {15, 128, 255, 255}, {15, 255, 0, 255},
    };
    for (auto c : tableOnly) EXPECT_EQ(Table(c.mode)[c.t * 256 + c.b], c.value) << c.mode << " " << c.t << " " << c.b;
    const std::vector<uint8_t> difference = Table(19);
    for (int t = 0; t < 256; ++t)
        for (int b = 0; b < 256; ++b) ASSERT_EQ(difference[t * 256 + b], difference[b * 256 + t]);
}

#if TESSARY_HAVE_SSE2
TEST(BlendDirect, LanesMatchScalarInEveryCell) {
    for (int mode : kDirectModes) {
        for (int t = 0; t < 256; ++t)
            for (int b = 0; b < 256; b += 4) {
                // _mm_store_si128 needs a 16-byte aligned target. _mm_setr_epi32 puts its first
                // argument in lane 0, so out[i] belongs to b + i, and the last step covers 252 to
                // 255.
                alignas(16) int32_t out[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(out),
                                BlendDirectSse2(mode, _mm_set1_epi32(t), _mm_setr_epi32(b, b + 1, b + 2, b + 3)));
                for (int i = 0; i < 4; ++i) ASSERT_EQ(out[i], BlendDirect(mode, t, b + i)) << mode << " " << t << " " << b + i;
            }
    }
}
#endif  // TESSARY_HAVE_SSE2

TEST(WholePixel, TiesGoToTheImageInGroupsAndTheEffectAlone) {
    // With equal weights the last argument decides: false, the grouped rule, keeps the image, and
    // true, for a pixel on its own, takes the effect.
    const int32_t image[3] = {10, 20, 30}, effect[3] = {30, 20, 10};  // both weigh 80
    for (int mode : {6, 11}) {
        EXPECT_FALSE(WholePixelTakesEffect(mode, image, effect, false));
        EXPECT_TRUE(WholePixelTakesEffect(mode, image, effect, true));
    }
    // A difference of one in the middle channel settles the choice, and the flag then has no say:
    // the second check passes true and still keeps the lighter image.
    const int32_t dark[3] = {0, 10, 0}, light[3] = {0, 11, 0};
    EXPECT_TRUE(WholePixelTakesEffect(6, light, dark, false));
    EXPECT_FALSE(WholePixelTakesEffect(11, light, dark, true));
    EXPECT_TRUE(WholePixelTakesEffect(11, dark, light, false));

#if TESSARY_HAVE_SSE2
    // The lanes follow the grouped rule.
    const __m128i img[3] = {_mm_setr_epi32(10, 0, 0, 9), _mm_setr_epi32(20, 10, 11, 9), _mm_setr_epi32(30, 0, 0, 9)};
    // Each vector holds one channel of four pixels. Lane 0 is the tie from above, lane 1 has the
    // lighter effect, lanes 2 and 3 the darker one. Mode 6 therefore takes the effect in lanes 2
    // and 3 and mode 11 in lane 1, so a choice made for the whole group would fail.
    const __m128i eff[3] = {_mm_setr_epi32(30, 0, 0, 1), _mm_setr_epi32(20, 11, 10, 2), _mm_setr_epi32(10, 0, 0, 3)};
    for (int mode : {6, 11}) {
        __m128i bl[3];
        WholePixelGroupSse2(mode, img, eff, bl);
        alignas(16) int32_t got[3][4], im[3][4], ef[3][4];
        for (int c = 0; c < 3; ++c) {
            _mm_store_si128(reinterpret_cast<__m128i*>(got[c]), bl[c]);
            _mm_store_si128(reinterpret_cast<__m128i*>(im[c]), img[c]);
            _mm_store_si128(reinterpret_cast<__m128i*>(ef[c]), eff[c]);
        }
        for (int i = 0; i < 4; ++i) {
            const int32_t pi[3] = {im[0][i], im[1][i], im[2][i]}, pe[3] = {ef[0][i], ef[1][i], ef[2][i]};
            const bool effect = WholePixelTakesEffect(mode, pi, pe, false);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c][i], effect ? pe[c] : pi[c]) << mode << " lane " << i;
        }
    }
#endif
}

TEST(Dissolve, CellsAreEffectOrImageAboutHalfEach) {
    const std::vector<uint8_t> table = Table(1);
    int effect = 0, distinct = 0;
    for (int t = 0; t < 256; ++t)
        for (int b = 0; b < 256; ++b) {
            const int v = table[t * 256 + b];
            ASSERT_TRUE(v == t || v == b) << t << " " << b;
            // Where t equals b the cell doesn't show which side was drawn, so the 256 diagonal
            // cells are left out and 65280 remain. The tolerance of 0.01 is about 650 cells,
            // roughly five times the spread.
            if (t != b) {
                ++distinct;
                effect += v == t;
            }
        }
    // Probability 16383 / 32768 per cell; 65280 cells give a spread of ~128.
    EXPECT_NEAR(static_cast<double>(effect) / distinct, 0.49997, 0.01);
}

TEST(Dissolve, ReseedsFromTheClock) {
    // Two builds within the same second are identical whatever was drawn
    // between them; retried when the clock ticks over in between.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const std::vector<uint8_t> first = Table(1);
        // Moves the generator on between the builds, so a second build that continued from the
        // current state instead of reseeding would come out different.
        for (int i = 0; i < 1000; ++i) (void)std::rand();
        const std::vector<uint8_t> second = Table(1);
        if (std::time(nullptr) != before) continue;
        EXPECT_EQ(first, second);

        // And the draws follow srand(seconds), 15 bits per draw.
        std::srand(static_cast<unsigned>(before));
        // One draw per cell in table order, with b running fastest: cell 300 is t=1, b=44. The
        // mask matters where std::rand returns more than 15 bits, and a draw of exactly 16384
        // still takes b.
        for (int cell = 0; cell < 1000; ++cell) {
            const int r = std::rand() & 0x7FFF;
            const int t = cell / 256, b = cell % 256;
            ASSERT_EQ(first[cell], r > 16384 ? t : b) << cell;
        }
        return;
    }
    GTEST_SKIP() << "clock kept ticking over";
}

// The rows a compositor builds are the table's rows, for every mode and
// repeated levels; dissolve in the same second also leaves the generator
// where the whole table leaves it.
TEST(BlendRows, AreTheTableRowsAndDrawAsTheTable) {
    const int32_t levelSets[][3] = {{0, 128, 255}, {77, 77, 3}, {200, 200, 200}};
    for (int mode = -1; mode <= 23; ++mode)
        for (const auto& levels : levelSets)
            for (int attempt = 0; attempt < 5; ++attempt) {
                const std::time_t before = std::time(nullptr);
                const std::vector<uint8_t> table = Table(mode);
                // The next draw reveals the generator's state, so comparing it with the one after
                // BuildBlendRows shows whether both builders leave the generator at the same
                // place.
                const int afterTable = std::rand();
                std::vector<uint8_t> rows(3 * 256, 0xA5);
                BuildBlendRows(mode, levels, {rows.data(), rows.data() + 256, rows.data() + 512});
                const int afterRows = std::rand();
                if (mode == kBlendDissolve && std::time(nullptr) != before) continue;
                for (int k = 0; k < 3; ++k) {
                    const bool filled = IsBlendMode(mode) && !IsWholePixelMode(mode);
                    const std::vector<uint8_t> expected =
                        filled ? std::vector<uint8_t>(table.begin() + levels[k] * 256, table.begin() + levels[k] * 256 + 256)
                               : std::vector<uint8_t>(256, 0xA5);
                    EXPECT_EQ(std::vector<uint8_t>(rows.begin() + 256 * k, rows.begin() + 256 * k + 256), expected)
                        << "mode " << mode << " level " << levels[k];
                }
                if (mode == kBlendDissolve) EXPECT_EQ(afterTable, afterRows);
                break;
            }
}

// Every cell of every direct form, scalar and in lanes, against the model.
TEST(BlendDirect, EveryCellFollowsTheModelInBothForms) {
    for (int mode : {0, 2, 3, 4, 5, 7, 8, 9, 10, 12, 14, 16, 18, 19, 20, 21, 22}) {
        int wrong = 0;
        for (int t = 0; t < 256; ++t)
            for (int b = 0; b < 256; b += 4) {
                alignas(16) int32_t lanes[4];
#if TESSARY_HAVE_SSE2
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                                BlendDirectSse2(mode, _mm_set1_epi32(t), _mm_setr_epi32(b, b + 1, b + 2, b + 3)));
#else
                for (int i = 0; i < 4; ++i) lanes[i] = BlendDirect(mode, t, b + i);  // no lanes here
#endif
                for (int i = 0; i < 4; ++i) {
                    // One expected value serves both forms, so scalar and lanes that agree with
                    // each other on a wrong result still fail.
                    const int want = reference::ModelDirect(mode, t, b + i);
                    if ((BlendDirect(mode, t, b + i) != want || lanes[i] != want) && ++wrong <= 3)
                        ADD_FAILURE() << "mode " << mode << " t " << t << " b " << b + i << ": scalar "
                                      << BlendDirect(mode, t, b + i) << " lanes " << lanes[i] << " model " << want;
                }
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
    // Known cells of the model, so the model is checked too.
    EXPECT_EQ(reference::ModelDirect(4, 7, 251), 109);
    // The table form of the cell above, one higher than the direct form: the model has to keep the
    // two apart.
    EXPECT_EQ(reference::ModelTable(4, 7, 251), 110);
    EXPECT_EQ(reference::ModelDirect(9, 1, 128), 129);
    EXPECT_EQ(reference::ModelDirect(22, 2, 1), 128);
    EXPECT_EQ(reference::ModelDirect(12, 0, 128), 0);
    EXPECT_EQ(reference::ModelTable(12, 0, 128), 2);
    EXPECT_EQ(reference::ModelDirect(12, 255, 255), 254);
}
