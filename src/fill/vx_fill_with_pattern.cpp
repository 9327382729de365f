#include <algorithm>
#include <cstddef>

#include "float_env.h"
#include "effects/effect_calls.h"
#include "alloc.h"
#include "composite/fill_image.h"
#include "composite/row_bands.h"
#include "fill/resize_bilinear.h"
#include "fill/tile_pattern.h"
#include "status.h"

using namespace tessary;

// The pattern is resized to SW x SH and tiled from the top-left corner, so the
// image reads only the first min(SW, Width) columns and min(SH, Height) rows of
// the scaled pattern: only that window is resampled, and scratch never
// exceeds the image's size whatever the Scale. The TiledPattern holds one
// image row of the tiling, built just before that row is composited (the
// compositor reads each fill row once, so the rows never need to coexist);
// when the window spans the whole width, its rows serve as the fill rows
// directly and no TiledPattern is needed.
VX_Status tessary::RunFillWithPattern(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                      int32_t Width, int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                                      const uint8_t* Pattern, int32_t PatternWidth, int32_t PatternHeight,
                                      int32_t PatternStride, int32_t Scale) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    const GroupForm form = RunGroupForm();  // every stage's, asked once
    if (VX_Status s = CheckPointers(Src, Dest, Pattern)) return s;
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    if (VX_Status s = CheckSizes(PatternWidth, PatternHeight)) return s;
    if (ChannelCount(PatternStride, PatternWidth) != 4) return VX_STATUS_INVALID_PARAMETER;
    if (ChannelCount(Stride, Width) != 4) return VX_STATUS_INVALID_PARAMETER;
    Opacity = std::clamp(Opacity, 0, 100);

    const int64_t sw = ScaledPatternSide(PatternWidth, Scale), sh = ScaledPatternSide(PatternHeight, Scale);
    const int32_t windowWidth = static_cast<int32_t>(std::min<int64_t>(sw, Width));
    const int32_t windowHeight = static_cast<int32_t>(std::min<int64_t>(sh, Height));
    const bool tiled = windowWidth < Width;
    // At its own size the resample is a copy of the window's rows: the
    // pattern is read in place instead (the same bytes).
    const bool ownSize = sw == PatternWidth && sh == PatternHeight;
    Scratch<uint8_t> scaled = ownSize ? nullptr : AllocScratch<uint8_t>(4 * static_cast<int64_t>(windowWidth) * windowHeight);
    // The tiled row: one, or one per thread when the rows are split.
    const bool split = SplitsRows(Par, Width, Height);
    Scratch<uint8_t> tiledPattern = tiled && !split ? AllocScratch<uint8_t>(4 * static_cast<int64_t>(Width)) : nullptr;
    SlotBlocks slotRows;
    const bool tiledRows = !tiled || (split ? slotRows.Allocate(Par.Threads(), 4 * static_cast<int64_t>(Width))
                                            : static_cast<bool>(tiledPattern));
    if ((!ownSize && !scaled) || !tiledRows) return VX_STATUS_OUT_OF_MEMORY;

    const std::size_t scaledStride = ownSize ? static_cast<std::size_t>(PatternStride) : 4 * static_cast<std::size_t>(windowWidth);
    if (!ownSize)
        if (VX_Status s = ResizeBilinearWindow(Pattern, scaled.get(), PatternWidth, PatternHeight, PatternStride, sw,
                                               sh, static_cast<int32_t>(scaledStride), windowWidth, windowHeight,
                                               Par))
            return s;
    const uint8_t* window = ownSize ? Pattern : scaled.get();

    FillImageCompositor compositor;
    uint8_t* const firstTiled = tiled ? (split ? slotRows[0] : tiledPattern.get()) : nullptr;
    if (VX_Status s = compositor.Begin(form, Src, tiled ? firstTiled : window, Dest, Alpha, Width, Height, Stride,
                                       BlendMode, Opacity))
        return s;
    compositor.PaintRows(Par, [&](int32_t y, int32_t Slot) {
        const uint8_t* row = window + static_cast<std::size_t>(y % windowHeight) * scaledStride;
        if (!tiled) return row;
        uint8_t* out = split ? slotRows[Slot] : tiledPattern.get();
        TilePatternRow(row, windowWidth, out, Width);
        return static_cast<const uint8_t*>(out);
    });
    return VX_STATUS_OK;
}

extern "C" VX_Status VX_CALL VX_FillWithPattern(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                                int32_t Height, int32_t Stride, int32_t BlendMode, int32_t Opacity,
                                                const uint8_t* Pattern, int32_t PatternWidth, int32_t PatternHeight,
                                                int32_t PatternStride, int32_t Scale) {
    return tessary::RunFillWithPattern(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, BlendMode, Opacity,
                                       Pattern, PatternWidth, PatternHeight, PatternStride, Scale);
}
