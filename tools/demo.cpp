/*
 * Renders the effects over a built-in sample into a folder and builds an HTML page that shows the
 * results. RunDemo creates the folder, passes one Gallery through the Render functions and then
 * calls Finish, which writes the page. The Gallery carries the shared state: the markup so far,
 * the pictures already written and the number of failures. Sections appear on the page in the
 * order of the calls, since each call appends to the same string. A failed rendering is recorded
 * and the work goes on; RunDemo turns the count into an error after the page is written.
 */
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

#include "bitmap_font.h"
#include "commands.h"
#include "effects.h"
#include "error.h"
#include "names.h"
#include "output_file.h"
#include "picture_io.h"
#include "sample.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

// Works character by character, so the & of an inserted entity is not escaped again. Single quotes
// pass unchanged, which is why attributes built from this text must be in double quotes.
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
    // Markup goes in unescaped; the caller must pass its text parts through Html first.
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
        // The levels are repeated as opaque colour pixels, level 128 becoming 128, 128, 128, 255,
        // because Key works on four-byte pixels. Registered this way, a later colour picture with
        // the same pixels is shown as this file instead of being written again.
        for (std::size_t k = 0; k < Levels.levels.size(); ++k) {
            std::memset(&expanded.pixels[4 * k], Levels.levels[k], 3);
            expanded.pixels[4 * k + 3] = 255;
        }
        written_.emplace(Key(expanded), File);
        Figure(File, Caption, false, "");
    }

    // Counts calls, not pictures: a sheet with three crossed-out cells adds one, and so does a
    // variant whose settings cannot be parsed, though it would have given two pictures.
    void Failure(const std::string& Caption, const std::string& Reason) {
        ++failures_;
        html_ += "<figure class=\"failed\"><figcaption>" + Html(Caption) + ": not rendered: " + Html(Reason) +
                 "</figcaption></figure>\n";
        std::cerr << "tessary: demo: " << Caption << ": " << Reason << "\n";
    }
    int failures() const { return failures_; }

    // Call it last, and once: markup added afterwards would not reach the page. html_ is inserted
    // as it stands, having been escaped piece by piece when it was added.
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
    // The size is part of the key because pictures of different shape can have equal bytes: 2 x 8
    // and 4 x 4 both take 64. The whole pixel data follows, so a match is exact and not a matter
    // of hashes.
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

std::string Failed(const char* EntryPoint, int32_t Status) {
    return std::string(EntryPoint) + " returned " + std::to_string(Status) + " (" + StatusName(Status) + ")";
}

// The sample files are written first, so the names sample-shape.png and sample-opaque.png used in
// the commands below exist, and an effect that changes nothing is shown as the sample it equals.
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
    for (const EffectEntry& e : Effects()) {
        G.Heading(e.name, std::string(e.entryPoint) + ": " + e.summary);
        for (std::size_t v = 0; v < e.demo.size(); ++v) {
            const DemoVariant& variant = e.demo[v];
            std::string settingsText;
            Settings settings;
            // Settings are parsed once per variant, before the backdrops, so a bad argument is
            // reported once and skips both pictures.
            try {
                settings = ParseSettings(e.options, variant.args);
                settingsText = settings.Describe();
            } catch (const std::exception& failure) {
                G.Failure(std::string(e.name) + ", " + variant.label, failure.what());
                continue;
            }
            G.Raw("<p><b>" + Html(variant.label) + "</b></p>\n");
            for (const Backdrop& b : backdrops) {
                const std::string caption = std::string(e.name) + ", " + variant.label + ", " + b.name;
                // The result starts as a copy of the backdrop, which gives it the right size and
                // keeps the source unchanged for the next variant.
                Image result = b.picture;
                const int32_t status = e.render(settings, Layer{b.picture, S.shape}, result);
                if (status != VX_STATUS_OK) {
                    G.Failure(caption, Failed(e.entryPoint, status));
                    continue;
                }
                // The number appears when an effect has several variants, counted from 1: the
                // second variant of drop-shadow gives drop-shadow-2-opaque.png, a lone one
                // drop-shadow-opaque.png.
                std::string file = e.name;
                if (e.demo.size() > 1) file += '-' + std::to_string(v + 1);
                file += std::string("-") + b.name + ".png";
                // With no settings to describe, the opaque command reads "tessary apply
                // sample-opaque.png drop-shadow-opaque.png drop-shadow --mask sample-shape.png".
                // It names this variant's own output file even when Picture shows an earlier,
                // identical one.
                const std::string command = std::string("tessary apply ") + b.file + " " + file + " " + e.name +
                                            (settingsText.empty() ? "" : " ") + settingsText + b.maskOption;
                G.Picture(file, result, caption, b.transparent, command);
            }
        }
    }
}

// A sheet of equal cells on a dark ground, each with its label drawn into
// the image under the cell, on as many lines as the labels have ('\n'
// between them).
struct CellGrid {
    // The row count is rounded up so that a partly filled last row has room. For 23 cells of 96
    // pixels in 6 columns with one label line, rowHeight is 96 + 4 + 12 = 112, there are 28 / 6 =
    // 4 rows, and the image is 6 * 100 + 4 = 604 wide and 4 * 112 + 4 = 452 high. Columns must be
    // above zero.
    CellGrid(int32_t Cell, int32_t Columns, std::size_t Count, int32_t LabelLines = 1)
        : cell(Cell),
          columns(Columns),
          rowHeight(Cell + kGap + LabelLines * kLabelHeight),
          image(Columns * (Cell + kGap) + kGap,
                static_cast<int32_t>((Count + Columns - 1) / Columns) * rowHeight + kGap) {
        Clear(image, 48, 48, 48);
    }

