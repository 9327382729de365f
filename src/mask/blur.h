// Recursive (exponential) blur of 8-bit planes of 1, 3 or 4 interleaved
// channels: each row forward and backward, then each column down and up, in
// 7-bit fixed point. Cost per sample does not depend on Radius. Every form
// of the grouped kernels gives identical bytes: the column step is one
// source compiled per target (blur_kernels.h); the row groups have an SSE2
// form, a plain scalar statement of the same 16-bit lane arithmetic and, for
// single-channel rows, an AVX2 form that takes two groups side by side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parallel.h"
#include "sse2.h"
#include "tessary.h"

namespace tessary {

// Horizontal pass, then the vertical pass on Dest in place. Src may equal Dest.
VX_Status ExpBlur(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                  int32_t Stride, int32_t Radius);
// Rows only: Src -> Dest.
VX_Status ExpBlurHorizontal(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride, int32_t Radius);
// Columns only: downward from Src, upward over Dest.
VX_Status ExpBlurVertical(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                          int32_t Stride, int32_t Radius);
// The same in a given form (one the processor runs); the ones above take
// RunGroupForm's. The AVX2 form runs single-channel rows 32 at a time (two
// 16-row groups); pixel rows stay on SSE2.
//
// Par spreads the rows (bands of kBlurRowSplit rows, so every group keeps
// its rows) or the byte columns (ranges of kBlurColumnSplit, each with its
// own states) over threads; the bytes are the same for every split. Src may
// equal Dest, other overlaps are not allowed. Scratch: the row pass one row
// block per thread, the column pass one state per byte column.
VX_Status ExpBlurHorizontalIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                              int32_t Stride, int32_t Radius, const Parallel& Par = Serial());
VX_Status ExpBlurVerticalIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride, int32_t Radius, const Parallel& Par = Serial());
// Rows a band of the threaded row pass starts on a multiple of (two 16-row
// groups, the wide form's pair), and the fewest rows worth splitting.
inline constexpr int32_t kBlurRowSplit = 32;
inline constexpr int32_t kBlurSplitRows = 2 * kBlurRowSplit;
// Byte columns a range of the threaded column pass starts on a multiple of:
// whole wide groups, and the states of two ranges never share a cache line.
inline constexpr int32_t kBlurColumnSplit = 64;

// The row pass of a single-channel plane in place on rows First .. End - 1
// alone (First a multiple of kBlurRowSplit, End one too or Height), so a
// step that makes rows can blur each band as soon as it is made: the bytes
// of those rows are ExpBlurHorizontalIn's. Scratch holds
// BlurRowScratch(Form, Width, Height) values.
int64_t BlurRowScratch(GroupForm Form, int32_t Width, int32_t Height);
void BlurPlaneRows(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, int32_t Stride, int32_t Radius,
                   int32_t First, int32_t End, int16_t* Scratch);

// ---- a single-channel plane in place, on the caller's scratch ----

// Scratch of BlurPlaneInPlace for rows of up to Width samples: the row block
// (16-bit values, 16-byte aligned) and the column states (Width of them,
// 16-byte aligned).
int64_t BlurPlaneRowScratch(int32_t Width);
inline int64_t BlurPlaneStateScratch(int32_t Width) { return Width; }

#if TESSARY_HAVE_SSE2
// Asks for the Bytes bytes at Row, a cache line at a time.
inline void PrefetchRow(const uint8_t* Row, int32_t Bytes) {
    for (int32_t x = 0; x < Bytes; x += 64) _mm_prefetch(reinterpret_cast<const char*>(Row + x), _MM_HINT_T0);
}
#endif
// How many rows ahead a walk up the rows prefetches.
inline constexpr int32_t kUpAhead = 4;

// ExpBlur of a single-channel plane in place in steps, so that a caller can
// make the plane's rows just before the row pass takes them and use them as
// soon as the upward run leaves them: bands of rows from the top (the rows
// the row pass takes together), each through the row pass and at once down
// the columns; then the upward steps row by row from the bottom. Rows Stride
// bytes apart (Stride >= Width; bytes beyond Width are not touched); Width,
// Height and Radius at least 1; nothing can fail. The bytes are ExpBlur's.
class PlaneBlur {
public:
    PlaneBlur(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, ptrdiff_t Stride, int32_t Radius,
              int16_t* RowScratch, int16_t* State);
    // The end of the band that starts at row Y (a band's end or 0).
    int32_t BandEnd(int32_t Y) const;
    // The band [Y, BandEnd(Y)), the bands taken in order from row 0.
    void RowsAndDown(int32_t Y);
    // The upward step of row Y, after every band, from Height - 1 down to 0.
    void Up(int32_t Y);
    // The same from column X on only, prefetching no rows ahead; a caller that
    // steps columns 0 .. X - 1 itself takes States() and StepWeight().
    void UpFrom(int32_t Y, int32_t X);
    int16_t* States() const { return State_; }
    int32_t StepWeight() const { return Weight_; }

private:
    uint8_t* Row(int32_t Y) const { return Plane_ + static_cast<ptrdiff_t>(Y) * Stride_; }
    GroupForm Form_;
    uint8_t* Plane_;
    int32_t Width_, Height_;
    ptrdiff_t Stride_;
    int32_t Weight_, Grouped_, Paired_;
    int16_t* RowScratch_;
    int16_t* State_;
};

