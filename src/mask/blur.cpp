// The recursive blur: the weight and the entry checks, the two passes (rows,
// then columns) and their grouped kernels, each SSE2 form beside its scalar
// statement of the same 16-bit lane arithmetic.
#include "mask/blur.h"

#include <cstring>

#include "alloc.h"
#include "arithmetic.h"
#include "fmath.h"
#include "mask/slot_scratch.h"
#include "status.h"

namespace tessary {

// The row pass fills Dest from Src, then the column pass works on Dest in place, so the columns
// see samples already blurred along the rows. A failed check in the first pass returns before Dest
// is written. The second pass allocates its own states, so if that allocation fails Dest already
// holds the row-blurred image.
VX_Status ExpBlur(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                  int32_t Radius) {
    if (VX_Status s = ExpBlurHorizontal(Src, Dest, Width, Height, Stride, Radius)) return s;
    return ExpBlurVertical(Dest, Dest, Width, Height, Stride, Radius);
}


// The weight is (1 - e^q) x 65536 with q = -2.3 / (Radius + 1), so a larger Radius gives a smaller
// weight and a state that follows its input more slowly. Radius 3 gives q = -0.575 and about
// 28660; Radius 1 gives about 44785, which the cap turns into 32767.
int32_t BlurWeight(int32_t Radius) {
    const float q = static_cast<float>(-2.3 / (static_cast<double>(Radius) + 1.0));
    const float e = ExpF(q);
    int32_t a = static_cast<int32_t>((1.0f - e) * 65536.0f);
    // The SIMD kernels hold the weight in signed 16-bit lanes, where 44785 would read as -20751
    // and push the state away from its input.
    if (a > 32768) a = 32767;
    return a;
}

VX_Status CheckBlurArguments(const uint8_t* Src, const uint8_t* Dest, int32_t Width, int32_t Height,
                             int32_t Stride, int32_t Radius, int32_t* Channels) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    // Sizes come before the channel count because ChannelCount divides by Width.
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    if (Radius < 1) return VX_STATUS_INVALID_PARAMETER;
    // The quotient is truncated: Width 10 with Stride 32 counts as 3 channels with two spare bytes
    // a row, while Stride 20 gives 2 and is refused. A negative Stride of at least Width in
    // magnitude gives a negative count and is refused too.
    const int32_t ch = ChannelCount(Stride, Width);
    if (ch != 1 && ch != 3 && ch != 4) return VX_STATUS_UNSUPPORTED_CHANNELS;
    *Channels = ch;
    return VX_STATUS_OK;
}

// The forward run reads the whole line into Forward before the backward run writes a sample, so In
// may equal Out. N must be at least 1, since In[0] and Forward[N - 1] are read unconditionally.
void BlurLine(const uint8_t* In, uint8_t* Out, int32_t N, ptrdiff_t Step, int32_t Weight,
              bool Restart, int16_t* Forward) {
    // Starting on the first sample makes the first step move by 0, so a line does not fade in from
    // black.
    int32_t s = In[0] * 128;
    for (int32_t k = 0; k < N; ++k) {
        // The floored move treats rises and falls differently. With weight 32767 a distance of 2
        // gives 65534 >> 16 = 0, so a state climbing from 0 towards 255 stops at 32638, level 254,
        // while a falling state still moves by -1 and reaches its target. Any other rounding here
        // would part from the lane arithmetic of the kernels.
        s = BlurStep(s, In[k * Step], Weight);
        Forward[k] = static_cast<int16_t>(s >> 7);
    }
    // Restarting drops the 7 fractional bits: a state of 16319 has level 127 and restarts at 127 x
    // 128 = 16256, while a continued run goes on from 16319. The two choices can therefore give
    // different bytes.
    if (Restart) s = Forward[N - 1] * 128;
    for (int32_t k = N - 1; k >= 0; --k) {
        s = BlurStep(s, Forward[k], Weight);
        Out[k * Step] = static_cast<uint8_t>(s >> 7);
    }
}

// Rows: single-channel rows 16 at a time and pixel rows 4 at a time, with
// the backward run restarting from the last forward result; the rows after
// the last complete group one at a time, where single-channel rows continue
// from the forward state and pixel rows restart.

VX_Status ExpBlurHorizontal(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride, int32_t Radius) {
    return ExpBlurHorizontalIn(RunGroupForm(), Src, Dest, Width, Height, Stride, Radius);
}

