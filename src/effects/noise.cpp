#include "effects/noise.h"

#include <cstddef>
#include <cstdlib>

#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"

namespace tessary {

int32_t NoiseAmplitude(int32_t Noise) { return static_cast<int32_t>(static_cast<double>(Noise) * 2.55); }

// The C runtime's rand() spans 15 bits on some platforms and 31 on others;
// the noise table is defined on 15.
int32_t DrawNoise() { return std::rand() & 0x7FFF; }

void NoiseGroupScalar(uint8_t* Levels, const int16_t* Values) {
    for (int i = 0; i < kMaskGroup; ++i) {
        const int32_t m = Levels[i];
        Levels[i] = static_cast<uint8_t>(ClampLevel(m + ((Values[i] * m) >> 8)));  // arithmetic shift: floor
    }
}

#if TESSARY_HAVE_SSE2
void NoiseGroupSse2(uint8_t* Levels, const int16_t* Values) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Levels));
    const __m128i mLo = _mm_unpacklo_epi8(m8, zero), mHi = _mm_unpackhi_epi8(m8, zero);
    const __m128i vLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Values));
    const __m128i vHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Values + 8));
    // (v x 128) x (m x 2) keeps 16 signed bits on both sides for |v| <= 255;
    // its high half is floor(v x m / 256).
    const __m128i qLo = _mm_mulhi_epi16(_mm_slli_epi16(vLo, 7), _mm_slli_epi16(mLo, 1));
    const __m128i qHi = _mm_mulhi_epi16(_mm_slli_epi16(vHi, 7), _mm_slli_epi16(mHi, 1));
    const __m128i out = _mm_packus_epi16(_mm_add_epi16(mLo, qLo), _mm_add_epi16(mHi, qHi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Levels), out);
}
#endif  // TESSARY_HAVE_SSE2

namespace {

// The window start of a row from its draw.
int32_t WindowStart(int32_t Width) {
    const float unit = static_cast<float>(DrawNoise()) * (1.0f / 32768.0f);
    const int32_t start = static_cast<int32_t>(unit * static_cast<float>(Width));
    // Only a width beyond 2^24 could round up to Width itself.
    return start > Width - 1 ? Width - 1 : start;
}

void NoiseRow([[maybe_unused]] GroupForm Form, uint8_t* Row, int32_t Width, const int16_t* v) {
    const int32_t grouped = GroupedEnd(Width, kMaskGroup);
    int32_t x = 0;
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar)
        for (; x < grouped; x += kMaskGroup) NoiseGroupSse2(Row + x, v + x);
#endif
    for (; x < grouped; x += kMaskGroup) NoiseGroupScalar(Row + x, v + x);
    for (; x < Width; ++x) {
        const int32_t m = Row[x];
        Row[x] = static_cast<uint8_t>(ClampLevel(m + v[x] * m / 256));  // truncation toward zero
    }
}

}  // namespace

void ApplyNoise(GroupForm Form, uint8_t* EffectMask, int32_t Width, int32_t Height, int32_t n, int16_t* NoiseTable,
                const Parallel& Par, int32_t* Starts) {
    const int64_t span = 2 * static_cast<int64_t>(Width);
    for (int64_t j = 0; j < span; ++j)
        NoiseTable[j] = static_cast<int16_t>(DrawNoise() * (2 * n + 1) / 32768 - n);
    auto row = [&](int64_t y) { return EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width); };
    if (!Starts) {
        for (int32_t y = 0; y < Height; ++y) NoiseRow(Form, row(y), Width, NoiseTable + WindowStart(Width));
        return;
    }
    // Every draw here, in the one-thread order; then the rows on threads.
    for (int32_t y = 0; y < Height; ++y) Starts[y] = WindowStart(Width);
    Par.ForRanges(Height, 1, [&](int64_t Begin, int64_t End, int32_t) {
        for (int64_t y = Begin; y < End; ++y) NoiseRow(Form, row(y), Width, NoiseTable + Starts[y]);
    });
}

}  // namespace tessary
