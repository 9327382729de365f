// The tables the style library owns: every effect of the tool with every
// option (name, kind, default, accepted range, what the library does beyond
// it, unit, meaning), the name lists, and the drawing function of each
// effect. A later effect is one more table entry plus its drawing function.
#pragma once

#include "name_spelling.h"
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "paint.h"
#include "tessary.h"

namespace tessary::style {

// Named kinds take a name or its number; Contour also points, Gradient a
// preset name, stops or an object (document.cpp).
enum class Kind {
    Integer, Number, Switch, Color, BlendMode, Contour, StrokePosition, GradientStyle, GradientPreset, Pattern,
    Gradient, GlowSource, FillType
};

struct NamedValue {
    int32_t value;
    const char* name;
};

struct OptionDef {
    const char* name;
    Kind kind;
    const char* fallback;   // the default, as document text
    double min, max;        // accepted range (Integer, Number); unused otherwise
    const char* library;    // what the library does with values beyond min..max
    const char* unit;       // "" when none
    const char* meaning;    // one line, plain words
};

struct NotOffered {
    const char* name;
    const char* why;
};

// One stored setting; which member counts depends on the option's kind.
struct Value {
    int32_t integer = 0;   // Integer, Switch (0/1), named kinds; Contour: the preset, or -1 for points;
                           // Gradient: 1, or 0 for none
    double number = 0;     // Number
    uint8_t rgb[3] = {0, 0, 0};  // Color: red, green, blue
    std::string text;      // Pattern
    paint::ContourPoints points;  // Contour with integer -1
    paint::Gradient gradient;     // Gradient with integer 1 (Preset >= 0 for a preset by name)
    bool operator==(const Value&) const = default;
};

// An option name that sets another option of the same effect, in another
// form ("contour-points" sets "contour" from IN:OUT text; "preset" sets a
// gradient fill's "gradient" to a preset). Not stored, not written.
struct AliasDef {
    const char* name;
    const char* sets;
    const char* kind;     // what it takes, as VXS_DescribeEffects names it
    const char* meaning;
};

// Where a drawing function draws: the canvas (or the caller's Src for the
// first call), its shape mask and size, and where the layer lies in it.
struct Target {
    const uint8_t* src;
    uint8_t* dest;
    const uint8_t* alpha;
    int32_t width, height, stride;
    paint::Rect layer;  // the layer's rectangle in the canvas
    const Parallel* par = nullptr;  // the render's threads; null is one
};

// The threads a drawing function's passes split over.
inline const Parallel& ParOf(const Target& T) { return T.par ? *T.par : Serial(); }

// The pattern pixels a pattern fill draws with (BGRA).
struct PatternPixels {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};

// What a probe needs to change for the reach (step 1): noise 0, dissolve as
// normal, the contour made non-decreasing with entry 0 at 0.
struct DrawMode {
    bool probe = false;
};

struct EffectDef;
using DrawFunction = VX_Status (*)(const EffectDef& Def, const std::vector<Value>& Values,
                                   const PatternPixels& Pattern, const Target& T, const DrawMode& Mode);

enum class Layer {
    Above,   // drawn over the layer in step 4
    Behind,  // drop shadows and outer glows: step 5
};

struct EffectDef {
    const char* name;
    const char* function;
    const char* meaning;
    Layer layer;
    int rank;  // position in the default order: of step 4 (Above), of step 5 (Behind, 0 drawn first)
    std::vector<OptionDef> options;
    std::vector<NotOffered> notOffered;
    DrawFunction draw;
    // Whether this effect with these values reaches beyond the shape (only
    // such effects are drawn on the probe of step 1), and whether drawing it
    // grows the shape that later drop shadows are cast by (K of step 5).
    bool (*reachesOutside)(const EffectDef& Def, const std::vector<Value>& Values);
    bool (*growsShape)(const EffectDef& Def, const std::vector<Value>& Values);
    // An upper bound in pixels of the reach beyond the shape (the probe's
    // first margin).
    int64_t (*reachBound)(const EffectDef& Def, const std::vector<Value>& Values);

