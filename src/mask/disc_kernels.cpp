#include "disc_filter.h"

namespace tessary {

template <typename Op>
void DiscOutputSse2(const uint8_t* Window, const ptrdiff_t* Offsets, int32_t Taps, uint8_t* Out,
                    int32_t Count) {
    for (int32_t x = 0; x < Count; x += 16) {
        __m128i acc = _mm_set1_epi8(static_cast<char>(Op::kNeutral));
        for (int32_t k = 0; k < Taps; ++k)
            acc = Op::Pick(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Window + Offsets[k] + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + x), acc);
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
    for (int32_t c = 0; c < Count; c += 16) {
        auto at = [&](const uint8_t* base, ptrdiff_t row) {
            return reinterpret_cast<const __m128i*>(base + row * Pitch + c);
        };
        // Padded row j below the current one is Below row j - 1.
        __m128i lower = _mm_loadu_si128(at(Below, Radius));
        for (int32_t j = Radius; j >= 1; --j) {
            const __m128i upper = _mm_loadu_si128(at(Below, j - 1));
            const __m128i v = Op::Pick(Op::Pick(_mm_loadu_si128(at(Window, j - 1)), upper), lower);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Window + j * Pitch + c), v);
            lower = upper;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Window + c), lower);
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
