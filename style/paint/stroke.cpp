// Strokes painted with a gradient or a pattern: the colour stroke's band and
// blend, with the paint taken per pixel from a fill image.
#include "sse2_lanes.h"

#include <cstring>
#include <new>
#include <optional>

#include "distance.h"
#include "fill.h"
#include "layout.h"
#include "planes.h"
#include "effects/effect_calls.h"
#include "ramp.h"
#include "stroke.h"
#include "rows.h"
#include "effects/effect_masks.h"
#include "fill/tile_pattern.h"
#include "float_env.h"

namespace tessary::paint {

namespace detail {

// Outside and centre strokes draw beyond the shape, where the destination may be transparent, so
// its alpha has to rise with them. An inside stroke is clipped to the shape and skips that step.
bool StrokeGrowsAlpha(int32_t Position) { return Position != VX_STROKE_INSIDE; }

// Writes one level a pixel for the whole canvas, before opacity and paint alpha count. The inside
// band is not yet limited to the shape here: DrawFilledStroke does that row by row with
// ClipLevels.
VX_Status StrokeBand(GroupForm Form, const Canvas& C, const FilledStroke& S, uint8_t* Band) {
    const uint8_t* table = S.Contour.data();
    switch (S.Position) {
    case VX_STROKE_OUTSIDE:
        return BuildOutsideStrokeMask(Form, C.Mask, Band, C.Width, C.Height, S.Size, S.Soften, S.Noise, table,
                                      Threads(C));
    case VX_STROKE_CENTER:
        return BuildCenterStrokeMask(Form, C.Mask, Band, C.Width, C.Height, S.Size, S.Soften, S.Noise, table,
                                     Threads(C));
    default:
        break;
    }
    return BuildInsideStrokeMask(Form, C.Mask, Band, C.Width, C.Height, S.Size, S.Soften, S.InvertStroke, S.Noise,
                                 table, Threads(C));
}

// Multiplies two levels and divides by 255, rounding down: 200 under a mask of 128 gives 25600,
// and (25600 + 100 + 1) >> 8 is 100. The 16-bit lanes cannot overflow, as the largest sum is 65025
// + 254 + 1 = 65280, but the shifts must be unsigned because products above 32767 would otherwise
// count as negative.
void ClipLevels(const uint8_t* Levels, const uint8_t* Mask, uint8_t* Out, int32_t Count) {
    const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    auto div255 = [one](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8); };
    int32_t i = 0;
    for (; i + 16 <= Count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Levels + i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + i));
        const __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(m, zero)));
        const __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(m, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < Count; ++i) Out[i] = static_cast<uint8_t>(Div255(Levels[i] * Mask[i]));
}

