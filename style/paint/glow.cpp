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

void CompositeBehindPerPixel(const Canvas& C, const uint8_t* Levels, const uint8_t* Ramp8, bool Mirror,
                             int32_t Opacity) {
    const int32_t op = PercentToLevel(Opacity);
    const int32_t grouped = C.Width & ~3;
    for (int32_t y = 0; y < C.Height; ++y) {
        const uint8_t* src = SrcRow(C, y);
        uint8_t* dest = DestRow(C, y);
        const uint8_t* levels = Levels + static_cast<std::size_t>(y) * 4 * C.Width + 3;
        for (int32_t x = 0; x < C.Width; ++x) {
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
            if (x < grouped) {
                alignas(16) int32_t N[4] = {s[0] * A + colour[0] * W, s[1] * A + colour[1] * W,
                                            s[2] * A + colour[2] * W, 0};
                const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(N))),
                                            _mm_set1_ps(static_cast<float>(D)));
                alignas(16) int32_t v[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_cvtps_epi32(q));  // to nearest, halves to even
                for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(ClampInt(v[k], 0, 255));
            } else {
                for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((s[k] * A + colour[k] * W + (D >> 1)) / D);
            }
            out[3] = static_cast<uint8_t>(Div255(D));
            std::memcpy(d, out, 4);
        }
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
    std::memcpy(plane.data(), C.Mask, pixels);
    detail::InvertPlane(plane.data(), pixels);
    if (VX_Status s = VX_DropShadow(fill.data(), fill.data(), plane.data(), C.Width, C.Height, 4 * C.Width,
                                    VX_BLEND_NORMAL, 100, 255, 255, 255, 0.0f, 0, S.Choke, S.Size, noise,
                                    table.data()))
        return s;
    ramp.Build(S.Paint);
    uint8_t* f = fill.data();
    uint8_t* clip = plane.data();
    for (std::size_t i = 0; i < pixels; ++i) {
        const int32_t e = f[4 * i + 3];
        std::memcpy(f + 4 * i, ramp.Ramp8.data() + 4 * (ramp.Mirror ? e : 255 - e), 4);
        clip[i] = static_cast<uint8_t>(detail::Div255(e * C.Mask[i]));
    }
    return VX_FillWithPattern(C.Src, C.Dest, clip, C.Width, C.Height, C.Stride, S.BlendMode, S.Opacity, f,
                              C.Width, C.Height, 4 * C.Width, 100);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint
