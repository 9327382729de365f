#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "effects.h"
#include "error.h"
#include "output_file.h"
#include "picture_io.h"

namespace tessary::cli {

namespace {

std::string NumberText(double V) {
    if (std::floor(V) == V && std::fabs(V) < 1e15) return std::to_string(static_cast<int64_t>(V));
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, V);
    return ec == std::errc() ? std::string(text, end) : std::to_string(V);
}

std::string RangeWords(const OptionInfo& O) {
    return "from " + NumberText(O.min) + " to " + NumberText(O.max);
}

// "--name value" as a message starts: the value quoted where a shell would
// need it.
std::string Shown(const std::string& Option, const std::string& Text) { return Option + " " + ShellWord(Text); }

[[noreturn]] void Expects(const std::string& Option, const std::string& Text, const std::string& What) {
    throw UsageError(Shown(Option, Text) + ": expects " + What);
}

// A whole number: digits with an optional sign. Beyond 64 bits it is taken
// as the largest (or smallest) value, which any range clamps the same way.
bool ParseWhole(const std::string& Text, double& Out) {
    std::string_view t = Text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ptr != t.data() + t.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        Out = t.front() == '-' ? -1e300 : 1e300;
        return true;
    }
    if (ec != std::errc()) return false;
    Out = static_cast<double>(v);
    return true;
}

bool ParseReal(const std::string& Text, double& Out) {
    std::string_view t = Text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), Out);
    return !t.empty() && ec == std::errc() && ptr == t.data() + t.size() && std::isfinite(Out);
}

// The value of a ranged option within its range; a note when it was not.
std::string Clamped(const OptionInfo& O, const std::string& Option, const std::string& Text, double V,
                    const NoteSink& Notes) {
    if (!O.ranged || (V >= O.min && V <= O.max)) return Text;
    const double used = V < O.min ? O.min : O.max;
    Notes(Shown(Option, Text) + " is " + (V < O.min ? "below " : "above ") + NumberText(used) + "; " +
          NumberText(used) + " used");
    return NumberText(used);
}

std::string ColorText(const Rgba& C) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", C.red, C.green, C.blue);
    return text;
}

