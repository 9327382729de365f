#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "effects.h"
#include "error.h"
#include "names.h"
#include "output_file.h"
#include "picture_io.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

// The alpha channel of a picture, taken by the library; all 255 for a file
// without alpha, whose alpha bytes were filled in as opaque.
Mask AlphaOf(const Image& Img, const std::string& Path) {
    Mask mask{Img.width, Img.height, std::vector<uint8_t>(static_cast<std::size_t>(Img.width) * Img.height)};
    const int32_t status =
        VX_GetAlphaChannel(Img.pixels.data(), mask.levels.data(), Img.width, Img.height, Img.stride());
    if (status != VX_STATUS_OK) {
        throw RunError("VX_GetAlphaChannel returned " + std::to_string(status) + " (" + StatusName(status) +
                       ") for " + Path);
    }
    return mask;
}

// The shape of a mask file: its alpha channel if it has one that is not
// opaque everywhere, else its grey level (for a colour file, the mean of its
// three channels).
Mask MaskFromPicture(const Picture& Pic, const std::string& Path) {
    if (Pic.hasAlpha) {
        if (HasTransparency(Pic.image)) return AlphaOf(Pic.image, Path);
        std::cerr << "tessary: note: mask " << Path << " has an alpha channel of 255 everywhere; its grey level is the shape\n";
    }
    const Image& img = Pic.image;
    Mask mask{img.width, img.height, std::vector<uint8_t>(static_cast<std::size_t>(img.width) * img.height)};
    for (std::size_t k = 0; k < mask.levels.size(); ++k) {
        const uint8_t* p = &img.pixels[4 * k];
        mask.levels[k] = static_cast<uint8_t>((p[0] + p[1] + p[2] + 1) / 3);
    }
    return mask;
}

// OUT may replace an input only when it is spelled exactly as that input.
void RefuseHiddenOverwrite(const std::string& Out, const std::string& In, const std::string& Role) {
    if (Out == "-" || In == "-") return;
    std::error_code ec;
    if (Out != In && std::filesystem::equivalent(Out, In, ec)) {
        throw UsageError("output " + Out + " is the " + Role + " file " + In +
                         " under another name; give the same path twice to overwrite it");
    }
}

int ParseQuality(const std::string& Text) {
    int value = 0;
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1 || value > 100) {
        throw UsageError("--quality takes a JPEG quality from 1 to 100, not '" + Text + "'");
    }
    return value;
}

uint64_t ParseMaxPixels(const std::string& Text) {
    uint64_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1) {
        throw UsageError("--max-pixels takes a whole number of pixels of at least 1, not '" + Text + "'");
    }
    return value;
}

// The background colour, read as every colour option is.
Color ParseBackground(const std::string& Text) {
    static const OptionDef kBackground[] = {{"background", OptionKind::Color, "#ffffff", ""}};
    const std::vector<std::string> args = {"--background", Text};
    return ParseSettings(kBackground, args).ColorOf("background");
}

// The value given to an effect option in Options ("--name value" pairs), or
// nullptr when it is not given.
const std::string* GivenValue(const std::vector<std::string>& Options, const std::string& Name) {
    const std::string* found = nullptr;
    for (std::size_t i = 0; i + 1 < Options.size(); ++i) {
        if (Options[i] == "--" + Name && !Options[i + 1].starts_with("--")) found = &Options[++i];
    }
    return found;
}

// An ICC profile describes RGB when its header's colour space is 'RGB '.
bool ProfileIsRgb(const std::vector<uint8_t>& Profile) {
    return Profile.size() >= 20 && std::string_view(reinterpret_cast<const char*>(&Profile[16]), 4) == "RGB ";
}

std::string JoinWords(const std::vector<std::string>& Items) {
    std::string out;
    for (std::size_t k = 0; k < Items.size(); ++k) {
        out += (k == 0 ? "" : k + 1 == Items.size() ? " and " : ", ") + Items[k];
    }
    return out;
}

}  // namespace

