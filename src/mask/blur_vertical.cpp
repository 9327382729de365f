// Columns: one 16-bit state per byte column, stepped down the rows from Src
// and back up over Dest, 16 columns at a time and the rest one by one. The
// upward run always continues from the downward states.
#include "alloc.h"
#include "arithmetic.h"
#include "blur.h"
#include "blur_kernels.h"

namespace tessary {

// Handles 16 columns per turn, so Count must be a multiple of 16 and State 16-byte aligned; In and
// Out may have any alignment. Levels are loaded before Out is stored, which lets the upward run
// pass the same row as both.
void BlurColumnsSse2(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(Weight));
    const __m128i zero = _mm_setzero_si128();
    for (int32_t j = 0; j < Count; j += 16) {
        const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + j));
        __m128i* s = reinterpret_cast<__m128i*>(State + j);
        const __m128i lo = BlurStep8(_mm_load_si128(s), _mm_unpacklo_epi8(levels, zero), a);
        const __m128i hi = BlurStep8(_mm_load_si128(s + 1), _mm_unpackhi_epi8(levels, zero), a);
        _mm_store_si128(s, lo);
        _mm_store_si128(s + 1, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + j),
                         _mm_packus_epi16(_mm_srai_epi16(lo, 7), _mm_srai_epi16(hi, 7)));
    }
}

void BlurColumnsScalar(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight) {
    for (int32_t j = 0; j < Count; ++j) {
        // The state keeps its fraction bits from row to row; only the output drops them.
        State[j] = static_cast<int16_t>(BlurStep(State[j], In[j], Weight));
        Out[j] = static_cast<uint8_t>(State[j] >> 7);
    }
}

namespace {

// Splits a row between the grouped kernel and the one-by-one tail, moving all three pointers by
// the same amount so that each column keeps its own state.
void StepRow(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight) {
    const int32_t grouped = GroupedEnd(Count, kMaskGroup);
    if constexpr (kUseSse2Groups) BlurColumnsSse2(In, Out, State, grouped, Weight);
    else BlurColumnsScalar(In, Out, State, grouped, Weight);
    BlurColumnsScalar(In + grouped, Out + grouped, State + grouped, Count - grouped, Weight);
}

}  // namespace

VX_Status ExpBlurVertical(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                          int32_t Stride, int32_t Radius) {
    int32_t ch = 0;
    if (VX_Status s = CheckBlurArguments(Src, Dest, Width, Height, Stride, Radius, &ch)) return s;
    const int32_t a = BlurWeight(Radius);
    // Channels are filtered as separate byte columns: 10 pixels of three channels need 30 states.
    const int32_t columns = ch * Width;
    Scratch<int16_t> state = AllocScratch<int16_t>(columns);
    if (!state) return VX_STATUS_OUT_OF_MEMORY;

    // Seeds each column with its top level times 128, at most 32640, so the first step starts from
    // the row's own level.
    for (int32_t j = 0; j < columns; ++j) state[j] = static_cast<int16_t>(Src[j] * 128);
    for (int32_t y = 0; y < Height; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * Stride;
        StepRow(Src + row, Dest + row, state.get(), columns, a);
    }
    // Runs only once the downward pass has filled Dest, because it reads those results and
    // overwrites them. The states are not reseeded, so the bottom row is stepped a second time
    // from where the first pass left it.
    for (int32_t y = Height - 1; y >= 0; --y) {
        uint8_t* row = Dest + static_cast<ptrdiff_t>(y) * Stride;
        StepRow(row, row, state.get(), columns, a);
    }
    return VX_STATUS_OK;
}

}  // namespace tessary
