/*
 * Reads PNG files into BGRA pictures and writes BGRA pictures or grey masks as PNG, using libpng.
 * ReadPng checks signature and header, sets up conversions that bring the accepted formats to four
 * bytes a pixel, and decodes straight into the image's rows. Both writers go through WriteRows,
 * which encodes into memory and hands the finished bytes to WriteWholeFile. An error inside libpng
 * jumps back to the setjmp of the running read or write, where it becomes a RunError, and the
 * handle structs release the libpng objects.
 */
#include "png_io.h"

#include <png.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "output_file.h"
#include "error.h"

namespace tessary::cli {

namespace {

// libpng reports errors through a callback that must not return; it jumps
// back to the setjmp of the function that started the read or write. Every
// object with a destructor in those functions exists before the setjmp.
struct PngJump {
    std::jmp_buf jump;
    // A plain array, since the jump passes over destructors and a string built on the way could
    // leak. Longer messages are cut to 199 characters.
    char message[200];
};

[[noreturn]] void OnPngError(png_structp Png, png_const_charp Message) {
    auto* state = static_cast<PngJump*>(png_get_error_ptr(Png));
    std::snprintf(state->message, sizeof state->message, "%s", Message);
    // libpng does not expect its error callback to return, so control leaves here for the setjmp,
    // which then yields 1.
    std::longjmp(state->jump, 1);
}

// Given in place of libpng's default handler, which would print warnings to standard error.
void OnPngWarning(png_structp, png_const_charp) {}

struct ReadHandles {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs after a failure at any stage, so handles that were not created are passed as null,
    // which libpng accepts. The file is closed after the reader that uses it.
    ~ReadHandles() {
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

struct WriteHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteHandles() { png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr); }
};

// Reads errno, so it has to be called directly after the failed call, before anything else can
// change it.
std::string SystemError(const std::string& What, const std::string& Path) {
    return What + " " + Path + ": " + std::strerror(errno);
}

// The library takes sizes as signed 32-bit values and multiplies them in that
// width, so 4 x width x height must stay within it.
bool FitsLibrarySizes(uint64_t Width, uint64_t Height) {
    // Computed in 64 bits, where even the largest sides a PNG header allows do not overflow.
    // 23170x23170 needs 2147395600 bytes and fits; 23171x23171 needs 2147580964 and does not.
    return Width >= 1 && Height >= 1 &&
           Width * Height * 4 <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

// Appends each piece libpng produces to the vector that WriteRows registered as the I/O pointer.
void WriteToMemory(png_structp Png, png_bytep Data, png_size_t Length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
    out->insert(out->end(), Data, Data + Length);
}

// Has nothing to do in memory, but must be supplied: without it libpng would use its default,
// which treats the I/O pointer as a FILE.
void Flush(png_structp) {}

// Encodes Rows (rowBytes each) as a PNG of ColorType in memory, then writes
// the file (see OutputFile) once it is complete.
void WriteRows(const std::string& Path, int32_t Width, int32_t Height, int ColorType, bool Bgr,
               const uint8_t* Data, std::size_t RowBytes) {
    // Declared outside the block so that it outlives the libpng objects, which are already freed
    // when the file is written.
    std::vector<uint8_t> bytes;
    {
        WriteHandles h;
        PngJump jump{};
        h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &jump, OnPngError, OnPngWarning);
        if (h.png) h.info = png_create_info_struct(h.png);
        if (!h.png || !h.info) throw RunError("cannot write " + Path + ": out of memory");
        // Returns 0 when first called and the writing goes on; after an error control arrives here
        // again with 1. The file has not been touched at that point.
        if (setjmp(jump.jump)) throw RunError("cannot write " + Path + ": " + jump.message);
        png_set_write_fn(h.png, &bytes, WriteToMemory, Flush);
        png_set_IHDR(h.png, h.info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
                     ColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(h.png, h.info);
        // Set after the header is written and before the first row: the pixels are BGRA in memory,
        // while PNG stores RGBA.
        if (Bgr) png_set_bgr(h.png);
        for (int32_t y = 0; y < Height; ++y) {
            png_write_row(h.png, const_cast<png_bytep>(Data + static_cast<std::size_t>(y) * RowBytes));
        }
        png_write_end(h.png, h.info);
    }
    WriteWholeFile(Path, bytes);
}

}  // namespace

PngPicture ReadPng(const std::string& Path, uint64_t MaxPixels) {
    ReadHandles h;
    PngPicture out;
    std::vector<png_bytep> rows;
    h.file = std::fopen(Path.c_str(), "rb");
    if (!h.file) throw RunError(SystemError("cannot read", Path));
    unsigned char signature[8];
    // A file shorter than eight bytes is refused here as well.
    if (std::fread(signature, 1, 8, h.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        throw RunError(Path + " is not a PNG file");
    }
    PngJump jump{};
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &jump, OnPngError, OnPngWarning);
    if (h.png) h.info = png_create_info_struct(h.png);
    if (!h.png || !h.info) throw RunError("cannot read " + Path + ": out of memory");
    if (setjmp(jump.jump)) throw RunError(Path + " is a corrupt PNG file: " + jump.message);
    png_init_io(h.png, h.file);
    // The signature has already been read from the file, so libpng must be told not to look for it
    // again.
    png_set_sig_bytes(h.png, 8);
    png_read_info(h.png, h.info);

    const png_uint_32 width = png_get_image_width(h.png, h.info);
    const png_uint_32 height = png_get_image_height(h.png, h.info);
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // Only the header has been read so far, so a small file claiming a huge size costs no pixel
    // memory.
    if (pixels > MaxPixels) {
        throw RunError(Path + " is " + std::to_string(width) + "x" + std::to_string(height) + ", " +
                       std::to_string(pixels) + " pixels, above the limit of " + std::to_string(MaxPixels) +
                       " (raise it with --max-pixels)");
    }
    if (!FitsLibrarySizes(width, height)) {
        throw RunError(Path + " is too large: " + std::to_string(width) + "x" + std::to_string(height));
    }
    const int depth = png_get_bit_depth(h.png, h.info);
    const int colorType = png_get_color_type(h.png, h.info);
    const bool transparency = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
    // A tRNS chunk counts as alpha too, since it is expanded into a full channel below. Palette
    // files carry the colour bit and so are not grey.
    out.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    out.isGrey = (colorType & PNG_COLOR_MASK_COLOR) == 0;

    if (depth == 16) png_set_scale_16(h.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(h.png);
    if (out.isGrey && depth < 8) png_set_expand_gray_1_2_4_to_8(h.png);
    if (transparency) png_set_tRNS_to_alpha(h.png);
    if (out.isGrey) png_set_gray_to_rgb(h.png);
    // Adds a fourth byte of 255 after the colour, so files without alpha come out opaque and in
    // the same layout.
    if (!out.hasAlpha) png_set_filler(h.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(h.png);
    png_set_interlace_handling(h.png);
    png_read_update_info(h.png, h.info);
    // Rows are decoded directly into the image, so a row of any other length than four bytes a
    // pixel must be stopped before decoding starts.
    if (png_get_rowbytes(h.png, h.info) != static_cast<std::size_t>(width) * 4) {
        throw RunError(Path + " has a pixel format the tool cannot convert");
    }

    out.image = Image(static_cast<int32_t>(width), static_cast<int32_t>(height));
    rows.resize(height);
    // The row pointers lead into out.image, whose buffer must therefore stay in place until the
    // read is done. For interlaced files libpng goes over these rows several times.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.image.at(0, static_cast<int32_t>(y));
    png_read_image(h.png, rows.data());
    // Reads the rest of the file, so damage after the pixels that libpng treats as an error is
    // reported too.
    png_read_end(h.png, nullptr);
    return out;
}

void WritePng(const std::string& Path, const Image& Picture) {
    WriteRows(Path, Picture.width, Picture.height, PNG_COLOR_TYPE_RGB_ALPHA, true, Picture.pixels.data(),
              static_cast<std::size_t>(Picture.stride()));
}

// A mask has one byte a pixel and no padding, so its width is also the row length, and there is no
// channel order to swap.
void WriteGreyPng(const std::string& Path, const Mask& Levels) {
    WriteRows(Path, Levels.width, Levels.height, PNG_COLOR_TYPE_GRAY, false, Levels.levels.data(),
              static_cast<std::size_t>(Levels.width));
}

}  // namespace tessary::cli
