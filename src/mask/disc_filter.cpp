// Disc-shaped dilation and erosion: the plain statement of the columns after
// the last group, the running extreme the grouped kernels (disc_kernels.h)
// serve, and the entry points.
#include "mask/disc_filter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "alloc.h"
#include "arithmetic.h"
#include "mask/morphology.h"
#include "status.h"

namespace tessary {

template <typename Op>
void DiscOutputScalar(const uint8_t* Window, ptrdiff_t /*Pitch*/, const DiscTaps& Taps, uint8_t* Out,
                      int32_t Count) {
    for (int32_t x = 0; x < Count; ++x) {
        uint8_t acc = Op::kNeutral;
        for (int32_t k = 0; k <= 2 * Taps.Across; ++k) acc = Op::Pick(acc, Window[Taps.Offsets[k] + x]);
        Out[x] = acc;
    }
}

void DiscPairOutputScalar(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch, const DiscTaps& Taps,
                          uint8_t* Out, uint8_t* Eroded, int32_t Count) {
    DiscOutputScalar<MaxLevel>(Dilating, Pitch, Taps, Out, Count);
    DiscOutputScalar<MinLevel>(Eroding, Pitch, Taps, Eroded, Count);
    for (int32_t i = 0; i < Count; ++i) Out[i] = static_cast<uint8_t>(Out[i] > Eroded[i] ? Out[i] - Eroded[i] : 0);
}

void FillTapRuns(const ptrdiff_t* Offsets, int32_t Across, ptrdiff_t Pitch, const ptrdiff_t* Leading,
                 int32_t LeadingCount, ptrdiff_t* SpanRows, ptrdiff_t* RunLeading) {
    for (int64_t s = 0; s < TapSpans(Across); ++s) {
        ptrdiff_t deepest = 0;
        for (int64_t k = s * kTapSpan; k < (s + 1) * kTapSpan && k <= 2 * int64_t{Across}; ++k) {
            const ptrdiff_t row = (Offsets[k] - static_cast<ptrdiff_t>(k)) / Pitch;
            if (row > deepest) deepest = row;
        }
        SpanRows[s] = deepest * Pitch;
        RunLeading[s] = 0;
    }
    for (int32_t i = 0; i < LeadingCount; ++i)
        RunLeading[Leading[i] / kTapSpan] |= ptrdiff_t{1} << (Leading[i] % kTapSpan);
}

template void DiscOutputScalar<MaxLevel>(const uint8_t*, ptrdiff_t, const DiscTaps&, uint8_t*, int32_t);
template void DiscOutputScalar<MinLevel>(const uint8_t*, ptrdiff_t, const DiscTaps&, uint8_t*, int32_t);

namespace {

// Half-height of the digital disc of radius R at column offset Dx (|Dx| <=
// R): the root in single precision of R^2 - Dx^2 taken in 64 bits, so a huge
// radius cannot overflow (it equals the 32-bit form wherever that fits).
int64_t DiscHalfHeight(int64_t R, int64_t Dx) {
    const float root = std::sqrt(static_cast<float>(R * R - Dx * Dx));
    const int64_t h = static_cast<int64_t>(root + kHalfBelow);
    return h > R ? R : h;  // only reachable where float loses whole units
}

// The image as the filter walks it: Rows rows of Columns levels, either the
// image itself or its transpose (walked row i is image column i). The disc is
// symmetric about both axes and its half-heights fall away from the centre,
// so the transposed walk takes the transposed disc in the same column-window
// form.
struct Walk {
    const uint8_t* Src;
    uint8_t* Dest;
    ptrdiff_t Stride;
    bool Transposed;
    int32_t Columns, Rows;
    // Reach of the disc that can matter: a tap more than Columns - 1 away
    // across, or a window row past Rows - 1, only ever sees the neutral
    // outside or repeats the row above.
    int32_t Across, Down;
};

// Estimated work of one walk: window steps plus output taps.
double WalkCost(int64_t Columns, int64_t Rows, int64_t R) {
    const int64_t across = R < Columns - 1 ? R : Columns - 1, down = R < Rows - 1 ? R : Rows - 1;
    const double pitch = static_cast<double>((Columns + 2 * across + 15) & ~int64_t{15});
    const double grouped = static_cast<double>((Columns + 15) & ~int64_t{15});
    return static_cast<double>(Rows) * (pitch * static_cast<double>(down + 1) +
                                        grouped * static_cast<double>(2 * across + 1));
}

Walk ChooseWalk(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride, int32_t Radius) {
    // A narrow image walked along its rows would step a window as tall as the
    // disc for every few pixels; its transpose pays that once per long row.
    const bool transposed = 2 * WalkCost(Height, Width, Radius) < WalkCost(Width, Height, Radius);
    Walk w{Src, Dest, Stride, transposed, transposed ? Height : Width, transposed ? Width : Height, 0, 0};
    w.Across = Radius < w.Columns - 1 ? Radius : w.Columns - 1;
    w.Down = Radius < w.Rows - 1 ? Radius : w.Rows - 1;
    return w;
}

// Walked row Row into Out[0 .. Columns).
void LoadRow(const Walk& W, int32_t Row, uint8_t* Out) {
    if (!W.Transposed) {
        std::memcpy(Out, W.Src + Row * W.Stride, static_cast<std::size_t>(W.Columns));
        return;
    }
    const uint8_t* in = W.Src + Row;
    for (int32_t i = 0; i < W.Columns; ++i) Out[i] = in[i * W.Stride];
}

// In[0 .. Count) into walked row Row from column From on (transposed walks).
void StoreColumn(const Walk& W, int32_t Row, int32_t From, const uint8_t* In, int32_t Count) {
    uint8_t* out = W.Dest + Row + From * W.Stride;
    for (int32_t i = 0; i < Count; ++i) out[i * W.Stride] = In[i];
}

// A band of the padded rows (the walked image at columns Across on, neutral
// around it, neutral rows past the last): padded rows First .. Filled - 1,
// at most Capacity of them, Pitch bytes apart.
template <typename Op>
struct PaddedBand {
    const Walk& W;
    uint8_t* Rows;
    ptrdiff_t Pitch;
    int64_t Capacity;
    int64_t First = 0, Filled = 0;

