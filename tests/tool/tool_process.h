// Running the built tessary program and handling PNG files for the
// end-to-end tests, with libpng's simplified interface (the program itself
// uses the row-by-row one).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tessary::tooltest {

struct RunResult {
    int exitCode = -1;  // 128 + the signal for a program a signal ended
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the program's peak resident memory
};

// Runs the program with Args (standard input from StdinPath when given) and
// returns its exit status and output.
RunResult RunTool(const std::vector<std::string>& Args, const std::string& StdinPath = "");

// Starts the program with Args, its output thrown away; returns its process id.
int StartTool(const std::vector<std::string>& Args);

// Waits for a program StartTool started; returns what RunResult::exitCode holds.
int WaitTool(int Pid);

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& Name) const { return path_ + "/" + Name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

struct RgbaPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel: red, green, blue, alpha
};

// Channels 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA), 8 bits each.
void WritePng8(const std::string& Path, int32_t Width, int32_t Height, int Channels,
               const std::vector<uint8_t>& Samples);

// A 16-bit grey-and-alpha file; Samples holds grey, alpha pairs.
void WritePngGreyAlpha16(const std::string& Path, int32_t Width, int32_t Height,
                         const std::vector<uint16_t>& Samples);

std::optional<RgbaPicture> ReadPngRgba(const std::string& Path);

// A PNG file's metadata, as libpng reads it.
struct PngText {
    std::string key;
    std::string text;       // Latin-1 for tEXt and zTXt, UTF-8 for iTXt
    bool international = false;  // iTXt
    bool operator==(const PngText&) const = default;
    friend void PrintTo(const PngText& T, std::ostream* Out) {
        *Out << T.key << (T.international ? " (iTXt): " : ": ") << T.text;
    }
};
struct PngMetadata {
    bool hasResolution = false;
    uint32_t xPerUnit = 0, yPerUnit = 0;
    bool perMetre = false;
    std::vector<PngText> text;
    std::vector<uint8_t> icc;
    std::vector<uint8_t> exif;
};

// An 8-bit RGBA file with that metadata; Level 0 stores the rows uncompressed.
void WritePngWithMetadata(const std::string& Path, int32_t Width, int32_t Height, const std::vector<uint8_t>& Rgba,
                          const PngMetadata& Meta, int Level = -1);
std::optional<PngMetadata> ReadPngMetadata(const std::string& Path);

// A PNG chunk: length, type, data and CRC; Be32 the big-endian bytes of V.
std::string PngChunk(const std::string& Type, const std::string& Data);
std::string Be32(uint32_t V);

std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Bytes);

}  // namespace tessary::tooltest
