/*
 * Keeps one fixed table that ties each effect name to its options, with their defaults as text,
 * and to a small function that draws it. A caller gets an entry from Effects() or FindEffect();
 * its renderer then reads values from Settings by option name and hands them to the library with
 * the layer's pixels, mask and size. The option names in the table and in the renderers have to
 * agree, because both are plain strings that the compiler does not compare. Renderers return the
 * library's status unchanged, except the alpha-channel one, which fills the picture itself. The
 * table is built once and stays constant.
 */
#include "effects.h"

#include <cstring>

#include "names.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

// The arguments most effects share, with the meanings the library gives them.
OptionDef BlendModeOption(const char* Fallback) {
    // The name is fixed, so a renderer whose effect uses this row reads it as "blend-mode"; only
    // the default differs, such as "normal" for color-fill and "multiply" for inner-shadow.
    // drop-shadow writes out its own row because its help text differs.
    return {"blend-mode", OptionKind::BlendMode, Fallback, "how the effect colour combines with the image"};
}
OptionDef OpacityOption(const char* Fallback) {
    // The default is text even though the value is a number, in the same form as an argument on
    // the command line: "75", not 75.
    return {"opacity", OptionKind::Integer, Fallback, "percent; clamped to 0..100"};
}
OptionDef ColorOption(const char* Fallback) {
    // Suits effects with a single colour, since the name is always "color". bevel has two colours
    // and spells out its own rows instead.
    return {"color", OptionKind::Color, Fallback, "effect colour; or set --blue, --green, --red 0..255"};
}
OptionDef AngleOption(const char* Fallback) {
    // The kind is Number, and the renderers read it with S.Number, unlike the Integer options
    // around it. Degrees run anticlockwise, so the common default of 120 puts the light at the
    // upper left, and 225 puts it at the lower left.
    return {"angle", OptionKind::Number, Fallback, "light direction in degrees, 0 from the right, 90 from the top"};
}
OptionDef ContourOption(const char* Fallback) {
    return {"contour", OptionKind::Contour, Fallback, "contour preset (alias --curve-table)"};
}

// Width, height and stride are taken from the source alone, so the mask and Dest must match its
// size: the library gets no separate geometry for them. The other library renderers below start
// from the same six arguments and depend on the same rule.
int32_t RenderColorFill(const Settings& S, const Layer& In, Image& Dest) {
    const Color c = S.ColorOf("color");
    // The colour goes in as blue, green, red. Swapping two of these numbers would still compile
    // and would only show as a wrong colour.
    return VX_FillWithColor(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                            In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"),
                            c.blue, c.green, c.red);
}

// After the colour come angle, distance, spread, size, noise and contour. Spread is a percentage
// of size, not a pixel count: with size 6 and spread 60, as in the second sample, the shape grows
// by about 3.6 pixels before the blur.
int32_t RenderDropShadow(const Settings& S, const Layer& In, Image& Dest) {
    const Color c = S.ColorOf("color");
    return VX_DropShadow(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                         In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"), c.blue,
                         c.green, c.red, S.Number("angle"), S.Integer("distance"), S.Integer("spread"),
                         S.Integer("size"), S.Integer("noise"), S.Curve("contour"));
}

// Has the same argument order as RenderDropShadow, with "choke" in the place of "spread". The two
// names are not interchangeable, because each effect's option list holds only its own.
int32_t RenderInnerShadow(const Settings& S, const Layer& In, Image& Dest) {
    const Color c = S.ColorOf("color");
    return VX_InnerShadow(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                          In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"), c.blue,
                          c.green, c.red, S.Number("angle"), S.Integer("distance"), S.Integer("choke"),
                          S.Integer("size"), S.Integer("noise"), S.Curve("contour"));
}

int32_t RenderGloss(const Settings& S, const Layer& In, Image& Dest) {
    const Color c = S.ColorOf("color");
    // There is no noise argument here; the invert switch stands between size and contour. The
    // switch is read with S.Integer because the library takes a number, and by the option's help
    // only 1 inverts.
    return VX_Gloss(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                    In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"), c.blue, c.green,
                    c.red, S.Number("angle"), S.Integer("distance"), S.Integer("size"), S.Integer("invert"),
                    S.Curve("contour"));
}

