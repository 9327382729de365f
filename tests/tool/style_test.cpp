// Styles on the command line: several effects in one apply, tessary style
// with documents, presets, patterns and backdrops, --print-style, and the
// option conventions taken from the library's table (clamp notes, colours,
// help width, list --json). Results are compared with the styles library
// called directly on the same pixels.
#include <gtest/gtest.h>

#ifdef TESSARY_CLI_PATH

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tessary_style.h"
#include "tool_process.h"

namespace tessary::tooltest {
namespace {

// A picture with a soft-edged shape in a transparent margin, so effects
// that reach outside the shape have room.
RgbaPicture MakeLayer(int32_t Width = 30, int32_t Height = 22) {
    RgbaPicture p{Width, Height, {}};
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // How far the pixel lies inside the rectangle of columns 6 to Width - 7 and rows 5 to
            // Height - 6: 0 on its border, negative outside. At the default size that is columns 6
            // to 23 and rows 5 to 16.
            const int inside = std::min({x - 6, y - 5, Width - 7 - x, Height - 6 - y});
            // The edge is soft over a few pixels: inside = -2 gives -32, clamped to 0; -1 gives
            // 48; 0 gives 128; 1 gives 208; 2 gives 288, clamped to 255.
            const int alpha = std::clamp(128 + 80 * inside, 0, 255);
            // Red grows with x and green falls with y, so a shifted or mirrored result cannot
            // match. In a picture 50 wide, red reaches 256 at x = 36 and the cast wraps it to 0.
            p.rgba.insert(p.rgba.end(), {static_cast<uint8_t>(40 + 6 * x), static_cast<uint8_t>(200 - 5 * y), 90,
                                         static_cast<uint8_t>(alpha)});
        }
    return p;
}

// Lets unique_ptr release a style through the library that made it, also when an ASSERT leaves a
// test early. unique_ptr skips the deleter for a null pointer.
struct StyleDeleter {
    void operator()(VXS_Style* S) const { VXS_FreeStyle(S); }
};
using StylePtr = std::unique_ptr<VXS_Style, StyleDeleter>;

StylePtr Parse(const std::string& Json) {
    // Starts as null, so if the parse fails without storing a style the caller gets an empty
    // StylePtr. EXPECT records the failure but does not return, and the test goes on with whatever
    // is in s.
    VXS_Style* s = nullptr;
    char why[256];
    EXPECT_EQ(VXS_ParseStyle(Json.c_str(), -1, &s, why, sizeof why), VXS_STATUS_OK) << why;
    return StylePtr(s);
}

// What VXS_Render draws for the style on the picture (RGBA in and out);
// Backdrop, when given, at (X, Y).
RgbaPicture Render(const VXS_Style* Style, const RgbaPicture& In, int32_t Pad, const RgbaPicture* Backdrop = nullptr,
                   int32_t X = 0, int32_t Y = 0) {
    // Exchanges red and blue, since the library is given its pixels in the other channel order:
    // {10, 20, 30, 40} becomes {30, 20, 10, 40}. Doing it twice restores the input, so one lambda
    // serves both ways. It takes its vector by value and leaves the caller's picture unchanged.
    auto swap = [](std::vector<uint8_t> v) {
        for (std::size_t k = 0; k < v.size(); k += 4) std::swap(v[k], v[k + 2]);
        return v;
    };
    const std::vector<uint8_t> src = swap(In.rgba);
    RgbaPicture out;
    std::vector<uint8_t> backdrop;
    int32_t ox = 0, oy = 0;
    // With a backdrop the result has the backdrop's size and the pad does not enlarge it. Without
    // one the library works out the padded size; the offsets it also returns are not needed here.
    if (Backdrop) {
        out.width = Backdrop->width;
        out.height = Backdrop->height;
        backdrop = swap(Backdrop->rgba);
    } else {
        EXPECT_EQ(VXS_GetPaddedSize(Style, In.width, In.height, Pad, &out.width, &out.height, &ox, &oy), 0);
    }
    // The size must be final before this line, because VXS_Render writes into the buffer with rows
    // of 4 * out.width bytes and no gap between them. The cast comes first so that the product is
    // computed in size_t.
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    char why[256];
    EXPECT_EQ(VXS_Render(Style, src.data(), In.width, In.height, 4 * In.width, nullptr, Pad, out.rgba.data(),
                         out.width, out.height, 4 * out.width, Backdrop ? backdrop.data() : nullptr,
                         4 * out.width, X, Y, why, sizeof why),
              VXS_STATUS_OK)
        << why;
    // Back to RGBA, the order in which ReadPngRgba returns the tool's pictures.
    out.rgba = swap(out.rgba);
    return out;
}

void ExpectPicture(const std::string& Path, const RgbaPicture& Want) {
    const auto got = ReadPngRgba(Path);
    // ASSERT returns from this helper, not from the test that called it, so a caller's loop goes
    // on to its next case. It also guards the uses of got below.
    ASSERT_TRUE(got.has_value()) << Path;
    EXPECT_EQ(got->width, Want.width);
    EXPECT_EQ(got->height, Want.height);
    // Comparing inside EXPECT_TRUE makes a mismatch print one sentence instead of the contents of
    // two byte vectors.
    EXPECT_TRUE(got->rgba == Want.rgba) << Path << " differs from the library's result";
}

// A command line naming effects one after another builds the style of those
// effects: the same bytes as that document rendered by the library, the
// default order whatever the order given, and listed order on request.
TEST(ToolStyles, EffectsNamedInOneApplyMakeOneStyle) {
    TempDir dir;
    const RgbaPicture layer = MakeLayer();
    WritePng8(dir / "in.png", layer.width, layer.height, 4, layer.rgba);
    // Shared by the first two cases, which wrap it in a document with no order of its own. The
    // command lines leave out the stroke's position, so they match only if the default draws as
    // outside does.
    const std::string effects =
        R"({"effect": "drop-shadow", "distance": 3, "size": 4, "color": "#202040"},
           {"effect": "stroke", "size": 2, "color": "#ffffff", "position": "outside"},
           {"effect": "color-fill", "opacity": 60, "color": "#3366cc", "blend-mode": "multiply"})";
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after IN OUT
        std::string document;
        // Has to agree with the args: --pad 6 goes with 6, --pad auto with VXS_PAD_AUTO. Without
        // --pad, apply adds no margin, hence the 0 in the last two cases.
        int32_t pad;
    };
    // An option belongs to the effect named before it, so --size is 4 for the shadow and 2 for the
    // stroke. The first two cases spell the same values differently: #36c is #3366cc, rgb(32, 32,
    // 64) is #202040, white is 255 in --red, --green and --blue, and blend mode 3 is multiply.
    const Case cases[] = {
        {"as listed in the document",
         {"drop-shadow", "--distance", "3", "--size", "4", "--color", "#202040", "stroke", "--size=2", "--color",
          "white", "color-fill", "--opacity", "60", "--color", "#36c", "--blend-mode", "multiply", "--pad", "6"},
         R"({"tessary-style": 1, "effects": [)" + effects + "]}", 6},
        {"in another order, drawn in the default one",
         {"color-fill", "--opacity", "60", "--color", "#3366cc", "--blend-mode", "3", "stroke", "--size", "2",
          "--red", "255", "--green", "255", "--blue", "255", "drop-shadow", "--distance", "3", "--size", "4",
          "--color", "rgb(32, 32, 64)", "--pad", "auto"},
         R"({"tessary-style": 1, "effects": [)" + effects + "]}", VXS_PAD_AUTO},
        {"listed order", {"stroke", "--size", "2", "--color", "#fff", "drop-shadow", "--order", "listed"},
         R"({"tessary-style": 1, "order": "listed", "effects": [{"effect": "stroke", "size": 2, "color": "#ffffff"},
             {"effect": "drop-shadow"}]})",
         0},
        {"fill opacity", {"stroke", "--size", "3", "--fill-opacity", "0"},
         R"({"tessary-style": 1, "fill-opacity": 0, "effects": [{"effect": "stroke", "size": 3}]})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"apply", dir / "in.png", dir / "out.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = RunTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The StylePtr that Parse returns is a temporary that lives to the end of this statement,
        // so the raw pointer stays valid while Render uses it.
        ExpectPicture(dir / "out.png", Render(Parse(c.document).get(), layer, c.pad));
    }
    // Here the order listed is not the default one (the shadow is cast by
    // the stroke in the default order, drawn under it when listed first).
    for (const char* name : {"default.png", "listed.png"}) {
        std::vector<std::string> args = {"apply", dir / "in.png", dir / name, "drop-shadow", "stroke", "--size", "2"};
        // The two runs differ in nothing but this option, so a difference between their files can
        // come only from the drawing order.
        if (std::string(name) == "listed.png") args.insert(args.end(), {"--order", "listed"});
        ASSERT_EQ(RunTool(args).exitCode, 0);
    }
    EXPECT_TRUE(ReadFile(dir / "default.png") != ReadFile(dir / "listed.png"));
}