// Raises alpha by the union rule a + c - a c, with c the product of paint alpha, band level and
// Op. For a = 100, paint alpha 255, band 128 and Op 127: Div255(32640) = 128, cov = 16256, a x cov
// over 255 gives 6374, sum = 25500 + 16256 - 6374 = 35382, and the new alpha is 138. The colour
// bytes are left alone.
void GrowStrokeAlphaRow(uint8_t* Dest, const uint8_t* Band, const uint8_t* Paint, int32_t Width, int32_t Op) {
    // One pixel: a pixel without coverage keeps its alpha (Div255(255 a) = a).
    auto grow = [Op](uint8_t* D, int32_t PaintAlpha, int32_t BandLevel) {
        const int32_t cov = Div255(PaintAlpha * BandLevel) * Op;
        const int32_t a = D[3];
        const int32_t ac = a * cov;
        // a x cov goes beyond the range stated for Div255, so this quotient can fall short: 255 x
        // 65025 gives 65024, not 65025. The sum is then 65026, which still ends as 255. The vector
        // path must keep the same shifts to give the same bytes.
        const int32_t sum = 255 * a + cov - ((ac + (ac >> 8) + 1) >> 8);
        D[3] = static_cast<uint8_t>(Div255(sum));
    };
    // Four pixels at once, the same integer steps in 32-bit lanes (products
    // of two levels fit 16 bits; a x cov is formed from its 16-bit halves).
    const __m128i opacity = _mm_set1_epi32(Op), one = _mm_set1_epi32(1), l255 = _mm_set1_epi32(255);
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    auto div255 = [one](__m128i v) {
        return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(v, _mm_srli_epi32(v, 8)), one), 8);
    };
    int32_t x = 0;
    for (; x + 4 <= Width; x += 4) {
        // The load needs sixteen bytes left in the row. The 12 added below and the loop's own 4
        // step past them together.
        if (x + 16 <= Width &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Band + x)),
                                             _mm_setzero_si128())) == 0xFFFF) {
            x += 12;  // sixteen pixels without coverage
            continue;
        }
        uint32_t levels;
        std::memcpy(&levels, Band + x, 4);
        // In a mixed group the paint of uncovered pixels is loaded too, possibly undrawn, but
        // their band level of 0 makes cov 0, so their alpha comes back unchanged.
        if (levels == 0) continue;
        const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(levels)),
                                                               _mm_setzero_si128()),
                                             _mm_setzero_si128());
        const __m128i pa = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Paint + 4 * x)), 24);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dest + 4 * x));
        const __m128i a = _mm_srli_epi32(d, 24);
        const __m128i cov = _mm_mullo_epi16(div255(_mm_mullo_epi16(pa, b)), opacity);
        // The product takes up to 24 bits, so two 16-bit halves are joined: 100 x 16256 = 1625600
        // has high half 24 and low half 52736.
        const __m128i ac = _mm_or_si128(_mm_mullo_epi16(a, cov), _mm_slli_epi32(_mm_mulhi_epu16(a, cov), 16));
        const __m128i t = div255(ac);
        const __m128i D = _mm_sub_epi32(_mm_add_epi32(_mm_mullo_epi16(a, l255), cov), t);
        const __m128i alpha = div255(D);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + 4 * x),
                         _mm_or_si128(_mm_and_si128(d, colours), _mm_slli_epi32(alpha, 24)));
    }
    for (; x < Width; ++x)
        if (Band[x]) grow(Dest + 4 * x, Paint[4 * x + 3], Band[x]);
}

// Prepares what the rows share, so that Row can stay const and threads need only their own Fill
// and Scratch. If a block is missing the work stops early, so ok() must be checked before Row is
// called.
ShapeBurstRows::ShapeBurstRows(const Canvas& C, const FilledStroke& S, const Allocator* With)
    : ramp16_(With, 4 * sizeof(uint16_t) * kLayoutRampSize),
      ramp8_(With, 4 * kLayoutRampSize),
      // One plane of column distances per side the stroke measures: outside, then inside.
      columns_(With, (S.Position == VX_STROKE_CENTER ? 2 : 1) * static_cast<std::size_t>(C.Width) * C.Height),
      mask_(C.Mask),
      width_(C.Width),
      height_(C.Height),
      position_(S.Position),
      dither_(S.Gradient.Dither) {
    if (!ok()) return;
    PaintRamp(S.Gradient.Stops, S.Gradient.Reverse, kLayoutRampSize, ramp16_.as<uint16_t>(), ramp8_.data(), &mirror_);
    const int32_t size = ClampInt(S.Size, 1, 250);
    // Maps the signed distance s from the edge, positive outside, to a ramp position t. For size
    // 10 and d = 3, s is 2.5 outside and -2.5 inside. An outside stroke gives t = 0.25 and an
    // inside one 1 - 0.25 = 0.75. A centre stroke covers both sides at half the slope, giving
    // 0.625 and 0.375.
    k_ = 1.0f / static_cast<float>(size);  // t = s k + c
    c_ = 0.0f;
    if (S.Position == VX_STROKE_INSIDE) c_ = 1.0f;
    if (S.Position == VX_STROKE_CENTER) {
        k_ = static_cast<float>(0.5 / size);
        c_ = 0.5f;
    }
    // Beyond Size + 0.5 from the edge every position is limited to 0 or 1.
    cap_ = size + 1;
    for (bool inside : {false, true})
        if (Measures(inside)) ColumnDistances(C.Mask, C.Width, C.Height, inside, cap_, Columns(inside));
}

