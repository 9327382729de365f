// tessary help, list and --version: every word about effects and options
// comes from the library's table (catalogue.h).
#include <algorithm>
#include <iostream>

#include "catalogue.h"
#include "commands.h"
#include "error.h"
#include "help_text.h"
#include "options.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

// "Blend modes" from the kind "blend-mode".
std::string Title(std::string Kind) {
    // Hyphens are turned into spaces before the first letter is raised, so "blend-mode" passes
    // through "blend mode" and "Blend mode" to "Blend modes".
    std::replace(Kind.begin(), Kind.end(), '-', ' ');
    // The arithmetic expects a lower-case ASCII letter: 'b' is 98, and 98 - 97 + 65 is 66, 'B'.
    // The test keeps an empty kind from being indexed.
    if (!Kind.empty()) Kind[0] = static_cast<char>(Kind[0] - 'a' + 'A');
    return Kind + "s";
}

// A list of names, headed by the options that take them; left out when no
// effect has such an option.
void PrintNames(const NameList& List) {
    // Both are filled while the whole table is scanned: takers gets the spelling of each matching
    // option, and kind stays empty until the first match.
    std::vector<std::string> takers;
    std::string kind;
    for (const EffectInfo& e : Library().effects) {
        for (const OptionInfo& o : e.options) {
            // Options are tied to the list by their names, not by a key. Comparing the sizes first
            // also keeps List.names[k] in range in the loop below.
            if (o.kind != ValueKind::Named || o.names.size() != List.names.size()) continue;
            bool same = true;
            // The names must agree in the same order; the loop ends at the first difference
            // because same is part of its condition. The numbers are not compared.
            for (std::size_t k = 0; k < o.names.size() && same; ++k) same = o.names[k].name == List.names[k].name;
            if (!same) continue;
            // The first match supplies the kind for the heading; later matches add to the options
            // in brackets but leave it alone.
            if (kind.empty()) kind = o.kindName;
            const std::string option = "--" + o.name;
            // Several effects can have an option of the same name, so it is added once. A linear
            // search keeps the options in the order the table first shows them.
            if (std::find(takers.begin(), takers.end(), option) == takers.end()) takers.push_back(option);
        }
    }
    // Nothing has been printed up to here, so a list without takers leaves neither a heading nor a
    // blank line behind.
    if (takers.empty()) return;
    std::string heading = Title(kind) + " (";
    // The comma goes before every entry but the first: kind "blend-mode" with takers --a and --b
    // gives "Blend modes (--a, --b)".
    for (std::size_t k = 0; k < takers.size(); ++k) heading += (k ? ", " : "") + takers[k];
    std::cout << Wrap(heading + ")", HelpWidth(), 4);
    for (const NameEntry& n : List.names) {
        // One-digit numbers get one more space than the rest, so 7 and 12 end in the same column.
        // This lines up numbers from 0 to 99.
        std::cout << (n.value < 10 ? "   " : "  ") << n.value << "  " << n.name << "\n";
    }
    std::cout << "\n";
}

// What a preset holds, in words: "drop-shadow, stroke; fill-opacity 0".
std::string PresetSummary(const std::string& Name) {
    VXS_Style* loaded = nullptr;
    // A failed load becomes text for the preset's row instead of an exception, so the listing goes
    // on with the next preset. It returns before a handle exists, so the handle below is made just
    // for a successful load.
    if (VXS_LoadPreset(Name.c_str(), &loaded, nullptr, 0) != VXS_STATUS_OK) return "(cannot be loaded)";
    // The handle owns the style from here on and frees it on every way out, including an exception
    // while the text is built.
    const StyleHandle style(loaded);
    // Starting at zero means that a count which is not filled in runs the loop below no times and
    // ends as "no effects".
    int32_t count = 0;
    VXS_CountEffects(style.get(), &count);
    std::string out;
    for (int32_t i = 0; i < count; ++i) out += (i ? ", " : "") + GetStyleOption(style.get(), i, "effect");
    if (out.empty()) out = "no effects";
    for (const char* setting : {"fill-opacity", "opacity"}) {
        // Index -1 asks for a setting of the style as a whole, where 0 and up ask for one of its
        // effects.
        const std::string value = GetStyleOption(style.get(), -1, setting);
        // The comparison is on text. With fill-opacity "0" and opacity "100", just "; fill-opacity
        // 0" is added, since 100 leaves the style as it would be without the setting.
        if (!value.empty() && value != "100") out += std::string("; ") + setting + " " + value;
    }
    if (GetStyleOption(style.get(), -1, "order") == "listed") out += "; drawn as listed";
    return out;
}

