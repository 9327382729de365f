/*
 * Holds the table of layer effects: the options an effect takes with their defaults, ranges and
 * texts, how it is drawn and how far it reaches beyond the shape. MakeTable builds it once behind
 * Table(), and the lookups by name and the JSON description read that one copy. An effect's values
 * arrive as a vector parallel to its options, so a draw function finds an argument by looking up
 * the option's name and indexing with the result. Draw functions that take a contour first turn it
 * into 256 levels with ContourOf. The description and the built-in tile are also made on first use
 * and kept.
 */
#include "tables.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "effects/effect_calls.h"
#include "painted.h"
#include "presets.h"

namespace tessary::style {

namespace {

constexpr NamedValue kBlendModes[] = {
    {VX_BLEND_NORMAL, "normal"},           {VX_BLEND_DISSOLVE, "dissolve"},
    {VX_BLEND_DARKEN, "darken"},           {VX_BLEND_MULTIPLY, "multiply"},
    {VX_BLEND_COLOR_BURN, "color-burn"},   {VX_BLEND_LINEAR_BURN, "linear-burn"},
    {VX_BLEND_DARKER_COLOR, "darker-color"}, {VX_BLEND_LIGHTEN, "lighten"},
    {VX_BLEND_SCREEN, "screen"},           {VX_BLEND_COLOR_DODGE, "color-dodge"},
    {VX_BLEND_LINEAR_DODGE, "linear-dodge"}, {VX_BLEND_LIGHTER_COLOR, "lighter-color"},
    {VX_BLEND_OVERLAY, "overlay"},         {VX_BLEND_SOFT_LIGHT, "soft-light"},
    {VX_BLEND_HARD_LIGHT, "hard-light"},   {VX_BLEND_VIVID_LIGHT, "vivid-light"},
    {VX_BLEND_LINEAR_LIGHT, "linear-light"}, {VX_BLEND_PIN_LIGHT, "pin-light"},
    {VX_BLEND_HARD_MIX, "hard-mix"},       {VX_BLEND_DIFFERENCE, "difference"},
    {VX_BLEND_EXCLUSION, "exclusion"},     {VX_BLEND_SUBTRACT, "subtract"},
    {VX_BLEND_DIVIDE, "divide"},
};

// Eight entries, for the range 0..7 that Contour() states. A curve given as points has no entry
// here; its Value carries a negative integer instead (see ContourOf).
constexpr NamedValue kContours[] = {
    {VX_CURVE_LINEAR, "linear"},       {VX_CURVE_PEAK, "peak"},
    {VX_CURVE_VALLEY, "valley"},       {VX_CURVE_LATE_RISE, "late-rise"},
    {VX_CURVE_DIP, "dip"},             {VX_CURVE_S_SHAPE, "s-shape"},
    {VX_CURVE_FAST_RISE, "fast-rise"}, {VX_CURVE_WAVE, "wave"},
};

constexpr NamedValue kGradientPresets[] = {
    {VX_GRADIENT_PRESET_BLACK_WHITE, "black-white"},
    {VX_GRADIENT_PRESET_BLACK_TRANSPARENT, "black-transparent"},
    {VX_GRADIENT_PRESET_RED_GREEN, "red-green"},
    {VX_GRADIENT_PRESET_VIOLET_ORANGE, "violet-orange"},
    {VX_GRADIENT_PRESET_BLUE_RED_YELLOW, "blue-red-yellow"},
    {VX_GRADIENT_PRESET_BLUE_YELLOW_BLUE, "blue-yellow-blue"},
    {VX_GRADIENT_PRESET_TRANSPARENT_RAINBOW, "transparent-rainbow"},
};

// The first four values are the library's constants, the last two the paint module's.
// AcceptedNames cuts this list by the option's max, which is 5 for the stroke and 4 for the
// gradient fill, so the two effects can offer different styles from one table.
constexpr NamedValue kGradientStyles[] = {
    {VX_GRADIENT_LINEAR, "linear"},       {VX_GRADIENT_RADIAL, "radial"},       {VX_GRADIENT_ANGLE, "angle"},
    {VX_GRADIENT_REFLECTED, "reflected"}, {paint::kStyleDiamond, "diamond"}, {paint::kStyleShapeBurst, "shape-burst"},
};

constexpr NamedValue kGlowSources[] = {
    {paint::kSourceEdge, "edge"},
    {paint::kSourceCenter, "center"},
};

constexpr NamedValue kFillTypes[] = {
    {paint::kFillColor, "color"},
    {paint::kFillGradient, "gradient"},
    {paint::kFillPattern, "pattern"},
};

constexpr NamedValue kStrokePositions[] = {
    {VX_STROKE_OUTSIDE, "outside"},
    {VX_STROKE_INSIDE, "inside"},
    {VX_STROKE_CENTER, "center"},
};

// ---- option builders: the arguments most effects share ----

constexpr const char* kClamps = "clamps";
constexpr const char* kAsGiven = "uses as given";
// Fills min and max where a range has no meaning. OptionJson writes the two for Integer and Number
// options alone, so this 0 does not show up in the description.
constexpr double kNone = 0;

// The limits and the library's behaviour given here stay inside the table: OptionJson prints them
// for numeric kinds only, and AcceptedNames does not apply max to blend modes.
OptionDef BlendMode(const char* Fallback, const char* Meaning = "how the effect's colour combines with the image") {
    return {"blend-mode", Kind::BlendMode, Fallback, 0, 22, "refuses (status 1)", "", Meaning};
}
OptionDef Opacity(const char* Fallback) {
    return {"opacity", Kind::Integer, Fallback, 0, 100, kClamps, "percent",
            "how strongly the effect shows: 0 not at all, 100 fully"};
}
OptionDef ColorOf(const char* Fallback, const char* Meaning = "the effect's colour") {
    return {"color", Kind::Color, Fallback, kNone, kNone, "", "", Meaning};
}
// For effects lit from a side, with a full turn allowed either way. The stroke and the gradient
// fill write out their own angle option with -180..180, as theirs is the direction the colours run
// in and not the place of the light.
OptionDef Angle(const char* Fallback) {
    return {"angle", Kind::Number, Fallback, -360, 360, kAsGiven, "degrees",
            "where the light comes from: 0 from the right, 90 from the top, counter-clockwise"};
}
OptionDef Noise() {
    return {"noise", Kind::Integer, "0", 0, 100, kClamps, "percent",
            "random grain in the effect's edge; 0 none (the grain comes from the C runtime's rand)"};
}
// The library text matters to ContourOf: a curve number the library does not know leaves the
// output untouched, and ContourOf finds that out by comparing two tables.
OptionDef Contour() {
    return {"contour", Kind::Contour, "linear", 0, 7, "writes no table (the tool refuses)", "",
            "how the effect's soft levels are remapped: a preset (linear keeps them) or points of your own, "
            "{\"points\": [[IN, OUT], ...], \"corners\": [...]} or the text IN:OUT,..."};
}
// The second field is the option the alias sets, the third the kind under which BuildDescription
// explains the syntax. An alias has no value of its own in V, because OptionIndex searches the
// options alone.
AliasDef ContourPointsAlias() {
    return {"contour-points", "contour", "contour-points",
            "the contour as points IN:OUT[c],... (levels 0..255, at least two, inputs increasing, c marks a corner "
            "point): drawn through them smoothly, straight next to a corner"};
}
OptionDef GradientOf(const char* Fallback, const char* Meaning) {
    return {"gradient", Kind::Gradient, Fallback, kNone, kNone, "", "", Meaning};
}
constexpr const char* kGlowGradient =
    "none: the colour; else a gradient (a preset name, stops POS:#RRGGBB[@OPACITY][~MID],... or an object), "
    "each level of the glow taking its colour: the glow's core the gradient's start, its fading edge the end";
OptionDef GlowColor() { return ColorOf("#ffffbe", "the glow's colour (when gradient is none)"); }
OptionDef Range() {
    return {"range", Kind::Integer, "100", 1, 100, kClamps, "percent",
            "the part of the glow's levels, from its source outwards, that the contour spans (100 all of them); the "
            "levels beyond take the contour's first value"};
}
OptionDef GlowSize() {
    return {"size", Kind::Integer, "5", 0, 100, kClamps, "pixels", "how far the glow spreads and fades"};
}
OptionDef Reverse(const char* Meaning) { return {"reverse", Kind::Switch, "no", kNone, kNone, "", "", Meaning}; }

// The layout options of a gradient paint (gradient fill, gradient stroke).
void LayoutOptions(std::vector<OptionDef>& Out, bool Stroke) {
    // The stroke's max is one above the fill's, and its text names shape-burst as the extra style.
    // That this option is pushed first also matters: the gradient fill moves it one place forward
    // afterwards and counts on finding it right behind its own options.
    Out.push_back({"gradient-style", Kind::GradientStyle, "linear", 0, Stroke ? 5.0 : 4.0, "refuses (status 1)", "",
                   Stroke ? "linear, radial, angle, reflected, diamond or shape-burst (across the stroke's width, "
                            "from its inner edge to its outer edge)"
                          : "linear, radial, angle (sweeping round the centre), reflected (mirrored about the centre) "
                            "or diamond"});
    Out.push_back({"offset-x", Kind::Number, "0", -100, 100, kAsGiven, "percent",
                   "moves the gradient's centre right by this part of the layer's width (of the shape's box with "
                   "align-with-layer)"});
    Out.push_back({"offset-y", Kind::Number, "0", -100, 100, kAsGiven, "percent",
                   "moves the gradient's centre down by this part of the layer's height"});
    Out.push_back({"align-with-layer", Kind::Switch, "no", kNone, kNone, "", "",
                   "yes: the gradient is laid out on the box of the shape's visible pixels instead of the layer's "
                   "rectangle"});
    Out.push_back({"dither", Kind::Switch, "no", kNone, kNone, "", "",
                   "yes: ordered dithering (within one level, the same bytes every time) against banding"});
}

// ---- the reach of the effects that leave the shape ----

// Steps an exponential blur of Radius takes to bring a level of 255 below 1,
// with a weight slightly below the library's (so the count is an upper
// bound of the tail; the probe checks it anyway).
int64_t BlurTail(int32_t Radius) {
    if (Radius <= 0) return 0;
    const double a = 0.98 * (1.0 - std::exp(-2.3 / (Radius + 1.0))) * 65536.0;
    const int64_t w = std::max<int64_t>(1, static_cast<int64_t>(a));
    // Levels are held in 128ths, so 255 starts at 32640 and the loop runs until less than one
    // whole level is left. For Radius 1, w is 43889 and s goes through 10781, 3561, 1176, 388, 128
    // and 42. The 128 still counts as a level, so that makes six steps and the result is 8.
    int64_t s = 255 * 128, steps = 0;
    while (s >= 128 && steps < 100000) {
        // Shifting the negative product rounds down, so s falls by at least 1 in a step even when
        // w is 1. Rounding towards zero instead could leave s standing still above 128 until the
        // step limit.
        s += ((0 - s) * w) >> 16;
        ++steps;
    }
    return steps + 2;
}

// The predicates and the reaches share one parameter list so that they fit the same columns of the
// table. The entries that use NoReach have Never in both predicate columns.
bool Never(const EffectDef&, const std::vector<Value>&) { return false; }
int64_t NoReach(const EffectDef&, const std::vector<Value>&) { return 0; }

// Name has to be an option of D, and V has to hold its values in the order of D.options. For an
// unknown name OptionIndex gives -1, which the cast turns into an index far past the end of V. Num
// and Rgb below rest on the same condition.
int32_t Int(const EffectDef& D, const std::vector<Value>& V, const char* Name) {
    return V[static_cast<std::size_t>(D.OptionIndex(Name))].integer;
}
float Num(const EffectDef& D, const std::vector<Value>& V, const char* Name) {
    return static_cast<float>(V[static_cast<std::size_t>(D.OptionIndex(Name))].number);
}
const uint8_t* Rgb(const EffectDef& D, const std::vector<Value>& V, const char* Name) {
    return V[static_cast<std::size_t>(D.OptionIndex(Name))].rgb;
}

// The one entry of the second predicate column that is not Never. Outside and centred strokes both
// answer true, since part of their band lies beyond the edge.
bool StrokeLeavesShape(const EffectDef& D, const std::vector<Value>& V) {
    return Int(D, V, "position") != VX_STROKE_INSIDE;
}
// Counts the whole width whatever the position, so for a centred or inside stroke the figure is
// higher than the band needs. The defaults, size 3 and soften 0, give 3 + 0 + 2 = 5.
int64_t StrokeReach(const EffectDef& D, const std::vector<Value>& V) {
    return Int(D, V, "size") + BlurTail(Int(D, V, "soften")) + 2;
}
bool Always(const EffectDef&, const std::vector<Value>&) { return true; }
// Size enters twice: spread divides it between growing the shape and blurring it, and counting
// both parts in full covers every division. The defaults, distance 5 and size 5, give 5 + 2 + 5 +
// 17 = 29, where 17 is BlurTail(5).
int64_t ShadowReach(const EffectDef& D, const std::vector<Value>& V) {
    return Int(D, V, "distance") + 2 + Int(D, V, "size") + BlurTail(Int(D, V, "size"));
}
// The shadow's sum without a distance, as a glow has no offset: size 5 gives 2 + 5 + 17 = 24.
int64_t OuterGlowReach(const EffectDef& D, const std::vector<Value>& V) {
    return 2 + Int(D, V, "size") + BlurTail(Int(D, V, "size"));
}
// An inner glow draws inside the shape only, but where the shape meets the
// layer's edge it needs canvas beyond it to see an edge there.
int64_t OneBeyond(const EffectDef&, const std::vector<Value>&) { return 1; }

// ---- drawing: one call of the effect's function ----

VX_Status DrawColorFill(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                        const DrawMode& M) {
    // The colour's three bytes are handed over last to first, c[2], c[1], c[0]. The other draw
    // functions here keep the same order; turning it round in one of them would exchange the first
    // and third channel of that effect's colour.
    const uint8_t* c = Rgb(D, V, "color");
    return RunFillWithColor(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, BlendOf(D, V, M),
                            Int(D, V, "opacity"), c[2], c[1], c[0]);
}

VX_Status DrawDropShadow(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                         const DrawMode& M) {
    paint::ContourTable curve;
    // The curve is made before the library is called, so when it fails this function has written
    // nothing to T.dest. Whatever the cause, the failure is reported as out of memory, here and in
    // the two functions below that take a contour.
    if (!ContourOf(D, V, M, curve)) return VX_STATUS_OUT_OF_MEMORY;
    const uint8_t* c = Rgb(D, V, "color");
    // The blend mode is a constant because the effect has no blend-mode option, so there is no
    // value in V to read it from.
    return RunDropShadow(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, VX_BLEND_NORMAL,
                         Int(D, V, "opacity"), c[2], c[1], c[0], Num(D, V, "angle"), Int(D, V, "distance"),
                         Int(D, V, "spread"), Int(D, V, "size"), NoiseOf(D, V, M), curve.data());
}

// Passes its arguments in the drop shadow's order, with two differences: the blend mode comes from
// the options, and choke stands where the drop shadow has spread.
VX_Status DrawInnerShadow(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                          const DrawMode& M) {
    paint::ContourTable curve;
    if (!ContourOf(D, V, M, curve)) return VX_STATUS_OUT_OF_MEMORY;
    const uint8_t* c = Rgb(D, V, "color");
    return RunInnerShadow(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, BlendOf(D, V, M),
                          Int(D, V, "opacity"), c[2], c[1], c[0], Num(D, V, "angle"), Int(D, V, "distance"),
                          Int(D, V, "choke"), Int(D, V, "size"), NoiseOf(D, V, M), curve.data());
}

// Like the shadows, but without noise or spread, which the gloss does not offer. The invert switch
// is read through the integer field, as the numeric options are.
VX_Status DrawGloss(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                    const DrawMode& M) {
    paint::ContourTable curve;
    if (!ContourOf(D, V, M, curve)) return VX_STATUS_OUT_OF_MEMORY;
    const uint8_t* c = Rgb(D, V, "color");
    return RunGloss(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, BlendOf(D, V, M),
                    Int(D, V, "opacity"), c[2], c[1], c[0], Num(D, V, "angle"), Int(D, V, "distance"),
                    Int(D, V, "size"), Int(D, V, "invert"), curve.data());
}

// P must hold pixels by now. NeedsPatternPixels says yes for this effect whatever its values are,
// because it has a pattern option and no fill-type. No contour is involved, so M matters for the
// blend mode alone.
VX_Status DrawPatternFill(const EffectDef& D, const std::vector<Value>& V, const PatternPixels& P, const Target& T,
                          const DrawMode& M) {
    return RunFillWithPattern(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, BlendOf(D, V, M),
                              Int(D, V, "opacity"), P.pixels, P.width, P.height, P.stride, Int(D, V, "scale"));
}

// The highlight and the shaded sides have a colour, an opacity and a blend mode each, so none of
// these goes by the usual short name and BlendOf is told which option to read. Renaming one of
// these options in MakeTable means renaming it here too.
VX_Status DrawBevel(const EffectDef& D, const std::vector<Value>& V, const PatternPixels&, const Target& T,
                    const DrawMode& M) {
    const uint8_t* hl = Rgb(D, V, "highlight-color");
    const uint8_t* sh = Rgb(D, V, "shadow-color");
    return RunBevelAndEmboss(ParOf(T), T.src, T.dest, T.alpha, T.width, T.height, T.stride, Int(D, V, "size"),
                             Int(D, V, "soften"), Num(D, V, "angle"), Num(D, V, "altitude"), Int(D, V, "depth"),
                             BlendOf(D, V, M, "highlight-blend-mode"), Int(D, V, "highlight-opacity"), hl[2], hl[1],
                             hl[0], BlendOf(D, V, M, "shadow-blend-mode"), Int(D, V, "shadow-opacity"), sh[2], sh[1],
                             sh[0]);
}

// An option's place in its list is also the place of its value in V and its place in the
// description. The draw functions look options up by name, so an added option does not disturb
// them, but a renamed one has to be renamed there as well. The ranks of the effects above the
// layer run from 0 to 7 without a repeat, and BuildDescription sorts by them; a new effect needs a
// rank that is still free.
std::vector<EffectDef> MakeTable() {
    std::vector<EffectDef> t;
    t.push_back({"color-fill", "VX_FillWithColor", "paints one colour over the shape (a colour overlay)", Layer::Above,
                 2,
                 {BlendMode("normal"), Opacity("100"), ColorOf("#d03020")},
                 {},
                 DrawColorFill, Never, Never, NoReach});
    // One of the two effects laid behind the layer. Its distance may be 0, a shadow straight below
    // the shape, while the distances of inner-shadow and gloss start at 1.
    t.push_back({"drop-shadow", "VX_DropShadow",
                 "a soft, offset copy of the shape laid behind the image (hidden where the image is opaque)",
                 Layer::Behind, 1,
                 {Opacity("75"), ColorOf("#000000", "the shadow's colour"), Angle("120"),
                  {"distance", Kind::Integer, "5", 0, 250, kClamps, "pixels",
                   "how far the shadow is moved away from the light"},
                  {"spread", Kind::Integer, "0", 0, 100, kClamps, "percent",
                   "the part of size by which the shape is grown before the rest of size blurs it (100: a hard edge)"},
                  {"size", Kind::Integer, "5", 0, 100, kClamps, "pixels", "how soft the shadow is; 0 a hard copy"},
                  Noise(), Contour()},
                 {{"blend-mode", "the shadow is always laid behind the image, so no blend mode is used"}},
                 DrawDropShadow, Always, Never, ShadowReach, {ContourPointsAlias()}});
    // The function field names the drop shadow, yet StyleOnly marks all options of this effect as
    // the style's own. Distance and angle are recorded as not offered together with the reason, so
    // the description can explain why a shadow's settings are absent from a glow.
    t.push_back({"outer-glow", "VX_DropShadow",
                 "a glow around the shape laid behind the image: the drop shadow's mask at distance 0, in one colour "
                 "or a gradient",
                 Layer::Behind, 0,
                 {Opacity("75"), GlowColor(), GradientOf("none", kGlowGradient),
                  Reverse("yes: the gradient runs the other way (its end at the glow's core)"),
                  {"spread", Kind::Integer, "0", 0, 100, kClamps, "percent",
                   "the part of size by which the shape is grown before the rest of size blurs it (100: a hard edge)"},
                  GlowSize(), Range(), Noise(), Contour()},
                 {{"blend-mode", "the glow is always laid behind the image, so no blend mode is used"},
                  {"distance", "a glow has no offset (it is the drop shadow's mask at distance 0)"},
                  {"angle", "a glow has no offset, so no direction"}},
                 DrawOuterGlow, Always, Never, OuterGlowReach, {ContourPointsAlias()}});
    // The shadow falls inside the shape, hence NoReach and no request for canvas beyond the layer.
    // Its rank 5 sets it just above the inner glow and just below the bevel.
    t.push_back({"inner-shadow", "VX_InnerShadow", "a shadow inside the shape along the edges facing the light",
                 Layer::Above, 5,
                 {BlendMode("multiply"), Opacity("75"), ColorOf("#000000", "the shadow's colour"), Angle("120"),
                  {"distance", Kind::Integer, "5", 1, 250, kClamps, "pixels",
                   "how far the shadow is moved away from the light"},
                  {"choke", Kind::Integer, "0", 0, 100, kClamps, "percent",
                   "the part of size by which the shadow is grown before the rest of size blurs it"},
                  {"size", Kind::Integer, "5", 0, 100, kClamps, "pixels", "how soft the shadow is"}, Noise(),
                  Contour()},
                 {},
                 DrawInnerShadow, Never, Never, NoReach, {ContourPointsAlias()}});
    // Paints inside the shape and still has Always in the first predicate column, paired with
    // OneBeyond: without the one pixel of canvas it would find no edge where the shape touches the
    // layer's border.
    t.push_back({"inner-glow", "VX_InnerShadow",
                 "a glow inside the shape from its edges (the inner shadow's mask at distance 0) or from its middle "
                 "out (the complement of the edge glow's levels), in one colour or a gradient",
                 Layer::Above, 4,
                 {BlendMode("screen"), Opacity("75"), GlowColor(), GradientOf("none", kGlowGradient),
                  Reverse("yes: the gradient runs the other way (its end at the glow's source)"),
                  {"source", Kind::GlowSource, "edge", 0, 1, "refuses (status 1)", "",
                   "edge: the glow runs in from the shape's edges; center: it runs out from the middle"},
                  {"choke", Kind::Integer, "0", 0, 100, kClamps, "percent",
                   "the part of size by which the glow is grown before the rest of size blurs it"},
                  GlowSize(), Range(), Noise(), Contour()},
                 {},
                 DrawInnerGlow, Always, Never, OneBeyond, {ContourPointsAlias()}});
    // The options match what DrawGloss reads, so there is neither noise nor spread. Rank 3 puts
    // the bands above the three fills and below the inner glow.
    t.push_back({"gloss", "VX_Gloss", "soft satin bands inside the shape, from two copies offset along the light",
                 Layer::Above, 3,
                 {BlendMode("multiply"), Opacity("50"), ColorOf("#000000", "the bands' colour"), Angle("19"),
                  {"distance", Kind::Integer, "11", 1, 250, kClamps, "pixels",
                   "how far each copy is moved, one each way along the angle"},
                  {"size", Kind::Integer, "14", 0, 100, kClamps, "pixels", "how soft the bands are"},
                  {"invert", Kind::Switch, "yes", kNone, kNone, "", "",
                   "yes: the colour covers the middle between the bands instead of the bands"},
                  Contour()},
                 {},
                 DrawGloss, Never, Never, NoReach, {ContourPointsAlias()}});
    // Kept in a vector of its own so that LayoutOptions can add to it before the entry is made;
    // the push_back of the effect copies the finished list. The 14 options from fill-type to
    // phase-y are the ones StyleOnly lists for the stroke, so a new paint option has to be entered
    // in both places.
    std::vector<OptionDef> strokeOptions = {
        BlendMode("normal"), Opacity("100"), ColorOf("#ff0000", "the outline's colour (fill-type color)"),
        {"size", Kind::Integer, "3", 1, 250, kClamps, "pixels", "the outline's width"},
        {"position", Kind::StrokePosition, "outside", 0, 2, "refuses (status 1)", "",
         "outside the edge (the image's alpha grows to cover it), inside it, or centred on it"},
        {"soften", Kind::Integer, "0", 0, 100, kClamps, "pixels", "blur radius of the outline"},
        {"invert-stroke", Kind::Switch, "no", kNone, kNone, "", "",
         "inside position only: paint the shape's core instead of the band (does nothing outside or centred)"},
        Noise(), Contour(),
        {"fill-type", Kind::FillType, "color", 0, 2, "refuses (status 1)", "",
         "what the outline is painted with: color, gradient or pattern (the band and its blend stay the stroke's)"},
        GradientOf("black-white", "fill-type gradient: a preset name, stops POS:#RRGGBB[@OPACITY][~MID],... or an "
                                  "object"),
        {"angle", Kind::Number, "90", -180, 180, kAsGiven, "degrees",
         "fill-type gradient: its direction, 0 to the right, 90 upwards"},
        {"scale", Kind::Integer, "100", 10, 500, kClamps, "percent",
         "fill-type gradient: how far it stretches, against a quarter of the layer's width + height"},
        Reverse("fill-type gradient: yes runs it the other way")};
    LayoutOptions(strokeOptions, true);
    strokeOptions.push_back({"pattern", Kind::Pattern, kBuiltinTiles, kNone, kNone, "", "",
                             "fill-type pattern: @tiles, the built-in tile, or a name whose pixels the host attaches"});
    // Cannot be called scale as in the pattern fill, because that name already belongs to the
    // stroke's gradient. OptionIndex returns the first match, so a second option of the same name
    // could not be reached.
    strokeOptions.push_back({"pattern-scale", Kind::Integer, "100", 1, 1000, "does not clamp (0 or less gives one pixel)", "percent",
                             "fill-type pattern: the pattern's size against its own"});
    strokeOptions.push_back({"phase-x", Kind::Integer, "0", -100000, 100000, kAsGiven, "pixels",
                             "fill-type pattern: moves the pattern right (it starts at the layer's top-left corner)"});
    strokeOptions.push_back({"phase-y", Kind::Integer, "0", -100000, 100000, kAsGiven, "pixels",
                             "fill-type pattern: moves the pattern down"});
    // Rank 7 is the highest, so in the default order the outline lies on top of the other effects.
    t.push_back({"stroke", "VX_Stroke", "an outline outside, inside or centred on the shape's edge", Layer::Above, 7,
                 strokeOptions,
                 {},
                 DrawStroke, Always, StrokeLeavesShape, StrokeReach, {ContourPointsAlias()}});
    std::vector<OptionDef> gradientOptions = {
        BlendMode("normal"), Opacity("100"),
        {"angle", Kind::Number, "90", -180, 180, "truncates toward zero, then clamps", "degrees",
         "the gradient's direction: 0 to the right, 90 upwards (whole degrees count where the library draws a "
         "preset; with stops of your own, diamond, offsets, dither or align-with-layer the value as given)"},
        {"scale", Kind::Integer, "100", 10, 500, kClamps, "percent",
         "how far the gradient stretches, against the default reach of a quarter of the layer's width + height from "
         "its centre"},
        Reverse("yes: the colours in reverse order (a preset keeps its positions; stops of your own mirror theirs)"),
        {"smooth", Kind::Switch, "no", kNone, kNone, "", "",
         "yes: eased blending between a preset's colours, where the library draws it (a preset, linear..reflected, "
         "no offset, no dither, not aligned with the shape); otherwise no effect"},
        GradientOf("black-white",
                   "a preset name (its bytes are the library's), stops POS:#RRGGBB[@OPACITY][~MID],... or an object "
                   "{\"color-stops\": [...], \"opacity-stops\": [...]}")};
    // At this point gradient is at index 6, so gradient-style lands at 7 and offset-x at 8. The
    // rotate below covers places 6 and 7 and exchanges the two, leaving offset-x where it is. The
    // indices are fixed numbers: an option added in front of gradient moves the pair, and the
    // rotate has to be moved with it.
    LayoutOptions(gradientOptions, false);
    // The gradient's style sits where documents have always had it.
    std::rotate(gradientOptions.begin() + 6, gradientOptions.begin() + 7, gradientOptions.begin() + 8);
    // The preset alias writes to the gradient option, so a preset chosen by either name ends up in
    // the same value. Its kind, gradient-preset, is what makes AliasJson add the list of preset
    // names.
    t.push_back({"gradient-fill", "VX_FillWithGradient",
                 "paints a gradient over the shape, laid out on the layer's rectangle: a built-in one, or stops of "
                 "your own",
                 Layer::Above, 1,
                 gradientOptions,
                 {{"suppress-ramp", "the library always builds the ramp, whatever the value"}},
                 DrawGradientFill, Never, Never, NoReach,
                 {{"preset", "gradient", "gradient-preset",
                   "one of the seven built-in gradients by name or number (sets gradient to it)"}},
                 true});
    // The empty braces near the end stand for the aliases; they are needed so that the true behind
    // them falls into the last column, as it does for the gradient fill.
    t.push_back({"pattern-fill", "VX_FillWithPattern",
                 "a pattern picture, resized and repeated from the layer's top-left corner over the shape", Layer::Above, 0,
                 {BlendMode("normal"), Opacity("100"),
                  {"pattern", Kind::Pattern, kBuiltinTiles, kNone, kNone, "", "",
                   "@tiles, the built-in tile, or a name (a file) whose pixels the host attaches; its alpha scales the effect"},
                  {"scale", Kind::Integer, "100", 1, 1000, "does not clamp (0 or less gives one pixel)", "percent",
                   "the pattern's size against its own; documents keep to 1..1000"}},
                 {},
                 DrawPatternFill, Never, Never, NoReach, {}, true});
    // Depth counts in 64ths, so its largest value of 1000 is a factor of 15.625. There is no noise
    // and no contour, which agrees with the arguments DrawBevel passes.
    t.push_back({"bevel", "VX_BevelAndEmboss",
                 "a raised relief of the shape's inner edge: the sides facing the light highlighted, the others shaded",
                 Layer::Above, 6,
                 {{"size", Kind::Integer, "5", 1, 250, kClamps, "pixels", "width of the slope from the edge inwards"},
                  {"soften", Kind::Integer, "0", 0, 90, kClamps, "pixels", "extra blur of the highlight and shadow"},
                  Angle("120"),
                  {"altitude", Kind::Number, "30", 0, 90, "truncates, then clamps", "degrees",
                   "how high the light stands: 0 gives the strongest relief, 90 none (whole degrees count)"},
                  {"depth", Kind::Integer, "64", 0, 1000, "takes a negative value as 0", "64ths",
                   "strength of both colours: 64 as the light gives them, 128 twice as strong (up to full), 0 none"},
                  {"highlight-blend-mode", Kind::BlendMode, "screen", 0, 22, "refuses (status 1)", "",
                   "how the highlight combines with the image"},
                  {"highlight-opacity", Kind::Integer, "75", 0, 100, kClamps, "percent",
                   "how strongly the highlight shows"},
                  {"highlight-color", Kind::Color, "#ffffff", kNone, kNone, "", "", "the highlight's colour"},
                  {"shadow-blend-mode", Kind::BlendMode, "multiply", 0, 22, "refuses (status 1)", "",
                   "how the shaded sides combine with the image"},
                  {"shadow-opacity", Kind::Integer, "75", 0, 100, kClamps, "percent",
                   "how strongly the shaded sides show"},
                  {"shadow-color", Kind::Color, "#000000", kNone, kNone, "", "", "the shaded sides' colour"}},
                 {},
                 DrawBevel, Never, Never, NoReach});
    return t;
}

// The local static is built on the first call and lives until the program ends, so the pointers
// that FindEffect and Alias return stay good. Reaching the table through a function also keeps it
// independent of the order in which source files initialise their globals.
const std::vector<EffectDef>& Table() {
    static const std::vector<EffectDef> table = MakeTable();
    return table;
}

// The name and order options borrow Kind::Pattern, the kind that takes a plain text.
// BuildDescription replaces that kind with text, and for the two integers it replaces the library
// sentence, which is empty here.
const std::vector<OptionDef>& StyleTable() {
    static const std::vector<OptionDef> table = {
        {"name", Kind::Pattern, "", kNone, kNone, "", "", "the style's name (text, optional)"},
        {"order", Kind::Pattern, "default", kNone, kNone, "", "",
         "default: the fixed order of layer styles; listed: exactly as listed"},
        {"fill-opacity", Kind::Integer, "100", 0, 100, "", "percent",
         "scales the layer's own pixels; the effects keep the full shape"},
        {"opacity", Kind::Integer, "100", 0, 100, "", "percent",
         "the whole layer's opacity where it lands on a backdrop (not applied without one)"},
    };
    return table;
}

// The ordered_json type keeps keys in the order they are added, so the text follows the order of
// the statements in these functions. In the push_back, both inner pairs begin with a string, which
// makes the outer braces an object and not an array.
nlohmann::ordered_json NamesJson(std::span<const NamedValue> Names) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const NamedValue& n : Names) out.push_back({{"value", n.value}, {"name", n.name}});
    return out;
}

