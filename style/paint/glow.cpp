// Outer and inner glow: the drop shadow's and the inner shadow's masks at
// distance 0, painted in one colour by those functions themselves, or with a
// gradient taken per level of the glow.
#include "sse2_lanes.h"

#include <cstring>
#include <new>

#include "fill.h"
#include "glow.h"
#include "planes.h"
#include "effects/effect_calls.h"
#include "ramp.h"
#include "rows.h"
#include "composite/level_behind.h"
#include "effects/effect_masks.h"
#include "float_env.h"

namespace tessary::paint {

namespace detail {

// Entry 255 stays at T[255] for each range, and a smaller r makes the other entries fall off
// faster towards T[0]. At range 50 level 200 reads T[255 - 5500 / 50] = T[145], level 128 reads
// T[1], and level 127 would be -1 and so reads T[0]. At range 100 the table equals T. The lower
// clamp of 1 also keeps the division defined.
ContourTable RangeTable(const ContourTable& T, int32_t Range) {
    const int32_t r = ClampInt(Range, 1, 100);
    ContourTable out{};
    for (int32_t k = 0; k < 256; ++k) {
        const int32_t j = 255 - ((255 - k) * 100) / r;
        out[k] = T[j < 0 ? 0 : j];
    }
    return out;
}

void GlowLevelPaint(const uint8_t* Ramp8, bool Mirror, int32_t Opacity, LevelPaint* Out) {
    const int32_t op = PercentToLevel(Opacity);
    for (int32_t m = 0; m < 256; ++m) {
        // Full level reads the first ramp entry and level 0 the last, or the other way round when
        // mirrored.
        const uint8_t* colour = Ramp8 + 4 * (Mirror ? m : 255 - m);
        // The top byte stays 0 because the entry's alpha travels in Cov, not in the colour.
        Out->Color[m] = static_cast<uint32_t>(colour[0]) | static_cast<uint32_t>(colour[1]) << 8 |
                        static_cast<uint32_t>(colour[2]) << 16;
        // Only the alpha product is brought back to a level. The factor op is left multiplied in,
        // so Cov has the scale of a product of two levels.
        Out->Cov[m] = Div255(m * colour[3]) * op;
    }
}

void GlowLevelColours(const uint8_t* Ramp8, bool Mirror, uint32_t Colours[256]) {
    // Copying whole entries keeps the alpha byte with the colour, unlike GlowLevelPaint, which
    // moves it into the coverage.
    for (int32_t e = 0; e < 256; ++e) std::memcpy(Colours + e, Ramp8 + 4 * (Mirror ? e : 255 - e), 4);
}

}  // namespace detail

namespace {

// The stops are examined only when they will be painted, so a glow in one colour passes whatever
// its gradient holds.
VX_Status CheckGlowPaint(const GlowPaint& P) {
    if (P.UseGradient && !CheckGradient(P.Stops)) return VX_STATUS_INVALID_PARAMETER;
    return VX_STATUS_OK;
}

// The 256-entry ramp of a glow's gradient, in 8-bit colours.
struct GlowRamp {
    detail::Block Ramp16, Ramp8;
    bool Mirror = false;
    // Construction does not report a failed allocation. ok() has to be asked before Build, which
    // writes through both blocks.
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
    // The range is folded into the contour here, so the shadow functions need no range argument
    // and both paths below share one table.
    const ContourTable table = detail::RangeTable(S.Contour, S.Range);
    if (!S.Paint.UseGradient)
        return RunDropShadow(detail::Threads(C), C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride,
                             VX_BLEND_NORMAL, S.Opacity,
                             S.Paint.Blue, S.Paint.Green, S.Paint.Red, 0.0f, 0, S.Spread, S.Size, S.Noise,
                             table.data());
    const DefaultFloatEnv floatEnv;  // round to nearest for the call, as the library's functions do
    const GroupForm form = RunGroupForm();
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // 32 bits.
    const std::size_t pixels = static_cast<std::size_t>(C.Width) * C.Height;
    detail::Block levels(With, pixels), paint(With, sizeof(LevelPaint));
    GlowRamp ramp(With);
    if (!levels.ok() || !paint.ok() || !ramp.ok()) return VX_STATUS_OUT_OF_MEMORY;
    if (VX_Status s = BuildDropShadowMask(form, C.Mask, levels.data(), C.Width, C.Height, 0.0f, 0, S.Spread, S.Size,
                                          S.Noise, table.data(), detail::Threads(C)))
        return s;
    // Build fills Ramp8 and sets Mirror, and both are read on the next line, so the order matters.
    ramp.Build(S.Paint);
    detail::GlowLevelPaint(ramp.Ramp8.data(), ramp.Mirror, S.Opacity, paint.as<LevelPaint>());
    return CompositeBehindLevels(form, C.Src, C.Dest, levels.data(), C.Width, C.Height, C.Stride,
                                 paint.as<LevelPaint>(), detail::Threads(C));
} catch (const std::bad_alloc&) {
    // Only std::bad_alloc becomes a status; other exceptions pass through to the caller.
    return VX_STATUS_OUT_OF_MEMORY;
}

VX_Status DrawInnerGlow(const Canvas& C, const InnerGlow& S, const Allocator* With) try {
    if (VX_Status s = detail::CheckCanvas(C)) return s;
    if (S.BlendMode < 0 || S.BlendMode > VX_BLEND_DIVIDE) return VX_STATUS_INVALID_PARAMETER;
    if (S.Source != kSourceEdge && S.Source != kSourceCenter) return VX_STATUS_INVALID_PARAMETER;
    if (VX_Status s = CheckGlowPaint(S.Paint)) return s;
    ContourTable table = detail::RangeTable(S.Contour, S.Range);
    if (S.Source == kSourceCenter) {
        // The copy is needed because the reversal reads and writes the same range: done in place,
        // entry 255 would read entry 0 after it had been replaced. For a centre source, level 0
        // thus takes what level 255 has for an edge source.
        const ContourTable edge = table;
        for (int k = 0; k < 256; ++k) table[k] = edge[255 - k];
    }
    // Limited before the paths part, so the flat and the gradient glow get the same noise.
    const int32_t noise = detail::ClampInt(S.Noise, 0, 100);
    if (!S.Paint.UseGradient)
        return RunInnerShadow(detail::Threads(C), C.Src, C.Dest, C.Mask, C.Width, C.Height, C.Stride,
                              S.BlendMode, S.Opacity,
                              S.Paint.Blue, S.Paint.Green, S.Paint.Red, 90.0f, 1, S.Choke, S.Size, noise,
                              table.data());
    const DefaultFloatEnv floatEnv;
    const GroupForm form = RunGroupForm();
    const std::size_t pixels = static_cast<std::size_t>(C.Width) * C.Height;
    detail::Block levels(With, pixels);  // the glow's levels e
    GlowRamp ramp(With);
    if (!levels.ok() || !ramp.ok()) return VX_STATUS_OUT_OF_MEMORY;
    // The inner shadow's mask at offset (0, 0): the inverted shape, choked,
    // blurred, contoured and noised, as the drop shadow of the inverted shape.
    if (VX_Status s = BuildInnerShadowMask(form, C.Mask, levels.data(), C.Width, C.Height, 90.0f, 1, S.Choke, S.Size,
                                           noise, table.data(), detail::Threads(C)))
        return s;
    ramp.Build(S.Paint);
    uint32_t colours[256];
    detail::GlowLevelColours(ramp.Ramp8.data(), ramp.Mirror, colours);
    return detail::CompositeLevelRows(form, C, S.BlendMode, S.Opacity, With, colours, levels.data());
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint
