#include "bevel/height_map.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "alloc.h"
#include "bevel/chamfer_distance.h"
#include "mask/blur.h"
#include "simd.h"

namespace tessary {

namespace {

// Height of one distance, the quotient 8 x D / Size rounded half to even and
// limited to 255. Cap = 32 x Size: every distance from there on is 255.
inline uint8_t ScaleOne(uint16_t D, int32_t Size, int32_t Cap) {
    const int32_t n = 8 * std::min<int32_t>(D, Cap);
    int32_t q = n / Size;
    const int32_t twiceRest = 2 * (n - q * Size);
    if (twiceRest > Size || (twiceRest == Size && (q & 1))) ++q;
    return static_cast<uint8_t>(std::min(q, 255));
}

// Eight heights. The single-precision quotient of 8 x D (at most 256 x Size)
// by Size lies far closer to the true one than any halfway point it is not
// exactly on, so rounding it half to even gives the same height.
void ScaleGroupScalar(const uint16_t* D, uint8_t* Out, int32_t Cap, float Size) {
    for (int i = 0; i < 8; ++i) {
        const float n = static_cast<float>(std::min<int32_t>(D[i], Cap)) * 8.0f;
        const int32_t q = _mm_cvtss_si32(_mm_div_ss(_mm_set_ss(n), _mm_set_ss(Size)));
        Out[i] = static_cast<uint8_t>(std::clamp(q, 0, 255));
    }
}

void ScaleGroupSse2(const uint16_t* D, uint8_t* Out, int32_t Cap, float Size) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(D)),
                                    _mm_set1_epi16(static_cast<int16_t>(Cap)));
    const __m128 eight = _mm_set1_ps(8.0f), size = _mm_set1_ps(Size);
    const __m128 lo = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(d, zero)), eight), size);
    const __m128 hi = _mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(d, zero)), eight), size);
    const __m128i q = _mm_packs_epi32(_mm_cvtps_epi32(lo), _mm_cvtps_epi32(hi));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(q, q));
}

// Scales Count distances into heights; returns the largest height.
uint8_t ScalePlane(GroupForm Form, const uint16_t* D, uint8_t* Out, std::size_t Count, int32_t Size) {
    const int32_t cap = 32 * Size;
    const float size = static_cast<float>(Size);
    const std::size_t grouped = Count & ~static_cast<std::size_t>(7);
    uint8_t top = 0;
    std::size_t i = 0;
    if (Form == GroupForm::Sse2) {
        __m128i peak = _mm_setzero_si128();
        for (; i < grouped; i += 8) {
            ScaleGroupSse2(D + i, Out + i, cap, size);
            peak = _mm_max_epu8(peak, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Out + i)));
        }
        alignas(16) uint8_t lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), peak);
        top = *std::max_element(lanes, lanes + 16);
    } else {
        for (; i < grouped; i += 8) {
            ScaleGroupScalar(D + i, Out + i, cap, size);
            top = std::max(top, *std::max_element(Out + i, Out + i + 8));
        }
    }
    for (; i < Count; ++i) {
        Out[i] = ScaleOne(D[i], Size, cap);
        top = std::max(top, Out[i]);
    }
    return top;
}

// Sixteen heights h -> floor((255 h + Half) / Top) through the divider.
void StretchGroupScalar(uint8_t* H, const Divider16& Div, uint16_t Half) {
    for (int i = 0; i < 16; ++i) H[i] = static_cast<uint8_t>(Divide16(Div, static_cast<uint16_t>(255 * H[i] + Half)));
}

