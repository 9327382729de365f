// The native side of the page's tests: the styles library on the same
// documents and pictures the page renders in WebAssembly.
//   tessary_web_style render STYLE.json IN.png OUT.png [--pad N|auto]
//       VXS_ParseStyle + VXS_Render (the picture's own alpha as the shape),
//       the result as 8-bit RGBA. A pattern-fill's pattern other than
//       @tiles is a PNG file named relative to STYLE.json's folder, attached
//       with VXS_SetPattern. Prints "WIDTHxHEIGHT+LEFT+TOP".
//   tessary_web_style canonical STYLE.json
//       The document as VXS_WriteStyle writes it (a refusal: its message on
//       stderr, exit 1).
//   tessary_web_style preset NAME
//       The preset as VXS_WriteStyle writes it.
//   tessary_web_style describe
//       VXS_DescribeEffects's text.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_io.h"
#include "tessary_style.h"

namespace {

using tessary::cli::Image;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw Failure(Path + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Write(const VXS_Style* S) {
    int32_t n = 0;
    VXS_WriteStyle(S, nullptr, 0, &n);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    if (VXS_WriteStyle(S, text.data(), n + 1, &n) != 0) throw Failure("VXS_WriteStyle failed");
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::string Option(const VXS_Style* S, int32_t Index, const char* Name) {
    char text[4096];
    int32_t n = 0;
    if (VXS_GetOption(S, Index, Name, text, sizeof text, &n) != 0) throw Failure(std::string("no option ") + Name);
    return text;
}

struct Style {
    VXS_Style* s = nullptr;
    Style() = default;
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;
    ~Style() { VXS_FreeStyle(s); }
};

void Parse(const std::string& Text, Style& Out) {
    char message[1024];
    if (VXS_ParseStyle(Text.data(), static_cast<int32_t>(Text.size()), &Out.s, message, sizeof message) != 0)
        throw Failure(message);
}

// Attaches the pixels of every pattern-fill whose pattern names a file.
void AttachPatterns(VXS_Style* S, const std::filesystem::path& Folder) {
    int32_t count = 0;
    VXS_CountEffects(S, &count);
    for (int32_t i = 0; i < count; ++i) {
        if (Option(S, i, "effect") != "pattern-fill") continue;
        const std::string name = Option(S, i, "pattern");
        if (name == "@tiles") continue;
        const Image p = tessary::cli::ReadPicture((Folder / name).string()).image;
        if (VXS_SetPattern(S, i, p.pixels.data(), p.width, p.height, p.stride()) != 0)
            throw Failure("VXS_SetPattern failed for " + name);
    }
}

int32_t PadArgument(const std::string& Text) { return Text == "auto" ? VXS_PAD_AUTO : std::stoi(Text); }

struct Rendered {
    Image image;
    int32_t left = 0, top = 0;
};

// VXS_GetPaddedSize, then VXS_Render into Out.
void Render(const VXS_Style* S, const Image& In, int32_t Pad, Rendered& Out) {
    int32_t w = 0, h = 0;
    if (VXS_GetPaddedSize(S, In.width, In.height, Pad, &w, &h, &Out.left, &Out.top) != 0)
        throw Failure("VXS_GetPaddedSize failed");
    Out.image = Image(w, h);
    char message[1024];
    if (VXS_Render(S, In.pixels.data(), In.width, In.height, In.stride(), nullptr, Pad, Out.image.pixels.data(), w, h,
                   Out.image.stride(), nullptr, 0, 0, 0, message, sizeof message) != 0)
        throw Failure(message);
}

int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "canonical" && argc == 3) {
        Style s;
        Parse(ReadText(argv[2]), s);
        std::fputs(Write(s.s).c_str(), stdout);
        return 0;
    }
    if (command == "preset" && argc == 3) {
        Style s;
        char message[1024];
        if (VXS_LoadPreset(argv[2], &s.s, message, sizeof message) != 0) throw Failure(message);
        std::fputs(Write(s.s).c_str(), stdout);
        return 0;
    }
    if (command == "describe" && argc == 2) {
        std::puts(VXS_DescribeEffects());
        return 0;
    }
    if (command == "render" && (argc == 5 || (argc == 7 && std::strcmp(argv[5], "--pad") == 0))) {
        Style s;
        Parse(ReadText(argv[2]), s);
        AttachPatterns(s.s, std::filesystem::path(argv[2]).parent_path());
        const Image in = tessary::cli::ReadPicture(argv[3]).image;
        Rendered r;
        Render(s.s, in, argc == 7 ? PadArgument(argv[6]) : VXS_PAD_AUTO, r);
        tessary::cli::WritePicture(argv[4], r.image);
        std::printf("%dx%d+%d+%d\n", r.image.width, r.image.height, r.left, r.top);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: tessary_web_style render STYLE.json IN.png OUT.png [--pad N|auto]\n"
                 "       tessary_web_style canonical STYLE.json\n"
                 "       tessary_web_style preset NAME\n"
                 "       tessary_web_style describe\n"
);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessary_web_style: %s\n", e.what());
        return 1;
    }
}