    // Cells fill row by row. With 6 columns of 96-pixel cells, index 7 is column 1 of row 1, at x
    // = 4 + 100 = 104 and y = 4 + 112 = 116. Index must be below the Count given to the
    // constructor, and Label should have no more lines than LabelLines, or it runs into the next
    // row.
    void Place(std::size_t Index, const Image& Picture, const std::string& Label) {
        const int32_t col = static_cast<int32_t>(Index % columns), row = static_cast<int32_t>(Index / columns);
        const int32_t x = kGap + col * (cell + kGap), y = kGap + row * rowHeight;
        Paste(image, Picture, x, y);
        int32_t line = 0;
        // On the last line find gives npos, which min turns into the label's length; start then
        // becomes length + 1 and ends the loop. An empty label makes one pass that draws nothing.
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
    // Must stay declared before image, whose initialiser reads it: members are initialised in
    // order of declaration.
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
    // These values and the opacity of 100 are repeated in the heading as --color '#e08a30'
    // --opacity 100; change them together.
    constexpr uint8_t kBlue = 0x30, kGreen = 0x8a, kRed = 0xe0;
    std::string failures;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        Image cell = plate;
        const int32_t status =
            VX_FillWithColor(plate.pixels.data(), cell.pixels.data(), shape.levels.data(), kCell, kCell,
                             plate.stride(), modes[m].value, 100, kBlue, kGreen, kRed);
        if (status != VX_STATUS_OK) {
            // A failed mode still takes its cell, crossed out, so the others keep their places;
            // the names are gathered for one Failure after the sheet.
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
        // Made at full size before the try, so there is a picture to cross out when BuildCurve
        // throws.
        Image cell(kCell, kCell);
        try {
            const std::vector<uint8_t> curve = BuildCurve(presets[p].value);
            cell = PlotCurve(curve.data(), kCell);
        } catch (const RunError&) {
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
    // The name has 19 characters, at most 19 * 6 = 114 pixels at kGlyphAdvance.
    constexpr int32_t kCell = 120;  // room for "transparent-rainbow" under a cell
    const auto presets = GradientPresetNames();
    const auto styles = GradientStyleNames();
    const Mask shape = MakeInsetShape(kCell, kCell, 6);
    Image plate(kCell, kCell);
    Clear(plate, 200, 200, 200);
    std::string failures;
    // Shared by both sheets below. It returns a picture even on failure, crossed out, and adds the
    // label to failures, which is why the Failure call waits until the second sheet is done.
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

    // One column per style makes the index p * styles.size() + st land on row p, column st: with 4
    // styles, preset 2 and style 1 give index 9, which is row 2, column 1. The 2 reserves both
    // label lines.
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
    // The 3 columns equal the number of variants, which puts each preset on its own row; another
    // variant needs another column.
    CellGrid more(kCell, 3, std::size(shown) * std::size(variants), 2);
    std::size_t k = 0;
    for (int32_t preset : shown)
        for (const Variant& v : variants) {
            // The preset's number serves as an index here, so GradientPresetNames must list the
            // presets in number order from 0.
            const std::string label = std::string(GradientPresetNames()[preset].name) + "\n" + v.label;
            more.Place(k++, cell(VX_GRADIENT_LINEAR, preset, v.reverse, v.smooth, label), label);
        }
    G.Heading("Gradient reversed and smooth",
              "gradient-fill --gradient-style linear as above: the colours in reverse order keep the positions of "
              "the stops, so uneven presets are not mirrored; smooth eases between the stops:");
    G.Picture("gradient-variants.png", more.image, "plain, reversed and smooth gradients", false);
    if (!failures.empty()) G.Failure("gradients " + failures, "VX_FillWithGradient did not return 0; crossed out");
}

}  // namespace

std::string DemoUsage() {
    // The default folder is also set in RunDemo; keep the two the same.
    return "usage: tessary demo [--out DIR]\n\n"
           "Renders every effect over the built-in sample into DIR (default: gallery), with\n"
           "an index.html contact sheet naming each picture and the tessary apply command\n"
           "that makes it from the gallery's own files, and sheets of the blend modes, the\n"
           "contour presets and the gradient presets and styles.\n";
}

// Arguments are handled from left to right: --help ends the command at once with nothing written,
// but an unknown argument before it throws first.
void RunDemo(const std::vector<std::string>& Args) {
    std::string dir = "gallery";
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "--help" || Args[i] == "-h") {
            std::cout << DemoUsage();
            return;
        }
        // The next argument is taken as the folder whatever it looks like, so "--out --help" names
        // a folder called --help. When --out is repeated, the last one counts.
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
    // create_directories reports no error for a folder that already exists, so a second run reuses
    // it and replaces files of the same names.
    if (ec || !std::filesystem::is_directory(dir)) {
        throw RunError("cannot create directory " + dir + (ec ? ": " + ec.message() : ""));
    }
    Gallery gallery(dir);
    // The temporary sample lives until this call returns, long enough for the references
    // RenderEffects keeps to its pictures.
    RenderEffects(gallery, MakeSample());
    RenderBlendGrid(gallery);
    RenderContours(gallery);
    RenderGradientGrids(gallery);
    gallery.Finish();
    const std::string index = (std::filesystem::path(dir) / "index.html").string();
    // Tested after Finish, so the page with the reasons exists when the error points to it. The
    // success line is printed just when nothing failed.
    if (gallery.failures() > 0) {
        throw RunError("demo: " + std::to_string(gallery.failures()) + " pictures not rendered; see " + index);
    }
    std::cout << "wrote " << index << "\n";
}

}  // namespace tessary::cli
