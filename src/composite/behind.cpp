#include "composite/behind.h"

#include <cstring>

#include "composite/pixel_core.h"
#include "arithmetic.h"
#include "simd.h"
#include "status.h"

namespace tessary {

namespace {

// The weights of one pixel: the image's weight A, the colour's visible weight
// W (its coverage less the part the image hides) and their sum D.
struct BehindWeights {
    int32_t A, W, D;
};

inline BehindWeights WeighPixel(int32_t ImageAlpha, int32_t Coverage) {
    BehindWeights w;
    w.W = Coverage - Div255(ImageAlpha * Coverage);
    w.A = 255 * ImageAlpha;
    w.D = w.A + w.W;
    return w;
}

enum class GroupShortcut { None, Copy };

// Groups whose result is known to be the source itself: four transparent
// pixels under no colour, or four opaque pixels (the colour's visible weight
// is then 0 or 1 of 65026, which moves no quotient off the image's level and
// leaves the alpha at 255).
inline GroupShortcut ClassifyGroup(const uint8_t* Src, const uint8_t* Mask, int32_t Op) {
    uint64_t lo, hi;
    uint32_t mask4;
    std::memcpy(&lo, Src, 8);
    std::memcpy(&hi, Src + 8, 8);
    std::memcpy(&mask4, Mask, 4);
    const uint64_t alphaBytes = 0xFF000000FF000000ull;
    const uint64_t aLo = lo & alphaBytes, aHi = hi & alphaBytes;
    if (aLo == alphaBytes && aHi == alphaBytes) return GroupShortcut::Copy;
    if ((aLo | aHi) == 0 && (mask4 == 0 || Op == 0)) return GroupShortcut::Copy;
    return GroupShortcut::None;
}

}  // namespace

void CompositeBehindGroupScalar(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                                const int32_t Color[3]) {
    uint8_t out[16];
    for (int i = 0; i < 4; ++i) {
        const uint8_t* s = Src + 4 * i;
        const int32_t a = s[3];
        const int32_t w = Mask[i] * Op;
        if (a == 0 && w == 0) {
            std::memcpy(out + 4 * i, s, 4);
            continue;
        }
        const BehindWeights k = WeighPixel(a, w);
        const float d = static_cast<float>(k.D);
        for (int c = 0; c < 3; ++c) {
            const float n = static_cast<float>(s[c] * k.A + Color[c] * k.W);
            out[4 * i + c] = static_cast<uint8_t>(ClampLevel(RoundHalfEven(n / d)));
        }
        out[4 * i + 3] = static_cast<uint8_t>(CoveredAlpha(k.D));
    }
    std::memcpy(Dest, out, 16);
}

void CompositeBehindGroupSse2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                              const int32_t Color[3]) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    int32_t m4;
    std::memcpy(&m4, Mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
    const PixelLanes lanes = SplitPixelsSse2(px);
    const __m128i a = lanes.alpha;
    const __m128i w = MulBytesSse2(m, _mm_set1_epi32(Op));  // below 65536: exact in 16 bits
    const __m128i W = _mm_sub_epi32(w, Div255Sse2(MulU16x16Sse2(a, w)));
    const __m128i A = _mm_sub_epi32(_mm_slli_epi32(a, 8), a);
    const __m128i D = _mm_add_epi32(A, W);
    const __m128i copy = _mm_cmpeq_epi32(_mm_or_si128(a, w), zero);
    // Copied lanes divide by 1 instead of 0; their result is discarded.
    const __m128 d = _mm_cvtepi32_ps(_mm_or_si128(D, _mm_and_si128(copy, _mm_set1_epi32(1))));
    const __m128 fA = _mm_cvtepi32_ps(A), fW = _mm_cvtepi32_ps(W);
    __m128i level[3];
    for (int c = 0; c < 3; ++c) {
        // Every term is an integer below 2^24: the sum is exactly N.
        const __m128 n = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(lanes.c[c]), fA),
                                    _mm_mul_ps(_mm_set1_ps(static_cast<float>(Color[c])), fW));
        level[c] = _mm_cvtps_epi32(_mm_div_ps(n, d));  // nearest, halves to even
    }
    const __m128i alpha = Div255Sse2(D);  // the covered alpha, same rounding
    const __m128i result = PackPixelsSse2(level, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest),
                     _mm_or_si128(_mm_and_si128(copy, px), _mm_andnot_si128(copy, result)));
}

void CompositeBehindPixel(const uint8_t* Src, uint8_t* Dest, uint8_t Mask, int32_t Op, const int32_t Color[3]) {
    const int32_t a = Src[3];
    const int32_t w = Mask * Op;
    if (a == 0 && w == 0) {
        std::memmove(Dest, Src, 4);
        return;
    }
    const BehindWeights k = WeighPixel(a, w);
    uint8_t out[4];
    for (int c = 0; c < 3; ++c) {
        const int32_t n = Src[c] * k.A + Color[c] * k.W;
        out[c] = static_cast<uint8_t>((n + (k.D >> 1)) / k.D);
    }
    out[3] = static_cast<uint8_t>(CoveredAlpha(k.D));
    std::memcpy(Dest, out, 4);
}

VX_Status CompositeBehind(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, int32_t Width,
                          int32_t Height, int32_t Stride, int32_t Opacity, int32_t Blue, int32_t Green,
                          int32_t Red) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const int32_t op = PercentToByte(Opacity);
    const int32_t color[3] = {ClampLevel(Blue), ClampLevel(Green), ClampLevel(Red)};
    const int32_t grouped = GroupedEnd(Width, kPixelGroup);
    for (int32_t y = 0; y < Height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
        const uint8_t* s = Src + row;
        uint8_t* d = Dest + row;
        const uint8_t* m = EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
        int32_t x = 0;
        for (; x < grouped; x += 4) {
            const GroupShortcut shortcut = ClassifyGroup(s + 4 * x, m + x, op);
            if (shortcut == GroupShortcut::Copy) {
                std::memmove(d + 4 * x, s + 4 * x, 16);
            } else if constexpr (kUseSse2Groups) {
                CompositeBehindGroupSse2(s + 4 * x, d + 4 * x, m + x, op, color);
            } else {
                CompositeBehindGroupScalar(s + 4 * x, d + 4 * x, m + x, op, color);
            }
        }
        for (; x < Width; ++x) CompositeBehindPixel(s + 4 * x, d + 4 * x, m[x], op, color);
    }
    return VX_STATUS_OK;
}

}  // namespace tessary