bool ShapeBurstRows::Measures(bool Inside) const {
    return Inside ? position_ != VX_STROKE_OUTSIDE : position_ != VX_STROKE_INSIDE;
}

// Only a centre stroke has a second plane. An inside stroke keeps its distances in the first, the
// sole plane allocated for it, so an offset there would run past the block.
uint8_t* ShapeBurstRows::Columns(bool Inside) const {
    const bool second = Inside && position_ == VX_STROKE_CENTER;
    return columns_.data() + (second ? static_cast<std::size_t>(width_) * height_ : 0);
}

// Draws in two passes, one per side of the edge, with mask levels from 128 up counting as inside.
// Where the band level is 0 Fill may keep its old bytes, so nothing may depend on those pixels.
void ShapeBurstRows::Row(int32_t y, const uint8_t* Levels, uint8_t* Fill, void* Scratch) const {
    const uint16_t* r16 = ramp16_.as<uint16_t>();
    const uint8_t* mask = mask_ + static_cast<std::size_t>(y) * width_;
    for (bool inside : {false, true}) {
        if (!Measures(inside)) {
            // The shape's side of an outside stroke lies below 0, the other
            // side of an inside stroke above 1, at every distance.
            const int32_t e = EntryOf(inside ? -1.0f : 2.0f, mirror_, kLayoutRampSize);
            for (int32_t x = 0; x < width_; ++x) {
                if (x + 16 <= width_ &&
                    _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Levels + x)),
                                                     _mm_setzero_si128())) == 0xFFFF) {
                    x += 15;  // sixteen pixels off the band
                    continue;
                }
                if (Levels[x] && (mask[x] >= 128) == inside)
                    EntryColor(r16, ramp8_.data(), dither_, e, x, y, Fill + 4 * x);
            }
            continue;
        }
        RowDistances(mask_, Levels, Columns(inside), width_, y, inside, cap_, Scratch, [&](int32_t x, int64_t d2) {
            const float d = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(static_cast<float>(d2))));
            // The edge is taken to lie half a pixel short of the measured distance, so at d = 1 a
            // pixel outside gets s = 0.5 and one inside gets -0.5.
            const float s = inside ? 0.5f - d : d - 0.5f;
            const int32_t e = EntryOf(s * k_ + c_, mirror_, kLayoutRampSize);
            EntryColor(r16, ramp8_.data(), dither_, e, x, y, Fill + 4 * x);
        });
    }
}

