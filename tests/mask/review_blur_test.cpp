// The two blur passes run separately, Src apart from Dest, against a model
// written from the definition with the stated weights, and the result an
// allocation failure of the vertical pass leaves behind.
#include <gtest/gtest.h>

#include <vector>

#include "alloc.h"
#include "mask/blur.h"
#include "test_support.h"

namespace tessary {
namespace {

using Bytes = std::vector<uint8_t>;

int Step(int s, int p, int a) {
    const int d = p * 128 - s;
    const long long prod = static_cast<long long>(d) * a;
    // Division rounding toward minus infinity.
    long long q = prod / 65536;
    if (prod % 65536 != 0 && prod < 0) --q;
    return s + static_cast<int>(q);
}

// Rows of Src into a copy of Dest. Single-channel rows in complete groups of
// 16 from the top and all rows of 3 or 4 channels restart the backward run
// from the last forward result; the other single-channel rows continue.
Bytes ModelHorizontal(const Bytes& src, Bytes dest, int w, int h, int stride, int a) {
    const int ch = stride / w;
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < ch; ++c) {
            std::vector<int> f(w);
            int s = src[y * stride + c] * 128;
            for (int k = 0; k < w; ++k) {
                s = Step(s, src[y * stride + k * ch + c], a);
                f[k] = s / 128;
            }
            const bool restart = ch != 1 || y < 16 * (h / 16);
            if (restart) s = f[w - 1] * 128;
            for (int k = w - 1; k >= 0; --k) {
                s = Step(s, f[k], a);
                dest[y * stride + k * ch + c] = static_cast<uint8_t>(s / 128);
            }
        }
    return dest;
}

// Columns: down from Src, then up over the downward results; never restarts.
Bytes ModelVertical(const Bytes& src, Bytes dest, int w, int h, int stride, int a) {
    const int ch = stride / w;
    for (int j = 0; j < ch * w; ++j) {
        int s = src[j] * 128;
        for (int y = 0; y < h; ++y) {
            s = Step(s, src[y * stride + j], a);
            dest[y * stride + j] = static_cast<uint8_t>(s / 128);
        }
        for (int y = h - 1; y >= 0; --y) {
            s = Step(s, dest[y * stride + j], a);
            dest[y * stride + j] = static_cast<uint8_t>(s / 128);
        }
    }
    return dest;
}

// Radii where (1 - e) x 65536 lies just under a whole number, and the last
// radius with a non-zero weight: exp and the product in single precision (in
// double, 151025 would already give 0).
TEST(ReviewBlur, WeightsAtTheSinglePrecisionBoundaries) {
    const struct { int radius, weight; } cases[] = {
        {15, 8774}, {16, 8292}, {37, 3848}, {151024, 1}, {151025, 1}, {151026, 0}};
    for (const auto& c : cases) EXPECT_EQ(BlurWeight(c.radius), c.weight) << "radius " << c.radius;
}

TEST(ReviewBlur, PassesApartFromDestMatchTheModelWithStatedWeights) {
    const struct { int radius, weight; } weights[] = {{1, 32767}, {3, 28658}, {10, 12365}, {250, 597}};
    uint32_t seed = 900;
    for (int ch : {1, 3, 4})
        for (int w = 1; w <= 17; ++w)
            for (int h : {1, 2, 5, 15, 16, 17, 33}) {
                const auto& wt = weights[seed % 4];
                const int stride = ch * w + (w > 1 ? static_cast<int>(seed % 2) * (w - 1) : 0);
                const Bytes src = test::RandomBytes(static_cast<size_t>(stride) * h, seed);
                const Bytes before = test::RandomBytes(src.size(), seed + 1);
                seed += 2;
                Bytes dest = before;
                ASSERT_EQ(ExpBlurHorizontal(src.data(), dest.data(), w, h, stride, wt.radius), VX_STATUS_OK);
                ASSERT_EQ(dest, ModelHorizontal(src, before, w, h, stride, wt.weight))
                    << "rows, ch " << ch << " w " << w << " h " << h << " r " << wt.radius;
                dest = before;
                ASSERT_EQ(ExpBlurVertical(src.data(), dest.data(), w, h, stride, wt.radius), VX_STATUS_OK);
                ASSERT_EQ(dest, ModelVertical(src, before, w, h, stride, wt.weight))
                    << "columns, ch " << ch << " w " << w << " h " << h << " r " << wt.radius;
            }
}

TEST(ReviewBlur, FailedVerticalPassLeavesTheRowResult) {
    const int w = 21, h = 18;
    const Bytes src = test::RandomBytes(w * h, 77);
    Bytes rows(w * h, 0x44);
    ASSERT_EQ(ExpBlurHorizontal(src.data(), rows.data(), w, h, w, 4), VX_STATUS_OK);
    Bytes dest(w * h, 0x44);
    testing::ResetAllocationCounters();
    testing::FailAllocationAt(2);  // the first is the row pass's, the second the column pass's
    EXPECT_EQ(ExpBlur(src.data(), dest.data(), w, h, w, 4), VX_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(testing::LiveBlocks(), 0);
    testing::ResetAllocationCounters();
    testing::FailAllocationAt(0);
    EXPECT_EQ(dest, rows);
}

}  // namespace
}  // namespace tessary
