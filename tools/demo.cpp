#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "bitmap_font.h"
#include "commands.h"
#include "effects.h"
#include "error.h"
#include "names.h"
#include "output_file.h"
#include "picture_io.h"
#include "sample.h"
#include "style_render.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

std::string Html(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The contact sheet, written as the gallery is rendered. A picture that
// could not be rendered is named with its reason and no file.
class Gallery {
public:
    explicit Gallery(std::string Dir) : dir_(std::move(Dir)) {}

    void Heading(const std::string& Title, const std::string& Note) {
        html_ += "<h2>" + Html(Title) + "</h2>\n<p>" + Html(Note) + "</p>\n";
    }
    void Text(const std::string& Line) { html_ += "<p>" + Html(Line) + "</p>\n"; }
    void Raw(const std::string& Markup) { html_ += Markup; }

    // Writes Picture as File and shows it with Caption (and Command, the
    // tool's command line that makes it, when given). A picture identical to
    // one already written is not written again: the figure shows the earlier
    // file. Returns the file the figure shows.
    std::string Picture(const std::string& File, const Image& Pic, const std::string& Caption, bool Transparent,
                        const std::string& Command = "") {
        std::string shown = File;
        std::string caption = Caption;
        const std::string key = Key(Pic);
        if (const auto earlier = written_.find(key); earlier != written_.end()) {
            shown = earlier->second;
            caption += ": the same picture as " + shown;
        } else {
            WritePicture((std::filesystem::path(dir_) / File).string(), Pic);
            written_.emplace(key, File);
        }
        Figure(shown, caption, Transparent, Command);
        return shown;
    }

    // Writes a mask as an 8-bit grey PNG and shows it.
    void GreyPicture(const std::string& File, const Mask& Levels, const std::string& Caption) {
        WriteGreyPng((std::filesystem::path(dir_) / File).string(), Levels);
        Image expanded(Levels.width, Levels.height);
        for (std::size_t k = 0; k < Levels.levels.size(); ++k) {
            std::memset(&expanded.pixels[4 * k], Levels.levels[k], 3);
            expanded.pixels[4 * k + 3] = 255;
        }
        written_.emplace(Key(expanded), File);
        Figure(File, Caption, false, "");
    }

    void Failure(const std::string& Caption, const std::string& Reason) {
        ++failures_;
        html_ += "<figure class=\"failed\"><figcaption>" + Html(Caption) + ": not rendered: " + Html(Reason) +
                 "</figcaption></figure>\n";
        std::cerr << "tessary: demo: " << Caption << ": " << Reason << "\n";
    }
    int failures() const { return failures_; }

    void Finish() {
        const std::string page =
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tessary effects gallery</title>\n"
            "<style>body{font-family:sans-serif;margin:2em;max-width:70em}figure{display:inline-block;margin:0 "
            "1em 1em 0;vertical-align:top}code{background:#eee;padding:0 .3em}table{border-collapse:collapse}"
            "td{padding:.2em .6em;font-size:90%}figcaption code{font-size:80%}"
            ".plain{border:1px solid #666;background:#333}.checker{background:repeating-conic-gradient(#ccc 0 25%,#fff 0 "
            "50%) 0 0/16px 16px}.failed figcaption{color:#b00}</style></head><body>\n"
            "<h1>Tessary effects gallery</h1>\n"
            "<p>Every effect over the built-in sample: a rounded rectangle and a star with hard anti-aliased "
            "edges and a ring with a soft edge, on a coloured opaque picture and alone on a transparent one. "
            "Each caption gives the command that makes the picture from the gallery's own files, run in this "
            "folder (the opaque picture takes its shape from <code>sample-shape.png</code>, the transparent one "
            "from its alpha channel); any setting not named has its default "
            "(<code>tessary apply EFFECT --help</code>).</p>\n" +
            html_ + "</body></html>\n";
        WriteTextFile((std::filesystem::path(dir_) / "index.html").string(), page);
    }

private:
    static std::string Key(const Image& Pic) {
        return std::to_string(Pic.width) + "x" + std::to_string(Pic.height) + ":" +
               std::string(Pic.pixels.begin(), Pic.pixels.end());
    }
    void Figure(const std::string& File, const std::string& Caption, bool Transparent, const std::string& Command) {
        html_ += "<figure><img src=\"" + Html(File) + "\" class=\"" + (Transparent ? "checker" : "plain") +
                 "\" alt=\"" + Html(Caption) + "\"><figcaption>" + Html(Caption) +
                 (Command.empty() ? "" : "<br><code>" + Html(Command) + "</code>") + "</figcaption></figure>\n";
    }

    std::string dir_;
    std::string html_;
    std::map<std::string, std::string> written_;  // picture bytes -> the file holding them
    int failures_ = 0;
};

// One gallery picture of an effect: a caption and the options that differ
// from the defaults.
struct DemoVariant {
    const char* label;
    std::vector<std::string> args;
};

// The settings the gallery shows each effect with; an effect of the
// library's table that is not named here is shown at its defaults.
const std::map<std::string, std::vector<DemoVariant>, std::less<>>& Variants() {
    static const std::map<std::string, std::vector<DemoVariant>, std::less<>> variants = {
        {"color-fill", {{"multiply, 80%", {"--blend-mode", "multiply", "--opacity", "80", "--color", "#e07020"}}}},
        {"drop-shadow",
         {{"soft", {"--distance", "8", "--size", "10"}},
          {"hard, spread", {"--distance", "6", "--spread", "60", "--size", "6", "--color", "#203080"}}}},
        {"inner-shadow", {{"soft", {"--distance", "6", "--size", "9"}}}},
        {"gloss", {{"satin", {"--opacity", "60", "--color", "#201040"}}}},
        {"stroke",
         {{"outside", {"--size", "4", "--color", "#ffd040"}},
          {"inside, soft", {"--size", "5", "--position", "inside", "--soften", "2", "--color", "#fff4b0"}},
          {"center", {"--size", "3", "--position", "center", "--color", "#101010"}}}},
        {"gradient-fill",
         {{"linear", {"--preset", "blue-red-yellow"}},
          {"radial, reversed", {"--gradient-style", "radial", "--preset", "violet-orange", "--reverse", "yes"}},
          {"angle", {"--gradient-style", "angle", "--preset", "transparent-rainbow", "--angle", "30"}},
          {"reflected, smooth",
           {"--gradient-style", "reflected", "--preset", "red-green", "--smooth", "yes", "--scale", "60"}}}},
        {"pattern-fill",
         {{"tiles at 100%", {}}, {"tiles at 250%, multiply 80%", {"--scale", "250", "--blend-mode", "multiply", "--opacity", "80"}}}},
        {"bevel",
         {{"size 3", {"--size", "3"}},
          {"size 8", {"--size", "8"}},
          {"size 16", {"--size", "16"}},
          {"size 8, light from the lower left", {"--size", "8", "--angle", "225"}},
          {"size 8, altitude 60", {"--size", "8", "--altitude", "60"}},
          {"size 8, soften 4", {"--size", "8", "--soften", "4"}}}},
        {"alpha-channel", {{"shape mask", {}}}},
    };
    return variants;
}

void RenderEffects(Gallery& G, const Sample& S) {
    G.Heading("Sample", "the shape mask and the two pictures every effect below is applied to");
    G.GreyPicture("sample-shape.png", S.shape, "shape mask");
    G.Picture("sample-opaque.png", S.opaque, "opaque picture", false);
    G.Picture("sample-transparent.png", S.transparent, "transparent picture", true);

    struct Backdrop {
        const char* name;
        const Image& picture;
        bool transparent;
        const char* file;
        const char* maskOption;  // how the command line gives the tool the shape
    };
    const Backdrop backdrops[] = {{"opaque", S.opaque, false, "sample-opaque.png", " --mask sample-shape.png"},
                                  {"transparent", S.transparent, true, "sample-transparent.png", ""}};
    const std::vector<DemoVariant> defaults = {{"defaults", {}}};
    for (const EffectInfo& e : Library().effects) {
        G.Heading(e.name, e.function + ": " + e.meaning);
        const auto found = Variants().find(e.name);
        const std::vector<DemoVariant>& variants = found != Variants().end() ? found->second : defaults;
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const DemoVariant& variant = variants[v];
            std::string settingsText;
            Settings settings;
            try {
                settings = ParseEffectSettings(e, variant.args);
                if (!e.toolOnly) {
                    StyleHandle style;
                    settings.AddTo(style.get());
                    settingsText = DescribeEffect(style.get(), 0, e);
                }
            } catch (const std::exception& failure) {
                G.Failure(e.name + ", " + variant.label, failure.what());
                continue;
            }
            G.Raw("<p><b>" + Html(variant.label) + "</b></p>\n");
            for (const Backdrop& b : backdrops) {
                const std::string caption = e.name + ", " + variant.label + ", " + b.name;
                Image result;
                try {
                    RenderEffect(settings, Layer{b.picture, S.shape}, result);
                } catch (const std::exception& failure) {
                    G.Failure(caption, failure.what());
                    continue;
                }
                std::string file = e.name;
                if (variants.size() > 1) file += '-' + std::to_string(v + 1);
                file += std::string("-") + b.name + ".png";
                const std::string command = std::string("tessary apply ") + b.file + " " + file + " " + e.name +
                                            (settingsText.empty() ? "" : " ") + settingsText + b.maskOption;
                G.Picture(file, result, caption, b.transparent, command);
            }
        }
    }
}

