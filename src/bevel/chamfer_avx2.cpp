// The chamfer passes' AVX2 groups: a row's pixels sixteen at a time, run
// only where RunGroupForm chose the AVX2 form; groups without shape are 0,
// and under a limit, groups that read nothing below it take the limit. The same arithmetic as the eight-pixel
// SSE2 group: candidates in lanes, the run of "neighbour + 32" minimums
// inside the group as a prefix scan in four doubling steps, the previous
// group's carry entering last.
#include "bevel/chamfer_distance.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace tessary::chamfer {

namespace {

constexpr int16_t kEdge = 32, kCorner = 45, kKnight = 72;
// Fills the lanes a shift brings in: above every value a pass holds.
constexpr int16_t kNeutral = 16384;

TESSARY_AVX2 inline __m256i Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// t moved K lanes towards the higher lanes (forward) or the lower lanes
// (backward), the lanes brought in set to the neutral value.
template <bool Forward, int K>
TESSARY_AVX2 inline __m256i Shifted(__m256i t) {
    __m256i moved;
    if constexpr (Forward) {
        const __m256i low = _mm256_permute2x128_si256(t, t, 0x08);  // [0, t.low]
        if constexpr (K == 8)
            moved = low;
        else
            moved = _mm256_alignr_epi8(t, low, 16 - 2 * K);
    } else {
        const __m256i high = _mm256_permute2x128_si256(t, t, 0x81);  // [t.high, 0]
        if constexpr (K == 8)
            moved = high;
        else
            moved = _mm256_alignr_epi8(high, t, 2 * K);
    }
    alignas(32) int16_t fill[16];
    for (int i = 0; i < 16; ++i) fill[i] = (Forward ? i < K : i >= 16 - K) ? kNeutral : 0;
    return _mm256_or_si256(moved, _mm256_load_si256(reinterpret_cast<const __m256i*>(fill)));
}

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
    const __m256i m = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask)));
    t = _mm256_andnot_si256(_mm256_cmpeq_epi16(m, _mm256_setzero_si256()), t);
    t = _mm256_min_epi16(t, _mm256_add_epi16(Shifted<Forward, 1>(t), edge));
    t = _mm256_min_epi16(t, _mm256_add_epi16(Shifted<Forward, 2>(t), _mm256_set1_epi16(2 * kEdge)));
    t = _mm256_min_epi16(t, _mm256_add_epi16(Shifted<Forward, 4>(t), _mm256_set1_epi16(4 * kEdge)));
    t = _mm256_min_epi16(t, _mm256_add_epi16(Shifted<Forward, 8>(t), _mm256_set1_epi16(8 * kEdge)));
    // The last pixel of the group in the pass's order, before the carry.
    const uint16_t last = static_cast<uint16_t>(_mm256_extract_epi16(t, Forward ? 15 : 0));
    const __m256i steps = Forward ? _mm256_setr_epi16(32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416,
                                                      448, 480, 512)
                                  : _mm256_setr_epi16(512, 480, 448, 416, 384, 352, 320, 288, 256, 224, 192, 160,
                                                      128, 96, 64, 32);
    t = _mm256_min_epi16(t, _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(Carry)), steps));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), t);
    return std::min<uint16_t>(last, static_cast<uint16_t>(Carry + 16 * kEdge));
}

// Whether the sixteen pixels are all shape and every value they read (Base
// unless null, Near from two before to two past the group, Far from one
// before to one past, and Carry) is at least Cap: each of them then lies at
// Cap or beyond, and Out gets Cap for all sixteen.
TESSARY_AVX2 inline bool BeyondCap16(__m128i Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                                     uint16_t Carry, uint16_t Cap, uint16_t* Out) {
    if (Carry < Cap) return false;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(Mask, _mm_setzero_si128())) != 0) return false;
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

template <bool Forward>
TESSARY_AVX2 uint16_t Run16(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                            uint16_t* Out, std::size_t Wide, uint16_t Carry, uint16_t Cap) {
    for (std::size_t k = 0; k < Wide; k += 16) {
        const std::size_t x = Forward ? k : Wide - 16 - k;
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + x));
        if (_mm_testz_si128(m, m)) {  // background only: nothing to compute
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + x), _mm256_setzero_si256());
            Carry = 0;
            continue;
        }
        const uint16_t* base = Base ? Base + x : nullptr;
        if (Cap != 0 && BeyondCap16(m, Near + x, Far + x, base, Carry, Cap, Out + x)) {
            Carry = Cap;
            continue;
        }
        Carry = Group16<Forward>(Mask + x, Near + x, Far + x, base, Out + x, Carry);
    }
    return Carry;
}

}  // namespace

TESSARY_AVX2 uint16_t ForwardRun16Avx2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                                       const uint16_t* Base, uint16_t* Out, std::size_t Wide, uint16_t Carry,
                                       uint16_t Cap) {
    return Run16<true>(Mask, Near, Far, Base, Out, Wide, Carry, Cap);
}

TESSARY_AVX2 uint16_t BackwardRun16Avx2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                                        const uint16_t* Base, uint16_t* Out, std::size_t Wide, uint16_t Carry,
                                        uint16_t Cap) {
    return Run16<false>(Mask, Near, Far, Base, Out, Wide, Carry, Cap);
}

}  // namespace tessary::chamfer
#endif  // TESSARY_HAVE_AVX2
