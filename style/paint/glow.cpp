// Outer and inner glow: the drop shadow's and the inner shadow's masks at
// distance 0, painted in one colour by those functions themselves, or with a
// gradient taken per level of the glow.
#include "sse2_lanes.h"

#include <cstring>
#include <new>

#include "fill.h"
#include "glow.h"
#include "planes.h"
#include "ramp.h"

namespace tessary::paint {

namespace detail {

ContourTable RangeTable(const ContourTable& T, int32_t Range) {
    const int32_t r = ClampInt(Range, 1, 100);
    ContourTable out{};
    for (int32_t k = 0; k < 256; ++k) {
        const int32_t j = 255 - ((255 - k) * 100) / r;
        out[k] = T[j < 0 ? 0 : j];
    }
    return out;
}

namespace {

inline __m128i Div255Lanes(__m128i v) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(v, _mm_srli_epi32(v, 8)), _mm_set1_epi32(1)), 8);
}
// The product of two 32-bit lanes of which one is below 2^8 and the other
// below 2^16, from its 16-bit halves (SSE2 has no 32-bit lane product).
inline __m128i ProductLanes(__m128i Small, __m128i v) {
    return _mm_or_si128(_mm_mullo_epi16(Small, v), _mm_slli_epi32(_mm_mulhi_epu16(Small, v), 16));
}

}  // namespace

void CompositeBehindPerPixel(const Canvas& C, const uint8_t* Levels, const uint8_t* Ramp8, bool Mirror,
                             int32_t Opacity) {
    const int32_t op = PercentToLevel(Opacity);
    const int32_t grouped = C.Width & ~3;
    const uint32_t* ramp = reinterpret_cast<const uint32_t*>(Ramp8);
    const __m128i opacity = _mm_set1_epi32(op), l255 = _mm_set1_epi32(255), byte = _mm_set1_epi32(255);
    for (int32_t y = 0; y < C.Height; ++y) {
        const uint8_t* src = SrcRow(C, y);
        uint8_t* dest = DestRow(C, y);
        const uint8_t* levels = Levels + static_cast<std::size_t>(y) * 4 * C.Width + 3;
        // Four pixels at once: the same integer steps in 32-bit lanes, each
        // channel's quotient divided in single precision and rounded to
        // nearest (halves to even) as the one-pixel form does.
        for (int32_t x = 0; x < grouped; x += 4) {
            const __m128i m = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels - 3 + 4 * x)), 24);
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
            // No glow (m = 0), or an opaque image (a = 255: then t is w or w - 1, so W is 0 or 1 and every
            // byte rounds back to the source's): the source pixels.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(m, _mm_setzero_si128())) == 0xFFFF ||
                _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), l255)) == 0xFFFF) {
                if (dest != src) _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 4 * x), s);
                continue;
            }
            alignas(16) int32_t mi[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(mi), m);
            auto entry = [&](int32_t k) { return static_cast<int32_t>(ramp[Mirror ? mi[k] : 255 - mi[k]]); };
            const __m128i colour = _mm_set_epi32(entry(3), entry(2), entry(1), entry(0));
            const __m128i w = _mm_mullo_epi16(Div255Lanes(_mm_mullo_epi16(m, _mm_srli_epi32(colour, 24))), opacity);
            const __m128i a = _mm_srli_epi32(s, 24);
            const __m128i t = Div255Lanes(ProductLanes(a, w));  // the shift form beyond its exact range
            const __m128i W = _mm_sub_epi32(w, t), A = _mm_mullo_epi16(a, l255);
            const __m128i D = _mm_add_epi32(A, W);
            const __m128 d = _mm_cvtepi32_ps(D);
            __m128i out = _mm_slli_epi32(Div255Lanes(D), 24);
            for (int k = 0; k < 3; ++k) {
                const __m128i sk = _mm_and_si128(_mm_srli_epi32(s, 8 * k), byte);
                const __m128i ck = _mm_and_si128(_mm_srli_epi32(colour, 8 * k), byte);
                const __m128i N = _mm_add_epi32(ProductLanes(sk, A), ProductLanes(ck, W));
                __m128i q = _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(N), d));
                q = _mm_min_epi16(_mm_max_epi16(q, _mm_setzero_si128()), byte);  // 0..255 (the quotient is small)
                out = _mm_or_si128(out, _mm_slli_epi32(q, 8 * k));
            }
            // A pixel with w = 0 is the source pixel (so is one with a = 0 and w = 0).
            const __m128i none = _mm_cmpeq_epi32(w, _mm_setzero_si128());
            out = _mm_or_si128(_mm_and_si128(none, s), _mm_andnot_si128(none, out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 4 * x), out);
        }
        for (int32_t x = grouped; x < C.Width; ++x) {
            const int32_t m = levels[4 * x];
            const uint8_t* colour = Ramp8 + 4 * (Mirror ? m : 255 - m);
            const int32_t w = Div255(m * colour[3]) * op;
            const uint8_t* s = src + 4 * x;
            uint8_t* d = dest + 4 * x;
            if (w == 0) {  // the rule gives the source pixel itself
                if (d != s) std::memcpy(d, s, 4);
                continue;
            }
            const int32_t a = s[3];
            const int32_t aw = a * w;
            const int32_t t = (aw + (aw >> 8) + 1) >> 8;
            const int32_t W = w - t, A = 255 * a, D = A + W;
            uint8_t out[4];
            for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((s[k] * A + colour[k] * W + (D >> 1)) / D);
            out[3] = static_cast<uint8_t>(Div255(D));
            std::memcpy(d, out, 4);
        }
    }
}

