// tessary apply: one effect, or several as one style, on a picture;
// tessary style: a style document or preset on a picture.
#include <charconv>
#include <iostream>

#include "commands.h"
#include "effects.h"
#include "error.h"
#include "help_text.h"
#include "output_file.h"
#include "pipeline.h"
#include "style_render.h"
#include "style_source.h"

namespace tessary::cli {

namespace {

// An effect named on apply's command line and the options that follow it.
struct EffectGroup {
    // Borrowed from the catalogue that Library() gives, so a group owns nothing. RunApply refuses
    // an unknown name before it makes a group, which keeps this from being null there.
    const EffectInfo* effect = nullptr;
    std::vector<std::string> options;  // "--name", value pairs as given
};

// "X,Y": where the layer lands on the backdrop.
void ParseAt(const std::string& Text, int32_t& X, int32_t& Y) {
    // Splits at the first comma and wants a whole number on both sides: "40,-10" gives X = 40 and
    // Y = -10, while "40,1,2" is refused because its second half, "1,2", stops at a comma.
    const std::size_t comma = Text.find(',');
    // from_chars accepts a minus sign but no plus, hence the plus dropped first. The number must
    // fit 32 bits and reach the end of the text, which refuses "12px", blanks and an empty half.
    auto number = [](std::string_view t, int32_t& out) {
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return !t.empty() && ec == std::errc() && ptr == t.data() + t.size();
    };
    if (comma == std::string::npos || !number(std::string_view(Text).substr(0, comma), X) ||
        !number(std::string_view(Text).substr(comma + 1), Y))
        throw UsageError("--at " + ShellWord(Text) + ": expects X,Y, the pixel of the backdrop where the picture's "
                         "top-left corner lands (e.g. --at 40,-10)");
}

// The flush puts the JSON out before any drawing that follows, so a later failure doesn't hold it
// back.
void PrintStyle(const VXS_Style* Style) { std::cout << StyleText(Style) << std::flush; }

}  // namespace

std::string StyleUsage() {
    // The usage lines are broken by hand and stay outside Wrap, which fits only the prose to
    // HelpWidth().
    return "usage: tessary style IN OUT --style FILE|PRESET [--pad auto|N] [--backdrop B [--at X,Y]] [--mask MASK]\n"
           "                     [--threads N] [--print-style] [--background COLOR] [--quality 1..100] [--strip]\n"
           "                     [--max-pixels N]\n"
           "       tessary style --style FILE|PRESET --print-style\n\n" +
           Wrap("Draws a style on IN and writes OUT. --style names a style document (JSON; - reads it from "
                "standard input) or a preset (tessary list shows them); a pattern file the document names is "
                "read relative to the document's folder. The picture grows by --pad: auto (the default) by "
                "exactly as much as the effects reach, so nothing is cut off, or N pixels on every side. With "
                "--backdrop the styled picture is laid on the backdrop picture, centred or with its top-left "
                "corner at --at X,Y (the backdrop's pixels; any value, what falls outside is cut), with the "
                "style's opacity, and OUT has the backdrop's size and metadata. --mask gives the shape, as for "
                "apply. --threads N draws with N threads (default auto: the processor cores this process may use; "
                "1 draws on one); the bytes are the same for every N. --print-style prints the style as its "
                "canonical JSON.",
                HelpWidth());
}

// Works in two passes: the scan gathers positionals and options in order, and only afterwards,
// when it is known which positionals are effects, are the options handed to their effects and
// judged.
void RunApply(const std::vector<std::string>& Args) {
    struct Item {
        bool positional;
        std::string text;                  // the positional, or the option's name
        std::optional<std::string> value;  // the option's value
    };
    // Positionals and effect options share one list because their order carries meaning: an option
    // belongs to the effect named before it.
    std::vector<Item> items;
    std::string maskPath;
    OutputSettings output;
    // Without --pad the picture keeps its size here, whereas RunStyle starts from VXS_PAD_AUTO.
    int32_t pad = 0, threads = 0;
    // Optional rather than empty strings, since an effect that is the tool's own refuses these
    // options whenever they are given, whatever their value.
    std::optional<std::string> order, fillOpacity;
    bool help = false, printStyle = false;
    ArgScanner scan(Args);
    while (scan.Next()) {
        if (scan.Positional()) {
            items.push_back({true, scan.Text(), std::nullopt});
            continue;
        }
        // output.Take both recognises and consumes an output option, which is why its branch below
        // is empty; it has to be asked before the catch-all for "--" names, or such options would
        // go to the effects.
        const std::string& name = scan.Name();
        if (name == "--help" || name == "-h") {
            // Only remembered, because the effects whose help is wanted may come later on the
            // command line.
            help = true;
        } else if (output.Take(scan)) {
        } else if (name == "--mask") {
            maskPath = scan.Value();
        } else if (name == "--pad") {
            pad = ParsePad(scan.Value());
        } else if (name == "--threads") {
            threads = ParseThreads(scan.Value());
        } else if (name == "--order") {
            order = scan.Value();
        } else if (name == "--fill-opacity") {
            fillOpacity = scan.Value();
        } else if (name == "--print-style") {
            scan.NoValue();
            printStyle = true;
        } else if (name.starts_with("--")) {
            // The effects' options are judged once the effect is known: an
            // unknown one is reported as unknown, with or without a value.
            items.push_back({false, name, scan.OptionalValue()});
        } else {
            throw UsageError("unknown option '" + scan.Text() + "'; options are spelled --name VALUE or --name=VALUE");
        }
    }
    std::vector<std::string> positional;
    for (const Item& i : items)
        if (i.positional) positional.push_back(i.text);
    const Catalogue& library = Library();
    if (help) {
        // Positionals that are no effects, such as IN and OUT, are passed over: "apply a.png b.png
        // EFFECT --help" shows the help of EFFECT alone.
        std::vector<std::string> named;
        for (const std::string& p : positional)
            if (library.Find(p)) named.push_back(p);
        if (!named.empty()) return RunHelp(named);
        // "apply EFFECT --help" or "apply IN OUT EFFECT --help" naming no effect.
        if (positional.size() == 1 || positional.size() >= 3)
            throw UsageError("unknown effect '" + positional.back() + "'; tessary list shows the effects");
        // Reached with no positional or with just two, which can be IN and OUT, so the general
        // help is the answer.
        return RunHelp({});
    }
    // With --print-style alone, the positionals are all effects: no IN, no OUT.
    const bool printOnly = printStyle && !positional.empty() && library.Find(positional[0]) &&
                           (positional.size() < 2 || library.Find(positional[1]));
    // Index of the first positional that must be an effect. In print-only mode there is at least
    // one positional, so the size check below can fail only when IN and OUT are expected: two
    // positionals are then too few, three are enough.
    const std::size_t firstEffect = printOnly ? 0 : 2;
    if (positional.size() <= firstEffect) {
        throw UsageError(printStyle ? "apply --print-style takes [IN OUT] EFFECT [--option value ...] ..."
                                    : "apply takes IN OUT EFFECT [--option value ...] [EFFECT [--option value ...] ...]; "
                                      "see tessary apply --help");
    }
    // Each effect named starts the options that follow it; options before
    // the first effect are that effect's.
    std::vector<EffectGroup> groups;
    // Counts positionals, not items, so options standing between IN and OUT don't shift the point
    // where effects begin.
    std::size_t seen = 0;
    std::vector<std::string> early;
    for (const Item& i : items) {
        if (i.positional) {
            if (seen++ < firstEffect) continue;
            const EffectInfo* effect = library.Find(i.text);
            if (!effect) throw UsageError("unknown effect '" + i.text + "'; tessary list shows the effects");
            // Only the first group receives the early options; later groups start empty and are
            // filled by the items that follow.
            groups.push_back({effect, groups.empty() ? early : std::vector<std::string>{}});
            continue;
        }
        // Names and values are flattened into one list. An option without a value adds its name
        // alone, leaving ParseEffectSettings to judge it.
        std::vector<std::string>& to = groups.empty() ? early : groups.back().options;
        to.push_back(i.text);
        if (i.value) to.push_back(*i.value);
    }
    // The loop below lets a tool-only effect through only when it is alone and no style option is
    // given, so past it shapeOnly also implies that printStyle and printOnly are false.
    const bool shapeOnly = groups.size() == 1 && groups[0].effect->toolOnly;
    for (const EffectGroup& g : groups)
        if (g.effect->toolOnly && (groups.size() > 1 || printStyle || order || fillOpacity))
            throw UsageError(g.effect->name + " shows the shape and is the tool's own, no part of a style; "
                             "give it alone");

    // Every option checked before any file is read.
    std::vector<Settings> settings;
    for (const EffectGroup& g : groups) settings.push_back(ParseEffectSettings(*g.effect, g.options));
    if (!printOnly) {
        // With printOnly there may be no second positional, so OUT is looked at only inside this
        // block.
        const std::string& outPath = positional[1];
        if (printStyle && outPath == "-")
            throw UsageError("--print-style prints to standard output, which OUT - takes too; name a file for OUT");
        // Called for its refusal alone: a name that gives no known format fails here instead of
        // after the drawing.
        FormatForPath(outPath);
        output.Check();
        // Every file the command reads, each protected from being overwritten
        // by OUT under another name; standard input can be only one of them.
        std::vector<std::pair<std::string, std::string>> inputs = {{positional[0], "input"}};
        // Pattern files are known already because the settings have been parsed, so one
        // ProtectInputs call covers picture, mask and patterns before anything is read.
        if (!maskPath.empty()) inputs.emplace_back(maskPath, "mask");
        for (const Settings& s : settings)
            for (const Settings::Given& p : s.patternFiles) inputs.emplace_back(p.text, "--" + p.name);
        ProtectInputs(outPath, inputs);
    }
    StyleHandle style;
    if (!shapeOnly) {
        // Effects enter the style in command-line order; order and fill-opacity belong to the
        // style as a whole and follow them.
        for (const Settings& s : settings) s.AddTo(style.get());
        if (order) SetStyleOption(style.get(), -1, "order", *order, "--order " + ShellWord(*order));
        if (fillOpacity) {
            // Starts as typed and is replaced by what CheckOptionValue returns when the catalogue
            // lists the option. Messages keep the typed spelling.
            std::string text = *fillOpacity;
            for (const OptionInfo& o : library.styleOptions)
                if (o.name == "fill-opacity") text = CheckOptionValue(o, "--fill-opacity", *fillOpacity);
            SetStyleOption(style.get(), -1, "fill-opacity", text, "--fill-opacity " + ShellWord(*fillOpacity));
        }
    }
    if (printStyle) PrintStyle(style.get());
    // Leaves before positional[1] is used, which need not exist in this mode.
    if (printOnly) return;
    const std::string& inPath = positional[0];
    const std::string& outPath = positional[1];

    const LayerInput layer = ReadLayer(inPath, maskPath, output.maxPixels, PrintNote);
    Image result;
    // A tool-only effect bypasses the style altogether: the picture is made from the layer's
    // shape, and the style built above stays empty.
    if (shapeOnly) {
        result = ShapePicture(layer.shape);
    } else {
        // Holds plain pointers to the style, the picture and the shape, so style and layer must
        // live until RenderStyle returns.
        RenderInput render;
        SetThreads(style.get(), threads);
        render.style = style.get();
        render.layer = &layer.picture.image;
        render.shape = &layer.shape;
        render.pad = pad;
        result = RenderStyle(render);
    }
    WriteOutput(outPath, std::move(result), layer.picture.metadata, output, DisplayName(inPath, false), PrintNote);
}

// Checks the command line first, then loads the style, then reads the pictures, so that cheap
// refusals come before costly work.
void RunStyle(const std::vector<std::string>& Args) {
    std::vector<std::string> positional;
    std::string styleSource, maskPath, backdropPath;
    OutputSettings output;
    int32_t pad = VXS_PAD_AUTO, threads = 0;
    // Stays empty unless --at is given; 0,0 is a valid place and could not stand for "centred".
    std::optional<std::pair<int32_t, int32_t>> at;
    bool printStyle = false;
    ArgScanner scan(Args);
    while (scan.Next()) {
        if (scan.Positional()) {
            positional.push_back(scan.Text());
            continue;
        }
        const std::string& name = scan.Name();
        if (name == "--help" || name == "-h") {
            std::cout << StyleUsage();
            return;
        } else if (output.Take(scan)) {
        } else if (name == "--style") {
            styleSource = scan.Value();
        } else if (name == "--mask") {
            maskPath = scan.Value();
        } else if (name == "--pad") {
            pad = ParsePad(scan.Value());
        } else if (name == "--threads") {
            threads = ParseThreads(scan.Value());
        } else if (name == "--backdrop") {
            backdropPath = scan.Value();
        } else if (name == "--at") {
            int32_t x = 0, y = 0;
            ParseAt(scan.Value(), x, y);
            at.emplace(x, y);
        } else if (name == "--print-style") {
            scan.NoValue();
            printStyle = true;
        } else {
            throw UsageError("unknown option '" + scan.Text() + "' of style; see tessary style --help");
        }
    }
    if (styleSource.empty()) throw UsageError("style needs --style FILE or --style PRESET; see tessary style --help");
    // Unlike in RunApply, having no positionals is enough to tell, since the style comes from
    // --style.
    const bool printOnly = printStyle && positional.empty();
    if (!printOnly && positional.size() != 2)
        throw UsageError("style takes IN OUT --style FILE|PRESET [options]; see tessary style --help");
    if (at && backdropPath.empty()) throw UsageError("--at places the picture on a --backdrop; give one");
    if (printOnly) {
        // The loaded style is a temporary that lives until the end of this statement, long enough
        // for PrintStyle to use the pointer.
        PrintStyle(LoadStyle(styleSource, output.maxPixels).style.get());
        return;
    }
    const std::string& inPath = positional[0];
    const std::string& outPath = positional[1];
    if (printStyle && outPath == "-")
        throw UsageError("--print-style prints to standard output, which OUT - takes too; name a file for OUT");
    FormatForPath(outPath);
    output.Check();
    std::vector<std::pair<std::string, std::string>> inputs = {{inPath, "input"}, {styleSource, "style"}};
    if (!maskPath.empty()) inputs.emplace_back(maskPath, "mask");
    if (!backdropPath.empty()) inputs.emplace_back(backdropPath, "backdrop");
    ProtectInputs(outPath, inputs);
    const LoadedStyle style = LoadStyle(styleSource, output.maxPixels);
    // The document's pattern files are known only once it is loaded, so they are checked against
    // OUT here, after ProtectInputs but before anything is drawn.
    for (const std::string& p : style.patternFiles) RefuseHiddenOverwrite(outPath, p, "pattern");
    if (printStyle) PrintStyle(style.style.get());

    const LayerInput layer = ReadLayer(inPath, maskPath, output.maxPixels, PrintNote);
    SetThreads(style.style.get(), threads);
    RenderInput render;
    render.style = style.style.get();
    render.layer = &layer.picture.image;
    render.shape = &layer.shape;
    render.pad = pad;
    // Declared outside the block below because render.backdrop points into it until RenderStyle
    // runs on the last line.
    Picture backdrop;
    Metadata meta = layer.picture.metadata;
    std::string source = DisplayName(inPath, false);
    if (!backdropPath.empty()) {
        backdrop = ReadPicture(backdropPath, output.maxPixels);
        render.backdrop = &backdrop.image;
        // Centred unless placed.
        render.x = at ? at->first : (backdrop.image.width - layer.picture.image.width) / 2;
        // The picture's own size is used, without its pad. A picture 200 wide on a backdrop 800
        // wide gets x = 300; one larger than the backdrop gets a negative offset and is cut on
        // both sides.
        render.y = at ? at->second : (backdrop.image.height - layer.picture.image.height) / 2;
        // The result is the backdrop's picture with the layer on it: its
        // resolution, profile and text describe the result.
        meta = backdrop.metadata;
        source = DisplayName(backdropPath, false);
    }
    // The drawing is done as an argument, so if it throws, WriteOutput is never entered.
    WriteOutput(outPath, RenderStyle(render), std::move(meta), output, source, PrintNote);
}

}  // namespace tessary::cli