    // Makes padded rows Lo .. Hi - 1 present (Hi - Lo <= Capacity) and
    // returns row Lo. Rows are only ever asked for further down, and the
    // image row under a band row is read only once the walk has written
    // nothing at or below it, so the source may be the destination.
    const uint8_t* Ensure(int64_t Lo, int64_t Hi) {
        if (Hi > First + Capacity) {
            std::memmove(Rows, Rows + (Lo - First) * Pitch, static_cast<std::size_t>((Filled - Lo) * Pitch));
            First = Lo;
        }
        for (; Filled < Hi; ++Filled) {
            uint8_t* row = Rows + (Filled - First) * Pitch;
            if (Filled >= W.Rows) {
                std::memset(row, Op::kNeutral, static_cast<std::size_t>(Pitch));
                continue;
            }
            std::memset(row, Op::kNeutral, static_cast<std::size_t>(W.Across));
            LoadRow(W, static_cast<int32_t>(Filled), row + W.Across);
            std::memset(row + W.Across + W.Columns, Op::kNeutral,
                        static_cast<std::size_t>(Pitch - W.Across - W.Columns));
        }
        return Rows + (Lo - First) * Pitch;
    }
};

// Band rows kept beyond the ones a step reads, so the band moves rarely.
constexpr int64_t kBandSlack = 32;
// Output columns taken at a time (a whole number of groups): a transposed
// walk gathers them before scattering them down a column, and a pair of
// filters combines them while they are still in cache.
constexpr int32_t kColumnChunk = 4096;

// The leading taps of the grouped kernels (their columns into Order; returns
// how many): the extreme does not depend on the order, but the saturation
// checks fire sooner when the first taps look every way. A level near a
// large shape is reached by the taps whose direction from the centre is near
// the shape's, so they go out at every eighth of a half turn (straight down,
// the diagonals, across both ways, between).
int32_t LeadingTaps(int64_t Across, ptrdiff_t* Order) {
    constexpr int kDirections = 9;
    constexpr double kStep = 3.14159265358979323846 / (kDirections - 1);
    int32_t n = 0;
    for (const int d : {4, 0, 8, 2, 6, 1, 3, 5, 7}) {
        const int64_t k = Across + std::llround(static_cast<double>(Across) * std::cos(d * kStep));
        bool taken = false;
        for (int32_t i = 0; i < n; ++i) taken = taken || Order[i] == k;
        if (!taken) Order[n++] = static_cast<ptrdiff_t>(k);
    }
    return n;
}
constexpr int32_t kMostLeadingTaps = 9;

// One filter walking the image: the band of padded rows, the column window Q
// (Down + 1 rows: row j holds each column's extreme over the rows y - j ..
// y + j) and the offset table (entry k: Q row min(h(k - Across), Down),
// column k). The band and Q share one pitch, Columns + 2 Across rounded up
// to two whole groups, so every window column is carried in whole aligned
// groups (a wide register's worth on 32-byte boundaries); the columns past the image and its right border stay neutral.
template <typename Op>
class DiscWalker {
public:
    // Form: the kernels' form, asked once per call (RunGroupForm).
    DiscWalker(const Walk& W, int32_t Radius, GroupForm Form)
        : W_(W), Kernels_(DiscKernelsFor(Form)), Radius_(Radius), Pitch_((W.Columns + 2 * int64_t{W.Across} + 31) & ~int64_t{31}) {
        const int64_t down = W.Down;
        const int64_t wanted = 2 * (down + 1) + (down + 1 > kBandSlack ? down + 1 : kBandSlack);
        Capacity_ = wanted < W.Rows + down ? wanted : W.Rows + down;
    }

