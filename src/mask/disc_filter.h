// The one algorithm behind dilation and erosion: a running extreme over a
// digital disc, carried as a window of column extremes from row to row.
// MaxLevel / MinLevel pick the extreme, the neutral level that stands for
// everything outside the image and the saturated level no Pick can move.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"
#include "tessary.h"

namespace tessary {

struct MaxLevel {
    static constexpr bool kMaximum = true;
    static constexpr uint8_t kNeutral = 0;
    static constexpr uint8_t kSaturated = 255;
    static uint8_t Pick(uint8_t A, uint8_t B) { return A > B ? A : B; }
};

struct MinLevel {
    static constexpr bool kMaximum = false;
    static constexpr uint8_t kNeutral = 255;
    static constexpr uint8_t kSaturated = 0;
    static uint8_t Pick(uint8_t A, uint8_t B) { return A < B ? A : B; }
};

// Entry point shared by DilateMask and ErodeMask.
template <typename Op>
VX_Status FilterDisc(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius);

// Window is the column window of one output row: Down + 1 rows Pitch bytes
// apart, row j holding each column's extreme over the padded rows y - j ..
// y + j. The grouped kernels rely on that: a window row never holds a less
// extreme level than the row above it, so they skip columns whose answer is
// already settled (all neutral where it matters, or saturated). The plain
// statement of the columns after the last whole group takes every tap.
//
// The taps of one output row. Offsets[k] (k = 0 .. 2 Across, by column) is
// tap k's window row times Pitch plus k, reaching no lower than row Down
// (Widest is Down times Pitch). The grouped forms also take Leading, the
// columns of the first taps (they look every way, so a saturated block is
// seen soon), and for each run of kTapSpan columns from column 0 SpanRows,
// the deepest window row among its taps times Pitch, and RunLeading, a bit
// for each of its columns that is a leading tap.
inline constexpr int32_t kTapSpan = 16;
// Windows at least this tall keep count of their neutral first rows (the
// looks for them mispredict too often to pay on shorter ones).
inline constexpr int32_t kClearFromRadius = 64;
// Discs at least this wide narrow their taps to the levels in reach; narrower
// ones take them all (the looks would cost about as much as the taps).
inline constexpr int32_t kNarrowFromAcross = 64;
struct DiscTaps {
    const ptrdiff_t* Offsets;
    const ptrdiff_t* SpanRows;
    const ptrdiff_t* RunLeading;
    const ptrdiff_t* Leading;
    // Every offset, the leading taps' first (taken in this order, with no
    // looks at the levels in reach, by discs narrower than kNarrowFromAcross).
    const ptrdiff_t* Ordered;
    int32_t LeadingCount;
    int32_t Across, Down;
    ptrdiff_t Widest;
};
// Runs of kTapSpan columns in 2 Across + 1 taps.
inline int64_t TapSpans(int64_t Across) { return (2 * Across + kTapSpan) / kTapSpan; }
// SpanRows and RunLeading (TapSpans(Across) entries each) from Offsets and
// the leading taps.
void FillTapRuns(const ptrdiff_t* Offsets, int32_t Across, ptrdiff_t Pitch, const ptrdiff_t* Leading,
                 int32_t LeadingCount, ptrdiff_t* SpanRows, ptrdiff_t* RunLeading);

// Output row: Out[x] = extreme over k <= 2 Across of Window[Offsets[k] + x].
// A window row never holds a less extreme level than the row above it, so
// where a block's columns of a deeper row are neutral the taps reading
// above them see only neutral levels: the grouped kernels pass over the taps
// that meet no level other than neutral in the last window row and then, a
// run at a time, in their run's deepest row; they read the last window row
// up to column Count + 2 Across rounded up to a whole group of 16.
//
// The pair: Out[x] = the dilation's output minus the erosion's, from the
// dilation's window Dilating and the erosion's Eroding (one pitch, one tap
// table), with the same reads as the single outputs.
//
// Window step: the window moved down one row: for j = Radius .. 1, row j
// becomes the extreme of row j - 1 and the padded rows j - 1 and j below the
// current one (Below is the padded row right under it); then row 0 becomes
// Below. Window and padded rows are Pitch bytes apart; the grouped kernels
// want Window and Below on 16-byte boundaries and Pitch a whole number of
// groups of 16, and keep in Clear (Count / 16 entries, all 0 for the first
// step, kept from step to step of one window) what they have learned of the
// window's neutral rows; Clear is only read for windows of at least
// kClearFromRadius rows and may be null for shorter ones.
//
// The grouped kernels of one form, on whole groups of 16 columns (the
// kernels are one source compiled per target: mask/disc_kernels.h).
// Each returns the columns it took, a whole number of its target's groups;
// a wider target leaves a last 16 columns to Rest (the SSE2 kernels), so the
// groups and their tails are the same in every form.
struct DiscKernels {
    using OutputFn = int32_t (*)(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, uint8_t* Out,
                                 int32_t Count);
    using PairFn = int32_t (*)(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch, const DiscTaps& Taps,
                               uint8_t* Out, int32_t Count);
    using StepFn = int32_t (*)(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count,
                               ptrdiff_t* Clear);
    OutputFn Dilate, Erode;
    PairFn DilateMinusErode;
    StepFn StepDilate, StepErode;
    const DiscKernels* Rest;
    template <typename Op>
    OutputFn Output() const {
        return Op::kMaximum ? Dilate : Erode;
    }
    template <typename Op>
    StepFn Step() const {
        return Op::kMaximum ? StepDilate : StepErode;
    }
};
// The kernels of a form the processor runs, over all Count columns.
const DiscKernels& DiscKernelsFor(GroupForm Form);
template <typename Op>
void DiscOutputGroups(const DiscKernels& K, const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, uint8_t* Out,
                      int32_t Count) {
    for (const DiscKernels* k = &K; k && Count > 0; k = k->Rest) {
        const int32_t done = k->Output<Op>()(Window, Pitch, Taps, Out, Count);
        Window += done, Out += done, Count -= done;
    }
}
inline void DiscPairOutputGroups(const DiscKernels& K, const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch,
                                 const DiscTaps& Taps, uint8_t* Out, int32_t Count) {
    for (const DiscKernels* k = &K; k && Count > 0; k = k->Rest) {
        const int32_t done = k->DilateMinusErode(Dilating, Eroding, Pitch, Taps, Out, Count);
        Dilating += done, Eroding += done, Out += done, Count -= done;
    }
}
template <typename Op>
void DiscWindowStepGroups(const DiscKernels& K, uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius,
                          int32_t Count, ptrdiff_t* Clear) {
    for (const DiscKernels* k = &K; k && Count > 0; k = k->Rest) {
        const int32_t done = k->Step<Op>()(Window, Below, Pitch, Radius, Count, Clear);
        Window += done, Below += done, Count -= done;
        if (Clear) Clear += done / 16;
    }
}
namespace scalar {
extern const DiscKernels kDiscKernels;
}  // namespace scalar
#if TESSARY_HAVE_SSE2
namespace sse2 {
extern const DiscKernels kDiscKernels;
}  // namespace sse2
#endif
#if TESSARY_HAVE_AVX2
namespace avx2 {
extern const DiscKernels kDiscKernels;
}  // namespace avx2
#endif

// The plain statement of an output row, every tap of every column: the
// columns after the last whole group (any Count).
template <typename Op>
void DiscOutputScalar(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, uint8_t* Out, int32_t Count);
// The same of the pair, the erosion through Eroded (Count levels).
void DiscPairOutputScalar(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch, const DiscTaps& Taps,
                          uint8_t* Out, uint8_t* Eroded, int32_t Count);

}  // namespace tessary
