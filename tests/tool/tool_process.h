// Running the built tessary program and handling PNG files for the
// end-to-end tests, with libpng's simplified interface (the program itself
// uses the row-by-row one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary::tooltest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with Args and returns its exit status and output.
RunResult RunTool(const std::vector<std::string>& Args);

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

std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Bytes);

}  // namespace tessary::tooltest