// The default is written as the table's text whatever the kind is: opacity shows "100" in quotes,
// while its limits are numbers.
nlohmann::ordered_json OptionJson(const OptionDef& O) {
    nlohmann::ordered_json o;
    o["name"] = O.name;
    o["kind"] = KindName(O.kind);
    o["default"] = O.fallback;
    if (O.kind == Kind::Integer || O.kind == Kind::Number) {
        o["min"] = O.min;
        o["max"] = O.max;
        // Integer limits are written a second time as whole numbers, because a floating-point 100
        // would be printed as 100.0. Assigning to a key that exists keeps its place in the object.
        if (O.kind == Kind::Integer) {
            o["min"] = static_cast<int64_t>(O.min);
            o["max"] = static_cast<int64_t>(O.max);
        }
        // The table's library texts have to read on into this sentence: for opacity it becomes
        // "clamps beyond the range; documents refuse it".
        o["library"] = std::string(O.library) + " beyond the range; documents refuse it";
    }
    o["unit"] = O.unit;
    o["meaning"] = O.meaning;
    // Kinds without a fixed set of names give an empty list here, and the names key is then left
    // out.
    const auto names = AcceptedNames(O);
    if (!names.empty()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const NamedValue& n : names) list.push_back(n.name);
        o["names"] = list;
    }
    // Of the gradient options, those of the two glows default to none, and for them none is a word
    // the option accepts besides a real gradient. The list holds that one word and not the
    // presets.
    if (O.kind == Kind::Gradient && std::string(O.fallback) == "none") o["names"] = {"none"};
    return o;
}