// The contour table of a preset. The library reports nothing when it
// writes no table, so the table is filled over two different patterns and
// must come out the same from both.
std::optional<std::vector<uint8_t>> CurveTable(int32_t Preset) {
    std::vector<uint8_t> first(256), second(256);
    for (int k = 0; k < 256; ++k) {
        first[k] = static_cast<uint8_t>(k);
        second[k] = static_cast<uint8_t>(~k);
    }
    VX_GetCurveTable(Preset, first.data());
    VX_GetCurveTable(Preset, second.data());
    if (first != second) return std::nullopt;
    return first;
}

// A sheet of equal cells on a dark ground, each with its label drawn into
// the image under the cell, on as many lines as the labels have ('\n'
// between them).
struct CellGrid {
    CellGrid(int32_t Cell, int32_t Columns, std::size_t Count, int32_t LabelLines = 1)
        : cell(Cell),
          columns(Columns),
          rowHeight(Cell + kGap + LabelLines * kLabelHeight),
          image(Columns * (Cell + kGap) + kGap,
                static_cast<int32_t>((Count + Columns - 1) / Columns) * rowHeight + kGap) {
        Clear(image, 48, 48, 48);
    }

    void Place(std::size_t Index, const Image& Picture, const std::string& Label) {
        const int32_t col = static_cast<int32_t>(Index % columns), row = static_cast<int32_t>(Index / columns);
        const int32_t x = kGap + col * (cell + kGap), y = kGap + row * rowHeight;
        Paste(image, Picture, x, y);
        int32_t line = 0;
        for (std::size_t start = 0; start <= Label.size(); ++line) {
            const std::size_t end = std::min(Label.find('\n', start), Label.size());
            // "11 lighter-color"; just the name when the number does not fit too.
            std::string text = Label.substr(start, end - start);
            if (TextWidth(text) > cell && text.find(' ') != std::string::npos) text = text.substr(text.find(' ') + 1);
            DrawText(image, x + (cell - TextWidth(text)) / 2, y + cell + 3 + line * kLabelHeight, text, 232, 232, 232);
            start = end + 1;
        }
    }

