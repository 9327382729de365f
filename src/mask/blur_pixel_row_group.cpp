// Four rows of three- or four-channel pixels filtered together: lane
// 4 x row + channel of each 16-lane column holds one line (for three
// channels the fourth lane of each row idles at 0).
#include <cstring>

#include "blur_kernels.h"

namespace tessary {
namespace {

// Widens four rows into columns of 16 lanes, so pixel 2, row 1, channel 2 lands at 2 * 16 + 4 + 2
// = 38.
void GatherPixelRows(const uint8_t* Src, int32_t Width, ptrdiff_t Stride, int32_t Channels,
                     int16_t* Scratch) {
    // Both kernels step all 16 lanes, so with three channels the lanes the loops skip need a
    // defined value; the caller reuses the scratch, which would otherwise hold earlier results.
    std::memset(Scratch, 0, static_cast<std::size_t>(Width) * 16 * sizeof(int16_t));
    for (ptrdiff_t x = 0; x < Width; ++x)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < Channels; ++c)
                Scratch[x * 16 + r * 4 + c] = Src[r * Stride + x * Channels + c];
}

// Writes back only the lanes that stand for real channels, so the idle lane never reaches Dest.
void ScatterPixelRows(const int16_t* Scratch, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                      int32_t Channels) {
    for (ptrdiff_t x = 0; x < Width; ++x)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < Channels; ++c)
                Dest[r * Stride + x * Channels + c] = static_cast<uint8_t>(Scratch[x * 16 + r * 4 + c]);
}

}  // namespace

// Both passes run in place in Scratch, which must be 16-byte aligned and hold 16 values per pixel
// column. Dest is written only after every source level has been gathered, so it may be the same
// image as Src. Width must be at least 1, since the first and last columns seed the passes.
void BlurPixelRowGroupSse2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                           int32_t Channels, int16_t* Scratch, int32_t Weight) {
    GatherPixelRows(Src, Width, Stride, Channels, Scratch);
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(Weight));
    auto at = [&](ptrdiff_t x, int half) { return reinterpret_cast<__m128i*>(Scratch + x * 16 + half * 8); };
    // Seeds each lane with its first level times 128; 255 becomes 32640, which still fits a signed
    // 16-bit lane.
    __m128i lo = _mm_slli_epi16(_mm_load_si128(at(0, 0)), 7);
    __m128i hi = _mm_slli_epi16(_mm_load_si128(at(0, 1)), 7);
    for (ptrdiff_t x = 0; x < Width; ++x) {
        lo = BlurStep8(lo, _mm_load_si128(at(x, 0)), a);
        hi = BlurStep8(hi, _mm_load_si128(at(x, 1)), a);
        // Only the whole level is stored; lo and hi keep their fraction bits for the next column.
        _mm_store_si128(at(x, 0), _mm_srai_epi16(lo, 7));
        _mm_store_si128(at(x, 1), _mm_srai_epi16(hi, 7));
    }
    // Reloads the stored last column, so the backward pass starts without the forward fraction.
    lo = _mm_slli_epi16(_mm_load_si128(at(Width - 1, 0)), 7);
    hi = _mm_slli_epi16(_mm_load_si128(at(Width - 1, 1)), 7);
    for (ptrdiff_t x = Width - 1; x >= 0; --x) {
        lo = BlurStep8(lo, _mm_load_si128(at(x, 0)), a);
        hi = BlurStep8(hi, _mm_load_si128(at(x, 1)), a);
        _mm_store_si128(at(x, 0), _mm_srai_epi16(lo, 7));
        _mm_store_si128(at(x, 1), _mm_srai_epi16(hi, 7));
    }
    ScatterPixelRows(Scratch, Dest, Width, Stride, Channels);
}

// Same passes with one 32-bit state per lane, stepped by BlurStep instead of eight lanes at once.
void BlurPixelRowGroupScalar(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                             int32_t Channels, int16_t* Scratch, int32_t Weight) {
    GatherPixelRows(Src, Width, Stride, Channels, Scratch);
    int32_t s[16];
    for (int l = 0; l < 16; ++l) s[l] = Scratch[l] * 128;
    for (ptrdiff_t x = 0; x < Width; ++x)
        for (int l = 0; l < 16; ++l) {
            s[l] = BlurStep(s[l], Scratch[x * 16 + l], Weight);
            Scratch[x * 16 + l] = static_cast<int16_t>(s[l] >> 7);
        }
    // Must follow the forward loop, whose last column it reads.
    for (int l = 0; l < 16; ++l) s[l] = Scratch[(Width - 1) * 16 + l] * 128;
    for (ptrdiff_t x = Width - 1; x >= 0; --x)
        for (int l = 0; l < 16; ++l) {
            s[l] = BlurStep(s[l], Scratch[x * 16 + l], Weight);
            Scratch[x * 16 + l] = static_cast<int16_t>(s[l] >> 7);
        }
    ScatterPixelRows(Scratch, Dest, Width, Stride, Channels);
}

}  // namespace tessary