namespace {

// Rows Y0 .. Y1 - 1 of the row pass, Y0 a multiple of kBlurRowSplit: pairs
// of single-channel groups below Paired, groups below Grouped, single rows
// after; which kernel takes a row depends on the row alone, never on the
// range, so any split gives the one-range bytes.
void BlurRowRange(GroupForm Form, int32_t Channels, const uint8_t* Src, uint8_t* Dest, int32_t Width,
                  int32_t Stride, int32_t Weight, int32_t Grouped, int32_t Paired, int32_t Y0, int32_t Y1,
                  int16_t* Scratch) {
    const int32_t groupRows = Channels == 1 ? kBlurRowGroup : kPixelGroup;
    int32_t y = Y0;
#if TESSARY_HAVE_AVX2
    for (; y < Paired && y < Y1; y += 32) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * Stride;
        avx2::BlurRowGroupPairAvx2(Src + row, Dest + row, Width, Stride, Scratch, Weight);
    }
#else
    static_cast<void>(Paired);
#endif
    for (; y < Grouped && y < Y1; y += groupRows) {
        const uint8_t* in = Src + static_cast<ptrdiff_t>(y) * Stride;
        uint8_t* out = Dest + static_cast<ptrdiff_t>(y) * Stride;
#if TESSARY_HAVE_SSE2
        if (Form != GroupForm::Scalar) {
            if (Channels == 1)
                BlurRowGroupSse2(in, out, Width, Stride, Scratch, Weight);
            else
                BlurPixelRowGroupSse2(in, out, Width, Stride, Channels, Scratch, Weight);
            continue;
        }
#endif
        if (Channels == 1)
            BlurRowGroupScalar(in, out, Width, Stride, Scratch, Weight);
        else
            BlurPixelRowGroupScalar(in, out, Width, Stride, Channels, Scratch, Weight);
    }
    for (; y < Y1; ++y) {
        const uint8_t* in = Src + static_cast<ptrdiff_t>(y) * Stride;
        uint8_t* out = Dest + static_cast<ptrdiff_t>(y) * Stride;
        for (int32_t c = 0; c < Channels; ++c)
            BlurLine(in + c, out + c, Width, Channels, Weight, Channels != 1, Scratch);
    }
}

}  // namespace

VX_Status ExpBlurHorizontalIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                              int32_t Stride, int32_t Radius, const Parallel& Par) {
    int32_t ch = 0;
    if (VX_Status s = CheckBlurArguments(Src, Dest, Width, Height, Stride, Radius, &ch)) return s;
    const int32_t a = BlurWeight(Radius);
    const int32_t groupRows = ch == 1 ? kBlurRowGroup : kPixelGroup;
    const int32_t grouped = Height / groupRows * groupRows;
    // The wide form runs pairs of single-channel groups, with scratch for both.
    const int32_t paired = Form == GroupForm::Avx2 && kHaveAvx2 && ch == 1 ? grouped / 32 * 32 : 0;
    const int64_t scratchValues = paired > 0 ? BlurPairScratch(Width) : int64_t{16} * Width;
    if (Par.Threads() == 1 || Height < kBlurSplitRows) {
        Scratch<int16_t> scratch = AllocScratch<int16_t>(scratchValues);
        if (!scratch) return VX_STATUS_OUT_OF_MEMORY;
        BlurRowRange(Form, ch, Src, Dest, Width, Stride, a, grouped, paired, 0, Height, scratch.get());
        return VX_STATUS_OK;
    }
    // Rows are independent: bands of whole pairs of groups, a row block each.
    SlotScratch<int16_t> scratch(Par, scratchValues);
    if (!scratch.ok()) return VX_STATUS_OUT_OF_MEMORY;
    Par.ForRanges(Height, kBlurRowSplit, [&](int64_t Begin, int64_t End, int32_t Slot) {
        BlurRowRange(Form, ch, Src, Dest, Width, Stride, a, grouped, paired, static_cast<int32_t>(Begin),
                     static_cast<int32_t>(End), scratch[Slot]);
    });
    return VX_STATUS_OK;
}

namespace {

// The rows below which the wide form pairs its groups.
int32_t PairedRows(GroupForm Form, int32_t Height) {
    return Form == GroupForm::Avx2 && kHaveAvx2 ? Height / kBlurRowGroup * kBlurRowGroup / 32 * 32 : 0;
}

}  // namespace

