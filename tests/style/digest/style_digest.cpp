// Prints one digest line per style scenario: every preset on a fixed
// picture (automatic pad), a few built styles (listed order, a separate
// mask, a backdrop, every effect kind). Every build, Linux and the Windows
// DLL under wine, must print tests/style/golden/style_digest.txt (the
// style_golden_digest test compares; scripts/test-all.sh compares the
// builds). Noise and dissolve are left out: they depend on the C runtime.
// An argument N renders every style with N threads (VXS_SetThreads): the
// lines must not change.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tessary_style.h"

namespace {

// Draws two synthetic pictures, renders the presets and a set of built styles over them and prints
// one line with status, size, offset and digest for each render. A style is loaded or parsed,
// given its thread count, passed to the render step as often as there are variants, then freed.
// The render step asks the library for the padded size first, because the output buffer must exist
// before the render call. Failures are printed as lines too, so a refusal shows up as a difference
// in the output instead of stopping the run.
struct Picture {
    int32_t width, height;
    std::vector<uint8_t> pixels, shape;
};

// A word-like layer: three rounded bars and a ring, soft edges, with
// colours varying over it.
Picture MakePicture(int32_t W, int32_t H, uint32_t Seed) {
    // The pixels take four bytes each and the shape one, both in rows without padding, which is
    // why the render calls pass 4 * width as the stride.
    Picture p{W, H, std::vector<uint8_t>(static_cast<std::size_t>(W) * H * 4), std::vector<uint8_t>(static_cast<std::size_t>(W) * H)};
    std::mt19937 rng(Seed);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Pixel centres scaled to 0..1, so the same drawing fits both picture sizes.
            const double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double a = 0;
            for (int k = 0; k < 3; ++k) {
                // Bars centred at 0.15, 0.35 and 0.55 of the width. Both d and e are distances
                // past the bar's edge, negative inside it.
                const double cx = 0.15 + 0.2 * k, d = std::fabs(u - cx) - 0.05, e = std::fabs(v - 0.5) - 0.3;
                // Scaled back to pixels, the larger distance gives a ramp one pixel wide. At width
                // 150 a bar's middle has d * W = -7.5 and clamps to 1, the edge itself gives 0.5,
                // and half a pixel outside gives 0.
                a = std::max(a, std::clamp(0.5 - std::max(d * W, e * H), 0.0, 1.0));
            }
            const double r = std::hypot((u - 0.8) * W, (v - 0.5) * H);
            // The ring has radius H / 4 and reaches 0.08 * H to either side of it. At height 48
            // that is radius 12 and 3.84 pixels each way, with the same one-pixel ramp. Taking the
            // maximum joins it to the bars.
            a = std::max(a, std::clamp(0.5 - std::fabs(r - H * 0.25) + H * 0.08, 0.0, 1.0));
            uint8_t* q = &p.pixels[(static_cast<std::size_t>(y) * W + x) * 4];
            q[0] = static_cast<uint8_t>(40 + 180 * u);
            q[1] = static_cast<uint8_t>(200 - 150 * v);
            // One draw per pixel, in row order, whether or not the pixel is covered. A draw added
            // or skipped here shifts the blue of the pixels after it and so changes the digests.
            // The shift keeps the top byte of the 32-bit draw.
            q[2] = static_cast<uint8_t>(rng() >> 24);
            q[3] = static_cast<uint8_t>(std::lround(a * 255));
            // The remainder is divided by 4 before the subtraction, so the mask stays within
            // 192..255: at x = 10, y = 10 it is 255 - 100 / 4 = 230.
            p.shape[static_cast<std::size_t>(y) * W + x] = static_cast<uint8_t>(255 - (x * 7 + y * 3) % 256 / 4);
        }
    return p;
}