    static constexpr int32_t kGap = 4;
    static constexpr int32_t kLabelHeight = kGlyphHeight + 5;
    int32_t cell, columns;
    int32_t rowHeight;
    Image image;
};

// The 23 blend modes as one grid: the same colour filled through the same
// shape over a colour ramp, one cell per mode in number order.
void RenderBlendGrid(Gallery& G) {
    constexpr int32_t kCell = 96;
    const auto modes = BlendModeNames();
    CellGrid grid(kCell, 6, modes.size());
    const Image plate = MakeRampPlate(kCell, kCell);
    const Mask shape = MakeInsetShape(kCell, kCell, 14);
    constexpr uint8_t kBlue = 0x30, kGreen = 0x8a, kRed = 0xe0;
    std::string failures;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        Image cell = plate;
        const int32_t status =
            VX_FillWithColor(plate.pixels.data(), cell.pixels.data(), shape.levels.data(), kCell, kCell,
                             plate.stride(), modes[m].value, 100, kBlue, kGreen, kRed);
        if (status != VX_STATUS_OK) {
            CrossOut(cell);
            failures += std::string(failures.empty() ? "" : ", ") + modes[m].name;
        }
        grid.Place(m, cell, std::to_string(modes[m].value) + " " + modes[m].name);
    }
    G.Heading("Blend modes",
              "color-fill --color '#e08a30' --opacity 100 over a colour ramp, through a rounded rectangle; "
              "each cell is named under it:");
    G.Picture("blend-modes.png", grid.image, "the 23 blend modes", false);
    if (!failures.empty()) G.Failure("blend modes " + failures, "VX_FillWithColor did not return 0; crossed out");
}