void RunApply(const std::vector<std::string>& Args) {
    std::vector<std::string> positional, options;
    std::string maskPath, backgroundText;
    uint64_t maxPixels = kDefaultMaxPixels;
    int quality = kDefaultJpegQuality;
    bool qualityGiven = false;
    bool help = false, strip = false, onlyPositional = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (onlyPositional || !a.starts_with("-") || a == "-") {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            continue;
        }
        // "--name=value" as well as "--name value".
        const std::size_t equals = a.find('=');
        const std::string name = a.substr(0, equals);
        const bool inlineValue = equals != std::string::npos && a.starts_with("--");
        auto value = [&]() -> std::string {
            if (inlineValue) return a.substr(equals + 1);
            if (i + 1 >= Args.size()) throw UsageError("option " + name + " needs a value");
            return Args[++i];
        };
        if (name == "--mask") {
            maskPath = value();
        } else if (name == "--max-pixels") {
            maxPixels = ParseMaxPixels(value());
        } else if (name == "--background") {
            backgroundText = value();
        } else if (name == "--quality") {
            quality = ParseQuality(value());
            qualityGiven = true;
        } else if (name == "--strip") {
            if (inlineValue) throw UsageError("option --strip takes no value");
            strip = true;
        } else if (a.starts_with("--")) {
            // The effect's options are judged once the effect is known: an
            // unknown one is reported as unknown, with or without a value.
            options.push_back(name);
            if (inlineValue) {
                options.push_back(a.substr(equals + 1));
            } else if (i + 1 < Args.size() && !Args[i + 1].starts_with("--")) {
                options.push_back(Args[++i]);
            }
        } else {
            throw UsageError("unknown option '" + a + "'; options are spelled --name VALUE or --name=VALUE");
        }
    }
    if (help) {
        for (const std::string& p : positional) {
            if (FindEffect(p)) return RunHelp({p});
        }
        // "apply EFFECT --help" or "apply IN OUT EFFECT --help" naming no effect.
        if (positional.size() == 1 || positional.size() == 3) {
            throw UsageError("unknown effect '" + positional.back() + "'; tessary list shows the effects");
        }
        return RunHelp({});
    }
    if (positional.size() != 3) {
        throw UsageError("apply takes IN OUT EFFECT [--option value ...]; see tessary apply --help");
    }
    const std::string& inPath = positional[0];
    const std::string& outPath = positional[1];
    const PictureFormat outFormat = FormatForPath(outPath);
    const EffectEntry* effect = FindEffect(positional[2]);
    if (!effect) throw UsageError("unknown effect '" + positional[2] + "'; tessary list shows the effects");

    // Every file the command reads, each protected from being overwritten by
    // OUT under another name; standard input can be only one of them.
    std::vector<std::pair<std::string, std::string>> inputs = {{inPath, "input"}};
    if (!maskPath.empty()) inputs.emplace_back(maskPath, "mask");
    for (const OptionDef& def : effect->options) {
        if (def.kind != OptionKind::Picture) continue;
        if (const std::string* given = GivenValue(options, def.name); given && *given != kBuiltinTiles) {
            inputs.emplace_back(*given, std::string("--") + def.name);
        }
    }
    int fromStandardInput = 0;
    for (const auto& [path, role] : inputs) {
        fromStandardInput += path == "-";
        RefuseHiddenOverwrite(outPath, path, role);
    }
    if (fromStandardInput > 1) throw UsageError("standard input (-) can be only one of the files read");

    const Settings settings = ParseSettings(effect->options, options);
    const bool flatten = !backgroundText.empty();
    const Color background = flatten ? ParseBackground(backgroundText) : Color{255, 255, 255};

    const Picture input = ReadPicture(inPath, maxPixels);
    const std::string inName = DisplayName(inPath, false), outName = DisplayName(outPath, true);
    Mask shape;
    if (!maskPath.empty()) {
        const std::string maskName = DisplayName(maskPath, false);
        shape = MaskFromPicture(ReadPicture(maskPath, maxPixels), maskName);
        if (shape.width != input.image.width || shape.height != input.image.height) {
            throw RunError("mask " + maskName + " is " + std::to_string(shape.width) + "x" +
                           std::to_string(shape.height) + " but " + inName + " is " +
                           std::to_string(input.image.width) + "x" + std::to_string(input.image.height));
        }
    } else {
        if (!input.hasAlpha) {
            std::cerr << "tessary: note: " << inName << " has no alpha channel; the whole picture is the shape\n";
        } else if (!HasTransparency(input.image)) {
            std::cerr << "tessary: note: " << inName
                      << " has an alpha channel of 255 everywhere; the whole picture is the shape\n";
        }
        shape = AlphaOf(input.image, inName);
    }

    Image result = input.image;
    const int32_t status = effect->render(settings, Layer{input.image, shape}, result);
    if (status != VX_STATUS_OK) {
        throw RunError(std::string(effect->entryPoint) + " returned " + std::to_string(status) + " (" +
                       StatusName(status) + ")");
    }

    if (flatten) {
        result = OverBackground(result, static_cast<uint8_t>(background.blue), static_cast<uint8_t>(background.green),
                                static_cast<uint8_t>(background.red));
    } else if (!HoldsAlpha(outFormat) && HasTransparency(result)) {
        std::cerr << "tessary: note: " << outName << " is " << FormatName(outFormat)
                  << ", which has no alpha channel; the picture is laid over white (--background COLOR for another)\n";
        result = OverBackground(result, 255, 255, 255);
    }
    Metadata meta = strip ? Metadata{} : input.metadata;
    std::vector<std::string> leftOut = MetadataLeftOut(outFormat, meta);
    if (!meta.iccProfile.empty() && !ProfileIsRgb(meta.iccProfile)) {
        // The picture written is RGB; a grey or CMYK profile would misdescribe it.
        std::cerr << "tessary: note: the ICC profile of " << inName << " is not an RGB one; " << outName
                  << " is written without it\n";
        meta.iccProfile.clear();
        std::erase(leftOut, std::string("the ICC profile"));
    }
    if (!leftOut.empty()) {
        std::cerr << "tessary: note: " << FormatName(outFormat) << " cannot hold " << JoinWords(leftOut) << " of "
                  << inName << "; " << outName << " is written without\n";
    }
    if (qualityGiven && outFormat != PictureFormat::Jpeg) {
        std::cerr << "tessary: note: --quality is JPEG's; " << outName << " is " << FormatName(outFormat)
                  << ", written without loss\n";
    }
    WritePicture(outPath, result, meta, quality);
}

}  // namespace tessary::cli
