// The tool's picture files: every output format written and read back, the
// metadata that travels with the picture, hostile files and output paths,
// and the command line's conventions (--opt=value, - for standard input and
// output).
#include <gtest/gtest.h>

#ifdef TESSARY_CLI_PATH

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include "tool_process.h"

namespace tessary::tooltest {
namespace {

// Random colours over an alpha that runs from 0 through soft levels to 255.
std::vector<uint8_t> RandomRgba(int32_t Width, int32_t Height, uint32_t Seed) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> rgba;
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            for (int c = 0; c < 3; ++c) rgba.push_back(static_cast<uint8_t>(random() & 255));
            rgba.push_back(static_cast<uint8_t>(std::clamp(330 - 40 * (std::abs(x - 8) + std::abs(y - 5)), 0, 255)));
        }
    }
    return rgba;
}

// Converts any picture file to PNG with the tool itself (an effect at 0 %
// leaves every byte as it is).
std::optional<RgbaPicture> ReadThroughTool(const TempDir& Dir, const std::string& Path) {
    const std::string back = Dir / "back.png";
    std::filesystem::remove(back);
    if (RunTool({"apply", Path, back, "color-fill", "--opacity", "0"}).exitCode != 0) return std::nullopt;
    return ReadPngRgba(back);
}

std::vector<uint8_t> OverWhite(std::vector<uint8_t> Rgba) {
    for (std::size_t k = 0; k < Rgba.size(); k += 4) {
        const unsigned a = Rgba[k + 3];
        for (int c = 0; c < 3; ++c) Rgba[k + c] = static_cast<uint8_t>((Rgba[k + c] * a + 255 * (255 - a) + 127) / 255);
        Rgba[k + 3] = 255;
    }
    return Rgba;
}