// The 8 contour presets plotted: input level across, output level up.
void RenderContours(Gallery& G) {
    constexpr int32_t kCell = 136;
    const auto presets = ContourNames();
    CellGrid grid(kCell, 4, presets.size());
    std::string failures;
    for (std::size_t p = 0; p < presets.size(); ++p) {
        Image cell(kCell, kCell);
        if (const auto curve = CurveTable(presets[p].value)) {
            cell = PlotCurve(curve->data(), kCell);
        } else {
            CrossOut(cell);
            failures += std::string(failures.empty() ? "" : ", ") + presets[p].name;
        }
        grid.Place(p, cell, std::to_string(presets[p].value) + " " + presets[p].name);
    }
    G.Heading("Contours", "the tables of VX_GetCurveTable (--contour NAME), input across, output up; each named under it:");
    G.Picture("contours.png", grid.image, "the 8 contour presets", false);
    if (!failures.empty()) G.Failure("contours " + failures, "VX_GetCurveTable wrote no table; crossed out");
}

// The gradient fill: the 7 presets in the 4 styles as one grid, then a
// reversed and a smooth variant beside the plain one. Each cell fills a
// rounded rectangle over a light grey plate, so the presets that fade to
// transparent show the plate through.
void RenderGradientGrids(Gallery& G) {
    constexpr int32_t kCell = 120;  // room for "transparent-rainbow" under a cell
    const auto presets = GradientPresetNames();
    // The styles the gradient fill function itself draws (the style's own
    // layouts, diamond among them, have their sheet with the painted effects).
    auto styles = GradientStyleNames();
    if (styles.size() > 4) styles = styles.first(4);
    const Mask shape = MakeInsetShape(kCell, kCell, 6);
    Image plate(kCell, kCell);
    Clear(plate, 200, 200, 200);
    std::string failures;
    auto cell = [&](int32_t Style, int32_t Preset, int32_t Reverse, int32_t Smooth, const std::string& Label) {
        Image result = plate;
        const int32_t status = VX_FillWithGradient(plate.pixels.data(), result.pixels.data(), shape.levels.data(),
                                                   kCell, kCell, plate.stride(), VX_BLEND_NORMAL, 100, 30.0f, 100,
                                                   Reverse, 0, Smooth, Style, Preset);
        if (status != VX_STATUS_OK) {
            CrossOut(result);
            failures += (failures.empty() ? "" : ", ") + Label;
        }
        return result;
    };

    CellGrid grid(kCell, static_cast<int32_t>(styles.size()), presets.size() * styles.size(), 2);
    for (std::size_t p = 0; p < presets.size(); ++p)
        for (std::size_t st = 0; st < styles.size(); ++st) {
            const std::string label = std::string(presets[p].name) + "\n" + styles[st].name;
            grid.Place(p * styles.size() + st, cell(styles[st].value, presets[p].value, 0, 0, label), label);
        }
    G.Heading("Gradient presets and styles",
              "gradient-fill --angle 30 --scale 100 over a light grey plate, through a rounded rectangle; one row "
              "per --preset, one column per --gradient-style; each cell is named under it:");
    G.Picture("gradient-presets.png", grid.image, "the 7 gradient presets in the 4 styles", false);

    struct Variant {
        const char* label;
        int32_t reverse, smooth;
    };
    const Variant variants[] = {{"plain", 0, 0}, {"--reverse yes", 1, 0}, {"--smooth yes", 0, 1}};
    const int32_t shown[] = {VX_GRADIENT_PRESET_BLUE_RED_YELLOW, VX_GRADIENT_PRESET_TRANSPARENT_RAINBOW};
    CellGrid more(kCell, 3, std::size(shown) * std::size(variants), 2);
    std::size_t k = 0;
    for (int32_t preset : shown)
        for (const Variant& v : variants) {
            const std::string label = std::string(GradientPresetNames()[preset].name) + "\n" + v.label;
            more.Place(k++, cell(VX_GRADIENT_LINEAR, preset, v.reverse, v.smooth, label), label);
        }
    G.Heading("Gradient reversed and smooth",
              "gradient-fill --gradient-style linear as above: the colours in reverse order keep the positions of "
              "the stops, so uneven presets are not mirrored; smooth eases between the stops:");
    G.Picture("gradient-variants.png", more.image, "plain, reversed and smooth gradients", false);
    if (!failures.empty()) G.Failure("gradients " + failures, "VX_FillWithGradient did not return 0; crossed out");
}

