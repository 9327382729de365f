#include "composite/behind.h"

#include <cmath>
#include <cstring>

#include "percent.h"
#include "simd.h"
#include "status.h"

namespace tessary {

namespace {

// The weights of one pixel: the colour's visible weight W, the image's weight
// A and their sum D. All operands are non-negative, so the shifts floor.
struct BehindWeights {
    int32_t A, W, D;
};

inline BehindWeights WeighPixel(int32_t ImageAlpha, int32_t Coverage) {
    const int32_t hidden = ImageAlpha * Coverage;
    const int32_t t = (hidden + (hidden >> 8) + 1) >> 8;
    BehindWeights w;
    w.W = Coverage - t;
    w.A = 255 * ImageAlpha;
    w.D = w.A + w.W;
    return w;
}

inline uint8_t CombinedAlpha(int32_t D) { return static_cast<uint8_t>((D + (D >> 8) + 1) >> 8); }

// Nearest integer, an exact half going to the even neighbour.
inline int32_t RoundHalfEven(float q) {
    const float f = std::floor(q);
    const float frac = q - f;  // exact for every quotient that reaches here
    int32_t i = static_cast<int32_t>(f);
    if (frac > 0.5f || (frac == 0.5f && (i & 1) != 0)) ++i;
    return i;
}

inline int32_t Saturate(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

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
            out[4 * i + c] = static_cast<uint8_t>(Saturate(RoundHalfEven(n / d)));
        }
        out[4 * i + 3] = CombinedAlpha(k.D);
    }
    std::memcpy(Dest, out, 16);
}

void CompositeBehindGroupSse2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                              const int32_t Color[3]) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    int32_t m4;
    std::memcpy(&m4, Mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);

    const __m128i a = _mm_srli_epi32(px, 24);
    // m x op < 65536: the low 16 bits of each lane hold the whole product.
    const __m128i w = _mm_mullo_epi16(m, _mm_set1_epi32(Op));
    // a x w < 2^24, so the single-precision product is exact.
    const __m128i hidden = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(a), _mm_cvtepi32_ps(w)));
    const __m128i t = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(hidden, _mm_srli_epi32(hidden, 8)), _mm_set1_epi32(1)), 8);
    const __m128i W = _mm_sub_epi32(w, t);
    const __m128i A = _mm_sub_epi32(_mm_slli_epi32(a, 8), a);
    const __m128i D = _mm_add_epi32(A, W);
    const __m128i copy = _mm_cmpeq_epi32(_mm_or_si128(a, w), zero);
    // Copied lanes divide by 1 instead of 0; their result is discarded.
    const __m128 d = _mm_cvtepi32_ps(_mm_or_si128(D, _mm_and_si128(copy, _mm_set1_epi32(1))));
    const __m128 fA = _mm_cvtepi32_ps(A), fW = _mm_cvtepi32_ps(W);

    __m128i result = _mm_slli_epi32(
        _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(D, _mm_srli_epi32(D, 8)), _mm_set1_epi32(1)), 8), 24);
    const __m128i c255 = _mm_set1_epi32(255);
    for (int c = 0; c < 3; ++c) {
        const __m128i s = _mm_and_si128(_mm_srli_epi32(px, 8 * c), byteMask);
        // Every term is an integer below 2^24: the sum is exact.
        const __m128 n = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(s), fA),
                                    _mm_mul_ps(_mm_cvtepi32_ps(_mm_set1_epi32(Color[c])), fW));
        __m128i q = _mm_cvtps_epi32(_mm_div_ps(n, d));  // nearest, ties to even
        q = _mm_andnot_si128(_mm_srai_epi32(q, 31), q);
        const __m128i over = _mm_cmpgt_epi32(q, c255);
        q = _mm_or_si128(_mm_and_si128(over, c255), _mm_andnot_si128(over, q));
        result = _mm_or_si128(result, _mm_slli_epi32(q, 8 * c));
    }
    result = _mm_or_si128(_mm_and_si128(copy, px), _mm_andnot_si128(copy, result));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), result);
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
    out[3] = CombinedAlpha(k.D);
    std::memcpy(Dest, out, 4);
}

VX_Status CompositeBehind(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, int32_t Width,
                          int32_t Height, int32_t Stride, int32_t Opacity, int32_t Blue, int32_t Green,
                          int32_t Red) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const int32_t op = PercentToByte(Opacity);
    const int32_t color[3] = {Saturate(Blue), Saturate(Green), Saturate(Red)};
    const int32_t grouped = Width & ~3;
    for (int32_t y = 0; y < Height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
        const uint8_t* s = Src + row;
        uint8_t* d = Dest + row;
        const uint8_t* m = EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
        int32_t x = 0;
        for (; x < grouped; x += 4) {
            // Four transparent pixels under no colour: copied whole.
            uint32_t mask4;
            std::memcpy(&mask4, m + x, 4);
            if ((mask4 == 0 || op == 0) && s[4 * x + 3] == 0 && s[4 * x + 7] == 0 &&
                s[4 * x + 11] == 0 && s[4 * x + 15] == 0) {
                std::memmove(d + 4 * x, s + 4 * x, 16);
                continue;
            }
            if constexpr (kUseSse2Groups)
                CompositeBehindGroupSse2(s + 4 * x, d + 4 * x, m + x, op, color);
            else
                CompositeBehindGroupScalar(s + 4 * x, d + 4 * x, m + x, op, color);
        }
        for (; x < Width; ++x) CompositeBehindPixel(s + 4 * x, d + 4 * x, m[x], op, color);
    }
    return VX_STATUS_OK;
}

}  // namespace tessary