TEST(ToolPictures, EachFormatIsWrittenByItsNameAndReadBack) {
    struct Case {
        const char* name;
        std::string magic;  // the file's first bytes
        bool exact;         // false: JPEG, over white and within its quality
    };
    const Case cases[] = {
        {"out.png", "\x89PNG", true},        {"out.webp", "RIFF", true},
        {"out.TIF", std::string("II*\0", 4), true}, {"out.tiff", std::string("II*\0", 4), true},
        {"out.jpg", "\xff\xd8\xff", false},   {"out.JPEG", "\xff\xd8\xff", false},
    };
    TempDir dir;
    const int32_t w = 31, h = 17;
    const std::vector<uint8_t> rgba = RandomRgba(w, h, 4);
    // Read by content: a PNG under another name is still read.
    WritePng8(dir / "in.jpg", w, h, 4, rgba);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunTool({"apply", dir / "in.jpg", dir / c.name, "color-fill", "--opacity", "0"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(ReadFile(dir / c.name).starts_with(c.magic));
        const auto back = ReadThroughTool(dir, dir / c.name);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->rgba.size(), rgba.size());
        if (c.exact) {
            EXPECT_EQ(back->rgba, rgba);
            EXPECT_TRUE(run.err.empty()) << run.err;
            continue;
        }
        EXPECT_NE(run.err.find("no alpha channel; the picture is laid over white"), std::string::npos) << run.err;
        const std::vector<uint8_t> want = OverWhite(rgba);
        double total = 0;
        for (std::size_t k = 0; k < want.size(); ++k) total += std::abs(back->rgba[k] - want[k]);
        EXPECT_LT(total / want.size(), 4.0);  // random colours are JPEG's worst case
        EXPECT_EQ(back->rgba[3], 255);
    }

    // --quality trades JPEG's size for its closeness; other formats say they have no use for it.
    std::vector<std::size_t> sizes;
    std::vector<double> errors;
    for (const char* quality : {"30", "98"}) {
        const RunResult run = RunTool({"apply", dir / "in.jpg", dir / "q.jpg", "color-fill", "--opacity", "0",
                                       "--quality", quality});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        sizes.push_back(ReadFile(dir / "q.jpg").size());
        const auto back = ReadThroughTool(dir, dir / "q.jpg");
        ASSERT_TRUE(back.has_value());
        const std::vector<uint8_t> want = OverWhite(rgba);
        double total = 0;
        for (std::size_t k = 0; k < want.size(); ++k) total += std::abs(back->rgba[k] - want[k]);
        errors.push_back(total);
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_GT(errors[0], errors[1]);
    const RunResult lossless = RunTool({"apply", dir / "in.jpg", dir / "q.webp", "color-fill", "--quality=50"});
    EXPECT_NE(lossless.err.find("--quality is JPEG's; "), std::string::npos) << lossless.err;

    // --background lays the picture over a colour in any format.
    const RunResult flat = RunTool({"apply", dir / "in.jpg", dir / "flat.png", "color-fill", "--opacity", "0",
                                    "--background", "#ffffff"});
    ASSERT_EQ(flat.exitCode, 0) << flat.err;
    EXPECT_EQ(ReadPngRgba(dir / "flat.png")->rgba, OverWhite(rgba));

    const RunResult unknown = RunTool({"apply", dir / "in.jpg", dir / "out.gif", "color-fill"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("end it in .png, .jpg or .jpeg, .webp, or .tif or .tiff"), std::string::npos)
        << unknown.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
}

// An RGB display profile as libpng accepts one: a 128-byte header, an empty
// tag table and bytes that do not compress to nearly nothing.
std::vector<uint8_t> RgbProfile() {
    std::vector<uint8_t> p(164, 0);
    for (std::size_t k = 132; k < p.size(); ++k) p[k] = static_cast<uint8_t>(k * 7);
    auto put = [&](std::size_t At, const char* Text) { std::memcpy(&p[At], Text, 4); };
    p[3] = 164;
    p[8] = 2;
    p[9] = 0x10;
    put(12, "mntr");
    put(16, "RGB ");
    put(20, "XYZ ");
    put(36, "acsp");
    const uint8_t d50[12] = {0, 0, 0xf6, 0xd6, 0, 1, 0, 0, 0, 0, 0xd3, 0x2d};
    std::memcpy(&p[68], d50, 12);
    return p;
}

TEST(ToolPictures, MetadataTravelsWhereTheFormatHoldsIt) {
    TempDir dir;
    PngMetadata meta;
    meta.hasResolution = true;
    meta.xPerUnit = meta.yPerUnit = 11811;  // 300 dpi
    meta.perMetre = true;
    meta.icc = RgbProfile();
    // Exif: a big-endian TIFF header and an empty directory.
    meta.exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    const PngText title{"Title", "Sunset", false}, comment{"Comment", "made for the test", false},
        xmp{"XML:com.adobe.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", true},
        wide{"Description", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5", true};  // not Latin-1: iTXt
    meta.text = {title, comment, xmp, wide};
    const std::vector<uint8_t> rgba = RandomRgba(12, 8, 9);
    WritePngWithMetadata(dir / "in.png", 12, 8, rgba, meta);

    struct Case {
        const char* name;
        bool resolution;
        std::vector<PngText> text;  // what comes back
        bool exif;
        const char* leftOut;        // the note, "" for none
    };
    const PngText commentAsDescription{"Description", "made for the test", false};
    const Case cases[] = {
        {"out.png", true, {title, comment, xmp, wide}, true, ""},
        {"out.jpg", true, {comment, xmp}, true, "JPEG cannot hold the text Title and the text Description of"},
        {"out.tif", true, {wide, title, xmp}, false, "TIFF cannot hold the Exif data and the text Comment of"},
        {"out.webp", false, {xmp}, true, "WebP cannot hold the resolution, the text Title, the text Comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunTool({"apply", dir / "in.png", dir / c.name, "color-fill", "--opacity", "0"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (*c.leftOut) {
            EXPECT_NE(run.err.find(c.leftOut), std::string::npos) << run.err;
        } else {
            EXPECT_TRUE(run.err.empty()) << run.err;
        }
        // Back to PNG, which holds all of it, to see what the file kept.
        ASSERT_EQ(RunTool({"apply", dir / c.name, dir / "back.png", "color-fill", "--opacity", "0"}).exitCode, 0);
        const auto back = ReadPngMetadata(dir / "back.png");
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->hasResolution, c.resolution);
        if (c.resolution) {
            EXPECT_TRUE(back->perMetre);
            EXPECT_NEAR(back->xPerUnit, 11811, 1);
            EXPECT_NEAR(back->yPerUnit, 11811, 1);
        }
        EXPECT_EQ(back->icc, meta.icc);
        EXPECT_EQ(back->exif, c.exif ? meta.exif : std::vector<uint8_t>());
        // In any order: each format has its own place for each entry.
        auto byKey = [](std::vector<PngText> Texts) {
            std::sort(Texts.begin(), Texts.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
            return Texts;
        };
        EXPECT_EQ(byKey(back->text), byKey(c.text));
    }
    // TIFF keeps a comment in the description's tag when there is none.
    meta.text = {comment};
    WritePngWithMetadata(dir / "commented.png", 12, 8, rgba, meta);
    ASSERT_EQ(RunTool({"apply", dir / "commented.png", dir / "c.tif", "color-fill", "--opacity", "0"}).exitCode, 0);
    ASSERT_EQ(RunTool({"apply", dir / "c.tif", dir / "back.png", "color-fill", "--opacity", "0"}).exitCode, 0);
    EXPECT_EQ(ReadPngMetadata(dir / "back.png")->text, std::vector<PngText>{commentAsDescription});

    // --strip leaves all of it out.
    const RunResult stripped =
        RunTool({"apply", dir / "in.png", dir / "bare.png", "color-fill", "--opacity", "0", "--strip"});
    ASSERT_EQ(stripped.exitCode, 0) << stripped.err;
    const auto bare = ReadPngMetadata(dir / "bare.png");
    EXPECT_FALSE(bare->hasResolution);
    EXPECT_TRUE(bare->text.empty());
    EXPECT_TRUE(bare->icc.empty());
    EXPECT_TRUE(bare->exif.empty());
}

}  // namespace
}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
