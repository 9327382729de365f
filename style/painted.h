// The effects the paint module draws (style/paint/paint.h): outer and inner
// glow, gradient fills that the library's presets cannot draw, strokes
// filled with a gradient or a pattern. Each takes the stored values of its
// effect and draws with the style's allocation seam.
#pragma once

#include "tables.h"

namespace tessary::style {

// The paint module's scratch through the style's seam (scratch.h).
const paint::Allocator& SeamAllocator();

// Whether a gradient fill with these values is VX_FillWithGradient itself: a
// preset, style linear..reflected, no offset, no dither, not aligned with
// the shape.
bool LibraryDrawsGradientFill(const EffectDef& D, const std::vector<Value>& V);

VX_Status DrawOuterGlow(const EffectDef& D, const std::vector<Value>& V, const PatternPixels& P, const Target& T,
                        const DrawMode& M);
VX_Status DrawInnerGlow(const EffectDef& D, const std::vector<Value>& V, const PatternPixels& P, const Target& T,
                        const DrawMode& M);
VX_Status DrawGradientFill(const EffectDef& D, const std::vector<Value>& V, const PatternPixels& P, const Target& T,
                           const DrawMode& M);
VX_Status DrawStroke(const EffectDef& D, const std::vector<Value>& V, const PatternPixels& P, const Target& T,
                     const DrawMode& M);

}  // namespace tessary::style