// --print-style prints the library's canonical text of the style; alone it
// only prints, and the text is a document tessary style draws the same.
TEST(ToolStyles, PrintStyleGivesTheDocumentOfTheCommandLine) {
    TempDir dir;
    const RgbaPicture layer = MakeLayer();
    WritePng8(dir / "in.png", layer.width, layer.height, 4, layer.rgba);
    // Used for both runs below, so that the text printed alone and the text printed while drawing
    // describe one style.
    const std::vector<std::string> effects = {"drop-shadow", "--size", "10", "stroke", "--size", "2", "--color",
                                              "#ffffff"};
    std::vector<std::string> printOnly = {"apply"};
    printOnly.insert(printOnly.end(), effects.begin(), effects.end());
    printOnly.push_back("--print-style");
    const RunResult printed = RunTool(printOnly);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const StylePtr want = Parse(R"({"tessary-style": 1, "effects": [{"effect": "drop-shadow", "size": 10},
        {"effect": "stroke", "size": 2, "color": "#ffffff"}]})");
    int32_t length = 0;
    // The first call has no buffer and just reports the length, which does not count the closing
    // zero. For a text of 200 bytes the string is made 201 long, filled by the second call, then
    // cut back to 200 so that it compares equal to the tool's output.
    VXS_WriteStyle(want.get(), nullptr, 0, &length);
    std::string canonical(static_cast<std::size_t>(length) + 1, '\0');
    VXS_WriteStyle(want.get(), canonical.data(), length + 1, &length);
    canonical.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(printed.out, canonical);
    // No picture may appear when the style is only printed: the folder still holds the input
    // alone.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.png"});

    // With IN and OUT it prints and draws; the printed document draws the same.
    std::vector<std::string> both = {"apply", dir / "in.png", dir / "applied.png"};
    both.insert(both.end(), effects.begin(), effects.end());
    // The pad is not part of the style, so the printed text is the same with or without it. It is
    // needed for the comparison of the pictures: style pads automatically when --pad is missing,
    // while apply adds nothing.
    both.insert(both.end(), {"--print-style", "--pad", "auto"});
    const RunResult drawn = RunTool(both);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_EQ(drawn.out, canonical);
    WriteFile(dir / "printed.json", drawn.out);
    ASSERT_EQ(RunTool({"style", dir / "in.png", dir / "styled.png", "--style", dir / "printed.json"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "styled.png"), ReadFile(dir / "applied.png"));
}

