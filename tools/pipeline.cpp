/*
 * Turns command-line text into settings, reads a picture with its shape, and encodes and writes
 * the result. ArgScanner walks the arguments and OutputSettings::Take picks out the options it
 * knows, leaving others to the caller. ReadLayer pairs the picture with a mask of the same size,
 * taken from a mask file or from its own alpha. WriteOutput passes the result through
 * EncodeOutput, which settles background, metadata and format, and touches the output path only
 * once all bytes exist. Bad options raise UsageError, while failures with files or the library
 * raise RunError.
 */
#include "pipeline.h"

#include <charconv>
#include <filesystem>

#include "error.h"
#include "names.h"
#include "output_file.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

// The alpha channel of a picture, taken by the library; all 255 for a file
// without alpha, whose alpha bytes were filled in as opaque.
Mask AlphaOf(const Image& Img, const std::string& Name) {
    // The width is widened before the multiplication so that the product is not computed in 32
    // bits.
    Mask mask{Img.width, Img.height, std::vector<uint8_t>(static_cast<std::size_t>(Img.width) * Img.height)};
    const int32_t status =
        VX_GetAlphaChannel(Img.pixels.data(), mask.levels.data(), Img.width, Img.height, Img.stride());
    if (status != VX_STATUS_OK) {
        throw RunError("VX_GetAlphaChannel returned " + std::to_string(status) + " (" + StatusName(status) +
                       ") for " + Name);
    }
    return mask;
}

// The shape of a mask file: its alpha channel if it has one that is not
// opaque everywhere, else its grey level (for a colour file, the mean of its
// three channels).
Mask MaskFromPicture(const Picture& Pic, const std::string& Name, const NoteSink& Notes) {
    if (Pic.hasAlpha) {
        // An alpha channel that is opaque everywhere would select the whole picture, so only one
        // with real transparency is taken as the shape.
        if (HasTransparency(Pic.image)) return AlphaOf(Pic.image, Name);
        Notes("mask " + Name + " has an alpha channel of 255 everywhere; its grey level is the shape");
    }
    const Image& img = Pic.image;
    Mask mask{img.width, img.height, std::vector<uint8_t>(static_cast<std::size_t>(img.width) * img.height)};
    for (std::size_t k = 0; k < mask.levels.size(); ++k) {
        const uint8_t* p = &img.pixels[4 * k];
        // Adding 1 before dividing by 3 rounds to the nearest level: a sum of 32 gives 11, a sum
        // of 31 gives 10. Three equal channels give back their own value.
        mask.levels[k] = static_cast<uint8_t>((p[0] + p[1] + p[2] + 1) / 3);
    }
    return mask;
}

// An ICC profile describes RGB when its header's colour space is 'RGB '.
bool ProfileIsRgb(const std::vector<uint8_t>& Profile) {
    // The colour space is the four bytes at offset 16, so a profile shorter than 20 bytes is
    // rejected before they are read.
    return Profile.size() >= 20 && std::string_view(reinterpret_cast<const char*>(&Profile[16]), 4) == "RGB ";
}

// Joins as in a sentence: one item stands alone, two give "a and b", three give "a, b and c".
std::string JoinWords(const std::vector<std::string>& Items) {
    std::string out;
    for (std::size_t k = 0; k < Items.size(); ++k) {
        out += (k == 0 ? "" : k + 1 == Items.size() ? " and " : ", ") + Items[k];
    }
    return out;
}

int ParseQuality(const std::string& Text) {
    int value = 0;
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    // from_chars stops at the first character it cannot use, so ptr must have reached the end:
    // "90%" is refused although 90 was parsed. Empty text and numbers too large for an int arrive
    // as an error code.
    if (ec != std::errc() || ptr != end || value < 1 || value > 100) {
        throw UsageError("--quality takes a JPEG quality from 1 to 100, not '" + Text + "'");
    }
    return value;
}