int64_t BlurRowScratch(GroupForm Form, int32_t Width, int32_t Height) {
    return PairedRows(Form, Height) > 0 ? BlurPairScratch(Width) : int64_t{16} * Width;
}

void BlurPlaneRows(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, int32_t Stride, int32_t Radius,
                   int32_t First, int32_t End, int16_t* Scratch) {
    BlurRowRange(Form, 1, Plane, Plane, Width, Stride, BlurWeight(Radius), Height / kBlurRowGroup * kBlurRowGroup,
                 PairedRows(Form, Height), First, End, Scratch);
}

// Columns: one 16-bit state per byte column, stepped down the rows from Src
// and back up over Dest, 16 columns at a time and the rest one by one. The
// upward run always continues from the downward states.

void BlurColumnsScalar(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight) {
    for (int32_t j = 0; j < Count; ++j) {
        State[j] = static_cast<int16_t>(BlurStep(State[j], In[j], Weight));
        Out[j] = static_cast<uint8_t>(State[j] >> 7);
    }
}

void BlurColumns(GroupForm Form, const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight) {
    const int32_t grouped = GroupedEnd(Count, kMaskGroup);
    int32_t done = 0;
    for (const BlurKernels* k = &BlurKernelsFor(Form); k && done < grouped; k = k->Rest)
        done += k->StepColumns(In + done, Out + done, State + done, grouped - done, Weight);
    BlurColumnsScalar(In + done, Out + done, State + done, Count - done, Weight);
}

VX_Status ExpBlurVertical(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                          int32_t Stride, int32_t Radius) {
    return ExpBlurVerticalIn(RunGroupForm(), Src, Dest, Width, Height, Stride, Radius);
}

namespace {

// Rows a threaded column range prefetches ahead of its walk.
constexpr int32_t kBlurColumnAhead = 8;

// Columns X0 .. X1 - 1 (byte columns) down from Src and back up over Dest,
// on their own states State[X0 .. X1). Ahead > 0 prefetches the slice of
// the row that many rows ahead, each way: a slice narrower than the row
// crosses a page every row, which the hardware prefetcher does not follow.
void BlurColumnRange(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Height, int32_t Stride,
                     int32_t Weight, int32_t X0, int32_t X1, int16_t* State, int32_t Ahead = 0) {
    const int32_t count = X1 - X0;
    for (int32_t j = X0; j < X1; ++j) State[j] = static_cast<int16_t>(Src[j] * 128);
    for (int32_t y = 0; y < Height; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * Stride + X0;
#if TESSARY_HAVE_SSE2
        if (Ahead > 0 && y + Ahead < Height) PrefetchRow(Src + row + static_cast<ptrdiff_t>(Ahead) * Stride, count);
#endif
        BlurColumns(Form, Src + row, Dest + row, State + X0, count, Weight);
    }
    for (int32_t y = Height - 1; y >= 0; --y) {
        uint8_t* row = Dest + static_cast<ptrdiff_t>(y) * Stride + X0;
#if TESSARY_HAVE_SSE2
        if (Ahead > 0 && y >= Ahead) PrefetchRow(row - static_cast<ptrdiff_t>(Ahead) * Stride, count);
#endif
        BlurColumns(Form, row, row, State + X0, count, Weight);
    }
}

}  // namespace

VX_Status ExpBlurVerticalIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride, int32_t Radius, const Parallel& Par) {
    int32_t ch = 0;
    if (VX_Status s = CheckBlurArguments(Src, Dest, Width, Height, Stride, Radius, &ch)) return s;
    const int32_t a = BlurWeight(Radius);
    const int32_t columns = ch * Width;
    Scratch<int16_t> state = AllocScratch<int16_t>(columns);
    if (!state) return VX_STATUS_OUT_OF_MEMORY;
    if (Par.Threads() == 1 || columns < 2 * kBlurColumnSplit) {
        BlurColumnRange(Form, Src, Dest, Height, Stride, a, 0, columns, state.get());
        return VX_STATUS_OK;
    }
    // Columns are independent: ranges of whole groups (a wide group's worth
    // of cache lines), each down and up on its own slice of the states.
    const int64_t share = (int64_t{columns} + Par.Threads() - 1) / Par.Threads();
    const int64_t grain = (share + kBlurColumnSplit - 1) / kBlurColumnSplit * kBlurColumnSplit;
    Par.ForRanges(columns, grain, [&](int64_t Begin, int64_t End, int32_t) {
        BlurColumnRange(Form, Src, Dest, Height, Stride, a, static_cast<int32_t>(Begin), static_cast<int32_t>(End),
                        state.get(), kBlurColumnAhead);
    });
    return VX_STATUS_OK;
}

