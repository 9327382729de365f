// PNG files through libpng: any 8- or 16-bit PNG in, BGRA out; BGRA or grey
// in, PNG out, written to a temporary file and renamed into place.
#pragma once

#include <string>

#include "image.h"

namespace tessary::cli {

struct PngPicture {
    Image image;
    bool hasAlpha = false;  // false: the file had no alpha channel and every alpha byte is 255
    bool isGrey = false;    // the file stored grey levels (blue = green = red)
};

// Palette, grey and RGB files are expanded, 16-bit samples scaled to 8 bits
// and transparency chunks turned into alpha. Throws RunError naming the file
// for a missing, unreadable or corrupt file and for a picture whose
// 4 x width x height does not fit a signed 32-bit size.
PngPicture ReadPng(const std::string& Path);

// Writes Picture as 8-bit RGBA. Throws RunError, leaving no file behind at
// Path or beside it, when the file cannot be written completely.
void WritePng(const std::string& Path, const Image& Picture);

// Writes a mask as an 8-bit grey PNG, with the same guarantees.
void WriteGreyPng(const std::string& Path, const Mask& Levels);

}  // namespace tessary::cli
