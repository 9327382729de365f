// Writes the tool's option tables as the JSON the page builds its controls
// from, in the shape the styles library's table takes:
//   {"effects":[{"name","summary","options":[{"name","kind","default","min",
//     "max","unit","meaning","names"}]}]}
// and the built-in tile picture as tiles.png. Ranges and units are read from
// each option's help text ("clamped to 1..250", "in pixels"), so the page
// shows what the tool's help says. Usage: tessary_web_tables OUT_DIR
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

#include "effects.h"
#include "names.h"
#include "picture_io.h"
#include "sample.h"

namespace {

using namespace tessary::cli;

// Escapes only the quote and the backslash; other characters go through as they are, so the text
// must hold no line breaks or other control characters to stay valid JSON.
std::string Quoted(const std::string& Text) {
    std::string out = "\"";
    for (char c : Text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The switch has no default label, which lets a compiler warn when a new kind is added without a
// name here.
const char* KindName(OptionKind Kind) {
    switch (Kind) {
        case OptionKind::Integer: return "integer";
        case OptionKind::Number: return "number";
        case OptionKind::Switch: return "switch";
        case OptionKind::Color: return "color";
        case OptionKind::BlendMode: return "blend-mode";
        case OptionKind::Contour: return "contour";
        case OptionKind::StrokePosition: return "stroke-position";
        case OptionKind::GradientStyle: return "gradient-style";
        case OptionKind::GradientPreset: return "gradient-preset";
        case OptionKind::Picture: return "picture";
    }
    return "integer";
}

// Kinds without a fixed list of names give an empty span, which main writes as [].
std::span<const NamedValue> NamesOf(OptionKind Kind) {
    switch (Kind) {
        case OptionKind::BlendMode: return BlendModeNames();
        case OptionKind::Contour: return ContourNames();
        case OptionKind::StrokePosition: return StrokePositionNames();
        case OptionKind::GradientStyle: return GradientStyleNames();
        case OptionKind::GradientPreset: return GradientPresetNames();
        default: return {};
    }
}

// The default as a JSON value of the option's type.
std::string DefaultValue(const OptionDef& Def) {
    // Integer and Number defaults are written bare, so fallback must itself read as a JSON number.
    // For a Switch, only "yes" is true.
    const std::string text = Def.fallback;
    switch (Def.kind) {
        case OptionKind::Integer:
        case OptionKind::Number: return text;
        case OptionKind::Switch: return text == "yes" ? "true" : "false";
        default: return Quoted(text);
    }
}

// The first word found decides, so the order of the tests matters: a text with both "percent" and
// "pixels" gets "%".
std::string Unit(const std::string& Meaning) {
    if (Meaning.find("percent") != std::string::npos) return "%";
    if (Meaning.find("pixels") != std::string::npos) return "px";
    if (Meaning.find("degrees") != std::string::npos) return "°";
    if (Meaning.find("64ths") != std::string::npos) return "/64";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessary_web_tables OUT_DIR\n");
        return 2;
    }
    // The folder must exist already, because fopen creates none.
    const std::string dir = argv[1];
    const std::regex range("(-?[0-9]+)\\.\\.(-?[0-9]+)");
    std::string json = "{\"effects\": [";
    bool firstEffect = true;
    for (const EffectEntry& e : Effects()) {
        if (std::string(e.name) == "alpha-channel") continue;  // a view of the shape, not an effect of a style
        // The comma goes before each entry except the first written. The flag is cleared only past
        // the skip above, so an entry left out at the start of the table would leave no stray
        // comma.
        json += std::string(firstEffect ? "\n" : ",\n") + "  {\"name\": " + Quoted(e.name) +
                ", \"summary\": " + Quoted(e.summary) + ", \"options\": [";
        firstEffect = false;
        bool firstOption = true;
        for (const OptionDef& o : e.options) {
            // A named copy, because the match keeps iterators into this string and they must stay
            // valid until min and max are taken.
            const std::string meaning = o.meaning;
            std::string min = "null", max = "null";
            std::smatch m;
            const bool numeric = o.kind == OptionKind::Integer || o.kind == OptionKind::Number;
            // Takes the first range anywhere in the text: "clamped to 1..250" gives min 1 and max
            // 250. They stay text and are written unquoted, as is the null that remains when no
            // range is found.
            if (numeric && std::regex_search(meaning, m, range)) {
                min = m[1];
                max = m[2];
            }
            std::string names = "[]";
            const auto list = NamesOf(o.kind);
            if (!list.empty()) {
                names = "[";
                for (std::size_t k = 0; k < list.size(); ++k) names += (k ? ", " : "") + Quoted(list[k].name);
                names += "]";
            }
            // A unit is looked up only for numeric options; another kind gets an empty one even if
            // its text mentions pixels.
            json += std::string(firstOption ? "\n" : ",\n") + "    {\"name\": " + Quoted(o.name) +
                    ", \"kind\": " + Quoted(KindName(o.kind)) + ", \"default\": " + DefaultValue(o) +
                    ", \"min\": " + min + ", \"max\": " + max + ", \"unit\": " + Quoted(numeric ? Unit(meaning) : "") +
                    ", \"meaning\": " + Quoted(meaning) + ", \"names\": " + names + "}";
            firstOption = false;
        }
        json += "]}";
    }
    json += "\n]}\n";
    const std::string path = dir + "/effects.json";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The tests run left to right, so nothing is written to a null file. The result of fclose
    // counts too, since buffered bytes may reach the disk only then and a full disk would show
    // there.
    if (!f || std::fwrite(json.data(), 1, json.size(), f) != json.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "tessary_web_tables: cannot write %s\n", path.c_str());
        return 1;
    }
    // Comes last, so a failure to write the JSON ends the run before the picture is made.
    WritePicture(dir + "/tiles.png", MakeTiles());
    return 0;
}
