// The disc filter's grouped kernels on 32 columns at a time (two 16-byte
// mask groups per wide register); run only where RunGroupForm chose the AVX2
// form. A last group of 16 columns goes to the SSE2 kernels, so the groups
// and their tails are the same as there.
#include "mask/disc_filter.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

TESSARY_AVX2_REGION_BEGIN
namespace tessary::avx2 {
namespace {

// Taps (output) or window rows (step) taken between two looks at saturation.
constexpr int32_t kSaturationCheckSpan = 8;
// Shorter windows are stepped without looking for settled columns.
constexpr int32_t kSettleFromRadius = 2;

__m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
template <typename Vec>
Vec Splat(uint8_t Level);
template <>
__m256i Splat<__m256i>(uint8_t Level) { return _mm256_set1_epi8(static_cast<char>(Level)); }
__m256i SubtractLanes(__m256i A, __m256i B) { return _mm256_subs_epu8(A, B); }

template <typename Op>
__m256i PickLanes(__m256i A, __m256i B) {
    if constexpr (Op::kMaximum) return _mm256_max_epu8(A, B);
    else return _mm256_min_epu8(A, B);
}

template <typename Op>
__m128i PickLanes(__m128i A, __m128i B) {
    if constexpr (Op::kMaximum) return _mm_max_epu8(A, B);
    else return _mm_min_epu8(A, B);
}

// Every byte of the N wide groups equal to Level.
template <int N>
bool AllAt(const __m256i (&V)[N], uint8_t Level) {
    const __m256i level = _mm256_set1_epi8(static_cast<char>(Level));
    __m256i same = _mm256_cmpeq_epi8(V[0], level);
    for (int g = 1; g < N; ++g) same = _mm256_and_si256(same, _mm256_cmpeq_epi8(V[g], level));
    return _mm256_movemask_epi8(same) == -1;
}

bool Neutral(__m256i V, uint8_t Level) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(V, _mm256_set1_epi8(static_cast<char>(Level)))) == -1;
}
bool Neutral(__m128i V, uint8_t Level) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(V, _mm_set1_epi8(static_cast<char>(Level)))) == 0xFFFF;
}

// The first and last parts of Width columns of Row from From (From a whole
// number of groups) that hold a level other than neutral: false when there
// is none, else Lo the start of the first part and Hi the end of the last.
// The parts are wide loads and, where a last group of 16 is left, a narrow
// one, so no read passes the group that holds the last column.
template <typename Op>
[[gnu::always_inline]] inline bool LevelsIn(const uint8_t* Row, int32_t From, int32_t Width, int32_t& Lo, int32_t& Hi) {
    const int32_t wides = (Width - 16 + 31) / 32, tail = From + 32 * wides;
    const bool narrow = tail < From + Width;
    const auto narrowHolds = [&] {
        return narrow && !Neutral(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + tail)), Op::kNeutral);
    };
    int32_t lo = From;
    while (lo < tail && Neutral(Load(Row + lo), Op::kNeutral)) lo += 32;
    if (lo < tail) {
        Lo = lo;
    } else if (narrowHolds()) {
        Lo = tail;
        Hi = tail + 16;
        return true;
    } else {
        return false;
    }
    if (narrowHolds()) {
        Hi = tail + 16;
    } else {
        int32_t hi = tail - 32;
        while (Neutral(Load(Row + hi), Op::kNeutral)) hi -= 32;
        Hi = hi + 32;
    }
    return true;
}

