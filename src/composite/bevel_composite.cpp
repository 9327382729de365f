#include "composite/bevel_composite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "alloc.h"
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
namespace {

inline const SolidColorPass& LayerOf(const BevelLayers& Layers, int i) {
    return i == 0 ? Layers.Shadow : Layers.Highlight;
}

inline const uint8_t* PlaneOf(const BevelRow& Row, int i) { return i == 0 ? Row.Shadow : Row.Highlight; }

// Strengths of the two layers (shadow first) for the groups of pixels x to
// x + Count - 1, Count a multiple of 4, 0 throughout a group whose four
// heights are all flat: the plain statement.
void GroupStrengthsScalar(const BevelRow& Row, int32_t Depth, int32_t X, int32_t Count, uint8_t* Shadow,
                          uint8_t* Highlight) {
    for (int32_t g = 0; g < Count; g += 4) {
        bool flat = true;
        for (int i = 0; i < 4; ++i) flat = flat && IsFlatHeight(Row.Heights[X + g + i]);
        for (int i = 0; i < 4; ++i) {
            const int32_t x = X + g + i, a = Row.Alpha[x];
            Shadow[g + i] = static_cast<uint8_t>(flat ? 0 : BevelStrength(Row.Shadow[x], a, Depth));
            Highlight[g + i] = static_cast<uint8_t>(flat ? 0 : BevelStrength(Row.Highlight[x], a, Depth));
        }
    }
}

#if TESSARY_HAVE_SSE2
// Eight strengths on 16-bit lanes from plane and mask levels (0..255):
// p x a / 255, then x Depth / 64 limited to 255. Depth is at most 16320 here,
// where every k >= 1 already reaches 255, so the product k x Depth stays below
// 2^22: its high half is non-zero only where the result saturates.
inline __m128i StrengthLanesSse2(__m128i P16, __m128i A16, __m128i Depth16, bool Unit) {
    const __m128i k = Div255x16Sse2(_mm_mullo_epi16(P16, A16));
    if (Unit) return k;
    const __m128i lo = _mm_mullo_epi16(k, Depth16), hi = _mm_mulhi_epu16(k, Depth16);
    const __m128i big = _mm_andnot_si128(_mm_cmpeq_epi16(hi, _mm_setzero_si128()), _mm_set1_epi16(0x0FFF));
    return _mm_or_si128(_mm_srli_epi16(lo, 6), big);  // above 255 where it saturates
}

// The same strengths sixteen pixels at a time, the last groups of the range
// by the plain statement.
void GroupStrengthsSse2(const BevelRow& Row, int32_t Depth, int32_t X, int32_t Count, uint8_t* Shadow,
                        uint8_t* Highlight) {
    const bool unit = Depth == 64;
    const __m128i depth16 = _mm_set1_epi16(static_cast<int16_t>(std::min(Depth, 64 * 255)));
    const __m128i zero = _mm_setzero_si128(), ones = _mm_cmpeq_epi8(zero, zero);
    int32_t g = 0;
    for (; g + 16 <= Count; g += 16) {
        const int32_t x = X + g;
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row.Heights + x));
        const __m128i flatBytes = _mm_or_si128(_mm_cmpeq_epi8(h, zero), _mm_cmpeq_epi8(h, ones));
        if (_mm_movemask_epi8(flatBytes) == 0xFFFF) {  // four flat groups: the planes are not needed
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Shadow + g), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Highlight + g), zero);
            continue;
        }
        const __m128i keep = _mm_andnot_si128(_mm_cmpeq_epi32(flatBytes, ones), ones);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row.Alpha + x));
        // Inside the shape (mask 255) at Depth 64 the strength is the plane byte.
        const bool planeIsStrength = unit && _mm_movemask_epi8(_mm_cmpeq_epi8(a, ones)) == 0xFFFF;
        const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
        uint8_t* out[2] = {Shadow + g, Highlight + g};
        for (int i = 0; i < 2; ++i) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PlaneOf(Row, i) + x));
            __m128i k = p;
            if (!planeIsStrength) {
                const __m128i kLo = StrengthLanesSse2(_mm_unpacklo_epi8(p, zero), aLo, depth16, unit);
                const __m128i kHi = StrengthLanesSse2(_mm_unpackhi_epi8(p, zero), aHi, depth16, unit);
                k = _mm_packus_epi16(kLo, kHi);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[i]), _mm_and_si128(k, keep));
        }
    }
    if (g < Count) GroupStrengthsScalar(Row, Depth, X + g, Count - g, Shadow + g, Highlight + g);
}
#endif  // TESSARY_HAVE_SSE2

