// Bevel and emboss: the shading stage fills a highlight, a shadow and a
// height plane from the shape mask; the highlight-and-shadow compositor then
// paints both colours over the image. Only the compositor writes Dest, so a
// failure of the shading leaves Dest untouched; the planes are freed on every
// path.
#include "alloc.h"
#include "bevel/shade_bevel.h"
#include "composite/bevel_composite.h"
#include "status.h"

using namespace tessary;

extern "C" VX_Status VX_CALL VX_BevelAndEmboss(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                               int32_t Height, int32_t Stride, int32_t Size, int32_t Soften,
                                               float Angle, float Altitude, int32_t Depth,
                                               int32_t HighlightBlendMode, int32_t HighlightOpacity,
                                               int32_t HighlightBlue, int32_t HighlightGreen, int32_t HighlightRed,
                                               int32_t ShadowBlendMode, int32_t ShadowOpacity, int32_t ShadowBlue,
                                               int32_t ShadowGreen, int32_t ShadowRed) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;

    // All three planes are requested before any is tested.
    const int64_t pixels = static_cast<int64_t>(Width) * Height;
    const int64_t framed = (static_cast<int64_t>(Width) + 2) * (static_cast<int64_t>(Height) + 2);
    Scratch<uint8_t> highlight = AllocScratch<uint8_t>(pixels);
    Scratch<uint8_t> shadow = AllocScratch<uint8_t>(pixels);
    Scratch<uint8_t> heights = AllocScratch<uint8_t>(framed);
    if (!highlight || !shadow || !heights) return VX_STATUS_OUT_OF_MEMORY;

    // A null Alpha is reported here.
    if (VX_Status s = ShadeBevel(Alpha, highlight.get(), shadow.get(), heights.get(), Width, Height, Size, Soften,
                                 Angle, Altitude))
        return s;
    return CompositeBevel(Src, Dest, highlight.get(), shadow.get(), heights.get(), Alpha, Width, Height, Stride,
                          HighlightBlendMode, HighlightOpacity, HighlightBlue, HighlightGreen, HighlightRed,
                          ShadowBlendMode, ShadowOpacity, ShadowBlue, ShadowGreen, ShadowRed, Depth);
}
