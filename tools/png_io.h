// PNG files through libpng: any 8- or 16-bit PNG in, BGRA out; BGRA or grey
// in, PNG out, written through OutputFile (output_file.h).
#pragma once

#include <cstdint>
#include <string>

#include "image.h"

namespace tessary::cli {

struct PngPicture {
    Image image;
    bool hasAlpha = false;  // false: the file had no alpha channel and every alpha byte is 255
    bool isGrey = false;    // the file stored grey levels (blue = green = red)
};

// Pictures above this many pixels are refused unless --max-pixels raises the
// limit: a file of a few bytes can claim a header of billions of pixels.
inline constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;

// Palette, grey and RGB files are expanded, 16-bit samples scaled to 8 bits
// and transparency chunks turned into alpha. Throws RunError naming the file
// for a missing, unreadable or corrupt file, for a picture of more than
// MaxPixels pixels (checked on the header, before any pixel buffer exists)
// and for one whose 4 x width x height does not fit a signed 32-bit size.
PngPicture ReadPng(const std::string& Path, uint64_t MaxPixels = kDefaultMaxPixels);

// Writes Picture as 8-bit RGBA. Throws RunError, leaving no file behind at
// Path or beside it, when the file cannot be written completely.
void WritePng(const std::string& Path, const Image& Picture);

// Writes a mask as an 8-bit grey PNG, with the same guarantees.
void WriteGreyPng(const std::string& Path, const Mask& Levels);

}  // namespace tessary::cli
