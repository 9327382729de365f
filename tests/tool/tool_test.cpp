// End-to-end tests of the tessary program: apply against the library called
// directly on the same pixels, every kind of bad input, and the gallery.
#include <gtest/gtest.h>

#ifndef TESSARY_CLI_PATH

// With no path to a tool defined, this skipped test is the only one compiled from here, so the
// test run reports a skip with its reason instead of silently containing no tool tests.
TEST(Tool, NotPartOfThisBuild) { GTEST_SKIP() << "the command-line tool is built only natively"; }

#else

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "tessary.h"
#include "tool_process.h"

namespace tessary::tooltest {
namespace {

// The contour table of a preset, or nullopt when the library writes none
// (it reports nothing, so two different pre-fills must come out the same).
std::optional<std::vector<uint8_t>> CurveOf(int32_t Preset) {
    // The two pre-fills disagree at every position, so an entry the library leaves alone reads
    // 0x00 in one table and 0xff in the other. A single unwritten entry is therefore enough to
    // return nullopt, and equal tables mean all 256 entries were written.
    std::vector<uint8_t> a(256, 0x00), b(256, 0xff);
    VX_GetCurveTable(Preset, a.data());
    VX_GetCurveTable(Preset, b.data());
    if (a != b) return std::nullopt;
    return a;
}

// A small picture with odd sizes (so both the grouped and the one-at-a-time
// pixels of a row are used), random colours and a shape whose alpha runs
// from 0 through soft edges to 255.
struct Fixture {
    // With 13 columns, groups of 4 pixels leave 1 over and groups of 8 leave 5. Both sizes being
    // odd also gives the picture an exact middle pixel at (6, 4), which MakeFixture uses as the
    // centre of the shape.
    int32_t width = 13, height = 9;
    std::vector<uint8_t> rgba;
    // The library calls take blue first while the PNG helpers take red first, so the direct call
    // gets this copy and the tool gets rgba through a file. Alpha stays the fourth byte.
    std::vector<uint8_t> Bgra() const {
        std::vector<uint8_t> out(rgba.size());
        for (std::size_t k = 0; k < rgba.size(); k += 4) {
            out[k] = rgba[k + 2];
            out[k + 1] = rgba[k + 1];
            out[k + 2] = rgba[k];
            out[k + 3] = rgba[k + 3];
        }
        return out;
    }
    // Gives one byte per pixel with no row padding, the layout the direct calls get as their mask.
    // Starting at 3 and stepping by 4 picks the alpha bytes only.
    std::vector<uint8_t> Alpha() const {
        std::vector<uint8_t> out;
        for (std::size_t k = 3; k < rgba.size(); k += 4) out.push_back(rgba[k]);
        return out;
    }
};

// The same seed gives the same picture every time: the standard fixes the output of mt19937, and
// the low byte is taken directly rather than through a distribution, whose results may differ
// between standard libraries.
Fixture MakeFixture(uint32_t Seed) {
    Fixture f;
    std::mt19937 random(Seed);
    for (int32_t y = 0; y < f.height; ++y) {
        for (int32_t x = 0; x < f.width; ++x) {
            // City-block distance from the centre makes a diamond. Distances 0 to 2 give 400, 330
            // and 260, all clamped to 255; 3, 4 and 5 give the soft edge 190, 120 and 50; 6 gives
            // -20, clamped to 0, so the corners at distance 10 are fully transparent.
            const int distance = std::abs(x - 6) + std::abs(y - 4);
            const int alpha = std::clamp(400 - 70 * distance, 0, 255);
            for (int c = 0; c < 3; ++c) f.rgba.push_back(static_cast<uint8_t>(random() & 255));
            f.rgba.push_back(static_cast<uint8_t>(alpha));
        }
    }
    return f;
}

// Swapping the first and third byte undoes itself, so the same function would convert either way.
// The argument is taken by value and changed in place, which leaves the caller's pixels alone. Its
// size must be a multiple of 4, or the last swap would reach past the end.
std::vector<uint8_t> BgraToRgba(std::vector<uint8_t> Pixels) {
    for (std::size_t k = 0; k < Pixels.size(); k += 4) std::swap(Pixels[k], Pixels[k + 2]);
    return Pixels;
}

// The library call an apply command should amount to: Dest starts as a copy
// of Src, Curve is null for effects without a contour.
using DirectCall = std::function<VX_Status(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t Width,
                                           int32_t Height, const uint8_t* Curve)>;

// Runs apply and checks it did what the direct call does on the same pixels:
// the same bytes in OUT, or the same failure and no OUT.
void ExpectApplyMatches(const std::vector<std::string>& Args, const std::string& OutPath,
                        const std::vector<uint8_t>& SrcBgra, const std::vector<uint8_t>& Mask, int32_t Width,
                        int32_t Height, int32_t Contour, const DirectCall& Direct) {
    // The caller must have removed OutPath beforehand. Otherwise a file from an earlier run would
    // break the checks that a failure writes nothing, or pass for the output of a run that wrote
    // none.
    const RunResult run = RunTool(Args);
    std::optional<std::vector<uint8_t>> curve;
    if (Contour >= 0) {
        curve = CurveOf(Contour);
        // The direct call is skipped here, since there is no table to hand it. The tool has to
        // fail on its own with status 2, and the test case ends there.
        if (!curve) {  // the style library counts a table it cannot have as out of memory
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.err.find("returned 2 (out of memory)"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(OutPath));
            return;
        }
    }
    std::vector<uint8_t> dest = SrcBgra;
    // The C standard starts an unseeded rand() as if by srand(1). Reseeding right before each
    // direct call matters because earlier cases in this process may have drawn numbers already,
    // while each run of the tool begins afresh.
    std::srand(1);  // a fresh process's generator, for the noise options
    const VX_Status status = Direct(SrcBgra.data(), dest.data(), Mask.data(), Width, Height,
                                    curve ? curve->data() : nullptr);
    if (status != VX_STATUS_OK) {
        EXPECT_NE(run.exitCode, 0);
        // The status is matched together with the space and bracket after it, so an expected 1 is
        // not satisfied by a message that says 12.
        EXPECT_NE(run.err.find(std::string("returned ") + std::to_string(status) + " ("), std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(OutPath));
        return;
    }
    // A failed ASSERT returns from this function only, so the calling test goes on with its next
    // case. It also requires the function to return void.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto written = ReadPngRgba(OutPath);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width, Width);
    EXPECT_EQ(written->height, Height);
    // The direct result is in blue-first order and the decoded file in red-first order, so one
    // side has to be converted before the bytes can be compared.
    EXPECT_EQ(written->rgba, BgraToRgba(dest));
}

// One row pairs a command line with the library call it must equal. The arguments after the
// strides in each call are written out by hand, so a swapped or wrongly defaulted option in the
// tool shows up as different pixels.
struct ApplyCase {
    std::vector<std::string> args;  // effect and options
    int32_t contour;                // preset the call takes, -1 for none
    DirectCall direct;
};

TEST(ToolApply, EffectsMatchTheLibraryOnTheSamePixels) {
    const ApplyCase cases[] = {
        {{"color-fill", "--blend-mode", "multiply", "--opacity", "60", "--color", "#3366cc"}, -1,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto) {
             // The colour is given as red, green, blue on the command line but passed as blue,
             // green, red: #3366cc becomes 0xcc, 0x66, 0x33. The stride is 4 * w because rows are
             // packed without padding.
             return VX_FillWithColor(s, d, a, w, h, 4 * w, VX_BLEND_MULTIPLY, 60, 0xcc, 0x66, 0x33);
         }},
        // The documented defaults: opacity 100, colour #d03020; blend mode by number.
        {{"color-fill", "--blend-mode", "14"}, -1,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto) {
             return VX_FillWithColor(s, d, a, w, h, 4 * w, VX_BLEND_HARD_LIGHT, 100, 0x20, 0x30, 0xd0);
         }},
        {{"drop-shadow", "--angle", "45", "--distance", "3", "--spread", "30", "--size", "4", "--contour", "peak",
          "--color", "#102030", "--opacity", "80"},
         VX_CURVE_PEAK,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto c) {
             // The blend mode is passed as 0 because the tool offers no such option for this
             // effect, and the noise after the size is 0 because the command leaves it out.
             return VX_DropShadow(s, d, a, w, h, 4 * w, 0, 80, 0x30, 0x20, 0x10, 45.0f, 3, 30, 4, 0, c);
         }},
        {{"inner-shadow", "--blend-mode", "Screen", "--angle", "-30.5", "--distance", "2", "--choke", "20", "--size",
          "3", "--noise", "15", "--contour", "s_shape"},
         VX_CURVE_S_SHAPE,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto c) {
             // Opacity 75 and a black shadow are not on the command line, so this row also pins
             // those defaults. Writing Screen with a capital and s_shape with an underscore checks
             // that names are accepted in those spellings too.
             return VX_InnerShadow(s, d, a, w, h, 4 * w, VX_BLEND_SCREEN, 75, 0, 0, 0, -30.5f, 2, 20, 3, 15, c);
         }},
        {{"gloss", "--angle", "200", "--distance", "3", "--size", "2", "--invert", "no", "--contour", "7", "--blue",
          "200", "--green", "10", "--red", "90"},
         VX_CURVE_WAVE,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto c) {
             // The contour is given by its number, 7, and must reach the same table as the name
             // wave. The colour comes as three separate levels, deliberately out of red, green,
             // blue order, and the blend mode and opacity 50 are left to their defaults.
             return VX_Gloss(s, d, a, w, h, 4 * w, VX_BLEND_MULTIPLY, 50, 200, 10, 90, 200.0f, 3, 2, 0, c);
         }},
        {{"stroke", "--size", "2", "--position", "center", "--soften", "1", "--noise", "10", "--curve-table",
          "fast-rise", "--blend-mode", "overlay"},
         VX_CURVE_FAST_RISE,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto c) {
             // The table is chosen here through --curve-table rather than --contour. The colour is
             // left to its default, and 0, 0, 255 in blue, green, red order is pure red.
             return VX_Stroke(s, d, a, w, h, 4 * w, VX_BLEND_OVERLAY, 100, 0, 0, 255, 2, VX_STROKE_CENTER, 1, 0, 10,
                              c);
         }},
        // Every bevel argument away from its default, so each lands in its own place.
        {{"bevel", "--size", "3", "--soften", "1", "--angle", "200.5", "--altitude", "25", "--depth", "90",
          "--highlight-blend-mode", "overlay", "--highlight-opacity", "80", "--highlight-color", "#f0e0d0",
          "--shadow-blend-mode", "color-burn", "--shadow-opacity", "65", "--shadow-color", "#102030"},
         -1,
         [](auto s, auto d, auto a, int32_t w, int32_t h, auto) {
             return VX_BevelAndEmboss(s, d, a, w, h, 4 * w, 3, 1, 200.5f, 25.0f, 90, VX_BLEND_OVERLAY, 80, 0xd0, 0xe0,
                                      0xf0, VX_BLEND_COLOR_BURN, 65, 0x30, 0x20, 0x10);
         }},
        {{"alpha-channel"}, -1,
         [](auto s, auto d, auto, int32_t w, int32_t h, auto) {
             // This call returns one level per pixel instead of a picture, so the levels go into a
             // buffer of w * h bytes first. The mask argument is ignored because the levels are
             // read from the source picture's own alpha.
             std::vector<uint8_t> levels(static_cast<std::size_t>(w) * h);
             const VX_Status status = VX_GetAlphaChannel(s, levels.data(), w, h, 4 * w);
             for (std::size_t k = 0; k < levels.size(); ++k) {
                 // Each level is spread over all three colours and made opaque, which is how the
                 // tool is expected to show the shape. With equal colours, the later change from
                 // BGRA to RGBA makes no difference.
                 d[4 * k] = d[4 * k + 1] = d[4 * k + 2] = levels[k];
                 d[4 * k + 3] = 255;
             }
             return status;
         }},
    };
    TempDir dir;
    const Fixture f = MakeFixture(7);
    WritePng8(dir / "in.png", f.width, f.height, 4, f.rgba);
    for (const ApplyCase& c : cases) {
        // alpha-channel comes with no options, so its argument list has one entry and the second
        // may be read only after the size check.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        // Each case starts without an output file, so the previous case's picture cannot be taken
        // for this one's. Removing a file that does not exist is not an error, which covers the
        // first pass.
        std::filesystem::remove(dir / "out.png");
        std::vector<std::string> args = {"apply", dir / "in.png", dir / "out.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ExpectApplyMatches(args, dir / "out.png", f.Bgra(), f.Alpha(), f.width, f.height, c.contour, c.direct);
    }
}

// ---- pattern fill ----
// The pattern comes from --pattern FILE.png (read as BGRA, straight alpha) and
// every argument of VX_FillWithPattern has its option.
TEST(ToolApply, PatternFillTakesItsPatternFromAFile) {
    TempDir dir;
    // Different seeds give the picture and the pattern different colours, so a tool that used the
    // picture as its own pattern would not match. The diamond of alpha is the same in both.
    const Fixture f = MakeFixture(5), tile = MakeFixture(6);
    WritePng8(dir / "in.png", f.width, f.height, 4, f.rgba);
    WritePng8(dir / "tile.png", tile.width, tile.height, 4, tile.rgba);
    const std::vector<uint8_t> pattern = tile.Bgra();
    // The scales cover 100 and a value on either side of it, so the direct comparison runs for a
    // pattern used as it is as well as for both directions of scaling.
    for (int32_t scale : {100, 37, 250}) {
        SCOPED_TRACE(scale);
        std::filesystem::remove(dir / "out.png");
        ExpectApplyMatches({"apply", dir / "in.png", dir / "out.png", "pattern-fill", "--pattern", dir / "tile.png",
                            "--scale", std::to_string(scale), "--blend-mode", "screen", "--opacity", "70"},
                           dir / "out.png", f.Bgra(), f.Alpha(), f.width, f.height, -1,
                           [&](auto s, auto d, auto a, int32_t w, int32_t h, auto) {
                               // The pattern has a stride of its own, 4 * 13 = 52 bytes, apart
                               // from that of the picture. The lambda refers to pattern, tile and
                               // scale by reference, which is fine because it is called before
                               // ExpectApplyMatches returns.
                               return VX_FillWithPattern(s, d, a, w, h, 4 * w, VX_BLEND_SCREEN, 70, pattern.data(),
                                                         tile.width, tile.height, 4 * tile.width, scale);
                           });
    }
}
// ---- end pattern fill ----