// Builds the paragraph on drawing order from the catalogue's two lists, so it follows the table
// when effects are added there. The text comes back unwrapped; RunList and RunHelp wrap it to
// their own width.
std::string OrderWords() {
    const Catalogue& c = Library();
    std::string out = "The effects of a style are drawn in the fixed order of layer styles, bottom to top: ";
    std::vector<std::string> behind = c.orderBehind;
    // The verb follows the number of names: two or more "lie", one "lies".
    out += JoinOr(behind) + (behind.size() > 1 ? " lie" : " lies") + " beneath the layer; then the layer's own pixels; then ";
    std::string above;
    for (std::size_t k = 0; k < c.orderAbove.size(); ++k) above += (k ? ", " : "") + c.orderAbove[k];
    out += above + ". Effects of one kind are drawn in the order given; --order listed draws every effect where "
                   "it stands. A shadow is cast by the layer together with an outside or centred stroke.";
    return out;
}

}  // namespace

// The text is laid out by hand, with continued lines indented under the arguments, so it must not
// go through Wrap. RunHelp prints it to standard output; main prints it to stderr with exit status
// 2 when no command is given.
std::string Usage() {
    return "usage: tessary apply IN OUT EFFECT [--option VALUE ...] [EFFECT [--option VALUE ...] ...]\n"
           "                     [--mask MASK] [--pad auto|N] [--order default|listed] [--fill-opacity 0..100]\n"
           "                     [--threads N] [--print-style] [--background COLOR] [--quality 1..100] [--strip]\n"
           "                     [--max-pixels N]\n"
           "       tessary apply EFFECT [--option VALUE ...] ... --print-style\n"
           "       tessary apply EFFECT --help\n"
           "       tessary style IN OUT --style FILE|PRESET [--pad auto|N] [--backdrop B [--at X,Y]] [--mask MASK] ...\n"
           "       tessary batch --style FILE|PRESET [--jobs N] [--threads N] [--out DIR] [--pad auto|N] [--quiet] IN...\n"
           "       tessary list [--json]\n"
           "       tessary demo [--out DIR]\n"
           "       tessary --version\n";
}

std::string VersionText() { return std::string("tessary ") + TESSARY_VERSION_STRING; }

void RunVersion(const std::vector<std::string>& Args) {
    // Extra arguments are refused rather than ignored; main turns the UsageError into one line on
    // stderr and exit status 2.
    if (!Args.empty()) throw UsageError("--version takes no arguments");
    std::cout << VersionText() << "\n";
}

void RunList(const std::vector<std::string>& Args) {
    const int width = HelpWidth();
    // Help is recognised when it is the sole argument, and it returns before the catalogue is read
    // or a preset is loaded.
    if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
        std::cout << "usage: tessary list [--json]\n\n"
                  << Wrap("Lists the effects with their functions, the presets with the effects they hold, and the "
                          "names the options of a named kind take (blend modes, contours, gradient presets and "
                          "styles, stroke positions, ...) with their numbers; an option takes the name or the "
                          "number. --json prints the library's own table instead: every effect with every option, "
                          "its kind, default, range, unit and meaning, the names and the presets, for scripts.",
                          width);
        return;
    }
    if (Args.size() == 1 && Args[0] == "--json") {
        // The table goes out alone, without wrapping, headings or an added line end, so that a
        // script can parse the output as it stands.
        std::cout << DescriptionText();
        return;
    }
    if (!Args.empty()) throw UsageError("list takes no arguments but --json; unknown '" + Args[0] + "'");
    const Catalogue& c = Library();
    std::cout << "Effects (tessary apply IN OUT EFFECT ...)\n";
    std::vector<HelpRow> rows;
    // The two leading spaces belong to the left column's text; Rows gets the whole table in one
    // call, so the rows are gathered before anything is printed.
    for (const EffectInfo& e : c.effects) rows.push_back({"  " + e.name, e.function + ": " + e.meaning});
    std::cout << Rows(rows, width) << "\n" << Wrap(OrderWords(), width) << "\n";
    std::cout << "Presets (tessary style IN OUT --style NAME)\n";
    // The vector is used again for the presets; without clearing it the effects would be printed a
    // second time under this heading.
    rows.clear();
    // Each preset is loaded here to be summed up, and one that cannot be loaded still gets its
    // row.
    for (const std::string& p : c.presets) rows.push_back({"  " + p, PresetSummary(p)});
    std::cout << Rows(rows, width) << "\n";
    // PrintNames ends each list it prints with a blank line, which also sets the line on colours
    // apart.
    for (const NameList& list : c.nameLists) PrintNames(list);
    std::cout << Wrap("Colours: " + c.colors + "; --background also takes #rgba, #rrggbbaa and transparent.", width);
}