int32_t RenderStroke(const Settings& S, const Layer& In, Image& Dest) {
    const Color c = S.ColorOf("color");
    // A stroke has no light, so size follows the colour directly, where the shadows have angle and
    // distance. A position number the library refuses comes back as the returned status; nothing
    // is checked beforehand.
    return VX_Stroke(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                     In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"), c.blue,
                     c.green, c.red, S.Integer("size"), S.Integer("position"), S.Integer("soften"),
                     S.Integer("invert-stroke"), S.Integer("noise"), S.Curve("contour"));
}

// Gradient fill: every argument of VX_FillWithGradient after the geometry.
int32_t RenderGradientFill(const Settings& S, const Layer& In, Image& Dest) {
    // No colour is passed, because the colours come from the preset. "suppress-ramp" is still
    // handed over although its help calls it unused, since the function has a parameter at that
    // place and leaving it out would shift the ones after it.
    return VX_FillWithGradient(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                               In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"),
                               S.Number("angle"), S.Integer("scale"), S.Integer("reverse"),
                               S.Integer("suppress-ramp"), S.Integer("smooth"), S.Integer("gradient-style"),
                               S.Integer("preset"));
}

// Stands apart from the table only as a list of rows; each name must match one read in
// RenderGradientFill. As an example of scale, a linear gradient on a 200 by 100 picture has a
// default extent of (200 + 100) / 2 = 150 pixels, so 60 percent gives 90.
std::vector<OptionDef> GradientFillOptions() {
    return {BlendModeOption("normal"),
            OpacityOption("100"),
            {"angle", OptionKind::Number, "90",
             "direction in degrees, 0 to the right, 90 upwards; truncated, then clamped to -180..180"},
            {"scale", OptionKind::Integer, "100",
             "percent of the default extent, (width + height) / 2 for linear; clamped to 10..500"},
            {"reverse", OptionKind::Switch, "no", "colours in reverse order, positions kept (only 1 reverses)"},
            {"suppress-ramp", OptionKind::Switch, "no", "accepted and not used: the ramp is always built"},
            {"smooth", OptionKind::Switch, "no", "eased interpolation between the stops (only 1 eases)"},
            {"gradient-style", OptionKind::GradientStyle, "linear", "linear, radial, angle or reflected"},
            {"preset", OptionKind::GradientPreset, "black-white", "one of the seven built-in gradients"}};
}
// ---- pattern fill ----
int32_t RenderPatternFill(const Settings& S, const Layer& In, Image& Dest) {
    // The pattern is a second picture with its own width, height and stride, independent of the
    // layer's. It has to stay alive until the library call returns, as only a pointer to its
    // pixels is passed.
    const Image& pattern = S.PictureOf("pattern");
    return VX_FillWithPattern(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                              In.src.height, In.src.stride(), S.Integer("blend-mode"), S.Integer("opacity"),
                              pattern.pixels.data(), pattern.width, pattern.height, pattern.stride(),
                              S.Integer("scale"));
}
// ---- end pattern fill ----

// Bevel and emboss: the lit relief of the shape's inner edge, painted with a
// highlight and a shadow colour, each with its own mode and opacity.
int32_t RenderBevel(const Settings& S, const Layer& In, Image& Dest) {
    const Color hl = S.ColorOf("highlight-color");
    const Color sh = S.ColorOf("shadow-color");
    // The order differs from the other effects: size and soften come straight after the stride,
    // where the others have blend mode and opacity. Highlight and shadow then each bring mode,
    // opacity and blue, green, red. Most of these are plain integers, so a misplaced one would
    // compile unnoticed.
    return VX_BevelAndEmboss(In.src.pixels.data(), Dest.pixels.data(), In.alpha.levels.data(), In.src.width,
                             In.src.height, In.src.stride(), S.Integer("size"), S.Integer("soften"),
                             S.Number("angle"), S.Number("altitude"), S.Integer("depth"),
                             S.Integer("highlight-blend-mode"), S.Integer("highlight-opacity"), hl.blue, hl.green,
                             hl.red, S.Integer("shadow-blend-mode"), S.Integer("shadow-opacity"), sh.blue, sh.green,
                             sh.red);
}

// The shape apply works with as an opaque grey picture: the picture's own
// alpha (taken by VX_GetAlphaChannel), or that of --mask.
int32_t RenderAlphaChannel(const Settings&, const Layer& In, Image& Dest) {
    // Walks the mask as one flat run, one level per pixel, so Dest needs four bytes for each level
    // and no padding between rows. Only the mask is read, which lets Dest be the layer's own
    // picture. An empty mask writes nothing and still returns OK.
    for (std::size_t k = 0; k < In.alpha.levels.size(); ++k) {
        // Sets the three colour bytes to the same level, which makes the pixel grey. For k = 2 and
        // level 128, bytes 8 to 10 become 128 and byte 11 becomes 255.
        std::memset(&Dest.pixels[4 * k], In.alpha.levels[k], 3);
        // Full alpha keeps pixels outside the shape visible as black instead of transparent.
        Dest.pixels[4 * k + 3] = 255;
    }
    return VX_STATUS_OK;
}