// PlaneBlur from the first band to the last upward step.
void BlurPlaneInPlace(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, ptrdiff_t Stride,
                      int32_t Radius, int16_t* RowScratch, int16_t* State);

// ---- the grouped kernels and their shared steps ----

// Share of the distance to the new input the state moves per step, in units
// of 1/65536; 32767 at most so the 16-bit lanes hold the product's high half.
int32_t BlurWeight(int32_t Radius);

// Entry checks shared by both passes: pointers (3), sizes and Radius (1), the
// channel count 1, 3 or 4 (5). On success *Channels holds it.
VX_Status CheckBlurArguments(const uint8_t* Src, const uint8_t* Dest, int32_t Width, int32_t Height,
                             int32_t Stride, int32_t Radius, int32_t* Channels);

// One step of the filter: the state (7 fractional bits) moves by
// floor(d x a / 65536) towards Level x 128.
inline int32_t BlurStep(int32_t State, int32_t Level, int32_t Weight) {
    const int32_t d = Level * 128 - State;
    return State + ((d * Weight) >> 16);
}

#if TESSARY_HAVE_SSE2
// The same on eight 16-bit lanes: mulhi is exactly the floored product.
inline __m128i BlurStep8(__m128i State, __m128i Level, __m128i Weight) {
    const __m128i d = _mm_sub_epi16(_mm_slli_epi16(Level, 7), State);
    return _mm_add_epi16(State, _mm_mulhi_epi16(d, Weight));
}
#endif  // TESSARY_HAVE_SSE2

// One line of N samples Step bytes apart, forward then backward. The backward
// run restarts from the last forward result or continues from the forward
// state. Forward holds N 16-bit results.
void BlurLine(const uint8_t* In, uint8_t* Out, int32_t N, ptrdiff_t Step, int32_t Weight,
              bool Restart, int16_t* Forward);

// Sixteen single-channel rows of Width bytes, Stride apart; the backward runs
// restart. Scratch holds 16 x Width 16-bit values, 16-byte aligned.
#if TESSARY_HAVE_SSE2
void BlurRowGroupSse2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                      int16_t* Scratch, int32_t Weight);
#endif
void BlurRowGroupScalar(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                        int16_t* Scratch, int32_t Weight);
// Two such groups, the second 16 rows below the first, side by side; only
// where the processor runs AVX2. Scratch holds BlurPairScratch(Width) 16-bit
// values: the forward levels as bytes (32 x Width of them; a stretch of 16
// columns that the forward walk found still keeps one column or none), then two tiles of
// kBlurPairTileBytes each (64 columns of the 32 rows), then a byte for each
// 16 columns (what the forward walk found in them).
inline constexpr int32_t kBlurPairTileBytes = 32 * 64;
inline int64_t BlurPairScratch(int32_t Width) {
    return int64_t{16} * Width + kBlurPairTileBytes + (static_cast<int64_t>(Width) / 16 + 2) / 2;
}
#if TESSARY_HAVE_AVX2
namespace avx2 {
void BlurRowGroupPairAvx2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                          int16_t* Scratch, int32_t Weight);
}  // namespace avx2
#endif

// Four rows of Width pixels of Channels (3 or 4) bytes; the backward runs
// restart. Scratch as above.
#if TESSARY_HAVE_SSE2
void BlurPixelRowGroupSse2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                           int32_t Channels, int16_t* Scratch, int32_t Weight);
#endif
void BlurPixelRowGroupScalar(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                             int32_t Channels, int16_t* Scratch, int32_t Weight);

// One step of Count byte columns: State[j] steps with In[j], Out[j] gets its
// level. In may equal Out. The plain statement, for the columns after the
// last group.
void BlurColumnsScalar(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight);
// The grouped column step of one form (one source compiled per target:
// mask/blur_kernels.h): returns the columns it stepped, a whole number of
// its target's groups; a wider target leaves a last 16 columns to Rest.
struct BlurKernels {
    int32_t (*StepColumns)(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight);
    const BlurKernels* Rest;
};
// The kernels of a form the processor runs.
const BlurKernels& BlurKernelsFor(GroupForm Form);
namespace scalar {
extern const BlurKernels kBlurKernels;
}  // namespace scalar
#if TESSARY_HAVE_SSE2
namespace sse2 {
extern const BlurKernels kBlurKernels;
}  // namespace sse2
#endif
#if TESSARY_HAVE_AVX2
namespace avx2 {
extern const BlurKernels kBlurKernels;
}  // namespace avx2
#endif
// The columns in the given form: the whole groups of 16, then the rest one by one.
void BlurColumns(GroupForm Form, const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight);

}  // namespace tessary
