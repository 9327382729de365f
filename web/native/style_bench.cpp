// Times of style documents on the speed report's picture, natively and in
// node (the same source built for WebAssembly), so the two can be set side
// by side and the WebAssembly one profiled (node --cpu-prof):
//   style_bench RUNS [--form sse2|avx2] [--pad N|auto] [--threads N] DOC ...
// Each DOC is a style document's text. For each, the median milliseconds
// over RUNS (after one run to warm up) of VXS_GetPaddedSize alone and of
// VXS_GetPaddedSize + VXS_Render on a style read anew, as JSON. --form,
// --pad and --threads hold for the documents after them; --form caps the
// kernels' form (native builds: the default is what the processor supports;
// WebAssembly runs SSE2 on SIMD128); --threads is VXS_SetThreads's count
// (default 0, the processors the process may run on; the module has one).
// The picture: 1024 x 1024, a disc and a rounded square, anti-aliased, on
// transparency (the page's speed test opens the same picture).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "simd.h"
#include "tessary_style.h"

namespace {

constexpr int32_t kSide = 1024;

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> bgra(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const double dx = x + 0.5 - 380, dy = y + 0.5 - 400, disc = 230 - std::sqrt(dx * dx + dy * dy);
            const double qx = std::fabs(x + 0.5 - 700) - 200, qy = std::fabs(y + 0.5 - 640) - 200;
            const double square = 60 - (std::sqrt(std::pow(std::max(qx, 0.0), 2) + std::pow(std::max(qy, 0.0), 2)) +
                                        std::min(std::max(qx, qy), 0.0));
            const double a = std::min(1.0, std::max(0.0, std::max(disc, square) + 0.5));
            uint8_t* p = &bgra[(static_cast<std::size_t>(y) * kSide + x) * 4];
            p[0] = 200;
            p[1] = static_cast<uint8_t>(std::lround(120 + y / 16.0));
            p[2] = static_cast<uint8_t>(std::lround(60 + x / 8.0));
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    return bgra;
}

double Now() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: style_bench RUNS [--form sse2|avx2] [--pad N|auto] [--threads N] DOC ...\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::vector<uint8_t> src = Picture();
    std::vector<uint8_t> shape(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < shape.size(); ++i) shape[i] = src[4 * i + 3];
    std::vector<uint8_t> dest;
    int32_t pad = VXS_PAD_AUTO, threads = 0;
    const char* form = "best";  // what the processor supports, or SSE2 on SIMD128
    std::printf("{\"width\": %d, \"height\": %d, \"times\": [", kSide, kSide);
    bool first = true;
    for (int k = 2; k < argc; ++k) {
        if (std::strcmp(argv[k], "--form") == 0 && k + 1 < argc) {
            form = argv[++k];
            tessary::testing::CapGroupForm(std::strcmp(form, "sse2") == 0 ? tessary::GroupForm::Sse2
                                                                           : tessary::GroupForm::Avx2);
            continue;
        }
        if (std::strcmp(argv[k], "--threads") == 0 && k + 1 < argc) {
            threads = std::atoi(argv[++k]);
            continue;
        }
        if (std::strcmp(argv[k], "--pad") == 0 && k + 1 < argc) {
            ++k;
            pad = std::strcmp(argv[k], "auto") == 0 ? VXS_PAD_AUTO : std::atoi(argv[k]);
            continue;
        }
        std::vector<double> sizing, whole;
        int32_t w = 0, h = 0, left = 0, top = 0;
        char message[1024];
        for (int r = 0; r <= runs; ++r) {
            // A style read anew for every run, as the page reads the document
            // of every change: each run measures the pad (a style keeps the
            // pads it measured).
            VXS_Style* style = nullptr;
            if (VXS_ParseStyle(argv[k], -1, &style, message, sizeof message) != 0) {
                std::fprintf(stderr, "style_bench: %s\n", message);
                return 1;
            }
            if (VXS_SetThreads(style, threads) != 0) {
                std::fprintf(stderr, "style_bench: --threads %d refused\n", threads);
                VXS_FreeStyle(style);
                return 1;
            }
            const double start = Now();
            VXS_GetPaddedSize(style, kSide, kSide, pad, &w, &h, &left, &top);
            const double sized = Now();
            dest.resize(static_cast<std::size_t>(w) * h * 4);
            const VXS_Status s = VXS_Render(style, src.data(), kSide, kSide, kSide * 4, shape.data(), pad, dest.data(), w,
                                            h, w * 4, nullptr, 0, 0, 0, message, sizeof message);
            const double end = Now();
            VXS_FreeStyle(style);
            if (s != 0) {
                std::fprintf(stderr, "style_bench: %s\n", message);
                return 1;
            }
            if (r == 0) continue;
            sizing.push_back(sized - start);
            whole.push_back(end - start);
        }
        std::printf("%s{\"form\": \"%s\", \"pad\": %d, \"threads\": %d, \"size\": [%d, %d], \"sizing_ms\": %.3f, \"ms\": %.3f}",
                    first ? "" : ", ", form, pad, threads, w, h, Median(sizing), Median(whole));
        first = false;
    }
    std::printf("]}\n");
    return 0;
}
