// Highlight-and-shadow compositor: the second stage of the bevel. Paints the
// shadow colour weighted by ShadowPlane, then the highlight colour weighted by
// HighlightPlane over that result, each layer with its own blend mode,
// opacity and colour, both weighted by the shape mask and by Depth / 64. Each
// layer is the colour fill's per-pixel arithmetic; the image's alpha is kept.
//
// Selection by the bevel height h (HeightPlane, one sample of frame around the
// image): a pixel processed alone with h = 0 or 255 is copied; a group of four
// is copied only when all four have h = 0 or 255, and otherwise all four are
// painted. Copied pixels are not written when Dest is Src.
#pragma once

#include <cstddef>
#include <cstdint>

#include "alloc.h"
#include "arithmetic.h"
#include "composite/row_bands.h"
#include "composite/solid_color.h"
#include "parallel.h"
#include "simd.h"
#include "tessary.h"

namespace tessary {

// Checks, in order: Src or Dest null -> 3; Width or Height below 1 -> 1;
// Stride / Width != 4 -> 1; either blend mode outside 0..22 -> 1; a colour
// row (one row of a layer's blend table) cannot be allocated -> 2. Dest is untouched on every
// failure. The planes and Alpha are the caller's duty (the bevel entry point
// hands over the planes its shading stage filled). Opacities are clamped to
// 0..100, colour levels to 0..255 and a negative Depth to 0; the strength
// k x Depth / 64 saturates at 255 for any Depth. Dest may equal Src. The
// planes here are packed: rows of Width bytes (Width + 2 for the heights).
VX_Status CompositeBevel(const uint8_t* Src, uint8_t* Dest, const uint8_t* HighlightPlane,
                         const uint8_t* ShadowPlane, const uint8_t* HeightPlane, const uint8_t* Alpha,
                         int32_t Width, int32_t Height, int32_t Stride, int32_t HighlightBlendMode,
                         int32_t HighlightOpacity, int32_t HighlightBlue, int32_t HighlightGreen,
                         int32_t HighlightRed, int32_t ShadowBlendMode, int32_t ShadowOpacity, int32_t ShadowBlue,
                         int32_t ShadowGreen, int32_t ShadowRed, int32_t Depth);

// The three planes, each with its own row stride in bytes. Pixel (x, y)
// reads Highlight[y x HighlightStride + x] and Shadow[y x ShadowStride + x];
// Heights is the framed plane, the height of pixel (x, y) at
// Heights[(y + 1) x HeightStride + x + 1].
struct BevelPlanes {
    const uint8_t* Highlight;
    const uint8_t* Shadow;
    const uint8_t* Heights;
    std::size_t HighlightStride, ShadowStride, HeightStride;
};

// The settings of the two layers as the caller gives them.
struct BevelSettings {
    int32_t HighlightBlendMode, HighlightOpacity, HighlightBlue, HighlightGreen, HighlightRed;
    int32_t ShadowBlendMode, ShadowOpacity, ShadowBlue, ShadowGreen, ShadowRed;
    int32_t Depth;
};

// Strength of a layer at one pixel: plane byte x mask byte / 255, times
// Depth / 64 (Depth at least 0, the product in 64 bits), limited to 255.
inline int32_t BevelStrength(int32_t Plane, int32_t Alpha, int32_t Depth) {
    const int64_t k = Div255(Plane * Alpha);
    const int64_t scaled = k * Depth / 64;
    return scaled > 255 ? 255 : static_cast<int32_t>(scaled);
}

// h = 0 (outside the shape) or 255 (the flat top).
inline bool IsFlatHeight(int32_t H) { return H == 0 || H == 255; }

// The two layers in the order they are laid, and the common Depth (>= 0).
// StreamDest: the vector forms write Dest with non-temporal stores (a large Dest
// apart from Src, its rows 16-byte aligned); the caller orders those stores
// (a store fence) before it returns.
struct BevelLayers {
    SolidColorPass Shadow;
    SolidColorPass Highlight;
    int32_t Depth;
    bool StreamDest;
};

// The compositor in two steps, so that a caller can have every check and
// every allocation behind it before it writes anything into Dest itself:
// Prepare makes the checks of CompositeBevel in the same order, builds the
// layers and takes all scratch (status 2 on failure, nothing kept); Run then
// paints and cannot fail.
//
// A plane row (and the Alpha row) may lie in Dest: Run reads row y of every
// plane (and of Alpha) before it writes any byte of Dest row y: the vector
// forms with two or more such inputs work out the row's strengths into the
// row buffers first; otherwise the rows that lie within Dest's span are
// copied there. So the row y of a plane may lie inside the first 4 x Width
// bytes of Dest row y, or in Dest rows below y; never in Dest rows above y,
// which are written earlier.
class BevelCompositor {
public:
    // Par: the Parallel Run splits its rows over (in bands, each with its own
    // row buffers, taken here); the same bytes for every split.
    VX_Status Prepare(const uint8_t* Src, uint8_t* Dest, const BevelPlanes& Planes, const uint8_t* Alpha,
                      int32_t Width, int32_t Height, int32_t Stride, const BevelSettings& Settings,
                      const Parallel& Par = Serial());
    // After a Prepare that returned 0: in RunGroupForm's form, or in a given
    // one the processor runs; the forms give identical bytes.
    void Run() const;
    void Run(GroupForm Form) const;
    // Rows FirstRow to FirstRow + Rows - 1 alone (within 0..Height - 1), so
    // that a caller can paint a band while its planes are at hand; the bands
    // may come in any order, each row once, and give the bytes of Run. The
    // rule for plane rows within Dest holds per row: a band's rows must not
    // lie in rows another band has already written.
    void RunRows(GroupForm Form, int32_t FirstRow, int32_t Rows) const;

private:
    // Rows First .. End - 1 with the row buffers at Staged.
    void RunBand(GroupForm Form, int32_t First, int32_t End, uint8_t* Staged) const;
    const Parallel* Par_ = &Serial();
    SlotBlocks SlotStaged_;  // a split's row buffers, one block per slot
    const uint8_t* Src_ = nullptr;
    uint8_t* Dest_ = nullptr;
    BevelPlanes Planes_{};
    const uint8_t* Alpha_ = nullptr;
    int32_t Width_ = 0, Height_ = 0, Stride_ = 0;
    Scratch<uint8_t> Rows_[6];  // the colour rows, shadow first
    Scratch<uint8_t> Staged_;   // row buffers for the inputs that lie within Dest
    bool StageHighlight_ = false, StageShadow_ = false, StageHeights_ = false, StageAlpha_ = false;
    BevelLayers Layers_{};
};

// One row's planes, each pointing at the row's pixel 0 (Heights at the
// height sample of pixel 0, one past the frame).
struct BevelRow {
    const uint8_t* Highlight;
    const uint8_t* Shadow;
    const uint8_t* Heights;
    const uint8_t* Alpha;
};

// Grouped results per level of each layer (shadow first) for opaque groups
// whose four strengths share one level K, as the broad flat top of a bevel
// has; prepared when a long run of such groups comes and kept across rows.
// K = -1: nothing prepared.
struct BevelLevelCache {
    int32_t K[2] = {-1, -1};
    uint32_t Levels[2][3][256];
    // The same levels as steps where they change at few levels, as they do
    // for the faint strengths of a flat top: a pixel byte v becomes
    // v + Base + the Step of every j < Steps with v above Above[j] (bytes
    // wrapping, each pattern covering the four bytes of four pixels, alpha
    // kept). Steps -1: too many changes, the levels are looked up.
    static constexpr int32_t kMaxSteps = 8;
    int32_t Steps[2] = {-1, -1};
    alignas(16) uint8_t Base[2][16];
    alignas(16) uint8_t Above[2][kMaxSteps][16];  // the level with its top bit flipped (signed compares)
    alignas(16) uint8_t Step[2][kMaxSteps][16];
};

// Prepares the steps of layer Layer's levels (Steps -1 where there are more
// than kMaxSteps changes in a channel).
void PrepareLevelSteps(BevelLevelCache& Cache, int Layer);

// The grouped pixels of a row, x from 0 to GroupEnd - 1 (a multiple of 4).
// The forms give identical bytes. The vector forms given Strengths (room for
// 2 x GroupEnd bytes) read every input of the row before they write Dest, so
// the row's inputs may then lie in Dest's row; with StreamDest they then
// stream only the pixels from StreamFrom on (a multiple of 4 whose bytes
// start a cache line), storing those before, whose lines the inputs read.
#if TESSARY_HAVE_SSE2
void BevelGroupsSse2(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                     const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths = nullptr,
                     int32_t StreamFrom = 0);
#endif
#if TESSARY_HAVE_AVX2
// Only where the processor runs AVX2 (RunGroupForm).
namespace avx2 {
void BevelGroupsAvx2(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                     const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths = nullptr,
                     int32_t StreamFrom = 0);
}  // namespace avx2
#endif
void BevelGroupsScalar(const BevelLayers& Layers, const uint8_t* Src, uint8_t* Dest, const BevelRow& Row,
                       int32_t GroupEnd);

// The grouped pixels of a row in the given form (one the processor runs);
// Strengths as above, for the vector forms only.
void BevelGroups(GroupForm Form, const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src,
                 uint8_t* Dest, const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths = nullptr,
                     int32_t StreamFrom = 0);

// Pixel X of a row processed alone.
void BevelPixel(const BevelLayers& Layers, const uint8_t* Src, uint8_t* Dest, const BevelRow& Row, int32_t X);

}  // namespace tessary