// As the SSE2 form, four wide groups to a block: the taps that can move the
// block at x (false when none can), from the last window row.
template <typename Op>
[[gnu::always_inline]] inline bool BlockReach(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, int32_t x, int32_t& From,
                int32_t& To) {
    const int32_t last = 2 * Taps.Across;
    if (Taps.Across < kNarrowFromAcross) {
        // Few taps: one test of the whole reach, as the SSE2 form's groups.
        const uint8_t* row = Window + Taps.Down * Pitch + x;
        const int32_t reach = 128 + last, wides = (reach - 16 + 31) / 32;
        __m256i any[1] = {_mm256_set1_epi8(static_cast<char>(Op::kNeutral))};
        for (int32_t c = 0; c < 32 * wides; c += 32) any[0] = PickLanes<Op>(any[0], Load(row + c));
        if (32 * wides < reach)
            any[0] = PickLanes<Op>(any[0], _mm256_inserti128_si256(any[0], _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32 * wides)), 0));
        From = 0;
        To = last;
        return !AllAt(any, Op::kNeutral);
    }
    int32_t lo = 0, hi = 0;
    if (!LevelsIn<Op>(Window + Taps.Down * Pitch + x, 0, 128 + last, lo, hi)) return false;
    From = lo > 127 ? lo - 127 : 0;
    To = hi - 1 < last ? hi - 1 : last;
    return true;
}

#include "mask/disc_block_taps.h"

template <typename Op>
[[gnu::always_inline]] inline __m256i GroupTaps(const uint8_t* Window, const DiscTaps& Taps, int32_t x) {
    __m256i acc = _mm256_set1_epi8(static_cast<char>(Op::kNeutral));
    for (int32_t k = 0; k <= 2 * Taps.Across; ++k) acc = PickLanes<Op>(acc, Load(Window + Taps.Offsets[k] + x));
    return acc;
}

template <typename Op>
void OutputAvx2(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, uint8_t* Out, int32_t Count) {
    const __m256i neutral = _mm256_set1_epi8(static_cast<char>(Op::kNeutral));
    int32_t x = 0;
    for (; x + 128 <= Count; x += 128) {
        __m256i acc[4] = {neutral, neutral, neutral, neutral};
        int32_t from = 0, to = 0;
        if (BlockReach<Op>(Window, Pitch, Taps, x, from, to)) BlockTaps<Op>(Window + x, Taps, from, to, acc);
        for (int g = 0; g < 4; ++g) Store(Out + x + 32 * g, acc[g]);
    }
    for (; x + 32 <= Count; x += 32) Store(Out + x, GroupTaps<Op>(Window, Taps, x));
    if (x < Count) DiscOutputSse2<Op>(Window + x, Pitch, Taps, Out + x, Count - x);
}

// As the SSE2 form, N wide groups side by side: a neutral last old row
// leaves only the last row to change; once an old row is saturated every
// row under it already is and stays so; a span whose old rows above it and
// at its end are equal keeps its inner rows, its last row taking the one new
// padded row under it.
// Clear as in the SSE2 form: the new window's first Clear - 1 rows are
// neutral and kept; the count is found again from there, looking down.
template <typename Op, int N, bool Settle, bool Track>
void StepGroups(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, ptrdiff_t* Clear) {
    __m256i old[N], upper[N];
    for (int g = 0; g < N; ++g) old[g] = Load(Window + Radius * Pitch + 32 * g);
    int32_t first = 1;
    bool fromTop = true, look = true;
    if (Settle && AllAt(old, Op::kNeutral)) {
        first = Radius;
        fromTop = look = false;
    } else if (Track && *Clear >= 2) {
        first = static_cast<int32_t>(*Clear) - 1;
        fromTop = false;
    }
    for (int g = 0; g < N; ++g) {
        if (fromTop) {
            old[g] = Load(Window + 32 * g);
            upper[g] = Load(Below + 32 * g);
            Store(Window + 32 * g, upper[g]);
        } else {
            old[g] = upper[g] = _mm256_set1_epi8(static_cast<char>(Op::kNeutral));
        }
    }
    for (int32_t j = first; j <= Radius;) {
        if (Settle && AllAt(old, Op::kSaturated)) break;
        const int32_t end = Radius - j >= kSaturationCheckSpan ? j + kSaturationCheckSpan : Radius + 1;
        if (Settle && end - j > 1) {
            uint8_t* w = Window + (end - 1) * Pitch;
            __m256i last[N];
            __m256i same = _mm256_set1_epi8(-1);
            for (int g = 0; g < N; ++g) {
                last[g] = Load(w + 32 * g);
                same = _mm256_and_si256(same, _mm256_cmpeq_epi8(last[g], old[g]));
            }
            if (_mm256_movemask_epi8(same) == -1) {
                const uint8_t* b = Below + (end - 1) * Pitch;
                for (int g = 0; g < N; ++g) {
                    upper[g] = Load(b + 32 * g);
                    Store(w + 32 * g, PickLanes<Op>(last[g], upper[g]));
                }
                j = end;
                continue;
            }
        }
        for (; j < end; ++j) {
            uint8_t* w = Window + j * Pitch;
            const uint8_t* b = Below + j * Pitch;
            for (int g = 0; g < N; ++g) {
                const __m256i next = Load(w + 32 * g), lower = Load(b + 32 * g);
                Store(w + 32 * g, PickLanes<Op>(PickLanes<Op>(old[g], upper[g]), lower));
                old[g] = next;
                upper[g] = lower;
            }
        }
    }
    if constexpr (!Track) return;
    int32_t clear = fromTop ? 0 : first;
    for (; look && clear <= Radius; ++clear) {
        __m256i row[N];
        for (int g = 0; g < N; ++g) row[g] = Load(Window + clear * Pitch + 32 * g);
        if (!AllAt(row, Op::kNeutral)) break;
    }
    *Clear = clear;
}

