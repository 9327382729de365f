// PNG through libpng's row-by-row interface, from and to memory.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "error.h"
#include "picture_io.h"

namespace tessary::cli {

namespace {

// libpng reports errors through a callback that must not return; it jumps
// back to the setjmp of the function that started the read or write. Every
// object with a destructor in those functions exists before the setjmp.
struct PngJump {
    std::jmp_buf jump;
    char message[200];
};

[[noreturn]] void OnPngError(png_structp Png, png_const_charp Message) {
    auto* state = static_cast<PngJump*>(png_get_error_ptr(Png));
    std::snprintf(state->message, sizeof state->message, "%s", Message);
    std::longjmp(state->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct Reader {
    std::span<const uint8_t> data;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp Png, png_bytep Out, png_size_t Length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(Png));
    if (Length > r->data.size() - r->at) png_error(Png, "not enough data: the file ends early");
    std::memcpy(Out, r->data.data() + r->at, Length);
    r->at += Length;
}

void WriteToMemory(png_structp Png, png_bytep Data, png_size_t Length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
    out->insert(out->end(), Data, Data + Length);
}

void Flush(png_structp) {}

struct ReadHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadHandles() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
};

struct WriteHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteHandles() { png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr); }
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The chunks' lengths, checked against the file before libpng allocates for
// them: a chunk claiming more bytes than the file has left is refused at
// once. Returns the bytes of image data (IDAT) the file holds.
[[gnu::noinline]] uint64_t ScanChunks(std::span<const uint8_t> Data, const std::string& Name) {
    uint64_t idat = 0;
    std::size_t at = 8;
    while (at + 8 <= Data.size()) {
        const uint32_t length = Be32(&Data[at]);
        const std::string type(reinterpret_cast<const char*>(&Data[at + 4]), 4);
        const uint64_t left = Data.size() - at - 8;
        if (length > left) {
            throw RunError(Name + " is a corrupt PNG file: its " + type + " chunk claims " + std::to_string(length) +
                           " bytes, and only " + std::to_string(left) + " follow");
        }
        if (type == "IDAT") idat += length;
        if (type == "IEND") break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return idat;
}

// Messages built outside the functions that hold a setjmp, whose locals a
// longjmp may leave indeterminate.
[[noreturn, gnu::noinline]] void Refuse(const std::string& Name, const char* What, const std::string& Why) {
    throw RunError(Name + What + Why);
}

[[noreturn, gnu::noinline]] void ClaimsTooMuch(const std::string& Name, png_uint_32 Width, png_uint_32 Height,
                                               uint64_t Idat) {
    throw RunError(Name + " is a corrupt PNG file: its header claims " + std::to_string(Width) + "x" +
                   std::to_string(Height) + " pixels, and its " + std::to_string(Idat) +
                   " bytes of image data cannot hold that many");
}

// Limits of what libpng keeps for ancillary chunks: their number and the
// bytes one may take once decompressed (ICC profiles and XMP packets run to
// a few megabytes at most).
constexpr png_uint_32 kChunkCacheMax = 1000;
constexpr png_alloc_size_t kChunkMallocMax = png_alloc_size_t{32} << 20;

// Deflate expands at most 1032 times (a 258-byte match in 2 bits).
constexpr uint64_t kDeflateMaxRatio = 1032;

// Not inlined: their locals stay out of the frame that holds the setjmp.
[[gnu::noinline]] void ReadMetadata(png_structp Png, png_infop Info, Metadata& Out) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(Png, Info, &x, &y, &unit)) {
        Out.resolution = Resolution{unit == PNG_RESOLUTION_METER ? Resolution::Unit::Metre : Resolution::Unit::None,
                                    static_cast<double>(x), static_cast<double>(y)};
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(Png, Info, &name, &compression, &profile, &length) && profile && length) {
        Out.iccProfile.assign(profile, profile + length);
        Out.iccName = name ? name : "";
    }
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(Png, Info, &exifSize, &exif) && exif && exifSize) Out.exif.assign(exif, exif + exifSize);
}

