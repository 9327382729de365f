// The vector type of the SSE2 target: the lanes of one 16-byte register, with
// exactly the operations the grouped kernels use, each the SSE2 instruction
// the bytes depend on. A kernel source written over these names (Bytes, Load,
// Max, ...) and included in a target's namespace compiles for that target;
// vec_avx2.h gives the same names two groups to a register (every operation
// works on each 128-bit half as SSE2 does on its register), vec_scalar.h in
// plain C++. Included in the SSE2 target's files only.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd.h"

#if TESSARY_HAVE_SSE2
#include <emmintrin.h>
#include <xmmintrin.h>

#include "sse2.h"  // WebAssembly: the conversions and the estimate below take its forms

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

// ---- the compositors' lanes: a register of whole groups of four BGRA pixels ----

// Four 32-bit integer lanes (a level, coverage or product a pixel).
struct Ints {
    static constexpr int32_t kLanes = 4;
    __m128i v;
    static Ints Filled(int32_t V) { return {_mm_set1_epi32(V)}; }
};
// Four single-precision lanes.
struct Floats {
    static constexpr int32_t kLanes = 4;
    __m128 v;
    static Floats Filled(float V) { return {_mm_set1_ps(V)}; }
};
// The groups of four pixels one register holds.
inline constexpr int32_t kGroupsPerRegister = 1;

