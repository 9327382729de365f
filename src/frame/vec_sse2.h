// The vector type of the SSE2 target: the lanes of one 16-byte register, with
// exactly the operations the grouped kernels use, each the SSE2 instruction
// the bytes depend on. A kernel source written over these names (Bytes, Load,
// Max, ...) and included in a target's namespace compiles for that target;
// vec_avx2.h gives the same names two groups to a register (every operation
// works on each 128-bit half as SSE2 does on its register), vec_scalar.h in
// plain C++. Included in the SSE2 target's files only.
#pragma once

#include <cstdint>

#include "simd.h"

#if TESSARY_HAVE_SSE2
#include <emmintrin.h>
#include <xmmintrin.h>

namespace tessary::sse2 {

// Sixteen 8-bit levels.
struct Bytes {
    static constexpr int32_t kLanes = 16;
    __m128i v;
    // For kernels written over the type itself (templates that take the
    // SSE2 form's vectors for what a wider form leaves).
    static Bytes LoadFrom(const uint8_t* P) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))}; }
    static Bytes Filled(uint8_t Level) { return {_mm_set1_epi8(static_cast<char>(Level))}; }
};

[[gnu::always_inline]] inline Bytes Load(const uint8_t* P) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))}; }
[[gnu::always_inline]] inline Bytes LoadAligned(const uint8_t* P) { return {_mm_load_si128(reinterpret_cast<const __m128i*>(P))}; }
[[gnu::always_inline]] inline void Store(uint8_t* P, Bytes V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V.v); }
[[gnu::always_inline]] inline void StoreAligned(uint8_t* P, Bytes V) { _mm_store_si128(reinterpret_cast<__m128i*>(P), V.v); }
[[gnu::always_inline]] inline Bytes Splat(uint8_t Level) { return {_mm_set1_epi8(static_cast<char>(Level))}; }
// V with its first 16 lanes (here all of them) taken from the 16 bytes at P.
[[gnu::always_inline]] inline Bytes LoadLow(Bytes, const uint8_t* P) { return Load(P); }