[[gnu::noinline]] void ReadText(png_structp Png, png_infop Info, Metadata& Out) {
    png_textp text = nullptr;
    int count = 0;
    png_get_text(Png, Info, &text, &count);
    for (int k = 0; k < count; ++k) {
        TextEntry entry;
        entry.key = Latin1ToUtf8(text[k].key ? text[k].key : "");
        const bool international = text[k].compression >= PNG_ITXT_COMPRESSION_NONE;
        const std::string body(text[k].text ? text[k].text : "", international ? text[k].itxt_length : text[k].text_length);
        entry.text = international ? body : Latin1ToUtf8(body);
        if (international) {
            entry.language = text[k].lang ? text[k].lang : "";
            entry.translatedKey = text[k].lang_key ? text[k].lang_key : "";
        }
        Out.text.push_back(std::move(entry));
    }
}

std::vector<uint8_t> EncodeRows(const std::string& Name, int32_t Width, int32_t Height, int ColorType, bool Bgr,
                                const uint8_t* Data, std::size_t RowBytes, const Metadata& Meta) {
    std::vector<uint8_t> out;
    WriteHandles h;
    PngJump jump{};
    // The text entries as libpng takes them, kept alive through the write.
    std::vector<std::string> strings;
    std::vector<png_text> text;
    h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &jump, OnPngError, OnPngWarning);
    if (h.png) h.info = png_create_info_struct(h.png);
    if (!h.png || !h.info) Refuse("cannot write " + Name, ": out of memory", "");
    strings.reserve(4 * Meta.text.size());
    for (const TextEntry& t : Meta.text) {
        const auto key = Utf8ToLatin1(t.key);
        if (!key || key->empty() || key->size() > 79) continue;  // PNG keywords are 1 to 79 Latin-1 characters
        const auto latin = Utf8ToLatin1(t.text);
        const bool international = !latin || !t.language.empty() || !t.translatedKey.empty() || t.key == kXmpKey;
        png_text entry{};
        strings.push_back(*key);
        entry.key = strings.back().data();
        strings.push_back(international ? t.text : *latin);
        entry.text = strings.back().data();
        if (international) {
            entry.compression = t.text.size() > 1024 ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
            entry.itxt_length = t.text.size();
            strings.push_back(t.language);
            entry.lang = strings.back().data();
            strings.push_back(t.translatedKey);
            entry.lang_key = strings.back().data();
        } else {
            entry.compression = latin->size() > 1024 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
            entry.text_length = latin->size();
        }
        text.push_back(entry);
    }
    if (setjmp(jump.jump)) Refuse("cannot write " + Name, ": ", jump.message);
    // A profile libpng finds wrong for the picture is left out with a warning.
    png_set_benign_errors(h.png, 1);
    png_set_write_fn(h.png, &out, WriteToMemory, Flush);
    png_set_IHDR(h.png, h.info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8, ColorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (const auto& r = Meta.resolution) {
        const bool perMetre = r->unit != Resolution::Unit::None;
        const double x = perMetre ? r->XPerInch() / 0.0254 : r->x, y = perMetre ? r->YPerInch() / 0.0254 : r->y;
        if (x >= 0.5 && y >= 0.5 && x < 2147483647.0 && y < 2147483647.0) {
            png_set_pHYs(h.png, h.info, static_cast<png_uint_32>(x + 0.5), static_cast<png_uint_32>(y + 0.5),
                         perMetre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
        }
    }
    if (!Meta.iccProfile.empty() && ColorType != PNG_COLOR_TYPE_GRAY) {
        png_set_iCCP(h.png, h.info, Meta.iccName.empty() ? "ICC profile" : Meta.iccName.c_str(),
                     PNG_COMPRESSION_TYPE_BASE, Meta.iccProfile.data(), static_cast<png_uint_32>(Meta.iccProfile.size()));
    }
    if (!text.empty()) png_set_text(h.png, h.info, text.data(), static_cast<int>(text.size()));
    if (!Meta.exif.empty()) {
        png_set_eXIf_1(h.png, h.info, static_cast<png_uint_32>(Meta.exif.size()), const_cast<png_bytep>(Meta.exif.data()));
    }
    png_write_info(h.png, h.info);
    if (Bgr) png_set_bgr(h.png);
    for (int32_t y = 0; y < Height; ++y) {
        png_write_row(h.png, const_cast<png_bytep>(Data + static_cast<std::size_t>(y) * RowBytes));
    }
    png_write_end(h.png, h.info);
    return out;
}

}  // namespace