void GlowFillAndClip(uint8_t* Fill, uint8_t* Clip, const uint8_t* Mask, std::size_t Pixels, const uint8_t* Ramp8,
                     bool Mirror) {
    const uint32_t* ramp = reinterpret_cast<const uint32_t*>(Ramp8);
    auto colour = [&](std::size_t i) {
        const int32_t e = Fill[4 * i + 3];
        std::memcpy(Fill + 4 * i, ramp + (Mirror ? e : 255 - e), 4);
    };
    const __m128i one = _mm_set1_epi16(1);
    std::size_t i = 0;
    for (; i + 16 <= Pixels; i += 16) {  // sixteen levels in 16-bit lanes: e x Mask fits, so does Div255's sum
        const __m128i* f = reinterpret_cast<const __m128i*>(Fill + 4 * i);
        const __m128i e = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(f), 24), _mm_srli_epi32(_mm_loadu_si128(f + 1), 24));
        const __m128i e2 = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(f + 2), 24), _mm_srli_epi32(_mm_loadu_si128(f + 3), 24));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Mask + i));
        auto div255 = [one](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8); };
        const __m128i lo = div255(_mm_mullo_epi16(e, _mm_unpacklo_epi8(m, _mm_setzero_si128())));
        const __m128i hi = div255(_mm_mullo_epi16(e2, _mm_unpackhi_epi8(m, _mm_setzero_si128())));
        const __m128i clip = _mm_packus_epi16(lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Clip + i), clip);
        // Where the clipped level is 0 the compositor does not read the fill.
        const int covered = _mm_movemask_epi8(_mm_cmpeq_epi8(clip, _mm_setzero_si128())) ^ 0xFFFF;
        if (covered == 0) continue;
        for (int k = 0; k < 16; ++k)
            if (covered & (1 << k)) colour(i + static_cast<std::size_t>(k));
    }
    for (; i < Pixels; ++i) {
        Clip[i] = static_cast<uint8_t>(Div255(Fill[4 * i + 3] * Mask[i]));
        if (Clip[i]) colour(i);
    }
}

}  // namespace detail

namespace {

VX_Status CheckGlowPaint(const GlowPaint& P) {
    if (P.UseGradient && !CheckGradient(P.Stops)) return VX_STATUS_INVALID_PARAMETER;
    return VX_STATUS_OK;
}

// The 256-entry ramp of a glow's gradient, in 8-bit colours.
struct GlowRamp {
    detail::Block Ramp16, Ramp8;
    bool Mirror = false;
    explicit GlowRamp(const Allocator* With)
        : Ramp16(With, 4 * sizeof(uint16_t) * detail::kGlowRampSize), Ramp8(With, 4 * detail::kGlowRampSize) {}
    bool ok() const { return Ramp16.ok() && Ramp8.ok(); }
    void Build(const GlowPaint& P) {
        detail::PaintRamp(P.Stops, P.Reverse, detail::kGlowRampSize, Ramp16.as<uint16_t>(), Ramp8.data(), &Mirror);
    }
};

}  // namespace