// Builds one period of the repeating pattern: first the pattern at tile size in scaled, then the
// same pixels moved by the phase into Tile. Tile is packed, 4 x TileWidth bytes a row, and stays
// unwritten on failure.
VX_Status PatternTile(const PatternPaint& P, int32_t TileWidth, int32_t TileHeight, uint8_t* Tile,
                      const Allocator* With) {
    const std::size_t tilePixels = static_cast<std::size_t>(TileWidth) * TileHeight;
    Block scaled(With, 4 * tilePixels);
    if (!scaled.ok()) return VX_STATUS_OUT_OF_MEMORY;
    // The sizes decide, not Scale: a 20 x 20 pattern at 102 percent still rounds to 20 x 20 and is
    // copied as it is. Rows are copied singly because the source may be padded.
    if (TileWidth == P.Width && TileHeight == P.Height) {
        for (int32_t y = 0; y < P.Height; ++y)
            std::memcpy(scaled.data() + static_cast<std::size_t>(y) * 4 * TileWidth,
                        P.Pixels + static_cast<std::size_t>(y) * P.Stride, 4 * static_cast<std::size_t>(P.Width));
    } else {
        // Colours: the pattern fill on a transparent tile writes the scaled
        // colour wherever the scaled alpha is above 0. Alphas: the same on a
        // copy whose colour bytes hold the alpha and whose alpha is 255.
        Block alphas(With, 4 * tilePixels), full(With, tilePixels);
        Block copy(With, 4 * static_cast<std::size_t>(P.Width) * P.Height);
        if (!alphas.ok() || !full.ok() || !copy.ok()) return VX_STATUS_OUT_OF_MEMORY;
        std::memset(scaled.data(), 0, 4 * tilePixels);
        std::memset(alphas.data(), 0, 4 * tilePixels);
        std::memset(full.data(), 255, tilePixels);
        for (int32_t y = 0; y < P.Height; ++y)
            for (int32_t x = 0; x < P.Width; ++x) {
                const uint8_t a = P.Pixels[static_cast<std::size_t>(y) * P.Stride + 4 * x + 3];
                uint8_t* q = copy.data() + 4 * (static_cast<std::size_t>(y) * P.Width + x);
                // A source pixel of alpha 90 becomes an opaque grey of 90, so the second fill
                // scales alpha as if it were a colour.
                q[0] = q[1] = q[2] = a;
                q[3] = 255;
            }
        if (VX_Status s = VX_FillWithPattern(scaled.data(), scaled.data(), full.data(), TileWidth, TileHeight,
                                             4 * TileWidth, VX_BLEND_NORMAL, 100, P.Pixels, P.Width, P.Height,
                                             P.Stride, P.Scale))
            return s;
        if (VX_Status s = VX_FillWithPattern(alphas.data(), alphas.data(), full.data(), TileWidth, TileHeight,
                                             4 * TileWidth, VX_BLEND_NORMAL, 100, copy.data(), P.Width, P.Height,
                                             4 * P.Width, P.Scale))
            return s;
        for (std::size_t i = 0; i < tilePixels; ++i) scaled.data()[4 * i + 3] = alphas.data()[4 * i];
    }
    // Move by the phase: tile pixel (i, j) takes scaled ((i - PhaseX) mod SW, (j - PhaseY) mod SH).
    auto wrap = [](int64_t v, int32_t n) { return static_cast<int32_t>(((v % n) + n) % n); };
    for (int32_t j = 0; j < TileHeight; ++j) {
        // The second modulo is needed because % keeps the sign of its left side: with height 8 and
        // PhaseY 3, j = 1 gives -2, then 6. Subtracting in 64 bits keeps a large phase from
        // overflowing.
        const int32_t sj = wrap(static_cast<int64_t>(j) - P.PhaseY, TileHeight);
        for (int32_t i = 0; i < TileWidth; ++i) {
            const int32_t si = wrap(static_cast<int64_t>(i) - P.PhaseX, TileWidth);
            std::memcpy(Tile + 4 * (static_cast<std::size_t>(j) * TileWidth + i),
                        scaled.data() + 4 * (static_cast<std::size_t>(sj) * TileWidth + si), 4);
        }
    }
    return VX_STATUS_OK;
}

bool PatternTileSize(const PatternPaint& P, int32_t* TileWidth, int32_t* TileHeight) {
    auto side = [&](int32_t n) {
        // Rounds half up, and the next line keeps at least one pixel: 15 at 50 percent gives 800 /
        // 100 = 8, while 3 at 10 percent gives 80 / 100 = 0 and so 1.
        const int64_t v = (static_cast<int64_t>(n) * P.Scale + 50) / 100;
        return v < 1 ? int64_t{1} : v;
    };
    const int64_t w = side(P.Width), h = side(P.Height);
    // Each side is limited first so that w x h fits in 64 bits. The outputs are set only on
    // success.
    if (w > INT32_MAX || h > INT32_MAX || PlaneBytes(w * h, 4) == 0 || PlaneBytes(w, 4 * h) == 0) return false;
    *TileWidth = static_cast<int32_t>(w);
    *TileHeight = static_cast<int32_t>(h);
    return true;
}

}  // namespace detail