Picture DecodePng(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels) {
    const uint64_t idat = ScanChunks(Data, Name);
    ReadHandles h;
    Picture out;
    out.format = PictureFormat::Png;
    Reader reader{Data, 8};
    PngJump jump{};
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &jump, OnPngError, OnPngWarning);
    if (h.png) h.info = png_create_info_struct(h.png);
    if (!h.png || !h.info) Refuse("cannot read " + Name, ": out of memory", "");
    if (setjmp(jump.jump)) Refuse(Name, " is a corrupt PNG file: ", jump.message);
    png_set_read_fn(h.png, &reader, ReadFromMemory);
    png_set_sig_bytes(h.png, 8);
    png_set_chunk_cache_max(h.png, kChunkCacheMax);
    png_set_chunk_malloc_max(h.png, kChunkMallocMax);
    png_read_info(h.png, h.info);

    const png_uint_32 width = png_get_image_width(h.png, h.info);
    const png_uint_32 height = png_get_image_height(h.png, h.info);
    CheckPictureSize(Name, width, height, MaxPixels);
    const int depth = png_get_bit_depth(h.png, h.info);
    const int colorType = png_get_color_type(h.png, h.info);
    // What the header claims against what the file holds: the image data
    // inflates to at least a row's samples for every row.
    const uint64_t rowBits = uint64_t{width} * depth * png_get_channels(h.png, h.info);
    if (idat * kDeflateMaxRatio + 1024 < (rowBits + 7) / 8 * height) ClaimsTooMuch(Name, width, height, idat);
    const bool transparency = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
    out.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    out.isGrey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    ReadMetadata(h.png, h.info, out.metadata);

    if (depth == 16) png_set_scale_16(h.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(h.png);
    if (out.isGrey && depth < 8) png_set_expand_gray_1_2_4_to_8(h.png);
    if (transparency) png_set_tRNS_to_alpha(h.png);
    if (out.isGrey) png_set_gray_to_rgb(h.png);
    if (!out.hasAlpha) png_set_filler(h.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(h.png);
    const int passes = png_set_interlace_handling(h.png);
    png_read_update_info(h.png, h.info);
    if (png_get_rowbytes(h.png, h.info) != static_cast<std::size_t>(width) * 4) {
        Refuse(Name, " has a pixel format the tool cannot convert", "");
    }

    // The rows take memory as they are decoded (see Image::Unset).
    out.image = Image::Unset(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (passes > 1) {
        // Each pass of an interlaced picture adds to every row.
        std::memset(out.image.pixels.data(), 0, out.image.pixels.size());
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(h.png, out.image.at(0, static_cast<int32_t>(y)), nullptr);
    }
    png_read_end(h.png, h.info);
    ReadText(h.png, h.info, out.metadata);
    return out;
}

std::vector<uint8_t> EncodePng(const Image& Picture, const Metadata& Meta, const std::string& Name) {
    return EncodeRows(Name, Picture.width, Picture.height, PNG_COLOR_TYPE_RGB_ALPHA, true, Picture.pixels.data(),
                      static_cast<std::size_t>(Picture.stride()), Meta);
}

std::vector<uint8_t> EncodeGreyPng(const Mask& Levels, const std::string& Name) {
    return EncodeRows(Name, Levels.width, Levels.height, PNG_COLOR_TYPE_GRAY, false, Levels.levels.data(),
                      static_cast<std::size_t>(Levels.width), {});
}

}  // namespace tessary::cli