    // Scratch: band, window, offsets; false when any is missing.
    bool Allocate() {
        // The kernels count columns in 32 bits; a wider pitch is scratch they
        // could not address.
        if (Pitch_ > INT32_MAX) return false;
        bandRows_ = AllocRows(band_, Capacity_);
        windowRows_ = AllocRows(window_, int64_t{W_.Down} + 1);
        // The offsets, the runs' deepest rows, the leading taps, and the
        // steps' counts where the window is tall enough to keep them.
        offsets_ = AllocScratch<ptrdiff_t>(2 * int64_t{W_.Across} + 1 + 2 * TapSpans(W_.Across) +
                                           kMostLeadingTaps + 2 * int64_t{W_.Across} + 1 + ClearEntries());
        return bandRows_ && windowRows_ && offsets_;
    }

    // The offsets and the window of walked row 0.
    void Start() {
        const int64_t across = W_.Across, down = W_.Down;
        // Half-heights of the disc in the walked orientation, limited to the
        // window rows that can differ.
        ptrdiff_t* offsets = offsets_.get();
        for (int64_t k = 0; k <= 2 * across; ++k) {
            const int64_t a = k < across ? across - k : k - across;
            int64_t h = 0;
            if (!W_.Transposed) {
                h = DiscHalfHeight(Radius_, a);
            } else {
                // Farthest row offset whose half-height still reaches column a.
                while (h < down && DiscHalfHeight(Radius_, h + 1) >= a) ++h;
            }
            if (h > down) h = down;
            offsets[k] = static_cast<ptrdiff_t>(h * Pitch_ + k);
        }
        ptrdiff_t* spanRows = offsets + 2 * across + 1;
        ptrdiff_t* runLeading = spanRows + TapSpans(across);
        ptrdiff_t* leading = runLeading + TapSpans(across);
        const int32_t leadingCount = LeadingTaps(across, leading);
        FillTapRuns(offsets, W_.Across, static_cast<ptrdiff_t>(Pitch_), leading, leadingCount, spanRows, runLeading);
        // Every offset in the leading taps' order, then from the centre out.
        ptrdiff_t* ordered = leading + kMostLeadingTaps;
        int64_t n = 0;
        for (int32_t i = 0; i < leadingCount; ++i) ordered[n++] = offsets[leading[i]];
        for (int64_t i = 0; i <= 2 * across; ++i) {
            const int64_t k = i % 2 == 0 ? across + i / 2 : across - (i + 1) / 2;
            bool taken = false;
            for (int32_t l = 0; l < leadingCount; ++l) taken = taken || leading[l] == k;
            if (!taken) ordered[n++] = offsets[k];
        }
        taps_ = DiscTaps{offsets, spanRows, runLeading, leading, ordered, leadingCount, W_.Across, W_.Down,
                         static_cast<ptrdiff_t>(down * Pitch_)};
        if (ClearEntries() > 0) {
            clear_ = ordered + 2 * across + 1;
            for (int64_t g = 0; g < ClearEntries(); ++g) clear_[g] = 0;
        }
        P_.emplace(PaddedBand<Op>{W_, bandRows_, static_cast<ptrdiff_t>(Pitch_), Capacity_});
        uint8_t* Q = windowRows_;
        // Every column, so the border columns come out neutral.
        const uint8_t* top = P_->Ensure(0, down + 1);
        std::memcpy(Q, top, static_cast<std::size_t>(Pitch_));
        for (int64_t j = 1; j <= down; ++j) {
            const uint8_t* above = Q + (j - 1) * Pitch_;
            const uint8_t* in = top + j * Pitch_;
            uint8_t* out = Q + j * Pitch_;
            for (int64_t c = 0; c < Pitch_; ++c) out[c] = Op::Pick(above[c], in[c]);
        }
    }

