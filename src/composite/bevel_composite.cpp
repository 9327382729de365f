#include "composite/bevel_composite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "alloc.h"
#include "vec_sse2.h"

#if TESSARY_HAVE_SSE2
namespace tessary::sse2 {
// No gathers: opaque pixels off the level steps go a group at a time.
inline int32_t UniformLevels(const uint32_t (&)[3][256], const uint8_t*, uint8_t*, int32_t X, int32_t) { return X; }
}  // namespace tessary::sse2
#endif

#define TESSARY_TARGET sse2
#include "composite/bevel_composite_rows.h"
#include "composite/blend_modes.h"
#include "composite/pixel_core.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

// Each layer is the colour fill's compositing with the layer's strength k as
// the mask level (coverage k x Op): grouped pixels take the direct blend form,
// ties of the whole-pixel modes to the image and the rounded quotient; pixels
// alone take the table rows, ties to the colour and the truncated quotient.
// The highlight reads the levels the shadow left. The grouped quotient N / D
// lies in 0..255 for levels and colours within 0..255 (0 <= N <= 255 D), so
// the limit the fill applies after each layer leaves the value as it is: the
// level is in effect limited once, after both layers.
//
// A group whose four pixels all have a flat height is copied: its strengths
// are taken as 0 in both layers, and a layer without coverage in a group
// skips it (copying it only when it reads Src into another buffer).

namespace tessary {

using namespace sse2;  // the rows' SSE2 form and the strengths' plain statement

void BevelGroupsScalar(const BevelLayers& Layers, const uint8_t* Src, uint8_t* Dest, const BevelRow& Row,
                       int32_t GroupEnd) {
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        uint8_t k[2][4];
        GroupStrengthsScalar(Row, Layers.Depth, x, 4, k[0], k[1]);
        const uint8_t* in = Src + 4 * x;
        uint8_t* out = Dest + 4 * x;
        for (int i = 0; i < 2; ++i) {
            if (NoCoverage(LayerOf(Layers, i), k[i])) continue;  // the layer skips the group
            SolidColorGroupScalar(LayerOf(Layers, i), in, out, k[i], nullptr);
            in = out;
        }
        if (in != out) std::memcpy(out, in, 16);
    }
}

#if TESSARY_HAVE_SSE2
void BevelGroupsSse2(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                     const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths, int32_t StreamFrom) {
    BevelGroupsVector<false>(Layers, Cache, Src, Dest, Row, GroupEnd, Strengths, StreamFrom);
}
#endif  // TESSARY_HAVE_SSE2

void PrepareLevelSteps(BevelLevelCache& Cache, int Layer) {
    constexpr int32_t kMax = BevelLevelCache::kMaxSteps;
    int32_t above[3][kMax], step[3][kMax], base[3], count[3] = {0, 0, 0};
    int32_t steps = 0;
    for (int c = 0; c < 3; ++c) {
        // d(v) = level(v) - v, which changes by step[j] from above[j] to above[j] + 1.
        const auto d = [&](int32_t v) { return static_cast<int32_t>((Cache.Levels[Layer][c][v] >> (8 * c)) & 0xFF) - v; };
        base[c] = d(0);
        for (int32_t v = 1; v < 256; ++v) {
            if (d(v) == d(v - 1)) continue;
            if (count[c] == kMax) {
                Cache.Steps[Layer] = -1;
                return;
            }
            above[c][count[c]] = v - 1;
            step[c][count[c]++] = d(v) - d(v - 1);
        }
        steps = std::max(steps, count[c]);
    }
    for (int32_t i = 0; i < 16; ++i) {
        const int c = i % 4;
        Cache.Base[Layer][i] = static_cast<uint8_t>(c == 3 ? 0 : base[c]);
        for (int32_t j = 0; j < kMax; ++j) {
            const bool used = c < 3 && j < count[c];
            // Level 255 is above no level: the step never applies.
            Cache.Above[Layer][j][i] = static_cast<uint8_t>((used ? above[c][j] : 255) ^ 0x80);
            Cache.Step[Layer][j][i] = static_cast<uint8_t>(used ? step[c][j] : 0);
        }
    }
    Cache.Steps[Layer] = steps;
}