// There is no Form argument, so where kHaveAvx2 holds this returns the pair size, which also
// covers the smaller needs of the other forms.
int64_t BlurPlaneRowScratch(int32_t Width) {
    return kHaveAvx2 ? BlurPairScratch(Width) : int64_t{16} * Width;
}

// Paired_ is computed from Grouped_, so Grouped_ must stay declared before it in the class. The
// plane and both scratch buffers are borrowed and must outlive the object; State stays unset until
// the band at row 0 is taken.
PlaneBlur::PlaneBlur(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, ptrdiff_t Stride,
                     int32_t Radius, int16_t* RowScratch, int16_t* State)
    : Form_(Form), Plane_(Plane), Width_(Width), Height_(Height), Stride_(Stride), Weight_(BlurWeight(Radius)),
      Grouped_(Height / kBlurRowGroup * kBlurRowGroup),
      Paired_(Form == GroupForm::Avx2 && kHaveAvx2 ? Grouped_ / 32 * 32 : 0), RowScratch_(RowScratch),
      State_(State) {}

// With Height 53 in the AVX2 form the bands end at 32, 48, 49 and so on to 53. Y must be a band
// start: from row 5 the result would be 37, across a group boundary.
int32_t PlaneBlur::BandEnd(int32_t Y) const {
    if (Y < Paired_) return Y + 32;
    if (Y < Grouped_) return Y + kBlurRowGroup;
    return Y + 1;
}

void PlaneBlur::RowsAndDown(int32_t Y) {
    const int32_t end = BandEnd(Y);
    uint8_t* row = Row(Y);
    if (Y < Paired_) {
#if TESSARY_HAVE_AVX2
        avx2::BlurRowGroupPairAvx2(row, row, Width_, Stride_, RowScratch_, Weight_);
#endif
    } else if (Y < Grouped_) {
#if TESSARY_HAVE_SSE2
        if (Form_ != GroupForm::Scalar)
            BlurRowGroupSse2(row, row, Width_, Stride_, RowScratch_, Weight_);
        else
#endif
            BlurRowGroupScalar(row, row, Width_, Stride_, RowScratch_, Weight_);
    } else {
        BlurLine(row, row, Width_, 1, Weight_, false, RowScratch_);
    }
    if (Y == 0)
        for (int32_t j = 0; j < Width_; ++j) State_[j] = static_cast<int16_t>(Plane_[j] * 128);
    for (int32_t y = Y; y < end; ++y) BlurColumns(Form_, Row(y), Row(y), State_, Width_, Weight_);
}

// The states are shared by all rows, so each row is stepped once, in descending order. Once this
// returns, nothing here writes row Y again, and lower calls do not read it.
void PlaneBlur::Up(int32_t Y) {
#if TESSARY_HAVE_SSE2
    // The hardware prefetcher does not foresee a walk up the rows: prefetch a row ahead.
    if (Y >= kUpAhead) PrefetchRow(Row(Y - kUpAhead), Width_);
#endif
    BlurColumns(Form_, Row(Y), Row(Y), State_, Width_, Weight_);
}

// The kernels use aligned access to State_ + X, so X must be a multiple of 8 whenever 16 or more
// columns remain. With Width 100 and X 64, 32 columns go grouped and 4 singly.
void PlaneBlur::UpFrom(int32_t Y, int32_t X) {
    BlurColumns(Form_, Row(Y) + X, Row(Y) + X, State_ + X, Width_ - X, Weight_);
}

void BlurPlaneInPlace(GroupForm Form, uint8_t* Plane, int32_t Width, int32_t Height, ptrdiff_t Stride,
                      int32_t Radius, int16_t* RowScratch, int16_t* State) {
    PlaneBlur blur(Form, Plane, Width, Height, Stride, Radius, RowScratch, State);
    // The downward run must be complete before the first upward step, since that step starts from
    // the states the last row leaves.
    for (int32_t y = 0; y < Height; y = blur.BandEnd(y)) blur.RowsAndDown(y);
    for (int32_t y = Height - 1; y >= 0; --y) blur.Up(y);
}