    // Columns From .. From + Count - 1 of the current walked row into Out;
    // From is a whole number of groups, and so is Count unless it ends the row.
    void Output(int32_t From, int32_t Count, uint8_t* Out) const {
        const uint8_t* Q = windowRows_;
        const int32_t grouped = GroupedEnd(W_.Columns, kMaskGroup);
        const int32_t whole = From + Count < grouped ? Count : grouped - From;
        if (whole > 0) {
            DiscOutputGroups<Op>(Kernels_, Q + From, Pitch_, taps_, Out, whole);
        }
        const int32_t rest = whole > 0 ? whole : 0;
        DiscOutputScalar<Op>(Q + From + rest, Pitch_, taps_, Out + rest, Count - rest);
    }

    // Columns From .. From + Count - 1 of the current walked row of Dilation
    // minus the same of this erosion (the two walk the same image), into Out.
    // Eroded holds Count levels for the scalar form.
    template <typename Dilating>
    void OutputBelow(const Dilating& Dilation, int32_t From, int32_t Count, uint8_t* Out, uint8_t* Eroded) const {
        static_assert(!Op::kMaximum);
        const uint8_t* D = Dilation.windowRows_ + From;
        const uint8_t* E = windowRows_ + From;
        const DiscTaps& taps = Dilation.taps_;
        const int32_t grouped = GroupedEnd(W_.Columns, kMaskGroup);
        const int32_t whole = From + Count < grouped ? Count : grouped - From;
        if (whole > 0) {
            DiscPairOutputGroups(Kernels_, D, E, Pitch_, taps, Out, whole);
        }
        const int32_t rest = whole > 0 ? whole : 0;
        DiscPairOutputScalar(D + rest, E + rest, Pitch_, taps, Out + rest, Eroded, Count - rest);
    }

    // The levels of the current walked row from column From on (the window's
    // first row is that row of the padded image).
    const uint8_t* Levels(int32_t From) const { return windowRows_ + W_.Across + From; }

    // The window moved from walked row Y to Y + 1.
    void Step(int32_t Y) {
        const uint8_t* below = P_->Ensure(int64_t{Y} + 1, int64_t{Y} + 2 + W_.Down);
        const int32_t columns = static_cast<int32_t>(Pitch_);
        DiscWindowStepGroups<Op>(Kernels_, windowRows_, below, Pitch_, W_.Down, columns, clear_);
    }

private:
    template <typename>
    friend class DiscWalker;
    // An entry per group of 16 window columns, only for windows that count
    // their neutral rows (a long thin walk would otherwise clear megabytes).
    int64_t ClearEntries() const { return W_.Down >= kClearFromRadius ? Pitch_ / 16 : 0; }

    const Walk& W_;
    const DiscKernels& Kernels_;  // the call's form
    int64_t Radius_, Pitch_, Capacity_ = 0;
    // Rows Pitch bytes apart from a 32-byte boundary within Block (blocks
    // come 16-byte aligned), so a wide load of a row stays within as few
    // cache lines as it can; null when the block cannot be had.
    uint8_t* AllocRows(Scratch<uint8_t>& Block, int64_t Rows) {
        const std::size_t bytes = ByteCount(Rows, Pitch_);
        if (bytes == 0) return nullptr;
        Block.reset(static_cast<uint8_t*>(AllocBytes(bytes + 16)));
        if (!Block) return nullptr;
        return Block.get() + (reinterpret_cast<uintptr_t>(Block.get()) & 16);
    }

    Scratch<uint8_t> band_, window_;
    uint8_t *bandRows_ = nullptr, *windowRows_ = nullptr;
    Scratch<ptrdiff_t> offsets_;
    DiscTaps taps_{};
    // The window steps' counts of neutral first rows.
    ptrdiff_t* clear_ = nullptr;
    std::optional<PaddedBand<Op>> P_;
};

// Walks every row: Emit(y, From, Count, Out) produces columns From ..
// From + Count - 1 of walked row y into Out, which is the destination itself
// for an untransposed walk and Chunk otherwise; Advance(y) moves to row y + 1.
template <typename EmitRow, typename AdvanceRow>
void WalkRows(const Walk& W, uint8_t* Chunk, EmitRow&& Emit, AdvanceRow&& Advance) {
    for (int32_t y = 0; y < W.Rows; ++y) {
        for (int32_t x = 0; x < W.Columns; x += kColumnChunk) {
            const int32_t n = W.Columns - x < kColumnChunk ? W.Columns - x : kColumnChunk;
            if (!W.Transposed) {
                Emit(y, x, n, W.Dest + static_cast<ptrdiff_t>(y) * W.Stride + x);
            } else {
                Emit(y, x, n, Chunk);
                StoreColumn(W, y, x, Chunk, n);
            }
        }
        if (y == W.Rows - 1) break;
        Advance(y);
    }
}

VX_Status CheckDisc(const uint8_t* Src, const uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                    int32_t Radius) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    if (ChannelCount(Stride, Width) != 1) return VX_STATUS_NOT_SINGLE_CHANNEL;
    // A negative radius would size the scratch below the image.
    if (Radius < 0) return VX_STATUS_INVALID_PARAMETER;
    return VX_STATUS_OK;
}

}  // namespace

