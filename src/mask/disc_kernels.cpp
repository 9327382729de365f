#include "disc_filter.h"

namespace tessary {

template <typename Op>
void DiscOutputSse2(const uint8_t* Window, const ptrdiff_t* Offsets, int32_t Taps, uint8_t* Out,
                    int32_t Count) {
    const __m128i neutral = _mm_set1_epi8(static_cast<char>(Op::kNeutral));
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    int32_t x = 0;
    // Four groups share each offset.
    for (; x + 64 <= Count; x += 64) {
        __m128i a0 = neutral, a1 = neutral, a2 = neutral, a3 = neutral;
        for (int32_t k = 0; k < Taps; ++k) {
            const uint8_t* q = Window + Offsets[k] + x;
            a0 = Op::Pick(a0, load(q));
            a1 = Op::Pick(a1, load(q + 16));
            a2 = Op::Pick(a2, load(q + 32));
            a3 = Op::Pick(a3, load(q + 48));
        }
        store(Out + x, a0);
        store(Out + x + 16, a1);
        store(Out + x + 32, a2);
        store(Out + x + 48, a3);
    }
    for (; x < Count; x += 16) {
        __m128i acc = neutral;
        for (int32_t k = 0; k < Taps; ++k) acc = Op::Pick(acc, load(Window + Offsets[k] + x));
        store(Out + x, acc);
    }
}

template <typename Op>
void DiscOutputScalar(const uint8_t* Window, const ptrdiff_t* Offsets, int32_t Taps, uint8_t* Out,
                      int32_t Count) {
    for (int32_t x = 0; x < Count; ++x) {
        uint8_t acc = Op::kNeutral;
        for (int32_t k = 0; k < Taps; ++k) acc = Op::Pick(acc, Window[Offsets[k] + x]);
        Out[x] = acc;
    }
}

template <typename Op>
void DiscWindowStepSse2(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius,
                        int32_t Count) {
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    int32_t c = 0;
    // Two groups at a time; padded row j below the current one is Below row j - 1.
    for (; c + 32 <= Count; c += 32) {
        __m128i lower0 = load(Below + Radius * Pitch + c), lower1 = load(Below + Radius * Pitch + c + 16);
        for (int32_t j = Radius; j >= 1; --j) {
            const uint8_t* b = Below + (j - 1) * Pitch + c;
            const uint8_t* w = Window + (j - 1) * Pitch + c;
            const __m128i upper0 = load(b), upper1 = load(b + 16);
            store(Window + j * Pitch + c, Op::Pick(Op::Pick(load(w), upper0), lower0));
            store(Window + j * Pitch + c + 16, Op::Pick(Op::Pick(load(w + 16), upper1), lower1));
            lower0 = upper0;
            lower1 = upper1;
        }
        store(Window + c, lower0);
        store(Window + c + 16, lower1);
    }
    for (; c < Count; c += 16) {
        __m128i lower = load(Below + Radius * Pitch + c);
        for (int32_t j = Radius; j >= 1; --j) {
            const __m128i upper = load(Below + (j - 1) * Pitch + c);
            store(Window + j * Pitch + c, Op::Pick(Op::Pick(load(Window + (j - 1) * Pitch + c), upper), lower));
            lower = upper;
        }
        store(Window + c, lower);
    }
}

template <typename Op>
void DiscWindowStepScalar(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius,
                          int32_t Count) {
    for (int32_t c = 0; c < Count; ++c) {
        for (int32_t j = Radius; j >= 1; --j) {
            const uint8_t v = Op::Pick(Op::Pick(Window[(j - 1) * Pitch + c], Below[(j - 1) * Pitch + c]),
                                       Below[j * Pitch + c]);
            Window[j * Pitch + c] = v;
        }
        Window[c] = Below[c];
    }
}

#define TESSARY_DISC_KERNELS(Op)                                                                         \
    template void DiscOutputSse2<Op>(const uint8_t*, const ptrdiff_t*, int32_t, uint8_t*, int32_t);      \
    template void DiscOutputScalar<Op>(const uint8_t*, const ptrdiff_t*, int32_t, uint8_t*, int32_t);    \
    template void DiscWindowStepSse2<Op>(uint8_t*, const uint8_t*, ptrdiff_t, int32_t, int32_t);         \
    template void DiscWindowStepScalar<Op>(uint8_t*, const uint8_t*, ptrdiff_t, int32_t, int32_t);
TESSARY_DISC_KERNELS(MaxLevel)
TESSARY_DISC_KERNELS(MinLevel)
#undef TESSARY_DISC_KERNELS

}  // namespace tessary