// tessary style: presets by name, documents with a pattern file beside them
// (read relative to the document, wherever the command runs), the shape
// from --mask, backdrops centred or placed with --at, and the pad.
TEST(ToolStyles, StyleDrawsDocumentsAndPresetsAsTheLibraryDoes) {
    TempDir dir;
    const RgbaPicture layer = MakeLayer(), tile = MakeLayer(5, 4), backdrop = MakeLayer(50, 40);
    WritePng8(dir / "in.png", layer.width, layer.height, 4, layer.rgba);
    WritePng8(dir / "back.png", backdrop.width, backdrop.height, 4, backdrop.rgba);
    std::filesystem::create_directories(dir / "styles/tiles");
    WritePng8(dir / "styles/tiles/tile.png", tile.width, tile.height, 4, tile.rgba);
    const std::string document =
        R"({"tessary-style": 1, "opacity": 70, "effects": [{"effect": "pattern-fill", "pattern": "tiles/tile.png",
            "scale": 200}, {"effect": "stroke", "size": 2, "position": "center"}]})";
    WriteFile(dir / "styles/patterned.json", document);
    // Parsed from a string, the style has no folder in which to look for tiles/tile.png, so the
    // test hands over the tile's pixels itself. The tool has to find the file from the document's
    // own place, styles/.
    const StylePtr patterned = Parse(document);
    {
        // The same exchange of red and blue as in Render, which does it for the layer and the
        // backdrop but not for a pattern. Index 0 is the pattern-fill's place among the document's
        // effects.
        auto swap = tile.rgba;
        for (std::size_t k = 0; k < swap.size(); k += 4) std::swap(swap[k], swap[k + 2]);
        ASSERT_EQ(VXS_SetPattern(patterned.get(), 0, swap.data(), tile.width, tile.height, 4 * tile.width), 0);
    }
    VXS_Style* preset = nullptr;
    ASSERT_EQ(VXS_LoadPreset("sticker", &preset, nullptr, 0), 0);
    // Takes ownership of the loaded preset, which is then freed when the test ends.
    const StylePtr sticker(preset);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Rendered by the library while the array is built, before the tool runs and before the
        // current folder changes.
        RgbaPicture want;
    };
    // Centring uses the picture's own size, not the padded one: (50 - 30) / 2 = 10 and (40 - 22) /
    // 2 = 9. The placed case crosses two edges of the backdrop, starting at x = -4 and ending at
    // row 30 + 22 = 52 of 40, so the overhang must be cut off as the library does it.
    const Case cases[] = {
        {"preset, automatic pad", {"--style", "sticker"}, Render(sticker.get(), layer, VXS_PAD_AUTO)},
        {"preset spelt otherwise, pad 3", {"--style", "Sticker", "--pad", "3"}, Render(sticker.get(), layer, 3)},
        {"preset on 3 threads", {"--style", "sticker", "--threads", "3"}, Render(sticker.get(), layer, VXS_PAD_AUTO)},
        {"document with its pattern", {"--style", dir / "styles/patterned.json"},
         Render(patterned.get(), layer, VXS_PAD_AUTO)},
        {"on a backdrop, centred", {"--style", "sticker", "--backdrop", dir / "back.png"},
         Render(sticker.get(), layer, VXS_PAD_AUTO, &backdrop, 10, 9)},
        {"on a backdrop, placed, one thread", {"--style", dir / "styles/patterned.json", "--backdrop", dir / "back.png",
                                               "--at", "-4,30", "--pad", "0", "--threads", "1"},
         Render(patterned.get(), layer, 0, &backdrop, -4, 30)},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path("/");  // the pattern is found beside the document, not here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"style", dir / "in.png", dir / "out.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = RunTool(args);
        // EXPECT and not ASSERT: returning here would leave the whole process in / for the tests
        // that follow.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        ExpectPicture(dir / "out.png", c.want);
    }
    std::filesystem::current_path(before);

    // --mask gives the shape, as for apply.
    std::vector<uint8_t> grey;
    // Starts at 3 and steps by 4 to visit the alpha bytes. The soft edge turns hard at 100: alpha
    // 48 becomes 0 and 128 becomes 255, which leaves the plain rectangle as the shape.
    for (std::size_t k = 3; k < layer.rgba.size(); k += 4) grey.push_back(layer.rgba[k] > 100 ? 255 : 0);
    WritePng8(dir / "mask.png", layer.width, layer.height, 1, grey);
    ASSERT_EQ(RunTool({"style", dir / "in.png", dir / "masked.png", "--style", "sticker", "--mask", dir / "mask.png"})
                  .exitCode,
              0);
    EXPECT_NE(ReadFile(dir / "masked.png"), ReadFile(dir / "out.png"));
}