// Combine, when given, takes each chunk of the filtered row with the same
// chunk of the row it came from.
template <typename Op>
VX_Status FilterDiscWith(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                         int32_t Stride, int32_t Radius, PlaneCombine Combine) {
    if (VX_Status s = CheckDisc(Src, Dest, Width, Height, Stride, Radius)) return s;
    const Walk walk = ChooseWalk(Src, Dest, Width, Height, Stride, Radius);
    DiscWalker<Op> filter(walk, Radius, Form);
    Scratch<uint8_t> chunk;
    if (walk.Transposed) chunk = AllocScratch<uint8_t>(kColumnChunk);
    if (!filter.Allocate() || (walk.Transposed && !chunk)) return VX_STATUS_OUT_OF_MEMORY;
    filter.Start();
    WalkRows(
        walk, chunk.get(),
        [&](int32_t, int32_t From, int32_t Count, uint8_t* Out) {
            filter.Output(From, Count, Out);
            if (Combine) Combine(Form, Out, filter.Levels(From), Out, static_cast<std::size_t>(Count));
        },
        [&](int32_t y) { filter.Step(y); });
    return VX_STATUS_OK;
}

template <typename Op>
VX_Status FilterDisc(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius) {
    return FilterDiscWith<Op>(RunGroupForm(), Src, Dest, Width, Height, Stride, Radius, nullptr);
}

VX_Status DilateAndCombine(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                           int32_t Stride, int32_t Radius, PlaneCombine Combine) {
    return FilterDiscWith<MaxLevel>(Form, Src, Dest, Width, Height, Stride, Radius, Combine);
}

VX_Status ErodeAndCombine(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                          int32_t Stride, int32_t Radius, PlaneCombine Combine) {
    return FilterDiscWith<MinLevel>(Form, Src, Dest, Width, Height, Stride, Radius, Combine);
}

VX_Status FilterDiscPair(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                         int32_t Radius) {
    return FilterDiscPairIn(RunGroupForm(), Src, Dest, Width, Height, Stride, Radius);
}

VX_Status FilterDiscPairIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                           int32_t Stride, int32_t Radius) {
    if (VX_Status s = CheckDisc(Src, Dest, Width, Height, Stride, Radius)) return s;
    const Walk walk = ChooseWalk(Src, Dest, Width, Height, Stride, Radius);
    const GroupForm form = Form;
    DiscWalker<MaxLevel> dilation(walk, Radius, form);
    DiscWalker<MinLevel> erosion(walk, Radius, form);
    // The erosion's chunk serves the scalar form and the row's last columns.
    Scratch<uint8_t> chunk, eroded = AllocScratch<uint8_t>(kColumnChunk);
    if (walk.Transposed) chunk = AllocScratch<uint8_t>(kColumnChunk);
    if (!dilation.Allocate() || !erosion.Allocate() || !eroded || (walk.Transposed && !chunk))
        return VX_STATUS_OUT_OF_MEMORY;
    dilation.Start();
    erosion.Start();
    WalkRows(
        walk, chunk.get(),
        [&](int32_t, int32_t From, int32_t Count, uint8_t* Out) {
            erosion.OutputBelow(dilation, From, Count, Out, eroded.get());
        },
        [&](int32_t y) {
            dilation.Step(y);
            erosion.Step(y);
        });
    return VX_STATUS_OK;
}

template VX_Status FilterDisc<MaxLevel>(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);
template VX_Status FilterDisc<MinLevel>(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);


VX_Status DilateMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius) {
    return FilterDisc<MaxLevel>(Src, Dest, Width, Height, Stride, Radius);
}

VX_Status DilateMaskIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                       int32_t Stride, int32_t Radius) {
    return FilterDiscWith<MaxLevel>(Form, Src, Dest, Width, Height, Stride, Radius, nullptr);
}

VX_Status ErodeMaskIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                      int32_t Stride, int32_t Radius) {
    return FilterDiscWith<MinLevel>(Form, Src, Dest, Width, Height, Stride, Radius, nullptr);
}

VX_Status ErodeMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                    int32_t Radius) {
    return FilterDisc<MinLevel>(Src, Dest, Width, Height, Stride, Radius);
}

}  // namespace tessary
