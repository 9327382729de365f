/*
 * Ties the library's numeric constants to the words used on the command line, in both directions.
 * Each enumeration is a constant table handed out as a span, and the lookup functions work on
 * whichever span they are given. Typed text is normalised before it is compared, but the table
 * entries are not, so they must already be lower case, hyphenated and spelled with "color".
 * Nothing here throws: a failed lookup comes back as nullopt, a number or a fixed text, and the
 * caller decides what it means.
 */
#include "names.h"

#include <charconv>

#include "tessary.h"

namespace tessary::cli {

namespace {

// Entries are found by value or name, not by position, so the order matters just for display:
// tessary list and JoinNames show them as they stand here.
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

// "linear" is also a contour name. The two do not clash, because a lookup searches the one list
// that belongs to the option's kind.
constexpr NamedValue kGradientStyles[] = {
    {VX_GRADIENT_LINEAR, "linear"},
    {VX_GRADIENT_RADIAL, "radial"},
    {VX_GRADIENT_ANGLE, "angle"},
    {VX_GRADIENT_REFLECTED, "reflected"},
};

constexpr NamedValue kStrokePositions[] = {
    {VX_STROKE_OUTSIDE, "outside"},
    {VX_STROKE_INSIDE, "inside"},
    {VX_STROKE_CENTER, "center"},
};

// Unlike the tables above, this one is indexed by the status number itself, so the order must
// follow the numeric values: index 1 has to be VX_STATUS_INVALID_PARAMETER.
constexpr const char* kStatusNames[] = {
    "VX_STATUS_OK",           "VX_STATUS_INVALID_PARAMETER", "VX_STATUS_OUT_OF_MEMORY",
    "VX_STATUS_NULL_REFERENCE", "VX_STATUS_NOT_SINGLE_CHANNEL", "VX_STATUS_UNSUPPORTED_CHANNELS",
};

}  // namespace

std::span<const NamedValue> BlendModeNames() { return kBlendModes; }
std::span<const NamedValue> ContourNames() { return kContours; }
std::span<const NamedValue> GradientPresetNames() { return kGradientPresets; }
std::span<const NamedValue> GradientStyleNames() { return kGradientStyles; }
std::span<const NamedValue> StrokePositionNames() { return kStrokePositions; }

const char* StatusName(int32_t Status) {
    // With six names, -1 and 6 both take this exit. The negative test must precede the indexing.
    if (Status < 0 || Status >= static_cast<int32_t>(std::size(kStatusNames))) return "unknown status";
    return kStatusNames[Status];
}

std::string NormalizeName(std::string_view Text) {
    std::string out;
    for (char c : Text) {
        if (c == '_' || c == ' ') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    // Runs after the lower-casing, so "COLOUR_Burn" has become "colour-burn" and now turns into
    // "color-burn". Each replacement removes one character, so the loop ends.
    for (std::size_t at; (at = out.find("colour")) != std::string::npos;) out.replace(at, 6, "color");
    return out;
}

std::optional<int32_t> LookupName(std::span<const NamedValue> Names, std::string_view Text) {
    int32_t number = 0;
    const char* end = Text.data() + Text.size();
    auto [ptr, ec] = std::from_chars(Text.data(), end, number);
    // The whole text must be a number in range: "12" counts, while "12a", an empty text or an
    // overflowing number is compared as a name instead. from_chars takes no leading '+', so "+3"
    // is treated as a name too.
    const bool isNumber = !Text.empty() && ec == std::errc() && ptr == end;
    const std::string wanted = NormalizeName(Text);
    for (const NamedValue& n : Names) {
        // A number has to be in the list as well, so 99 yields nullopt for the blend modes.
        if (isNumber ? n.value == number : wanted == n.name) return n.value;
    }
    return std::nullopt;
}

std::string NameOf(std::span<const NamedValue> Names, int32_t Value) {
    for (const NamedValue& n : Names) {
        if (n.value == Value) return n.name;
    }
    return std::to_string(Value);
}

std::string JoinNames(std::span<const NamedValue> Names) {
    std::string out;
    for (const NamedValue& n : Names) {
        if (!out.empty()) out += '|';
        out += n.name;
    }
    return out;
}

}  // namespace tessary::cli