// Checks the arguments and hands a plain colour to RunStroke. For a gradient or pattern it builds
// the band for the whole canvas, prepares the paint, and only then composites row by row, so a
// failed band or paint allocation returns before any row is laid down.
VX_Status DrawFilledStroke(const Canvas& C, const FilledStroke& S, const Allocator* With) try {
    if (!C.Src || !C.Dest || !C.Mask) return VX_STATUS_NULL_REFERENCE;
    // Tested ahead of the size checks, so a null pattern is reported as null even when the canvas
    // size is wrong too.
    if (S.FillType == kFillPattern && !S.Pattern.Pixels) return VX_STATUS_NULL_REFERENCE;
    if (VX_Status s = detail::CheckCanvas(C)) return s;
    if (S.BlendMode < 0 || S.BlendMode > VX_BLEND_DIVIDE) return VX_STATUS_INVALID_PARAMETER;
    if (S.Position < VX_STROKE_OUTSIDE || S.Position > VX_STROKE_CENTER) return VX_STATUS_INVALID_PARAMETER;
    if (S.FillType < kFillColor || S.FillType > kFillPattern) return VX_STATUS_INVALID_PARAMETER;
    if (S.FillType == kFillColor)
        return RunStroke(detail::Threads(C), C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride,
                         S.BlendMode, S.Opacity, S.Blue, S.Green,
                         S.Red, S.Size, S.Position, S.Soften, S.InvertStroke, S.Noise, S.Contour.data());
    int32_t tileWidth = C.Width, tileHeight = C.Height;
    if (S.FillType == kFillGradient) {
        if (VX_Status s = detail::CheckPaint(S.Gradient, true)) return s;
    } else {
        const PatternPaint& p = S.Pattern;
        if (p.Width < 1 || p.Height < 1 || p.Stride / p.Width != 4) return VX_STATUS_INVALID_PARAMETER;
        if (!detail::PatternTileSize(p, &tileWidth, &tileHeight)) return VX_STATUS_INVALID_PARAMETER;
    }
    const DefaultFloatEnv floatEnv;  // round to nearest for the call, as the library's functions do
    const GroupForm form = RunGroupForm();
    const std::size_t pixels = static_cast<std::size_t>(C.Width) * C.Height;
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(C.Width);
    const bool clip = S.Position == VX_STROKE_INSIDE;
    detail::Block band(With, pixels);
    if (!band.ok()) return VX_STATUS_OUT_OF_MEMORY;
    if (VX_Status s = detail::StrokeBand(form, C, S, band.data())) return s;
    // The paint a row at a time: the tile's rows repeated, the shape-burst's
    // image, or the layout's rows.
    const bool burst = S.FillType == kFillGradient && S.Gradient.Style == kStyleShapeBurst;
    // Gradients get an empty block, which counts as not ok, so tile.ok() may be tested only in the
    // pattern branch. The same holds for tiled when tiledRows is 0.
    detail::Block tile(With, S.FillType == kFillPattern ? 4 * static_cast<std::size_t>(tileWidth) * tileHeight : 0);
    std::optional<detail::ShapeBurstRows> burstRows;
    std::optional<detail::GradientRows> layoutRows;
    if (S.FillType == kFillPattern) {
        if (!tile.ok()) return VX_STATUS_OUT_OF_MEMORY;
        if (VX_Status s = detail::PatternTile(S.Pattern, tileWidth, tileHeight, tile.data(), With)) return s;
    } else if (burst) {
        burstRows.emplace(C, S, With);
        if (!burstRows->ok()) return VX_STATUS_OUT_OF_MEMORY;
    } else {
        layoutRows.emplace(C, S.Gradient, With);
        if (!layoutRows->ok()) return VX_STATUS_OUT_OF_MEMORY;
    }
    // A tile of fewer rows than the canvas: its rows repeated across the
    // canvas once each, when they fit in a few megabytes.
    const bool tiles = S.FillType == kFillPattern && tileWidth < C.Width;
    // At no more than half the canvas height, each tile row is used at least twice. A 64 x 64 tile
    // on a 1920 x 1080 canvas takes 64 x 1920 = 122880 pixels, under the limit of 1048576, so its
    // rows are repeated here and later picked by y % 64.
    const int32_t tiledRows = tiles && tileHeight <= C.Height / 2 &&
                                      static_cast<int64_t>(tileHeight) * C.Width <= (int64_t{1} << 20)
                                  ? tileHeight
                                  : 0;
    detail::Block tiled(With, static_cast<std::size_t>(tiledRows) * rowBytes);
    if (tiledRows > 0 && !tiled.ok()) return VX_STATUS_OUT_OF_MEMORY;
    for (int32_t j = 0; j < tiledRows; ++j)
        TilePatternRow(tile.data() + static_cast<std::size_t>(j) * 4 * tileWidth, tileWidth,
                       tiled.data() + static_cast<std::size_t>(j) * rowBytes, C.Width);
    // Where the band is 0 the compositor does not read the paint: a row
    // drawn for the stroke is drawn only over the span of its band.
    const auto paintRow = [&](int32_t y, uint8_t* Buffer, uint8_t* Clipped, uint8_t* Scratch) {
        const uint8_t* levels = band.data() + static_cast<std::size_t>(y) * C.Width;
        if (clip) {  // the inside stroke's band clipped to the shape
            detail::ClipLevels(levels, C.Mask + static_cast<std::size_t>(y) * C.Width, Clipped, C.Width);
            levels = Clipped;
        }
        if (burst) {
            burstRows->Row(y, levels, Buffer, Scratch);
            return detail::PaintedRow{Buffer, levels};
        }
        if (tiledRows > 0)
            return detail::PaintedRow{tiled.data() + static_cast<std::size_t>(y % tiledRows) * rowBytes, levels};
        const uint8_t* row = tile.data() + static_cast<std::size_t>(y % tileHeight) * 4 * tileWidth;
        // A tile at least as wide as the canvas needs no repeating, so its row is used in place.
        if (!layoutRows && !tiles) return detail::PaintedRow{row, levels};
        detail::PaintedRow out{Buffer, levels};
        // For an empty row Buffer goes back undrawn: its levels are all 0, and End = 0 makes the
        // alpha step return at once.
        if (!detail::LevelSpan(levels, C.Width, &out.First, &out.End)) {
            out.End = 0;
            return out;
        }
        if (layoutRows)
            out.Fill = layoutRows->Row(y, levels, Buffer, out.First, out.End);
        else
            detail::TileSpan(row, tileWidth, Buffer, out.First, out.End);
        return out;
    };
    const int32_t op = detail::PercentToLevel(S.Opacity);
    const int64_t scratchBytes = burst ? detail::DistanceRowBytes(C.Width) : 0;
    if (!detail::StrokeGrowsAlpha(S.Position))
        return detail::CompositeRows(form, C, S.BlendMode, S.Opacity, With, scratchBytes, paintRow,
                                     [](int32_t, const detail::PaintedRow&) {});
    return detail::CompositeRows(form, C, S.BlendMode, S.Opacity, With, scratchBytes, paintRow,
                                 [&](int32_t y, const detail::PaintedRow& Row) {
                                     const int32_t end = Row.End < 0 ? C.Width : Row.End;
                                     if (end == 0) return;
                                     // Rounds down to a multiple of four: First = 22 starts at 20.
                                     // The two extra pixels have band level 0, so their alpha is
                                     // kept and their undrawn paint does not count. The unclipped
                                     // band matches the row's span because inside strokes, the
                                     // ones that are clipped, do not come here.
                                     const int32_t from = Row.First & ~3;
                                     detail::GrowStrokeAlphaRow(
                                         detail::DestRow(C, y) + 4 * from,
                                         band.data() + static_cast<std::size_t>(y) * C.Width + from,
                                         Row.Fill + 4 * from, end - from, op);
                                 });
} catch (const std::bad_alloc&) {
    // A Block reports failure through ok(), so this handles allocations that throw instead and
    // gives them the same status.
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint
