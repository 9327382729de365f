// Hostile files and output paths: files whose headers lie about their size,
// outputs that are devices, FIFOs or symbolic links, and signals while the
// output is being written.
#include <gtest/gtest.h>

#ifdef TESSARY_CLI_PATH

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include "tool_process.h"

namespace tessary::tooltest {
namespace {

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string Le16(uint16_t V) { return {static_cast<char>(V), static_cast<char>(V >> 8)}; }
std::string Le32(uint32_t V) { return Le16(static_cast<uint16_t>(V)) + Le16(static_cast<uint16_t>(V >> 16)); }

std::string Ihdr(uint32_t Width, uint32_t Height) {
    return PngChunk("IHDR", Be32(Width) + Be32(Height) + std::string{8, 6, 0, 0, 0});
}

// 44 bytes: a text chunk declaring 2^31 - 1 bytes right after the header.
std::string PngWithHugeText() {
    return kSignature + Ihdr(16, 16) + Be32(0x7fffffff) + "tEXt" + "abc";
}

// 69 bytes: 16384 x 16384 (2^28 pixels, within the limit) and 12 bytes of
// image data, the start of a zlib stream.
std::string PngWithHugeSize() {
    return kSignature + Ihdr(16384, 16384) + PngChunk("IDAT", std::string("\x78\x9c\x62\x60\x18\x05\xa3\x60\x14\x0c\x77\x00", 12)) +
           PngChunk("IEND", "");
}

// A lossless WebP header claiming 16383 x 16383 and nothing after it.
std::string WebPWithHugeSize() {
    const uint32_t bits = 16382u | (16382u << 14);
    const std::string vp8l = std::string("\x2f", 1) + Le32(bits) + std::string(3, '\0');
    const std::string chunk = "VP8L" + Le32(static_cast<uint32_t>(vp8l.size())) + vp8l;
    return "RIFF" + Le32(static_cast<uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

// A grey TIFF claiming 16000 x 16000 in one uncompressed strip of 256 MB at
// an offset past the end of its 100-odd bytes.
std::string TiffWithHugeSize() {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const Entry entries[] = {{256, 4, 16000}, {257, 4, 16000}, {258, 3, 8},   {259, 3, 1},
                             {262, 3, 1},     {273, 4, 4096},  {277, 3, 1},   {278, 4, 16000},
                             {279, 4, 256000000}};
    std::string ifd = Le16(static_cast<uint16_t>(std::size(entries)));
    for (const Entry& e : entries) {
        ifd += Le16(e.tag) + Le16(e.type) + Le32(1) + (e.type == 3 ? Le16(static_cast<uint16_t>(e.value)) + Le16(0)
                                                                     : Le32(e.value));
    }
    return std::string("II*\0", 4) + Le32(8) + ifd + Le32(0);
}

// A JPEG of a real 16 x 16 picture whose frame header is changed to claim
// 16000 x 16000, cut off a few bytes into its scan.
std::string JpegWithHugeSize(const TempDir& Dir) {
    WritePng8(Dir / "small.png", 16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 90));
    if (RunTool({"apply", Dir / "small.png", Dir / "small.jpg", "color-fill"}).exitCode != 0) return "";
    std::string jpeg = ReadFile(Dir / "small.jpg");
    const std::size_t frame = jpeg.find("\xff\xc0"), scan = jpeg.find("\xff\xda");
    if (frame == std::string::npos || scan == std::string::npos) return "";
    for (std::size_t at : {frame + 5, frame + 7}) {
        jpeg[at] = static_cast<char>(16000 >> 8);
        jpeg[at + 1] = static_cast<char>(16000 & 255);
    }
    return jpeg.substr(0, scan + 20);
}

// A file that lies about its size costs memory for what it holds, not for
// what it claims: the tool's peak resident memory stays far below the
// gigabyte that the claimed pixels take.
TEST(ToolHostile, LyingHeadersCostLittleMemory) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"text.png", PngWithHugeText(), "corrupt PNG file: its tEXt chunk claims 2147483647 bytes"},
        {"size.png", PngWithHugeSize(), "corrupt PNG file: its header claims 16384x16384 pixels"},
        {"size.webp", WebPWithHugeSize(), "corrupt WebP file"},
        {"size.tif", TiffWithHugeSize(), "corrupt TIFF file"},
        {"size.jpg", JpegWithHugeSize(dir), "corrupt JPEG file"},
    };
    EXPECT_EQ(cases[0].bytes.size(), 44u);
    EXPECT_EQ(cases[1].bytes.size(), 69u);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps a shadow byte for every 8 bytes of the picture's
    // reserved (untouched) addresses: an eighth of the claimed gigabyte.
    constexpr long kBoundKilobytes = 256 * 1024;
#else
    constexpr long kBoundKilobytes = 64 * 1024;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        WriteFile(dir / c.name, c.bytes);
        const RunResult run = RunTool({"apply", dir / c.name, dir / "out.png", "color-fill"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_LT(run.peakKilobytes, kBoundKilobytes);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

bool IsFifo(const std::string& Path) {
    struct stat info {};
    return lstat(Path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// What is not a regular file is written through, never replaced: a FIFO
// (read here) and a device node (a null device made in the test folder,
// where the test may make one).
TEST(ToolHostile, DevicesAndFifosAreWrittenThrough) {
    TempDir dir;
    WritePng8(dir / "in.png", 5, 4, 4, std::vector<uint8_t>(5 * 4 * 4, 200));
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "want.png", "stroke"}).exitCode, 0);

    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    const int reader = open((dir / "pipe.png").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const RunResult run = RunTool({"apply", dir / "in.png", dir / "pipe.png", "stroke"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(reader);
    EXPECT_EQ(got, ReadFile(dir / "want.png"));
    EXPECT_TRUE(IsFifo(dir / "pipe.png"));

    if (mknod((dir / "null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    }
    const RunResult device = RunTool({"apply", dir / "in.png", dir / "null.png", "stroke"});
    EXPECT_EQ(device.exitCode, 0) << device.err;
    struct stat info {};
    ASSERT_EQ(lstat((dir / "null.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.png", "null.png", "pipe.png", "want.png"}));
}

// A symbolic link keeps being a link: the file it leads to (through a chain
// of links, relative or absolute, or not there yet) is replaced, and an
// existing file keeps its permissions.
TEST(ToolHostile, SymbolicLinksHaveTheirTargetReplaced) {
    TempDir dir;
    WritePng8(dir / "in.png", 5, 4, 4, std::vector<uint8_t>(5 * 4 * 4, 200));
    ASSERT_EQ(RunTool({"apply", dir / "in.png", dir / "want.png", "gloss"}).exitCode, 0);
    const std::string want = ReadFile(dir / "want.png");
    std::filesystem::create_directory(dir / "real");
    WriteFile(dir / "real/old.png", "old");
    ASSERT_EQ(chmod((dir / "real/old.png").c_str(), 0640), 0);
    std::filesystem::create_symlink("real/old.png", dir / "near.png");
    std::filesystem::create_symlink(dir / "near.png", dir / "far.png");
    std::filesystem::create_symlink("real/new.png", dir / "dangling.png");
    for (const char* link : {"far.png", "dangling.png"}) {
        SCOPED_TRACE(link);
        const RunResult run = RunTool({"apply", dir / "in.png", dir / link, "gloss"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / link));
        EXPECT_EQ(ReadFile(dir / link), want);
    }
    EXPECT_EQ(ReadFile(dir / "real/old.png"), want);
    EXPECT_EQ(ReadFile(dir / "real/new.png"), want);
    struct stat info {};
    ASSERT_EQ(stat((dir / "real/old.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"dangling.png", "far.png", "in.png", "near.png", "real", "want.png"}));
    // The input behind a link is protected as under any other name.
    std::filesystem::create_symlink("in.png", dir / "alias.png");
    const RunResult refused = RunTool({"apply", dir / "in.png", dir / "alias.png", "gloss"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("under another name"), std::string::npos) << refused.err;
}

// SIGINT, SIGTERM and SIGHUP while the output is written end the program as
// the signal does, and remove the temporary file. The program is stopped as
// soon as its temporary file appears (the output is a few tens of megabytes,
// so it is caught while writing them), given the signal and let go.
TEST(ToolHostile, SignalsWhileWritingRemoveTheTemporaryFile) {
    TempDir dir;
    constexpr int32_t kSide = 2600;
    std::vector<uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
    std::mt19937 random(3);
    for (auto& b : rgba) b = static_cast<uint8_t>(random());
    WritePngWithMetadata(dir / "in.png", kSide, kSide, rgba, {}, 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            std::filesystem::remove(dir / "out.png");
            const int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
            const int pid = StartTool({"apply", dir / "in.png", dir / "out.png", "color-fill", "--opacity", "0"});
            alignas(inotify_event) char events[4096];
            bool created = false;
            while (!created) {
                const ssize_t n = read(watch, events, sizeof events);
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    if (e->len && std::string(e->name).starts_with("out.png.tmp-")) created = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
            kill(pid, SIGSTOP);
            close(watch);
            ASSERT_TRUE(created);
            kill(pid, signal);
            kill(pid, SIGCONT);
            const int exit = WaitTool(pid);
            if (exit == 0) continue;  // it had finished writing before it stopped: try again
            caught = true;
            EXPECT_EQ(exit, 128 + signal);
            EXPECT_EQ(dir.List(), std::vector<std::string>{"in.png"});
        }
        EXPECT_TRUE(caught) << "the program always finished before the signal";
    }
}

}  // namespace
}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
