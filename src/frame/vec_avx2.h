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
    static Bytes LoadFrom(const uint8_t* P) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P))}; }
    static Bytes Filled(uint8_t Level) { return {_mm256_set1_epi8(static_cast<char>(Level))}; }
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

// Sixteen 16-bit lanes.
struct Words {
    static constexpr int32_t kLanes = 16;
    __m256i v;
    static Words Filled(int16_t V) { return {_mm256_set1_epi16(V)}; }
};

[[gnu::always_inline]] inline Words LoadWords(const int16_t* P) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P))}; }
[[gnu::always_inline]] inline void StoreWords(int16_t* P, Words V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V.v); }
[[gnu::always_inline]] inline Words SplatWords(int16_t V) { return {_mm256_set1_epi16(V)}; }
// The halves in order: across the two 128-bit halves, where SSE2's unpacks
// stay within their register.
[[gnu::always_inline]] inline Words WidenLow(Bytes V) { return {_mm256_cvtepu8_epi16(_mm256_castsi256_si128(V.v))}; }
[[gnu::always_inline]] inline Words WidenHigh(Bytes V) { return {_mm256_cvtepu8_epi16(_mm256_extracti128_si256(V.v, 1))}; }
// Here two widening loads of 16 bytes.
[[gnu::always_inline]] inline void LoadWidened(const uint8_t* P, Words& Low, Words& High) {
    Low = {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)))};
    High = {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)))};
}
// The lane-wise pack interleaves the halves: the 8-byte quarters put back in order.
[[gnu::always_inline]] inline Bytes NarrowSaturated(Words Low, Words High) {
    return {_mm256_permute4x64_epi64(_mm256_packus_epi16(Low.v, High.v), 0xD8)};
}
[[gnu::always_inline]] inline Words operator+(Words A, Words B) { return {_mm256_add_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words operator-(Words A, Words B) { return {_mm256_sub_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words MulLow(Words A, Words B) { return {_mm256_mullo_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words MulHighSigned(Words A, Words B) { return {_mm256_mulhi_epi16(A.v, B.v)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftLeft(Words V) { return {_mm256_slli_epi16(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftRightArithmetic(Words V) { return {_mm256_srai_epi16(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftRightLogical(Words V) { return {_mm256_srli_epi16(V.v, K)}; }
[[gnu::always_inline]] inline bool AllZero(Bytes A, Words B, Words C) {
    const __m256i any = _mm256_or_si256(A.v, _mm256_or_si256(B.v, C.v));
    return _mm256_testz_si256(any, any);
}
[[gnu::always_inline]] inline Bytes Or(Bytes A, Bytes B) { return {_mm256_or_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Xor(Bytes A, Bytes B) { return {_mm256_xor_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes AndNot(Bytes A, Bytes B) { return {_mm256_andnot_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes AddWrapping(Bytes A, Bytes B) { return {_mm256_add_epi8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes GreaterSigned(Bytes A, Bytes B) { return {_mm256_cmpgt_epi8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes SplatPixel(uint32_t Word) { return {_mm256_set1_epi32(static_cast<int32_t>(Word))}; }
[[gnu::always_inline]] inline Bytes EqualPixels(Bytes A, Bytes B) { return {_mm256_cmpeq_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Broadcast16(const uint8_t* P) {
    return {_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(P)))};
}
[[gnu::always_inline]] inline bool AnyNonZero(Bytes V) { return !_mm256_testz_si256(V.v, V.v); }
[[gnu::always_inline]] inline Words operator|(Words A, Words B) { return {_mm256_or_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Words AndNot(Words A, Words B) { return {_mm256_andnot_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Words Equal(Words A, Words B) { return {_mm256_cmpeq_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words MulHighUnsigned(Words A, Words B) { return {_mm256_mulhi_epu16(A.v, B.v)}; }

[[gnu::always_inline]] inline Words UnpackLow(Bytes V) { return {_mm256_unpacklo_epi8(V.v, _mm256_setzero_si256())}; }
[[gnu::always_inline]] inline Words UnpackHigh(Bytes V) { return {_mm256_unpackhi_epi8(V.v, _mm256_setzero_si256())}; }
[[gnu::always_inline]] inline Bytes PackSaturated(Words Low, Words High) { return {_mm256_packus_epi16(Low.v, High.v)}; }
[[gnu::always_inline]] inline void Prefetch(const void* P) { _mm_prefetch(static_cast<const char*>(P), _MM_HINT_T0); }

}  // namespace tessary::avx2
#endif  // TESSARY_HAVE_AVX2