// Sixteen single-channel rows filtered together: the rows are turned into
// columns of 16 lanes (two vectors of eight 16-bit states), stepped forward
// along the row, then backward, and turned back into rows.
#if TESSARY_HAVE_SSE2
namespace {

// 16 x 16 byte transpose: four rounds of interleaving vector i with i + 8
// rotate the (vector, byte) index bits by one place each; four give the swap.
inline void Transpose16x16(__m128i v[16]) {
    for (int round = 0; round < 4; ++round) {
        __m128i n[16];
        // Byte 1 of vector 0 moves to bytes 2, 4 and 8 of that vector in three rounds, and in the
        // fourth to byte 0 of vector 1, its transposed place.
        for (int i = 0; i < 8; ++i) {
            n[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            n[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
        for (int i = 0; i < 16; ++i) v[i] = n[i];
    }
}

}  // namespace

void BlurRowGroupSse2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                      int16_t* Scratch, int32_t Weight) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(Weight));
    const __m128i zero = _mm_setzero_si128();
    const int32_t full = GroupedEnd(Width, kMaskGroup);
    alignas(16) uint8_t column[16];

    for (int r = 0; r < 16; ++r) column[r] = Src[r * Stride];
    __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(column));
    // The shift by 7 is the scalar x 128. The largest state, 255 x 128 = 32640, still fits a
    // signed 16-bit lane.
    __m128i lo = _mm_slli_epi16(_mm_unpacklo_epi8(first, zero), 7);
    __m128i hi = _mm_slli_epi16(_mm_unpackhi_epi8(first, zero), 7);

    // Lane r belongs to row r. A column takes 16 values, or 32 bytes, in Scratch, so each store
    // stays aligned as long as Scratch is.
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
        Transpose16x16(v);
        for (int i = 0; i < 16; ++i) forward(v[i], Scratch + (x0 + i) * 16);
    }
    // The columns past the last full block are gathered byte by byte, since a 16-byte load there
    // could run beyond the row.
    for (ptrdiff_t x = full; x < Width; ++x) {
        for (int r = 0; r < 16; ++r) column[r] = Src[r * Stride + x];
        forward(_mm_load_si128(reinterpret_cast<const __m128i*>(column)), Scratch + x * 16);
    }

    // Backward, restarting from the last forward result.
    const int16_t* last = Scratch + (Width - 1) * 16;
    lo = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(last)), 7);
    hi = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(last + 8)), 7);
    auto backward = [&](const int16_t* f) {
        lo = BlurStep8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(f)), a);
        hi = BlurStep8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(f + 8)), a);
        return _mm_packus_epi16(_mm_srai_epi16(lo, 7), _mm_srai_epi16(hi, 7));
    };
    // The backward run starts at the right edge, so the odd columns come first: with Width 50,
    // columns 49 and 48, then the blocks at 32, 16 and 0. Dest is first written here, after all of
    // Src has been read, which lets the two be the same plane.
    for (ptrdiff_t x = Width - 1; x >= full; --x) {
        _mm_store_si128(reinterpret_cast<__m128i*>(column), backward(Scratch + x * 16));
        for (int r = 0; r < 16; ++r) Dest[r * Stride + x] = column[r];
    }
    // For rows narrower than 16, full is 0 and x0 starts at -16, so no block is taken.
    for (ptrdiff_t x0 = full - 16; x0 >= 0; x0 -= 16) {
        __m128i v[16];
        // The steps run from right to left, yet each result is stored at its own column index, so
        // the transpose yields rows in normal order.
        for (int i = 15; i >= 0; --i) v[i] = backward(Scratch + (x0 + i) * 16);
        Transpose16x16(v);
        for (int r = 0; r < 16; ++r)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + r * Stride + x0), v[r]);
    }
}
#endif  // TESSARY_HAVE_SSE2

// Uses the same Scratch layout as the SSE2 form, column x and row r at x * 16 + r, and the same
// restart, so the two can stand in for each other on any group.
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
    // Only the stored level is used, not the running state, which discards the fractional bits
    // just as the shift by 7 does in the SSE2 form.
    for (int r = 0; r < 16; ++r) s[r] = Scratch[(Width - 1) * 16 + r] * 128;
    for (ptrdiff_t x = Width - 1; x >= 0; --x) {
        for (int r = 0; r < 16; ++r) {
            s[r] = BlurStep(s[r], Scratch[x * 16 + r], Weight);
            Dest[r * Stride + x] = static_cast<uint8_t>(s[r] >> 7);
        }
    }
}

