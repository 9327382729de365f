// Helpers of the style tests: layers, styles built through the C interface,
// renders, and the plane operations of the documented sequence done by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tessary.h"
#include "tessary_style.h"

namespace tessary::style::test {

struct Layer {
    int32_t width = 0, height = 0, stride = 0;
    std::vector<uint8_t> pixels;  // BGRA
    std::vector<uint8_t> shape;   // a separate mask, width x height
};

// Random colours; the alpha (and the separate shape) a soft disc plus a
// hard rectangle. Full: alpha 255 everywhere (the shape fills the layer).
inline Layer MakeLayer(int32_t W, int32_t H, uint32_t Seed, bool Full = false, int32_t ExtraStride = 0) {
    Layer l;
    l.width = W;
    l.height = H;
    l.stride = 4 * W + ExtraStride;
    std::mt19937 rng(Seed);
    l.pixels.resize(static_cast<std::size_t>(l.stride) * H);
    for (auto& b : l.pixels) b = static_cast<uint8_t>(rng() >> 24);
    l.shape.resize(static_cast<std::size_t>(W) * H);
    const double cx = W * 0.4, cy = H * 0.5, r = std::min(W, H) * 0.3;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            int v = d < r - 2 ? 255 : d > r + 2 ? 0 : static_cast<int>((r + 2 - d) * 63.75);
            if (x > W * 0.6 && x < W * 0.9 && y > H * 0.2 && y < H * 0.7) v = 255;
            if (Full) v = 255;
            l.shape[static_cast<std::size_t>(y) * W + x] = static_cast<uint8_t>(v);
            l.pixels[static_cast<std::size_t>(y) * l.stride + 4 * x + 3] = static_cast<uint8_t>(v);
        }
    return l;
}

struct StyleDeleter {
    void operator()(VXS_Style* S) const { VXS_FreeStyle(S); }
};
using StylePtr = std::unique_ptr<VXS_Style, StyleDeleter>;

using Options = std::vector<std::pair<std::string, std::string>>;
struct EffectSetup {
    std::string name;
    Options options;
};

inline StylePtr Build(const std::vector<EffectSetup>& Effects, const Options& StyleWide = {}) {
    VXS_Style* s = nullptr;
    EXPECT_EQ(VXS_NewStyle(&s), 0);
    char msg[256];
    for (const auto& [name, value] : StyleWide) EXPECT_EQ(VXS_SetOption(s, -1, name.c_str(), value.c_str(), msg, 256), 0) << msg;
    for (const EffectSetup& e : Effects) {
        int32_t index = -1;
        EXPECT_EQ(VXS_AddEffect(s, e.name.c_str(), &index, msg, 256), 0) << msg;
        for (const auto& [name, value] : e.options)
            EXPECT_EQ(VXS_SetOption(s, index, name.c_str(), value.c_str(), msg, 256), 0) << e.name << " " << name << ": " << msg;
    }
    return StylePtr(s);
}

inline StylePtr Parse(const std::string& Text) {
    VXS_Style* s = nullptr;
    char msg[512];
    EXPECT_EQ(VXS_ParseStyle(Text.data(), static_cast<int32_t>(Text.size()), &s, msg, 512), 0) << msg;
    return StylePtr(s);
}

inline std::string Write(const VXS_Style* S) {
    int32_t n = 0;
    EXPECT_EQ(VXS_WriteStyle(S, nullptr, 0, &n), 0);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    EXPECT_EQ(VXS_WriteStyle(S, text.data(), n + 1, &n), 0);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

struct Result {
    VXS_Status status = -1;
    int32_t width = 0, height = 0, offsetX = 0, offsetY = 0;
    std::vector<uint8_t> pixels;  // packed, 4 x width a row
    std::string message;
};

// Renders with Dest packed to the padded size (no backdrop).
inline Result Render(const VXS_Style* S, const Layer& L, bool UseShape, int32_t Pad) {
    Result r;
    EXPECT_EQ(VXS_GetPaddedSize(S, L.width, L.height, Pad, &r.width, &r.height, &r.offsetX, &r.offsetY), 0);
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height * 4, 0xCD);
    char msg[512];
    r.status = VXS_Render(S, L.pixels.data(), L.width, L.height, L.stride, UseShape ? L.shape.data() : nullptr, Pad,
                          r.pixels.data(), r.width, r.height, 4 * r.width, nullptr, 0, 0, 0, msg, 512);
    r.message = msg;
    return r;
}