// A style that cannot be had is refused in one line naming the place, and
// nothing is written.
TEST(ToolStyles, RefusedStylesNameThePlace) {
    TempDir dir;
    const RgbaPicture layer = MakeLayer();
    WritePng8(dir / "in.png", layer.width, layer.height, 4, layer.rgba);
    WriteFile(dir / "big.json", R"({"tessary-style": 1, "effects": [{"effect": "stroke"}, {"effect": "drop-shadow",
        "size": 300}]})");
    WriteFile(dir / "broken.json", "{\"tessary-style\": 1,\n \"effects\": [}");
    WriteFile(dir / "doc.png", R"({"tessary-style": 1})");  // a document, whatever its name
    WriteFile(dir / "nopattern.json", R"({"tessary-style": 1, "effects": [{"effect": "pattern-fill",
        "pattern": "missing.png"}]})");
    // Taken once the inputs are in place, so that a later difference means a refused run left
    // something behind.
    const std::vector<std::string> before = dir.List();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    // An empty message marks the case where OUT is the style file itself. Its --style path is
    // spelt with ./ while OUT is not, so comparing the two names as text would not be enough to
    // notice.
    const Case cases[] = {
        {"value outside its range", {"--style", dir / "big.json"}, "big.json: effects[1].size: 300 is outside 0..100"},
        {"JSON syntax", {"--style", dir / "broken.json"}, "broken.json: line 2, column"},
        {"pattern file missing", {"--style", dir / "nopattern.json"}, "nopattern.json: effects[0].pattern: cannot read"},
        {"neither file nor preset", {"--style", "glossy"}, "--style glossy: no such file, and not a preset ("},
        {"no style", {}, "style needs --style"},
        {"--at without a backdrop", {"--style", "neon", "--at", "1,2"}, "--at places the picture on a --backdrop"},
        {"--at not a place", {"--style", "neon", "--backdrop", dir / "in.png", "--at", "1;2"}, "--at '1;2': expects X,Y"},
        {"the style file as OUT", {"--style", dir / "./doc.png"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"style", dir / "in.png", c.message.empty() ? dir / "doc.png" : dir / "out.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = RunTool(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.starts_with("tessary: error: ")) << run.err;
        // The first line break must be the last character. Empty text would also pass, because
        // npos equals size() - 1 when the size is 0; the starts_with check above rules that out.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        // Searching for an empty string succeeds in any text, so the empty message is replaced by
        // the words expected for that case.
        EXPECT_NE(run.err.find(c.message.empty() ? "is the style file" : c.message), std::string::npos) << run.err;
        EXPECT_EQ(dir.List(), before);
    }
}

// Numbers beyond an option's range are brought into it with a note naming
// the option and the value used; the result is that of the value used.
TEST(ToolStyles, ValuesBeyondTheRangeAreClampedWithANote) {
    TempDir dir;
    const RgbaPicture layer = MakeLayer();
    WritePng8(dir / "in.png", layer.width, layer.height, 4, layer.rgba);
    struct Case {
        std::vector<std::string> given, used;
        std::string note;
    };
    // A document with a size out of range is refused, but the same slip on the command line is
    // corrected and the run succeeds. The distance of 23 digits does not fit a 64-bit integer, and
    // still has to end at the upper limit.
    const Case cases[] = {
        {{"stroke", "--size", "500"}, {"stroke", "--size", "250"}, "note: --size 500 is above 250; 250 used"},
        {{"color-fill", "--opacity=-5"}, {"color-fill", "--opacity", "0"}, "note: --opacity -5 is below 0; 0 used"},
        {{"gloss", "--angle", "400.5"}, {"gloss", "--angle", "360"}, "note: --angle 400.5 is above 360; 360 used"},
        {{"drop-shadow", "--distance", "99999999999999999999999"}, {"drop-shadow", "--distance", "250"},
         "is above 250; 250 used"},
        {{"stroke", "--fill-opacity", "140"}, {"stroke", "--fill-opacity", "100"},
         "note: --fill-opacity 140 is above 100; 100 used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given[1]);
        std::vector<std::string> given = {"apply", dir / "in.png", dir / "given.png"}, used = {"apply", dir / "in.png",
                                                                                                dir / "used.png"};
        given.insert(given.end(), c.given.begin(), c.given.end());
        used.insert(used.end(), c.used.begin(), c.used.end());
        const RunResult run = RunTool(given);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
        ASSERT_EQ(RunTool(used).exitCode, 0);
        EXPECT_EQ(ReadFile(dir / "given.png"), ReadFile(dir / "used.png"));
    }
}

// Every colour syntax gives the same colour; the ones refused say why; a
// translucent background is accepted where a picture keeps alpha.
TEST(ToolStyles, ColoursAsDesignersWriteThem) {
    TempDir dir;
    const RgbaPicture layer = MakeLayer();
    WritePng8(dir / "in.png", layer.width, layer.height, 4, layer.rgba);
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "want.png", "color-fill", "--color", "#ff8800"}).exitCode, 0);
    // #f80 doubles its digits to ff, 88 and 00, and 136 is 0x88, so these four are the same orange
    // as the reference.
    for (const char* color : {"#f80", "#FF8800", "rgb(255, 136, 0)", "rgb(255,136,0)"}) {
        SCOPED_TRACE(color);
        ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "got.png", "color-fill", "--color", color}).exitCode, 0);
        EXPECT_EQ(ReadFile(dir / "got.png"), ReadFile(dir / "want.png"));
    }
    // The named colour is #ff8c00, with green 140 where the reference above has 136, so it needs a
    // reference of its own.
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "named.png", "color-fill", "--color", "DarkOrange"}).exitCode, 0);
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "hex.png", "color-fill", "--color", "#ff8c00"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "named.png"), ReadFile(dir / "hex.png"));
    // Wrong number of digits, too few parts, a part above 255, an unknown name, and two colours
    // that carry alpha. The 300 is refused and not clamped, unlike a number given to an option
    // directly.
    for (const char* bad : {"#12345", "rgb(1, 2)", "rgb(1, 2, 300)", "nosuchcolour", "#ff880080", "transparent"}) {
        SCOPED_TRACE(bad);
        const RunResult run = RunTool({"apply", dir / "in.png", dir / "bad.png", "color-fill", "--color", bad});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(std::string("--color ")), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
    }
    // Half-transparent black under a transparent pixel: alpha 128, black.
    const RunResult translucent =
        RunTool({"apply", dir / "in.png", dir / "grounded.png", "color-fill", "--opacity", "0", "--background", "#00000080"});
    ASSERT_EQ(translucent.exitCode, 0) << translucent.err;
    const auto grounded = ReadPngRgba(dir / "grounded.png");
    ASSERT_TRUE(grounded.has_value());
    // The corner pixel lies 6 columns outside the shape and has alpha 0, so what remains is the
    // background alone: 0x80 is 128. The pixel's own red, green and blue must not show through.
    EXPECT_EQ(std::vector<uint8_t>(grounded->rgba.begin(), grounded->rgba.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, 128}));
}

