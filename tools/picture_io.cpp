/*
 * Joins paths, bytes in memory and the codecs. Reading loads a whole file or standard input, tells
 * its format from the first bytes and hands the buffer to that format's decoder. Writing picks the
 * encoder from the path's extension, builds the complete file in memory and only then passes it to
 * WriteWholeFile. Around these two paths stand the size check for the decoders, the list of
 * metadata an output format drops, in-memory pixel operations on four-byte pixels with alpha last,
 * and conversions between Latin-1 and UTF-8.
 */
#include "picture_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "error.h"
#include "output_file.h"

namespace tessary::cli {

namespace {

// Changes only ASCII letters, whatever the locale, so bytes of a UTF-8 name pass through
// untouched.
std::string Lower(std::string Text) {
    for (char& c : Text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return Text;
}

// The zero inside the TIFF marks would end a plain C string, hence the explicit length of 4. WebP
// needs two tests because bytes 4 to 7 hold a size that varies. The furthest test ends at byte 12,
// so the 16 bytes ReadAll gathers first are enough; a shorter Head simply fails the longer tests.
std::optional<PictureFormat> FormatOfContent(std::span<const uint8_t> Head) {
    auto starts = [&](std::string_view Magic, std::size_t At = 0) {
        return Head.size() >= At + Magic.size() && std::memcmp(Head.data() + At, Magic.data(), Magic.size()) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    if (starts("\xff\xd8\xff")) return PictureFormat::Jpeg;
    if (starts("RIFF") && starts("WEBP", 8)) return PictureFormat::WebP;
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)) ||
        starts(std::string_view("II+\0", 4)) || starts(std::string_view("MM\0+", 4))) {
        return PictureFormat::Tiff;
    }
    return std::nullopt;
}

constexpr const char* kFormatList = "PNG, JPEG, WebP or TIFF";

// The whole file in memory (every decoder reads from there, standard input
// as well as files). What is read first is just enough to tell the format,
// so anything else (a text file, /dev/zero) is refused at once; a file
// larger than any picture within the pixel limit can need is refused too.
std::vector<uint8_t> ReadAll(const std::string& Path, const std::string& Name, uint64_t MaxPixels,
                             PictureFormat& Format) {
    const bool standardInput = Path == "-";
    const int fd = standardInput ? STDIN_FILENO : open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw RunError("cannot read " + Name + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        bool owned;
        ~Closer() {
            if (owned) close(fd);
        }
    } closer{fd, !standardInput};
    // 16-bit RGBA with its filter bytes, and room for any metadata.
    const uint64_t most = MaxPixels * 8 + (uint64_t{256} << 20);
    std::vector<uint8_t> data;
    struct stat info {};
    // Only a regular file has a size worth trusting up front; a pipe or device is held to the same
    // limit by the check inside the loop.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<uint64_t>(info.st_size) > most) {
            throw RunError(Name + " is " + std::to_string(info.st_size) +
                           " bytes, more than a picture within the pixel limit can take (raise it with --max-pixels)");
        }
        data.reserve(static_cast<std::size_t>(info.st_size));
    }
    // The first reads ask for 16 bytes in total. A pipe may deliver fewer, so the format is judged
    // once 16 have arrived or the input has ended, whichever comes first.
    std::size_t wanted = 16;
    bool known = false;
    for (;;) {
        const std::size_t at = data.size();
        data.resize(at + std::max<std::size_t>(wanted, 1));
        const ssize_t n = read(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR) {
            // Drops the room added for this read, since the next round takes data.size() as the
            // count of bytes really read.
            data.resize(at);
            continue;
        }
        if (n < 0) {
            // Saved first, because building the message may itself change errno.
            const int error = errno;
            throw RunError("cannot read " + Name + ": " + std::strerror(error));
        }
        data.resize(at + static_cast<std::size_t>(n));
        if (!known && (data.size() >= 16 || n == 0)) {
            const auto format = FormatOfContent(data);
            if (!format) {
                if (data.empty()) throw RunError(Name + " is empty");
                throw RunError(Name + " is not a picture the tool reads (" + kFormatList + ")");
            }
            Format = *format;
            known = true;
        }
        if (n == 0) break;
        if (data.size() > most) {
            throw RunError(Name + " holds more bytes than a picture within the pixel limit can take "
                                  "(raise it with --max-pixels)");
        }
        // Once the format is known each read asks for as much as is already held, between 64 KiB
        // and 16 MiB: 16 bytes held asks for 65536, then 65552 held asks for 65552. Before that,
        // data is shorter than 16, so the subtraction cannot wrap.
        wanted = known ? std::clamp<std::size_t>(data.size(), 1 << 16, 1 << 24) : 16 - data.size();
    }
    return data;
}

}  // namespace

