// Any bytes as a picture file for the tessary tool (whichever format its
// first bytes name): read it, and when it reads, apply one of the effects to
// it, all in process. Refusals (the tool's one-line errors) are expected;
// crashes, leaks and other exceptions are not.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "commands.h"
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
    const EffectEntry& effect = effects[Size % effects.size()];
    try {
        RunApply({in, out, effect.name, "--max-pixels", std::to_string(kLimit)});
    } catch (const UsageError&) {
    } catch (const RunError&) {
    }
    return 0;
}
