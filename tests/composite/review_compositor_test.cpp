// An independent model of the blend modes and of the solid-colour and
// masked-colour compositors, written from their definitions without using the
// library's blend code, checked against the library on seeded random inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "composite/blend_lanes.h"
#include "composite/blend_modes.h"
#include "composite/solid_color.h"
#include "composite/solid_color.h"
#include "test_support.h"

using namespace tessary;

namespace {

int Clamp255(int x) { return std::min(255, std::max(0, x)); }

// floor(n / d) for d > 0 and any sign of n.
int FloorDiv(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// n / d rounded to the nearest integer, an exact half to the even neighbour,
// in exact integer arithmetic (d > 0).
int RoundHalfEvenExact(int n, int d) {
    // Because the quotient is floored, the remainder lies in 0..d-1 for a negative n too, so
    // doubling it and comparing with d decides the rounding for either sign.
    const int q = FloorDiv(n, d);
    const int twice = 2 * (n - q * d);
    if (twice > d || (twice == d && (q & 1) != 0)) return q + 1;
    return q;
}

int Shr7(int x) { return FloorDiv(x, 128); }

// The table form of one channel, with t from the effect colour and b from the image. Products and
// quotients are truncated, and zero divisors are caught before the division. Modes 6 and 11 have
// no case here because they pick a whole pixel, which ModelPixel settles itself; a mode without a
// case records a test failure and yields 0.
int ModelTable(int mode, int t, int b) {
    switch (mode) {
    case 0: return t;
    case 2: return std::min(t, b);
    case 3: return t * b / 255;
    case 4: return t == 0 ? 0 : std::max(0, b - (255 - t) * (255 - b) / t);
    case 5: return std::max(0, t + b - 255);
    case 7: return std::max(t, b);
    case 8: return t + b - t * b / 255;
    case 9: return t == 255 ? 255 : std::min(255, 255 * b / (255 - t));
    case 10: return std::min(255, t + b);
    // The branch splits at b < 128 here but at b <= 128 in ModelDirect, so b = 128 falls on
    // different sides in the two forms.
    case 12: return b < 128 ? Shr7(t * b + 64) : 255 - Shr7((255 - t) * (255 - b) + 64);
    case 13: {
        const int s = 2 * t - 255;
        if (t <= 127) return b - (b - b * b / 255) * (-s) / 255;
        const double v = ((16.0 * std::sqrt(static_cast<double>(b)) - b) * s) * 0.00392156862745098 + b;
        return static_cast<int>(v);
    }
    case 14: return t < 128 ? Shr7(t * b + 64) : 255 - Shr7((255 - t) * (255 - b) + 64);
    case 15:
        // Both ends are handled apart because the divisors 2 * t and 2 * (255 - t) reach zero at t
        // = 0 and t = 255.
        if (t == 0) return 0;
        if (t <= 127) return std::max(0, 255 - 255 * (255 - b) / (2 * t));
        if (t <= 254) return std::min(255, 255 * b / (2 * (255 - t)));
        return 255;
    case 16: return Clamp255(b + 2 * t - 255);
    case 17: return t < 128 ? std::min(b, 2 * t) : std::max(b, 2 * t - 256);
    case 18: return t + b >= 256 ? 255 : 0;
    case 19: return std::abs(t - b);
    case 20: return t + b - Shr7(t * b);
    case 21: return std::max(0, b - t);
    case 22:
        // The test on b comes first, so b = 0 with t = 0 gives 0 and not 255.
        if (b == 0) return 0;
        if (t == 0) return 255;
        return std::min(255, 255 * b / t);
    }
    ADD_FAILURE() << "no table form for mode " << mode;
    return 0;
}

// The direct form; the modes without one (and 1, 13, 15, 17) use the table.
int ModelDirect(int mode, int t, int b) {
    switch (mode) {
    // The numerator is negative whenever t + b < 255, so the clamp is what turns those cells into
    // 0.
    case 4: return t == 0 ? 0 : Clamp255(RoundHalfEvenExact(255 * (t + b - 255), t));
    // Rounding the added term instead of truncating the whole quotient changes results: t = 1, b =
    // 128 gives 128 + round(128 / 254) = 129, while the table form gives 255 * 128 / 254 = 128.
    case 9: return t == 255 ? 255 : std::min(255, b + RoundHalfEvenExact(t * b, 255 - t));
    case 12: return b <= 128 ? Shr7(t * b + 64) : Shr7(255 * (t + b) - t * b - 32385 - 64);
    case 14: return t <= 128 ? Shr7(t * b + 64) : Shr7(255 * (t + b) - t * b - 32385 - 64);
    case 22:
        if (b == 0) return 0;
        if (t == 0) return 255;
        return std::min(255, RoundHalfEvenExact(255 * b, t));
    default: return ModelTable(mode, t, b);
    }
}

int ModelPercent(int p) {
    p = std::clamp(p, 0, 100);
    return static_cast<int>(p * 2.55 + 0.49999991059303284);
}

// Selects the entry point under test. For kind 0 the flag is not used; kind 1 means flag 0, where
// the shape mask is ignored and the output alpha can grow.
struct Call {
    int kind;  // 0: colour fill; otherwise the masked-colour compositor with InsideFlag = kind - 1
    int flag() const { return kind - 1; }
};

// One pixel of either compositor. grouped: the pixel lies in the first
// 4 x floor(Width / 4) of its row.
void ModelPixel(const Call& call, int mode, int op, const int ce[3], const uint8_t* s, int e, int k, bool grouped,
                uint8_t* d) {
    // Coverage runs from 0 to 255 * 255. With a nonzero flag the two masks are first multiplied
    // and scaled back to a byte, and the shift form keeps full coverage whole: 255 * 255 gives
    // (65025 + 254 + 1) >> 8 = 255.
    const int cov = call.kind == 0 || call.flag() == 0 ? e * op : ((e * k + ((e * k) >> 8) + 1) >> 8) * op;
    const int as = s[3];
    // With no coverage and no alpha, D below would be 0, so the pixel is copied as it is,
    // including the colour bytes under its zero alpha.
    if (cov == 0 && as == 0) {
        std::copy(s, s + 4, d);
        return;
    }
    const int cs[3] = {s[0], s[1], s[2]};
    int bl[3];
    if (mode == 6 || mode == 11) {
        const int sImg = cs[0] + 2 * cs[1] + cs[2], sEff = ce[0] + 2 * ce[1] + ce[2];
        bool effect = mode == 6 ? sEff < sImg : sEff > sImg;
        // On equal weighted sums the two paths part: a grouped pixel keeps the image colour, a
        // tail pixel takes the effect colour.
        if (sImg == sEff) effect = !grouped;
        for (int c = 0; c < 3; ++c) bl[c] = effect ? ce[c] : cs[c];
    } else {
        for (int c = 0; c < 3; ++c) bl[c] = grouped ? ModelDirect(mode, ce[c], cs[c]) : ModelTable(mode, ce[c], cs[c]);
    }
    // P is the overlap of alpha and coverage, and D their union, both on the 255 * 255 scale. If
    // alpha is 0, P is 0 and D equals the coverage, so the result is the plain effect colour
    // whatever the blend gave. If coverage is 0, N / D gives back the image colour.
    const int x = as * cov, P = (x + (x >> 8) + 1) >> 8, D = 255 * as + cov - P;
    EXPECT_GE(D, 1);
    for (int c = 0; c < 3; ++c) {
        const int N = 255 * as * cs[c] + cov * ce[c] - P * (cs[c] + ce[c] - bl[c]);
        EXPECT_GE(N, 0);
        if (grouped) {
            // N stays below 2^24, so both conversions to float are exact and the division is the
            // one step that rounds. The nearbyint call then sends halves to the even neighbour
            // under the default rounding mode, whereas the tail pixels below truncate.
            const float q = static_cast<float>(N) / static_cast<float>(D);
            d[c] = static_cast<uint8_t>(Clamp255(static_cast<int>(std::nearbyint(q))));
        } else {
            d[c] = static_cast<uint8_t>(N / D);
        }
    }
    // Alpha becomes the union D scaled back to a byte just for the masked compositor with flag 0;
    // the other calls keep the image's alpha.
    const bool growAlpha = call.kind != 0 && call.flag() == 0;
    d[3] = static_cast<uint8_t>(growAlpha ? (D + (D >> 8) + 1) >> 8 : as);
}

VX_Status RunLibrary(const Call& call, const uint8_t* src, uint8_t* dest, const uint8_t* effect, const uint8_t* shape,
                     int w, int h, int stride, int mode, int opacity, const int ce[3]) {
    if (call.kind == 0) return FillColor(src, dest, effect, w, h, stride, mode, opacity, ce[0], ce[1], ce[2]);
    return CompositeMaskedColor(src, dest, effect, shape, w, h, stride, mode, opacity, ce[0], ce[1], ce[2],
                                call.flag());
}

}  // namespace

// Every cell of every direct form, scalar and in lanes, against the model.
TEST(ReviewBlend, DirectFormsMatchTheDefinitionInEveryCell) {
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
                    const int want = ModelDirect(mode, t, b + i);
                    // The counter moves on every mismatch but a message is printed for the first
                    // three, so a broken mode does not flood the log and the total still fails the
                    // check after the loops.
                    if ((BlendDirect(mode, t, b + i) != want || lanes[i] != want) && ++wrong <= 3)
                        ADD_FAILURE() << "mode " << mode << " t " << t << " b " << b + i << ": scalar "
                                      << BlendDirect(mode, t, b + i) << " lanes " << lanes[i] << " model " << want;
                }
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
    // The model's own stated cells, so the model is checked too.
    EXPECT_EQ(ModelDirect(4, 7, 251), 109);
    // The same cell in both forms: the table truncates 248 * 4 / 7 to 141 and gives 251 - 141 =
    // 110, while the direct form rounds 765 / 7 to 109.
    EXPECT_EQ(ModelTable(4, 7, 251), 110);
    EXPECT_EQ(ModelDirect(9, 1, 128), 129);
    // 255 / 2 is 127.5, an exact half, and goes to the even 128.
    EXPECT_EQ(ModelDirect(22, 2, 1), 128);
    EXPECT_EQ(ModelDirect(12, 0, 128), 0);
    // At b = 128 the table takes its upper branch, 255 - floor(32449 / 128) = 2, where the direct
    // form is still on its lower branch and gives 0.
    EXPECT_EQ(ModelTable(12, 0, 128), 2);
    EXPECT_EQ(ModelDirect(12, 255, 255), 254);
}

