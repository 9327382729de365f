#include <iostream>

#include "commands.h"
#include "effects.h"
#include "error.h"
#include "names.h"

namespace tessary::cli {

namespace {

void PrintNames(const char* Title, std::span<const NamedValue> Names) {
    std::cout << Title << "\n";
    for (const NamedValue& n : Names) {
        std::cout << (n.value < 10 ? "   " : "  ") << n.value << "  " << n.name << "\n";
    }
    std::cout << "\n";
}

}  // namespace

std::string Usage() {
    return "usage: tessary demo [--out DIR]\n"
           "       tessary apply IN.png OUT.png EFFECT [--mask MASK.png] [--max-pixels N] [--option value ...]\n"
           "       tessary apply EFFECT --help\n"
           "       tessary list\n";
}

void RunList(const std::vector<std::string>& Args) {
    if (!Args.empty()) throw UsageError("list takes no arguments");
    std::cout << "Effects (tessary apply IN.png OUT.png EFFECT)\n";
    for (const EffectEntry& e : Effects()) {
        std::string name = e.name;
        name.resize(16, ' ');
        std::cout << "  " << name << e.entryPoint << ": " << e.summary << "\n";
    }
    std::cout << "\n";
    PrintNames("Blend modes (--blend-mode)", BlendModeNames());
    PrintNames("Contour presets (--contour)", ContourNames());
    PrintNames("Gradient presets (--preset)", GradientPresetNames());
    PrintNames("Gradient styles (--gradient-style)", GradientStyleNames());
    PrintNames("Stroke positions (--position)", StrokePositionNames());
}

void RunHelp(const std::vector<std::string>& Args) {
    if (Args.empty()) {
        std::cout << Usage()
                  << "\napply runs one effect on a PNG. The shape is the picture's alpha channel, or the alpha\n"
                     "(else grey level) of MASK.png. Every effect option is named after the argument it\n"
                     "sets; names of blend modes, contours and positions, or their numbers, are accepted.\n"
                     "Pictures above 2^28 pixels are refused before they are read unless --max-pixels N\n"
                     "raises the limit. OUT.png is written only when everything succeeded.\n\nEffects:\n";
        for (const EffectEntry& e : Effects()) std::cout << "  " << e.name << "\n";
        std::cout << "\ntessary apply EFFECT --help lists an effect's options; tessary list lists the names.\n";
        return;
    }
    const EffectEntry* e = FindEffect(Args[0]);
    if (!e) throw UsageError("unknown effect '" + Args[0] + "'; tessary list shows the effects");
    std::cout << "tessary apply IN.png OUT.png " << e->name << " [--mask MASK.png] [--max-pixels N] [--option value ...]\n"
              << e->entryPoint << ": " << e->summary << "\n\n";
    if (e->options.empty()) {
        std::cout << "No options.\n";
    } else {
        std::cout << "Options:\n" << OptionHelp(e->options);
    }
}

}  // namespace tessary::cli