// Parsing into an unsigned type refuses a minus sign outright, and a number beyond 64 bits is an
// error rather than a wrapped limit.
uint64_t ParseMaxPixels(const std::string& Text) {
    uint64_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1) {
        throw UsageError("--max-pixels takes a whole number of pixels of at least 1, not '" + Text + "'");
    }
    return value;
}

// The picture over a colour that may itself be translucent: Porter-Duff
// "over", straight alpha. An opaque colour gives OverBackground's bytes.
Image OverColor(const Image& Picture, const Rgba& C) {
    // An opaque ground leaves no transparency, so the simpler function does the job.
    if (C.alpha == 255) return OverBackground(Picture, C.blue, C.green, C.red);
    Image out = Picture;
    const unsigned ground[3] = {C.blue, C.green, C.red};
    for (std::size_t k = 0; k < out.pixels.size(); k += 4) {
        uint8_t* p = &out.pixels[k];
        const unsigned a = p[3], b = C.alpha * (255 - a);  // b: the background's share, in 255ths squared
        // The resulting alpha scaled by 255, at most 65025, so the sums below fit 32 bits. Picture
        // and ground both at alpha 128 give b = 128 * 127 = 16256 and total = 32640 + 16256 =
        // 48896.
        const unsigned total = a * 255 + b;
        // Both picture and ground are fully transparent here; the pixel is cleared, as the
        // division below would be by zero.
        if (total == 0) {
            p[0] = p[1] = p[2] = p[3] = 0;
            continue;
        }
        // Averages the two colours by their shares, rounded to nearest. With the total of 48896, a
        // channel of 200 over a ground of 0 becomes 134.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a * 255 + ground[c] * b + total / 2) / total);
        // Brings the total back to 0 to 255, rounded: 48896 becomes 192.
        p[3] = static_cast<uint8_t>((total + 127) / 255);
    }
    return out;
}

}  // namespace

bool ArgScanner::Next() {
    // The index starts at the largest size_t, so the first call wraps it to 0.
    ++at_;
    if (at_ >= args_.size()) return false;
    const std::string& a = args_[at_];
    // Drops what the previous option left, so that its inline value cannot be taken for this
    // argument's.
    inline_.reset();
    name_.clear();
    positional_ = onlyPositional_ || !a.starts_with("-") || a == "-";
    if (positional_) return true;
    // The "--" itself is not reported: it switches the mode and the scan moves on, returning false
    // if nothing follows.
    if (a == "--") {
        onlyPositional_ = true;
        return Next();
    }
    const std::size_t equals = a.find('=');
    // Only long options are split at '='; "-x=3" keeps its whole text as the name. The first '='
    // counts, so a value may contain more of them.
    if (a.starts_with("--") && equals != std::string::npos) {
        name_ = a.substr(0, equals);
        inline_ = a.substr(equals + 1);
    } else {
        name_ = a;
    }
    return true;
}

// Without an inline value this steps onto the next argument, so Next continues after it. Call it
// once per option, since a second call would consume another argument. The value may begin with a
// dash.
std::string ArgScanner::Value() {
    if (inline_) return *inline_;
    if (at_ + 1 >= args_.size()) throw UsageError("option " + name_ + " needs a value");
    return args_[++at_];
}

std::optional<std::string> ArgScanner::OptionalValue() {
    if (inline_) return inline_;
    // Only a leading "--" marks the next argument as another option, so "-" or "-5" is taken as
    // the value.
    if (at_ + 1 < args_.size() && !args_[at_ + 1].starts_with("--")) return args_[++at_];
    return std::nullopt;
}

void ArgScanner::NoValue() const {
    if (inline_) throw UsageError("option " + name_ + " takes no value");
}