inline bool NoCoverage(const SolidColorPass& Pass, const uint8_t* K) {
    return Pass.Op == 0 || (K[0] | K[1] | K[2] | K[3]) == 0;
}

#if TESSARY_HAVE_SSE2
// Strengths are prepared for this many pixels at a time.
constexpr int32_t kChunk = 1024;

// Levels are prepared for a new uniform strength only ahead of a run of at
// least this many pixels sharing it (preparing costs 64 plain groups).
constexpr int32_t kUniformRun = 128;

// Stretches without coverage at least this long are copied here rather than
// by the fill.
constexpr int32_t kZeroRun = 32;

inline bool ZeroBytes16(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

inline uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Any non-zero byte among the first N (a multiple of 4).
inline bool AnyNonZero(const uint8_t* p, int32_t N) {
    int32_t x = 0;
    for (; x + 16 <= N; x += 16)
        if (!ZeroBytes16(p + x)) return true;
    for (; x < N; x += 4)
        if (Word(p + x) != 0) return true;
    return false;
}

// One layer over N grouped pixels (In may be Out). Long stretches without
// coverage are copied (or left alone in place); opaque groups whose four
// strengths are one level K (not 255, which the fill looks up itself) take
// the prepared levels; the rest go to the fill's rows.
void LayerRowSse2(const SolidColorPass& Pass, int32_t& CachedK, uint32_t (&Levels)[3][256], const uint8_t* In,
                  uint8_t* Out, const uint8_t* K, int32_t N) {
    const auto fill = [&](int32_t From, int32_t To) {
        if (From < To) SolidColorGroupsSse2(Pass, In + 4 * From, Out + 4 * From, K + From, nullptr, To - From);
    };
    const bool uniformLevels = !IsWholePixelMode(Pass.Mode);
    int32_t pending = 0;  // first group not yet written
    for (int32_t x = 0; x < N;) {
        const uint32_t w = Word(K + x), k = w & 0xFF;
        if (w == 0) {  // a stretch without coverage: copied, or left alone in place
            int32_t end = x + 4;
            while (end + 16 <= N && ZeroBytes16(K + end)) end += 16;
            while (end < N && Word(K + end) == 0) end += 4;
            if (end - x >= kZeroRun) {
                fill(pending, x);
                if (In != Out) std::memcpy(Out + 4 * x, In + 4 * x, 4 * static_cast<std::size_t>(end - x));
                pending = end;
            }
            x = end;
            continue;
        }
        if (!uniformLevels || k == 255 || w != k * 0x01010101u) {
            x += 4;
            continue;
        }
        int32_t end = x + 4;
        while (end < N && Word(K + end) == w) end += 4;
        if (static_cast<int32_t>(k) != CachedK) {
            if (end - x < kUniformRun) {  // too short to prepare for: left to the fill
                x = end;
                continue;
            }
            PrepareUniformLevels(Pass, static_cast<uint8_t>(k), Levels);
            CachedK = static_cast<int32_t>(k);
        }
        fill(pending, x);
        for (; x < end; x += 4) {
            uint32_t p[4];
            std::memcpy(p, In + 4 * x, 16);
            if ((p[0] & p[1] & p[2] & p[3]) >= 0xFF000000u)
                WriteUniformLevels(Levels, p, Out + 4 * x);
            else
                fill(x, x + 4);  // not opaque throughout
        }
        pending = end;
    }
    fill(pending, N);
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace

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
                     const BevelRow& Row, int32_t GroupEnd) {
    alignas(16) uint8_t k[2][kChunk];
    for (int32_t x = 0; x < GroupEnd; x += kChunk) {
        const int32_t n = std::min(kChunk, GroupEnd - x);
        GroupStrengthsSse2(Row, Layers.Depth, x, n, k[0], k[1]);
        const uint8_t* in = Src + 4 * x;
        uint8_t* out = Dest + 4 * x;
        // A layer without coverage in the stretch is skipped (the next layer
        // then reads Src); within a layer, groups without coverage are left
        // alone in place and copied otherwise.
        for (int i = 0; i < 2; ++i) {
            if (LayerOf(Layers, i).Op == 0 || !AnyNonZero(k[i], n)) continue;
            LayerRowSse2(LayerOf(Layers, i), Cache.K[i], Cache.Levels[i], in, out, k[i], n);
            in = out;
        }
        if (in != out) std::memcpy(out, in, 4 * static_cast<std::size_t>(n));
    }
}
#endif  // TESSARY_HAVE_SSE2

void BevelGroups(GroupForm Form, const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src,
                 uint8_t* Dest, const BevelRow& Row, int32_t GroupEnd) {
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) return BevelGroupsSse2(Layers, Cache, Src, Dest, Row, GroupEnd);
#endif
    (void)Cache;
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

// Whether the Bytes bytes at Block meet Dest's span (addresses compared as
// numbers: the blocks may belong to different objects).
bool Meets(const uint8_t* Block, std::size_t Bytes, const uint8_t* Span, std::size_t SpanBytes) {
    const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(Block), s = reinterpret_cast<std::uintptr_t>(Span);
    return b < s + SpanBytes && s < b + Bytes;
}

}  // namespace

