// Prints one digest line per scenario: every entry point run on seeded inputs
// with odd widths, in every blend mode, and with Dest = Src. Every build must
// print the lines of tests/golden/cross_build_digest.txt (the digest test
// compares them; scripts/update-golden-digest.sh rewrites the file when a
// change of output is intended). Scenarios avoid the two sources that
// legitimately differ between runtimes: the dissolve mode (seeded from the
// clock) and noise (the runtimes' random generators differ).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "corpus_data.h"
#include "scenario.h"
#include "tessary.h"
#ifdef TESSARY_DIGEST_THREADS
#include "digest_threads.h"
#endif

namespace {

struct Inputs {
    int width, height, stride;
    std::vector<uint8_t> src, alpha;
};

Inputs MakeInputs(int width, int height, uint32_t seed) {
    Inputs in{width, height, 4 * width, {}, {}};
    std::mt19937 rng(seed);
    in.src.resize(static_cast<size_t>(in.stride) * height);
    for (auto& b : in.src) b = static_cast<uint8_t>(rng() >> 24);
    // A soft disc plus a hard rectangle, so effects see edges of both kinds.
    in.alpha.resize(static_cast<size_t>(width) * height);
    const double cx = width * 0.4, cy = height * 0.5, r = std::min(width, height) * 0.3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            int v = d < r - 2 ? 255 : d > r + 2 ? 0 : static_cast<int>((r + 2 - d) * 63.75);
            if (x > width * 0.6 && x < width * 0.9 && y > height * 0.2 && y < height * 0.7) v = 255;
            in.alpha[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
        }
    return in;
}

uint64_t Fnv(const std::vector<uint8_t>& bytes, uint64_t h = 1469598103934665603ull) {
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

void Report(const std::string& name, VX_Status status, const std::vector<uint8_t>& dest) {
    std::printf("%-40s status %d digest %016llx\n", name.c_str(), static_cast<int>(status),
                static_cast<unsigned long long>(Fnv(dest)));
}

// The gradient fill in every style and preset, at angles that need the
// clamps (not a number, beyond a half turn), small and large scales,
// reversed and smooth, over a few blend modes.
void GradientScenarios(const Inputs& in, const std::string& tag) {
    const float angles[] = {0.0f, 90.0f, -37.9f, 359.5f, 180.0f, NAN};
    const char* angleNames[] = {"0", "90", "-37.9", "359.5", "180", "nan"};
    const int scales[] = {5, 100, 333, 900};
    const int modes[] = {VX_BLEND_NORMAL, VX_BLEND_MULTIPLY, VX_BLEND_DARKER_COLOR, VX_BLEND_DIVIDE};
    for (int style = 0; style <= 3; ++style)
        for (int preset = 0; preset <= 6; ++preset)
            for (int v = 0; v < 6; ++v) {
                const float angle = angles[(v + preset) % 6];
                const int scale = scales[(v + style) % 4], mode = modes[(v + preset + style) % 4];
                const int reverse = v % 2, smooth = (v / 2) % 2;
                std::vector<uint8_t> dest = in.src;
                const VX_Status s =
                    VX_FillWithGradient(in.src.data(), dest.data(), in.alpha.data(), in.width, in.height, in.stride,
                                        mode, 90, angle, scale, reverse, 0, smooth, style, preset);
                char name[96];
                std::snprintf(name, sizeof name, "gradient-fill style%d preset%d angle%s scale%d mode%d r%d s%d",
                              style, preset, angleNames[(v + preset) % 6], scale, mode, reverse, smooth);
                Report(tag + name, s, dest);
            }
}

// ---- pattern fill ----
// The pattern fill at scales that copy, shrink, enlarge, collapse to one pixel
// and exceed the image, with a padded pattern stride and a pattern whose
// alpha varies, over images of odd widths.
void PatternFillScenarios() {
    const int sizes[][2] = {{1, 1}, {37, 23}, {101, 64}};
    const int patterns[][2] = {{5, 3}, {16, 16}, {61, 40}};
    for (auto& size : sizes) {
        const Inputs in = MakeInputs(size[0], size[1], 3000u + size[0]);
        for (auto& pat : patterns) {
            const int pw = pat[0], ph = pat[1], ps = 4 * pw + 3;
            std::mt19937 rng(static_cast<uint32_t>(pw * 131 + ph));
            std::vector<uint8_t> pattern(static_cast<size_t>(ps) * ph);
            for (auto& b : pattern) b = static_cast<uint8_t>(rng() >> 24);
            for (int scale : {100, 50, 150, 273, 1, 0, -40, 1000000}) {
                for (int mode = 0; mode <= 22; ++mode) {
                    if (mode == VX_BLEND_DISSOLVE || (scale != 150 && mode % 5 != 0)) continue;
                    std::vector<uint8_t> dest = in.src;
                    const VX_Status s =
                        VX_FillWithPattern(in.src.data(), dest.data(), in.alpha.data(), in.width, in.height,
                                           in.stride, mode, 20 + 3 * mode, pattern.data(), pw, ph, ps, scale);
                    Report(std::to_string(in.width) + "x" + std::to_string(in.height) + " pattern-fill " +
                               std::to_string(pw) + "x" + std::to_string(ph) + " scale" + std::to_string(scale) +
                               " mode" + std::to_string(mode),
                           s, dest);
                }
            }
        }
    }
}
// ---- end pattern fill ----

// The fuzz corpus (seeds and kept regressions) as hostile calls, so the
// 32-bit build sees them too; noise and dissolve are taken out.
void ReportCorpus() {
    using namespace tessary::scenario;
    for (const CorpusEntry& e : Corpus()) {
        Call call = Decode(e.data, e.size);
        MakeRuntimeIndependent(call);
        const Outcome o = Run(LinkedApi(), call);
        std::printf("%-40s status %d digest %016llx\n", (std::string("corpus ") + e.name + " " + EntryName(call.entry)).c_str(),
                    static_cast<int>(o.status), static_cast<unsigned long long>(Digest(o)));
    }
}

// Bevel and emboss: every blend mode in each layer, the light from several
// sides and heights, slopes narrow and wide, softened and not, Depth below,
// at and above 64, and the degenerate settings that clamp.
template <typename Run>
void BevelScenarios(const Inputs& in, Run&& run) {
    auto bevel = [&](const std::string& name, int size, int soften, float angle, float altitude, int depth,
                     int hlMode, int shMode) {
        run("bevel " + name, [&](uint8_t* d) {
            return VX_BevelAndEmboss(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride, size, soften,
                                     angle, altitude, depth, hlMode, 75, 255, 240, 200, shMode, 70, 20, 0, 40);
        });
    };
    for (int mode = 0; mode <= 22; ++mode) {
        if (mode == VX_BLEND_DISSOLVE) continue;
        const int other = (mode + 3) % 23 == VX_BLEND_DISSOLVE ? 0 : (mode + 3) % 23;
        bevel("mode" + std::to_string(mode), 5, 1, 135.0f, 30.0f, 64, mode, other);
    }
    struct Light { int size, soften; float angle, altitude; int depth; };
    const Light lights[] = {{1, 0, 0.0f, 0.0f, 64},      {3, 0, 90.0f, 45.9f, 128},  {10, 4, -90.0f, 60.0f, 32},
                            {40, 0, 200.0f, 20.0f, 640}, {250, 90, 33.3f, 10.0f, 64}, {0, -3, 360.0f, -5.0f, -7},
                            {1000, 500, 720.5f, 120.0f, 64}};
    for (const Light& l : lights)
        bevel("size" + std::to_string(l.size) + " soften" + std::to_string(l.soften) + " angle" +
                  std::to_string(static_cast<int>(l.angle)) + " altitude" + std::to_string(static_cast<int>(l.altitude)) +
                  " depth" + std::to_string(l.depth),
              l.size, l.soften, l.angle, l.altitude, l.depth, VX_BLEND_SCREEN, VX_BLEND_MULTIPLY);
}

// Every entry point with Dest = Src: the image is read and written in the
// same buffer, so a kernel that writes a pixel before reading its whole group
// shows here. The blend mode is ignored by the drop shadow; it takes three.
void InPlaceScenarios(const Inputs& in, const std::string& tag) {
    std::vector<uint8_t> curve(256);
    VX_GetCurveTable(3, curve.data());
    auto run = [&](const std::string& name, auto call) {
        std::vector<uint8_t> image = in.src;
        const VX_Status s = call(image.data());
        Report(tag + "in-place " + name, s, image);
    };
    for (int mode = 0; mode <= 22; ++mode) {
        if (mode == VX_BLEND_DISSOLVE) continue;
        const std::string m = " mode" + std::to_string(mode);
        const int32_t w = in.width, h = in.height, st = in.stride;
        const uint8_t* a = in.alpha.data();
        run("fill-color" + m, [&](uint8_t* d) { return VX_FillWithColor(d, d, a, w, h, st, mode, 61, 20, 200, 90); });
        run("stroke" + m, [&](uint8_t* d) {
            return VX_Stroke(d, d, a, w, h, st, mode, 80, 10, 240, 30, 2, mode % 3, 1, 0, 0, curve.data());
        });
        run("drop-shadow" + m, [&](uint8_t* d) {
            return VX_DropShadow(d, d, a, w, h, st, mode, 64, 40, 0, 90, 45.0f, 3, 20, 4, 0, curve.data());
        });
        run("inner-shadow" + m, [&](uint8_t* d) {
            return VX_InnerShadow(d, d, a, w, h, st, mode, 77, 0, 0, 0, 300.0f, 2, 10, 3, 0, curve.data());
        });
        run("gloss" + m, [&](uint8_t* d) {
            return VX_Gloss(d, d, a, w, h, st, mode, 90, 250, 240, 10, 10.0f, 2, 5, 1 - mode % 2, curve.data());
        });
        run("gradient" + m, [&](uint8_t* d) {
            return VX_FillWithGradient(d, d, a, w, h, st, mode, 70, 120.0f, 150, mode % 2, 0, 1, (mode + 1) % 4,
                                       (mode + 2) % 7);
        });
        run("pattern" + m, [&](uint8_t* d) {
            return VX_FillWithPattern(d, d, a, w, h, st, mode, 55, in.src.data(), w, h, st, 100);
        });
        run("bevel" + m, [&](uint8_t* d) {
            return VX_BevelAndEmboss(d, d, a, w, h, st, 4, 2, 60.0f, 35.0f, 100, mode, 80, 255, 255, 255,
                                     (mode + 5) % 23 == VX_BLEND_DISSOLVE ? 0 : (mode + 5) % 23, 60, 0, 0, 0);
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef TESSARY_DIGEST_THREADS
    if (!SetDigestThreads(argc, argv)) return 2;
#else
    (void)argc;
    (void)argv;
#endif
    const int sizes[][2] = {{1, 1}, {37, 23}, {64, 17}, {101, 64}};
    std::vector<uint8_t> curve(256);
    for (int preset = -1; preset <= 8; ++preset) {
        std::vector<uint8_t> table(256, 0x5A);
        VX_GetCurveTable(preset, table.data());
        Report("curve " + std::to_string(preset), 0, table);
    }
    for (auto& size : sizes) {
        Inputs in = MakeInputs(size[0], size[1], 1000u + size[0]);
        const std::string tag = std::to_string(in.width) + "x" + std::to_string(in.height) + " ";
        auto run = [&](const std::string& name, auto call) {
            std::vector<uint8_t> dest = in.src;
            VX_Status s = call(dest.data());
            Report(tag + name, s, dest);
        };
        GradientScenarios(in, tag);
        InPlaceScenarios(in, tag);
        {
            std::vector<uint8_t> alpha(in.alpha.size());
            VX_Status s = VX_GetAlphaChannel(in.src.data(), alpha.data(), in.width, in.height, in.stride);
            Report(tag + "alpha", s, alpha);
        }
        BevelScenarios(in, run);
        for (int preset : {0, 5, 7}) {
            VX_GetCurveTable(preset, curve.data());
            const std::string c = " curve" + std::to_string(preset);
            for (int mode = 0; mode <= 22; ++mode) {
                if (mode == VX_BLEND_DISSOLVE) continue;
                const std::string m = " mode" + std::to_string(mode);
                if (preset == 0)
                    run("fill-color" + m, [&](uint8_t* d) {
                        return VX_FillWithColor(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride,
                                                mode, 73, 200, 120, 40);
                    });
                run("inner-shadow" + m + c, [&](uint8_t* d) {
                    return VX_InnerShadow(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride, mode,
                                          80, 10, 20, 30, 120.0f, 4, 30, 6, 0, curve.data());
                });
                run("gloss" + m + c, [&](uint8_t* d) {
                    return VX_Gloss(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride, mode, 66,
                                    255, 255, 255, 33.0f, 3, 4, mode % 2, curve.data());
                });
                for (int position = 0; position <= 2; ++position)
                    run("stroke" + m + c + " pos" + std::to_string(position), [&](uint8_t* d) {
                        return VX_Stroke(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride, mode,
                                         90, 0, 0, 255, 3, position, 2, mode % 2, 0, curve.data());
                    });
                run("gradient" + m, [&](uint8_t* d) {
                    return VX_FillWithGradient(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride,
                                               mode, 85, 30.0f, 100, 0, 0, mode % 2, mode % 4, mode % 7);
                });
                run("pattern" + m, [&](uint8_t* d) {
                    return VX_FillWithPattern(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride,
                                              mode, 70, in.src.data(), in.width, in.height, in.stride, 37);
                });
            }
            for (int mode : {3, 22})
                run("drop-shadow mode" + std::to_string(mode) + c, [&](uint8_t* d) {
                    return VX_DropShadow(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride, mode,
                                         75, 200, 30, 60, -60.0f, 9, 30, 2, 0, curve.data());
                });
            for (int spread : {0, 50, 100})
                run("drop-shadow spread" + std::to_string(spread) + c, [&](uint8_t* d) {
                    return VX_DropShadow(in.src.data(), d, in.alpha.data(), in.width, in.height, in.stride, 0, 75,
                                         0, 0, 0, 135.0f, 5, spread, 7, 0, curve.data());
                });
        }
    }
    {
        // Centres far outside a wide image row reach the long distances.
        const Inputs wide = MakeInputs(4099, 3, 77);
        GradientScenarios(wide, "4099x3 ");
    }
    PatternFillScenarios();
    ReportCorpus();
    return 0;
}