void StretchGroupSse2(uint8_t* H, const Divider16& Div, uint16_t Half) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(static_cast<int16_t>(Div.Multiplier));
    const __m128i s1 = _mm_cvtsi32_si128(static_cast<int>(Div.Shift1));
    const __m128i s2 = _mm_cvtsi32_si128(static_cast<int>(Div.Shift2));
    const __m128i half = _mm_set1_epi16(static_cast<int16_t>(Half)), k255 = _mm_set1_epi16(255);
    auto divide = [&](__m128i h) {
        const __m128i n = _mm_add_epi16(_mm_mullo_epi16(h, k255), half);
        const __m128i t = _mm_mulhi_epu16(n, mul);
        return _mm_srl_epi16(_mm_add_epi16(t, _mm_srl_epi16(_mm_sub_epi16(n, t), s1)), s2);
    };
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(H));
    const __m128i q = _mm_packus_epi16(divide(_mm_unpacklo_epi8(v, zero)), divide(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(H), q);
}

// Raises the heights so that Top becomes 255.
void StretchPlane(GroupForm Form, uint8_t* H, std::size_t Count, uint8_t Top) {
    const Divider16 div = MakeDivider16(Top);
    const uint16_t half = static_cast<uint16_t>(Top / 2);
    const std::size_t grouped = Count & ~static_cast<std::size_t>(15);
    std::size_t i = 0;
    for (; i < grouped; i += 16) {
        if (Form == GroupForm::Sse2)
            StretchGroupSse2(H + i, div, half);
        else
            StretchGroupScalar(H + i, div, half);
    }
    for (; i < Count; ++i) H[i] = static_cast<uint8_t>((255u * H[i] + half) / Top);
}

}  // namespace

Divider16 MakeDivider16(uint32_t d) {
    d &= 0xFFFFu;
    if (d == 0) return {0, 0, 0};
    if (d == 1) return {1, 0, 0};
    if (d == 2) return {1, 1, 0};
    uint32_t l = 0;
    while ((1u << l) < d) ++l;  // 2^(l-1) < d <= 2^l
    const uint64_t m = (uint64_t{65536} * ((uint64_t{1} << l) - d)) / d + 1;
    return {static_cast<uint16_t>(m), 1, l - 1};
}

VX_Status BuildBevelHeightMapIn(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                                uint8_t* HeightPlane) {
    // The framed plane must be describable in 32-bit sizes.
    if (Width > INT32_MAX - 2 || Height > INT32_MAX - 2) return VX_STATUS_OUT_OF_MEMORY;
    const int32_t pw = Width + 2, ph = Height + 2;
    const int64_t count = static_cast<int64_t>(pw) * ph;
    Scratch<uint8_t> bordered = AllocScratch<uint8_t>(count);
    Scratch<uint16_t> distance = AllocScratch<uint16_t>(count);
    if (!bordered || !distance) return VX_STATUS_OUT_OF_MEMORY;

    const std::size_t w = static_cast<std::size_t>(Width), stride = static_cast<std::size_t>(pw);
    std::memset(bordered.get(), 0, stride);
    for (std::size_t y = 0; y < static_cast<std::size_t>(Height); ++y) {
        uint8_t* row = bordered.get() + (y + 1) * stride;
        const uint8_t* in = Alpha + y * w;
        row[0] = 0;
        for (std::size_t x = 0; x < w; ++x) row[x + 1] = in[x] ? 255 : 0;
        row[w + 1] = 0;
    }
    std::memset(bordered.get() + (static_cast<std::size_t>(Height) + 1) * stride, 0, stride);

    if (VX_Status s = ChamferDistanceIn(Form, bordered.get(), distance.get(), pw, ph, pw)) return s;
    bordered.reset();

    const std::size_t n = static_cast<std::size_t>(count);
    const uint8_t top = ScalePlane(Form, distance.get(), HeightPlane, n, Size);
    distance.reset();
    if (top != 0 && top != 255) StretchPlane(Form, HeightPlane, n, top);
    return ExpBlur(HeightPlane, HeightPlane, pw, ph, pw, 1);
}

VX_Status BuildBevelHeightMap(const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                              uint8_t* HeightPlane) {
    return BuildBevelHeightMapIn(kBuildGroupForm, Alpha, Width, Height, Size, HeightPlane);
}

}  // namespace tessary
