// Disc-shaped dilation and erosion: the plain statement of the columns after
// the last group, the running extreme (the window and its steps) that the
// grouped kernels (disc_kernels.h) serve, and the entry points. The taps are
// disc_taps.cpp's, the walk over the image and its band of padded rows
// disc_walk.h's.
#include "mask/disc_filter.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "alloc.h"
#include "arithmetic.h"
#include "mask/disc_taps.h"
#include "mask/disc_walk.h"
#include "mask/morphology.h"
#include "mask/slot_scratch.h"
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

template void DiscOutputScalar<MaxLevel>(const uint8_t*, ptrdiff_t, const DiscTaps&, uint8_t*, int32_t);
template void DiscOutputScalar<MinLevel>(const uint8_t*, ptrdiff_t, const DiscTaps&, uint8_t*, int32_t);

namespace {

using disc::ChooseWalk;
using disc::kBandSlack;
using disc::kColumnChunk;
using disc::LoadRow;
using disc::PaddedBand;
using disc::Walk;
using disc::WalkRows;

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
        offsets_ = AllocScratch<ptrdiff_t>(disc::TapStorage(W_.Across) + ClearEntries());
        return bandRows_ && windowRows_ && offsets_;
    }

    // The offsets and the window of walked row Y0: from the top, the rows
    // under row 0 taken in turn; further down, the rows Down above and below.
    void Start(int32_t Y0) {
        const int64_t down = W_.Down;
        taps_ = disc::BuildTaps(offsets_.get(), Radius_, W_.Across, W_.Down, W_.Transposed, static_cast<ptrdiff_t>(Pitch_));
        if (ClearEntries() > 0) {
            clear_ = offsets_.get() + disc::TapStorage(W_.Across);
            for (int64_t g = 0; g < ClearEntries(); ++g) clear_[g] = 0;
        }
        uint8_t* Q = windowRows_;
        if (Y0 > 0) {
            const int64_t first = int64_t{Y0} - down;
            P_.emplace(PaddedBand<Op>{W_, bandRows_, static_cast<ptrdiff_t>(Pitch_), Capacity_, first, first});
            const uint8_t* centre = P_->Ensure(first, int64_t{Y0} + down + 1) + down * Pitch_;
            std::memcpy(Q, centre, static_cast<std::size_t>(Pitch_));
            for (int64_t j = 1; j <= down; ++j) {
                const uint8_t* above = Q + (j - 1) * Pitch_;
                const uint8_t* up = centre - j * Pitch_;
                const uint8_t* in = centre + j * Pitch_;
                uint8_t* out = Q + j * Pitch_;
                for (int64_t c = 0; c < Pitch_; ++c) out[c] = Op::Pick(Op::Pick(above[c], up[c]), in[c]);
            }
            return;
        }
        P_.emplace(PaddedBand<Op>{W_, bandRows_, static_cast<ptrdiff_t>(Pitch_), Capacity_});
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

// Walked rows a band of a threaded walk takes at the least (and at least
// the disc's reach, so the rows each band reads again stay a small share),
// and the bands shared out per thread, several so that a thread whose rows
// turn out empty takes more.
constexpr int32_t kDiscBandRows = 64;
constexpr int32_t kDiscBandsPerThread = 4;

struct BandPlan {
    int32_t Rows, Count;  // rows per band (the last may have fewer), bands
};

BandPlan PlanBands(const Walk& W, int32_t Threads) {
    const int64_t shares = int64_t{kDiscBandsPerThread} * Threads;
    int64_t rows = (W.Rows + shares - 1) / shares;
    if (rows < kDiscBandRows) rows = kDiscBandRows;
    if (rows < W.Down) rows = W.Down;
    // Whole blocks of kRowsThenBlock, so a step after the filter sees them.
    rows = (rows + kRowsThenBlock - 1) / kRowsThenBlock * kRowsThenBlock;
    return {static_cast<int32_t>(rows), static_cast<int32_t>((W.Rows + rows - 1) / rows)};
}

// Whether the bytes the walk reads and the bytes it writes meet.
bool SourceMeetsDestination(const Walk& W) {
    if (W.Make) return false;
    const int64_t lines = W.Transposed ? W.Columns : W.Rows, across = W.Transposed ? W.Rows : W.Columns;
    const uintptr_t extent = static_cast<uintptr_t>((lines - 1) * W.Stride + across);
    const uintptr_t src = reinterpret_cast<uintptr_t>(W.Src), dest = reinterpret_cast<uintptr_t>(W.Dest);
    return src < dest + extent && dest < src + extent;
}

// The rows of a source that is also the destination which a band reads
// beyond its own: Down rows on either side of every band boundary, copied
// before any band writes.
class SavedRows {
public:
    // The table and the block for W split by Plan; false when either is missing.
    bool Allocate(const Walk& W, const BandPlan& Plan) {
        at_ = AllocScratch<int32_t>(W.Rows);
        if (!at_) return false;
        for (int32_t r = 0; r < W.Rows; ++r) at_[r] = -1;
        for (int32_t b = 1; b < Plan.Count; ++b) {
            const int32_t edge = b * Plan.Rows;
            const int32_t lo = edge - W.Down > 0 ? edge - W.Down : 0;
            const int32_t hi = edge + W.Down < W.Rows ? edge + W.Down : W.Rows;
            for (int32_t r = lo; r < hi; ++r) at_[r] = 0;
        }
        for (int32_t r = 0; r < W.Rows; ++r)
            if (at_[r] == 0) at_[r] = count_++;
        if (count_ == 0) return true;
        rows_ = AllocScratch<uint8_t>(static_cast<int64_t>(ByteCount(count_, W.Columns)));
        return static_cast<bool>(rows_);
    }
    // W reading its outside rows from the copies.
    Walk Reading(const Walk& W) const {
        Walk w = W;
        if (count_ == 0) return w;
        w.Saved = rows_.get();
        w.SavedAt = at_.get();
        return w;
    }
    // The copies, spread over Par.
    void Copy(const Parallel& Par, const Walk& W) const {
        if (count_ == 0) return;
        Par.ForRanges(W.Rows, 1, [&](int64_t Begin, int64_t End, int32_t) {
            for (int64_t r = Begin; r < End; ++r)
                if (at_[r] >= 0)
                    LoadRow(W, static_cast<int32_t>(r), rows_.get() + static_cast<ptrdiff_t>(at_[r]) * W.Columns);
        });
    }

private:
    Scratch<int32_t> at_;
    Scratch<uint8_t> rows_;
    int32_t count_ = 0;
};

// The walk over Par: bands of walked rows, each walked by a slot's Walker
// (built from the walk and Args, with Allocate() and Band(First, End, Slot)) from
// a window of its own, so every row comes out as the one-band walk makes it.
// With one thread, or too few rows to share, one band on the calling thread.
template <typename Walker, typename... A>
VX_Status WalkInBands(const Parallel& Par, const Walk& W, const A&... Args) {
    if (Par.Threads() == 1 || W.Rows < 2 * kDiscBandRows) {
        Walker one(W, Args...);
        if (!one.Allocate()) return VX_STATUS_OUT_OF_MEMORY;
        one.Band(0, W.Rows, 0);
        return VX_STATUS_OK;
    }
    const BandPlan plan = PlanBands(W, Par.Threads());
    const bool inPlace = SourceMeetsDestination(W);
    SavedRows saved;
    if (inPlace && !saved.Allocate(W, plan)) return VX_STATUS_OUT_OF_MEMORY;
    const Walk reading = inPlace ? saved.Reading(W) : W;
    SlotObjects<Walker> slots(Par, reading, Args...);
    if (!slots.ok()) return VX_STATUS_OUT_OF_MEMORY;
    for (int32_t s = 0; s < slots.size(); ++s)
        if (!slots[s].Allocate()) return VX_STATUS_OUT_OF_MEMORY;
    if (inPlace) saved.Copy(Par, W);
    Par.ForRanges(plan.Count, 1, [&](int64_t Begin, int64_t End, int32_t Slot) {
        Walker& walker = slots[Slot];
        for (int64_t b = Begin; b < End; ++b) {
            const int32_t first = static_cast<int32_t>(b) * plan.Rows;
            const int32_t end = W.Rows - first < plan.Rows ? W.Rows : first + plan.Rows;
            walker.W.OwnFirst = first;
            walker.W.OwnEnd = end;
            walker.Band(first, end, Slot);
        }
    });
    return VX_STATUS_OK;
}

// One filter over bands of the walk. Combine, when given, takes each chunk
// of the filtered row with the same chunk of the row it came from.
template <typename Op>
struct FilterBands {
    Walk W;
    GroupForm Form;
    PlaneCombine Combine;
    DiscWalker<Op> Filter;
    Scratch<uint8_t> Chunk;

    RowsThenFn Then;
    const void* ThenContext;

    FilterBands(const Walk& Wk, int32_t Radius, GroupForm F, PlaneCombine C, RowsThenFn T = nullptr,
                const void* TC = nullptr)
        : W(Wk), Form(F), Combine(C), Filter(W, Radius, F), Then(T), ThenContext(TC) {}
    bool Allocate() {
        if (W.Transposed) Chunk = AllocScratch<uint8_t>(kColumnChunk);
        return Filter.Allocate() && (!W.Transposed || Chunk);
    }
    void Band(int32_t First, int32_t End, int32_t Slot) {
        Filter.Start(First);
        int32_t block = First;
        WalkRows(
            W, First, End, Chunk.get(),
            [&](int32_t y, int32_t From, int32_t Count, uint8_t* Out) {
                Filter.Output(From, Count, Out);
                if (Combine) Combine(Form, Out, Filter.Levels(From), Out, static_cast<std::size_t>(Count));
                // Then takes each block of rows as soon as its last row is out.
                if (Then && From + Count == W.Columns && (y + 1 - block == kRowsThenBlock || y + 1 == End)) {
                    Then(ThenContext, block, y + 1, Slot);
                    block = y + 1;
                }
            },
            [&](int32_t y) { Filter.Step(y); });
    }
};

// Dilation minus erosion over bands of the walk.
struct PairBands {
    Walk W;
    DiscWalker<MaxLevel> Dilation;
    DiscWalker<MinLevel> Erosion;
    // The erosion's chunk serves the scalar form and the row's last columns.
    Scratch<uint8_t> Chunk, Eroded;

    PairBands(const Walk& Wk, int32_t Radius, GroupForm Form)
        : W(Wk), Dilation(W, Radius, Form), Erosion(W, Radius, Form) {}
    bool Allocate() {
        Eroded = AllocScratch<uint8_t>(kColumnChunk);
        if (W.Transposed) Chunk = AllocScratch<uint8_t>(kColumnChunk);
        return Dilation.Allocate() && Erosion.Allocate() && Eroded && (!W.Transposed || Chunk);
    }
    void Band(int32_t First, int32_t End, int32_t) {
        Dilation.Start(First);
        Erosion.Start(First);
        WalkRows(
            W, First, End, Chunk.get(),
            [&](int32_t, int32_t From, int32_t Count, uint8_t* Out) {
                Erosion.OutputBelow(Dilation, From, Count, Out, Eroded.get());
            },
            [&](int32_t y) {
                Dilation.Step(y);
                Erosion.Step(y);
            });
    }
};

template <typename Op>
VX_Status FilterDiscWith(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                         int32_t Stride, int32_t Radius, PlaneCombine Combine, const Parallel& Par) {
    if (VX_Status s = CheckDisc(Src, Dest, Width, Height, Stride, Radius)) return s;
    const Walk walk = ChooseWalk(Src, Dest, Width, Height, Stride, Radius);
    return WalkInBands<FilterBands<Op>>(Par, walk, Radius, Form, Combine);
}

VX_Status DilateMadeRows(GroupForm Form, MakeRowFn Make, const void* Context, uint8_t* Dest, int32_t Width,
                         int32_t Height, int32_t Radius, const Parallel& Par, RowsThenFn Then,
                         const void* ThenContext) {
    if (!Make) return VX_STATUS_NULL_REFERENCE;
    if (VX_Status s = CheckDisc(Dest, Dest, Width, Height, Width, Radius)) return s;
    Walk walk = ChooseWalk(Dest, Dest, Width, Height, Width, Radius);
    if (walk.Transposed) {
        Par.ForRanges(Height, 1, [&](int64_t Begin, int64_t End, int32_t) {
            for (int64_t y = Begin; y < End; ++y)
                Make(Context, static_cast<int32_t>(y), Dest + static_cast<ptrdiff_t>(y) * Width);
        });
        if (VX_Status s = FilterDiscWith<MaxLevel>(Form, Dest, Dest, Width, Height, Width, Radius, nullptr, Par))
            return s;
        if (Then)
            Par.ForRanges(Height, kRowsThenBlock, [&](int64_t Begin, int64_t End, int32_t Slot) {
                for (int64_t y = Begin; y < End; y += kRowsThenBlock)
                    Then(ThenContext, static_cast<int32_t>(y), static_cast<int32_t>(End - y < kRowsThenBlock ? End : y + kRowsThenBlock), Slot);
            });
        return VX_STATUS_OK;
    }
    walk.Src = nullptr;
    walk.Make = Make;
    walk.MakeContext = Context;
    return WalkInBands<FilterBands<MaxLevel>>(Par, walk, Radius, Form, PlaneCombine{nullptr}, Then, ThenContext);
}

template <typename Op>
VX_Status FilterDisc(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius) {
    return FilterDiscWith<Op>(RunGroupForm(), Src, Dest, Width, Height, Stride, Radius, nullptr, Serial());
}

VX_Status DilateAndCombine(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                           int32_t Stride, int32_t Radius, PlaneCombine Combine, const Parallel& Par) {
    return FilterDiscWith<MaxLevel>(Form, Src, Dest, Width, Height, Stride, Radius, Combine, Par);
}

VX_Status ErodeAndCombine(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                          int32_t Stride, int32_t Radius, PlaneCombine Combine, const Parallel& Par) {
    return FilterDiscWith<MinLevel>(Form, Src, Dest, Width, Height, Stride, Radius, Combine, Par);
}

VX_Status FilterDiscPair(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                         int32_t Radius) {
    return FilterDiscPairIn(RunGroupForm(), Src, Dest, Width, Height, Stride, Radius);
}

VX_Status FilterDiscPairIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                           int32_t Stride, int32_t Radius, const Parallel& Par) {
    if (VX_Status s = CheckDisc(Src, Dest, Width, Height, Stride, Radius)) return s;
    const Walk walk = ChooseWalk(Src, Dest, Width, Height, Stride, Radius);
    return WalkInBands<PairBands>(Par, walk, Radius, Form);
}

template VX_Status FilterDisc<MaxLevel>(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);
template VX_Status FilterDisc<MinLevel>(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);


VX_Status DilateMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius) {
    return FilterDisc<MaxLevel>(Src, Dest, Width, Height, Stride, Radius);
}

VX_Status DilateMaskIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                       int32_t Stride, int32_t Radius, const Parallel& Par) {
    return FilterDiscWith<MaxLevel>(Form, Src, Dest, Width, Height, Stride, Radius, nullptr, Par);
}

VX_Status ErodeMaskIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height,
                      int32_t Stride, int32_t Radius, const Parallel& Par) {
    return FilterDiscWith<MinLevel>(Form, Src, Dest, Width, Height, Stride, Radius, nullptr, Par);
}

VX_Status ErodeMask(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                    int32_t Radius) {
    return FilterDisc<MinLevel>(Src, Dest, Width, Height, Stride, Radius);
}

}  // namespace tessary
