#include <algorithm>
#include <iostream>

#include "commands.h"
#include "effects.h"
#include "error.h"
#include "names.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

// A list of names, headed by the options that take them; left out when no
// effect has such an option.
void PrintNames(const char* Title, OptionKind Kind, std::span<const NamedValue> Names) {
    std::vector<std::string> takers;
    for (const EffectEntry& e : Effects()) {
        for (const OptionDef& o : e.options) {
            const std::string option = std::string("--") + o.name;
            if (o.kind == Kind && std::find(takers.begin(), takers.end(), option) == takers.end()) {
                takers.push_back(option);
            }
        }
    }
    if (takers.empty()) return;
    std::string heading = std::string(Title) + " (";
    for (std::size_t k = 0; k < takers.size(); ++k) heading += (k ? ", " : "") + takers[k];
    std::cout << heading << ")\n";
    for (const NamedValue& n : Names) {
        std::cout << (n.value < 10 ? "   " : "  ") << n.value << "  " << n.name << "\n";
    }
    std::cout << "\n";
}

}  // namespace

std::string Usage() {
    return "usage: tessary demo [--out DIR]\n"
           "       tessary apply IN OUT EFFECT [--mask MASK] [--max-pixels N] [--background COLOR] [--strip]\n"
           "                     [--quality 1..100] [--option value ...]\n"
           "       tessary apply EFFECT --help\n"
           "       tessary list\n"
           "       tessary --version\n";
}

std::string VersionText() { return std::string("tessary ") + TESSARY_VERSION_STRING; }

void RunVersion(const std::vector<std::string>& Args) {
    if (!Args.empty()) throw UsageError("--version takes no arguments");
    std::cout << VersionText() << "\n";
}

void RunList(const std::vector<std::string>& Args) {
    if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
        std::cout << "usage: tessary list\n\n"
                     "Lists the effects with their entry points, then the names every option of a\n"
                     "named kind accepts (blend modes, contours, gradient presets and styles, stroke\n"
                     "positions) with their numbers; an option takes the name or the number.\n";
        return;
    }
    if (!Args.empty()) throw UsageError("list takes no arguments; unknown '" + Args[0] + "'");
    std::cout << "Effects (tessary apply IN OUT EFFECT)\n";
    for (const EffectEntry& e : Effects()) {
        std::string name = e.name;
        name.resize(16, ' ');
        std::cout << "  " << name << e.entryPoint << ": " << e.summary << "\n";
    }
    std::cout << "\n";
    PrintNames("Blend modes", OptionKind::BlendMode, BlendModeNames());
    PrintNames("Contour presets", OptionKind::Contour, ContourNames());
    PrintNames("Gradient presets", OptionKind::GradientPreset, GradientPresetNames());
    PrintNames("Gradient styles", OptionKind::GradientStyle, GradientStyleNames());
    PrintNames("Stroke positions", OptionKind::StrokePosition, StrokePositionNames());
}

void RunHelp(const std::vector<std::string>& Args) {
    if (Args.empty()) {
        std::cout << Usage()
                  << "\napply runs one effect on a picture. IN, MASK and a pattern may be PNG, JPEG, WebP or\n"
                     "TIFF; OUT is written in the format its name ends in (.png, .jpg, .jpeg, .webp, .tif,\n"
                     ".tiff), and - is standard input or output (PNG). The shape is the picture's alpha\n"
                     "channel, or the alpha (else grey level) of MASK. Every effect option is named after the\n"
                     "argument it sets; names of blend modes, contours and positions, or their numbers, are\n"
                     "accepted; --name=value is --name value. IN's resolution, text, ICC profile and Exif data\n"
                     "go to OUT where its format holds them (--strip leaves them out); JPEG, which has no\n"
                     "alpha, is laid over --background COLOR (white by default), and --background lays any\n"
                     "format over it; JPEG is written at --quality 92 unless asked otherwise, the other\n"
                     "formats without loss. Pictures above 2^28 pixels are refused before they are read unless\n"
                     "--max-pixels N raises the limit. OUT is written only when everything succeeded.\n"
                     "\nEffects:\n";
        for (const EffectEntry& e : Effects()) std::cout << "  " << e.name << "\n";
        std::cout << "\ntessary apply EFFECT --help lists an effect's options; tessary list lists the names;\n"
                     "tessary demo --help and tessary list --help describe those commands.\n";
        return;
    }
    const EffectEntry* e = FindEffect(Args[0]);
    if (!e) throw UsageError("unknown effect '" + Args[0] + "'; tessary list shows the effects");
    std::cout << "tessary apply IN OUT " << e->name
              << " [--mask MASK] [--max-pixels N] [--background COLOR] [--strip] [--quality 1..100]\n"
              << "    [--option value ...]\n"
              << e->entryPoint << ": " << e->summary << "\n\n";
    if (e->options.empty()) {
        std::cout << "No options.\n";
    } else {
        std::cout << "Options:\n" << OptionHelp(e->options);
    }
}

}  // namespace tessary::cli
