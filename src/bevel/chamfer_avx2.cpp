// The chamfer passes' AVX2 groups: a row's pixels sixteen at a time, run
// only where RunGroupForm chose the AVX2 form; groups without shape are 0,
// and under a limit, groups that read nothing below it take the limit. The
// same distances as the eight-pixel SSE2 group: candidates in lanes, the run
// of "neighbour + 32" minimums inside the group as a prefix scan in four
// doubling steps, the previous group's carry entering last. A second-pass
// row may also leave the heights of its groups as it finishes them.
#include "bevel/chamfer_distance.h"
#include "bevel/height_map.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace tessary::chamfer::avx2 {

namespace {

constexpr int16_t kEdge = 32, kCorner = 45, kKnight = 72;
// Fills the lanes a shift brings in: above every value a pass holds.
constexpr int16_t kNeutral = 16384;

TESSARY_AVX2 inline __m256i Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// u moved K lanes towards the higher lanes (forward) or the lower lanes
// (backward), the lanes brought in set to the neutral value.
template <bool Forward, int K>
TESSARY_AVX2 inline __m256i Shifted(__m256i u, __m256i Neutral) {
    if constexpr (Forward) {
        const __m256i low = _mm256_permute2x128_si256(u, Neutral, 0x02);  // [neutral, u.low]
        if constexpr (K == 8)
            return low;
        else
            return _mm256_alignr_epi8(u, low, 16 - 2 * K);
    } else {
        const __m256i high = _mm256_permute2x128_si256(u, Neutral, 0x31);  // [u.high, neutral]
        if constexpr (K == 8)
            return high;
        else
            return _mm256_alignr_epi8(high, u, 2 * K);
    }
}

// The sixteen pixels' candidates in lanes, then the run of "neighbour + 32"
// minimums inside the group: with u = t - 32 x (lanes from the group's first
// pixel in the pass's order), that run is the prefix minimum of u, taken in
// four doubling steps; the previous group's carry enters last, as Carry + 32
// on every u. Values stay within -480 .. 16384, so signed lanes serve.
template <bool Forward>
TESSARY_AVX2 inline uint16_t Group16(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                              uint16_t* Out, uint16_t Carry) {
    const __m256i edge = _mm256_set1_epi16(kEdge);
    __m256i t = Base ? Load(Base) : _mm256_set1_epi16(static_cast<int16_t>(kChamferFar));
    t = _mm256_min_epi16(t, _mm256_adds_epu16(Load(Near), edge));
    t = _mm256_min_epi16(t, _mm256_adds_epu16(_mm256_min_epi16(Load(Near - 1), Load(Near + 1)),
                                              _mm256_set1_epi16(kCorner)));
    const __m256i knight = _mm256_min_epi16(_mm256_min_epi16(Load(Far - 1), Load(Far + 1)),
                                            _mm256_min_epi16(Load(Near - 2), Load(Near + 2)));
    t = _mm256_min_epi16(t, _mm256_adds_epu16(knight, _mm256_set1_epi16(kKnight)));
    const __m256i m = Mask ? _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask))) : Load(Base);
    t = _mm256_andnot_si256(_mm256_cmpeq_epi16(m, _mm256_setzero_si256()), t);
    const __m256i ramp = Forward ? _mm256_setr_epi16(0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384,
                                                     416, 448, 480)
                                 : _mm256_setr_epi16(480, 448, 416, 384, 352, 320, 288, 256, 224, 192, 160, 128,
                                                     96, 64, 32, 0);
    const __m256i neutral = _mm256_set1_epi16(kNeutral);
    __m256i u = _mm256_sub_epi16(t, ramp);
    u = _mm256_min_epi16(u, Shifted<Forward, 1>(u, neutral));
    u = _mm256_min_epi16(u, Shifted<Forward, 2>(u, neutral));
    u = _mm256_min_epi16(u, Shifted<Forward, 4>(u, neutral));
    u = _mm256_min_epi16(u, Shifted<Forward, 8>(u, neutral));
    // The last pixel of the group in the pass's order, before the carry.
    const uint16_t last = static_cast<uint16_t>(_mm256_extract_epi16(u, Forward ? 15 : 0) + 15 * kEdge);
    u = _mm256_min_epi16(u, _mm256_set1_epi16(static_cast<int16_t>(Carry + kEdge)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), _mm256_add_epi16(u, ramp));
    return std::min<uint16_t>(last, static_cast<uint16_t>(Carry + 16 * kEdge));
}

// Whether the sixteen pixels are all shape and every value they read (Base
// unless null, Near from two before to two past the group, Far from one
// before to one past, and Carry) is at least Cap: each of them then lies at
// Cap or beyond, and Out gets Cap for all sixteen.
TESSARY_AVX2 inline bool BeyondCap16(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                                     uint16_t Carry, uint16_t Cap, uint16_t* Out) {
    if (Carry < Cap) return false;
    if (Mask) {  // without a mask, Base at Cap or beyond says the pixels are shape
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) != 0) return false;
    }
    __m256i least = _mm256_min_epu16(_mm256_min_epu16(Load(Near - 2), Load(Near + 2)),
                                     _mm256_min_epu16(Load(Far - 1), Load(Far + 1)));
    if (Base) least = _mm256_min_epu16(least, Load(Base));
    const __m256i cap = _mm256_set1_epi16(static_cast<int16_t>(Cap));
    const __m256i below = _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_max_epu16(least, cap), least),
                                           _mm256_set1_epi16(-1));
    if (!_mm256_testz_si256(below, below)) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), cap);
    return true;
}

