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
//   tessary_web_style times IN.png RUNS [--form sse2|avx2] [--pad N|auto] STYLE.json ...
//       The median milliseconds over RUNS of VXS_GetPaddedSize + VXS_Render
//       of each style, as JSON; --form and --pad hold for the styles after
//       them. --form sse2 keeps the kernels to their SSE2 form, the width of
//       wasm SIMD128; the default is what the processor supports.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "png_io.h"
#include "simd.h"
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
        const Image p = tessary::cli::ReadPng((Folder / name).string()).image;
        if (VXS_SetPattern(S, i, p.pixels.data(), p.width, p.height, p.stride()) != 0)
            throw Failure("VXS_SetPattern failed for " + name);
    }
}

int32_t PadArgument(const std::string& Text) { return Text == "auto" ? VXS_PAD_AUTO : std::stoi(Text); }

struct Rendered {
    Image image;
    int32_t left = 0, top = 0;
};

// VXS_GetPaddedSize, then VXS_Render into Out (grown to the padded size).
void Render(const VXS_Style* S, const Image& In, int32_t Pad, Rendered& Out) {
    int32_t w = 0, h = 0;
    if (VXS_GetPaddedSize(S, In.width, In.height, Pad, &w, &h, &Out.left, &Out.top) != 0)
        throw Failure("VXS_GetPaddedSize failed");
    if (Out.image.width != w || Out.image.height != h) Out.image = Image(w, h);
    char message[1024];
    if (VXS_Render(S, In.pixels.data(), In.width, In.height, In.stride(), nullptr, Pad, Out.image.pixels.data(), w, h,
                   Out.image.stride(), nullptr, 0, 0, 0, message, sizeof message) != 0)
        throw Failure(message);
}

double MedianMs(int Runs, const VXS_Style* S, const Image& In, int32_t Pad) {
    Rendered r;
    Render(S, In, Pad, r);
    std::vector<double> ms;
    for (int k = 0; k < Runs; ++k) {
        const auto start = std::chrono::steady_clock::now();
        Render(S, In, Pad, r);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "canonical" && argc == 3) {
        Style s;
        Parse(ReadText(argv[2]), s);
        std::fputs(Write(s.s).c_str(), stdout);
        return 0;
    }
    if (command == "render" && (argc == 5 || (argc == 7 && std::strcmp(argv[5], "--pad") == 0))) {
        Style s;
        Parse(ReadText(argv[2]), s);
        AttachPatterns(s.s, std::filesystem::path(argv[2]).parent_path());
        const Image in = tessary::cli::ReadPng(argv[3]).image;
        Rendered r;
        Render(s.s, in, argc == 7 ? PadArgument(argv[6]) : VXS_PAD_AUTO, r);
        tessary::cli::WritePng(argv[4], r.image);
        std::printf("%dx%d+%d+%d\n", r.image.width, r.image.height, r.left, r.top);
        return 0;
    }
    if (command == "times" && argc >= 5) {
        const Image in = tessary::cli::ReadPng(argv[2]).image;
        const int runs = std::max(1, std::atoi(argv[3]));
        int32_t pad = VXS_PAD_AUTO;
        const char* form = "avx2";
        std::printf("{\"width\": %d, \"height\": %d, \"times\": [", in.width, in.height);
        bool first = true;
        for (int k = 4; k < argc; ++k) {
            if (std::strcmp(argv[k], "--form") == 0 && k + 1 < argc) {
                form = argv[++k];
                tessary::testing::CapGroupForm(std::strcmp(form, "sse2") == 0 ? tessary::GroupForm::Sse2
                                                                               : tessary::GroupForm::Avx2);
            } else if (std::strcmp(argv[k], "--pad") == 0 && k + 1 < argc) {
                pad = PadArgument(argv[++k]);
            } else {
                Style s;
                Parse(ReadText(argv[k]), s);
                AttachPatterns(s.s, std::filesystem::path(argv[k]).parent_path());
                std::printf("%s{\"style\": \"%s\", \"form\": \"%s\", \"ms\": %.3f}", first ? "" : ", ",
                            std::filesystem::path(argv[k]).filename().c_str(), form, MedianMs(runs, s.s, in, pad));
                first = false;
            }
        }
        std::printf("]}\n");
        return 0;
    }
    std::fprintf(stderr,
                 "usage: tessary_web_style render STYLE.json IN.png OUT.png [--pad N|auto]\n"
                 "       tessary_web_style canonical STYLE.json\n"
                 "       tessary_web_style times IN.png RUNS [--form sse2|avx2] [--pad N|auto] STYLE.json ...\n");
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
