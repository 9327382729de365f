// TIFF through libtiff, from and to memory. The first page is read; common
// layouts (8- or 16-bit grey or RGB, with or without alpha, in strips, top
// row first) row by row as they are, any other through libtiff's RGBA
// interface. Written as 8-bit RGBA with unassociated alpha, deflate-compressed.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "error.h"
#include "picture_io.h"

namespace tessary::cli {

namespace {

// One table serves both directions: ReadMetadata looks up each tag and stores its text under the
// key, and EncodeTiff matches entry keys against the same rows. A new row therefore takes effect
// in reading and writing at once.
constexpr TiffText kTextTags[] = {{"Description", TIFFTAG_IMAGEDESCRIPTION},
                                  {"Title", TIFFTAG_DOCUMENTNAME},
                                  {"Author", TIFFTAG_ARTIST},
                                  {"Copyright", TIFFTAG_COPYRIGHT},
                                  {"Software", TIFFTAG_SOFTWARE}};

// The file in memory, as libtiff's client procedures see it.
struct Stream {
    std::span<const uint8_t> input;  // reading
    // Non-null marks the stream as one being written. The vector belongs to EncodeTiff, which must
    // keep it alive until the TIFF handle is closed.
    std::vector<uint8_t>* output = nullptr;  // writing
    // One position shared by reads, writes and seeks. It may lie past the end: a read there gives
    // 0 bytes, and a write fills the gap with zeros.
    uint64_t at = 0;
    std::string error;  // libtiff's last error message