VX_Status DrawOuterGlow(const Canvas& C, const OuterGlow& S, const Allocator* With) try {
    if (VX_Status s = detail::CheckCanvas(C)) return s;
    if (VX_Status s = CheckGlowPaint(S.Paint)) return s;
    const ContourTable table = detail::RangeTable(S.Contour, S.Range);
    if (!S.Paint.UseGradient)
        return VX_DropShadow(C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride, VX_BLEND_NORMAL, S.Opacity,
                             S.Paint.Blue, S.Paint.Green, S.Paint.Red, 0.0f, 0, S.Spread, S.Size, S.Noise,
                             table.data());
    const std::size_t pixels = static_cast<std::size_t>(C.Width) * C.Height;
    detail::Block levels(With, detail::PlaneBytes(static_cast<int64_t>(pixels), 4));
    GlowRamp ramp(With);
    if (!levels.ok() || !ramp.ok()) return VX_STATUS_OUT_OF_MEMORY;
    std::memset(levels.data(), 0, 4 * pixels);
    if (VX_Status s = VX_DropShadow(levels.data(), levels.data(), C.Mask, C.Width, C.Height, 4 * C.Width,
                                    VX_BLEND_NORMAL, 100, 255, 255, 255, 0.0f, 0, S.Spread, S.Size, S.Noise,
                                    table.data()))
        return s;
    ramp.Build(S.Paint);
    detail::CompositeBehindPerPixel(C, levels.data(), ramp.Ramp8.data(), ramp.Mirror, S.Opacity);
    return VX_STATUS_OK;
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

VX_Status DrawInnerGlow(const Canvas& C, const InnerGlow& S, const Allocator* With) try {
    if (VX_Status s = detail::CheckCanvas(C)) return s;
    if (S.BlendMode < 0 || S.BlendMode > VX_BLEND_DIVIDE) return VX_STATUS_INVALID_PARAMETER;
    if (S.Source != kSourceEdge && S.Source != kSourceCenter) return VX_STATUS_INVALID_PARAMETER;
    if (VX_Status s = CheckGlowPaint(S.Paint)) return s;
    ContourTable table = detail::RangeTable(S.Contour, S.Range);
    if (S.Source == kSourceCenter) {
        const ContourTable edge = table;
        for (int k = 0; k < 256; ++k) table[k] = edge[255 - k];
    }
    const int32_t noise = detail::ClampInt(S.Noise, 0, 100);
    if (!S.Paint.UseGradient)
        return VX_InnerShadow(C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride, S.BlendMode, S.Opacity,
                              S.Paint.Blue, S.Paint.Green, S.Paint.Red, 90.0f, 1, S.Choke, S.Size, noise,
                              table.data());
    const std::size_t pixels = static_cast<std::size_t>(C.Width) * C.Height;
    detail::Block fill(With, detail::PlaneBytes(static_cast<int64_t>(pixels), 4));
    detail::Block plane(With, pixels);  // the inverted shape, then the clipped glow
    GlowRamp ramp(With);
    if (!fill.ok() || !plane.ok() || !ramp.ok()) return VX_STATUS_OUT_OF_MEMORY;
    std::memset(fill.data(), 0, 4 * pixels);
    detail::InvertPlane(C.Mask, plane.data(), pixels);
    if (VX_Status s = VX_DropShadow(fill.data(), fill.data(), plane.data(), C.Width, C.Height, 4 * C.Width,
                                    VX_BLEND_NORMAL, 100, 255, 255, 255, 0.0f, 0, S.Choke, S.Size, noise,
                                    table.data()))
        return s;
    ramp.Build(S.Paint);
    detail::GlowFillAndClip(fill.data(), plane.data(), C.Mask, pixels, ramp.Ramp8.data(), ramp.Mirror);
    return VX_FillWithPattern(C.Src, C.Dest, plane.data(), C.Width, C.Height, C.Stride, S.BlendMode, S.Opacity, fill.data(),
                              C.Width, C.Height, 4 * C.Width, 100);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint
