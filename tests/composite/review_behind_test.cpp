// The shadow-behind compositor on the inputs where its two paths part: the
// pixels whose colour quotient is an exact half. Random rows are salted with
// such pixels at every position, for every width residue of the groups of
// four, and compared with the rule restated in integers: grouped pixels take
// the even neighbour, the last Width mod 4 pixels of a row round halves up.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "composite/behind.h"
#include "test_support.h"

using namespace tessary;

namespace {

// One pixel (colour bytes s, alpha a) under mask level m, colour C, level op.
struct Pixel {
    uint8_t s[3], a, m;
};

struct Weights {
    int W, A, D;
};

Weights Weigh(int a, int w) {
    const int t = (a * w + ((a * w) >> 8) + 1) >> 8;
    return {w - t, 255 * a, 255 * a + w - t};
}

// Pixels (grey image level s under colour level C in every channel) whose
// quotient N / D is j + 1/2 exactly, for the opacity level op.
std::vector<Pixel> ExactHalves(int Op, int C, std::mt19937& Rng, std::size_t Want) {
    std::vector<Pixel> found;
    while (found.size() < Want) {
        const int a = 1 + static_cast<int>(Rng() % 254), m = 1 + static_cast<int>(Rng() % 255);
        const Weights k = Weigh(a, m * Op);
        if (k.D % 2) continue;
        for (int s = 0; s < 256 && found.size() < Want; ++s) {
            const long n = static_cast<long>(s) * k.A + static_cast<long>(C) * k.W;
            if ((2 * n) % (2L * k.D) == k.D)
                found.push_back({{static_cast<uint8_t>(s), static_cast<uint8_t>(s), static_cast<uint8_t>(s)},
                                 static_cast<uint8_t>(a), static_cast<uint8_t>(m)});
        }
    }
    return found;
}

std::vector<uint8_t> Expected(const std::vector<uint8_t>& Src, const std::vector<uint8_t>& Mask, int Width,
                              int Height, int Op, const int Color[3]) {
    std::vector<uint8_t> out = Src;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const uint8_t* s = &Src[(y * Width + x) * 4];
            uint8_t* d = &out[(y * Width + x) * 4];
            const int w = Mask[y * Width + x] * Op;
            if (s[3] == 0 && w == 0) continue;
            const Weights k = Weigh(s[3], w);
            for (int c = 0; c < 3; ++c) {
                const int n = s[c] * k.A + Color[c] * k.W;
                int q = n / k.D;
                const int twice = 2 * (n - q * k.D);
                if (x < (Width & ~3))
                    q += twice > k.D || (twice == k.D && q % 2 == 1);
                else
                    q += twice >= k.D;
                d[c] = static_cast<uint8_t>(q);
            }
            d[3] = static_cast<uint8_t>((k.D + (k.D >> 8) + 1) >> 8);
        }
    return out;
}

}  // namespace

TEST(ReviewCompositeBehind, ExactHalvesAtEveryPositionOfEveryWidthResidue) {
    std::mt19937 rng(166);
    const struct { int opacity, op, color; } levels[] = {{100, 255, 255}, {73, 186, 40}, {20, 51, 201}};
    for (auto l : levels) {
        const std::vector<Pixel> halves = ExactHalves(l.op, l.color, rng, 400);
        const int color[3] = {l.color, l.color, l.color};
        for (int width = 1; width <= 12; ++width) {
            const int height = 9;
            std::vector<uint8_t> src(4 * width * height), mask(width * height);
            std::size_t next = 0;
            for (int i = 0; i < width * height; ++i) {
                if (rng() % 4 == 0) {  // an ordinary pixel among the halves
                    for (int b = 0; b < 4; ++b) src[4 * i + b] = static_cast<uint8_t>(rng());
                    mask[i] = static_cast<uint8_t>(rng());
                    continue;
                }
                const Pixel& p = halves[next++ % halves.size()];
                std::memcpy(&src[4 * i], p.s, 3);
                src[4 * i + 3] = p.a;
                mask[i] = p.m;
            }
            const std::vector<uint8_t> expected = Expected(src, mask, width, height, l.op, color);
            test::GuardedBuffer dest(src.size());
            ASSERT_EQ(CompositeBehind(src.data(), dest.data(), mask.data(), width, height, 4 * width, l.opacity,
                                      color[0], color[1], color[2]),
                      0);
            ASSERT_EQ(dest.copy(), expected) << "width " << width << " opacity " << l.opacity;
            // The group kernels on their own, each grouped quad of the rows.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x + 4 <= width; x += 4) {
                    const std::size_t at = static_cast<std::size_t>(y * width + x);
                    uint8_t scalar[16];
                    CompositeBehindGroupScalar(&src[4 * at], scalar, &mask[at], l.op, color);
                    ASSERT_EQ(std::memcmp(scalar, &expected[4 * at], 16), 0) << "scalar, width " << width;
#if TESSARY_HAVE_SSE2
                    uint8_t sse[16];
                    CompositeBehindGroupSse2(&src[4 * at], sse, &mask[at], l.op, color);
                    ASSERT_EQ(std::memcmp(sse, &expected[4 * at], 16), 0) << "sse, width " << width;
#endif
                }
        }
    }
}