// Whether an option is the style's own, not an argument of the effect's
// function (the paint module's settings of the older effects; every
// setting of a glow, which no single function draws).
bool StyleOnly(const EffectDef& E, const OptionDef& O) {
    // Used for the stroke alone. The bevel also has an angle and the pattern fill a pattern and a
    // scale, but those go to the library's function and must not be marked.
    static const char* const kPainted[] = {"fill-type", "gradient", "gradient-style", "angle", "scale", "reverse",
                                           "offset-x", "offset-y", "align-with-layer", "dither", "pattern",
                                           "pattern-scale", "phase-x", "phase-y"};
    const std::string name = E.name, option = O.name;
    if (name == "outer-glow" || name == "inner-glow") return true;
    if (name == "stroke")
        for (const char* p : kPainted)
            if (option == p) return true;
    // Shorter than the stroke's list: gradient-style, angle, scale and reverse are left out
    // because for this effect they count as arguments of the library's gradient function.
    if (name == "gradient-fill")
        return option == "gradient" || option == "offset-x" || option == "offset-y" || option == "align-with-layer" ||
               option == "dither";
    return false;
}

// The kind is a free text and not a Kind, so the comparison with gradient-preset depends on the
// exact spelling used in MakeTable. BuildDescription uses the same word as a key under kinds.
nlohmann::ordered_json AliasJson(const AliasDef& A) {
    nlohmann::ordered_json o;
    o["name"] = A.name;
    o["kind"] = A.kind;
    o["sets"] = A.sets;
    o["meaning"] = A.meaning;
    if (std::string(A.kind) == "gradient-preset") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const NamedValue& n : kGradientPresets) list.push_back(n.name);
        o["names"] = list;
    }
    return o;
}