void BevelGroups(GroupForm Form, const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src,
                 uint8_t* Dest, const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths,
                 int32_t StreamFrom) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2)
        return avx2::BevelGroupsAvx2(Layers, Cache, Src, Dest, Row, GroupEnd, Strengths, StreamFrom);
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar)
        return BevelGroupsSse2(Layers, Cache, Src, Dest, Row, GroupEnd, Strengths, StreamFrom);
#endif
    (void)Form;
    (void)Cache;
    (void)Strengths;
    (void)StreamFrom;
    BevelGroupsScalar(Layers, Src, Dest, Row, GroupEnd);
}

void BevelPixel(const BevelLayers& Layers, const uint8_t* Src, uint8_t* Dest, const BevelRow& Row, int32_t X) {
    const uint8_t* in = Src + 4 * X;
    uint8_t* out = Dest + 4 * X;
    if (!IsFlatHeight(Row.Heights[X])) {
        for (int i = 0; i < 2; ++i) {
            const SolidColorPass& layer = LayerOf(Layers, i);
            const int32_t k = BevelStrength(PlaneOf(Row, i)[X], Row.Alpha[X], Layers.Depth);
            if (k * layer.Op == 0) continue;  // no coverage: the pixel stays as it is
            SolidColorPixel(layer, in, out, k, 0);
            in = out;
        }
    }
    if (in != out) std::memcpy(out, in, 4);
}

namespace {

// How many rows ahead the heights are prefetched.
constexpr int32_t kRowsAhead = 2;

// Whether the Bytes bytes at Block meet Dest's span (addresses compared as
// numbers: the blocks may belong to different objects).
bool Meets(const uint8_t* Block, std::size_t Bytes, const uint8_t* Span, std::size_t SpanBytes) {
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(Block), s = reinterpret_cast<std::uintptr_t>(Span);
    return b < s + SpanBytes && s < b + Bytes;
}

}  // namespace

VX_Status BevelCompositor::Prepare(const uint8_t* Src, uint8_t* Dest, const BevelPlanes& Planes,
                                   const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                                   const BevelSettings& Settings, const Parallel& Par) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    if (!IsBlendMode(Settings.HighlightBlendMode) || !IsBlendMode(Settings.ShadowBlendMode))
        return VX_STATUS_INVALID_PARAMETER;

    // The inputs whose rows lie within Dest's span are read through row
    // buffers, one row of each at a time.
    const std::size_t w = static_cast<std::size_t>(Width), lastRow = static_cast<std::size_t>(Height) - 1;
    const std::size_t destSpan = lastRow * static_cast<std::size_t>(Stride) + 4 * w;
    StageHighlight_ = Meets(Planes.Highlight, lastRow * Planes.HighlightStride + w, Dest, destSpan);
    StageShadow_ = Meets(Planes.Shadow, lastRow * Planes.ShadowStride + w, Dest, destSpan);
    StageHeights_ = Meets(Planes.Heights + Planes.HeightStride + 1, lastRow * Planes.HeightStride + w, Dest, destSpan);
    StageAlpha_ = Meets(Alpha, lastRow * w + w, Dest, destSpan);
    const int32_t staged = StageHighlight_ + StageShadow_ + StageHeights_ + StageAlpha_;

    bool allocated = true;
    for (Scratch<uint8_t>& row : Rows_) {
        row = AllocScratch<uint8_t>(256);
        allocated = allocated && row;
    }
    // A split paints bands at once: each slot has its own row buffers.
    const bool split = SplitsRows(Par, Width, Height);
    Staged_.reset();
    if (staged > 0) {
        if (split)
            allocated = SlotStaged_.Allocate(Par.Threads(), static_cast<int64_t>(staged) * Width) && allocated;
        else
            Staged_ = AllocScratch<uint8_t>(static_cast<int64_t>(staged) * Width);
        allocated = allocated && (split || Staged_);
    }
    if (!allocated) {
        for (Scratch<uint8_t>& row : Rows_) row.reset();
        Staged_.reset();
        SlotStaged_.Release();
        return VX_STATUS_OUT_OF_MEMORY;
    }
    Par_ = &Par;

    Layers_ = BevelLayers{};
    Layers_.Depth = std::max(Settings.Depth, 0);
    const int32_t modes[2] = {Settings.ShadowBlendMode, Settings.HighlightBlendMode};
    const int32_t opacities[2] = {Settings.ShadowOpacity, Settings.HighlightOpacity};
    const int32_t colors[2][3] = {{Settings.ShadowBlue, Settings.ShadowGreen, Settings.ShadowRed},
                                  {Settings.HighlightBlue, Settings.HighlightGreen, Settings.HighlightRed}};
    for (int i = 0; i < 2; ++i) {
        SolidColorPass& pass = i == 0 ? Layers_.Shadow : Layers_.Highlight;
        pass.Mode = modes[i];
        pass.Op = PercentToByte(std::clamp(opacities[i], 0, 100));
        for (int c = 0; c < 3; ++c) {
            pass.Ce[c] = ClampLevel(colors[i][c]);  // they index table rows
            pass.Row[c] = Rows_[3 * i + c].get();
        }
        // Only the colour's three rows of each layer's blend table are read.
        BuildBlendRows(pass.Mode, pass.Ce, {Rows_[3 * i].get(), Rows_[3 * i + 1].get(), Rows_[3 * i + 2].get()});
        pass.HasClip = false;
        pass.GrowAlpha = false;
        if constexpr (kHaveSse2) PrepareOpaqueLevels(pass);  // read by the vector forms only
    }

