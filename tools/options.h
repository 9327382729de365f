// Effect options: each argument of an entry point is one "--kebab-name value"
// option with a default, parsed into Settings that the effect's renderer reads.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace tessary::cli {

enum class OptionKind {
    Integer,         // any signed 32-bit value; the library clamps it
    Number,          // a finite single-precision value
    Switch,          // yes/no/on/off/true/false or an integer, passed on as 1/0 or the integer
    Color,           // #rrggbb; also set per component with --blue/--green/--red
    BlendMode,       // a blend-mode name or 0..22
    Contour,         // a contour name or 0..7, turned into a 256-byte table by VX_GetCurveTable
    StrokePosition,  // outside/inside/center or any integer (the library refuses others)
    GradientStyle,   // a style name or 0..3
    GradientPreset,  // a preset name or 0..6
    Picture,         // a PNG file, read as BGRA, or kBuiltinTiles
};

// The name of the built-in tile picture, usable wherever a Picture option is
// expected (a default, a gallery setting) so no file is needed.
inline constexpr const char* kBuiltinTiles = "@tiles";

struct OptionDef {
    const char* name;      // "blend-mode", for the argument BlendMode
    OptionKind kind;
    const char* fallback;  // the default, spelled as on the command line
    const char* meaning;   // what it does and its range, for --help
};

struct Color {
    int32_t blue = 0;
    int32_t green = 0;
    int32_t red = 0;
};

class Settings {
public:
    int32_t Integer(const char* Name) const;  // every kind that passes an integer
    float Number(const char* Name) const;
    Color ColorOf(const char* Name) const;
    const uint8_t* Curve(const char* Name) const;  // 256 bytes
    const Image& PictureOf(const char* Name) const;

    // The settings as options, in the order of the definitions, each value
    // quoted where a shell would change it: "--opacity 75 --color '#000000' ...".
    std::string Describe() const;

private:
    friend Settings ParseSettings(std::span<const OptionDef>, std::span<const std::string>);
    struct Value {
        OptionKind kind = OptionKind::Integer;
        std::string text;
        int32_t integer = 0;
        float number = 0.0f;
        Color color;
        std::vector<uint8_t> curve;
        Image picture;
    };
    const Value& Find(const char* Name) const;
    std::vector<std::pair<std::string, Value>> values_;
};

// Starts from every default of Defs and applies Args, pairs of "--name" and
// a value (which never starts with "--"). Throws UsageError for an unknown
// option (whether or not a value follows), a missing value or a value of the
// wrong type, and RunError when a contour table or picture cannot be had.
Settings ParseSettings(std::span<const OptionDef> Defs, std::span<const std::string> Args);

// Text as one word for a POSIX shell: as it is when it holds only letters,
// digits and @%+=:,./_-, else in single quotes.
std::string ShellWord(const std::string& Text);

// "  --distance INT   offset in pixels; clamped to 0..250 (default 5)", one line per option.
std::string OptionHelp(std::span<const OptionDef> Defs);

// Fills a 256-byte table for a contour preset. The library reports nothing
// when it writes no table, so the table is filled over two different patterns
// and must come out the same from both. Throws RunError otherwise.
std::vector<uint8_t> BuildCurve(int32_t Preset);

}  // namespace tessary::cli