std::string BuildDescription() {
    nlohmann::ordered_json d;
    d["tessary-style"] = 1;
    nlohmann::ordered_json order = nlohmann::ordered_json::array();
    std::vector<const EffectDef*> ranked;
    for (const EffectDef& e : Table())
        if (e.layer == Layer::Above) ranked.push_back(&e);
    // Sorts pointers into the static table, so the definitions stay where they are. The sort does
    // not keep equal elements in order, which makes no difference while the ranks differ. The
    // result, bottom to top, is pattern-fill, gradient-fill, color-fill, gloss, inner-glow,
    // inner-shadow, bevel, stroke.
    std::sort(ranked.begin(), ranked.end(), [](const EffectDef* a, const EffectDef* b) { return a->rank < b->rank; });
    for (const EffectDef* e : ranked) order.push_back(e->name);
    // The list for behind the layer is written by hand and does not follow rank, so an effect
    // added with Layer::Behind has to be entered here as well.
    d["default-order"] = {{"above-the-layer, bottom to top", order},
                          {"behind-the-layer, bottom to top", {"drop-shadow", "outer-glow"}},
                          {"rule", "drop shadows, then outer glows behind the layer (of each kind the first listed "
                                   "lowest), then the layer, then the others in this order; one kind in the order "
                                   "listed"}};
    nlohmann::ordered_json effects = nlohmann::ordered_json::array();
    for (const EffectDef& e : Table()) {
        nlohmann::ordered_json j;
        j["name"] = e.name;
        j["function"] = e.function;
        j["meaning"] = e.meaning;
        j["layer"] = e.layer == Layer::Behind ? "behind" : "above";
        if (std::string(e.name) == "outer-glow" || std::string(e.name) == "inner-glow") j["style-only"] = true;
        nlohmann::ordered_json opts = nlohmann::ordered_json::array();
        // Added by hand because no EffectDef has an option of this name; OptionIndex("enabled")
        // gives -1, and V holds no value for it.
        opts.push_back({{"name", "enabled"}, {"kind", "switch"}, {"default", "yes"}, {"unit", ""},
                        {"meaning", "no: the effect is kept in the style but not drawn"}});
        for (const OptionDef& o : e.options) {
            nlohmann::ordered_json oj = OptionJson(o);
            if (StyleOnly(e, o)) oj["style-only"] = true;
            opts.push_back(oj);
        }
        j["options"] = opts;
        nlohmann::ordered_json aliases = nlohmann::ordered_json::array();
        for (const AliasDef& a : e.aliases) aliases.push_back(AliasJson(a));
        j["aliases"] = aliases;
        nlohmann::ordered_json off = nlohmann::ordered_json::array();
        for (const NotOffered& n : e.notOffered) off.push_back({{"name", n.name}, {"why", n.why}});
        j["not-offered"] = off;
        effects.push_back(j);
    }
    d["effects"] = effects;
    nlohmann::ordered_json style = nlohmann::ordered_json::array();
    for (const OptionDef& o : StyleTable()) {
        nlohmann::ordered_json j = OptionJson(o);
        // OptionJson has already written a kind and, for integers, a library sentence built from
        // an empty text, which would start with a blank. Both are overwritten here.
        j["kind"] = "text";
        if (o.kind == Kind::Integer) {
            j["kind"] = "integer";
            j["library"] = "documents refuse values beyond the range";
        }
        style.push_back(j);
    }
    d["style-options"] = style;
    // These are the whole tables, without the cut by max that AcceptedNames makes for a single
    // option. A reader who wants to know what one effect takes has to look at the names of that
    // option.
    d["names"] = {{"blend-mode", NamesJson(kBlendModes)},
                  {"contour", NamesJson(kContours)},
                  {"position", NamesJson(kStrokePositions)},
                  {"gradient-style", NamesJson(kGradientStyles)},
                  {"preset", NamesJson(kGradientPresets)},
                  {"source", NamesJson(kGlowSources)},
                  {"fill-type", NamesJson(kFillTypes)}};
    d["colors"] = "#rgb, #rrggbb, rgb(r, g, b) or a CSS colour name";
    // The keys repeat the kind texts that KindName and the aliases produce, which is how a reader
    // gets from an option to its syntax. A changed kind text has to be changed here too.
    d["kinds"] = {
        {"contour", "a preset name or number; or points of your own: {\"points\": [[IN, OUT], ...], \"corners\": "
                    "[false, true, ...]} (levels 0..255, 2..256 points, inputs increasing; corners optional, one "
                    "switch per point) or the text IN:OUT[c],..."},
        {"contour-points", "IN:OUT[c],... (c marks a corner point); sets contour"},
        {"gradient", "a preset name (or number); stops POS:#RRGGBB[@OPACITY][~MID],... or POS:@OPACITY[~MID] "
                     "(positions, opacities and midpoints in percent); or {\"color-stops\": [{\"position\": P, "
                     "\"color\": \"#rrggbb\", \"midpoint\": M}, ...], \"opacity-stops\": [{\"position\": P, "
                     "\"opacity\": O, \"midpoint\": M}, ...]} (midpoint optional, 50; either list optional); "
                     "glows also take none"},
        {"gradient-preset", "a preset name or number; sets gradient"}};
    nlohmann::ordered_json presets = nlohmann::ordered_json::array();
    for (const Preset& p : Presets()) presets.push_back(p.name);
    d["presets"] = presets;
    return d.dump(2) + "\n";
}

}  // namespace