const std::vector<EffectEntry>& Table() {
    // A function-local static is built on the first call, once even with several threads, and
    // lives until the program ends. Effects() and FindEffect() hand out views and pointers into
    // it, so it must not be changed or rebuilt later. Its order is the order callers of Effects()
    // see.
    static const std::vector<EffectEntry> table = {
        {"color-fill", "VX_FillWithColor", "paints one colour over the shape",
         {BlendModeOption("normal"), OpacityOption("100"), ColorOption("#d03020")},
         RenderColorFill,
         {{"multiply, 80%", {"--blend-mode", "multiply", "--opacity", "80", "--color", "#e07020"}}}},
        {"drop-shadow", "VX_DropShadow", "a soft, offset copy of the shape behind the image (hidden where the image is opaque)",
         {{"blend-mode", OptionKind::BlendMode, "normal", "accepted and not used: the shadow lies behind"},
          OpacityOption("75"), ColorOption("#000000"), AngleOption("120"),
          {"distance", OptionKind::Integer, "5", "offset in pixels; clamped to 0..250"},
          {"spread", OptionKind::Integer, "0", "percent of --size grown before the blur; clamped to 0..100"},
          {"size", OptionKind::Integer, "5", "softness in pixels; clamped to 0..100"},
          {"noise", OptionKind::Integer, "0", "noise in percent; clamped to 0..100"}, ContourOption("linear")},
         RenderDropShadow,
         {{"soft", {"--distance", "8", "--size", "10"}},
          {"hard, spread", {"--distance", "6", "--spread", "60", "--size", "6", "--color", "#203080"}}}},
        {"inner-shadow", "VX_InnerShadow", "a shadow inside the shape along the edges facing the light",
         {BlendModeOption("multiply"), OpacityOption("75"), ColorOption("#000000"), AngleOption("120"),
          {"distance", OptionKind::Integer, "5", "offset in pixels; clamped to 1..250"},
          {"choke", OptionKind::Integer, "0", "percent of --size grown before the blur; clamped to 0..100"},
          {"size", OptionKind::Integer, "5", "softness in pixels; clamped to 0..100"},
          {"noise", OptionKind::Integer, "0", "noise in percent, 0..100"}, ContourOption("linear")},
         RenderInnerShadow,
         {{"soft", {"--distance", "6", "--size", "9"}}}},
        {"gloss", "VX_Gloss", "soft bands inside the shape from two opposite offsets",
         {BlendModeOption("multiply"), OpacityOption("50"), ColorOption("#000000"), AngleOption("19"),
          {"distance", OptionKind::Integer, "11", "offset in pixels; clamped to 1..250"},
          {"size", OptionKind::Integer, "14", "blur radius in pixels; clamped to 0..100"},
          {"invert", OptionKind::Switch, "yes", "invert the mask after the contour (only 1 inverts)"},
          ContourOption("linear")},
         RenderGloss,
         {{"satin", {"--opacity", "60", "--color", "#201040"}}}},
        {"stroke", "VX_Stroke", "an outline outside, inside or centred on the edge",
         {BlendModeOption("normal"), OpacityOption("100"), ColorOption("#ff0000"),
          {"size", OptionKind::Integer, "3", "stroke width in pixels; clamped to 1..250"},
          {"position", OptionKind::StrokePosition, "outside", "where the stroke lies (the library refuses other numbers)"},
          {"soften", OptionKind::Integer, "0", "blur radius in pixels; clamped to 0..100"},
          {"invert-stroke", OptionKind::Switch, "no", "inside stroke: paint the core instead of the band"},
          {"noise", OptionKind::Integer, "0", "noise in percent, 0..100"}, ContourOption("linear")},
         RenderStroke,
         {{"outside", {"--size", "4", "--color", "#ffd040"}},
          {"inside, soft", {"--size", "5", "--position", "inside", "--soften", "2", "--color", "#fff4b0"}},
          {"center", {"--size", "3", "--position", "center", "--color", "#101010"}}}},
        {"gradient-fill", "VX_FillWithGradient", "paints a built-in gradient over the shape",
         GradientFillOptions(),
         RenderGradientFill,
         {{"linear", {"--preset", "blue-red-yellow"}},
          {"radial, reversed", {"--gradient-style", "radial", "--preset", "violet-orange", "--reverse", "yes"}},
          {"angle", {"--gradient-style", "angle", "--preset", "transparent-rainbow", "--angle", "30"}},
          {"reflected, smooth", {"--gradient-style", "reflected", "--preset", "red-green", "--smooth", "yes",
                                 "--scale", "60"}}}},
        // ---- pattern fill ----
        {"pattern-fill", "VX_FillWithPattern", "a pattern picture, resized, repeated from the top-left corner over the shape",
         {BlendModeOption("normal"), OpacityOption("100"),
          {"pattern", OptionKind::Picture, kBuiltinTiles,
           "the pattern, its alpha scaling the effect; @tiles is the built-in tile"},
          {"scale", OptionKind::Integer, "100", "pattern size in percent, not clamped; 0 or less gives one pixel"}},
         RenderPatternFill,
         {{"tiles at 100%", {}},
          {"tiles at 250%, multiply 80%", {"--scale", "250", "--blend-mode", "multiply", "--opacity", "80"}}}},
        // ---- end pattern fill ----
        {"bevel", "VX_BevelAndEmboss", "a raised relief of the shape's inner edge, lit sides highlighted and the others shaded",
         {{"size", OptionKind::Integer, "5", "width of the slope in pixels; clamped to 1..250"},
          {"soften", OptionKind::Integer, "0", "extra blur radius of highlight and shadow; clamped to 0..90"},
          AngleOption("120"),
          {"altitude", OptionKind::Number, "30", "light elevation in degrees, truncated, clamped to 0..90 (90: no light)"},
          {"depth", OptionKind::Integer, "64", "strength of both colours in 64ths (64 as lit, 128 double, 0 off)"},
          {"highlight-blend-mode", OptionKind::BlendMode, "screen", "how the highlight combines with the image"},
          {"highlight-opacity", OptionKind::Integer, "75", "highlight percent; clamped to 0..100"},
          {"highlight-color", OptionKind::Color, "#ffffff", "highlight colour; or set --highlight-blue, -green, -red"},
          {"shadow-blend-mode", OptionKind::BlendMode, "multiply", "how the shadow combines with the image"},
          {"shadow-opacity", OptionKind::Integer, "75", "shadow percent; clamped to 0..100"},
          {"shadow-color", OptionKind::Color, "#000000", "shadow colour; or set --shadow-blue, -green, -red"}},
         RenderBevel,
         {{"size 3", {"--size", "3"}},
          {"size 8", {"--size", "8"}},
          {"size 16", {"--size", "16"}},
          {"size 8, light from the lower left", {"--size", "8", "--angle", "225"}},
          {"size 8, altitude 60", {"--size", "8", "--altitude", "60"}},
          {"size 8, soften 4", {"--size", "8", "--soften", "4"}}}},
        {"alpha-channel", "VX_GetAlphaChannel", "the shape (the picture's alpha channel, or --mask) as an opaque grey picture",
         {},
         RenderAlphaChannel,
         {{"shape mask", {}}}},
    };
    return table;
}

// Reduces a name to a form in which hyphens and a leading "vx" do not count. If NormalizeName
// yields "vx-drop-shadow", the result is "dropshadow", the same as for "drop-shadow". The prefix
// test is in lower case, so it depends on NormalizeName for the case.
std::string Squash(std::string_view Name) {
    std::string out;
    for (char c : NormalizeName(Name)) {
        if (c != '-') out += c;
    }
    if (out.starts_with("vx")) out.erase(0, 2);
    return out;
}

}  // namespace

// The span owns nothing; it stays valid because Table() returns the static vector and not a copy.
std::span<const EffectEntry> Effects() { return Table(); }

// Searches in table order and returns the first match as a pointer into the static table, which
// the caller must not free.
const EffectEntry* FindEffect(std::string_view Name) {
    const std::string wanted = Squash(Name);
    for (const EffectEntry& e : Table()) {
        // Both names are compared because squashing does not always make them equal: "color-fill"
        // gives "colorfill", while its entry point gives "fillwithcolor".
        if (wanted == Squash(e.name) || wanted == Squash(e.entryPoint)) return &e;
    }
    return nullptr;
}

}  // namespace tessary::cli
