// Any bytes as a picture file for the tessary tool (whichever format its
// first bytes name): read it, and when it reads, apply one of the effects,
// two effects as one style, or draw one of the presets at the automatic pad
// on it, all in process. Refusals (the tool's one-line errors) are expected;
// crashes, leaks and other exceptions are not.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "commands.h"
#include "catalogue.h"
#include "effects.h"
#include "error.h"
#include "picture_io.h"

namespace {

struct Workspace {
    std::string dir;
    Workspace() {
        char name[] = "/tmp/tessary-fuzz-tool-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        dir = name;
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::ostringstream sink;  // the tool's notes on stderr would drown the fuzzer's
    std::cerr.rdbuf(sink.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace tessary::cli;
    static const Workspace work;
    const std::string in = work.dir + "/in.png", out = work.dir + "/out.png";
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        if (!f) std::abort();
        if (Size) std::fwrite(Data, 1, Size, f);
        std::fclose(f);
    }
    constexpr uint64_t kLimit = 1 << 16;
    try {
        ReadPicture(in, kLimit);
    } catch (const RunError&) {
        return 0;
    }
    const auto effects = Effects();
    const auto& presets = Library().presets;
    const std::size_t pick = Size % (effects.size() + presets.size() + 1);
    const std::string limit = std::to_string(kLimit);
    try {
        if (pick < effects.size()) {
            RunApply({in, out, effects[pick].name, "--max-pixels", limit});
        } else if (pick < effects.size() + presets.size()) {
            RunStyle({in, out, "--style", presets[pick - effects.size()], "--max-pixels", limit});
        } else {
            RunApply({in, out, "drop-shadow", "--size", "3", "stroke", "--size", "2", "--pad", "auto", "--max-pixels",
                      limit});
        }
    } catch (const UsageError&) {
    } catch (const RunError&) {
    }
    return 0;
}