// The product wraps at 64 bits, which unsigned arithmetic defines, so the result is the same on
// each platform. Each step feeds the next, so the order of the bytes counts. An empty buffer
// returns the start value.
uint64_t Fnv(const std::vector<uint8_t>& Bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : Bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Styles with a bevel say so in their name: the aarch64 build leaves those
// lines out (its bevel shading differs, see scripts/test-all.sh).
std::string Tagged(const std::string& Name, const VXS_Style* S) {
    int32_t n = 0;
    // The first call passes no buffer and just fetches the length. The second needs one byte more
    // for the terminator.
    VXS_WriteStyle(S, nullptr, 0, &n);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    VXS_WriteStyle(S, text.data(), n + 1, &n);
    // The search relies on the exact spacing the writer puts between key and value. If that
    // changed, the tag would drop out of the printed names.
    return text.find("\"effect\": \"bevel\"") != std::string::npos ? Name + " (bevel)" : Name;
}

void Run(const std::string& Plain, const VXS_Style* S, const Picture& P, bool Shape, int32_t Pad, bool Backdrop) {
    const std::string Name = Tagged(Plain, S);
    int32_t w = 0, h = 0, ox = 0, oy = 0;
    VXS_Status status = VXS_GetPaddedSize(S, P.width, P.height, Pad, &w, &h, &ox, &oy);
    std::vector<uint8_t> out;
    char msg[256] = "";
    if (status == 0) {
        // With a backdrop the canvas is the picture plus a fixed margin, 170x58 for the 150x48
        // word, and replaces the padded size. The offsets printed below still come from
        // VXS_GetPaddedSize.
        if (Backdrop) {
            w = P.width + 20;
            h = P.height + 10;
            out.resize(static_cast<std::size_t>(w) * h * 4);
            // The canvas is opaque, with colours that vary from byte to byte, so a render that
            // mixes the backdrop wrongly moves the digest.
            for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<uint8_t>(k % 4 == 3 ? 255 : (k * 37) >> 3);
            // The one buffer is passed twice, as output and as the backdrop that the other branch
            // leaves null, so this also covers rendering in place.
            status = VXS_Render(S, P.pixels.data(), P.width, P.height, 4 * P.width, Shape ? P.shape.data() : nullptr, Pad,
                                out.data(), w, h, 4 * w, out.data(), 4 * w, 7, -3, msg, sizeof msg);
        } else {
            out.assign(static_cast<std::size_t>(w) * h * 4, 0);
            status = VXS_Render(S, P.pixels.data(), P.width, P.height, 4 * P.width, Shape ? P.shape.data() : nullptr, Pad,
                                out.data(), w, h, 4 * w, nullptr, 0, 0, 0, msg, sizeof msg);
        }
    }
    // Printed whatever the status. If the size call fails, the buffer is empty and the digest is
    // that of no bytes.
    std::printf("%-52s status %d %dx%d+%d+%d digest %016llx\n", Name.c_str(), static_cast<int>(status), w, h, ox, oy,
                static_cast<unsigned long long>(Fnv(out)));
}

// Threads -1 keeps the style's default.
VXS_Style* WithThreads(VXS_Style* S, int32_t Threads) {
    // A null style passes straight through, so a failed parse can be handed on. A refused count is
    // reported on the output and the style keeps going.
    if (S && Threads >= 0 && VXS_SetThreads(S, Threads) != 0) std::printf("threads %d refused\n", static_cast<int>(Threads));
    return S;
}

VXS_Style* Parse(const char* Text, int32_t Threads) {
    VXS_Style* s = nullptr;
    char msg[256];
    // After a refusal s is expected to be null still, which is what the caller tests.
    if (VXS_ParseStyle(Text, -1, &s, msg, sizeof msg) != 0) std::printf("refused: %s\n", msg);
    return WithThreads(s, Threads);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi turns text that is no number into 0, which is passed on as a thread count; without an
    // argument the -1 leaves the style alone.
    const int32_t threads = argc > 1 ? static_cast<int32_t>(std::atoi(argv[1])) : -1;
    const Picture word = MakePicture(150, 48, 1), small = MakePicture(37, 23, 2);
    // The list of presets ends at the first null name, so a new preset adds two lines here by
    // itself.
    for (int32_t i = 0; VXS_PresetName(i); ++i) {
        VXS_Style* s = nullptr;
        char msg[256];
        VXS_LoadPreset(VXS_PresetName(i), &s, msg, sizeof msg);
        WithThreads(s, threads);
        Run(std::string("preset ") + VXS_PresetName(i), s, word, false, VXS_PAD_AUTO, false);
        Run(std::string("preset ") + VXS_PresetName(i) + " 37x23 pad 3", s, small, false, 3, false);
        VXS_FreeStyle(s);
    }
    const char* built[][2] = {
        {"every kind, default order",
         R"({"tessary-style": 1, "fill-opacity": 70, "effects": [
              {"effect": "stroke", "size": 3, "color": "#ffffff", "soften": 1},
              {"effect": "bevel", "size": 4, "soften": 1, "depth": 90},
              {"effect": "drop-shadow", "distance": 6, "size": 7, "spread": 10, "contour": "s-shape"},
              {"effect": "gloss", "opacity": 40},
              {"effect": "inner-shadow", "distance": 3, "size": 3},
              {"effect": "gradient-fill", "preset": "blue-yellow-blue", "gradient-style": "angle", "opacity": 50},
              {"effect": "pattern-fill", "scale": 75, "blend-mode": "overlay", "opacity": 40},
              {"effect": "color-fill", "color": "teal", "blend-mode": "soft-light", "opacity": 30}]})"},
        {"listed order, two strokes, two shadows",
         R"({"tessary-style": 1, "order": "listed", "effects": [
              {"effect": "drop-shadow", "distance": 2, "size": 2},
              {"effect": "stroke", "size": 2, "position": "center", "color": "#102030"},
              {"effect": "drop-shadow", "distance": 9, "size": 12, "angle": 45, "color": "#400000"},
              {"effect": "color-fill", "color": "#f0c000", "opacity": 80},
              {"effect": "stroke", "size": 5, "color": "#ffffff", "contour": "peak"}]})"},
        {"glows, gradients of stops, filled strokes",
         R"({"tessary-style": 1, "effects": [
              {"effect": "outer-glow", "size": 9, "spread": 15, "range": 60, "gradient": "0:#ffffff,50:#ff8000,100:#4000ff@0",
               "contour": {"points": [[0, 0], [90, 200], [160, 120], [255, 255]], "corners": [false, false, true, false]}},
              {"effect": "inner-glow", "source": "center", "choke": 20, "size": 6, "gradient": "red-green", "reverse": true},
              {"effect": "gradient-fill", "gradient": "0:#102030@80,35.5:#f0e0d0~30,100:@20", "gradient-style": "diamond",
               "offset-x": 12.5, "offset-y": -20, "dither": true, "opacity": 70},
              {"effect": "stroke", "size": 4, "position": "center", "fill-type": "pattern", "pattern-scale": 50,
               "phase-x": 3, "phase-y": 5},
              {"effect": "stroke", "size": 3, "position": "inside", "fill-type": "gradient", "gradient-style": "shape-burst",
               "gradient": "blue-red-yellow"},
              {"effect": "drop-shadow", "distance": 5, "size": 4}]})"},
        {"inner glow at the edge, gradient stroke, listed",
         R"({"tessary-style": 1, "order": "listed", "effects": [
              {"effect": "inner-glow", "color": "#80ffff", "size": 5, "range": 50, "contour": "0:0,128:255,255:0"},
              {"effect": "stroke", "size": 5, "fill-type": "gradient", "gradient": "transparent-rainbow",
               "gradient-style": "angle", "angle": 30, "align-with-layer": true},
              {"effect": "outer-glow", "color": "#ffff00", "size": 7, "noise": 0}]})"},
        {"inside stroke and contours",
         R"({"tessary-style": 1, "effects": [
              {"effect": "stroke", "size": 4, "position": "inside", "invert-stroke": true, "contour": "valley"},
              {"effect": "drop-shadow", "distance": 4, "size": 5, "contour": "late-rise"}]})"},
    };
    // Each style that parses is rendered four times through the same handle, so a render that left
    // something behind in the style would change the lines after it. With the five styles above
    // that makes twenty lines.
    for (auto& b : built) {
        VXS_Style* s = Parse(b[1], threads);
        if (!s) continue;
        Run(std::string(b[0]), s, word, false, VXS_PAD_AUTO, false);
        Run(std::string(b[0]) + " mask pad 0", s, word, true, 0, false);
        Run(std::string(b[0]) + " backdrop", s, word, false, VXS_PAD_AUTO, true);
        Run(std::string(b[0]) + " 37x23", s, small, false, VXS_PAD_AUTO, false);
        VXS_FreeStyle(s);
    }
    return 0;
}
