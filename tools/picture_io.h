// Picture files: PNG, JPEG, WebP and TIFF, read and written through libpng,
// libjpeg-turbo, libwebp and libtiff. The format of a file read is told by
// its first bytes, that of a file written by its name's extension. Pictures
// are BGRA in memory, with straight alpha; every format's metadata that the
// tool carries from input to output (resolution, text, ICC profile) is held
// in one form, Metadata, and written where the output's format can hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace tessary::cli {

enum class PictureFormat { Png, Jpeg, WebP, Tiff };

// "PNG", "JPEG", "WebP", "TIFF".
const char* FormatName(PictureFormat Format);

// Whether the format keeps an alpha channel.
bool HoldsAlpha(PictureFormat Format);

// Pixel density as the file gives it: per inch, per centimetre or per metre
// (PNG's unit), or only the pixels' aspect ratio (Unit::None).
struct Resolution {
    enum class Unit { None, Inch, Centimetre, Metre };
    Unit unit = Unit::None;
    double x = 0, y = 0;
    // Dots per inch; meaningless for Unit::None.
    double XPerInch() const;
    double YPerInch() const;
};

// A text entry under the keywords PNG uses ("Title", "Author", "Description",
// "Comment", "XML:com.adobe.xmp" for XMP, ...), its text in UTF-8.
struct TextEntry {
    std::string key;
    std::string text;
    std::string language;       // PNG iTXt only
    std::string translatedKey;  // PNG iTXt only
};

inline constexpr const char* kXmpKey = "XML:com.adobe.xmp";

struct Metadata {
    std::optional<Resolution> resolution;
    std::vector<TextEntry> text;
    std::vector<uint8_t> iccProfile;
    std::string iccName;  // PNG's name of the profile
    // Exif data as JPEG's APP1, PNG's eXIf and WebP's EXIF chunk hold it: a
    // TIFF-structured block ("II*\0..." or "MM\0*..."). Kept as it is, so a
    // camera's orientation tag still describes the pixels, which the tool
    // does not turn.
    std::vector<uint8_t> exif;
    bool empty() const { return !resolution && text.empty() && iccProfile.empty() && exif.empty(); }
};

struct Picture {
    Image image;
    PictureFormat format = PictureFormat::Png;
    bool hasAlpha = false;  // false: the file had no alpha channel and every alpha byte is 255
    bool isGrey = false;    // the file stored grey levels (blue = green = red)
    Metadata metadata;
};

// Pictures above this many pixels are refused unless --max-pixels raises the
// limit: a file of a few bytes can claim a header of billions of pixels.
inline constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;

// Reads a picture from Path, or from standard input for "-". Palette, grey
// and RGB pictures are expanded, 16-bit samples scaled to 8 bits with
// rounding, transparency turned into alpha, premultiplied alpha made
// straight. Throws RunError naming the file for a missing, unreadable, corrupt
// or unknown file, for a picture of more than MaxPixels pixels (checked on
// the header, before any pixel buffer exists) and for one whose
// 4 x width x height does not fit a signed 32-bit size.
Picture ReadPicture(const std::string& Path, uint64_t MaxPixels = kDefaultMaxPixels);

// The format an output file is written in, from its extension (.png, .jpg,
// .jpeg, .webp, .tif, .tiff, in any case); PNG for "-". Throws UsageError
// naming the formats for any other name.
PictureFormat FormatForPath(const std::string& Path);

// The metadata of Given that Format cannot hold, in words ("the resolution",
// "the text Title"), empty when it holds all of it.
std::vector<std::string> MetadataLeftOut(PictureFormat Format, const Metadata& Given);

// JPEG's quality when none is asked for: high, since effects draw sharp
// edges that low qualities ring around.
inline constexpr int kDefaultJpegQuality = 92;

// Writes Picture to Path (see OutputFile) in the format of its name, with
// whatever of Meta that format holds; JpegQuality (1..100) is used for JPEG,
// the other formats being lossless. A format without alpha takes the colours
// as they are: lay the picture over a background first.
void WritePicture(const std::string& Path, const Image& Picture, const Metadata& Meta = {},
                  int JpegQuality = kDefaultJpegQuality);

// Writes a mask as an 8-bit grey PNG.
void WriteGreyPng(const std::string& Path, const Mask& Levels);

// The picture laid over an opaque colour: every alpha becomes 255.
Image OverBackground(const Image& Picture, uint8_t Blue, uint8_t Green, uint8_t Red);

// Whether any pixel is less than opaque.
bool HasTransparency(const Image& Picture);

// ---- the codecs, each on bytes in memory (picture_*.cpp)

// Name is the file as messages name it.
Picture DecodePng(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels);
Picture DecodeJpeg(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels);
Picture DecodeWebP(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels);
Picture DecodeTiff(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels);

// Throw RunError naming Name when the picture cannot be encoded.
std::vector<uint8_t> EncodePng(const Image& Picture, const Metadata& Meta, const std::string& Name);
std::vector<uint8_t> EncodeGreyPng(const Mask& Levels, const std::string& Name);
std::vector<uint8_t> EncodeJpeg(const Image& Picture, const Metadata& Meta, const std::string& Name, int Quality);
std::vector<uint8_t> EncodeWebP(const Image& Picture, const Metadata& Meta, const std::string& Name);
std::vector<uint8_t> EncodeTiff(const Image& Picture, const Metadata& Meta, const std::string& Name);

// The text entries a TIFF file holds, each in a tag of its own; "Comment"
// goes to the description's tag when there is no "Description".
struct TiffText {
    const char* key;
    uint32_t tag;
};
std::span<const TiffText> TiffTextTags();

// Refuses (RunError naming Name) a picture of more than MaxPixels pixels or
// one the library's 32-bit sizes cannot hold.
void CheckPictureSize(const std::string& Name, uint64_t Width, uint64_t Height, uint64_t MaxPixels);

// 16-bit level to 8 bits with rounding, as libpng scales.
inline uint8_t Scale16(uint32_t Level) { return static_cast<uint8_t>((Level * 255u + 32895u) >> 16); }

// Straight alpha from premultiplied colour levels.
void Unpremultiply(Image& Picture);

// Text as UTF-8 from Latin-1, and back (nullopt when a character has no
// Latin-1 form).
std::string Latin1ToUtf8(std::string_view Text);
// Text of a format that names no encoding: as it is when it is valid UTF-8,
// else taken as Latin-1.
std::string TextAsUtf8(std::string_view Text);
std::optional<std::string> Utf8ToLatin1(std::string_view Text);

}  // namespace tessary::cli