    uint64_t size() const { return output ? output->size() : input.size(); }
};

tmsize_t ReadProc(thandle_t Handle, void* Buffer, tmsize_t Size) {
    auto* s = static_cast<Stream*>(Handle);
    // The position is checked before the subtraction below, which is unsigned and would wrap if
    // the position lay past the end. With 100 bytes and the position at 90, a request for 50
    // copies 10.
    if (s->output || Size < 0 || s->at >= s->input.size()) return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(Size), s->input.size() - s->at);
    std::memcpy(Buffer, s->input.data() + s->at, n);
    s->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t Handle, void* Buffer, tmsize_t Size) {
    auto* s = static_cast<Stream*>(Handle);
    if (!s->output || Size < 0) return -1;
    const uint64_t end = s->at + static_cast<uint64_t>(Size);
    // Grows the vector only when the write passes its end, so libtiff can seek back and patch
    // bytes already written. In a 100-byte file, 4 bytes at 4 overwrite in place, while 20 bytes
    // at 100 make it 120.
    if (end > s->output->size()) s->output->resize(end);
    std::memcpy(s->output->data() + s->at, Buffer, static_cast<std::size_t>(Size));
    s->at = end;
    return Size;
}

toff_t SeekProc(thandle_t Handle, toff_t Offset, int Whence) {
    auto* s = static_cast<Stream*>(Handle);
    const int64_t base = Whence == SEEK_CUR ? static_cast<int64_t>(s->at)
                         : Whence == SEEK_END ? static_cast<int64_t>(s->size())
                                              : 0;
    // The offset type is unsigned, so a step backwards arrives as a huge number, and the cast
    // makes it negative again. From the end of a 100-byte file, -8 leads to 92. A target below
    // zero is refused and leaves the position unchanged.
    const int64_t to = base + static_cast<int64_t>(Offset);
    if (to < 0) return static_cast<toff_t>(-1);
    s->at = static_cast<uint64_t>(to);
    return s->at;
}

// Nothing to release here, since the buffers belong to the callers of Open.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t Handle) { return static_cast<Stream*>(Handle)->size(); }
// Returning 0 declines memory mapping, so libtiff fetches the data through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the formatted message in the Stream, where Corrupt and EncodeTiff pick it up for their
// exceptions. A later error replaces an earlier one, and text beyond 511 characters is cut. The
// non-zero return tells libtiff the error is handled, so its process-wide handler stays silent.
int OnError(TIFF*, void* User, const char*, const char* Format, va_list Args) {
    char text[512];
    std::vsnprintf(text, sizeof text, Format, Args);
    static_cast<Stream*>(User)->error = text;
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the TIFF on every way out, exceptions included. Closing can still call the client
// procedures, so a Handle must be declared after the Stream it uses and be destroyed before it.
struct Handle {
    TIFF* tiff = nullptr;
    ~Handle() {
        if (tiff) TIFFClose(tiff);
    }
};

// libtiff allocates no single block above this for a file of its own (the
// tool's picture buffers are its own).
constexpr tmsize_t kMaxSingleAlloc = tmsize_t{256} << 20;

// Ties the TIFF to S twice, as the client handle of the procedures and as the user data of the
// error handlers, so S must stay at its address until the TIFF is closed. Returns null when
// libtiff cannot open the stream; the callers turn that into an exception.
TIFF* Open(Stream& S, const char* Mode, const std::string& Name) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) throw RunError("cannot read " + Name + ": out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &S);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &S);
    TIFF* tiff = TIFFClientOpenExt(Name.c_str(), Mode, &S, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                   MapProc, UnmapProc, options);
    // The options are needed only during the open call, so they are freed whether or not it
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

[[noreturn]] void Corrupt(const std::string& Name, const Stream& S) {
    throw RunError(Name + " is a corrupt TIFF file" + (S.error.empty() ? std::string() : ": " + S.error));
}

void ReadMetadata(TIFF* Tiff, Metadata& Out) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    // Both values must be present and above zero, otherwise the picture keeps no resolution at
    // all.
    if (TIFFGetField(Tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(Tiff, TIFFTAG_YRESOLUTION, &y) && x > 0 && y > 0) {
        // A file without a unit tag gets the TIFF default, inches.
        TIFFGetFieldDefaulted(Tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        Out.resolution = Resolution{unit == RESUNIT_CENTIMETER ? Resolution::Unit::Centimetre
                                    : unit == RESUNIT_NONE     ? Resolution::Unit::None
                                                               : Resolution::Unit::Inch,
                                    x, y};
    }
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(Tiff, TIFFTAG_ICCPROFILE, &count, &data) && data && count) {
        // The pointer leads into memory libtiff owns, so the bytes are copied out before the TIFF
        // is closed.
        Out.iccProfile.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + count);
    }
    for (const TiffText& t : kTextTags) {
        char* text = nullptr;
        if (TIFFGetField(Tiff, t.tag, &text) && text) Out.text.push_back({t.key, TextAsUtf8(text), "", ""});
    }
    if (TIFFGetField(Tiff, TIFFTAG_XMLPACKET, &count, &data) && data && count) {
        // The packet comes with a length and need not end in a zero byte, hence the string built
        // from pointer and count.
        Out.text.push_back({kXmpKey, std::string(static_cast<char*>(data), count), "", ""});
    }
}

// The rows as stored, for 8- or 16-bit unsigned grey or RGB in strips, top
// row first; false when the file is laid out otherwise.
bool ReadPlain(TIFF* Tiff, const std::string& Name, Stream& S, Picture& Out) {
    uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT,
             orientation = ORIENTATION_TOPLEFT;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(Tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Photometric has no default to fall back on, so without it the file goes to the RGBA route.
    if (!TIFFGetField(Tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    // Zero stands for everything this route does not handle, among it palette pictures and grey
    // where 0 means white.
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0;
    if (colours == 0 || (bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT || planar != PLANARCONFIG_CONTIG ||
        orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(Tiff) || samples < colours || samples > colours + 4) {
        return false;
    }
    const bool alpha = samples > colours && extraCount > 0;
    // Only the first extra sample counts as alpha, and only the type "associated" means that the
    // colours were multiplied by it. Other types are taken as plain alpha.
    const bool associated = alpha && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    Out.hasAlpha = alpha;
    Out.isGrey = colours == 1;
    const tmsize_t lineSize = TIFFScanlineSize(Tiff);
    // Guards the indexing below. At width 100 with 4 samples of 16 bits a row needs 800 bytes, and
    // the last sample read ends at byte 799; a shorter scanline sends the file to the RGBA route.
    if (lineSize < static_cast<tmsize_t>(Out.image.width) * samples * (bits / 8)) return false;
    std::vector<uint8_t> line(static_cast<std::size_t>(lineSize));
    for (int32_t y = 0; y < Out.image.height; ++y) {
        // From here on a failure is final and does not fall back to the RGBA route. Rows are read
        // in ascending order, as compressed strips are decoded in sequence.
        if (TIFFReadScanline(Tiff, line.data(), static_cast<uint32_t>(y), 0) < 0) Corrupt(Name, S);
        uint8_t* row = Out.image.at(0, y);
        for (int32_t x = 0; x < Out.image.width; ++x) {
            uint8_t level[4];
            for (int c = 0; c < colours + (alpha ? 1 : 0); ++c) {
                // Stepping by the file's sample count skips extra samples beyond the alpha. For
                // pixel 2 of a 4-sample row, c = 1 gives k = 9, which is bytes 18 and 19 at 16
                // bits.
                const std::size_t k = static_cast<std::size_t>(x) * samples + c;
                if (bits == 8) {
                    level[c] = line[k];
                } else {
                    uint16_t v;
                    // Copied bytewise because the buffer is one of bytes; libtiff has already put
                    // the samples in the machine's byte order.
                    std::memcpy(&v, &line[2 * k], 2);
                    level[c] = Scale16(v);
                }
            }
            uint8_t* p = row + 4 * x;
            // The picture stores B, G, R, A. RGB levels are swapped into that order, and a single
            // grey level is repeated in all three colours.
            p[0] = level[colours == 3 ? 2 : 0];
            p[1] = level[colours == 3 ? 1 : 0];
            p[2] = level[0];
            p[3] = alpha ? level[colours] : 255;
        }
    }
    if (associated) Unpremultiply(Out.image);
    return true;
}

// Any layout libtiff can turn into RGBA (palette, bilevel, CMYK, YCbCr,
// tiles, other orientations); its alpha comes premultiplied.
void ReadThroughRgba(TIFF* Tiff, const std::string& Name, Stream& S, Picture& Out) {
    char message[1024] = "";
    if (!TIFFRGBAImageOK(Tiff, message)) {
        throw RunError(Name + " is a TIFF file the tool cannot convert: " + message);
    }
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageBegin(&reader, Tiff, 0, message)) Corrupt(Name, S);
    // Declared only after Begin has succeeded, so that the reader is released on return and also
    // when Corrupt throws below.
    struct End {
        TIFFRGBAImage* r;
        ~End() { TIFFRGBAImageEnd(r); }
    } end{&reader};
    // Must be set before the Get call, which then delivers the top row first; libtiff's own
    // default is bottom row first.
    reader.req_orientation = ORIENTATION_TOPLEFT;
    Out.hasAlpha = reader.alpha != 0;
    Out.isGrey = reader.photometric == PHOTOMETRIC_MINISBLACK || reader.photometric == PHOTOMETRIC_MINISWHITE;
    const uint32_t width = static_cast<uint32_t>(Out.image.width), height = static_cast<uint32_t>(Out.image.height);
    // Packed R, G, B, A bytes a pixel; its memory is taken as libtiff fills it.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[static_cast<std::size_t>(width) * height]);
    if (!TIFFRGBAImageGet(&reader, raster.get(), width, height)) Corrupt(Name, S);
    // One running index covers raster and picture alike, which relies on the picture's rows lying
    // back to back at 4 bytes a pixel.
    for (std::size_t k = 0; k < static_cast<std::size_t>(width) * height; ++k) {
        const uint32_t v = raster[k];
        uint8_t* p = &Out.image.pixels[4 * k];
        p[0] = static_cast<uint8_t>(TIFFGetB(v));
        p[1] = static_cast<uint8_t>(TIFFGetG(v));
        p[2] = static_cast<uint8_t>(TIFFGetR(v));
        p[3] = Out.hasAlpha ? static_cast<uint8_t>(TIFFGetA(v)) : 255;
    }
    if (Out.hasAlpha) Unpremultiply(Out.image);
}

}  // namespace

std::span<const TiffText> TiffTextTags() { return kTextTags; }

Picture DecodeTiff(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels) {
    Stream stream;
    stream.input = Data;
    Handle h;
    h.tiff = Open(stream, "r", Name);
    if (!h.tiff) Corrupt(Name, stream);
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(h.tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(h.tiff, TIFFTAG_IMAGELENGTH, &height)) {
        Corrupt(Name, stream);
    }
    // Comes before the casts to int32_t and the allocation below, both of which depend on the
    // header's width and height.
    CheckPictureSize(Name, width, height, MaxPixels);
    Picture out;
    out.format = PictureFormat::Tiff;
    out.image = Image::Unset(static_cast<int32_t>(width), static_cast<int32_t>(height));
    ReadMetadata(h.tiff, out.metadata);
    // ReadPlain may have set the alpha and grey flags before it returns false; ReadThroughRgba
    // sets both anew.
    if (!ReadPlain(h.tiff, Name, stream, out)) ReadThroughRgba(h.tiff, Name, stream, out);
    return out;
}

// Sets all the tags first, then writes the rows from top to bottom, since libtiff fixes the layout
// when the first row is written. The output grows in a local vector through WriteProc.
std::vector<uint8_t> EncodeTiff(const Image& Picture, const Metadata& Meta, const std::string& Name) {
    std::vector<uint8_t> bytes;
    Stream stream;
    stream.output = &bytes;
    {
        Handle h;
        h.tiff = Open(stream, "w", Name);
        if (!h.tiff) throw RunError("cannot write " + Name + ": " + stream.error);
        TIFF* t = h.tiff;
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(Picture.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(Picture.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        // RGB accounts for three of the four samples, so the fourth has to be declared, here as
        // alpha not multiplied into the colours.
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // The predictor tag belongs to the deflate codec and is known to libtiff only once the
        // compression has been set.
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // The default strip height is worked out from the bytes in a row, so width, bit depth and
        // sample count must be set before it.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        if (const auto& r = Meta.resolution) {
            // TIFF has no metre unit, so such values are written per centimetre: 11811 per metre
            // becomes 118.11.
            const bool metre = r->unit == Resolution::Unit::Metre;
            TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(metre ? r->x / 100 : r->x));
            TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(metre ? r->y / 100 : r->y));
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, r->unit == Resolution::Unit::Inch ? RESUNIT_INCH
                                                    : r->unit == Resolution::Unit::None ? RESUNIT_NONE
                                                                                         : RESUNIT_CENTIMETER);
        }
        if (!Meta.iccProfile.empty()) {
            TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(Meta.iccProfile.size()), Meta.iccProfile.data());
        }
        const bool hasDescription = std::any_of(Meta.text.begin(), Meta.text.end(),
                                                [](const TextEntry& e) { return e.key == "Description"; });
        for (const TextEntry& e : Meta.text) {
            if (e.key == kXmpKey) {
                TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(e.text.size()), e.text.data());
                continue;
            }
            // A comment takes the description tag only when no entry claims it; otherwise its key
            // matches no row of the table and it is not written.
            const std::string key = e.key == "Comment" && !hasDescription ? "Description" : e.key;
            for (const TiffText& tag : kTextTags) {
                // TIFF names its text tags ASCII; UTF-8 in them is what other
                // programs write and read for anything beyond it.
                if (key == tag.key) TIFFSetField(t, tag.tag, e.text.c_str());
            }
        }
        std::vector<uint8_t> row(static_cast<std::size_t>(Picture.width) * 4);
        for (int32_t y = 0; y < Picture.height; ++y) {
            const uint8_t* p = Picture.at(0, y);
            for (int32_t x = 0; x < Picture.width; ++x) {
                // Turns the picture's B, G, R, A back into the R, G, B, A order the tags declare,
                // in a separate row so that the caller's picture stays unchanged.
                row[4 * x] = p[4 * x + 2];
                row[4 * x + 1] = p[4 * x + 1];
                row[4 * x + 2] = p[4 * x];
                row[4 * x + 3] = p[4 * x + 3];
            }
            if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) {
                throw RunError("cannot write " + Name + ": " + stream.error);
            }
        }
        // Flushed explicitly because the closing in Handle's destructor cannot report a failure.
        // The enclosing block then closes the TIFF before the bytes are returned.
        if (!TIFFFlush(t)) throw RunError("cannot write " + Name + ": " + stream.error);
    }
    return bytes;
}

}  // namespace tessary::cli