// For "--blue" or "--highlight-red": the colour option it is a level of.
bool SplitComponent(const std::string& Name, std::string& ColorName, int& Component) {
    static constexpr const char* kComponents[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        const std::string part = kComponents[i];
        if (Name == part) {
            ColorName = "color";
        } else if (Name.size() > part.size() + 1 && Name.ends_with("-" + part)) {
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

std::string CheckOptionValue(const OptionInfo& O, const std::string& Option, const std::string& Text,
                             const NoteSink& Notes) {
    switch (O.kind) {
        case ValueKind::Integer: {
            double v = 0;
            if (!ParseWhole(Text, v))
                Expects(Option, Text, O.ranged ? "a whole number " + RangeWords(O) : "a whole number");
            return Clamped(O, Option, Text, v, Notes);
        }
        case ValueKind::Number: {
            double v = 0;
            if (!ParseReal(Text, v)) Expects(Option, Text, O.ranged ? "a number " + RangeWords(O) : "a number");
            return Clamped(O, Option, Text, v, Notes);
        }
        case ValueKind::Switch: {
            const std::string w = NormalizeName(Text);
            if (w == "yes" || w == "on" || w == "true" || w == "1") return "yes";
            if (w == "no" || w == "off" || w == "false" || w == "0") return "no";
            Expects(Option, Text, "yes or no");
        }
        case ValueKind::Color: return ColorText(ParseColorOption(Option, Text, false));
        case ValueKind::Named: {
            const std::string w = NormalizeName(Text);
            std::vector<std::string> names;
            for (const NameEntry& n : O.names) {
                if (w == n.name || w == std::to_string(n.value)) return n.name;
                names.push_back(n.name);
            }
            Expects(Option, Text, JoinOr(names));
        }
        case ValueKind::Pattern:
        case ValueKind::Text: return Text;
    }
    return Text;
}

void PrintNote(const std::string& Text) { std::cerr << "tessary: note: " << Text << "\n"; }

Rgba ParseColorOption(const std::string& Option, const std::string& Text, bool AllowAlpha) {
    uint8_t rgba[4];
    char why[256];
    if (VXS_ParseColor(Text.c_str(), AllowAlpha ? 1 : 0, rgba, why, sizeof why) == VXS_STATUS_OK)
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (!AllowAlpha && VXS_ParseColor(Text.c_str(), 1, rgba, nullptr, 0) == VXS_STATUS_OK)
        throw UsageError(Shown(Option, Text) + ": this colour takes no alpha (#rgb, #rrggbb, rgb(r, g, b) or a "
                                               "CSS colour name); an effect's --opacity sets how strongly it shows");
    throw UsageError(Shown(Option, Text) + ": " + why);
}

Settings ParseEffectSettings(const EffectInfo& Effect, std::span<const std::string> Args, const NoteSink& Notes) {
    Settings s;
    s.effect = &Effect;
    auto put = [&](const std::string& name, const std::string& text) {
        for (Settings::Given& g : s.given)
            if (g.name == name) {
                g.text = text;
                return;
            }
        s.given.push_back({name, text});
    };
    // "--name value" pairs; a value never starts with "--", so an option
    // followed by another option or by nothing has none.
    for (std::size_t i = 0; i < Args.size(); i += 2) {
        const std::string& arg = Args[i];
        if (!arg.starts_with("--") || arg.size() == 2) throw UsageError("unexpected argument '" + arg + "'");
        std::string name = arg.substr(2);
        if (name == "curve-table") name = "contour";  // the argument's own name in tessary.h
        const std::string option = "--" + name;
        const OptionInfo* info = Effect.Option(name);
        std::string colorName;
        int component = 0;
        const OptionInfo* color = !info && SplitComponent(name, colorName, component) ? Effect.Option(colorName) : nullptr;
        if (color && color->kind != ValueKind::Color) color = nullptr;
        // Unknown before missing: "--spread" alone is an unknown option of gloss.
        if (!info && !color) {
            if (const NotOffered* off = Effect.NotOfferedOption(name))
                throw UsageError(option + " is not offered by " + Effect.name + ": " + off->why);
            throw UsageError("unknown option '" + arg + "' of " + Effect.name + "; tessary apply " + Effect.name +
                             " --help lists its options");
        }
        if (i + 1 >= Args.size() || Args[i + 1].starts_with("--")) throw UsageError("option " + option + " needs a value");
        const std::string& text = Args[i + 1];
        if (info) {
            const std::string value = CheckOptionValue(*info, option, text, Notes);
            put(info->name, value);
            if (info->kind == ValueKind::Pattern) {
                std::erase_if(s.patternFiles, [&](const Settings::Given& g) { return g.name == info->name; });
                if (!value.starts_with("@")) s.patternFiles.push_back({info->name, value});
            }
            continue;
        }
        int32_t level = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
        if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || level < 0 || level > 255)
            Expects(option, text, "a level from 0 to 255");
        // The level changes the colour as it stands: given before, or the default.
        std::string current = color->fallback;
        for (const Settings::Given& g : s.given)
            if (g.name == color->name) current = g.text;
        Rgba c = ParseColorOption("--" + color->name, current, false);
        (component == 0 ? c.red : component == 1 ? c.green : c.blue) = static_cast<uint8_t>(level);
        put(color->name, ColorText(c));
    }
    return s;
}

Settings ParseSettings(std::span<const OptionDef> Defs, std::span<const std::string> Args) {
    for (const EffectEntry& e : Effects()) {
        if (e.options.data() == Defs.data() && e.info) return ParseEffectSettings(*e.info, Args);
    }
    throw UsageError("options of no effect");
}

void Settings::AddTo(VXS_Style* Style) const {
    char why[512];
    int32_t index = 0;
    if (const VXS_Status s = VXS_AddEffect(Style, effect->name.c_str(), &index, why, sizeof why); s != VXS_STATUS_OK)
        throw RunError(s == VXS_STATUS_OUT_OF_MEMORY ? std::string("out of memory") : std::string(why));
    for (const Given& g : given) SetStyleOption(Style, index, g.name, g.text, Shown("--" + g.name, g.text));
    for (const Given& p : patternFiles) {
        const Picture pattern = ReadPicture(p.text);
        const Image& img = pattern.image;
        if (VXS_SetPattern(Style, index, img.pixels.data(), img.width, img.height, img.stride()) != VXS_STATUS_OK)
            throw RunError("the pattern " + DisplayName(p.text, false) + " could not be attached (out of memory)");
    }
}

void SetStyleOption(VXS_Style* Style, int32_t Index, const std::string& Name, const std::string& Value,
                    const std::string& Shown) {
    char why[512];
    const VXS_Status s = VXS_SetOption(Style, Index, Name.c_str(), Value.c_str(), why, sizeof why);
    if (s == VXS_STATUS_OK) return;
    if (s == VXS_STATUS_OUT_OF_MEMORY) throw RunError("out of memory");
    throw UsageError(Shown + ": " + WithoutPlace(why));
}

std::string GetStyleOption(const VXS_Style* Style, int32_t Index, const std::string& Name) {
    int32_t length = 0;
    if (VXS_GetOption(Style, Index, Name.c_str(), nullptr, 0, &length) != VXS_STATUS_OK) return "";
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (VXS_GetOption(Style, Index, Name.c_str(), text.data(), length + 1, &length) != VXS_STATUS_OK) return "";
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string StyleText(const VXS_Style* Style) {
    int32_t length = 0;
    if (VXS_WriteStyle(Style, nullptr, 0, &length) != VXS_STATUS_OK) throw RunError("out of memory");
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (VXS_WriteStyle(Style, text.data(), length + 1, &length) != VXS_STATUS_OK) throw RunError("out of memory");
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string WithoutPlace(const std::string& Message) {
    if (!Message.starts_with("effects[")) return Message;
    const std::size_t colon = Message.find(": ");
    return colon == std::string::npos ? Message : Message.substr(colon + 2);
}

StyleHandle::StyleHandle() {
    if (VXS_NewStyle(&style_) != VXS_STATUS_OK) throw RunError("out of memory");
}

std::string ShellWord(const std::string& Text) {
    const bool plain = !Text.empty() && Text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                "0123456789@%+=:,./_-") == std::string::npos;
    if (plain) return Text;
    std::string out = "'";
    for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string DescribeEffect(const VXS_Style* Style, int32_t Index, const EffectInfo& Effect) {
    std::string out;
    for (const OptionInfo& o : Effect.options) {
        if (o.alias) continue;  // the option it sets is written
        if (!out.empty()) out += ' ';
        out += "--" + o.name + " " + ShellWord(GetStyleOption(Style, Index, o.name));
    }
    return out;
}

}  // namespace tessary::cli
