// JPEG through libjpeg-turbo, from and to memory.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <limits>
#include <cstdlib>
#include <cstring>

#include "error.h"
#include "picture_io.h"

namespace tessary::cli {

namespace {

// The manager must stay the first member: libjpeg hands back a pointer to it, which OnJpegError
// casts to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's error_exit must not return, and a C++ exception should not unwind through C frames. So
// the text is formatted into the state and control jumps to the caller's setjmp, which throws from
// C++ code.
[[noreturn]] void OnJpegError(j_common_ptr Info) {
    auto* state = reinterpret_cast<JpegError*>(Info->err);
    Info->err->format_message(Info, state->message);
    std::longjmp(state->jump, 1);
}

// libjpeg only warns about a file that ends early or loses its place, and
// fills the missing rows with grey; the tool takes such a file as corrupt,
// as it does a PNG file. Other warnings (stray bytes between markers, which
// many cameras write) are passed over.
void OnJpegMessage(j_common_ptr Info, int Level) {
    // Warnings come with level -1; levels from 0 up are trace messages.
    if (Level >= 0) return;
    const int code = Info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) OnJpegError(Info);
}

// jpeg_std_error fills in the whole manager, so the two replacements must follow it or they would
// be overwritten.
JpegError* Hook(JpegError& State) {
    jpeg_std_error(&State.manager);
    State.manager.error_exit = OnJpegError;
    State.manager.emit_message = OnJpegMessage;
    return &State;
}

// The flag keeps the destructor from destroying a struct that jpeg_create_decompress never
// finished setting up.
struct Decompressor {
    jpeg_decompress_struct info{};
    bool created = false;
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

struct Compressor {
    jpeg_compress_struct info{};
    bool created = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~Compressor() {
        if (created) jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

// Exif in JPEG: an APP1 segment that starts with "Exif" and two zeros.
constexpr char kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
// Six bytes: the array is spelled out by character, so no terminator is added.
constexpr std::size_t kExifSignatureSize = sizeof kExifSignature;

// XMP in JPEG: an APP1 segment that starts with this name and its zero.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
constexpr std::size_t kXmpSignatureSize = sizeof kXmpSignature;  // with the zero

}  // namespace

// Reads the header, checks the size before any pixel memory is asked for, collects the metadata
// from the saved markers, then decodes row by row. Colour and grey files are expanded by the
// library straight into the image; CMYK ones go through cmykRow and are converted here.
Picture DecodeJpeg(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels) {
    Decompressor d;
    JpegError error{};
    Picture out;
    out.format = PictureFormat::Jpeg;
    std::vector<uint8_t> cmykRow;
    d.info.err = &Hook(error)->manager;
    // Returns 0 at first and nonzero after a jump from OnJpegError. The objects with destructors
    // are declared above it, cmykRow included, because a jump over a live destructor is undefined
    // behaviour.
    if (setjmp(error.jump)) throw RunError(Name + " is a corrupt JPEG file: " + error.message);
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, Data.data(), static_cast<unsigned long>(Data.size()));
    // Markers must be asked for before the header is read, or libjpeg discards them. APP1 carries
    // Exif and XMP, and APP2 the ICC profile.
    jpeg_save_markers(&d.info, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);
    CheckPictureSize(Name, d.info.image_width, d.info.image_height, MaxPixels);
    // Progressive files keep every coefficient: at most 6 bytes a pixel for
    // three full-size components, bounded by the pixel limit.
    d.info.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(
        MaxPixels * 8 + (uint64_t{64} << 20), static_cast<uint64_t>(std::numeric_limits<long>::max())));