void RunHelp(const std::vector<std::string>& Args) {
    const int width = HelpWidth();
    if (Args.empty()) {
        std::cout << Usage() << "\n"
                  << Wrap("apply draws effects on a picture: one effect gives exactly its function's bytes; several "
                          "make a style of those effects, each effect's name starting its own options. style draws "
                          "a style document or preset, batch draws one on many pictures at once, list shows the "
                          "effects, presets and names, demo renders the gallery.", width)
                  << "\n"
                  << Wrap("IN, MASK, a backdrop and a pattern may be PNG, JPEG, WebP or TIFF; OUT is written in the "
                          "format its name ends in (.png, .jpg, .jpeg, .webp, .tif, .tiff), and - is standard input "
                          "or output (PNG). The shape is the picture's alpha channel, or the alpha (else grey level) "
                          "of MASK. Options are spelt --name VALUE or --name=VALUE; names of blend modes, contours "
                          "and positions, or their numbers, are accepted. A number beyond an option's range is "
                          "brought into it, with a note.", width)
                  << "\n"
                  << Wrap("IN's resolution, text, ICC profile and Exif data go to OUT where its format holds them "
                          "(--strip leaves them out); JPEG, which has no alpha, is laid over --background COLOR "
                          "(white by default), and --background lays any format over it; JPEG is written at "
                          "--quality 92 unless asked otherwise, the other formats without loss. Pictures above 2^28 "
                          "pixels are refused before they are read unless --max-pixels N raises the limit. OUT is "
                          "written only when everything succeeded.", width)
                  << "\n"
                  << Wrap("--pad grows the picture so the effects are not cut off: auto by as much as they reach, N "
                          "by N pixels on every side (apply: 0 by default, so the size stays; style and batch: auto). "
                          "--fill-opacity scales the layer's own pixels while the effects keep the full shape. "
                          "--print-style prints the style as a JSON document for tessary style --style FILE.", width)
                  << "\n" << Wrap(OrderWords(), width) << "\nEffects:\n";
        for (const EffectInfo& e : Library().effects) std::cout << "  " << e.name << "\n";
        std::cout << "\n"
                  << Wrap("tessary apply EFFECT --help lists an effect's options; tessary list lists the names and "
                          "presets; tessary style --help, tessary batch --help, tessary demo --help and tessary list "
                          "--help describe those commands.", width);
        return;
    }
    // Several effects may be named at once and are described in turn, so an unknown name throws
    // after the help for those before it has been printed.
    for (std::size_t k = 0; k < Args.size(); ++k) {
        const EffectInfo* e = Library().Find(Args[k]);
        if (!e) throw UsageError("unknown effect '" + Args[k] + "'; tessary list shows the effects");
        if (k > 0) std::cout << "\n";
        std::cout << "usage: tessary apply IN OUT " << e->name << " [--option VALUE ...] [EFFECT ...]\n"
                  << Wrap(e->function + ": " + e->meaning, width) << "\n";
        // The continue moves on to the next effect, passing over the option table and the closing
        // note about ranges, which would have nothing to refer to.
        if (e->options.empty()) {
            std::cout << "No options.\n";
            continue;
        }
        std::vector<HelpRow> rows;
        for (const OptionInfo& o : e->options) rows.push_back({"  --" + o.name + " " + Placeholder(o), OptionWords(o)});
        std::cout << "Options:\n" << Rows(rows, width);
        if (!e->notOffered.empty()) {
            // The offered options are already printed, so they are cleared before the same vector
            // takes the refused ones with their reasons.
            rows.clear();
            for (const NotOffered& n : e->notOffered) rows.push_back({"  --" + n.name, n.why});
            std::cout << "Not offered, since it would do nothing:\n" << Rows(rows, width);
        }
        std::cout << Wrap("A number beyond an option's range is brought into it, with a note; colours are " +
                              Library().colors + ".",
                          width);
    }
}

}  // namespace tessary::cli