    // Other names that set an option of this effect.
    std::vector<AliasDef> aliases = {};
    // Drawn on the layer's own rectangle (step 4): the pattern and gradient
    // fills.
    bool onLayerRect = false;

    int OptionIndex(std::string_view Name) const;
    const AliasDef* Alias(std::string_view Name) const;
};

std::span<const EffectDef> Effects();
const EffectDef* FindEffect(std::string_view Name);

// The style-wide settings, kept as options too ("name", "order",
// "fill-opacity", "opacity").
std::span<const OptionDef> StyleOptions();

std::span<const NamedValue> BlendModeNames();
std::span<const NamedValue> ContourNames();
std::span<const NamedValue> StrokePositionNames();
std::span<const NamedValue> GradientStyleNames();
std::span<const NamedValue> GradientPresetNames();
std::span<const NamedValue> GlowSourceNames();
std::span<const NamedValue> FillTypeNames();
std::span<const NamedValue> NamesOf(Kind K);
const char* KindName(Kind K);
// What a value of this kind is called in messages ("a blend mode").
const char* KindNoun(Kind K);

std::optional<int32_t> LookupName(std::span<const NamedValue> Names, std::string_view Text);
const char* NameOf(std::span<const NamedValue> Names, int32_t Value);
// The names of kind K an option accepts (those up to its max).
std::vector<NamedValue> AcceptedNames(const OptionDef& O);

// Whether an effect with these values draws with pattern pixels (a pattern
// fill; a stroke whose fill-type is pattern).
bool NeedsPatternPixels(const EffectDef& Def, const std::vector<Value>& Values);

// The stored value of option Name (which the effect has).
inline const Value& ValueOf(const EffectDef& D, const std::vector<Value>& V, const char* Name) {
    return V[static_cast<std::size_t>(D.OptionIndex(Name))];
}
inline int32_t IntOf(const EffectDef& D, const std::vector<Value>& V, const char* Name) {
    return ValueOf(D, V, Name).integer;
}
// The blend mode of option Name; dissolve drawn as normal on a probe.
inline int32_t BlendOf(const EffectDef& D, const std::vector<Value>& V, const DrawMode& M,
                       const char* Name = "blend-mode") {
    const int32_t mode = IntOf(D, V, Name);
    return M.probe && mode == VX_BLEND_DISSOLVE ? VX_BLEND_NORMAL : mode;
}
// Noise, 0 on a probe.
inline int32_t NoiseOf(const EffectDef& D, const std::vector<Value>& V, const DrawMode& M) {
    return M.probe ? 0 : IntOf(D, V, "noise");
}
// The contour table of an effect's "contour": a preset from
// VX_GetCurveTable or the points; on a probe made non-decreasing with entry
// 0 at 0 (step 1). False when VX_GetCurveTable wrote no table (it reports
// nothing: two different fillings that stay different), which counts as out
// of memory.
bool ContourOf(const EffectDef& D, const std::vector<Value>& V, const DrawMode& M, paint::ContourTable& Table);

// The JSON text of VXS_DescribeEffects.
const std::string& DescribeText();

// The built-in pattern "@tiles": 24 x 24 BGRA, the tool's MakeTiles.
inline constexpr const char* kBuiltinTiles = "@tiles";
const PatternPixels& BuiltinTiles();

// Percent to level, tessary.h's rule.
inline int32_t PercentLevel(int32_t Percent) {
    if (Percent < 0) Percent = 0;
    if (Percent > 100) Percent = 100;
    return static_cast<int32_t>(static_cast<double>(Percent) * 2.55 + 0.49999991059303284);
}
// (a x f + ((a x f) >> 8) + 1) >> 8: a scaled by level f.
inline uint8_t ScaleLevel(uint32_t A, uint32_t F) {
    const uint32_t p = A * F;
    return static_cast<uint8_t>((p + (p >> 8) + 1) >> 8);
}

}  // namespace tessary::style