// The layer as a packed picture (4 x width a row), what Dest = Src gives.
inline std::vector<uint8_t> Packed(const Layer& L) {
    std::vector<uint8_t> out(static_cast<std::size_t>(L.width) * L.height * 4);
    for (int32_t y = 0; y < L.height; ++y)
        std::copy_n(&L.pixels[static_cast<std::size_t>(y) * L.stride], 4 * L.width, &out[static_cast<std::size_t>(y) * 4 * L.width]);
    return out;
}

// The canvas of step 2 by hand: the layer at (Left, Top) of a W x H zero
// picture, alpha scaled by level F (step 3), and M.
struct Canvas {
    int32_t width, height;
    std::vector<uint8_t> pixels, mask;
    int32_t stride() const { return 4 * width; }
};
inline Canvas MakeCanvas(const Layer& L, bool UseShape, int32_t W, int32_t H, int32_t Left, int32_t Top, int32_t F = 255) {
    Canvas c{W, H, std::vector<uint8_t>(static_cast<std::size_t>(W) * H * 4, 0), std::vector<uint8_t>(static_cast<std::size_t>(W) * H, 0)};
    for (int32_t y = 0; y < L.height; ++y)
        for (int32_t x = 0; x < L.width; ++x) {
            const uint8_t* p = &L.pixels[static_cast<std::size_t>(y) * L.stride + 4 * x];
            uint8_t* q = &c.pixels[(static_cast<std::size_t>(y + Top) * W + x + Left) * 4];
            std::copy_n(p, 4, q);
            const uint32_t a = q[3] * static_cast<uint32_t>(F);
            q[3] = static_cast<uint8_t>((a + (a >> 8) + 1) >> 8);
            c.mask[static_cast<std::size_t>(y + Top) * W + x + Left] = UseShape ? L.shape[static_cast<std::size_t>(y) * L.width + x] : p[3];
        }
    return c;
}

// The layer's rectangle of a canvas drawn on as an image of its own (what
// the pattern and gradient fills are drawn on when there is a pad): copied
// out, drawn by F(pixels, shape, width, height, stride) with the layer's
// shape, copied back.
template <typename Draw>
void OnLayerRect(Canvas& C, const Layer& L, bool UseShape, int32_t Left, int32_t Top, Draw&& F) {
    const std::size_t row = 4 * static_cast<std::size_t>(L.width);
    std::vector<uint8_t> window(row * L.height), shape(static_cast<std::size_t>(L.width) * L.height);
    for (int32_t y = 0; y < L.height; ++y) {
        std::copy_n(&C.pixels[(static_cast<std::size_t>(y + Top) * C.width + Left) * 4], row, &window[y * row]);
        for (int32_t x = 0; x < L.width; ++x)
            shape[static_cast<std::size_t>(y) * L.width + x] =
                UseShape ? L.shape[static_cast<std::size_t>(y) * L.width + x] : L.pixels[static_cast<std::size_t>(y) * L.stride + 4 * x + 3];
    }
    F(window.data(), shape.data(), L.width, L.height, static_cast<int32_t>(row));
    for (int32_t y = 0; y < L.height; ++y)
        std::copy_n(&window[y * row], row, &C.pixels[(static_cast<std::size_t>(y + Top) * C.width + Left) * 4]);
}

// K = max(M, alpha of C).
inline std::vector<uint8_t> ShadowShape(const Canvas& C) {
    std::vector<uint8_t> k(C.mask.size());
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = std::max(C.mask[i], C.pixels[4 * i + 3]);
    return k;
}

inline std::vector<uint8_t> Curve(int32_t Preset) {
    std::vector<uint8_t> t(256);
    VX_GetCurveTable(Preset, t.data());
    return t;
}

// The tool's MakeTiles, written out again: the built-in pattern @tiles.
inline std::vector<uint8_t> Tiles() {
    std::vector<uint8_t> p(24 * 24 * 4);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool dark = ((x / 12) + (y / 12)) % 2 == 0, diagonal = std::abs(x - y) < 2;
            uint8_t* q = &p[4 * (y * 24 + x)];
            q[0] = diagonal ? 240 : dark ? 120 : 60;
            q[1] = diagonal ? 240 : dark ? 60 : 160;
            q[2] = diagonal ? 240 : dark ? 40 : 220;
            q[3] = 255;
        }
    return p;
}

}  // namespace tessary::style::test