[[gnu::always_inline]] inline Ints operator+(Ints A, Ints B) { return {_mm_add_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints operator-(Ints A, Ints B) { return {_mm_sub_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints operator&(Ints A, Ints B) { return {_mm_and_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints operator|(Ints A, Ints B) { return {_mm_or_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints AndNot(Ints A, Ints B) { return {_mm_andnot_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints Equal(Ints A, Ints B) { return {_mm_cmpeq_epi32(A.v, B.v)}; }
template <int K>
[[gnu::always_inline]] inline Ints ShiftLeft(Ints V) { return {_mm_slli_epi32(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Ints ShiftRightLogical(Ints V) { return {_mm_srli_epi32(V.v, K)}; }
// The low 16 bits of each 16-bit half's product: A x B where both lanes are
// below 65536 and one below 256 with the product below 65536.
[[gnu::always_inline]] inline Ints MulLow16(Ints A, Ints B) { return {_mm_mullo_epi16(A.v, B.v)}; }
// A x B for lanes below 65536 whose product is below 2^32.
[[gnu::always_inline]] inline Ints MulWide(Ints A, Ints B) {
#ifdef __EMSCRIPTEN__
    // The low halves' 32-bit product in one SIMD128 multiply: the same bits
    // as x86's pair of 16-bit multiplies for any lanes.
    const __m128i low = _mm_set1_epi32(0xFFFF);
    return {wasm_i32x4_mul(_mm_and_si128(A.v, low), _mm_and_si128(B.v, low))};
#else
    const __m128i lo = _mm_mullo_epi16(A.v, B.v), hi = _mm_mulhi_epu16(A.v, B.v);
    return {_mm_or_si128(_mm_and_si128(lo, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(hi, 16))};
#endif
}
[[gnu::always_inline]] inline bool AllSet(Ints Mask) { return _mm_movemask_epi8(Mask.v) == 0xFFFF; }
[[gnu::always_inline]] inline Floats ToFloats(Ints V) { return {_mm_cvtepi32_ps(V.v)}; }
// To the nearest integer, halves to even (the conversion in the default mode).
[[gnu::always_inline]] inline Ints RoundToInts(Floats V) { return {_mm_cvtps_epi32(V.v)}; }
[[gnu::always_inline]] inline Floats operator+(Floats A, Floats B) { return {_mm_add_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Floats operator-(Floats A, Floats B) { return {_mm_sub_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Floats operator*(Floats A, Floats B) { return {_mm_mul_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Floats operator/(Floats A, Floats B) { return {_mm_div_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints AsInts(Bytes V) { return {V.v}; }
[[gnu::always_inline]] inline Bytes AsBytes(Ints V) { return {V.v}; }
// Byte C of every pixel.
template <int C>
[[gnu::always_inline]] inline Ints PixelByte(Bytes Px) {
    if constexpr (C == 3)
        return {_mm_srli_epi32(Px.v, 24)};
    else
        return {_mm_and_si128(_mm_srli_epi32(Px.v, 8 * C), _mm_set1_epi32(0xFF))};
}
// Three level lanes and an alpha lane, each limited to 0..255, back to BGRA pixels.
[[gnu::always_inline]] inline Bytes PackPixels(const Ints (&Level)[3], Ints Alpha) {
    const __m128i v = _mm_packus_epi16(_mm_packs_epi32(Level[0].v, Level[1].v), _mm_packs_epi32(Level[2].v, Alpha.v));
    // v = b0..b3 g0..g3 r0..r3 a0..a3: transpose to b0 g0 r0 a0 b1 ...
    const __m128i br = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 8));
    return {_mm_unpacklo_epi8(br, _mm_srli_si128(br, 8))};
}
// The pixels of the groups at Groups[0 .. kGroupsPerRegister), their four
// mask bytes in the lanes, and the pixels back to them (streamed past the
// caches when Stream, the groups then 16-byte aligned).
[[gnu::always_inline]] inline Bytes LoadGroups(const uint8_t* const* Groups) { return Load(Groups[0]); }
[[gnu::always_inline]] inline Ints LoadGroupLevels(const uint8_t* const* Groups) {
    int32_t m;
    std::memcpy(&m, Groups[0], 4);
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m), zero), zero)};
}
[[gnu::always_inline]] inline void StoreGroups(uint8_t* const* Groups, Bytes V, bool Stream) {
    if (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(Groups[0]), V.v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Groups[0]), V.v);
}
// Whether every pixel's alpha byte is 0 or 255, from the byte compares Mask.
[[gnu::always_inline]] inline bool AlphaBytesSet(Bytes Mask) { return (_mm_movemask_epi8(Mask.v) & 0x8888) == 0x8888; }
// The first group of the register to Group (streamed when Stream).
[[gnu::always_inline]] inline void StoreFirstGroup(uint8_t* Group, Bytes V, bool Stream) {
    uint8_t* const groups[1] = {Group};
    StoreGroups(groups, V, Stream);
}
// Whole registers of contiguous pixels, streamed (P 16-byte aligned) or stored.
[[gnu::always_inline]] inline void StorePixels(uint8_t* P, Bytes V, bool Stream) { StoreFirstGroup(P, V, Stream); }
// Group H of the register as an SSE2 register.
[[gnu::always_inline]] inline __m128i GroupOf(Bytes V, int) { return V.v; }
// The register's groups from their four-lane (SSE2) values.
[[gnu::always_inline]] inline Ints JoinGroups(const __m128i* Groups) { return {Groups[0]}; }
// All ones where Mask is set: A, elsewhere B.
[[gnu::always_inline]] inline Bytes Select(Bytes Mask, Bytes A, Bytes B) {
    return {_mm_or_si128(_mm_and_si128(Mask.v, A.v), _mm_andnot_si128(Mask.v, B.v))};
}

// ---- a pair of groups (eight pixels): levels, coverages and products ----
// The SSE2 form keeps a pair's eight levels in 16-bit lanes of one register
// (the product and the tests of both groups at once) and widens them to the
// two registers of 32-bit lanes where the arithmetic needs them.
struct PairLevels {
    __m128i v;
    static PairLevels Filled(int32_t V) { return {_mm_set1_epi16(static_cast<int16_t>(V))}; }
};
inline constexpr int32_t kPairRegisters = 2;

// The four mask bytes of each group, group 0 first.
[[gnu::always_inline]] inline PairLevels LoadPairLevels(const uint8_t* const* Groups) {
    int32_t a, b;
    std::memcpy(&a, Groups[0], 4);
    std::memcpy(&b, Groups[1], 4);
    return {_mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), _mm_setzero_si128())};
}
// The low half of the products (exact below 65536).
[[gnu::always_inline]] inline PairLevels MulLow(PairLevels A, PairLevels B) { return {_mm_mullo_epi16(A.v, B.v)}; }
// x / 255 rounded down, x up to 65025.
[[gnu::always_inline]] inline PairLevels Div255(PairLevels X) {
    return {_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(X.v, _mm_srli_epi16(X.v, 8)), _mm_set1_epi16(1)), 8)};
}
[[gnu::always_inline]] inline PairLevels Equal(PairLevels A, PairLevels B) { return {_mm_cmpeq_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline PairLevels operator|(PairLevels A, PairLevels B) { return {_mm_or_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline PairLevels AndNot(PairLevels A, PairLevels B) { return {_mm_andnot_si128(A.v, B.v)}; }
[[gnu::always_inline]] inline bool AllSet(PairLevels Mask) { return _mm_movemask_epi8(Mask.v) == 0xFFFF; }
// The alphas of the pair's pixels (a register of each group).
[[gnu::always_inline]] inline PairLevels PairAlpha(const Bytes* Px) {
    return {_mm_packs_epi32(_mm_srli_epi32(Px[0].v, 24), _mm_srli_epi32(Px[1].v, 24))};
}
// Levels (below 65536) and masks in each register's 32-bit lanes.
[[gnu::always_inline]] inline void Widen(PairLevels V, Ints* Out) {
    const __m128i zero = _mm_setzero_si128();
    Out[0] = {_mm_unpacklo_epi16(V.v, zero)};
    Out[1] = {_mm_unpackhi_epi16(V.v, zero)};
}
[[gnu::always_inline]] inline void WidenMask(PairLevels V, Ints* Out) {
    Out[0] = {_mm_unpacklo_epi16(V.v, V.v)};
    Out[1] = {_mm_unpackhi_epi16(V.v, V.v)};
}
// A x B in each register's 32-bit lanes (products below 2^32).
[[gnu::always_inline]] inline void Products(PairLevels A, PairLevels B, Ints* Out) {
    const __m128i lo = _mm_mullo_epi16(A.v, B.v), hi = _mm_mulhi_epu16(A.v, B.v);
    Out[0] = {_mm_unpacklo_epi16(lo, hi)};
    Out[1] = {_mm_unpackhi_epi16(lo, hi)};
}
// Each register's 32-bit levels (below 32768) back in the pair's lanes.
[[gnu::always_inline]] inline PairLevels Narrow(const Ints* V) { return {_mm_packs_epi32(V[0].v, V[1].v)}; }
// Level lanes of the pair's registers (Level[c][r], each limited to 0..255
// here) and the pair's alphas back to the two groups of BGRA pixels.
[[gnu::always_inline]] inline void PackPair(const Ints (&Level)[3][kPairRegisters], PairLevels Alpha, Bytes* Out) {
    const __m128i bg = _mm_packus_epi16(_mm_packs_epi32(Level[0][0].v, Level[0][1].v),
                                        _mm_packs_epi32(Level[1][0].v, Level[1][1].v));  // b0..b7 g0..g7
    const __m128i ra = _mm_packus_epi16(_mm_packs_epi32(Level[2][0].v, Level[2][1].v), Alpha.v);  // r0..r7 a0..a7
    const __m128i br = _mm_unpacklo_epi8(bg, ra), ga = _mm_unpackhi_epi8(bg, ra);
    Out[0] = {_mm_unpacklo_epi8(br, ga)};
    Out[1] = {_mm_unpackhi_epi8(br, ga)};
}

}  // namespace tessary::sse2
#endif  // TESSARY_HAVE_SSE2
