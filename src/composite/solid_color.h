// One solid colour composited through a blend mode with a per-pixel
// coverage: the engine behind the colour fill and the masked-colour
// compositor. Coverage is Mask x Op, or (Mask x Clip / 255) x Op when a clip
// plane is given; the output alpha is the image's, or the combined coverage
// when GrowAlpha is set.
#pragma once

#include <cstdint>
#include <cstring>

#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

struct SolidColorTarget {
    const uint8_t* Src;
    uint8_t* Dest;
    const uint8_t* Mask;
    const uint8_t* Clip;  // nullptr: no clip plane
    int32_t Width, Height, Stride;
    bool GrowAlpha;
};

// Runs after the caller's entry checks: refuses a BlendMode outside 0..22 with
// 1, allocates the colour's three blend-table rows (2 on failure), then
// paints every row. Opacity is clamped to 0..100, colour levels to 0..255.
VX_Status CompositeSolidColor(const SolidColorTarget& Target, int32_t BlendMode, int32_t Opacity,
                              int32_t Blue, int32_t Green, int32_t Red);
// The same in a given form (one the processor runs), the rows in bands over
// Par (the same bytes for every split); the one above takes RunGroupForm's.
VX_Status CompositeSolidColorIn(GroupForm Form, const SolidColorTarget& Target, int32_t BlendMode, int32_t Opacity,
                                int32_t Blue, int32_t Green, int32_t Red, const Parallel& Par = Serial());

// The per-call constants the pixel kernels read.
struct SolidColorPass {
    int32_t Mode;
    int32_t Op;
    int32_t Ce[3];           // colour levels for bytes 0, 1, 2
    const uint8_t* Row[3];   // table rows Ce[0], Ce[1], Ce[2]
    bool HasClip;
    bool GrowAlpha;
    // Grouped results of a fully covered opaque pixel (mask and clip 255,
    // As 255) per level, each in its byte of the pixel word (the alpha byte
    // in [0]). Filled by PrepareOpaqueLevels for the channel-wise modes,
    // whose channel results depend on that channel's level alone; the SSE2
    // rows then look such groups up.
    bool HasOpaqueLevels;
    uint32_t OpaqueLevels[3][256];
    // Whether every level gives the same word (OpaqueWord), as in the normal
    // mode at full opacity where such a pixel takes the colour itself.
    bool OpaqueUniform;
    uint32_t OpaqueWord;
    // Whether every store of the rows goes past the caches (StreamsDest: a
    // large Dest apart from Src, its rows 16-byte aligned; vector forms).
    bool StreamDest;
};

// Fills OpaqueLevels from the plain grouped statement (no-op for modes 6 and
// 11). The other fields must be set.
void PrepareOpaqueLevels(SolidColorPass& Pass);

// Grouped results of an opaque pixel under mask level Level (and clip 255)
// per level, laid out as OpaqueLevels, from the plain grouped statement; for
// the channel-wise modes only.
void PrepareUniformLevels(const SolidColorPass& Pass, uint8_t Level, uint32_t (&Levels)[3][256]);

// Four opaque pixels (Pixels, as read) written from prepared levels.
inline void WriteUniformLevels(const uint32_t (&Levels)[3][256], const uint32_t Pixels[4], uint8_t* Dest) {
    for (int i = 0; i < 4; ++i) {
        const uint32_t out = Levels[0][Pixels[i] & 0xFF] | Levels[1][(Pixels[i] >> 8) & 0xFF] |
                             Levels[2][(Pixels[i] >> 16) & 0xFF];
        std::memcpy(Dest + 4 * i, &out, 4);
    }
}

// Four pixels at Src / Dest, mask bytes at Mask (and Clip when HasClip).
// The two forms give identical bytes.
#if TESSARY_HAVE_SSE2
void SolidColorGroupSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest,
                         const uint8_t* Mask, const uint8_t* Clip);
#endif
void SolidColorGroupScalar(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest,
                           const uint8_t* Mask, const uint8_t* Clip);

// The grouped pixels of a row, x from 0 to GroupEnd - 1 (a multiple of 4),
// in either form; Clip is read only when HasClip.
#if TESSARY_HAVE_SSE2
void SolidColorGroupsSse2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                          const uint8_t* Clip, int32_t GroupEnd);
#endif
void SolidColorGroupsScalar(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                            const uint8_t* Clip, int32_t GroupEnd);
#if TESSARY_HAVE_AVX2
// Only where the processor runs AVX2 (RunGroupForm).
namespace avx2 {
void SolidColorGroupsAvx2(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                          const uint8_t* Clip, int32_t GroupEnd);
}  // namespace avx2
#endif
// The grouped pixels of a row in a form, chosen once for a pass (Clip
// nullptr unless HasClip).
using SolidColorRowFn = void (*)(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask,
                                 const uint8_t* Clip, int32_t GroupEnd);
SolidColorRowFn SolidColorRowFor(GroupForm Form, const SolidColorPass& Pass);
#if TESSARY_HAVE_AVX2
namespace avx2 {
SolidColorRowFn SolidColorRowAvx2(const SolidColorPass& Pass);
}  // namespace avx2
#endif
// The grouped pixels of a row in the given form.
void SolidColorGroups(GroupForm Form, const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest,
                      const uint8_t* Mask, const uint8_t* Clip, int32_t GroupEnd);

// One pixel processed alone (table form, truncated quotient).
void SolidColorPixel(const SolidColorPass& Pass, const uint8_t* Src, uint8_t* Dest, int32_t Mask,
                     int32_t Clip);

// ---- the two targets ----

// Solid-colour compositor behind VX_FillWithColor: paints one colour over
// Src within the shape mask Alpha, with a blend mode and an opacity; the
// image's alpha is kept.
//
// Checks, in order: Src, Dest or Alpha null -> 3; Width or Height below 1 ->
// 1; Stride / Width != 4 -> 1; BlendMode outside 0..22 -> 1; scratch
// allocation failure -> 2. Dest is untouched on every failure. Dest may
// equal Src.
VX_Status FillColor(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width, int32_t Height,
                    int32_t Stride, int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green, int32_t Red,
                    const Parallel& Par = Serial());

// Masked-colour compositor: paints one solid colour through a blend mode,
// weighted per pixel by an effect's own mask and the opacity. Used by the
// inner shadow, gloss and stroke effects.
//
// InsideFlag non-zero: the weight is EffectMask x Alpha / 255 x opacity and the
// image's alpha is kept (the effect only recolours the shape). InsideFlag 0:
// Alpha takes no part in the weight and the output alpha grows to cover the
// effect.
//
// Checks, in order: Src, Dest, EffectMask or Alpha null -> 3; Width or Height
// below 1 -> 1; Stride / Width != 4 -> 1; BlendMode outside 0..22 -> 1; scratch
// allocation failure -> 2. Dest is untouched on every failure. Opacity is
// clamped to 0..100 and the colour levels to 0..255. Dest may equal Src.
VX_Status CompositeMaskedColor(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask,
                               const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Stride,
                               int32_t BlendMode, int32_t Opacity, int32_t Blue, int32_t Green,
                               int32_t Red, int32_t InsideFlag, const Parallel& Par = Serial());

}  // namespace tessary