VX_Status BevelCompositor::Prepare(const uint8_t* Src, uint8_t* Dest, const BevelPlanes& Planes,
                                   const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                                   const BevelSettings& Settings) {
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

    // One table serves both layers: each layer's rows are copied out of it
    // before the next build, and it goes before the painting.
    Scratch<uint8_t> table = AllocScratch<uint8_t>(kBlendTableSize);
    bool allocated = static_cast<bool>(table);
    for (Scratch<uint8_t>& row : Rows_) {
        row = AllocScratch<uint8_t>(256);
        allocated = allocated && row;
    }
    Staged_.reset();
    if (staged > 0) {
        Staged_ = AllocScratch<uint8_t>(static_cast<int64_t>(staged) * Width);
        allocated = allocated && Staged_;
    }
    if (!allocated) {
        for (Scratch<uint8_t>& row : Rows_) row.reset();
        Staged_.reset();
        return VX_STATUS_OUT_OF_MEMORY;
    }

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
        BuildBlendTable(pass.Mode, table.get());
        for (int c = 0; c < 3; ++c) {
            pass.Ce[c] = ClampLevel(colors[i][c]);  // they index table rows
            uint8_t* row = Rows_[3 * i + c].get();
            if (!IsWholePixelMode(pass.Mode)) std::memcpy(row, table.get() + pass.Ce[c] * 256, 256);
            pass.Row[c] = row;
        }
        pass.HasClip = false;
        pass.GrowAlpha = false;
        if constexpr (kHaveSse2) PrepareOpaqueLevels(pass);  // read by the vector forms only
    }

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
    BevelLevelCache cache;
    const int32_t groupEnd = GroupedEnd(Width_, kPixelGroup);
    const std::size_t w = static_cast<std::size_t>(Width_);
    // A row of an input within Dest is copied out before Dest's row is written.
    uint8_t* buffer = Staged_.get();
    const auto rowOf = [&](const uint8_t* Row, bool Staged) {
        if (!Staged) return Row;
        std::memcpy(buffer, Row, w);
        const uint8_t* copy = buffer;
        buffer += w;
        return copy;
    };
    for (int32_t y = 0; y < Height_; ++y) {
        const std::size_t row = static_cast<std::size_t>(y);
        buffer = Staged_.get();
        const BevelRow planes{rowOf(Planes_.Highlight + row * Planes_.HighlightStride, StageHighlight_),
                              rowOf(Planes_.Shadow + row * Planes_.ShadowStride, StageShadow_),
                              rowOf(Planes_.Heights + (row + 1) * Planes_.HeightStride + 1, StageHeights_),
                              rowOf(Alpha_ + row * w, StageAlpha_)};
        const uint8_t* src = Src_ + row * static_cast<std::size_t>(Stride_);
        uint8_t* dest = Dest_ + row * static_cast<std::size_t>(Stride_);
        BevelGroups(Form, Layers_, cache, src, dest, planes, groupEnd);
        for (int32_t x = groupEnd; x < Width_; ++x) BevelPixel(Layers_, src, dest, planes, x);
    }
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