// ---- styles on a word ----

// A word drawn with the built-in font, Scale pixels a font pixel, with
// rounded outer corners and anti-aliased edges, in a warm vertical ramp on
// transparency, with Margin pixels round it: the kind of layer styles are
// put on.
Image MakeWord(std::string_view Text, int32_t Scale, int32_t Margin) {
    Image small(TextWidth(Text), kGlyphHeight);
    DrawText(small, 0, 0, Text, 255, 255, 255);
    auto set = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < small.width && y < small.height && small.at(x, y)[3] == 255;
    };
    const double radius = Scale * 0.4;
    Image word(small.width * Scale + 2 * Margin, small.height * Scale + 2 * Margin);
    for (int32_t y = 0; y < word.height; ++y) {
        for (int32_t x = 0; x < word.width; ++x) {
            const int32_t gx = x - Margin, gy = y - Margin;
            if (gx < 0 || gy < 0) continue;
            const int32_t cx = gx / Scale, cy = gy / Scale;
            if (!set(cx, cy)) continue;
            // A corner of the cell where both neighbours beside it and the one
            // across the corner are empty is an outer corner of the letter:
            // rounded. (Cells meeting at a corner stay joined there.)
            const double u = gx % Scale + 0.5, v = gy % Scale + 0.5;
            const int32_t sx = u < Scale / 2.0 ? -1 : 1, sy = v < Scale / 2.0 ? -1 : 1;
            double a = 1;
            if (!set(cx + sx, cy) && !set(cx, cy + sy) && !set(cx + sx, cy + sy)) {
                const double ox = sx < 0 ? radius : Scale - radius, oy = sy < 0 ? radius : Scale - radius;
                const bool beyond = (sx < 0 ? u < ox : u > ox) && (sy < 0 ? v < oy : v > oy);
                if (beyond) a = std::clamp(radius + 0.5 - std::hypot(u - ox, v - oy), 0.0, 1.0);
            }
            const double t = static_cast<double>(y) / word.height;
            uint8_t* p = word.at(x, y);
            p[0] = static_cast<uint8_t>(40 + 40 * t);
            p[1] = static_cast<uint8_t>(170 - 90 * t);
            p[2] = static_cast<uint8_t>(250 - 40 * t);
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    return word;
}

// Pictures of different sizes in rows of Columns, each over a light plate
// and centred in its cell, its name drawn under it.
Image Sheet(const std::vector<std::pair<Image, std::string>>& Cells, int32_t Columns) {
    constexpr int32_t kGap = 6, kLabel = kGlyphHeight * 2 + 8;
    int32_t cw = 0, ch = 0;
    for (const auto& [picture, label] : Cells) {
        cw = std::max({cw, picture.width, 2 * TextWidth(label)});
        ch = std::max(ch, picture.height);
    }
    const int32_t rows = static_cast<int32_t>((Cells.size() + Columns - 1) / Columns);
    Image sheet(Columns * (cw + kGap) + kGap, rows * (ch + kLabel + kGap) + kGap);
    Clear(sheet, 48, 48, 48);
    for (std::size_t k = 0; k < Cells.size(); ++k) {
        const auto& [picture, label] = Cells[k];
        const int32_t x = kGap + static_cast<int32_t>(k % Columns) * (cw + kGap);
        const int32_t y = kGap + static_cast<int32_t>(k / Columns) * (ch + kLabel + kGap);
        Image plate(cw, ch);
        Clear(plate, 224, 232, 236);
        const Image laid = OverBackground(picture, 224, 232, 236);
        Paste(plate, laid, (cw - picture.width) / 2, (ch - picture.height) / 2);
        Paste(sheet, plate, x, y);
        // The name at twice the font's size.
        Image text(TextWidth(label), kGlyphHeight);
        DrawText(text, 0, 0, label, 232, 232, 232);
        for (int32_t ty = 0; ty < 2 * kGlyphHeight; ++ty)
            for (int32_t tx = 0; tx < 2 * text.width; ++tx) {
                const uint8_t* q = text.at(tx / 2, ty / 2);
                if (q[3] == 0) continue;
                uint8_t* d = sheet.at(x + (cw - 2 * text.width) / 2 + tx, y + ch + 4 + ty);
                std::memcpy(d, q, 4);
            }
    }
    return sheet;
}

// A style on the word at the automatic pad; throws with the library's message.
Image StyleOnWord(const VXS_Style* Style, const Image& Word) {
    RenderInput input;
    input.style = Style;
    input.layer = &Word;
    input.pad = VXS_PAD_AUTO;
    return RenderStyle(input);
}

// The presets, each on the word with the command that makes it: a sheet of
// all of them, then each picture on its own. New presets appear as the
// library gains them.
void RenderPresets(Gallery& G) {
    const Image word = MakeWord("Tessary", 8, 6);
    G.Heading("Styles: the presets",
              "each preset of the styles library (tessary list) on a word drawn with the tool's built-in font, at "
              "the automatic pad (the picture grows by exactly what the effects reach); the sheet lays each over a "
              "light plate, the pictures below keep their transparency:");
    G.Picture("word.png", word, "the word every style below is drawn on", true);
    std::vector<std::pair<Image, std::string>> cells;
    std::vector<std::pair<std::string, Image>> pictures;
    for (const std::string& name : Library().presets) {
        VXS_Style* loaded = nullptr;
        char why[512];
        if (VXS_LoadPreset(name.c_str(), &loaded, why, sizeof why) != VXS_STATUS_OK) {
            G.Failure("preset " + name, why);
            continue;
        }
        const StyleHandle style(loaded);
        try {
            Image result = StyleOnWord(style.get(), word);
            cells.emplace_back(result, name);
            pictures.emplace_back(name, std::move(result));
        } catch (const std::exception& e) {
            G.Failure("preset " + name, e.what());
        }
    }
    if (!cells.empty()) G.Picture("presets.png", Sheet(cells, 2), "the presets on a word", false);
    for (const auto& [name, picture] : pictures)
        G.Picture("preset-" + name + ".png", picture, "preset " + name, true,
                  "tessary style word.png preset-" + name + ".png --style " + name);
}

// The variations of an effect's named options on the word, one cell per
// name, for the effects whose look lies in them: the glows (edge and
// centre, each contour, a gradient glow) and the stroke's fills. Driven by
// the library's table: an effect or option it does not have yet is left
// out, and appears here once it does.
void RenderVariations(Gallery& G) {
    struct Varied {
        const char* effect;
        const char* title;
        std::vector<const char*> options;  // named options to vary; empty: every one with up to 8 names
        std::vector<std::string> base;     // settings every cell shares
    };
    const Varied sheets[] = {
        {"outer-glow", "Outer glow", {}, {"--size", "14", "--opacity", "90"}},
        {"inner-glow", "Inner glow", {}, {"--size", "10", "--opacity", "90"}},
        {"stroke", "Stroke fills", {"fill-type"}, {"--size", "6"}},
    };
    const Image word = MakeWord("Glow", 10, 4);
    bool wordShown = false;
    for (const Varied& sheet : sheets) {
        const EffectInfo* effect = Library().Find(sheet.effect);
        if (!effect) continue;
        std::vector<std::pair<Image, std::string>> cells;
        std::vector<std::string> commands;
        auto cell = [&](std::vector<std::string> args, const std::string& label) {
            std::vector<std::string> all = sheet.base;
            all.insert(all.end(), args.begin(), args.end());
            try {
                const Settings settings = ParseEffectSettings(*effect, all, [](const std::string&) {});
                StyleHandle style;
                settings.AddTo(style.get());
                cells.emplace_back(StyleOnWord(style.get(), word), label);
                std::string command = "tessary apply glow-word.png OUT.png " + effect->name + " --pad auto";
                for (const std::string& a : all) command += " " + ShellWord(a);
                commands.push_back(label + ": " + command);
            } catch (const std::exception&) {
                // A combination the library refuses is left out of the sheet.
            }
        };
        for (const OptionInfo& o : effect->options) {
            const bool wanted = sheet.options.empty()
                                    ? o.kind == ValueKind::Named && o.names.size() <= 8 && o.kindName != "blend-mode"
                                    : std::find(sheet.options.begin(), sheet.options.end(), o.name) != sheet.options.end();
            if (!wanted || o.kind != ValueKind::Named) continue;
            for (const NameEntry& n : o.names) cell({"--" + o.name, n.name}, o.name + " " + n.name);
        }
        // A glow painted with a gradient: every option that can name one set to one.
        if (std::string(sheet.effect).ends_with("glow")) {
            std::vector<std::string> gradient;
            for (const OptionInfo& o : effect->options) {
                bool names = false;
                for (const NameEntry& n : o.names) names = names || n.name == "gradient";
                if (names) gradient.insert(gradient.end(), {"--" + o.name, "gradient"});
                if (o.kind == ValueKind::Text && o.name.find("gradient") != std::string::npos)
                    gradient.insert(gradient.end(), {"--" + o.name, "violet-orange"});
            }
            if (!gradient.empty()) cell(gradient, "gradient");
        }
        if (cells.empty()) continue;
        if (!wordShown) {
            G.Heading("Styles: glows and stroke fills", "the word these sheets are drawn on:");
            G.Picture("glow-word.png", word, "the word of the sheets below", true);
            wordShown = true;
        }
        const std::string file = effect->name + "-variations.png";
        G.Heading(sheet.title, effect->function + ": " + effect->meaning + "; each cell one setting, the others at "
                                                                           "their defaults but for " +
                                   [&] {
                                       std::string b;
                                       for (const std::string& a : sheet.base) b += (b.empty() ? "" : " ") + a;
                                       return b;
                                   }());
        G.Picture(file, Sheet(cells, 4), sheet.title, false);
        for (const std::string& c : commands) G.Text(c);
    }
}

}  // namespace

