// How far beyond a shape that fills the canvas an outer glow or a stroke can
// draw: the library probed on strips (header text, REACH).
#include <cstring>
#include <functional>
#include <new>

#include "glow.h"
#include "planes.h"

namespace tessary::paint {

namespace {

// Draws the effect's mask (levels in byte 3) on a transparent Width x Height
// strip with the given shape.
using MaskDraw = std::function<VX_Status(uint8_t* Strip, const uint8_t* Shape, int32_t Width, int32_t Height)>;

constexpr int32_t kShapeDepth = 8;      // columns (rows) of shape at the strip's end
constexpr int32_t kMarginLimit = 1 << 14;

// The farthest distance beyond the shape's edge at which a level reaches
// Lowest, along one direction; rows of one blur kind each (16 rows restart
// the backward run, 15 continue it).
VX_Status ProbeSide(const MaskDraw& Draw, int32_t Lowest, bool Horizontal, bool Far, int32_t Across,
                    int32_t Margin, const Allocator* With, int32_t* Out) {
    for (int32_t margin = Margin;; margin *= 2) {
        const int32_t along = kShapeDepth + margin;
        const int32_t w = Horizontal ? along : Across, h = Horizontal ? Across : along;
        const std::size_t pixels = static_cast<std::size_t>(w) * h;
        detail::Block strip(With, 4 * pixels), shape(With, pixels);
        if (!strip.ok() || !shape.ok()) return VX_STATUS_OUT_OF_MEMORY;
        std::memset(strip.data(), 0, 4 * pixels);
        // Position p along the strip, 0 at the shape's end.
        auto at = [&](int32_t p, int32_t q) {
            const int32_t a = Far ? along - 1 - p : p;
            return Horizontal ? static_cast<std::size_t>(q) * w + a : static_cast<std::size_t>(a) * w + q;
        };
        std::memset(shape.data(), 0, pixels);
        for (int32_t q = 0; q < Across; ++q)
            for (int32_t p = 0; p < kShapeDepth; ++p) shape.data()[at(p, q)] = 255;
        if (VX_Status s = Draw(strip.data(), shape.data(), w, h)) return s;
        int32_t farthest = 0;
        for (int32_t q = 0; q < Across; ++q)
            for (int32_t p = kShapeDepth; p < along; ++p)
                if (strip.data()[4 * at(p, q) + 3] >= Lowest && p - kShapeDepth + 1 > farthest)
                    farthest = p - kShapeDepth + 1;
        if (farthest < margin || margin >= kMarginLimit) {
            *Out = farthest;
            return VX_STATUS_OK;
        }
    }
}

VX_Status ProbeReach(const MaskDraw& Draw, const ContourTable& Table, int32_t Margin, const Allocator* With,
                     Reach* Out) {
    Reach r;
    r.Everywhere = Table[0] > 0;
    int32_t lowest = 1;
    while (lowest < 256 && Table[lowest] == 0) ++lowest;
    if (lowest < 256) {
        int32_t* sides[4] = {&r.Right, &r.Left, &r.Bottom, &r.Top};
        for (int side = 0; side < 4; ++side) {
            const bool horizontal = side < 2, far = side % 2 == 1;
            for (int32_t across : {16, 15}) {
                if (!horizontal && across == 15) continue;  // columns have one kind
                int32_t reach = 0;
                if (VX_Status s = ProbeSide(Draw, lowest, horizontal, far, across, Margin, With, &reach)) return s;
                if (reach > *sides[side]) *sides[side] = reach;
            }
        }
    }
    *Out = r;
    return VX_STATUS_OK;
}

}  // namespace

VX_Status GlowReach(const OuterGlow& S, Reach* Out, const Allocator* With) try {
    if (!Out) return VX_STATUS_NULL_REFERENCE;
    const ContourTable table = detail::RangeTable(S.Contour, S.Range);
    const ContourTable identity = IdentityContour();
    const MaskDraw draw = [&](uint8_t* Strip, const uint8_t* Shape, int32_t W, int32_t H) {
        return VX_DropShadow(Strip, Strip, Shape, W, H, 4 * W, 0, 100, 255, 255, 255, 0.0f, 0, S.Spread, S.Size, 0,
                             identity.data());
    };
    return ProbeReach(draw, table, 2 * detail::ClampInt(S.Size, 0, 100) + 16, With, Out);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

VX_Status StrokeReach(const FilledStroke& S, Reach* Out, const Allocator* With) try {
    if (!Out) return VX_STATUS_NULL_REFERENCE;
    if (S.Position < VX_STROKE_OUTSIDE || S.Position > VX_STROKE_CENTER) return VX_STATUS_INVALID_PARAMETER;
    if (S.Position == VX_STROKE_INSIDE) {
        *Out = Reach{};
        return VX_STATUS_OK;
    }
    const ContourTable identity = IdentityContour();
    const MaskDraw draw = [&](uint8_t* Strip, const uint8_t* Shape, int32_t W, int32_t H) {
        return VX_Stroke(Strip, Strip, Shape, W, H, 4 * W, 0, 100, 255, 255, 255, S.Size, S.Position, S.Soften, 0, 0,
                         identity.data());
    };
    return ProbeReach(draw, S.Contour,
                      detail::ClampInt(S.Size, 1, 250) + 2 * detail::ClampInt(S.Soften, 0, 100) + 16, With, Out);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::paint
