// WebP through libwebp: decoded into the picture's own rows, written
// lossless (the pixels exactly, transparent ones included) with the ICC
// profile and XMP in their chunks.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <string>

#include "error.h"
#include "picture_io.h"

namespace tessary::cli {

namespace {

// Turns libwebp's status into the words that end DecodeWebP's error messages; a value without its
// own case falls back to "error".
const char* StatusText(VP8StatusCode Status) {
    switch (Status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "bad bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data: the file ends early";
        default: return "error";
    }
}

// The largest side WebP can hold.
constexpr int32_t kMaxSide = 16383;

// Owns the demuxer so that it is freed on every way out of DecodeWebP, also when copying a chunk
// throws. A null handle, which WebPDemux returns on failure, may be deleted too.
struct Demuxer {
    WebPDemuxer* handle = nullptr;
    ~Demuxer() { WebPDemuxDelete(handle); }
};

// Holds everything libwebp allocates during one EncodeWebP call. The constructor puts each part in
// a valid empty state, so the destructor can release them all wherever a throw interrupts the
// work.
struct Encoding {
    WebPPicture picture;
    WebPMemoryWriter writer;
    WebPMux* mux = nullptr;
    WebPData assembled;
    Encoding() {
        WebPPictureInit(&picture);
        WebPMemoryWriterInit(&writer);
        WebPDataInit(&assembled);
    }
    ~Encoding() {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
        WebPMuxDelete(mux);
        WebPDataClear(&assembled);
    }
};

}  // namespace

// Works in three steps: the header is checked, the pixels are decoded, then the metadata is
// collected from the same bytes with the demuxer.
Picture DecodeWebP(std::span<const uint8_t> Data, const std::string& Name, uint64_t MaxPixels) {
    WebPBitstreamFeatures features;
    // Parses only the header, so an animated or oversized picture is refused before memory is set
    // aside for its pixels.
    const VP8StatusCode found = WebPGetFeatures(Data.data(), Data.size(), &features);
    if (found != VP8_STATUS_OK) throw RunError(Name + " is a corrupt WebP file: " + StatusText(found));
    if (features.has_animation) throw RunError(Name + " is an animated WebP file; the tool reads still pictures");
    CheckPictureSize(Name, static_cast<uint64_t>(features.width), static_cast<uint64_t>(features.height), MaxPixels);
    Picture out;
    out.format = PictureFormat::WebP;
    out.hasAlpha = features.has_alpha != 0;
    // The decoder writes the rows in place; they take memory as they are written.
    out.image = Image::Unset(features.width, features.height);
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    // Blue, green, red, alpha in byte order, with straight rather than premultiplied alpha, the
    // layout the rest of the tool works on.
    config.output.colorspace = MODE_BGRA;
    // Makes libwebp write into the buffer given below instead of allocating one; WebPFreeDecBuffer
    // then leaves that buffer alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.image.pixels.data();
    config.output.u.RGBA.stride = out.image.stride();
    config.output.u.RGBA.size = out.image.pixels.size();
    const VP8StatusCode decoded = WebPDecode(Data.data(), Data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) throw RunError(Name + " is a corrupt WebP file: " + StatusText(decoded));

    const WebPData whole{Data.data(), Data.size()};
    Demuxer demux;
    demux.handle = WebPDemux(&whole);
    // Metadata is optional here: if the demuxer cannot be made, the decoded picture is still
    // returned, only without it.
    if (demux.handle) {
        WebPChunkIterator chunk;
        // Chunks of one name are numbered from 1, so this asks for the first profile. The iterator
        // points into the file's bytes, which is why the contents are copied out.
        if (WebPDemuxGetChunk(demux.handle, "ICCP", 1, &chunk)) {
            out.metadata.iccProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        if (WebPDemuxGetChunk(demux.handle, "EXIF", 1, &chunk)) {
            out.metadata.exif.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        // Chunk names are four characters long, so the trailing space belongs to the name.
        if (WebPDemuxGetChunk(demux.handle, "XMP ", 1, &chunk)) {
            out.metadata.text.push_back(
                {kXmpKey, std::string(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size), "", ""});
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    return out;
}

// Encodes the pixels into memory first and wraps that stream in a container with metadata only
// when there is some to add.
std::vector<uint8_t> EncodeWebP(const Image& Picture, const Metadata& Meta, const std::string& Name) {
    if (Picture.width > kMaxSide || Picture.height > kMaxSide) {
        throw RunError("cannot write " + Name + ": WebP holds at most " + std::to_string(kMaxSide) + " pixels a side");
    }
    WebPConfig config;
    // Fails when the libwebp loaded at run time is incompatible with the headers compiled against.
    if (!WebPConfigInit(&config)) throw RunError("cannot write " + Name + ": libwebp version mismatch");
    config.lossless = 1;
    config.exact = 1;  // keep the colour of transparent pixels too
    Encoding e;
    // Must be set before the import, which would otherwise convert the pixels to YUV and lose
    // exactness.
    e.picture.use_argb = 1;
    e.picture.width = Picture.width;
    e.picture.height = Picture.height;
    e.picture.writer = WebPMemoryWrite;
    e.picture.custom_ptr = &e.writer;
    // The import reads the width and height set above and allocates the encoder's own copy; if it
    // fails, the encoder is not run.
    if (!WebPPictureImportBGRA(&e.picture, Picture.pixels.data(), Picture.stride()) ||
        !WebPEncode(&config, &e.picture)) {
        throw RunError("cannot write " + Name + ": WebP encoder error " + std::to_string(e.picture.error_code));
    }
    const std::string* xmp = nullptr;
    for (const TextEntry& t : Meta.text) {
        // With several XMP entries the last one wins. The pointer refers into Meta, so nothing is
        // copied.
        if (t.key == kXmpKey) xmp = &t.text;
    }
    if (Meta.iccProfile.empty() && Meta.exif.empty() && !xmp) return std::vector<uint8_t>(e.writer.mem, e.writer.mem + e.writer.size);

    const WebPData bitstream{e.writer.mem, e.writer.size};
    // The 0 means the stream is not copied: the mux reads the writer's memory, which has to stay
    // alive until the assembly below.
    e.mux = WebPMuxCreate(&bitstream, 0);
    // From here each step runs only if the ones before it succeeded, so one check at the end
    // covers them all.
    bool ok = e.mux != nullptr;
    if (ok && !Meta.iccProfile.empty()) {
        const WebPData icc{Meta.iccProfile.data(), Meta.iccProfile.size()};
        ok = WebPMuxSetChunk(e.mux, "ICCP", &icc, 1) == WEBP_MUX_OK;
    }
    if (ok && !Meta.exif.empty()) {
        const WebPData exif{Meta.exif.data(), Meta.exif.size()};
        ok = WebPMuxSetChunk(e.mux, "EXIF", &exif, 1) == WEBP_MUX_OK;
    }
    if (ok && xmp) {
        const WebPData text{reinterpret_cast<const uint8_t*>(xmp->data()), xmp->size()};
        ok = WebPMuxSetChunk(e.mux, "XMP ", &text, 1) == WEBP_MUX_OK;
    }
    // Builds the complete file in a new buffer, which Encoding releases after the return has
    // copied it.
    ok = ok && WebPMuxAssemble(e.mux, &e.assembled) == WEBP_MUX_OK;
    if (!ok) throw RunError("cannot write " + Name + ": WebP metadata could not be added");
    return std::vector<uint8_t>(e.assembled.bytes, e.assembled.bytes + e.assembled.size);
}

}  // namespace tessary::cli