// The heights of sixteen distances (the arithmetic of HeightScale), with
// its constants in lanes.
struct HeightLanes {
    __m256i Cap, Half, Size, EvenOne, Mul;
    __m128i Shift1, Shift2;
    TESSARY_AVX2 explicit HeightLanes(const HeightScale& S)
        : Cap(_mm256_set1_epi16(static_cast<int16_t>(S.Cap))),
          Half(_mm256_set1_epi16(static_cast<int16_t>(S.Half))),
          Size(_mm256_set1_epi16(static_cast<int16_t>(S.Size))),
          EvenOne(_mm256_set1_epi16(static_cast<int16_t>(S.EvenOne))),
          Mul(_mm256_set1_epi16(static_cast<int16_t>(S.Div.Multiplier))),
          Shift1(_mm_cvtsi32_si128(static_cast<int>(S.Div.Shift1))),
          Shift2(_mm_cvtsi32_si128(static_cast<int>(S.Div.Shift2))) {}
    // d: distances already limited to Cap.
    TESSARY_AVX2 __m128i Heights(__m256i d) const {
        const __m256i n = _mm256_add_epi16(_mm256_slli_epi16(d, 3), Half);
        const __m256i t = _mm256_mulhi_epu16(n, Mul);
        __m256i q = _mm256_srl_epi16(_mm256_add_epi16(t, _mm256_srl_epi16(_mm256_sub_epi16(n, t), Shift1)), Shift2);
        const __m256i exact = _mm256_cmpeq_epi16(_mm256_mullo_epi16(q, Size), n);
        q = _mm256_sub_epi16(q, _mm256_and_si256(exact, _mm256_and_si256(q, EvenOne)));
        return _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    }
};

TESSARY_AVX2 inline uint16_t LargestLane(__m256i v) {
    __m128i top = _mm_max_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    top = _mm_max_epu16(top, _mm_srli_si128(top, 8));
    top = _mm_max_epu16(top, _mm_srli_si128(top, 4));
    top = _mm_max_epu16(top, _mm_srli_si128(top, 2));
    return static_cast<uint16_t>(_mm_extract_epi16(top, 0));
}

inline void StoreHeights(uint8_t* Out, __m128i H) { _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), H); }

// WithHeights: each group's heights go to Heights->Out as the group is
// finished (0 for background, 255 for a group at the limit).
template <bool Forward, bool WithHeights>
TESSARY_AVX2 uint16_t Run16(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                            uint16_t* Out, std::size_t Wide, uint16_t Carry, uint16_t Cap, RowHeights* Heights,
                            const HeightLanes* Lanes) {
    [[maybe_unused]] __m256i farthest = _mm256_setzero_si256();
    [[maybe_unused]] uint8_t* heights = WithHeights ? Heights->Out : nullptr;
    for (std::size_t k = 0; k < Wide; k += 16) {
        const std::size_t x = Forward ? k : Wide - 16 - k;
        const uint8_t* mask = Mask ? Mask + x : nullptr;
        bool background;
        if (mask) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
            background = _mm_testz_si128(m, m);
        } else {
            const __m256i b = Load(Base + x);
            background = _mm256_testz_si256(b, b);
        }
        if (background) {  // nothing to compute
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + x), _mm256_setzero_si256());
            if constexpr (WithHeights) StoreHeights(heights + x, _mm_setzero_si128());
            Carry = 0;
            continue;
        }
        const uint16_t* base = Base ? Base + x : nullptr;
        if (Cap != 0 && BeyondCap16(mask, Near + x, Far + x, base, Carry, Cap, Out + x)) {
            if constexpr (WithHeights) {
                StoreHeights(heights + x, _mm_set1_epi8(-1));
                farthest = Lanes->Cap;
            }
            Carry = Cap;
            continue;
        }
        Carry = Group16<Forward>(mask, Near + x, Far + x, base, Out + x, Carry);
        if constexpr (WithHeights) {
            const __m256i d = _mm256_min_epu16(Load(Out + x), Lanes->Cap);
            farthest = _mm256_max_epu16(farthest, d);
            StoreHeights(heights + x, Lanes->Heights(d));
        }
    }
    if constexpr (WithHeights) {
        Heights->Done = Wide;
        Heights->Farthest = std::max(Heights->Farthest, LargestLane(farthest));
    }
    return Carry;
}

}  // namespace

TESSARY_AVX2 uint16_t ForwardRun16Avx2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                                       const uint16_t* Base, uint16_t* Out, std::size_t Wide, uint16_t Carry,
                                       uint16_t Cap, RowHeights* Heights) {
    if (Heights) {
        const HeightLanes lanes(*Heights->Scale);
        return Run16<true, true>(Mask, Near, Far, Base, Out, Wide, Carry, Cap, Heights, &lanes);
    }
    return Run16<true, false>(Mask, Near, Far, Base, Out, Wide, Carry, Cap, nullptr, nullptr);
}

TESSARY_AVX2 uint16_t BackwardRun16Avx2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                                        const uint16_t* Base, uint16_t* Out, std::size_t Wide, uint16_t Carry,
                                        uint16_t Cap) {
    return Run16<false, false>(Mask, Near, Far, Base, Out, Wide, Carry, Cap, nullptr, nullptr);
}

}  // namespace tessary::chamfer::avx2

#endif  // TESSARY_HAVE_AVX2
