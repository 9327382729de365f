// Dilation, erosion and their difference give the same bytes in every kernel
// form the processor runs: random planes of every width residue of the wide blocks, radii small
// and large, narrow images walked along their columns, in place and not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "mask/morphology.h"
#include "simd.h"
#include "test_support.h"

using namespace tessary;

namespace {

using Bytes = std::vector<uint8_t>;
using Filter = VX_Status (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);

struct FormCap {
    explicit FormCap(GroupForm Cap) { tessary::testing::CapGroupForm(Cap); }
    ~FormCap() { tessary::testing::CapGroupForm(GroupForm::Avx2); }
};

// Runs and settled stretches of 0 and 255 beside soft noise; or, for every
// other seed, scattered levels on Background, so whole blocks are settled but
// for a few levels that only some taps reach.
Bytes Plane(size_t n, uint32_t Seed, uint8_t Background) {
    Bytes m = test::RandomBytes(n, Seed);
    if (Seed % 2 == 0) {
        for (uint8_t& v : m) v = v < 3 ? static_cast<uint8_t>(v * 97 + 60) : Background;
        return m;
    }
    const Bytes runs = test::RandomBytes(n / 40 + 1, Seed + 1);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t kind = runs[i / 40] % 3;
        if (kind < 2) m[i] = kind == 0 ? 0 : 255;
        else if (m[i] < 90) m[i] = 0;
    }
    return m;
}

Bytes Filtered(GroupForm Form, Filter F, const Bytes& Src, int W, int H, int Stride, int R, bool InPlace) {
    const FormCap cap(Form);
    Bytes out = InPlace ? Src : Bytes(Src.size(), 0x5A);
    EXPECT_EQ(F(InPlace ? out.data() : Src.data(), out.data(), W, H, Stride, R), VX_STATUS_OK);
    return out;
}

TEST(DiscFilterForm, EveryFormGivesTheSameBytes) {
    if (!ProcessorRuns(GroupForm::Avx2)) GTEST_SKIP() << "the processor runs no AVX2";
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 300; w += 7) sizes.push_back({w, 23});
    for (int w : {128, 129, 160, 176, 255, 256, 272}) sizes.push_back({w, 40});
    for (auto s : {std::pair{1, 200}, std::pair{3, 260}, std::pair{6, 301}, std::pair{17, 290}}) sizes.push_back(s);
    uint32_t seed = 70;
    // The pair on both backgrounds: blocks settled for one filter and not the other.
    for (const auto& [f, neutral] : {std::pair{Filter{DilateMask}, 0}, std::pair{Filter{ErodeMask}, 255},
                                     std::pair{Filter{FilterDiscPair}, 0}, std::pair{Filter{FilterDiscPair}, 255}})
        for (int r : {0, 1, 2, 5, 20, 50, 120})
            for (auto [w, h] : sizes) {
                const int stride = w + (seed % 3 == 0 ? w - 1 : 0);
                const Bytes src = Plane(static_cast<size_t>(stride) * h, seed++, static_cast<uint8_t>(neutral));
                for (const bool inPlace : {false, true}) {
                    const Bytes scalar = Filtered(GroupForm::Scalar, f, src, w, h, stride, r, inPlace);
                    const Bytes sse2 = Filtered(GroupForm::Sse2, f, src, w, h, stride, r, inPlace);
                    const Bytes avx2 = Filtered(GroupForm::Avx2, f, src, w, h, stride, r, inPlace);
                    ASSERT_EQ(sse2, scalar) << w << "x" << h << " r " << r << (inPlace ? " in place" : "");
                    ASSERT_EQ(avx2, sse2) << w << "x" << h << " r " << r << (inPlace ? " in place" : "");
                }
            }
}

// Large anti-aliased discs and a frame along the border: long neutral and
// saturated stretches down the columns, rims that only some taps reach, so
// the window steps start below their neutral rows and the output passes
// over whole runs of taps. Wide and narrow images (both walks), radii from 0
// to past the discs.
Bytes Discs(int W, int H, uint32_t Seed) {
    Bytes m(static_cast<size_t>(W) * H, 0);
    const Bytes r = test::RandomBytes(24, Seed);
    for (int d = 0; d < 6; ++d) {
        const double cx = r[4 * d] * W / 256.0, cy = r[4 * d + 1] * H / 256.0;
        const double radius = 3 + r[4 * d + 2] * (W < H ? W : H) / 512.0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double cover = radius + 0.5 - std::hypot(x - cx, y - cy);
                const int level = cover >= 1 ? 255 : cover <= 0 ? 0 : static_cast<int>(cover * 255);
                uint8_t& v = m[static_cast<size_t>(y) * W + x];
                if (level > v) v = static_cast<uint8_t>(level);
            }
    }
    if (Seed % 2) for (int x = 0; x < W; ++x) m[x] = 255;
    return m;
}

TEST(DiscFilterForm, DiscShapesGiveTheSameBytesInEveryForm) {
    const bool wide = ProcessorRuns(GroupForm::Avx2);
    uint32_t seed = 900;
    for (auto [w, h] : {std::pair{300, 200}, std::pair{517, 90}, std::pair{5, 400}, std::pair{400, 9}})
        for (const Filter f : {Filter{DilateMask}, Filter{ErodeMask}, Filter{FilterDiscPair}})
            for (int r : {0, 1, 2, 7, 40, 120}) {
                const Bytes src = Discs(w, h, seed++);
                const Bytes scalar = Filtered(GroupForm::Scalar, f, src, w, h, w, r, false);
                ASSERT_EQ(Filtered(GroupForm::Sse2, f, src, w, h, w, r, false), scalar) << w << "x" << h << " r " << r;
                if (wide) {
                    ASSERT_EQ(Filtered(GroupForm::Avx2, f, src, w, h, w, r, false), scalar)
                        << "avx2 " << w << "x" << h << " r " << r;
                }
            }
}

}  // namespace