std::string DemoUsage() {
    return "usage: tessary demo [--out DIR]\n\n"
           "Renders every effect over the built-in sample into DIR (default: gallery), with\n"
           "an index.html contact sheet naming each picture and the tessary apply command\n"
           "that makes it from the gallery's own files, and sheets of the blend modes, the\n"
           "contour presets and the gradient presets and styles, and the style presets on\n"
           "a word with the tessary style command of each.\n";
}

void RunDemo(const std::vector<std::string>& Args) {
    std::string dir = "gallery";
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--help" || Args[i] == "-h") {
            std::cout << DemoUsage();
            return;
        }
        if (Args[i] == "--out" && i + 1 < Args.size()) {
            dir = Args[++i];
        } else if (Args[i] == "--out") {
            throw UsageError("option --out needs a value");
        } else {
            throw UsageError("unknown demo argument '" + Args[i] + "'; demo takes [--out DIR]");
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        throw RunError("cannot create directory " + dir + (ec ? ": " + ec.message() : ""));
    }
    Gallery gallery(dir);
    RenderEffects(gallery, MakeSample());
    RenderBlendGrid(gallery);
    RenderContours(gallery);
    RenderGradientGrids(gallery);
    RenderPresets(gallery);
    RenderVariations(gallery);
    gallery.Finish();
    const std::string index = (std::filesystem::path(dir) / "index.html").string();
    if (gallery.failures() > 0) {
        throw RunError("demo: " + std::to_string(gallery.failures()) + " pictures not rendered; see " + index);
    }
    std::cout << "wrote " << index << "\n";
}

}  // namespace tessary::cli