const char* FormatName(PictureFormat Format) {
    switch (Format) {
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::WebP: return "WebP";
        case PictureFormat::Tiff: return "TIFF";
    }
    return "?";
}

bool HoldsAlpha(PictureFormat Format) { return Format != PictureFormat::Jpeg; }

// An inch is 2.54 cm or 0.0254 m, so 11811 dots per metre give 299.9994. Unit::None falls into the
// metre branch, so callers must test the unit first.
double Resolution::XPerInch() const {
    return unit == Unit::Inch ? x : unit == Unit::Centimetre ? x * 2.54 : x * 0.0254;
}
double Resolution::YPerInch() const {
    return unit == Unit::Inch ? y : unit == Unit::Centimetre ? y * 2.54 : y * 0.0254;
}

// The adjustable pixel limit is tested first, so its message can name the option; the 32-bit bound
// holds whatever the option says. 32768x16384 makes 536870912 pixels, and four times that is
// 2147483648, one above the largest int32_t, so it is refused. Width and Height are expected to
// fit 32 bits each, which keeps their 64-bit product from wrapping.
void CheckPictureSize(const std::string& Name, uint64_t Width, uint64_t Height, uint64_t MaxPixels) {
    const uint64_t pixels = Width * Height;
    const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
    if (pixels > MaxPixels) {
        throw RunError(Name + " is " + size + ", " + std::to_string(pixels) + " pixels, above the limit of " +
                       std::to_string(MaxPixels) + " (raise it with --max-pixels)");
    }
    // The library takes sizes as signed 32-bit values and multiplies them in
    // that width, so 4 x width x height must stay within it.
    if (Width < 1 || Height < 1 || pixels * 4 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        throw RunError(Name + " is too large: " + size);
    }
}

Picture ReadPicture(const std::string& Path, uint64_t MaxPixels) {
    const std::string name = DisplayName(Path, false);
    PictureFormat format = PictureFormat::Png;
    const std::vector<uint8_t> data = ReadAll(Path, name, MaxPixels, format);
    switch (format) {
        case PictureFormat::Png: return DecodePng(data, name, MaxPixels);
        case PictureFormat::Jpeg: return DecodeJpeg(data, name, MaxPixels);
        case PictureFormat::WebP: return DecodeWebP(data, name, MaxPixels);
        case PictureFormat::Tiff: return DecodeTiff(data, name, MaxPixels);
    }
    throw RunError(name + ": unknown format");
}

// Only the last extension counts, so "a.jpg.PNG" is PNG. A name that is nothing but ".png" has no
// extension by std::filesystem's rules and is refused.
PictureFormat FormatForPath(const std::string& Path) {
    if (Path == "-") return PictureFormat::Png;
    const std::string extension = Lower(std::filesystem::path(Path).extension().string());
    if (extension == ".png") return PictureFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg") return PictureFormat::Jpeg;
    if (extension == ".webp") return PictureFormat::WebP;
    if (extension == ".tif" || extension == ".tiff") return PictureFormat::Tiff;
    throw UsageError("cannot tell the format to write " + Path + " in from its name: end it in .png, .jpg or .jpeg, "
                     ".webp, or .tif or .tiff (or give - for PNG on standard output)");
}

std::vector<std::string> MetadataLeftOut(PictureFormat Format, const Metadata& Given) {
    std::vector<std::string> out;
    if (Format == PictureFormat::Png) return out;
    if (Format == PictureFormat::WebP && Given.resolution) out.push_back("the resolution");
    if (Format == PictureFormat::Tiff && !Given.exif.empty()) out.push_back("the Exif data");
    // TIFF has one tag for both "Description" and "Comment", so a comment is held only when no
    // description claims the tag.
    const bool hasDescription = std::any_of(Given.text.begin(), Given.text.end(),
                                            [](const TextEntry& t) { return t.key == "Description"; });
    for (const TextEntry& t : Given.text) {
        bool held = t.key == kXmpKey;
        if (Format == PictureFormat::Jpeg) held = held || t.key == "Comment";
        if (Format == PictureFormat::Tiff) {
            held = held || (t.key == "Comment" && !hasDescription);
            for (const TiffText& tag : TiffTextTags()) held = held || t.key == tag.key;
        }
        if (!held) out.push_back("the text " + t.key);
    }
    return out;
}

