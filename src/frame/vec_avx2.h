// The vector type of the AVX2 target: the names of vec_sse2.h on 32-byte
// registers, two groups side by side; every operation works on each 128-bit
// half exactly as the SSE2 one does on its register, so a kernel source gives
// the same bytes in both. Included only inside an AVX2 region (see simd.h),
// after every other header of the file.
#pragma once

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

namespace tessary::avx2 {

// Thirty-two 8-bit levels.
struct Bytes {
    static constexpr int32_t kLanes = 32;
    __m256i v;
};

[[gnu::always_inline]] inline Bytes Load(const uint8_t* P) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P))}; }
// The "aligned" forms ask, as the SSE2 ones do, for 16-byte boundaries only.
[[gnu::always_inline]] inline Bytes LoadAligned(const uint8_t* P) { return Load(P); }
[[gnu::always_inline]] inline void Store(uint8_t* P, Bytes V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V.v); }
[[gnu::always_inline]] inline void StoreAligned(uint8_t* P, Bytes V) { Store(P, V); }
[[gnu::always_inline]] inline Bytes Splat(uint8_t Level) { return {_mm256_set1_epi8(static_cast<char>(Level))}; }
[[gnu::always_inline]] inline Bytes LoadLow(Bytes V, const uint8_t* P) {
    return {_mm256_inserti128_si256(V.v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), 0)};
}

[[gnu::always_inline]] inline Bytes Max(Bytes A, Bytes B) { return {_mm256_max_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Min(Bytes A, Bytes B) { return {_mm256_min_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes SubtractSaturated(Bytes A, Bytes B) { return {_mm256_subs_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Equal(Bytes A, Bytes B) { return {_mm256_cmpeq_epi8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes And(Bytes A, Bytes B) { return {_mm256_and_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline bool AllSet(Bytes Mask) { return _mm256_movemask_epi8(Mask.v) == -1; }
[[gnu::always_inline]] inline bool AllAt16(const uint8_t* P, uint8_t Level) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Level)))) == 0xFFFF;
}

}  // namespace tessary::avx2
#endif  // TESSARY_HAVE_AVX2