// Compares exactly, without the NormalizeName step of FindEffect, so the text has to be in its
// normal form already. Aliases are not searched: for the drop shadow, contour gives an index and
// contour-points gives -1.
int EffectDef::OptionIndex(std::string_view Name) const {
    for (std::size_t k = 0; k < options.size(); ++k)
        if (Name == options[k].name) return static_cast<int>(k);
    return -1;
}

// The result points into this EffectDef's own list and lasts as long as the definition does; null
// means that the name is no alias of the effect.
const AliasDef* EffectDef::Alias(std::string_view Name) const {
    for (const AliasDef& a : aliases)
        if (Name == a.name) return &a;
    return nullptr;
}

// Three cases: an effect without a pattern option needs no pixels, one with a pattern but no
// fill-type (the pattern fill) needs them, and the stroke, which has both, needs them when its
// fill-type is pattern. The check for a missing fill-type has to come before IntOf, which looks
// the value up by name.
bool NeedsPatternPixels(const EffectDef& D, const std::vector<Value>& V) {
    if (D.OptionIndex("pattern") < 0) return false;
    return D.OptionIndex("fill-type") < 0 || IntOf(D, V, "fill-type") == paint::kFillPattern;
}

// Fills Table with the output level for each of the 256 input levels. A negative integer in the
// value selects its own points, 0 or more a built-in curve. False means that Table must not be
// used, and the draw functions above then give up.
bool ContourOf(const EffectDef& D, const std::vector<Value>& V, const DrawMode& M, paint::ContourTable& Table) {
    const Value& c = ValueOf(D, V, "contour");
    if (c.integer < 0) {
        if (paint::BuildContourTable(c.points, Table) != VX_STATUS_OK) return false;  // checked when stored
    } else {
        uint8_t other[256];
        // The library's curve call gives no result to test here, so success is read from the
        // bytes. The two tables start out different in every place (at k = 0 they hold 90 and
        // 165), and the same call fills both. A byte it did not write still differs afterwards,
        // and the comparison below fails.
        for (int k = 0; k < 256; ++k) {
            Table[k] = static_cast<uint8_t>(k ^ 0x5A);
            other[k] = static_cast<uint8_t>(~(k ^ 0x5A));
        }
        VX_GetCurveTable(c.integer, Table.data());
        VX_GetCurveTable(c.integer, other);
        if (std::memcmp(Table.data(), other, 256) != 0) return false;
    }
    if (!M.probe) return true;
    // For the probe the curve is reshaped: level 0 stays 0, so pixels the effect does not touch
    // remain empty, and the running maximum keeps later entries from falling. Outputs 50, 200, 120
    // become 50, 200, 200, so a curve that dips back to 0 cannot hide a stronger level from the
    // measure.
    Table[0] = 0;
    for (int k = 1; k < 256; ++k) Table[k] = std::max(Table[k], Table[k - 1]);
    return true;
}