// Encoding finishes before the destination is opened, so a bad extension or an encoder's error
// leaves an existing file as it was.
void WritePicture(const std::string& Path, const Image& Picture, const Metadata& Meta, int JpegQuality) {
    const std::string name = DisplayName(Path, true);
    std::vector<uint8_t> bytes;
    switch (FormatForPath(Path)) {
        case PictureFormat::Png: bytes = EncodePng(Picture, Meta, name); break;
        case PictureFormat::Jpeg: bytes = EncodeJpeg(Picture, Meta, name, JpegQuality); break;
        case PictureFormat::WebP: bytes = EncodeWebP(Picture, Meta, name); break;
        case PictureFormat::Tiff: bytes = EncodeTiff(Picture, Meta, name); break;
    }
    WriteWholeFile(Path, bytes);
}

void WriteGreyPng(const std::string& Path, const Mask& Levels) {
    WriteWholeFile(Path, EncodeGreyPng(Levels, DisplayName(Path, true)));
}

// Works on a copy, in integers, with 127 added to round to nearest: level 200 at alpha 128 over
// 255 gives (25600 + 32385 + 127) / 255 = 227.
Image OverBackground(const Image& Picture, uint8_t Blue, uint8_t Green, uint8_t Red) {
    Image out = Picture;
    const uint8_t ground[3] = {Blue, Green, Red};
    for (std::size_t k = 0; k < out.pixels.size(); k += 4) {
        uint8_t* p = &out.pixels[k];
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + ground[c] * (255 - a) + 127) / 255);
        p[3] = 255;
    }
    return out;
}

bool HasTransparency(const Image& Picture) {
    for (std::size_t k = 3; k < Picture.pixels.size(); k += 4) {
        if (Picture.pixels[k] != 255) return true;
    }
    return false;
}

// Alpha 0 is skipped because it would divide by zero and 255 because nothing would change. Adding
// a / 2 rounds to nearest: level 64 at alpha 128 becomes (16320 + 64) / 128 = 128. A level above
// its alpha, which proper premultiplied data never has, would exceed 255 and is clamped.
void Unpremultiply(Image& Picture) {
    for (std::size_t k = 0; k < Picture.pixels.size(); k += 4) {
        uint8_t* p = &Picture.pixels[k];
        const unsigned a = p[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
    }
}

// A Latin-1 byte is its own code point, so two UTF-8 bytes suffice: 0xE9 becomes 0xC3 0xA9.
std::string Latin1ToUtf8(std::string_view Text) {
    std::string out;
    for (unsigned char c : Text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The lead byte's top bits tell how many continuation bytes must follow. One misfit turns the
// whole text into Latin-1, not just that byte: in "caf" plus 0xE9, the last byte promises two more
// that are not there.
std::string TextAsUtf8(std::string_view Text) {
    for (std::size_t k = 0; k < Text.size();) {
        const unsigned char c = static_cast<unsigned char>(Text[k]);
        const int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0) return Latin1ToUtf8(Text);
        for (int j = 1; j <= more; ++j) {
            if (k + j >= Text.size() || (static_cast<unsigned char>(Text[k + j]) & 0xC0) != 0x80) {
                return Latin1ToUtf8(Text);
            }
        }
        k += static_cast<std::size_t>(more) + 1;
    }
    return std::string(Text);
}

// Code points 0x80 to 0xFF have only 0xC2 or 0xC3 as lead byte, so any other lead, or a pair cut
// short, gives nullopt. 0xC3 0xA9 becomes 0xC0 | 0x29 = 0xE9.
std::optional<std::string> Utf8ToLatin1(std::string_view Text) {
    std::string out;
    for (std::size_t k = 0; k < Text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(Text[k]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && k + 1 < Text.size() &&
                   (static_cast<unsigned char>(Text[k + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(Text[++k]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace tessary::cli
