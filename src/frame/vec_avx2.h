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
    // Loops over a row should step by kLanes, which is 32 here and 16 in the SSE2 and scalar
    // targets, so the same source strides correctly in each.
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
// Replaces lanes 0 to 15 with the 16 bytes at P and keeps V's lanes 16 to 31. Only 16 bytes are
// read, so P needs no readable bytes beyond them.
[[gnu::always_inline]] inline Bytes LoadLow(Bytes V, const uint8_t* P) {
    return {_mm256_inserti128_si256(V.v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), 0)};
}

[[gnu::always_inline]] inline Bytes Max(Bytes A, Bytes B) { return {_mm256_max_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Min(Bytes A, Bytes B) { return {_mm256_min_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes SubtractSaturated(Bytes A, Bytes B) { return {_mm256_subs_epu8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Equal(Bytes A, Bytes B) { return {_mm256_cmpeq_epi8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes And(Bytes A, Bytes B) { return {_mm256_and_si256(A.v, B.v)}; }
// The byte mask holds 32 bits, so all lanes set reads as -1 in a signed int. Only the top bit of
// each byte is looked at: Mask must come from a comparison, since a plain level of 128 would count
// as set.
[[gnu::always_inline]] inline bool AllSet(Bytes Mask) { return _mm256_movemask_epi8(Mask.v) == -1; }
// Stays at 16 bytes whatever the register width, so it works in a 16-byte register and reads
// nothing past P + 15.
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
    // Reads 32 bytes in all, from P and P + 16, and gives the lanes WidenLow and WidenHigh would
    // give for Load(P).
    Low = {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)))};
    High = {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16)))};
}
// The lane-wise pack interleaves the halves: the 8-byte quarters put back in order.
[[gnu::always_inline]] inline Bytes NarrowSaturated(Words Low, Words High) {
    // The pack leaves the quarters as Low 0-7, High 0-7, Low 8-15, High 8-15. Selector 0xD8 takes
    // quarters 0, 2, 1, 3, which puts all of Low before all of High and so undoes WidenLow and
    // WidenHigh.
    return {_mm256_permute4x64_epi64(_mm256_packus_epi16(Low.v, High.v), 0xD8)};
}
[[gnu::always_inline]] inline Words operator+(Words A, Words B) { return {_mm256_add_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words operator-(Words A, Words B) { return {_mm256_sub_epi16(A.v, B.v)}; }
[[gnu::always_inline]] inline Words MulLow(Words A, Words B) { return {_mm256_mullo_epi16(A.v, B.v)}; }
// Keeps floor(a b / 65536), so a small negative product gives -1 rather than 0: -1 x 1 becomes -1.
[[gnu::always_inline]] inline Words MulHighSigned(Words A, Words B) { return {_mm256_mulhi_epi16(A.v, B.v)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftLeft(Words V) { return {_mm256_slli_epi16(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Words ShiftRightArithmetic(Words V) { return {_mm256_srai_epi16(V.v, K)}; }
// Fills with zeros, treating the lane as unsigned: 0x8000 shifted by 15 is 1, where
// ShiftRightArithmetic gives -1.
template <int K>
[[gnu::always_inline]] inline Words ShiftRightLogical(Words V) { return {_mm256_srli_epi16(V.v, K)}; }
[[gnu::always_inline]] inline bool AllZero(Bytes A, Words B, Words C) {
    // One OR gathers the three registers, so a single test answers for all of them; testz returns
    // 1 exactly when no bit is left.
    const __m256i any = _mm256_or_si256(A.v, _mm256_or_si256(B.v, C.v));
    return _mm256_testz_si256(any, any);
}
[[gnu::always_inline]] inline Bytes Or(Bytes A, Bytes B) { return {_mm256_or_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes Xor(Bytes A, Bytes B) { return {_mm256_xor_si256(A.v, B.v)}; }
// The first operand is the one inverted (~A & B), so a mask of lanes to clear goes in A; swapping
// the operands changes the result.
[[gnu::always_inline]] inline Bytes AndNot(Bytes A, Bytes B) { return {_mm256_andnot_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes AddWrapping(Bytes A, Bytes B) { return {_mm256_add_epi8(A.v, B.v)}; }
// Lanes compare as signed bytes: a level of 200 reads as -56 and is not greater than 1. Levels
// that may reach 128 need their top bit flipped in both operands first.
[[gnu::always_inline]] inline Bytes GreaterSigned(Bytes A, Bytes B) { return {_mm256_cmpgt_epi8(A.v, B.v)}; }
[[gnu::always_inline]] inline Bytes SplatPixel(uint32_t Word) { return {_mm256_set1_epi32(static_cast<int32_t>(Word))}; }
[[gnu::always_inline]] inline Bytes EqualPixels(Bytes A, Bytes B) { return {_mm256_cmpeq_epi32(A.v, B.v)}; }
// Unlike LoadAligned in this target, this load really requires P on a 16-byte boundary and faults
// otherwise. Both halves receive the same 16 bytes.
[[gnu::always_inline]] inline Bytes Broadcast16(const uint8_t* P) {
    return {_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(P)))};
}
[[gnu::always_inline]] inline bool AnyNonZero(Bytes V) { return !_mm256_testz_si256(V.v, V.v); }
[[gnu::always_inline]] inline Words operator|(Words A, Words B) { return {_mm256_or_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Words AndNot(Words A, Words B) { return {_mm256_andnot_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Words Equal(Words A, Words B) { return {_mm256_cmpeq_epi16(A.v, B.v)}; }
// Lanes count as 0..65535: 40000 x 2 = 80000 gives 1, while MulHighSigned reads 40000 as -25536
// and gives -1.
[[gnu::always_inline]] inline Words MulHighUnsigned(Words A, Words B) { return {_mm256_mulhi_epu16(A.v, B.v)}; }

// Works inside each half, so this returns bytes 0-7 and 16-23, and UnpackHigh returns 8-15 and
// 24-31. Only PackSaturated restores that order; NarrowSaturated would swap the middle quarters.
// In exchange no lane crosses the halves.
[[gnu::always_inline]] inline Words UnpackLow(Bytes V) { return {_mm256_unpacklo_epi8(V.v, _mm256_setzero_si256())}; }
[[gnu::always_inline]] inline Words UnpackHigh(Bytes V) { return {_mm256_unpackhi_epi8(V.v, _mm256_setzero_si256())}; }
[[gnu::always_inline]] inline Bytes PackSaturated(Words Low, Words High) { return {_mm256_packus_epi16(Low.v, High.v)}; }
[[gnu::always_inline]] inline void Prefetch(const void* P) { _mm_prefetch(static_cast<const char*>(P), _MM_HINT_T0); }

// ---- the compositors' lanes: two groups of four pixels a register ----

struct Ints {
    static constexpr int32_t kLanes = 8;
    __m256i v;
    static Ints Filled(int32_t V) { return {_mm256_set1_epi32(V)}; }
};
struct Floats {
    static constexpr int32_t kLanes = 8;
    __m256 v;
    static Floats Filled(float V) { return {_mm256_set1_ps(V)}; }
};
// Arrays of group pointers passed to LoadGroups, LoadGroupLevels and StoreGroups must hold this
// many entries.
inline constexpr int32_t kGroupsPerRegister = 2;

[[gnu::always_inline]] inline Ints operator+(Ints A, Ints B) { return {_mm256_add_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints operator-(Ints A, Ints B) { return {_mm256_sub_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints operator&(Ints A, Ints B) { return {_mm256_and_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints operator|(Ints A, Ints B) { return {_mm256_or_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints AndNot(Ints A, Ints B) { return {_mm256_andnot_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints Equal(Ints A, Ints B) { return {_mm256_cmpeq_epi32(A.v, B.v)}; }
template <int K>
[[gnu::always_inline]] inline Ints ShiftLeft(Ints V) { return {_mm256_slli_epi32(V.v, K)}; }
template <int K>
[[gnu::always_inline]] inline Ints ShiftRightLogical(Ints V) { return {_mm256_srli_epi32(V.v, K)}; }
// Multiplies the 16-bit halves separately, with no carry into the upper one. With both upper
// halves zero, 255 x 255 gives 65025, but 300 x 255 = 76500 comes back as 10964.
[[gnu::always_inline]] inline Ints MulLow16(Ints A, Ints B) { return {_mm256_mullo_epi16(A.v, B.v)}; }
// The 32-bit product, exact in this range.
[[gnu::always_inline]] inline Ints MulWide(Ints A, Ints B) { return {_mm256_mullo_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline bool AllSet(Ints Mask) { return _mm256_movemask_epi8(Mask.v) == -1; }
[[gnu::always_inline]] inline Floats ToFloats(Ints V) { return {_mm256_cvtepi32_ps(V.v)}; }
// In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
// Not a number and values outside the 32-bit range become -2147483648.
[[gnu::always_inline]] inline Ints RoundToInts(Floats V) { return {_mm256_cvtps_epi32(V.v)}; }
[[gnu::always_inline]] inline Floats operator+(Floats A, Floats B) { return {_mm256_add_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Floats operator-(Floats A, Floats B) { return {_mm256_sub_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Floats operator*(Floats A, Floats B) { return {_mm256_mul_ps(A.v, B.v)}; }
// With floating-point exceptions masked, as they are by default, a zero divisor does not trap: its
// lane becomes an infinity or not a number. RoundToInts makes that -2147483648, which PackPixels
// limits to 0.
[[gnu::always_inline]] inline Floats operator/(Floats A, Floats B) { return {_mm256_div_ps(A.v, B.v)}; }
[[gnu::always_inline]] inline Ints AsInts(Bytes V) { return {V.v}; }
[[gnu::always_inline]] inline Bytes AsBytes(Ints V) { return {V.v}; }
template <int C>
[[gnu::always_inline]] inline Ints PixelByte(Bytes Px) {
    // The shift by 24 already clears the upper bits, so byte 3 needs no mask. For pixel
    // 0x80402010, byte 1 is 0x804020 & 0xFF = 0x20.
    if constexpr (C == 3)
        return {_mm256_srli_epi32(Px.v, 24)};
    else
        return {_mm256_and_si256(_mm256_srli_epi32(Px.v, 8 * C), _mm256_set1_epi32(0xFF))};
}
// The SSE2 packing in each half: eight pixels, group 0 in the low half.
[[gnu::always_inline]] inline Bytes PackPixels(const Ints (&Level)[3], Ints Alpha) {
    // Two saturating steps limit each lane: first to the signed 16-bit range, then to 0..255. So
    // 70000 passes through 32767 to 255, and -5 ends as 0. The low half now holds b0..b3 g0..g3
    // r0..r3 a0..a3, the high half the same for pixels 4 to 7.
    const __m256i v =
        _mm256_packus_epi16(_mm256_packs_epi32(Level[0].v, Level[1].v), _mm256_packs_epi32(Level[2].v, Alpha.v));
    // The byte shift moves r and a beside b and g within each half, giving b0 r0 b1 r1 ... g0 a0
    // g1 a1 ...; the second round then pairs these into b0 g0 r0 a0.
    const __m256i br = _mm256_unpacklo_epi8(v, _mm256_srli_si256(v, 8));
    return {_mm256_unpacklo_epi8(br, _mm256_srli_si256(br, 8))};
}
// The two groups are loaded separately, so they need be neither adjacent nor aligned.
[[gnu::always_inline]] inline Bytes LoadGroups(const uint8_t* const* Groups) {
    return {_mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Groups[0]))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(Groups[1])), 1)};
}
[[gnu::always_inline]] inline Ints LoadGroupLevels(const uint8_t* const* Groups) {
    int32_t a, b;
    std::memcpy(&a, Groups[0], 4);
    std::memcpy(&b, Groups[1], 4);
    // Joins the two 4-byte loads into eight consecutive bytes, then widens them: lanes 0-3 belong
    // to Groups[0] and lanes 4-7 to Groups[1], matching the pixel order of LoadGroups.
    return {_mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)))};
}
[[gnu::always_inline]] inline void StoreGroups(uint8_t* const* Groups, Bytes V, bool Stream) {
    const __m128i low = _mm256_castsi256_si128(V.v), high = _mm256_extracti128_si256(V.v, 1);
    // Each group goes out as its own 16-byte store because the two may lie apart. Streaming faults
    // unless each group is 16-byte aligned. Streamed stores are weakly ordered, so a store fence
    // must come before another thread reads the pixels.
    if (Stream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(Groups[0]), low);
        _mm_stream_si128(reinterpret_cast<__m128i*>(Groups[1]), high);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Groups[0]), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Groups[1]), high);
    }
}
[[gnu::always_inline]] inline bool AlphaBytesSet(Bytes Mask) {
    // The mask has four bits a pixel, and 0x8 picks the one of byte 3, the alpha; the colour
    // bytes' compare results are ignored.
    return (static_cast<uint32_t>(_mm256_movemask_epi8(Mask.v)) & 0x88888888u) == 0x88888888u;
}
// Writes 16 bytes only and drops group 1 of V, so a single remaining group can be stored without
// touching what follows it.
[[gnu::always_inline]] inline void StoreFirstGroup(uint8_t* Group, Bytes V, bool Stream) {
    if (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(Group), _mm256_castsi256_si128(V.v));
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Group), _mm256_castsi256_si128(V.v));
}
// Whole registers of contiguous pixels, streamed (P 16-byte aligned) in
// 16-byte halves, or stored.
[[gnu::always_inline]] inline void StorePixels(uint8_t* P, Bytes V, bool Stream) {
    if (Stream) {
        // A 32-byte streaming store would demand 32-byte alignment, and P is only promised to be
        // 16-byte aligned.
        _mm_stream_si128(reinterpret_cast<__m128i*>(P), _mm256_castsi256_si128(V.v));
        _mm_stream_si128(reinterpret_cast<__m128i*>(P + 16), _mm256_extracti128_si256(V.v, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V.v);
    }
}
// The extract instruction takes a constant index, hence the branch on H. H is 0 or 1; JoinGroups
// puts the two halves back together.
[[gnu::always_inline]] inline __m128i GroupOf(Bytes V, int H) {
    return H == 0 ? _mm256_castsi256_si128(V.v) : _mm256_extracti128_si256(V.v, 1);
}
[[gnu::always_inline]] inline Ints JoinGroups(const __m128i* Groups) {
    return {_mm256_inserti128_si256(_mm256_castsi128_si256(Groups[0]), Groups[1], 1)};
}
// The blend looks only at the top bit of each mask byte, while the SSE2 form merges bit by bit.
// The two agree only when each mask byte is 0 or 255. The intrinsic takes the unselected operand
// first.
[[gnu::always_inline]] inline Bytes Select(Bytes Mask, Bytes A, Bytes B) { return {_mm256_blendv_epi8(B.v, A.v, Mask.v)}; }

// ---- a pair of groups (eight pixels): one register of 32-bit lanes ----
struct PairLevels {
    // Lanes are 32 bits wide here but 16 in the SSE2 form, so shared kernels must keep values
    // within what 16-bit lanes hold.
    __m256i v;
    static PairLevels Filled(int32_t V) { return {_mm256_set1_epi32(V)}; }
};
inline constexpr int32_t kPairRegisters = 1;

[[gnu::always_inline]] inline PairLevels LoadPairLevels(const uint8_t* const* Groups) { return {LoadGroupLevels(Groups).v}; }
// Lanes below 65536 with one factor below 256: the 16-bit product is the whole one.
[[gnu::always_inline]] inline PairLevels MulLow(PairLevels A, PairLevels B) { return {_mm256_mullo_epi16(A.v, B.v)}; }
// Computes (x + (x >> 8) + 1) >> 8, exact for x up to 65025: 254 gives 255 >> 8 = 0, 255 gives 256
// >> 8 = 1, and 65025 gives 65280 >> 8 = 255.
[[gnu::always_inline]] inline PairLevels Div255(PairLevels X) {
    return {_mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(X.v, _mm256_srli_epi32(X.v, 8)), _mm256_set1_epi32(1)), 8)};
}
[[gnu::always_inline]] inline PairLevels Equal(PairLevels A, PairLevels B) { return {_mm256_cmpeq_epi32(A.v, B.v)}; }
[[gnu::always_inline]] inline PairLevels operator|(PairLevels A, PairLevels B) { return {_mm256_or_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline PairLevels AndNot(PairLevels A, PairLevels B) { return {_mm256_andnot_si256(A.v, B.v)}; }
[[gnu::always_inline]] inline bool AllSet(PairLevels Mask) { return _mm256_movemask_epi8(Mask.v) == -1; }
// Reads Px[0] alone, which already holds both groups; the SSE2 form reads two registers.
[[gnu::always_inline]] inline PairLevels PairAlpha(const Bytes* Px) { return {_mm256_srli_epi32(Px[0].v, 24)}; }
[[gnu::always_inline]] inline void Widen(PairLevels V, Ints* Out) { Out[0] = {V.v}; }
// Comparison lanes are already 32 bits of ones or zeros, so a copy is enough. Kernels must still
// call this for masks and not Widen, which in the SSE2 form fills the upper half with zeros.
[[gnu::always_inline]] inline void WidenMask(PairLevels V, Ints* Out) { Out[0] = {V.v}; }
// Keeps the product beyond 16 bits, which MulLow would lose: 65025 x 255 = 16581375.
[[gnu::always_inline]] inline void Products(PairLevels A, PairLevels B, Ints* Out) { Out[0] = {_mm256_mullo_epi32(A.v, B.v)}; }
// Nothing is limited here, whereas the SSE2 pack saturates at 32767; levels must stay below 32768
// for the same result.
[[gnu::always_inline]] inline PairLevels Narrow(const Ints* V) { return {V[0].v}; }
[[gnu::always_inline]] inline void PackPair(const Ints (&Level)[3][kPairRegisters], PairLevels Alpha, Bytes* Out) {
    // Drops the register index, as one register holds the whole pair, to give PackPixels its one
    // register per channel. Out receives a single register with group 0 in the low half.
    const Ints level[3] = {Level[0][0], Level[1][0], Level[2][0]};
    Out[0] = PackPixels(level, Ints{Alpha.v});
}

}  // namespace tessary::avx2
#endif  // TESSARY_HAVE_AVX2