// Values are consumed only after a name matches, so on false the scanner has not moved and the
// caller can try its own options.
bool OutputSettings::Take(ArgScanner& S) {
    const std::string& name = S.Name();
    if (name == "--max-pixels") {
        maxPixels = ParseMaxPixels(S.Value());
    } else if (name == "--background") {
        background = S.Value();
    } else if (name == "--quality") {
        quality = ParseQuality(S.Value());
        // Remembered apart from the number, because EncodeOutput notes an ignored quality only if
        // the user asked for one, not for the default.
        qualityGiven = true;
    } else if (name == "--strip") {
        S.NoValue();
        strip = true;
    } else {
        return false;
    }
    return true;
}

void OutputSettings::Check() const {
    // The result is dropped; the call is made for its exception, so that a bad colour is reported
    // before any picture work. EncodeOutput parses the text again.
    if (!background.empty()) ParseColorOption("--background", background, true);
}

int32_t ParsePad(const std::string& Text) {
    if (NormalizeName(Text) == "auto") return VXS_PAD_AUTO;
    int32_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    // A number beyond 32 bits is an error here, unlike in ParseThreads, which lowers it to its
    // cap.
    if (Text.empty() || ec != std::errc() || ptr != end || value < 0)
        throw UsageError("--pad " + ShellWord(Text) + ": expects auto (as much as the effects reach) or a number of "
                         "pixels from 0 up");
    return value;
}

int32_t ParseThreads(const std::string& Text, const NoteSink& Notes) {
    constexpr int64_t kMost = 256;  // the library's cap
    if (NormalizeName(Text) == "auto") return 0;
    int64_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    // An out-of-range number is let through to be capped below. It leaves value at 0, so the sign
    // has to be read from the text: a huge negative number would otherwise pass as a huge positive
    // one.
    if (Text.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != end || value < 0 ||
        Text[0] == '-')
        throw UsageError("--threads " + ShellWord(Text) + ": expects a number of threads from 1 up, or auto (or 0) "
                         "for the processor cores this process may use");
    // Tests the error code as well as the value, which is still 0 when the number did not fit 64
    // bits.
    if (ec == std::errc::result_out_of_range || value > kMost) {
        Notes("--threads " + Text + " is above " + std::to_string(kMost) + "; " + std::to_string(kMost) + " used");
        return static_cast<int32_t>(kMost);
    }
    return static_cast<int32_t>(value);
}

// Sets the threads of a style the command draws.
void SetThreads(VXS_Style* Style, int32_t Threads) {
    if (VXS_SetThreads(Style, Threads) != VXS_STATUS_OK)
        throw RunError("the library refused " + std::to_string(Threads) + " threads");
}

LayerInput ReadLayer(const std::string& InPath, const std::string& MaskPath, uint64_t MaxPixels,
                     const NoteSink& Notes) {
    LayerInput in{ReadPicture(InPath, MaxPixels), {}};
    const std::string inName = DisplayName(InPath, false);
    if (!MaskPath.empty()) {
        const std::string maskName = DisplayName(MaskPath, false);
        in.shape = MaskFromPicture(ReadPicture(MaskPath, MaxPixels), maskName, Notes);
        // Shape and picture are matched pixel for pixel and no scaling is done, so their sizes
        // must agree.
        if (in.shape.width != in.picture.image.width || in.shape.height != in.picture.image.height) {
            throw RunError("mask " + maskName + " is " + std::to_string(in.shape.width) + "x" +
                           std::to_string(in.shape.height) + " but " + inName + " is " +
                           std::to_string(in.picture.image.width) + "x" + std::to_string(in.picture.image.height));
        }
        // With a mask file the picture's own alpha plays no part in the shape.
        return in;
    }
    if (!in.picture.hasAlpha) {
        Notes(inName + " has no alpha channel; the whole picture is the shape");
    } else if (!HasTransparency(in.picture.image)) {
        Notes(inName + " has an alpha channel of 255 everywhere; the whole picture is the shape");
    }
    // Reached without a mask only. In both cases noted above this gives 255 everywhere, hence the
    // whole picture.
    in.shape = AlphaOf(in.picture.image, inName);
    return in;
}