// Both compositors, every mode but dissolve, every residue of the group of
// four, a padded stride (whose bytes must survive), Opacity outside 0..100,
// ties of the whole-pixel modes, and Src = Dest.
TEST(ReviewCompositor, FillAndMaskedColourMatchTheModel) {
    const int opacities[] = {100, 73, -5, 50, 1, 250, 30, 99};
    uint32_t seed = 7000;
    // The masked kinds pass flags 0, 1 and -7; the last checks that a nonzero flag other than 1,
    // even a negative one, also brings in the shape mask.
    for (Call call : {Call{0}, Call{1}, Call{2}, Call{-6}}) {
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            if (mode == kBlendDissolve) continue;
            for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 13, 22}) {
                // The padding is at most w - 1 bytes, so width 1 has none, and the stride need not
                // be a multiple of four.
                const int h = 3, stride = 4 * w + std::min(w - 1, static_cast<int>(seed % 3) * 3), opacity = opacities[seed % 8];
                const std::vector<uint8_t> colour = test::RandomBytes(3, seed);
                const int ce[3] = {colour[0], colour[1], colour[2]};
                std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, seed + 1);
                std::vector<uint8_t> effect = test::RandomBytes(static_cast<size_t>(w) * h, seed + 2);
                std::vector<uint8_t> shape = test::RandomBytes(static_cast<size_t>(w) * h, seed + 3);
                const std::vector<uint8_t> pick = test::RandomBytes(static_cast<size_t>(w) * h, seed + 4);
                // Pixels are padded by the stride while the masks are packed at w bytes a row,
                // hence the two ways of indexing. The remainders of one random byte force the
                // extremes, and they can coincide: p = 0 clears alpha, effect and shape together
                // and reaches the copy branch of the model.
                for (int i = 0; i < w * h; ++i) {
                    uint8_t* px = &src[(i / w) * stride + 4 * (i % w)];
                    const int p = pick[i];
                    if (p % 5 == 0) px[3] = 0;
                    if (p % 5 == 1) px[3] = 255;
                    if (p % 7 == 0) effect[i] = 0;
                    if (p % 7 == 1) effect[i] = 255;
                    if (p % 11 == 0) shape[i] = 0;
                    if (p % 11 == 1) shape[i] = 255;
                    if (p % 3 == 0) {  // same weighted sum as the colour
                        // Moving the same amount from the first channel to the third leaves the
                        // 1:2:1 sum unchanged, and the limits keep both in byte range. For colour
                        // (100, 50, 200) and p = 45 the shift is 5, giving (95, 50, 205), and both
                        // sums are 400.
                        const int shift = std::min({ce[0], 255 - ce[2], p % 40});
                        px[0] = static_cast<uint8_t>(ce[0] - shift);
                        px[1] = static_cast<uint8_t>(ce[1]);
                        px[2] = static_cast<uint8_t>(ce[2] + shift);
                    }
                }
                const int op = ModelPercent(opacity);
                std::vector<uint8_t> want = test::RandomBytes(src.size(), seed + 5);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ModelPixel(call, mode, op, ce, &src[y * stride + 4 * x], effect[y * w + x], shape[y * w + x],
                                   x < w / 4 * 4, &want[y * stride + 4 * x]);
                // Each case uses up six consecutive seeds, seed to seed + 5, so the next one
                // starts on fresh ones.
                seed += 6;

                // After the increment, seed - 1 is the seed that filled want, so both buffers
                // start with the same bytes. The whole-buffer comparison therefore also catches a
                // write into the row padding.
                std::vector<uint8_t> dest = test::RandomBytes(src.size(), seed - 1);
                ASSERT_EQ(RunLibrary(call, src.data(), dest.data(), effect.data(), shape.data(), w, h, stride, mode,
                                     opacity, ce),
                          VX_STATUS_OK);
                ASSERT_EQ(dest, want) << "kind " << call.kind << " mode " << mode << " width " << w;

                std::vector<uint8_t> inPlace = src;
                // Here the padding would hold the bytes of src, so it is set to that of want
                // beforehand, and the comparison again covers the padding as well as the pixels.
                for (size_t i = 0; i < src.size(); ++i)
                    if (i % stride >= static_cast<size_t>(4 * w)) inPlace[i] = want[i];
                ASSERT_EQ(RunLibrary(call, inPlace.data(), inPlace.data(), effect.data(), shape.data(), w, h, stride,
                                     mode, opacity, ce),
                          VX_STATUS_OK);
                ASSERT_EQ(inPlace, want) << "in place, kind " << call.kind << " mode " << mode << " width " << w;
            }
        }
    }
}
