// What the tool knows of the effects, read from the styles library's own
// table (VXS_DescribeEffects): every effect with its options (kind, default,
// range, unit, meaning, names), the options an effect does not offer and
// why, the style-wide settings, the name lists and the presets. The tool
// keeps no table of its own beside it, so an effect or option the library
// gains appears in apply, style, batch, help, list and the gallery as it is.
// The one entry of the tool's own is alpha-channel, which shows the shape
// and is no part of a style.
#pragma once

#include "../style/name_spelling.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::cli {

// How the tool reads an option's value from the command line.
enum class ValueKind {
    Integer,  // a whole number within min..max
    Number,   // a finite number within min..max
    Switch,   // yes or no
    Color,    // colour text (VXS_ParseColor), or its levels one by one
    Named,    // one of the option's names, or its number
    Pattern,  // @tiles, or a picture file whose pixels are attached
    Text,     // anything else: handed to the library as written
};

struct NameEntry {
    int32_t value = 0;
    std::string name;
};

struct OptionInfo {
    std::string name;
    std::string kindName;  // the library's word for the kind ("integer", "blend-mode", ...)
    ValueKind kind = ValueKind::Text;
    std::string fallback;  // the default, as the tool spells it
    bool ranged = false;   // Integer and Number: min and max hold the accepted range
    double min = 0, max = 0;
    std::string unit;      // "pixels", "percent", "degrees", ... or empty
    std::string meaning;   // one line, plain words
    std::vector<NameEntry> names;  // Named: the names with their numbers
    bool alias = false;    // another spelling of the option named by sets ("--preset" sets "gradient")
    std::string sets;
};

struct NotOffered {
    std::string name;
    std::string why;
};

struct EffectInfo {
    std::string name;      // "drop-shadow"
    std::string function;  // "VX_DropShadow"
    std::string meaning;
    bool behind = false;   // drawn beneath the layer in the default order
    bool toolOnly = false; // alpha-channel: not an effect of a style
    std::vector<OptionInfo> options;  // in the library's order, "enabled" left out
    std::vector<NotOffered> notOffered;

    const OptionInfo* Option(std::string_view Name) const;
    const NotOffered* NotOfferedOption(std::string_view Name) const;
};

// A list of names some options take ("blend-mode": normal, dissolve, ...).
struct NameList {
    std::string key;
    std::vector<NameEntry> names;
};

struct Catalogue {
    std::vector<EffectInfo> effects;  // the library's, then alpha-channel
    std::vector<OptionInfo> styleOptions;
    std::vector<NameList> nameLists;
    std::vector<std::string> presets;
    std::vector<std::string> orderAbove;  // the default order above the layer, bottom to top
    std::vector<std::string> orderBehind;
    std::string orderRule;
    std::string colors;  // the colour syntax in words

    // By name, spelt as NormalizeName allows, or by function name
    // ("VX_DropShadow", "dropshadow"); null for none.
    const EffectInfo* Find(std::string_view Name) const;
    // The names of the style effects, for messages: "drop-shadow, ...".
    std::string EffectNames() const;
    bool IsPreset(std::string_view Name) const;
};

// The catalogue, read once; throws RunError when the library cannot give
// its table.
const Catalogue& Library();

// The library's description text itself (tessary list --json).
const char* DescriptionText();

// "a, b or c".
std::string JoinOr(const std::vector<std::string>& Items);

}  // namespace tessary::cli