#if TESSARY_HAVE_SSE2
    // Images larger than the caches, apart from Src and the planes: Dest is
    // written once, without reading its lines in first.
    Layers_.StreamDest = StreamsDest(Src, Dest, Height, Stride);
#endif
    Src_ = Src;
    Dest_ = Dest;
    Planes_ = Planes;
    Alpha_ = Alpha;
    Width_ = Width;
    Height_ = Height;
    Stride_ = Stride;
    return VX_STATUS_OK;
}

void BevelCompositor::Run() const { Run(RunGroupForm()); }

void BevelCompositor::Run(GroupForm Form) const {
    if (!SplitsRows(*Par_, Width_, Height_)) {
        RunRows(Form, 0, Height_);
        return;
    }
    // Each band reads its rows of the planes before it writes them (the rule
    // for planes within Dest holds per row), and only its own Dest rows.
    ForRowBands(*Par_, Width_, Height_, [&](int32_t First, int32_t End, int32_t Slot) {
        const bool staged = StageHighlight_ || StageShadow_ || StageHeights_ || StageAlpha_;
        RunBand(Form, First, End, staged ? SlotStaged_[Slot] : nullptr);
    });
}

void BevelCompositor::RunRows(GroupForm Form, int32_t FirstRow, int32_t Rows) const {
    RunBand(Form, FirstRow, FirstRow + Rows, Staged_.get());
}

