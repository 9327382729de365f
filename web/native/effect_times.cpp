// Times effects natively on a PNG picture, for the page's speed report: each
// effect with its tool options runs in place on a copy of the picture, its
// shape the picture's alpha, RUNS times; the median per effect is printed as
// JSON. --form sse2 keeps the kernels to their SSE2 form (the width of wasm
// SIMD128); the default runs what the processor supports (AVX2 here).
//   tessary_web_times IN.png RUNS [--form sse2|avx2] EFFECT [--option value ...] [, EFFECT ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "effects.h"
#include "picture_io.h"
#include "simd.h"
#include "tessary.h"

using namespace tessary::cli;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: tessary_web_times IN.png RUNS [--form sse2|avx2] EFFECT [--option value ...] [, EFFECT ...]\n");
        return 2;
    }
    const Picture input = ReadPicture(argv[1]);
    const int runs = std::max(1, std::atoi(argv[2]));
    int at = 3;
    const char* form = "avx2";
    if (std::strcmp(argv[at], "--form") == 0 && at + 1 < argc) {
        form = argv[at + 1];
        at += 2;
    }
    tessary::testing::CapGroupForm(std::strcmp(form, "sse2") == 0 ? tessary::GroupForm::Sse2 : tessary::GroupForm::Avx2);
    const Image& img = input.image;
    Mask shape{img.width, img.height, std::vector<uint8_t>(static_cast<std::size_t>(img.width) * img.height)};
    VX_GetAlphaChannel(img.pixels.data(), shape.levels.data(), img.width, img.height, img.stride());
    std::printf("{\"form\": \"%s\", \"width\": %d, \"height\": %d, \"effects\": [", form, img.width, img.height);
    bool first = true;
    while (at < argc) {
        const EffectEntry* effect = FindEffect(argv[at++]);
        if (!effect) {
            std::fprintf(stderr, "unknown effect %s\n", argv[at - 1]);
            return 2;
        }
        std::vector<std::string> options;
        while (at < argc && std::strcmp(argv[at], ",") != 0) options.push_back(argv[at++]);
        ++at;
        const Settings settings = ParseSettings(effect->options, options);
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            Image canvas = img;
            const auto start = std::chrono::steady_clock::now();
            const int32_t status = effect->render(settings, Layer{canvas, shape}, canvas);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (status != VX_STATUS_OK) {
                std::fprintf(stderr, "%s returned %d\n", effect->entryPoint, status);
                return 1;
            }
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s{\"effect\": \"%s\", \"ms\": %.3f}", first ? "" : ", ", effect->name, ms[ms.size() / 2]);
        first = false;
    }
    std::printf("]}\n");
    return 0;
}