void RefuseHiddenOverwrite(const std::string& Out, const std::string& In, const std::string& Role) {
    if (Out == "-" || In == "-") return;
    std::error_code ec;
    // The same spelling is accepted as a deliberate overwrite. For different spellings the file
    // system decides, which also catches links. An output that does not exist yet sets ec and
    // yields false, so it passes.
    if (Out != In && std::filesystem::equivalent(Out, In, ec)) {
        throw UsageError("output " + Out + " is the " + Role + " file " + In +
                         " under another name; give the same path twice to overwrite it");
    }
}

void ProtectInputs(const std::string& Out, const std::vector<std::pair<std::string, std::string>>& Inputs) {
    int fromStandardInput = 0;
    for (const auto& [path, role] : Inputs) {
        // Adds 1 for each input that is "-". Standard input can be read through only once, so two
        // of them could not both be served.
        fromStandardInput += path == "-";
        RefuseHiddenOverwrite(Out, path, role);
    }
    if (fromStandardInput > 1) throw UsageError("standard input (-) can be only one of the files read");
}

std::vector<uint8_t> EncodeOutput(PictureFormat Format, Image Result, Metadata Meta, const OutputSettings& Settings,
                                  const std::string& SourceName, const std::string& OutName, const NoteSink& Notes) {
    // The order matters: the requested background goes under first, and the alpha test below sees
    // its result. A translucent background can therefore still leave transparency, which is then
    // laid over white for a format without alpha.
    if (!Settings.background.empty()) {
        Result = OverColor(Result, ParseColorOption("--background", Settings.background, true));
    }
    if (!HoldsAlpha(Format) && HasTransparency(Result)) {
        Notes(OutName + " is " + FormatName(Format) +
              ", which has no alpha channel; the picture is laid over white (--background COLOR for another)");
        Result = OverBackground(Result, 255, 255, 255);
    }
    // Emptied before the checks below, so stripped metadata causes no notes about being left out.
    if (Settings.strip) Meta = Metadata{};
    std::vector<std::string> leftOut = MetadataLeftOut(Format, Meta);
    if (!Meta.iccProfile.empty() && !ProfileIsRgb(Meta.iccProfile)) {
        // The picture written is RGB; a grey or CMYK profile would misdescribe it.
        Notes("the ICC profile of " + SourceName + " is not an RGB one; " + OutName + " is written without it");
        Meta.iccProfile.clear();
        // The profile has already been reported with its own reason, so its entry, matched by
        // exact wording, is taken off the list of what the format cannot hold.
        std::erase(leftOut, std::string("the ICC profile"));
    }
    if (!leftOut.empty()) {
        Notes(std::string(FormatName(Format)) + " cannot hold " + JoinWords(leftOut) + " of " + SourceName + "; " +
              OutName + " is written without");
    }
    if (Settings.qualityGiven && Format != PictureFormat::Jpeg) {
        Notes("--quality is JPEG's; " + OutName + " is " + FormatName(Format) + ", written without loss");
    }
    switch (Format) {
        case PictureFormat::Png: return EncodePng(Result, Meta, OutName);
        case PictureFormat::Jpeg: return EncodeJpeg(Result, Meta, OutName, Settings.quality);
        case PictureFormat::WebP: return EncodeWebP(Result, Meta, OutName);
        case PictureFormat::Tiff: return EncodeTiff(Result, Meta, OutName);
    }
    // Reached only by a value that none of the cases above names.
    throw RunError(OutName + ": unknown format");
}

void WriteOutput(const std::string& OutPath, Image Result, Metadata Meta, const OutputSettings& Settings,
                 const std::string& SourceName, const NoteSink& Notes) {
    // Encoding finishes before the file is opened for writing, so an encoder error leaves the
    // output path as it was.
    const std::vector<uint8_t> bytes = EncodeOutput(FormatForPath(OutPath), std::move(Result), std::move(Meta),
                                                    Settings, SourceName, DisplayName(OutPath, true), Notes);
    WriteWholeFile(OutPath, bytes);
}

}  // namespace tessary::cli
