/*
 * Turns "--name value" arguments into typed settings, guided by a table of option definitions.
 * ParseSettings first stores each definition's fallback, then lets the arguments overwrite values
 * from left to right, and last builds the contour tables from the presets that remain; the getters
 * and Describe read the result. Text that does not parse ends in a UsageError that quotes it.
 * Parsing and OptionHelp both take their names from NamesOf, so the help offers the names the
 * parser knows.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "error.h"
#include "names.h"
#include "picture_io.h"
#include "sample.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

std::string Quote(const std::string& Text) { return "'" + Text + "'"; }

// Callers rely on this not returning: the named kinds in ParseSettings dereference their lookup
// right after it.
[[noreturn]] void BadValue(const std::string& Option, const std::string& Text, const std::string& Expected) {
    throw UsageError("option --" + Option + " expects " + Expected + ", got " + Quote(Text));
}

bool ParseInt(const std::string& Text, int32_t& Out) {
    const char* begin = Text.data();
    const char* end = begin + Text.size();
    // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over here and
    // "+5" reads as 5.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, Out);
    // The whole text must be used up: "12px" stops at the p and is refused, and a number too large
    // for 32 bits fails through ec. Out may already hold the 12 by then, so it means nothing after
    // false.
    return begin != end && ec == std::errc() && ptr == end;
}

bool ParseFloat(const std::string& Text, float& Out) {
    const char* begin = Text.data();
    const char* end = begin + Text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, Out);
    // std::from_chars also reads "inf" and "nan"; the last test turns them away.
    return begin != end && ec == std::errc() && ptr == end && std::isfinite(Out);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseColor(const std::string& Text, Color& Out) {
    std::string_view hex = Text;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    // Exactly six digits must remain after the optional #, which keeps the indexing below in range
    // and refuses short forms such as #fff.
    if (hex.size() != 6) return false;
    int32_t level[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        level[i] = hi * 16 + lo;
    }
    // Text runs red, green, blue while Color starts with blue, so the order is reversed: "#ff8000"
    // gives levels 255, 128, 0 and Color{0, 128, 255}.
    Out = Color{level[2], level[1], level[0]};
    return true;
}

std::string ColorText(const Color& C) {
    // Eight bytes hold the #, six digits and the closing null; masking each level with 255 keeps
    // it to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(C.red) & 255u,
                  static_cast<unsigned>(C.green) & 255u, static_cast<unsigned>(C.blue) & 255u);
    return text;
}

std::span<const NamedValue> NamesOf(OptionKind Kind) {
    switch (Kind) {
        case OptionKind::BlendMode: return BlendModeNames();
        case OptionKind::Contour: return ContourNames();
        case OptionKind::StrokePosition: return StrokePositionNames();
        case OptionKind::GradientStyle: return GradientStyleNames();
        case OptionKind::GradientPreset: return GradientPresetNames();
        // Kinds without names give an empty span, which OptionHelp takes as having no names to
        // show.
        default: return {};
    }
}

const char* Placeholder(OptionKind Kind) {
    switch (Kind) {
        case OptionKind::Integer: return "INT";
        case OptionKind::Number: return "NUMBER";
        case OptionKind::Switch: return "yes|no";
        case OptionKind::Color: return "#RRGGBB";
        case OptionKind::Picture: return "FILE.png";
        default: return "NAME";
    }
}

// For "--blue" or "--highlight-red": the colour option it is a component of.
bool SplitComponent(const std::string& Name, std::string& ColorName, int& Component) {
    // The position is the component number that ParseSettings uses to choose the channel: 0 blue,
    // 1 green, 2 red.
    static constexpr const char* kComponents[] = {"blue", "green", "red"};
    for (int i = 0; i < 3; ++i) {
        const std::string part = kComponents[i];
        if (Name == part) {
            ColorName = "color";
        } else if (Name.size() > part.size() + 1 && Name.ends_with("-" + part)) {
            // "highlight-red" has 13 characters; taking off 3 for "red" and 1 for the hyphen
            // leaves "highlight", which becomes "highlight-color". Whether such an option exists
            // is for the caller to look up.
            ColorName = Name.substr(0, Name.size() - part.size() - 1) + "-color";
        } else {
            continue;
        }
        Component = i;
        return true;
    }
    return false;
}

}  // namespace

std::vector<uint8_t> BuildCurve(int32_t Preset) {
    std::vector<uint8_t> first(256), second(256);
    for (int k = 0; k < 256; ++k) {
        first[k] = static_cast<uint8_t>(k);
        // The two buffers start out different at every index, k against 255 - k (10 against 245).
        // A byte the library leaves unwritten therefore still differs after both calls, and the
        // comparison below catches it.
        second[k] = static_cast<uint8_t>(~k);
    }
    VX_GetCurveTable(Preset, first.data());
    VX_GetCurveTable(Preset, second.data());
    if (first != second) {
        throw RunError("VX_GetCurveTable wrote no table for contour " +
                       Quote(NameOf(ContourNames(), Preset)));
    }
    return first;
}

const Settings::Value& Settings::Find(const char* Name) const {
    for (const auto& [name, value] : values_) {
        if (name == Name) return value;
    }
    // A renderer asking for an option its table entry does not declare.
    std::fprintf(stderr, "tessary: internal error: no option --%s\n", Name);
    // Find either returns a value or ends the process, so the getters below need no case for a
    // missing name.
    std::abort();
}

// Switches and the named kinds also keep their number in this field, so Integer serves them too.
int32_t Settings::Integer(const char* Name) const { return Find(Name).integer; }
float Settings::Number(const char* Name) const { return Find(Name).number; }
Color Settings::ColorOf(const char* Name) const { return Find(Name).color; }
// The pointer leads into this Settings object and must not be used after it is gone or changed.
const uint8_t* Settings::Curve(const char* Name) const { return Find(Name).curve.data(); }
const Image& Settings::PictureOf(const char* Name) const { return Find(Name).picture; }

std::string ShellWord(const std::string& Text) {
    // Empty text does not count as plain: it comes out as two single quotes, since otherwise the
    // word would vanish from the command line.
    const bool plain = !Text.empty() && Text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                "0123456789@%+=:,./_-") == std::string::npos;
    if (plain) return Text;
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting opened again: it's becomes 'it'\''s'.
    for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Settings::Describe() const {
    std::string out;
    for (const auto& [name, value] : values_) {
        if (!out.empty()) out += ' ';
        // A colour is spelt from its levels, not from its stored text, because a later component
        // changes just the levels: #000000 followed by --red 255 is shown as #ff0000.
        out += "--" + name + " " + ShellWord(value.kind == OptionKind::Color ? ColorText(value.color) : value.text);
    }
    return out;
}

Settings ParseSettings(std::span<const OptionDef> Defs, std::span<const std::string> Args) {
    Settings settings;
    // Fallbacks and arguments both pass through here, so a fallback that does not parse throws
    // just as a user's value does.
    auto assign = [&](Settings::Value& value, const std::string& name, const std::string& text) {
        value.text = text;
        switch (value.kind) {
            case OptionKind::Integer:
                if (!ParseInt(text, value.integer)) BadValue(name, text, "an integer");
                break;
            case OptionKind::Number:
                if (!ParseFloat(text, value.number)) BadValue(name, text, "a number");
                break;
            case OptionKind::Switch: {
                const std::string word = NormalizeName(text);
                if (word == "yes" || word == "on" || word == "true") {
                    value.integer = 1;
                } else if (word == "no" || word == "off" || word == "false") {
                    // The words are tried before numbers. An integer is stored as given, not
                    // reduced to 0 or 1.
                    value.integer = 0;
                } else if (!ParseInt(text, value.integer)) {
                    BadValue(name, text, "yes, no or an integer");
                }
                break;
            }
            case OptionKind::Color:
                if (!ParseColor(text, value.color)) BadValue(name, text, "a colour #rrggbb");
                break;
            case OptionKind::StrokePosition:
                // Unlike the named kinds below, a position accepts an integer that the lookup did
                // not find.
                if (auto found = LookupName(NamesOf(value.kind), text)) {
                    value.integer = *found;
                } else if (!ParseInt(text, value.integer)) {
                    BadValue(name, text, JoinNames(NamesOf(value.kind)) + " or a number");
                }
                value.text = NameOf(NamesOf(value.kind), value.integer);
                break;
            case OptionKind::BlendMode:
            case OptionKind::Contour:
            case OptionKind::GradientStyle:
            case OptionKind::GradientPreset: {
                auto found = LookupName(NamesOf(value.kind), text);
                if (!found) BadValue(name, text, "one of " + JoinNames(NamesOf(value.kind)) + " or its number");
                value.integer = *found;
                // The text is replaced by the list's name, so Describe shows the same spelling
                // whether a name or a number was given.
                value.text = NameOf(NamesOf(value.kind), value.integer);
                break;
            }
            case OptionKind::Picture:
                // The built-in name is compared first, so it does not reach ReadPicture. Other
                // pictures are read during parsing, which makes an unreadable file fail here.
                value.picture = text == kBuiltinTiles ? MakeTiles() : ReadPicture(text).image;
                break;
        }
    };

    for (const OptionDef& def : Defs) {
        Settings::Value value;
        value.kind = def.kind;
        assign(value, def.name, def.fallback);
        // Values are stored in the order of Defs, which is the order Describe prints them in. No
        // entry is added after this loop, so the pointers from lookup stay good.
        settings.values_.emplace_back(def.name, std::move(value));
    }
    auto lookup = [&](const std::string& name) -> Settings::Value* {
        for (auto& [n, v] : settings.values_) {
            if (n == name) return &v;
        }
        return nullptr;
    };

    // "--name value" pairs; a value never starts with "--", so an option
    // followed by another option or by nothing has none.
    for (std::size_t i = 0; i < Args.size(); i += 2) {
        const std::string& arg = Args[i];
        if (!arg.starts_with("--") || arg.size() == 2) throw UsageError("unexpected argument " + Quote(arg));
        std::string name = arg.substr(2);
        if (name == "curve-table") name = "contour";  // the argument's own name
        Settings::Value* value = lookup(name);
        std::string colorName;
        int component = 0;
        // An exact name wins; a component is tried just when the lookup found nothing, so an
        // option whose own name is "red" would keep its meaning.
        Settings::Value* color =
            !value && SplitComponent(name, colorName, component) ? lookup(colorName) : nullptr;
        if (color && color->kind != OptionKind::Color) color = nullptr;
        // Unknown before missing: "--spread" alone is an unknown option of gloss.
        if (!value && !color) throw UsageError("unknown option " + Quote(arg));
        // Two dashes mark an option, so a negative number such as -5 still passes as a value.
        if (i + 1 >= Args.size() || Args[i + 1].starts_with("--")) throw UsageError("option " + arg + " needs a value");
        const std::string& text = Args[i + 1];
        if (value) {
            // A repeated option overwrites the earlier value, and a whole colour given after its
            // components replaces them all.
            assign(*value, name, text);
            continue;
        }
        int32_t level = 0;
        // One level changes its own channel and leaves the other two as the fallback or earlier
        // arguments set them.
        if (!ParseInt(text, level) || level < 0 || level > 255) BadValue(name, text, "a level 0..255");
        (component == 0 ? color->color.blue : component == 1 ? color->color.green : color->color.red) = level;
    }

    // Contour tables are built once every option is known, from the final preset.
    for (auto& [name, value] : settings.values_) {
        if (value.kind == OptionKind::Contour) value.curve = BuildCurve(value.integer);
    }
    return settings;
}

std::string OptionHelp(std::span<const OptionDef> Defs) {
    std::string out;
    for (const OptionDef& def : Defs) {
        std::string left = std::string("  --") + def.name + " " + Placeholder(def.kind);
        // Short left columns are padded to 34 characters so the meanings line up; a longer one is
        // kept whole and pushes its own meaning to the right.
        if (left.size() < 34) left.resize(34, ' ');
        out += left + " " + def.meaning;
        const auto names = NamesOf(def.kind);
        // Up to eight names are spelt out on the line; nine or more are replaced by a pointer to
        // tessary list.
        if (names.size() > 8) {
            out += "; a name or number from tessary list";
        } else if (!names.empty()) {
            out += "; " + JoinNames(names);
        }
        out += std::string(" (default ") + def.fallback + ")\n";
    }
    return out;
}

}  // namespace tessary::cli