// Help is wrapped to COLUMNS; list --json is the library's own table, and
// list names every preset.
TEST(ToolStyles, HelpWidthAndTheLibrarysTable) {
    for (const char* columns : {"50", "120"}) {
        SCOPED_TRACE(columns);
        // Set in the test's own environment, which the tool inherits when it is started, and
        // removed again below so that later runs do not see it.
        setenv("COLUMNS", columns, 1);
        std::size_t widest = 0;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"apply", "bevel", "--help"}, {"list"}, {"batch", "--help"}}) {
            std::istringstream lines(RunTool(args).out);
            // Usage lines and lines indented by seven spaces or more are left out of the
            // measurement; the limit is checked on the rest.
            for (std::string line; std::getline(lines, line);)
                if (!line.starts_with("usage:") && !line.starts_with("       ")) widest = std::max(widest, line.size());
        }
        unsetenv("COLUMNS");
        // The upper bound shows that text is wrapped at 50. The lower one shows that a wide
        // setting is used, since a fixed width of 80 would fail it.
        if (std::string(columns) == "50") EXPECT_LE(widest, 50u);
        else EXPECT_GT(widest, 80u);
    }
    const RunResult json = RunTool({"list", "--json"});
    ASSERT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.out, VXS_DescribeEffects());
    const RunResult list = RunTool({"list"});
    // The library ends its list of presets with a null name, so a preset added there is checked
    // here without a change to the test.
    for (int32_t k = 0; VXS_PresetName(k); ++k) {
        // The line break, two spaces and closing space tie the name to the start of a row, so a
        // longer name or a mention inside a description does not count.
        EXPECT_NE(list.out.find(std::string("\n  ") + VXS_PresetName(k) + " "), std::string::npos) << VXS_PresetName(k);
    }
}

}  // namespace
}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
