// Sixteen single-channel rows filtered together: the rows are turned into
// columns of 16 lanes (two vectors of eight 16-bit states), stepped forward
// along the row, then backward, and turned back into rows.
#include "arithmetic.h"
#include "blur_kernels.h"

namespace tessary {
namespace {

// 16 x 16 byte transpose: four rounds of interleaving vector i with i + 8
// rotate the (vector, byte) index bits by one place each; four give the swap.
inline void Transpose16x16(__m128i v[16]) {
    // Each round rotates the combined index left by one bit: byte 3 of vector 1 goes 0x13, 0x26,
    // 0x4C, 0x98, 0x31, ending as byte 1 of vector 3.
    for (int round = 0; round < 4; ++round) {
        // A separate array is needed because writing n[2 * i] straight into v would overwrite
        // vectors that later turns still read.
        __m128i n[16];
        for (int i = 0; i < 8; ++i) {
            n[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            n[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
        for (int i = 0; i < 16; ++i) v[i] = n[i];
    }
}

}  // namespace

// Runs the whole forward pass into Scratch before writing any of Dest, so both may be the same
// image. Scratch holds 16 values per column and must be 16-byte aligned for the aligned loads and
// stores.
void BlurRowGroupSse2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                      int16_t* Scratch, int32_t Weight) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(Weight));
    const __m128i zero = _mm_setzero_si128();
    // The block loops rely on this being a multiple of 16 no larger than Width. With Width 37 and
    // a value of 32, columns 32 to 36 go one at a time.
    const int32_t full = GroupedEnd(Width, kMaskGroup);
    alignas(16) uint8_t column[16];

    for (int r = 0; r < 16; ++r) column[r] = Src[r * Stride];
    __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(column));
    // Interleaving with zero widens the bytes to 16 bits, and the shift by 7 makes them states:
    // level 200 becomes 25600.
    __m128i lo = _mm_slli_epi16(_mm_unpacklo_epi8(first, zero), 7);
    __m128i hi = _mm_slli_epi16(_mm_unpackhi_epi8(first, zero), 7);

    // Takes one column of 16 rows and advances lo and hi, so calls must come in rising column
    // order.
    auto forward = [&](__m128i levels, int16_t* f) {
        lo = BlurStep8(lo, _mm_unpacklo_epi8(levels, zero), a);
        hi = BlurStep8(hi, _mm_unpackhi_epi8(levels, zero), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(f), _mm_srai_epi16(lo, 7));
        _mm_store_si128(reinterpret_cast<__m128i*>(f + 8), _mm_srai_epi16(hi, 7));
    };
    for (ptrdiff_t x0 = 0; x0 < full; x0 += 16) {
        __m128i v[16];
        for (int r = 0; r < 16; ++r)
            v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + r * Stride + x0));
        // After the transpose v[i] holds column x0 + i, one byte per row, as forward expects.
        Transpose16x16(v);
        for (int i = 0; i < 16; ++i) forward(v[i], Scratch + (x0 + i) * 16);
    }
    // Gathers the leftover columns byte by byte, as a 16-byte load here would run past the row's
    // width.
    for (ptrdiff_t x = full; x < Width; ++x) {
        for (int r = 0; r < 16; ++r) column[r] = Src[r * Stride + x];
        forward(_mm_load_si128(reinterpret_cast<const __m128i*>(column)), Scratch + x * 16);
    }

    // Backward, restarting from the last forward result.
    const int16_t* last = Scratch + (Width - 1) * 16;
    lo = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(last)), 7);
    hi = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(last + 8)), 7);
    // Mirror of forward: it must be called in falling column order, and packs the 16 states back
    // into bytes.
    auto backward = [&](const int16_t* f) {
        lo = BlurStep8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(f)), a);
        hi = BlurStep8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(f + 8)), a);
        return _mm_packus_epi16(_mm_srai_epi16(lo, 7), _mm_srai_epi16(hi, 7));
    };
    // The leftover columns come first here because the backward pass starts at the right edge.
    for (ptrdiff_t x = Width - 1; x >= full; --x) {
        _mm_store_si128(reinterpret_cast<__m128i*>(column), backward(Scratch + x * 16));
        for (int r = 0; r < 16; ++r) Dest[r * Stride + x] = column[r];
    }
    // With fewer than 16 columns full is 0, x0 starts at -16 and the loop is skipped.
    for (ptrdiff_t x0 = full - 16; x0 >= 0; x0 -= 16) {
        __m128i v[16];
        for (int i = 15; i >= 0; --i) v[i] = backward(Scratch + (x0 + i) * 16);
        Transpose16x16(v);
        for (int r = 0; r < 16; ++r)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + r * Stride + x0), v[r]);
    }
}

// Keeps the SSE2 layout and restart, but goes column by column without a transpose.
void BlurRowGroupScalar(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                        int16_t* Scratch, int32_t Weight) {
    int32_t s[16];
    for (int r = 0; r < 16; ++r) s[r] = Src[r * Stride] * 128;
    for (ptrdiff_t x = 0; x < Width; ++x) {
        for (int r = 0; r < 16; ++r) {
            s[r] = BlurStep(s[r], Src[r * Stride + x], Weight);
            Scratch[x * 16 + r] = static_cast<int16_t>(s[r] >> 7);
        }
    }
    for (int r = 0; r < 16; ++r) s[r] = Scratch[(Width - 1) * 16 + r] * 128;
    for (ptrdiff_t x = Width - 1; x >= 0; --x) {
        for (int r = 0; r < 16; ++r) {
            s[r] = BlurStep(s[r], Scratch[x * 16 + r], Weight);
            Dest[r * Stride + x] = static_cast<uint8_t>(s[r] >> 7);
        }
    }
}

}  // namespace tessary