std::span<const EffectDef> Effects() { return Table(); }

// The given name is normalised and the table's is not, so effect names in MakeTable have to be in
// normal form. Null means that no effect has the name.
const EffectDef* FindEffect(std::string_view Name) {
    const std::string wanted = NormalizeName(Name);
    for (const EffectDef& e : Table())
        if (wanted == e.name) return &e;
    return nullptr;
}

std::span<const OptionDef> StyleOptions() { return StyleTable(); }

std::span<const NamedValue> BlendModeNames() { return kBlendModes; }
std::span<const NamedValue> ContourNames() { return kContours; }
std::span<const NamedValue> StrokePositionNames() { return kStrokePositions; }
std::span<const NamedValue> GradientStyleNames() { return kGradientStyles; }
std::span<const NamedValue> GradientPresetNames() { return kGradientPresets; }
std::span<const NamedValue> GlowSourceNames() { return kGlowSources; }
std::span<const NamedValue> FillTypeNames() { return kFillTypes; }

std::span<const NamedValue> NamesOf(Kind K) {
    switch (K) {
        case Kind::BlendMode: return kBlendModes;
        case Kind::Contour: return kContours;
        case Kind::StrokePosition: return kStrokePositions;
        case Kind::GradientStyle: return kGradientStyles;
        case Kind::GradientPreset: return kGradientPresets;
        case Kind::GlowSource: return kGlowSources;
        case Kind::FillType: return kFillTypes;
        // Kinds such as Integer, Color or Gradient have no table of names. The empty span lets
        // AcceptedNames and OptionJson treat them without a special case.
        default: return {};
    }
}