// A picture without alpha is all shape unless --mask gives one; a mask file
// gives its alpha, or its grey level when it has none; 16-bit samples are
// scaled to 8 bits; OUT may replace IN when spelled the same.
TEST(ToolApply, MaskSourcesAndPictureFormats) {
    TempDir dir;
    const Fixture f = MakeFixture(11);
    std::vector<uint8_t> rgb, grey, opaqueBgra = f.Bgra();
    // The fixture is taken apart into a picture without alpha and a grey mask holding that alpha.
    // A picture without alpha is expected to be decoded as fully opaque, hence the 255 in the
    // source pixels for the direct call.
    for (std::size_t k = 0; k < f.rgba.size(); k += 4) {
        rgb.insert(rgb.end(), {f.rgba[k], f.rgba[k + 1], f.rgba[k + 2]});
        grey.push_back(f.rgba[k + 3]);
        opaqueBgra[k + 3] = 255;
    }
    WritePng8(dir / "rgb.png", f.width, f.height, 3, rgb);
    WritePng8(dir / "mask.png", f.width, f.height, 1, grey);
    // The colour 10, 200, 30 here is blue, green, red and equals #1ec80a in fillArgs: 0x1e is 30,
    // 0xc8 is 200 and 0x0a is 10. The two must be changed together, along with the blend mode and
    // opacity.
    const DirectCall fill = [](auto s, auto d, auto a, int32_t w, int32_t h, auto) {
        return VX_FillWithColor(s, d, a, w, h, 4 * w, VX_BLEND_DIFFERENCE, 70, 10, 200, 30);
    };
    const std::vector<std::string> fillArgs = {"color-fill", "--blend-mode", "difference", "--opacity", "70",
                                               "--color", "#1ec80a"};
    auto applyArgs = [&](const std::string& in, std::vector<std::string> extra) {
        std::vector<std::string> args = {"apply", dir / in, dir / "out.png"};
        args.insert(args.end(), fillArgs.begin(), fillArgs.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };

    // The note is checked in a run of its own because ExpectApplyMatches looks at stderr only when
    // something fails. The output is removed again so that the next run has to write it afresh.
    const RunResult noted = RunTool(applyArgs("rgb.png", {}));
    EXPECT_NE(noted.err.find("has no alpha channel"), std::string::npos) << noted.err;
    std::filesystem::remove(dir / "out.png");
    // The expected mask is 255 for every pixel: with neither an alpha channel nor a mask file, the
    // whole rectangle is filled.
    ExpectApplyMatches(applyArgs("rgb.png", {}), dir / "out.png", opaqueBgra,
                       std::vector<uint8_t>(grey.size(), 255), f.width, f.height, -1, fill);
    std::filesystem::remove(dir / "out.png");
    ExpectApplyMatches(applyArgs("rgb.png", {"--mask", dir / "mask.png"}), dir / "out.png", opaqueBgra, grey,
                       f.width, f.height, -1, fill);

    // Alpha of 255 everywhere: as a picture the whole of it is the shape, as a
    // mask its grey level is, each said on stderr.
    std::vector<uint8_t> opaqueRgba = f.rgba, greyOpaqueMask;
    for (std::size_t k = 0; k < opaqueRgba.size(); k += 4) opaqueRgba[k + 3] = 255;
    // The mask levels sit in the colour channels while alpha is 255 throughout. If the tool took
    // the alpha of this file, the whole picture would be filled, and the comparison with grey
    // below would fail.
    for (uint8_t g : grey) greyOpaqueMask.insert(greyOpaqueMask.end(), {g, g, g, 255});
    WritePng8(dir / "opaque.png", f.width, f.height, 4, opaqueRgba);
    WritePng8(dir / "opaque-mask.png", f.width, f.height, 4, greyOpaqueMask);
    std::filesystem::remove(dir / "out.png");
    const RunResult opaqueNote = RunTool(applyArgs("opaque.png", {}));
    EXPECT_NE(opaqueNote.err.find("alpha channel of 255 everywhere; the whole picture is the shape"),
              std::string::npos) << opaqueNote.err;
    std::filesystem::remove(dir / "out.png");
    const RunResult maskNote = RunTool(applyArgs("rgb.png", {"--mask", dir / "opaque-mask.png"}));
    EXPECT_NE(maskNote.err.find("255 everywhere; its grey level is the shape"), std::string::npos) << maskNote.err;
    std::filesystem::remove(dir / "out.png");
    // The direct call gets the same grey levels as for mask.png, so both kinds of mask file must
    // lead to the same picture.
    ExpectApplyMatches(applyArgs("rgb.png", {"--mask", dir / "opaque-mask.png"}), dir / "out.png", opaqueBgra, grey,
                       f.width, f.height, -1, fill);

    // 16-bit grey and alpha: every sample scaled to 8 bits with rounding.
    std::vector<uint16_t> samples;
    std::vector<uint8_t> expected;
    for (int k = 0; k < 6 * 5; ++k) {
        // Alpha falls from 65535 to 65535 - 29 * 2113 = 4258 over the 30 pixels. The grey level
        // takes other values, wrapping to 103 at the last pixel, and never enters the expected
        // result, so output built from grey instead of alpha is noticed.
        const uint16_t level = static_cast<uint16_t>(k * 2259 + 128), alpha = static_cast<uint16_t>(65535 - k * 2113);
        samples.insert(samples.end(), {level, alpha});
        // This is alpha / 257 rounded to nearest, in unsigned arithmetic that stays within 32
        // bits. For the second pixel, 63422 * 255 + 32895 = 16205505, and shifting by 16 gives
        // 247, whereas dropping the low byte would also give 247 but plain truncation of 63422 /
        // 257 would give 246.
        const uint8_t a8 = static_cast<uint8_t>((alpha * 255u + 32895u) >> 16);
        expected.insert(expected.end(), {a8, a8, a8, 255});
    }
    WritePngGreyAlpha16(dir / "deep.png", 6, 5, samples);
    std::filesystem::remove(dir / "out.png");
    const RunResult deep = RunTool({"apply", dir / "deep.png", dir / "out.png", "alpha-channel"});
    ASSERT_EQ(deep.exitCode, 0) << deep.err;
    // Alpha moves into the three colours and the output itself is opaque, so the expected pixels
    // are a8 three times and then 255.
    EXPECT_EQ(ReadPngRgba(dir / "out.png")->rgba, expected);

    // alpha-channel shows the shape the effects would take: --mask's too.
    std::filesystem::remove(dir / "out.png");
    // The picture rgb.png has no alpha of its own, so the shape seen in the output can only have
    // come from the mask file.
    const RunResult masked = RunTool({"apply", dir / "rgb.png", dir / "out.png", "alpha-channel", "--mask", dir / "mask.png"});
    ASSERT_EQ(masked.exitCode, 0) << masked.err;
    std::vector<uint8_t> maskGrey;
    for (uint8_t g : grey) maskGrey.insert(maskGrey.end(), {g, g, g, 255});
    EXPECT_EQ(ReadPngRgba(dir / "out.png")->rgba, maskGrey);

    // Replacing the input in place when asked for by the same path.
    const RunResult inPlace = RunTool({"apply", dir / "deep.png", dir / "deep.png", "alpha-channel"});
    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_EQ(ReadPngRgba(dir / "deep.png")->rgba, expected);
}

// One row of the table of failing commands. The message is only a part of the error line, so rows
// can leave out the directory, which differs from run to run.
struct BadCase {
    const char* what;
    std::vector<std::string> args;  // after "apply"; {dir} is replaced by the directory
    std::string message;            // the part the error line must contain
};

// A PNG of just a signature, a header chunk claiming Width x Height and the
// end chunk: a few bytes that a reader trusting the header would answer with
// a huge allocation.
std::string HeaderOnlyPng(uint32_t Width, uint32_t Height) {
    // The header data is 13 bytes: two 4-byte big-endian sizes, then bit depth 8, colour type 6
    // and three zeros for compression, filter and interlace.
    const std::string header = Be32(Width) + Be32(Height) + std::string{8, 6, 0, 0, 0};  // 8-bit RGBA
    // An empty IDAT stands between header and end because PNG requires at least one. The total is
    // 8 bytes of signature, 12 + 13 for the header and 12 for each of the two empty chunks, which
    // makes 57.
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", std::string()) +
           PngChunk("IEND", std::string());
}

TEST(ToolApply, BadInputFailsWithOneLineAndWritesNothing) {
    TempDir dir;
    const Fixture f = MakeFixture(3);
    WritePng8(dir / "in.png", f.width, f.height, 4, f.rgba);
    WritePng8(dir / "small.png", 4, 4, 1, std::vector<uint8_t>(16, 200));
    WritePng8(dir / "tile.png", 2, 2, 4, std::vector<uint8_t>(16, 90));
    // The file's bytes are kept for two uses: half of them make the corrupt PNG, and the whole is
    // compared after each case to show that the input was not touched.
    const std::string good = ReadFile(dir / "in.png");
    // The first half still begins with the PNG signature, so the file must be reported as a
    // corrupt PNG and not as something that is no picture.
    WriteFile(dir / "truncated.png", good.substr(0, good.size() / 2));
    WriteFile(dir / "text.png", "not a picture at all\n");
    WriteFile(dir / "huge.png", HeaderOnlyPng(23170, 23170));  // 57 bytes claiming 536,848,900 pixels
    // The 1,600,000,000 pixels pass a --max-pixels of 9999999999, so the case that raises the
    // limit reaches the separate size check. At 4 bytes each they would need 6,400,000,000 bytes,
    // more than 32 bits can count.
    WriteFile(dir / "vast.png", HeaderOnlyPng(40000, 40000));  // beyond what the library's sizes hold
    // A directory bearing the name of an output file, for the case where the tool cannot put its
    // picture there.
    std::filesystem::create_directory(dir / "taken.png");
    // The listing must be taken after the last file is set up and before the first run, since
    // every case is compared with it.
    const std::vector<std::string> before = dir.List();

    // Paths written with {dir}/./ name an existing file in a second spelling, so a comparison of
    // the path text alone would miss that the output is also an input. Some rows place the unknown
    // word after a valid effect or before a valid option, to check that the error names the right
    // word.
    const BadCase cases[] = {
        {"missing input", {"{dir}/absent.png", "{dir}/out.png", "color-fill"}, "absent.png"},
        {"not a picture", {"{dir}/text.png", "{dir}/out.png", "color-fill"},
         "text.png is not a picture the tool reads (PNG, JPEG, WebP or TIFF)"},
        {"corrupt PNG", {"{dir}/truncated.png", "{dir}/out.png", "color-fill"}, "truncated.png is a corrupt PNG"},
        {"unknown effect", {"{dir}/in.png", "{dir}/out.png", "sharpen"}, "unknown effect 'sharpen'"},
        {"unknown option", {"{dir}/in.png", "{dir}/out.png", "gloss", "--spread", "3"}, "unknown option '--spread'"},
        {"unknown option, no value", {"{dir}/in.png", "{dir}/out.png", "gloss", "--spread"},
         "unknown option '--spread'"},
        {"unknown option before a known one", {"{dir}/in.png", "{dir}/out.png", "gloss", "--spread", "--size", "3"},
         "unknown option '--spread'"},
        {"integer expected", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--opacity", "high"}, "--opacity"},
        {"integer with a fraction", {"{dir}/in.png", "{dir}/out.png", "stroke", "--size", "2.5"},
         "--size 2.5: expects a whole number from 1 to 250"},
        {"number expected", {"{dir}/in.png", "{dir}/out.png", "drop-shadow", "--angle", "12deg"}, "--angle"},
        {"number not finite", {"{dir}/in.png", "{dir}/out.png", "gloss", "--angle", "nan"}, "--angle"},
        {"bad colour", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--color", "#12345g"}, "--color"},
        {"level out of range", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--red", "256"}, "--red"},
        {"unknown blend mode", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--blend-mode", "23"},
         "--blend-mode 23: expects normal, dissolve, "},
        {"position the library refuses", {"{dir}/in.png", "{dir}/out.png", "stroke", "--position", "7"},
         "--position 7: expects outside, inside or center"},
        {"switch neither yes nor no", {"{dir}/in.png", "{dir}/out.png", "gloss", "--invert", "2"},
         "--invert 2: expects yes or no"},
        {"option the effect does not offer", {"{dir}/in.png", "{dir}/out.png", "drop-shadow", "--blend-mode", "multiply"},
         "--blend-mode is not offered by drop-shadow: "},
        {"colour with an alpha", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--color", "#ff000080"},
         "--color '#ff000080': this colour takes no alpha"},
        {"unknown effect after a known one", {"{dir}/in.png", "{dir}/out.png", "stroke", "--size", "2", "sharpen"},
         "unknown effect 'sharpen'"},
        {"option of the second effect checked", {"{dir}/in.png", "{dir}/out.png", "stroke", "gloss", "--spread", "3"},
         "unknown option '--spread' of gloss"},
        {"shape view in a style", {"{dir}/in.png", "{dir}/out.png", "stroke", "alpha-channel"},
         "alpha-channel shows the shape"},
        {"pad neither auto nor a number", {"{dir}/in.png", "{dir}/out.png", "stroke", "--pad", "-2"},
         "--pad -2: expects auto"},
        {"unknown order", {"{dir}/in.png", "{dir}/out.png", "stroke", "--order", "sideways"}, "--order sideways: "},
        {"threads below 0", {"{dir}/in.png", "{dir}/out.png", "stroke", "--threads", "-1"}, "--threads -1: expects"},
        {"threads not a number", {"{dir}/in.png", "{dir}/out.png", "stroke", "--threads", "many"},
         "--threads many: expects"},
        {"unknown contour", {"{dir}/in.png", "{dir}/out.png", "stroke", "--contour", "zigzag"}, "--contour"},
        {"value missing", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--opacity"}, "--opacity needs a value"},
        {"mask of another size", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--mask", "{dir}/small.png"},
         "is 4x4 but"},
        {"missing mask", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--mask", "{dir}/nomask.png"},
         "nomask.png"},
        {"output folder missing", {"{dir}/in.png", "{dir}/none/out.png", "alpha-channel"}, "cannot write"},
        {"output is a folder", {"{dir}/in.png", "{dir}/taken.png", "alpha-channel"}, "cannot write"},
        {"input under another name", {"{dir}/in.png", "{dir}/./in.png", "alpha-channel"}, "under another name"},
        {"pattern under another name",
         {"{dir}/in.png", "{dir}/tile.png", "pattern-fill", "--pattern", "{dir}/./tile.png"},
         "is the --pattern file"},
        {"mask under another name", {"{dir}/in.png", "{dir}/small.png", "color-fill", "--mask={dir}/./small.png"},
         "is the mask file"},
        {"standard input twice", {"-", "{dir}/out.png", "color-fill", "--mask", "-"}, "standard input (-) can be only one"},
        {"quality out of range", {"{dir}/in.png", "{dir}/out.jpg", "color-fill", "--quality", "101"},
         "--quality takes a JPEG quality from 1 to 100"},
        {"switch given a value", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--strip=yes"}, "--strip takes no value"},
        {"unknown short option", {"{dir}/in.png", "{dir}/out.png", "color-fill", "-x"}, "unknown option '-x'"},
        {"picture above the pixel limit", {"{dir}/huge.png", "{dir}/out.png", "color-fill"},
         "536848900 pixels, above the limit of 268435456"},
        {"mask above the pixel limit", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--mask", "{dir}/huge.png"},
         "above the limit"},
        {"lowered pixel limit", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--max-pixels", "5"},
         "above the limit of 5"},
        {"raised limit, still too large", {"{dir}/vast.png", "{dir}/out.png", "color-fill", "--max-pixels", "9999999999"},
         "is too large"},
        {"pixel limit not a number", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--max-pixels", "lots"},
         "--max-pixels"},
        {"pixel limit zero", {"{dir}/in.png", "{dir}/out.png", "color-fill", "--max-pixels", "0"}, "--max-pixels"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"apply"};
        for (std::string a : c.args) {
            // The placeholder is searched for anywhere in the argument because
            // --mask={dir}/./small.png has it in the middle. Only the first one is replaced, and 5
            // is the length of {dir}. The loop takes each argument as a copy, so the table keeps
            // its placeholders.
            if (const std::size_t at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir.path());
            args.push_back(a);
        }
        const RunResult run = RunTool(args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.out.empty()) << run.out;
        // This must stop the test on empty output: size() - 1 would wrap round to the value of
        // npos, and the one-line check below would then pass with nothing printed.
        ASSERT_FALSE(run.err.empty());
        // The first newline has to be the last character, which demands both that there is only
        // one line and that it is terminated.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_TRUE(run.err.starts_with("tessary: error: ")) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Comparing the whole listing, rather than looking for out.png, also catches a temporary
        // file that was left beside the output.
        EXPECT_EQ(dir.List(), before) << "a file was written or left behind";
        // A tool given a folder as its output might leave something inside it, so the folder is
        // checked separately for being empty.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "taken.png"));
        EXPECT_EQ(ReadFile(dir / "in.png"), good);
        // One case names the pattern file as output under another spelling, so its pixels are
        // checked as well: 2 x 2 pixels of 4 bytes, all 90.
        EXPECT_EQ(ReadPngRgba(dir / "tile.png")->rgba, std::vector<uint8_t>(16, 90));
    }
}

TEST(ToolInfo, ListAndEffectHelp) {
    const RunResult list = RunTool({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Each entry is matched with its number and its closing newline, which ties the name to the
    // value and rules out a longer name that merely begins the same way. The pair 7 and wave is
    // also what the gloss case relies on.
    for (const char* line : {"   0  normal\n", "  22  divide\n", "   7  wave\n", "   6  transparent-rainbow\n",
                             "   3  reflected\n", "   2  center\n"}) {
        EXPECT_NE(list.out.find(line), std::string::npos) << line;
    }
    const RunResult help = RunTool({"apply", "drop-shadow", "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    // The words as one line, whatever the width they were wrapped to.
    const std::string words = std::regex_replace(help.out, std::regex("\n {4,}"), " ");
    for (const char* option : {"--opacity INT", "--color COLOR", "--angle NUMBER", "--distance INT", "--spread INT",
                               "--size INT", "--noise INT", "--contour NAME"}) {
        EXPECT_NE(words.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    }
    EXPECT_NE(words.find("0 to 250 pixels (default 5)"), std::string::npos) << help.out;
    // The option that does nothing in a drop shadow is named only with the reason.
    EXPECT_EQ(words.find("--blend-mode NAME"), std::string::npos) << help.out;
    // The search runs across the newline after the heading, so --blend-mode must be the first
    // option listed under it.
    EXPECT_NE(words.find("Not offered, since it would do nothing:\n  --blend-mode "), std::string::npos) << help.out;

    // Every list of names is headed by options that some effect has, and
    // every name under it is one that option accepts.
    std::string effectHelp;
    // An effect line is a newline, two spaces, the name, more spaces and a VX_ function name. The
    // name is the captured group, so the test follows whatever effects the tool lists instead of
    // keeping its own list.
    const std::regex effect("\n  ([a-z-]+) +VX_");
    for (auto m = std::sregex_iterator(list.out.begin(), list.out.end(), effect); m != std::sregex_iterator(); ++m) {
        // The help texts of all effects are joined into one string because a section of the list
        // may belong to an option that only some effects have.
        effectHelp += RunTool({"apply", (*m)[1].str(), "--help"}).out;
    }
    // The groups are the heading, the options in brackets and the block of numbered names. A match
    // uses up the newline after its last name, and the next heading needs a newline before it, so
    // sections are found one after another only with a blank line between them.
    const std::regex section("\n([A-Z][a-z ]+) \\(([^)]+)\\)\n((?:  +[0-9]+  [a-z-]+\n)+)");
    int sections = 0;
    for (auto m = std::sregex_iterator(list.out.begin(), list.out.end(), section); m != std::sregex_iterator(); ++m) {
        ++sections;
        const std::string options = (*m)[2], names = (*m)[3];
        const std::regex optionName("--[a-z-]+");
        for (auto o = std::sregex_iterator(options.begin(), options.end(), optionName); o != std::sregex_iterator();
             ++o) {
            const std::string option = (*o)[0];
            // The word NAME after the option is part of the search, so an option that exists but
            // takes a number or a colour does not satisfy it.
            EXPECT_NE(effectHelp.find("  " + option + " NAME"), std::string::npos) << (*m)[1] << ": " << option;
        }
    }
    // If the layout of the list changed and the pattern matched nothing, the loop above would
    // check nothing and still pass. This count prevents that.
    EXPECT_GT(sections, 0) << list.out;
}

TEST(ToolInfo, VersionAndCommandHelp) {
    const RunResult version = RunTool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The output is compared as a whole, so any extra line or a missing newline fails the test.
    EXPECT_EQ(version.out, std::string("tessary ") + TESSARY_VERSION + "\n");
    struct HelpCase {
        std::vector<std::string> args;
        const char* first;  // the start of what it prints
    };
    // Only the start of the output is compared. Asking for help without a command and for help on
    // apply must begin with the same line, while naming an effect puts that name in place of
    // EFFECT.
    const HelpCase helps[] = {
        {{"demo", "--help"}, "usage: tessary demo [--out DIR]\n"},
        {{"list", "--help"}, "usage: tessary list [--json]\n"},
        {{"apply", "--help"}, "usage: tessary apply IN OUT EFFECT"},
        {{"--help"}, "usage: tessary apply IN OUT EFFECT"},
        {{"apply", "stroke", "--help"}, "usage: tessary apply IN OUT stroke"},
        {{"style", "--help"}, "usage: tessary style IN OUT --style FILE|PRESET"},
        {{"batch", "--help"}, "usage: tessary batch --style FILE|PRESET"},
    };
    for (const HelpCase& h : helps) {
        SCOPED_TRACE(h.args[0] + " " + h.args.back());
        const RunResult run = RunTool(h.args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(h.first)) << run.out;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    // An unknown effect is an error even when help is asked for, with exit status 2, whether or
    // not the two file names come first. The exact message also shows that nothing is said about
    // in.png.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"apply", "sharpen", "--help"}, {"apply", "in.png", "out.png", "sharpen", "--help"}}) {
        const RunResult run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "tessary: error: unknown effect 'sharpen'; tessary list shows the effects\n");
    }
}

// Every file the contact sheet names exists and decodes, nothing else is
// left in the folder, every effect of the list has its section, and every
// effect picture differs from the picture it was applied to.
TEST(ToolDemo, WritesEveryFileItsIndexNames) {
    TempDir dir;
    const std::string out = dir / "gallery";
    const RunResult run = RunTool({"demo", "--out", out});
    const std::string index = ReadFile(out + "/index.html");
    ASSERT_FALSE(index.empty()) << run.err;
    // A gallery may be incomplete, in which case the page says so. The exit status must agree with
    // the page: zero exactly when nothing is marked as not rendered.
    const bool complete = index.find("not rendered") == std::string::npos;
    EXPECT_EQ(run.exitCode == 0, complete) << run.err;

    // The page lies in the folder but is not the source of an image, so it is put in by hand for
    // the comparison with the folder's contents.
    std::set<std::string> named = {"index.html"};
    std::map<std::string, bool> changed;  // per effect setting: whether a picture differs from its backdrop
    const std::regex source("src=\"([^\"]+)\"");
    for (auto m = std::sregex_iterator(index.begin(), index.end(), source); m != std::sregex_iterator(); ++m) {
        const std::string file = (*m)[1];
        named.insert(file);
        const auto picture = ReadPngRgba(out + "/" + file);
        ASSERT_TRUE(picture.has_value()) << file;
        EXPECT_GT(picture->width, 0);
        // An effect picture: "NAME[-VARIANT]-opaque.png" or "...-transparent.png".
        const bool opaque = file.ends_with("-opaque.png");
        // Sheets and other pictures that are not effect pictures have been checked for decoding by
        // now and need no backdrop to compare with.
        if (!opaque && !file.ends_with("-transparent.png")) continue;
        const std::string backdrop = opaque ? "sample-opaque.png" : "sample-transparent.png";
        // Cutting at the last hyphen drops only the backdrop word, so drop-shadow-opaque.png and
        // drop-shadow-transparent.png both give drop-shadow and share one entry in the map.
        const std::string variant = file.substr(0, file.rfind('-'));
        // A missing entry starts as false, and one difference on either backdrop makes it true for
        // good. An effect may thus leave one of the two backdrops unchanged, but not both.
        changed[variant] = changed[variant] || picture->rgba != ReadPngRgba(out + "/" + backdrop)->rgba;
    }
    for (const auto& [variant, any] : changed) {
        // The backdrops are shown in the gallery too and also end in -opaque or -transparent.
        // Compared with themselves they never differ, so they are left out here.
        if (variant.starts_with("sample")) continue;
        EXPECT_TRUE(any) << variant << " left both backdrops unchanged";
    }
    // A lower bound of seven names, so that a page with hardly any pictures does not pass merely
    // because the few it has are consistent.
    EXPECT_GE(named.size(), 7u);
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(out)) present.insert(entry.path().filename());
    // Comparing sets catches a missing file and a stray one alike, and does not depend on the
    // order in which the directory is read, which is unspecified.
    EXPECT_EQ(present, named);

    const RunResult list = RunTool({"list"});
    const std::regex effect("\n  ([a-z-]+) +VX_");
    for (auto m = std::sregex_iterator(list.out.begin(), list.out.end(), effect); m != std::sregex_iterator(); ++m) {
        EXPECT_NE(index.find("<h2>" + (*m)[1].str() + "</h2>"), std::string::npos) << (*m)[1];
    }

    // No two files hold the same picture.
    std::map<std::string, std::string> seen;
    for (const std::string& file : present) {
        if (!file.ends_with(".png")) continue;
        const auto picture = ReadPngRgba(out + "/" + file);
        // The width goes into the key because the same bytes can form different pictures: 2 x 3
        // and 3 x 2 pixels both take 24 bytes. The height then follows from the length.
        const std::string key = std::to_string(picture->width) + ":" +
                                std::string(picture->rgba.begin(), picture->rgba.end());
        // emplace leaves an existing entry in place, so on a duplicate fresh is false and at
        // points to the file that had the picture first, which the message names.
        const auto [at, fresh] = seen.emplace(key, file);
        EXPECT_TRUE(fresh) << file << " is the same picture as " << at->second;
    }
    // The shape is an 8-bit grey file: colour type 0 in the header.
    const std::string shape = ReadFile(out + "/sample-shape.png");
    // In a PNG the signature takes 8 bytes, the length and name of the first chunk 8 more, and
    // width and height another 8. Byte 24 is therefore the bit depth and byte 25 the colour type.
    ASSERT_GT(shape.size(), 26u);
    EXPECT_EQ(shape[24], 8);
    EXPECT_EQ(shape[25], 0);
}

// Each picture's caption carries the command that makes it; pasted into a
// shell in a folder holding only the gallery's sample files, every one writes
// the picture the caption belongs to.
TEST(ToolDemo, CaptionCommandsRemakeThePictures) {
    TempDir dir;
    const std::string out = dir / "gallery", again = dir / "again";
    ASSERT_EQ(RunTool({"demo", "--out", out}).exitCode, 0);
    std::filesystem::create_directory(again);
    // Only these four files are provided, so a caption command that relies on any other file of
    // the gallery fails in the script.
    for (const char* sample : {"sample-shape.png", "sample-opaque.png", "sample-transparent.png", "word.png"}) {
        std::filesystem::copy_file(out + "/" + sample, again + "/" + sample);
    }
    const std::string index = ReadFile(out + "/index.html");
    // Captures the picture's file name and the command from its caption. Figures whose caption has
    // no apply or style command in a code element are passed over.
    const std::regex figure(
        "<img src=\"([^\"]+)\"[^>]*><figcaption>[^<]*<br><code>(tessary (?:apply|style) [^<]+)</code>");
    // The shell function lets the captions' word tessary run the tool under test, with its
    // arguments passed on unchanged. Because of set -e the script stops at the first command that
    // fails, and the cd makes the relative file names refer to the new folder.
    std::string script = "set -e\ntessary() { '" + std::string(TESSARY_CLI_PATH) + "' \"$@\"; }\ncd '" + again + "'\n";
    std::vector<std::pair<std::string, std::string>> made;  // file written, picture shown
    for (auto m = std::sregex_iterator(index.begin(), index.end(), figure); m != std::sregex_iterator(); ++m) {
        const std::string shown = (*m)[1], command = (*m)[2];
        // The command is taken from the page's source without decoding entities. Characters that
        // HTML would escape must not occur in it, or the script would run something other than
        // what a reader copies from the browser.
        EXPECT_EQ(command.find_first_of("&<>\""), std::string::npos) << command;
        // The output is the second word after apply or style: from tessary style word.png a.png
        // and so on, this takes a.png.
        const std::regex written("^tessary (?:apply|style) [^ ]+ ([^ ]+) ");
        // The match refers to positions inside command, so that string has to stay alive and
        // unchanged until w[1] has been copied into the list.
        std::smatch w;
        ASSERT_TRUE(std::regex_search(command, w, written)) << command;
        // Both names are kept because the file a command writes need not have the same name as the
        // picture the caption stands under.
        made.emplace_back(w[1], shown);
        script += command + " 2>/dev/null\n";
    }
    // Without a single match the script would do nothing and succeed, and the comparison loop
    // would be empty, so a change in the page's markup has to be caught here.
    ASSERT_FALSE(made.empty());
    EXPECT_NE(script.find("tessary style word.png "), std::string::npos) << "no preset command";
    WriteFile(dir / "remake.sh", script);
    // The result is zero only if the shell ran and every command in the script succeeded. On
    // failure the whole script is printed, since the commands' own messages are discarded.
    ASSERT_EQ(std::system(("sh '" + (dir / "remake.sh") + "'").c_str()), 0) << script;
    for (const auto& [file, shown] : made) {
        const auto remade = ReadPngRgba(again + "/" + file);
        const auto original = ReadPngRgba(out + "/" + shown);
        ASSERT_TRUE(remade && original) << file;
        // Decoded pixels are compared, so the two files may differ in how they are compressed.
        EXPECT_EQ(remade->rgba, original->rgba) << file << " differs from " << shown;
    }
}

// The blend-mode, contour and gradient sheets carry the names of their
// cells: rows of light ink between the rows of cells, different under each
// cell.
TEST(ToolDemo, SheetsCarryTheirNames) {
    TempDir dir;
    ASSERT_EQ(RunTool({"demo", "--out", dir.path()}).exitCode, 0);
    for (const char* sheet :
         {"blend-modes.png", "contours.png", "gradient-presets.png", "gradient-variants.png", "presets.png"}) {
        SCOPED_TRACE(sheet);
        const auto picture = ReadPngRgba(dir / sheet);
        ASSERT_TRUE(picture.has_value());
        const int32_t w = picture->width;
        // Ink means exactly 232 in red, green and blue; alpha is not looked at. There is no bounds
        // check, so x and y must lie inside the sheet. The row is widened before multiplying so
        // that the index is not computed in 32 bits.
        auto ink = [&](int32_t x, int32_t y) {
            const uint8_t* p = &picture->rgba[4 * (static_cast<std::size_t>(y) * w + x)];
            return p[0] == 232 && p[1] == 232 && p[2] == 232;
        };
        // The first row of the sheet that has ink: the labels of the first cells.
        int32_t labelRow = -1;
        // The outer loop ends once a row has been found, while the inner one merely finishes that
        // row, setting the same value again. The result is the topmost row with ink, or -1 if
        // there is none.
        for (int32_t y = 0; y < picture->height && labelRow < 0; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                if (ink(x, y)) labelRow = y;
            }
        }
        ASSERT_GE(labelRow, 0) << "no names drawn";
        // Ink in each half of the first row of labels, in different patterns.
        std::vector<bool> left, right;
        // Seven rows are read from the first inked one downwards, and both halves are collected in
        // the same order so that the two vectors can be compared position by position. With an odd
        // width the last column is left out.
        for (int32_t y = labelRow; y < labelRow + 7; ++y) {
            for (int32_t x = 0; x < w / 2; ++x) {
                left.push_back(ink(x, y));
                right.push_back(ink(x + w / 2, y));
            }
        }
        EXPECT_NE(std::count(left.begin(), left.end(), true), 0);
        EXPECT_NE(std::count(right.begin(), right.end(), true), 0);
        // One text repeated at the same place in both halves would give equal vectors, so this
        // shows that the names differ and not just that something was drawn.
        EXPECT_NE(left, right);
    }
}

}  // namespace
}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