void BevelCompositor::RunBand(GroupForm Form, int32_t FirstRow, int32_t EndRow, uint8_t* Staged) const {
    const int32_t Rows = EndRow - FirstRow;
    BevelLevelCache cache;
    const int32_t groupEnd = GroupedEnd(Width_, kPixelGroup);
    const std::size_t w = static_cast<std::size_t>(Width_);
    // Inputs within Dest: the vector forms read them in place, working out
    // the strengths of the whole row into the row buffers before they paint
    // it (the few pixels alone keep copies of their inputs); the plain
    // statement, or a single staged input, copies each row out first.
    const int32_t staged = StageHighlight_ + StageShadow_ + StageHeights_ + StageAlpha_;
    const bool inPlace = staged >= 2 && Form != GroupForm::Scalar;
    uint8_t* buffer = Staged;
    const auto rowOf = [&](const uint8_t* Row, bool Staged) {
        if (!Staged || inPlace) return Row;
        std::memcpy(buffer, Row, w);
        const uint8_t* copy = buffer;
        buffer += w;
        return copy;
    };
    for (int32_t y = FirstRow; y < FirstRow + Rows; ++y) {
        const std::size_t row = static_cast<std::size_t>(y);
        buffer = Staged;
        const BevelRow planes{rowOf(Planes_.Highlight + row * Planes_.HighlightStride, StageHighlight_),
                              rowOf(Planes_.Shadow + row * Planes_.ShadowStride, StageShadow_),
                              rowOf(Planes_.Heights + (row + 1) * Planes_.HeightStride + 1, StageHeights_),
                              rowOf(Alpha_ + row * w, StageAlpha_)};
        const uint8_t* src = Src_ + row * static_cast<std::size_t>(Stride_);
        uint8_t* dest = Dest_ + row * static_cast<std::size_t>(Stride_);
#if TESSARY_HAVE_SSE2
        // Reading in place, the heights of a row a little further down are
        // prefetched now: every pixel reads its height (the mask and the planes
        // only beside sloped heights, prefetched along the row).
        if (inPlace && y + kRowsAhead < FirstRow + Rows) {
            const uint8_t* heights = Planes_.Heights + (row + kRowsAhead + 1) * Planes_.HeightStride + 1;
            for (std::size_t x = 0; x < w; x += 64)
                _mm_prefetch(reinterpret_cast<const char*>(heights + x), _MM_HINT_T0);
        }
#endif
        if (!inPlace) {
            BevelGroups(Form, Layers_, cache, src, dest, planes, groupEnd);
            for (int32_t x = groupEnd; x < Width_; ++x) BevelPixel(Layers_, src, dest, planes, x);
            continue;
        }
        uint8_t alone[4][kPixelGroup];
        const int32_t tail = std::min(Width_ - groupEnd, kPixelGroup - 1);  // below one group
        for (int32_t t = 0; t < tail; ++t) {
            alone[0][t] = planes.Highlight[groupEnd + t];
            alone[1][t] = planes.Shadow[groupEnd + t];
            alone[2][t] = planes.Heights[groupEnd + t];
            alone[3][t] = planes.Alpha[groupEnd + t];
        }
        // Dest's lines that hold the row's inputs were read just now: stored
        // as usual; the rest of the row is streamed.
        std::uintptr_t readEnd = 0;
        const std::uintptr_t rowStart = reinterpret_cast<std::uintptr_t>(dest), rowEnd = rowStart + 4 * w;
        for (const uint8_t* input : {planes.Highlight, planes.Shadow, planes.Heights, planes.Alpha}) {
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(input);
            if (at >= rowStart && at < rowEnd) readEnd = std::max(readEnd, std::min(at + w, rowEnd) - rowStart);
        }
        constexpr std::uintptr_t kLine = 64;
        const std::uintptr_t lineEnd = ((rowStart + readEnd + kLine - 1) & ~(kLine - 1)) - rowStart;
        const int32_t streamFrom = readEnd == 0 ? 0 : static_cast<int32_t>(std::min<std::uintptr_t>(lineEnd / 4, w));
        BevelGroups(Form, Layers_, cache, src, dest, planes, groupEnd, Staged, streamFrom);
        const BevelRow tailRow{alone[0], alone[1], alone[2], alone[3]};
        for (int32_t t = 0; t < tail; ++t) BevelPixel(Layers_, src + 4 * groupEnd, dest + 4 * groupEnd, tailRow, t);
    }
#if TESSARY_HAVE_SSE2
    if (Layers_.StreamDest && Form != GroupForm::Scalar) _mm_sfence();  // the streamed stores ordered before the return
#endif
}

VX_Status CompositeBevel(const uint8_t* Src, uint8_t* Dest, const uint8_t* HighlightPlane,
                         const uint8_t* ShadowPlane, const uint8_t* HeightPlane, const uint8_t* Alpha,
                         int32_t Width, int32_t Height, int32_t Stride, int32_t HighlightBlendMode,
                         int32_t HighlightOpacity, int32_t HighlightBlue, int32_t HighlightGreen,
                         int32_t HighlightRed, int32_t ShadowBlendMode, int32_t ShadowOpacity, int32_t ShadowBlue,
                         int32_t ShadowGreen, int32_t ShadowRed, int32_t Depth) {
    const std::size_t w = Width > 0 ? static_cast<std::size_t>(Width) : 0;
    const BevelPlanes planes{HighlightPlane, ShadowPlane, HeightPlane, w, w, w + 2};
    const BevelSettings settings{HighlightBlendMode, HighlightOpacity, HighlightBlue, HighlightGreen, HighlightRed,
                                 ShadowBlendMode,    ShadowOpacity,    ShadowBlue,    ShadowGreen,    ShadowRed,
                                 Depth};
    BevelCompositor compositor;
    if (VX_Status s = compositor.Prepare(Src, Dest, planes, Alpha, Width, Height, Stride, settings)) return s;
    compositor.Run();
    return VX_STATUS_OK;
}

}  // namespace tessary