// These texts appear as the kind of an option in the description, so changing one changes what
// DescribeText publishes. The switch has no default, which lets a compiler warn about a Kind
// without a case; the question mark is for a value outside the enum.
const char* KindName(Kind K) {
    switch (K) {
        case Kind::Integer: return "integer";
        case Kind::Number: return "number";
        case Kind::Switch: return "switch";
        case Kind::Color: return "color";
        case Kind::BlendMode: return "blend-mode";
        case Kind::Contour: return "contour";
        case Kind::StrokePosition: return "position";
        case Kind::GradientStyle: return "gradient-style";
        case Kind::GradientPreset: return "gradient-preset";
        case Kind::Pattern: return "pattern";
        case Kind::Gradient: return "gradient";
        case Kind::GlowSource: return "source";
        case Kind::FillType: return "fill-type";
    }
    return "?";
}

// The same kinds with an article, to be set into a sentence. Pattern reads as "a text" because the
// style's name and order use that kind too.
const char* KindNoun(Kind K) {
    switch (K) {
        case Kind::Integer: return "an integer";
        case Kind::Number: return "a number";
        case Kind::Switch: return "true or false";
        case Kind::Color: return "a colour";
        case Kind::BlendMode: return "a blend mode";
        case Kind::Contour: return "a contour";
        case Kind::StrokePosition: return "a stroke position";
        case Kind::GradientStyle: return "a gradient style";
        case Kind::GradientPreset: return "a gradient preset";
        case Kind::Pattern: return "a text";
        case Kind::Gradient: return "a gradient";
        case Kind::GlowSource: return "a glow source";
        case Kind::FillType: return "a fill type";
    }
    return "?";
}

