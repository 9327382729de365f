/*
 * Turns the stored values of an effect into a parameter struct of the paint module, or into the
 * arguments of a library call, and draws on the Target. Gradient fills and strokes first test
 * whether the library can draw them and fill a paint struct only when it cannot. The module is
 * handed kSeam, so its scratch comes from the style's own allocation functions. Filling the
 * structs may throw std::bad_alloc, which each Draw function turns into VX_STATUS_OUT_OF_MEMORY,
 * so callers see a status only.
 */
#include "painted.h"

#include <new>

#include "effects/effect_calls.h"
#include "scratch.h"

namespace tessary::style {

namespace {

void* SeamAllocate(void*, std::size_t Bytes) { return AllocBytes(Bytes); }
// Must stay the partner of SeamAllocate: a block from AllocBytes goes back through FreeBytes.
void SeamRelease(void*, void* Block) { FreeBytes(Block); }
constexpr paint::Allocator kSeam{SeamAllocate, SeamRelease, nullptr};

// Borrows the Target's pointers, so it is good only while they are. T.layer is not carried over;
// gradients and patterns are given that rectangle separately.
paint::Canvas CanvasOf(const Target& T) {
    paint::Canvas c;
    c.Src = T.src;
    c.Dest = T.dest;
    c.Mask = T.alpha;
    c.Width = T.width;
    c.Height = T.height;
    c.Stride = T.stride;
    c.Par = T.par;
    return c;
}

double NumOf(const EffectDef& D, const std::vector<Value>& V, const char* Name) { return ValueOf(D, V, Name).number; }

// The gradient paint of an effect, laid out on the layer's rectangle.
paint::GradientPaint GradientPaintOf(const EffectDef& D, const std::vector<Value>& V, const paint::Rect& Layer) {
    paint::GradientPaint p;
    p.Stops = ValueOf(D, V, "gradient").gradient;
    p.Style = IntOf(D, V, "gradient-style");
    p.Angle = NumOf(D, V, "angle");
    p.Scale = IntOf(D, V, "scale");
    p.OffsetX = NumOf(D, V, "offset-x");
    p.OffsetY = NumOf(D, V, "offset-y");
    p.Reverse = IntOf(D, V, "reverse") != 0;
    p.AlignWithLayer = IntOf(D, V, "align-with-layer") != 0;
    p.Dither = IntOf(D, V, "dither") != 0;
    // In canvas pixels: on a padded canvas the rectangle starts at the left and top pads, on a
    // window of the layer alone at 0, 0.
    p.Frame = Layer;
    return p;
}

paint::GlowPaint GlowPaintOf(const EffectDef& D, const std::vector<Value>& V) {
    paint::GlowPaint p;
    const Value& g = ValueOf(D, V, "gradient");
    // The integer of the gradient value chooses between gradient and plain colour. The stops are
    // copied only when used; the colour is filled in either way.
    p.UseGradient = g.integer != 0;
    if (p.UseGradient) p.Stops = g.gradient;
    const uint8_t* c = ValueOf(D, V, "color").rgb;
    p.Red = c[0];
    p.Green = c[1];
    p.Blue = c[2];
    p.Reverse = IntOf(D, V, "reverse") != 0;
    return p;
}

}  // namespace

const paint::Allocator& SeamAllocator() { return kSeam; }

bool LibraryDrawsGradientFill(const EffectDef& D, const std::vector<Value>& V) {
    // The offsets are compared exactly, so 0.5 already goes to the paint module, as does a
    // gradient without a preset (Preset below 0). Angle, scale, reverse and opacity play no part,
    // since both ways take them.
    return ValueOf(D, V, "gradient").gradient.Preset >= 0 && IntOf(D, V, "gradient-style") <= VX_GRADIENT_REFLECTED &&
           NumOf(D, V, "offset-x") == 0 && NumOf(D, V, "offset-y") == 0 && IntOf(D, V, "dither") == 0 &&
           IntOf(D, V, "align-with-layer") == 0;
}

VX_Status DrawOuterGlow(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                        const DrawMode& M) try {
    paint::OuterGlow g;
    // The contour comes first, so a failure here returns before a pixel is written.
    if (!ContourOf(D, V, M, g.Contour)) return VX_STATUS_OUT_OF_MEMORY;
    g.Opacity = IntOf(D, V, "opacity");
    g.Paint = GlowPaintOf(D, V);
    g.Spread = IntOf(D, V, "spread");
    g.Size = IntOf(D, V, "size");
    g.Range = IntOf(D, V, "range");
    g.Noise = NoiseOf(D, V, M);
    return paint::DrawOuterGlow(CanvasOf(T), g, &kSeam);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

VX_Status DrawInnerGlow(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                        const DrawMode& M) try {
    paint::InnerGlow g;
    if (!ContourOf(D, V, M, g.Contour)) return VX_STATUS_OUT_OF_MEMORY;
    g.BlendMode = BlendOf(D, V, M);
    g.Opacity = IntOf(D, V, "opacity");
    g.Paint = GlowPaintOf(D, V);
    g.Source = IntOf(D, V, "source");
    g.Choke = IntOf(D, V, "choke");
    g.Size = IntOf(D, V, "size");
    g.Range = IntOf(D, V, "range");
    g.Noise = NoiseOf(D, V, M);
    return paint::DrawInnerGlow(CanvasOf(T), g, &kSeam);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

VX_Status DrawGradientFill(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                           const DrawMode& M) try {
    // "smooth" counts only on this path: GradientPaintOf does not read it.
    if (LibraryDrawsGradientFill(D, V))
        return RunFillWithGradient(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, BlendOf(D, V, M),
                                   IntOf(D, V, "opacity"), static_cast<float>(NumOf(D, V, "angle")),
                                   IntOf(D, V, "scale"), IntOf(D, V, "reverse"), 0, IntOf(D, V, "smooth"),
                                   IntOf(D, V, "gradient-style"), ValueOf(D, V, "gradient").gradient.Preset);
    paint::GradientOverlay o;
    o.BlendMode = BlendOf(D, V, M);
    o.Opacity = IntOf(D, V, "opacity");
    o.Paint = GradientPaintOf(D, V, T.layer);
    return paint::DrawGradientOverlay(CanvasOf(T), o, &kSeam);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

// Draws a colour stroke by the library and the other fills by the paint module. A probe only
// measures how far the effects reach, so a pattern without pixels can be stood in for by the
// colour stroke. The pattern's phase is counted from the layer's corner: with a left pad of 10,
// phase-x 3 becomes 13, so the pattern stays put on the layer when the pad changes.
VX_Status DrawStroke(const EffectDef& D, const std::vector<Value>& V, const PatternPixels& P, const Target& T,
                     const DrawMode& M) try {
    paint::FilledStroke s;
    // Built before the branch because both ways need it; RunStroke reads it through a bare
    // pointer, so s must live until that call returns.
    if (!ContourOf(D, V, M, s.Contour)) return VX_STATUS_OUT_OF_MEMORY;
    const uint8_t* c = ValueOf(D, V, "color").rgb;
    s.FillType = IntOf(D, V, "fill-type");
    // A probe of a pattern stroke without pixels: the colour stroke's band.
    if (M.probe && s.FillType == paint::kFillPattern && !P.pixels) s.FillType = paint::kFillColor;
    // RunStroke is passed the colour back to front, c[2] to c[0], unlike the glow paint, which
    // takes c[0] as red.
    if (s.FillType == paint::kFillColor)  // the library's stroke itself
        return RunStroke(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, BlendOf(D, V, M),
                         IntOf(D, V, "opacity"), c[2], c[1], c[0], IntOf(D, V, "size"), IntOf(D, V, "position"),
                         IntOf(D, V, "soften"), IntOf(D, V, "invert-stroke"), NoiseOf(D, V, M), s.Contour.data());
    s.BlendMode = BlendOf(D, V, M);
    s.Opacity = IntOf(D, V, "opacity");
    s.Size = IntOf(D, V, "size");
    s.Position = IntOf(D, V, "position");
    s.Soften = IntOf(D, V, "soften");
    s.InvertStroke = IntOf(D, V, "invert-stroke");
    s.Noise = NoiseOf(D, V, M);
    // The gradient and the pattern are both filled in, whichever of them FillType names.
    s.Gradient = GradientPaintOf(D, V, T.layer);
    // The pattern starts at the layer's top-left corner, moved by its phase.
    s.Pattern = {P.pixels, P.width, P.height, P.stride, IntOf(D, V, "pattern-scale"),
                 IntOf(D, V, "phase-x") + T.layer.X, IntOf(D, V, "phase-y") + T.layer.Y};
    return paint::DrawFilledStroke(CanvasOf(T), s, &kSeam);
} catch (const std::bad_alloc&) {
    return VX_STATUS_OUT_OF_MEMORY;
}

}  // namespace tessary::style
