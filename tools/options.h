// An effect's options on the command line: "--name value" (or --name=value,
// split before it gets here) for every option the library's table gives the
// effect, checked the way the tool's users expect:
//   - a number beyond the option's range is brought into it with a note
//     ("note: --size 500 is above 250; 250 used"), as the library would clamp
//     it silently;
//   - a value the library refuses is refused naming the option
//     ("--position 7: expects outside, inside or center");
//   - a colour option "X-color" also takes its levels one by one as
//     --X-blue, --X-green, --X-red (--blue, --green, --red for "color");
//   - an option the effect does not offer is refused with the reason.
// The checked values then go into a style (VXS_AddEffect, VXS_SetOption,
// VXS_SetPattern), and the style is what is drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalogue.h"
#include "image.h"
#include "tessary_style.h"

namespace tessary::cli {

// Where notes go: "tessary: note: TEXT" on stderr unless a command collects them.
using NoteSink = std::function<void(const std::string& Text)>;
void PrintNote(const std::string& Text);

// The kinds the web helpers' table names (web/native); the tool itself goes
// by ValueKind and the library's kind names.
enum class OptionKind {
    Integer, Number, Switch, Color, BlendMode, Contour, StrokePosition, GradientStyle, GradientPreset, Picture, Text
};

// One option as help texts show it; the text fields point into the catalogue.
struct OptionDef {
    const char* name;
    OptionKind kind;
    const char* fallback;  // the default, spelt as on the command line
    const char* meaning;   // what it does, its range, unit and names, in words
};

// The name of the built-in tile picture, usable wherever a pattern is asked for.
inline constexpr const char* kBuiltinTiles = "@tiles";

// One effect's settings, checked: the options given, as the library takes
// their text, in the order given (a colour's levels merged into it).
class Settings {
public:
    const EffectInfo* effect = nullptr;
    struct Given {
        std::string name;
        std::string text;
    };
    std::vector<Given> given;
    // Pattern options given a file: the option and the file.
    std::vector<Given> patternFiles;

    // Appends the effect with these settings to Style; throws UsageError
    // naming the option for a value the library refuses, RunError for a
    // pattern file that cannot be read.
    void AddTo(VXS_Style* Style) const;
};

// Checks Args, pairs of "--name" and a value (which never starts with "--"),
// against Effect's options. Throws UsageError for an unknown option (whether
// or not a value follows), a missing value, a value of the wrong type or one
// the library refuses; numbers beyond the range go to Notes.
Settings ParseEffectSettings(const EffectInfo& Effect, std::span<const std::string> Args,
                             const NoteSink& Notes = PrintNote);

// One value of option O, given as Option (its name with dashes) and Text:
// the text the library takes, with a note when a number was brought into
// the option's range. Throws UsageError naming the option.
std::string CheckOptionValue(const OptionInfo& O, const std::string& Option, const std::string& Text,
                             const NoteSink& Notes = PrintNote);

// The same for the web helpers, by an entry's option list (effects.h).
Settings ParseSettings(std::span<const OptionDef> Defs, std::span<const std::string> Args);

// Colour text as VXS_ParseColor takes it; AllowAlpha for the options whose
// colour may be translucent (--background). Throws UsageError naming Option.
struct Rgba {
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};
Rgba ParseColorOption(const std::string& Option, const std::string& Text, bool AllowAlpha);

// Text as one word for a POSIX shell: as it is when it holds only letters,
// digits and @%+=:,./_-, else in single quotes.
std::string ShellWord(const std::string& Text);

// Every option of effect Index of Style with its value, in the table's
// order: "--opacity 75 --color '#000000' ..." (a command line that sets
// them all).
std::string DescribeEffect(const VXS_Style* Style, int32_t Index, const EffectInfo& Effect);

// A style of its own, freed at the end of its scope.
class StyleHandle {
public:
    StyleHandle();  // an empty style (VXS_NewStyle); throws RunError
    explicit StyleHandle(VXS_Style* Owned) : style_(Owned) {}
    ~StyleHandle() { VXS_FreeStyle(style_); }
    StyleHandle(StyleHandle&& Other) noexcept : style_(Other.style_) { Other.style_ = nullptr; }
    StyleHandle& operator=(StyleHandle&& Other) noexcept {
        std::swap(style_, Other.style_);
        return *this;
    }
    StyleHandle(const StyleHandle&) = delete;
    StyleHandle& operator=(const StyleHandle&) = delete;
    VXS_Style* get() const { return style_; }

private:
    VXS_Style* style_ = nullptr;
};

// VXS_SetOption, with a refusal as UsageError: "--NAME VALUE: why".
void SetStyleOption(VXS_Style* Style, int32_t Index, const std::string& Name, const std::string& Value,
                    const std::string& Shown);

// VXS_GetOption's text.
std::string GetStyleOption(const VXS_Style* Style, int32_t Index, const std::string& Name);

// The style's canonical JSON (VXS_WriteStyle).
std::string StyleText(const VXS_Style* Style);

// The library's message with its place ("effects[0].size: ") taken off.
std::string WithoutPlace(const std::string& Message);

}  // namespace tessary::cli
