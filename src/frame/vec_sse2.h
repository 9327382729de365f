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

namespace tessary::sse2 {

// Sixteen 8-bit levels.
struct Bytes {
    static constexpr int32_t kLanes = 16;
    __m128i v;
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

}  // namespace tessary::sse2
#endif  // TESSARY_HAVE_SSE2