    // Unit 0 with equal densities says no more than square pixels, so it is not recorded; 2 by 1
    // without a unit is kept as an aspect ratio.
    if (d.info.saw_JFIF_marker && !(d.info.density_unit == 0 && d.info.X_density == d.info.Y_density)) {
        const Resolution::Unit unit = d.info.density_unit == 1   ? Resolution::Unit::Inch
                                      : d.info.density_unit == 2 ? Resolution::Unit::Centimetre
                                                                 : Resolution::Unit::None;
        out.metadata.resolution = Resolution{unit, static_cast<double>(d.info.X_density),
                                             static_cast<double>(d.info.Y_density)};
    }
    JOCTET* profile = nullptr;
    unsigned int profileSize = 0;
    // Joins the profile's APP2 pieces into one malloc'ed block that the caller must free.
    if (jpeg_read_icc_profile(&d.info, &profile, &profileSize) && profile) {
        out.metadata.iccProfile.assign(profile, profile + profileSize);
        std::free(profile);
    }
    // Each comment becomes an entry of its own, while a later Exif block replaces an earlier one.
    // A segment holding nothing after its signature is passed over.
    for (jpeg_saved_marker_ptr m = d.info.marker_list; m; m = m->next) {
        const std::string_view body(reinterpret_cast<const char*>(m->data), m->data_length);
        if (m->marker == JPEG_COM) {
            out.metadata.text.push_back({"Comment", TextAsUtf8(body), "", ""});
        } else if (m->marker == JPEG_APP0 + 1 && body.size() > kXmpSignatureSize &&
                   body.compare(0, kXmpSignatureSize, std::string_view(kXmpSignature, kXmpSignatureSize)) == 0) {
            out.metadata.text.push_back({kXmpKey, std::string(body.substr(kXmpSignatureSize)), "", ""});
        } else if (m->marker == JPEG_APP0 + 1 && body.size() > kExifSignatureSize &&
                   body.compare(0, kExifSignatureSize, std::string_view(kExifSignature, kExifSignatureSize)) == 0) {
            out.metadata.exif.assign(m->data + kExifSignatureSize, m->data + m->data_length);
        }
    }

    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    out.isGrey = d.info.num_components == 1;
    // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB. For the rest, BGRA
    // output matches the image's layout and sets alpha to 255. This must be set between reading
    // the header and starting decompression.
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&d.info);
    out.image = Image::Unset(static_cast<int32_t>(d.info.output_width), static_cast<int32_t>(d.info.output_height));
    if (cmyk) cmykRow.resize(static_cast<std::size_t>(d.info.output_width) * 4);
    while (d.info.output_scanline < d.info.output_height) {
        uint8_t* row = out.image.at(0, static_cast<int32_t>(d.info.output_scanline));
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&d.info, &target, 1) != 1) continue;
        if (!cmyk) continue;
        // Adobe's CMYK files store the inks inverted: 255 is no ink.
        const bool inverted = d.info.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < d.info.output_width; ++x) {
            unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], yy = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
            // After this step 255 means no ink in both kinds of file, so each colour is its ink's
            // value scaled by black's. Plain values c = 51 and k = 0 become 204 and 255, and red
            // is (204 * 255 + 127) / 255 = 204.
            if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
            row[4 * x + 0] = static_cast<uint8_t>((yy * k + 127) / 255);
            row[4 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
            row[4 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
            row[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&d.info);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const Image& Picture, const Metadata& Meta, const std::string& Name, int Quality) {
    Compressor c;
    JpegError error{};
    // Everything with a destructor exists before the setjmp.
    std::string exif;
    // A segment's 16-bit length counts its own two bytes, leaving 65533 for signature and data.
    // Exif may thus be 65527 bytes; a larger block is left out, as cutting it would break its
    // structure.
    if (!Meta.exif.empty() && Meta.exif.size() + kExifSignatureSize <= 65533) {
        exif.assign(kExifSignature, kExifSignatureSize);
        exif.append(reinterpret_cast<const char*>(Meta.exif.data()), Meta.exif.size());
    }
    std::string xmp;
    for (const TextEntry& t : Meta.text) {
        // The signature takes 29 bytes, leaving 65504 for the XMP text. Should several entries
        // fit, the last is written.
        if (t.key == kXmpKey && t.text.size() + kXmpSignatureSize <= 65533) {
            xmp.assign(kXmpSignature, kXmpSignatureSize);
            xmp += t.text;
        }
    }
    c.info.err = &Hook(error)->manager;
    if (setjmp(error.jump)) throw RunError("cannot write " + Name + ": " + error.message);
    if (Picture.width > JPEG_MAX_DIMENSION || Picture.height > JPEG_MAX_DIMENSION) {
        throw RunError("cannot write " + Name + ": JPEG holds at most " + std::to_string(JPEG_MAX_DIMENSION) +
                       " pixels a side");
    }
    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = static_cast<JDIMENSION>(Picture.width);
    c.info.image_height = static_cast<JDIMENSION>(Picture.height);
    c.info.input_components = 4;
    // Four bytes a pixel with the last one ignored, so the image's rows go in unconverted and
    // alpha has no effect.
    c.info.in_color_space = JCS_EXT_BGRX;
    // Needs in_color_space set, since it picks the file's colour space from it. It also resets
    // quality, sampling and density, so those settings have to come after.
    jpeg_set_defaults(&c.info);
    // Every colour at full resolution (no 4:2:0 halving of the chroma):
    // effects draw sharp coloured edges, which halved chroma smears.
    jpeg_set_quality(&c.info, Quality, TRUE);
    for (int k = 0; k < c.info.num_components; ++k) {
        c.info.comp_info[k].h_samp_factor = 1;
        c.info.comp_info[k].v_samp_factor = 1;
    }
    // Costs an extra pass to fit the Huffman tables to this picture: a smaller file with the same
    // pixels.
    c.info.optimize_coding = TRUE;
    if (const auto& r = Meta.resolution) {
        // JFIF densities are 16-bit counts per inch or per centimetre (or an aspect ratio).
        const bool none = r->unit == Resolution::Unit::None, cm = r->unit == Resolution::Unit::Centimetre;
        // JFIF has no metre unit, so metres go through inches: 11811 per metre becomes 299.9994
        // and is stored as 300.
        const double x = none || cm ? r->x : r->XPerInch(), y = none || cm ? r->y : r->YPerInch();
        // These bounds keep the rounded values within 1 to 65535; outside them the defaults stay
        // and no density is recorded.
        if (x >= 0.5 && y >= 0.5 && x < 65535.5 && y < 65535.5) {
            c.info.density_unit = static_cast<UINT8>(none ? 0 : cm ? 2 : 1);
            c.info.X_density = static_cast<UINT16>(x + 0.5);
            c.info.Y_density = static_cast<UINT16>(y + 0.5);
        }
    }
    // libjpeg accepts extra markers only after this call and before the first row, so all the
    // metadata is written in between.
    jpeg_start_compress(&c.info, TRUE);
    if (!exif.empty()) {
        jpeg_write_marker(&c.info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                          static_cast<unsigned int>(exif.size()));
    }
    if (!xmp.empty()) {
        jpeg_write_marker(&c.info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(xmp.data()),
                          static_cast<unsigned int>(xmp.size()));
    }
    // Splits the profile over as many APP2 segments as it needs, so the limit of one segment does
    // not apply.
    if (!Meta.iccProfile.empty()) {
        jpeg_write_icc_profile(&c.info, Meta.iccProfile.data(), static_cast<unsigned int>(Meta.iccProfile.size()));
    }
    for (const TextEntry& t : Meta.text) {
        if (t.key == "Comment") {
            jpeg_write_marker(&c.info, JPEG_COM, reinterpret_cast<const JOCTET*>(t.text.data()),
                              static_cast<unsigned int>(std::min<std::size_t>(t.text.size(), 65533)));
        }
    }
    while (c.info.next_scanline < c.info.image_height) {
        // The cast only satisfies libjpeg's non-const signature; the compressor reads the row and
        // does not change it.
        JSAMPROW row = const_cast<JSAMPROW>(Picture.at(0, static_cast<int32_t>(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    // Buffer and size are final only after jpeg_finish_compress. The bytes are copied because the
    // Compressor frees the buffer on return.
    return std::vector<uint8_t>(c.buffer, c.buffer + c.size);
}

}  // namespace tessary::cli