// Four rows of three- or four-channel pixels filtered together: lane
// 4 x row + channel of each 16-lane column holds one line (for three
// channels the fourth lane of each row idles at 0).
namespace {

void GatherPixelRows(const uint8_t* Src, int32_t Width, ptrdiff_t Stride, int32_t Channels,
                     int16_t* Scratch) {
    // With three channels the loop below leaves lanes 3, 7, 11 and 15 unfilled. Clearing them
    // gives the kernels a defined 0, and a step from 0 towards 0 stays 0.
    std::memset(Scratch, 0, static_cast<std::size_t>(Width) * 16 * sizeof(int16_t));
    // Row 2, channel 1 of a pixel lands in lane 9 of its column, so a kernel steps all four rows
    // and their channels at once.
    for (ptrdiff_t x = 0; x < Width; ++x)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < Channels; ++c)
                Scratch[x * 16 + r * 4 + c] = Src[r * Stride + x * Channels + c];
}

// The idle lanes are skipped, and Width x Channels bytes are written per row, so row padding keeps
// its contents. The values are levels from 0 to 255, so the narrowing loses nothing.
void ScatterPixelRows(const int16_t* Scratch, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                      int32_t Channels) {
    for (ptrdiff_t x = 0; x < Width; ++x)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < Channels; ++c)
                Dest[r * Stride + x * Channels + c] = static_cast<uint8_t>(Scratch[x * 16 + r * 4 + c]);
}

}  // namespace

#if TESSARY_HAVE_SSE2
// Scratch serves as input, forward result and backward result in turn: each step loads a column
// before storing over it. Dest is touched only by the final scatter, so it may be the same image
// as Src.
void BlurPixelRowGroupSse2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                           int32_t Channels, int16_t* Scratch, int32_t Weight) {
    GatherPixelRows(Src, Width, Stride, Channels, Scratch);
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(Weight));
    auto at = [&](ptrdiff_t x, int half) { return reinterpret_cast<__m128i*>(Scratch + x * 16 + half * 8); };
    __m128i lo = _mm_slli_epi16(_mm_load_si128(at(0, 0)), 7);
    __m128i hi = _mm_slli_epi16(_mm_load_si128(at(0, 1)), 7);
    for (ptrdiff_t x = 0; x < Width; ++x) {
        lo = BlurStep8(lo, _mm_load_si128(at(x, 0)), a);
        hi = BlurStep8(hi, _mm_load_si128(at(x, 1)), a);
        _mm_store_si128(at(x, 0), _mm_srai_epi16(lo, 7));
        _mm_store_si128(at(x, 1), _mm_srai_epi16(hi, 7));
    }
    // This must follow the forward loop, as the last column then holds forward results rather than
    // source samples.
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
#endif  // TESSARY_HAVE_SSE2

void BlurPixelRowGroupScalar(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                             int32_t Channels, int16_t* Scratch, int32_t Weight) {
    GatherPixelRows(Src, Width, Stride, Channels, Scratch);
    int32_t s[16];
    // The first 16 values of Scratch are column 0, so each line starts on its own first sample.
    for (int l = 0; l < 16; ++l) s[l] = Scratch[l] * 128;
    for (ptrdiff_t x = 0; x < Width; ++x)
        for (int l = 0; l < 16; ++l) {
            s[l] = BlurStep(s[l], Scratch[x * 16 + l], Weight);
            Scratch[x * 16 + l] = static_cast<int16_t>(s[l] >> 7);
        }
    for (int l = 0; l < 16; ++l) s[l] = Scratch[(Width - 1) * 16 + l] * 128;
    for (ptrdiff_t x = Width - 1; x >= 0; --x)
        for (int l = 0; l < 16; ++l) {
            // Scratch holds the forward levels here, and each is read before the backward level
            // replaces it.
            s[l] = BlurStep(s[l], Scratch[x * 16 + l], Weight);
            Scratch[x * 16 + l] = static_cast<int16_t>(s[l] >> 7);
        }
    ScatterPixelRows(Scratch, Dest, Width, Stride, Channels);
}

}  // namespace tessary