// Knows names only: a text such as "3" is not read as a number here and gives nullopt.
std::optional<int32_t> LookupName(std::span<const NamedValue> Names, std::string_view Text) {
    const std::string wanted = NormalizeName(Text);
    for (const NamedValue& n : Names)
        if (wanted == n.name) return n.value;
    return std::nullopt;
}

// An unknown value gives a question mark and not null, so the result can be put into a text
// without a check.
const char* NameOf(std::span<const NamedValue> Names, int32_t Value) {
    for (const NamedValue& n : Names)
        if (n.value == Value) return n.name;
    return "?";
}

// Filters by the option's upper limit: a gradient style with the value 5 is kept for the stroke,
// whose max is 5, and dropped for the gradient fill, whose max is 4. Blend modes pass whatever
// their value is, and min is not looked at.
std::vector<NamedValue> AcceptedNames(const OptionDef& O) {
    std::vector<NamedValue> out;
    for (const NamedValue& n : NamesOf(O.kind))
        if (n.value <= O.max || O.kind == Kind::BlendMode) out.push_back(n);
    return out;
}

// Built once, on the first call; later calls return the same string, and the reference stays good
// until the program ends.
const std::string& DescribeText() {
    static const std::string text = BuildDescription();
    return text;
}

// The tool's MakeTiles (tools/sample.cpp): a 24 x 24 checker of two
// colours with a light diagonal.
const PatternPixels& BuiltinTiles() {
    // Declared before tiles, which keeps the address of this vector's data. The vector is not
    // changed after it is built, so that address stays right.
    static const std::vector<uint8_t> pixels = [] {
        constexpr int32_t kSize = 24;
        std::vector<uint8_t> p(4 * kSize * kSize);
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) {
                // Four squares of 12 pixels: at (5, 0) the sum is 0 + 0, which is even and dark,
                // and at (12, 0) it is 1 + 0, which gives the other colour.
                const bool dark = ((x / 12) + (y / 12)) % 2 == 0;
                // True for x - y of -1, 0 or 1, a line up to three pixels wide that wins over the
                // checker's colours below.
                const bool diagonal = std::abs(x - y) < 2;
                uint8_t* q = &p[4 * (y * kSize + x)];
                q[0] = diagonal ? 240 : dark ? 120 : 60;
                q[1] = diagonal ? 240 : dark ? 60 : 160;
                q[2] = diagonal ? 240 : dark ? 40 : 220;
                q[3] = 255;
            }
        }
        return p;
    }();
    // The last number is the stride in bytes, 24 pixels of 4 bytes each. It has to change together
    // with kSize, as do the width and height.
    static const PatternPixels tiles{pixels.data(), 24, 24, 96};
    return tiles;
}

}  // namespace tessary::style