[[gnu::always_inline]] inline Bytes Max(Bytes A, Bytes B) { return {_mm_max_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Min(Bytes A, Bytes B) { return {_mm_min_epu8(A.v, B.v)}; }
// A - B, 0 where B is larger.
[[gnu::always_inline]] inline Bytes SubtractSaturated(Bytes A, Bytes B) { return {_mm_subs_epu8(A.v, B.v)}; }
// All ones in the lanes where A equals B.
[[gnu::always_inline]] inline Bytes Equal(Bytes A, Bytes B) { return {_mm_cmpeq_epi8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes And(Bytes A, Bytes B) { return {_mm_and_si128(A.v, B.v)}; }
// Whether every lane of a comparison is set.
[[gnu::always_inline]] inline bool AllSet(Bytes Mask) { return _mm_movemask_epi8(Mask.v) == 0xFFFF; }
// Whether the 16 bytes at P are all Level.
[[gnu::always_inline]] inline bool AllAt16(const uint8_t* P, uint8_t Level) { return AllSet(Equal(Load(P), Splat(Level))); }

// Eight 16-bit lanes (the blur's states, levels widened for arithmetic).
struct Words {
    static constexpr int32_t kLanes = 8;
    __m128i v;
    static Words Filled(int16_t V) { return {_mm_set1_epi16(V)}; }
};

[[gnu::always_inline]] inline Words LoadWords(const int16_t* P) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))}; }
[[gnu::always_inline]] inline void StoreWords(int16_t* P, Words V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V.v); }
[[gnu::always_inline]] inline Words SplatWords(int16_t V) { return {_mm_set1_epi16(V)}; }
// The first and the second half of the lanes of V, in order, widened.
[[gnu::always_inline]] inline Words WidenLow(Bytes V) { return {_mm_unpacklo_epi8(V.v, _mm_setzero_si128())}; }
[[gnu::always_inline]] inline Words WidenHigh(Bytes V) { return {_mm_unpackhi_epi8(V.v, _mm_setzero_si128())}; }
// The Bytes::kLanes bytes at P widened in order, as two halves (here one
// load and its two unpacks).
[[gnu::always_inline]] inline void LoadWidened(const uint8_t* P, Words& Low, Words& High) {
    const Bytes v = Load(P);
    Low = WidenLow(v);
    High = WidenHigh(v);
}
// Two halves back to bytes in order, each lane limited to 0..255 (signed in).
[[gnu::always_inline]] inline Bytes NarrowSaturated(Words Low, Words High) { return {_mm_packus_epi16(Low.v, High.v)}; }
[[gnu::always_inline]] inline Words operator+(Words A, Words B) { return {_mm_add_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words operator-(Words A, Words B) { return {_mm_sub_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words MulLow(Words A, Words B) { return {_mm_mullo_epi16(A.v, B.v)}; }
// The high half of the signed product (floor(a b / 65536)).
[[gnu::always_inline]] inline Words MulHighSigned(Words A, Words B) { return {_mm_mulhi_epi16(A.v, B.v)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftLeft(Words V) { return {_mm_slli_epi16(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftRightArithmetic(Words V) { return {_mm_srai_epi16(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftRightLogical(Words V) { return {_mm_srli_epi16(V.v, K)}; }
// Whether every lane of A, B and C is 0.
[[gnu::always_inline]] inline bool AllZero(Bytes A, Words B, Words C) {
    const __m128i any = _mm_or_si128(A.v, _mm_or_si128(B.v, C.v));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}
[[gnu::always_inline]] inline Bytes Or(Bytes A, Bytes B) { return {_mm_or_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Xor(Bytes A, Bytes B) { return {_mm_xor_si128(A.v, B.v)}; }
// ~A & B.
[[gnu::always_inline]] inline Bytes AndNot(Bytes A, Bytes B) { return {_mm_andnot_si128(A.v, B.v)}; }
// A + B, each lane wrapping.
[[gnu::always_inline]] inline Bytes AddWrapping(Bytes A, Bytes B) { return {_mm_add_epi8(A.v, B.v)}; }
// All ones where the signed lane of A is greater than B's.
[[gnu::always_inline]] inline Bytes GreaterSigned(Bytes A, Bytes B) { return {_mm_cmpgt_epi8(A.v, B.v)}; }
// Every 32-bit lane (a pixel) Word.
[[gnu::always_inline]] inline Bytes SplatPixel(uint32_t Word) { return {_mm_set1_epi32(static_cast<int32_t>(Word))}; }
// All ones in the pixels where A equals B.
[[gnu::always_inline]] inline Bytes EqualPixels(Bytes A, Bytes B) { return {_mm_cmpeq_epi32(A.v, B.v)}; }
// The 16 bytes at P (16-byte aligned) in every 16 lanes.
[[gnu::always_inline]] inline Bytes Broadcast16(const uint8_t* P) { return {_mm_load_si128(reinterpret_cast<const __m128i*>(P))}; }
[[gnu::always_inline]] inline bool AnyNonZero(Bytes V) { return !AllSet(Equal(V, Splat(0))); }
[[gnu::always_inline]] inline Words operator|(Words A, Words B) { return {_mm_or_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline Words AndNot(Words A, Words B) { return {_mm_andnot_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline Words Equal(Words A, Words B) { return {_mm_cmpeq_epi16(A.v, B.v)}; }
// The high half of the unsigned product.
[[gnu::always_inline]] inline Words MulHighUnsigned(Words A, Words B) { return {_mm_mulhi_epu16(A.v, B.v)}; }

// The lanes of each half of the register (the whole register here) widened
// and packed back as the unpack and pack instructions do: for lane-by-lane
// arithmetic, where the order of the lanes within a register does not matter.
[[gnu::always_inline]] inline Words UnpackLow(Bytes V) { return WidenLow(V); }
[[gnu::always_inline]] inline Words UnpackHigh(Bytes V) { return WidenHigh(V); }
[[gnu::always_inline]] inline Bytes PackSaturated(Words Low, Words High) { return NarrowSaturated(Low, High); }
// Asks for the cache line at P ahead of its use (a prefetch).
[[gnu::always_inline]] inline void Prefetch(const void* P) { _mm_prefetch(static_cast<const char*>(P), _MM_HINT_T0); }

}  // namespace tessary::sse2
#endif  // TESSARY_HAVE_SSE2
