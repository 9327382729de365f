// Bevel and emboss: the shading stage fills a highlight, a shadow and a
// height plane from the shape mask; the highlight-and-shadow compositor then
// paints both colours over the image.
//
// Every check and every allocation of both stages comes before the first
// byte of Dest is written, so a failure leaves Dest untouched. When Dest is a
// buffer apart from Src and Alpha, the highlight and shadow rows (and, before
// them, the distances of the height map's first pass) live in Dest's own rows,
// the first 4 x Width bytes of each, which the caller has in memory already;
// the compositor reads each row of them before it paints that row. Only the
// framed height plane is then a fresh block. When Dest is Src (or meets Src
// or Alpha), all three planes are fresh blocks.
#include <cstdint>

#include "float_env.h"
#include "effects/effect_calls.h"
#include "alloc.h"
#include "bevel/height_map.h"
#include "bevel/shade_bevel.h"
#include "composite/bevel_composite.h"
#include "status.h"

using namespace tessary;

namespace {

// Whether the byte ranges [A, A + ABytes) and [B, B + BBytes) meet, compared
// as addresses (the buffers are the caller's and may be distinct objects).
bool Meet(const uint8_t* A, std::size_t ABytes, const uint8_t* B, std::size_t BBytes) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(A), b = reinterpret_cast<std::uintptr_t>(B);
    return a < b + BBytes && b < a + ABytes;
}

}  // namespace

VX_Status tessary::RunBevelAndEmboss(const Parallel& Par, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha,
                                     int32_t Width, int32_t Height, int32_t Stride, int32_t Size, int32_t Soften,
                                     float Angle, float Altitude, int32_t Depth, int32_t HighlightBlendMode,
                                     int32_t HighlightOpacity, int32_t HighlightBlue, int32_t HighlightGreen,
                                     int32_t HighlightRed, int32_t ShadowBlendMode, int32_t ShadowOpacity,
                                     int32_t ShadowBlue, int32_t ShadowGreen, int32_t ShadowRed) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    const GroupForm form = RunGroupForm();  // every stage's, asked once
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;

    const std::size_t w = static_cast<std::size_t>(Width), stride = static_cast<std::size_t>(Stride);
    const std::size_t imageSpan = (static_cast<std::size_t>(Height) - 1) * stride + 4 * w;
    const bool inDest = !Meet(Src, imageSpan, Dest, imageSpan) &&
                        (Alpha == nullptr || !Meet(Alpha, w * static_cast<std::size_t>(Height), Dest, imageSpan));

    // The planes, all requested before any is tested.
    const int64_t pixels = static_cast<int64_t>(Width) * Height;
    const int64_t framed = (static_cast<int64_t>(Width) + 2) * (static_cast<int64_t>(Height) + 2);
    Scratch<uint8_t> highlight = inDest ? nullptr : AllocScratch<uint8_t>(pixels);
    Scratch<uint8_t> shadow = inDest ? nullptr : AllocScratch<uint8_t>(pixels);
    Scratch<uint8_t> heights = AllocScratch<uint8_t>(framed);
    if (!heights || (!inDest && (!highlight || !shadow))) return VX_STATUS_OUT_OF_MEMORY;

    // A null Alpha is reported after the planes, before the shading's scratch.
    if (VX_Status s = CheckPointers(Alpha)) return s;
    BevelScratch blocks;
    if (VX_Status s = blocks.Allocate(Width, Height, Par, Size)) return s;

    uint8_t* highlightRows = inDest ? Dest : highlight.get();
    uint8_t* shadowRows = inDest ? Dest + w : shadow.get();
    const std::size_t planeStride = inDest ? stride : w;
    BevelCompositor compositor;
    const BevelPlanes planes{highlightRows, shadowRows, heights.get(), planeStride, planeStride, w + 2};
    const BevelSettings settings{HighlightBlendMode, HighlightOpacity, HighlightBlue, HighlightGreen, HighlightRed,
                                 ShadowBlendMode,    ShadowOpacity,    ShadowBlue,    ShadowGreen,    ShadowRed,
                                 Depth};
    if (VX_Status s = compositor.Prepare(Src, Dest, planes, Alpha, Width, Height, Stride, settings, Par)) return s;

    // Nothing can fail from here on.
    const DistanceRows work = inDest ? DistanceRows{Dest, stride, static_cast<std::size_t>(Height), nullptr, 0}
                                     : DistanceRowsIn(highlightRows, shadowRows, Width, Height);
    ShadeBevelWith(form, Alpha, highlightRows, shadowRows, planeStride, heights.get(), Width, Height, Size,
                   Soften, Angle, Altitude, work, blocks, Par);
    compositor.Run(form);
    return VX_STATUS_OK;
}

extern "C" VX_Status VX_CALL VX_BevelAndEmboss(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                               int32_t Height, int32_t Stride, int32_t Size, int32_t Soften,
                                               float Angle, float Altitude, int32_t Depth, int32_t HighlightBlendMode,
                                               int32_t HighlightOpacity, int32_t HighlightBlue, int32_t HighlightGreen,
                                               int32_t HighlightRed, int32_t ShadowBlendMode, int32_t ShadowOpacity,
                                               int32_t ShadowBlue, int32_t ShadowGreen, int32_t ShadowRed) {
    return tessary::RunBevelAndEmboss(tessary::Serial(), Src, Dest, Alpha, Width, Height, Stride, Size, Soften, Angle,
                                      Altitude, Depth, HighlightBlendMode, HighlightOpacity, HighlightBlue,
                                      HighlightGreen, HighlightRed, ShadowBlendMode, ShadowOpacity, ShadowBlue,
                                      ShadowGreen, ShadowRed);
}
