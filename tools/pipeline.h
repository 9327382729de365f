// What apply, style and batch share: reading the layer and its shape,
// protecting the files read from being overwritten, and writing the result
// in the format its name asks for with the metadata it can hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "options.h"
#include "picture_io.h"

namespace tessary::cli {

// The command line, one argument at a time: "--name value", "--name=value",
// "-" and "--" as GNU tools take them.
class ArgScanner {
public:
    explicit ArgScanner(const std::vector<std::string>& Args) : args_(Args) {}
    // Moves to the next argument; false at the end.
    bool Next();
    // A file or word, not an option ("-" is standard input or output; after
    // "--" every argument is one).
    bool Positional() const { return positional_; }
    const std::string& Text() const { return args_[at_]; }
    // The option's name with its dashes, without "=value": "--mask".
    const std::string& Name() const { return name_; }
    bool HasInlineValue() const { return inline_.has_value(); }
    // The option's value: after '=', else the next argument; UsageError when none.
    std::string Value();
    // The value when one is there: after '=', or the next argument unless it
    // starts with "--".
    std::optional<std::string> OptionalValue();
    // UsageError for "--flag=value".
    void NoValue() const;

private:
    const std::vector<std::string>& args_;
    std::size_t at_ = static_cast<std::size_t>(-1);
    bool positional_ = false, onlyPositional_ = false;
    std::string name_;
    std::optional<std::string> inline_;
};

// How results are written; the options every picture-writing command takes.
struct OutputSettings {
    std::string background;  // --background text, empty when not given
    int quality = kDefaultJpegQuality;
    bool qualityGiven = false;
    bool strip = false;
    uint64_t maxPixels = kDefaultMaxPixels;

    // Takes the option at Scanner when it is one of these; false otherwise.
    bool Take(ArgScanner& Scanner);
    // Checks what cannot wait for the picture (the background's colour).
    void Check() const;
};

// A pad: "auto" or a number of pixels; UsageError naming --pad.
int32_t ParsePad(const std::string& Text);

// The threads one picture is drawn with (VXS_SetThreads): "auto" or 0 for
// the processor cores this process may use, or N from 1 (above the
// library's 256, 256 with a note). UsageError naming --threads.
int32_t ParseThreads(const std::string& Text, const NoteSink& Notes = PrintNote);
// VXS_SetThreads; RunError should the library refuse.
void SetThreads(VXS_Style* Style, int32_t Threads);

// The layer: the picture and its shape (its alpha, or that of Mask).
struct LayerInput {
    Picture picture;
    Mask shape;
};
LayerInput ReadLayer(const std::string& InPath, const std::string& MaskPath, uint64_t MaxPixels,
                     const NoteSink& Notes);

// OUT may replace a file read only when it is spelled exactly as that file.
void RefuseHiddenOverwrite(const std::string& Out, const std::string& In, const std::string& Role);

// Checks every file read against OUT, and that standard input is only one of them.
void ProtectInputs(const std::string& Out, const std::vector<std::pair<std::string, std::string>>& Inputs);

// Writes Result to OutPath: laid over the background where asked or where
// the format has no alpha, with whatever of Meta the format holds (notes
// for the rest), at the quality asked for.
void WriteOutput(const std::string& OutPath, Image Result, Metadata Meta, const OutputSettings& Settings,
                 const std::string& SourceName, const NoteSink& Notes);

// The picture as it would be written (the background laid under it as
// WriteOutput does) and the encoded bytes, for commands that write
// elsewhere than through WriteOutput.
std::vector<uint8_t> EncodeOutput(PictureFormat Format, Image Result, Metadata Meta, const OutputSettings& Settings,
                                  const std::string& SourceName, const std::string& OutName, const NoteSink& Notes);

}  // namespace tessary::cli
