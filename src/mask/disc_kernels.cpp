#include "disc_filter.h"

namespace tessary {
namespace {

// Taps (output) or window rows (step) taken between two looks at saturation.
constexpr int32_t kSaturationCheckSpan = 8;
// Shorter windows are stepped without looking for settled columns: the looks
// would cost about as much as the rows.
constexpr int32_t kSettleFromRadius = 2;

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i LoadAligned(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
void StoreAligned(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

// Bytes of V equal to Level, one mask bit each.
int Matches(__m128i V, uint8_t Level) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(V, _mm_set1_epi8(static_cast<char>(Level))));
}

// Every byte of the N groups equal to Level.
template <int N>
bool AllAt(const __m128i (&V)[N], uint8_t Level) {
    int all = 0xFFFF;
    for (int g = 0; g < N; ++g) all &= Matches(V[g], Level);
    return all == 0xFFFF;
}

}  // namespace

// Four groups share each offset. A block whose last window row is neutral
// over every column its taps reach is neutral (no row holds a more extreme
// level than the last); a block whose four groups are saturated is final.
template <typename Op>
void DiscOutputSse2(const uint8_t* Window, ptrdiff_t Pitch, const ptrdiff_t* Offsets, int32_t Radius,
                    uint8_t* Out, int32_t Count) {
    const __m128i neutral = _mm_set1_epi8(static_cast<char>(Op::kNeutral));
    const int32_t taps = 2 * Radius + 1;
    const uint8_t* widest = Window + Radius * Pitch;
    int32_t x = 0;
    for (; x + 64 <= Count; x += 64) {
        __m128i acc[4] = {neutral, neutral, neutral, neutral};
        __m128i reach[1] = {neutral};
        for (int32_t c = x; c < x + 64 + 2 * Radius; c += 16) reach[0] = Op::Pick(reach[0], Load(widest + c));
        if (!AllAt(reach, Op::kNeutral)) {
            for (int32_t k = 0; k < taps;) {
                const int32_t end = taps - k > kSaturationCheckSpan ? k + kSaturationCheckSpan : taps;
                for (; k < end; ++k) {
                    const uint8_t* q = Window + Offsets[k] + x;
                    for (int g = 0; g < 4; ++g) acc[g] = Op::Pick(acc[g], Load(q + 16 * g));
                }
                if (AllAt(acc, Op::kSaturated)) break;
            }
        }
        for (int g = 0; g < 4; ++g) Store(Out + x + 16 * g, acc[g]);
    }
    for (; x < Count; x += 16) {
        __m128i acc = neutral;
        for (int32_t k = 0; k < taps; ++k) acc = Op::Pick(acc, Load(Window + Offsets[k] + x));
        Store(Out + x, acc);
    }
}

template <typename Op>
void DiscOutputScalar(const uint8_t* Window, ptrdiff_t /*Pitch*/, const ptrdiff_t* Offsets, int32_t Radius,
                      uint8_t* Out, int32_t Count) {
    for (int32_t x = 0; x < Count; ++x) {
        uint8_t acc = Op::kNeutral;
        for (int32_t k = 0; k <= 2 * Radius; ++k) acc = Op::Pick(acc, Window[Offsets[k] + x]);
        Out[x] = acc;
    }
}

namespace {

// N groups side by side. A neutral last old row means the padded rows 0 ..
// Radius - 1 below the current one are neutral too, so only the last row can
// change. (Looking for the first row that can change row by row mispredicts
// too often on sparse masks to pay for itself.) Going down, each old row is
// kept in a register until the row under it has used it; once an old row is
// saturated every row under it already is and stays so.
// Settle false takes every row.
template <typename Op, int N, bool Settle>
void StepGroups(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius) {
    __m128i old[N], upper[N];
    for (int g = 0; g < N; ++g) old[g] = LoadAligned(Window + Radius * Pitch + 16 * g);
    const int32_t first = Settle && AllAt(old, Op::kNeutral) ? Radius : 0;
    for (int g = 0; g < N; ++g) {
        if (first == 0) {
            old[g] = LoadAligned(Window + 16 * g);
            upper[g] = LoadAligned(Below + 16 * g);
            StoreAligned(Window + 16 * g, upper[g]);
        } else {
            old[g] = upper[g] = _mm_set1_epi8(static_cast<char>(Op::kNeutral));
        }
    }
    for (int32_t j = first == 0 ? 1 : first; j <= Radius;) {
        if (Settle && AllAt(old, Op::kSaturated)) break;
        const int32_t end = Radius - j >= kSaturationCheckSpan ? j + kSaturationCheckSpan : Radius + 1;
        for (; j < end; ++j) {
            uint8_t* w = Window + j * Pitch;
            const uint8_t* b = Below + j * Pitch;
            for (int g = 0; g < N; ++g) {
                const __m128i next = LoadAligned(w + 16 * g), lower = LoadAligned(b + 16 * g);
                StoreAligned(w + 16 * g, Op::Pick(Op::Pick(old[g], upper[g]), lower));
                old[g] = next;
                upper[g] = lower;
            }
        }
    }
}

template <typename Op, bool Settle>
void StepColumns(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count) {
    int32_t c = 0;
    for (; c + 32 <= Count; c += 32) StepGroups<Op, 2, Settle>(Window + c, Below + c, Pitch, Radius);
    for (; c < Count; c += 16) StepGroups<Op, 1, Settle>(Window + c, Below + c, Pitch, Radius);
}

}  // namespace

template <typename Op>
void DiscWindowStepSse2(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count) {
    if (Radius < kSettleFromRadius) StepColumns<Op, false>(Window, Below, Pitch, Radius, Count);
    else StepColumns<Op, true>(Window, Below, Pitch, Radius, Count);
}

template <typename Op>
void DiscWindowStepScalar(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius,
                          int32_t Count) {
    for (int32_t c = 0; c < Count; ++c) {
        for (int32_t j = Radius; j >= 1; --j) {
            const uint8_t v =
                Op::Pick(Op::Pick(Window[(j - 1) * Pitch + c], Below[(j - 1) * Pitch + c]), Below[j * Pitch + c]);
            Window[j * Pitch + c] = v;
        }
        Window[c] = Below[c];
    }
}

#define TESSARY_DISC_KERNELS(Op)                                                                              \
    template void DiscOutputSse2<Op>(const uint8_t*, ptrdiff_t, const ptrdiff_t*, int32_t, uint8_t*, int32_t); \
    template void DiscOutputScalar<Op>(const uint8_t*, ptrdiff_t, const ptrdiff_t*, int32_t, uint8_t*,         \
                                       int32_t);                                                              \
    template void DiscWindowStepSse2<Op>(uint8_t*, const uint8_t*, ptrdiff_t, int32_t, int32_t);              \
    template void DiscWindowStepScalar<Op>(uint8_t*, const uint8_t*, ptrdiff_t, int32_t, int32_t);
TESSARY_DISC_KERNELS(MaxLevel)
TESSARY_DISC_KERNELS(MinLevel)
#undef TESSARY_DISC_KERNELS

}  // namespace tessary
