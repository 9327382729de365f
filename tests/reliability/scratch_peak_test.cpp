// The most scratch any call holds at once, counted at the allocation seam:
// at most two planes of the mask's size, plus the disc filter's band of rows
// (two for the centred stroke, whose filters walk together) and the small
// tables. The bevel with Src = Dest is the one call that
// needs three planes (its height, highlight and shadow planes live until the
// image is painted and the image cannot hold them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alloc.h"
#include "tessary.h"
#include "test_support.h"

namespace {

using Plane = std::vector<uint8_t>;

struct Image {
    int w, h;
    Plane src, dest, alpha, curve;
};

Image MakeImage(int W, int H) {
    Image im{W, H, {}, {}, {}, {}};
    im.alpha = tessary::test::RandomBytes(static_cast<std::size_t>(W) * H, 7);
    // A shape with broad flat parts and soft edges: discs on a sparse field.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dx = x % 97 - 48, dy = y % 89 - 44;
            const int d2 = dx * dx + dy * dy;
            uint8_t& a = im.alpha[static_cast<std::size_t>(y) * W + x];
            a = d2 < 900 ? 255 : d2 < 1100 ? static_cast<uint8_t>(a | 1) : 0;
        }
    im.src = tessary::test::RandomBytes(4 * im.alpha.size(), 8);
    for (std::size_t i = 0; i < im.alpha.size(); ++i) im.src[4 * i + 3] = im.alpha[i];
    im.dest.assign(im.src.size(), 0);
    im.curve.resize(256);
    for (int k = 0; k < 256; ++k) im.curve[k] = static_cast<uint8_t>(k);
    return im;
}

// Peak bytes above what was live before the call.
std::size_t PeakOf(const std::function<VX_Status()>& Call) {
    const std::size_t before = tessary::testing::LiveBytes();
    tessary::testing::ResetPeakBytes();
    EXPECT_EQ(Call(), VX_STATUS_OK);
    return tessary::testing::PeakBytes() - before;
}

TEST(Scratch, NoCallHoldsMoreThanTwoPlanesAndABand) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{200, 3000}, std::pair{3000, 200}}) {
        Image im = MakeImage(w, h);
        const std::size_t plane = static_cast<std::size_t>(w) * h;
        const int s = 4 * w;
        const uint8_t *src = im.src.data(), *alpha = im.alpha.data(), *curve = im.curve.data();
        uint8_t* dest = im.dest.data();
        const Plane pattern = tessary::test::RandomBytes(4 * 37 * 23, 9);
        for (int size : {1, 20, 100}) {
            // The band: rows of the padded width, about three times the reach
            // of the disc in number (an upper bound whichever way it walks).
            const std::size_t side = static_cast<std::size_t>(std::max(w, h));
            const std::size_t reach = std::min(static_cast<std::size_t>(size), side);
            const std::size_t band = (side + 2 * reach + 64) * (3 * reach + 40);
            const std::size_t budget = 2 * plane + 2 * band + (256 << 10);
            const std::vector<std::pair<std::string, std::function<VX_Status()>>> calls = {
                {"stroke outside",
                 [&] { return VX_Stroke(src, dest, alpha, w, h, s, 0, 100, 9, 9, 9, size, 0, 0, 0, 0, curve); }},
                {"stroke inside",
                 [&] { return VX_Stroke(src, dest, alpha, w, h, s, 0, 100, 9, 9, 9, size, 1, 3, 0, 0, curve); }},
                {"stroke centre",
                 [&] { return VX_Stroke(src, dest, alpha, w, h, s, 0, 100, 9, 9, 9, size, 2, 3, 1, 0, curve); }},
                {"drop shadow",
                 [&] {
                     return VX_DropShadow(src, dest, alpha, w, h, s, 0, 75, 0, 0, 0, 120.0f, 7, 50, size, 0, curve);
                 }},
                {"inner shadow",
                 [&] {
                     return VX_InnerShadow(src, dest, alpha, w, h, s, 0, 75, 0, 0, 0, 120.0f, 7, 50, size, 0, curve);
                 }},
                {"gloss",
                 [&] { return VX_Gloss(src, dest, alpha, w, h, s, 0, 75, 0, 0, 0, 120.0f, 7, size, 1, curve); }},
                {"colour fill", [&] { return VX_FillWithColor(src, dest, alpha, w, h, s, 3, 60, 1, 2, 3); }},
                {"gradient fill",
                 [&] {
                     return VX_FillWithGradient(src, dest, alpha, w, h, s, 0, 80, 30.0f, 100, 0, 0, 1, size % 4, 4);
                 }},
                {"pattern fill",
                 [&] {
                     return VX_FillWithPattern(src, dest, alpha, w, h, s, 0, 80, pattern.data(), 37, 23, 4 * 37,
                                               100 + size);
                 }},
                {"bevel",
                 [&] {
                     return VX_BevelAndEmboss(src, dest, alpha, w, h, s, size, 5, 120.0f, 30.0f, 100, 10, 75, 255, 255,
                                              255, 2, 75, 0, 0, 0);
                 }},
                {"alpha channel", [&] { return VX_GetAlphaChannel(src, dest, w, h, s); }},
            };
            for (const auto& [name, call] : calls) {
                const std::size_t peak = PeakOf(call);
                EXPECT_LE(peak, budget) << name << " " << w << "x" << h << " size " << size;
            }
            // In place, the bevel keeps its three planes.
            Plane inPlace = im.src;
            const std::size_t peak = PeakOf([&] {
                return VX_BevelAndEmboss(inPlace.data(), inPlace.data(), alpha, w, h, s, size, 5, 120.0f, 30.0f, 100,
                                         10, 75, 255, 255, 255, 2, 75, 0, 0, 0);
            });
            // Plus the blurs' rows: 32 rows of 16-bit states.
            EXPECT_LE(peak, 3 * (plane + 2 * (w + h) + 4) + 64 * static_cast<std::size_t>(std::max(w, h)) + (256 << 10))
                << "bevel in place " << w << "x" << h;
        }
    }
}

}  // namespace
