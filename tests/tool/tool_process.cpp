/*
 * Forks and executes the program at TESSARY_CLI_PATH, and builds or reads back the PNG files it
 * works on; without that macro nothing here is compiled. RunTool covers a whole run in one call,
 * capturing output in a TempDir, while StartTool and WaitTool split it so a test can act while the
 * program runs. Plain pixels go through libpng's simplified calls. 16-bit samples and metadata
 * need its lower-level calls, where OnError jumps back to a setjmp in the calling function.
 * Writers report failure by throwing, PNG readers by returning nullopt.
 */
#ifdef TESSARY_CLI_PATH

#include "tool_process.h"

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessary::tooltest {

// Shifting fixes the byte order whatever the host's own: 258 gives the bytes 0, 0, 1, 2.
std::string Be32(uint32_t V) {
    return std::string{static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
                       static_cast<char>(V)};
}

// The CRC runs over type and data but not the length field, as PNG requires. Type must be four
// characters, since nothing here checks or pads it.
std::string PngChunk(const std::string& Type, const std::string& Data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : Type + Data) {
        c ^= b;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return Be32(static_cast<uint32_t>(Data.size())) + Type + Data + Be32(c ^ 0xFFFFFFFFu);
}

// A file that can't be opened reads as an empty string, so callers can't tell it from an empty
// file.
std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out << Bytes;
}

namespace {

// The result borrows the characters of Program and Copies, so both must outlive it and stay
// unmodified until execv. The closing null pointer is how execv finds the end of the list.
std::vector<char*> Argv(std::string& Program, std::vector<std::string>& Copies) {
    std::vector<char*> argv;
    argv.push_back(Program.data());
    for (std::string& a : Copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A normal exit with 3 gives 3; a program ended by signal 11 gives 128 + 11 = 139.
int ExitCode(int Status) { return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status); }

}  // namespace

int StartTool(const std::vector<std::string>& Args) {
    std::string program = TESSARY_CLI_PATH;
    std::vector<std::string> copies = Args;
    std::vector<char*> argv = Argv(program, copies);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips exit handlers and the flushing of stdio
        // buffers copied from the parent, which would otherwise print the test's pending output
        // twice.
        _exit(127);
    }
    return pid;
}

// Blocks until the program ends and reaps it, so a process id is good for one successful call.
// Returns -1 if waitpid fails.
int WaitTool(int Pid) {
    int status = 0;
    if (waitpid(Pid, &status, 0) != Pid) return -1;
    return ExitCode(status);
}

// Output goes to files rather than pipes, so a program that prints a lot can't stall on a full
// pipe while the parent is blocked in wait4. The capture directory lives until return, after both
// files have been read.
RunResult RunTool(const std::vector<std::string>& Args, const std::string& StdinPath) {
    TempDir capture;
    const std::string outPath = capture / "stdout", errPath = capture / "stderr";
    std::string program = TESSARY_CLI_PATH;
    std::vector<std::string> copies = Args;
    std::vector<char*> argv = Argv(program, copies);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // With no StdinPath the program sees end of file at once instead of waiting on the test's
        // own input.
        const int in = open(StdinPath.empty() ? "/dev/null" : StdinPath.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, where getrusage would mix in earlier ones. If
    // fork or the wait fails, exitCode keeps its initial -1.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        result.exitCode = ExitCode(status);
        result.peakKilobytes = usage.ru_maxrss;
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-tool-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void WritePng8(const std::string& Path, int32_t Width, int32_t Height, int Channels,
               const std::vector<uint8_t>& Samples) {
    static constexpr png_uint_32 kFormats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    // Channels must be 1 to 4, as it indexes the table directly: 3 picks entry 2, RGB.
    image.format = kFormats[Channels - 1];
    if (!png_image_write_to_file(&image, Path.c_str(), 0, Samples.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write test picture " + Path);
    }
}

namespace {

// libpng requires an error handler not to return, so control goes back to the setjmp of the
// function that made the call.
void OnError(png_structp Png, png_const_charp) { std::longjmp(png_jmpbuf(Png), 1); }

}  // namespace

void WritePngGreyAlpha16(const std::string& Path, int32_t Width, int32_t Height,
                         const std::vector<uint16_t>& Samples) {
    std::vector<uint8_t> bytes;
    for (uint16_t s : Samples) {
        // PNG stores 16-bit samples high byte first, so 0x1234 becomes 0x12, 0x34.
        bytes.push_back(static_cast<uint8_t>(s >> 8));
        bytes.push_back(static_cast<uint8_t>(s & 255));
    }
    std::FILE* file = std::fopen(Path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr);
    png_infop info = png_create_info_struct(png);
    // Volatile because it changes after setjmp; an ordinary local would have an indeterminate
    // value after a longjmp.
    volatile bool ok = false;
    // setjmp first returns 0 and the body runs. A libpng error returns here again with 1, which
    // skips the body and falls through to the cleanup.
    if (file && png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, Width, Height, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // A pixel takes 4 bytes, two samples of two bytes; at Width 3, row 2 starts at byte 24.
        // The cast makes the product size_t, so large pictures don't overflow int.
        for (int32_t y = 0; y < Height; ++y) png_write_row(png, bytes.data() + static_cast<std::size_t>(y) * Width * 4);
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    if (file) std::fclose(file);
    if (!ok) throw std::runtime_error("cannot write test picture " + Path);
}

std::optional<RgbaPicture> ReadPngRgba(const std::string& Path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, Path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture;
    picture.width = static_cast<int32_t>(image.width);
    picture.height = static_cast<int32_t>(image.height);
    // PNG_IMAGE_SIZE depends on the format, so it must follow the switch to RGBA: 3 by 2 pixels
    // need 24 bytes.
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

void WritePngWithMetadata(const std::string& Path, int32_t Width, int32_t Height, const std::vector<uint8_t>& Rgba,
                          const PngMetadata& Meta, int Level) {
    std::FILE* file = std::fopen(Path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_text> text(Meta.text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        // libpng picks the chunk type from this field: iTXt for international entries, otherwise
        // tEXt. Each kind has its own length field, set below.
        text[k].compression = Meta.text[k].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        text[k].key = const_cast<char*>(Meta.text[k].key.c_str());
        text[k].text = const_cast<char*>(Meta.text[k].text.c_str());
        (Meta.text[k].international ? text[k].itxt_length : text[k].text_length) = Meta.text[k].text.size();
    }
    volatile bool ok = false;
    if (file && png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        // A negative Level leaves libpng's default compression in place.
        if (Level >= 0) png_set_compression_level(png, Level);
        png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // All metadata must be set before png_write_info, which writes these chunks ahead of the
        // pixel rows.
        if (Meta.hasResolution) {
            png_set_pHYs(png, info, Meta.xPerUnit, Meta.yPerUnit,
                         Meta.perMetre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
        }
        if (!Meta.icc.empty()) {
            png_set_iCCP(png, info, "test profile", 0, Meta.icc.data(), static_cast<png_uint_32>(Meta.icc.size()));
        }
        if (!text.empty()) png_set_text(png, info, text.data(), static_cast<int>(text.size()));
        if (!Meta.exif.empty()) {
            png_set_eXIf_1(png, info, static_cast<png_uint_32>(Meta.exif.size()), const_cast<png_bytep>(Meta.exif.data()));
        }
        png_write_info(png, info);
        for (int32_t y = 0; y < Height; ++y) {
            png_write_row(png, const_cast<png_bytep>(Rgba.data() + static_cast<std::size_t>(y) * Width * 4));
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    if (file) std::fclose(file);
    if (!ok) throw std::runtime_error("cannot write test picture " + Path);
}

std::optional<PngMetadata> ReadPngMetadata(const std::string& Path) {
    std::FILE* file = std::fopen(Path.c_str(), "rb");
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr);
    png_infop info = png_create_info_struct(png);
    PngMetadata meta;
    volatile bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        // Reads through to the end of the file, so text chunks placed after the pixel data are
        // found too.
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        int unit = 0;
        meta.hasResolution = png_get_pHYs(png, info, &meta.xPerUnit, &meta.yPerUnit, &unit) != 0;
        meta.perMetre = unit == PNG_RESOLUTION_METER;
        png_textp text = nullptr;
        int count = 0;
        png_get_text(png, info, &text, &count);
        for (int k = 0; k < count; ++k) {
            // libpng numbers both iTXt kinds, plain and compressed, from this constant upwards;
            // tEXt and zTXt lie below it.
            const bool international = text[k].compression >= PNG_ITXT_COMPRESSION_NONE;
            meta.text.push_back({text[k].key, std::string(text[k].text, international ? text[k].itxt_length
                                                                                       : text[k].text_length),
                                 international});
        }
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        // The profile, like the text and Exif data, belongs to info, so it is copied before the
        // structures are destroyed.
        if (png_get_iCCP(png, info, &name, &compression, &profile, &length)) meta.icc.assign(profile, profile + length);
        png_bytep exif = nullptr;
        png_uint_32 exifSize = 0;
        if (png_get_eXIf_1(png, info, &exifSize, &exif)) meta.exif.assign(exif, exif + exifSize);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!ok) return std::nullopt;
    return meta;
}

}  // namespace tessary::tooltest

#endif  // TESSARY_CLI_PATH