template <typename Op, bool Settle, bool Track>
void StepColumns(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count,
                 ptrdiff_t* Clear) {
    int32_t c = 0;
    for (; c + 64 <= Count; c += 64)
        StepGroups<Op, 2, Settle, Track>(Window + c, Below + c, Pitch, Radius, Track ? Clear + c / 16 : nullptr);
    for (; c + 32 <= Count; c += 32)
        StepGroups<Op, 1, Settle, Track>(Window + c, Below + c, Pitch, Radius, Track ? Clear + c / 16 : nullptr);
    if (c < Count)
        DiscWindowStepSse2<Op>(Window + c, Below + c, Pitch, Radius, Count - c, Track ? Clear + c / 16 : nullptr);
}

}  // namespace

template <typename Op>
void DiscOutputAvx2(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, uint8_t* Out, int32_t Count) {
    OutputAvx2<Op>(Window, Pitch, Taps, Out, Count);
}

template <typename Op>
void DiscWindowStepAvx2(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count,
                        ptrdiff_t* Clear) {
    if (Radius < kSettleFromRadius) StepColumns<Op, false, false>(Window, Below, Pitch, Radius, Count, Clear);
    else if (Radius < kClearFromRadius) StepColumns<Op, true, false>(Window, Below, Pitch, Radius, Count, Clear);
    else StepColumns<Op, true, true>(Window, Below, Pitch, Radius, Count, Clear);
}

// As the SSE2 form: blocks of 128 columns, then wide groups with every tap,
// then the SSE2 form for the last group of 16.
void DiscPairOutputAvx2(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch, const DiscTaps& Taps,
                        uint8_t* Out, int32_t Count) {
    int32_t x = 0;
    for (; x + 128 <= Count; x += 128) PairBlock<__m256i>(Dilating, Eroding, Pitch, Taps, x, Out);
    for (; x + 32 <= Count; x += 32)
        Store(Out + x, SubtractLanes(GroupTaps<MaxLevel>(Dilating, Taps, x), GroupTaps<MinLevel>(Eroding, Taps, x)));
    if (x < Count) DiscPairOutputSse2(Dilating + x, Eroding + x, Pitch, Taps, Out + x, Count - x);
}

template void DiscOutputAvx2<MaxLevel>(const uint8_t*, ptrdiff_t, const DiscTaps&, uint8_t*, int32_t);
template void DiscOutputAvx2<MinLevel>(const uint8_t*, ptrdiff_t, const DiscTaps&, uint8_t*, int32_t);
template void DiscWindowStepAvx2<MaxLevel>(uint8_t*, const uint8_t*, ptrdiff_t, int32_t, int32_t, ptrdiff_t*);
template void DiscWindowStepAvx2<MinLevel>(uint8_t*, const uint8_t*, ptrdiff_t, int32_t, int32_t, ptrdiff_t*);

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2
