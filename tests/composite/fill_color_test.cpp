/*
 * Runs VX_FillWithColor on small images and compares the bytes with worked pixels, a reference
 * model and an in-place run, then checks argument statuses and failed allocations. Whole groups of
 * four pixels and the leftover tail pixels of a row can round differently, so expected values
 * often depend on a pixel's place in its row. The last test calls CompositeSolidColorIn directly
 * and holds each group form the processor can run to the scalar one on a large image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "alloc.h"
#include "composite/blend_modes.h"
#include "composite/solid_color.h"
#include "reference/solid_color_model.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

std::vector<uint8_t> Pixels(int w, int h, std::initializer_list<uint8_t> bgra) {
    std::vector<uint8_t> img;
    for (int i = 0; i < w * h; ++i) img.insert(img.end(), bgra);
    return img;
}

// Random image with many fully transparent and fully opaque pixels, and a
// mask with many 0 and 255 levels.
void RandomInputs(int w, int h, int stride, uint32_t seed, std::vector<uint8_t>& src, std::vector<uint8_t>& mask) {
    src = test::RandomBytes(static_cast<size_t>(stride) * h, seed);
    mask = test::RandomBytes(static_cast<size_t>(w) * h, seed + 1);
    // The low two bits of pick set the alpha and the top two bits the mask, so transparent, opaque
    // and random alphas can meet empty, full and random masks in any combination. Each forced
    // value goes to about a quarter of the pixels.
    const std::vector<uint8_t> pick = test::RandomBytes(static_cast<size_t>(w) * h, seed + 2);
    for (int i = 0; i < w * h; ++i) {
        // Alpha is addressed through the stride, while the mask has no padding: with w=5 and
        // stride=22, i=7 is row 1, column 2, so byte 22 + 8 + 3 = 33.
        uint8_t& a = src[(i / w) * stride + 4 * (i % w) + 3];
        if (pick[i] % 4 == 0) a = 0;
        if (pick[i] % 4 == 1) a = 255;
        if (pick[i] / 64 == 0) mask[i] = 0;
        if (pick[i] / 64 == 1) mask[i] = 255;
    }
}

VX_Status Fill(const std::vector<uint8_t>& src, std::vector<uint8_t>& dest, const std::vector<uint8_t>& mask, int w,
               int h, int mode, int opacity, int blue, int green, int red) {
    return VX_FillWithColor(src.data(), dest.data(), mask.data(), w, h, 4 * w, mode, opacity, blue, green, red);
}

}  // namespace

TEST(FillWithColor, WhiteOverBlackRoundsGroupsAndTruncatesTail) {
    const int w = 5, h = 2;
    const std::vector<uint8_t> mask(w * h, 255);
    // Black shows the rounding: the four grouped pixels reach 255 while the tail pixel at x = 4
    // stops at 254. White over white has to stay 255 in both.
    for (uint8_t base : {0, 255}) {
        const std::vector<uint8_t> src = Pixels(w, h, {base, base, base, 255});
        std::vector<uint8_t> dest(src.size());
        ASSERT_EQ(Fill(src, dest, mask, w, h, 0, 100, 255, 255, 255), VX_STATUS_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &dest[(y * w + x) * 4];
                const int expected = (base == 0 && x == 4) ? 254 : 255;
                EXPECT_EQ(p[0], expected);
                EXPECT_EQ(p[1], expected);
                EXPECT_EQ(p[2], expected);
                EXPECT_EQ(p[3], 255);
            }
    }
}

TEST(FillWithColor, WorkedPixels) {
    struct Case {
        const char* what;
        int mode, opacity, mask;
        uint8_t src[4];
        int colour[3];          // Blue, Green, Red
        uint8_t grouped[4], tail[4];
    };
    // Each case is a row of five equal pixels, the first four compared with grouped and the last
    // with tail. In the tie the group keeps the image, while the tail takes the colour and ends at
    // 29 instead of 30. Opacity 50 is 255 * 50 / 100 = 127.5, cut to 127, and the tail lands one
    // lower. A source alpha of 0 stays 0 even where the colour is taken.
    const Case cases[] = {
        {"darker colour tie", 6, 100, 255, {10, 20, 30, 255}, {30, 20, 10}, {10, 20, 30, 255}, {29, 20, 10, 255}},
        {"opacity 50 is level 127", 0, 50, 255, {0, 0, 0, 255}, {255, 255, 255}, {127, 127, 127, 255}, {126, 126, 126, 255}},
        {"opacity 250 acts as 100", 0, 250, 255, {0, 0, 0, 255}, {255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}},
        {"opacity -20 acts as 0", 0, -20, 255, {1, 2, 3, 200}, {255, 255, 255}, {1, 2, 3, 200}, {1, 2, 3, 200}},
        {"transparent pixel takes the colour", 0, 100, 255, {1, 2, 3, 0}, {40, 50, 60}, {40, 50, 60, 0}, {40, 50, 60, 0}},
        {"transparent pixel, no mask", 3, 100, 0, {1, 2, 3, 0}, {40, 50, 60}, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {"exact half goes to even", 0, 100, 157, {50, 50, 50, 8}, {128, 128, 128}, {126, 126, 126, 8}, {126, 126, 126, 8}},
        {"colour levels clamped", 0, 100, 255, {9, 9, 9, 0}, {-5, 300, 128}, {0, 255, 128, 0}, {0, 255, 128, 0}},
    };
    for (const Case& c : cases) {
        const int w = 5;
        const std::vector<uint8_t> src = Pixels(w, 1, {c.src[0], c.src[1], c.src[2], c.src[3]});
        const std::vector<uint8_t> mask(w, static_cast<uint8_t>(c.mask));
        std::vector<uint8_t> dest(src.size());
        ASSERT_EQ(Fill(src, dest, mask, w, 1, c.mode, c.opacity, c.colour[0], c.colour[1], c.colour[2]), VX_STATUS_OK);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(dest[4 * x + k], x < 4 ? c.grouped[k] : c.tail[k]) << c.what << " pixel " << x << " byte " << k;
    }
}

TEST(FillWithColor, MatchesPixelModelForEveryModeAndWidth) {
    for (int mode = 0; mode < 23; ++mode) {
        if (mode == 1) continue;  // dissolve: below
        // Widths 1 to 9 give rows with no full group, one and two, and each tail length from 0 to
        // 3.
        for (int w = 1; w <= 9; ++w) {
            const int h = 3, stride = 4 * w + w / 2;  // padded rows are left alone
            // Opacity passes 100 from mode 9 on (20 + 81 = 101), so the higher modes also exercise
            // the upper limit. The model takes its settings from this case, so it must hold the
            // same values as the call below.
            reference::SolidColorCase k{w, h, stride, mode, 20 + 9 * mode, {mode * 11 % 256, 255 - mode * 7, mode * 37 % 256}, false, false};
            std::vector<uint8_t> src, mask;
            RandomInputs(w, h, stride, 100 * mode + w, src, mask);
            GuardedBuffer s(src.size()), d(src.size()), m(mask.size());
            s.assign(src);
            m.assign(mask);
            ASSERT_EQ(VX_FillWithColor(s.data(), d.data(), m.data(), w, h, stride, mode, k.opacity, k.ce[0], k.ce[1], k.ce[2]),
                      VX_STATUS_OK);
            std::vector<uint8_t> expected = reference::ModelSolidColor(k, src, mask, {});
            for (int y = 0; y < h; ++y)  // padding bytes are not written (d starts zeroed)
                for (int p = 4 * w; p < stride; ++p) expected[y * stride + p] = 0;
            ASSERT_EQ(d.copy(), expected) << "mode " << mode << " width " << w;
        }
    }
}

TEST(FillWithColor, DissolveReadsOneTableInBothPaths) {
    // Seven pixels make one group and three tail pixels, so both paths run in each row.
    const int w = 7, h = 40;
    std::vector<uint8_t> src, mask;
    RandomInputs(w, h, 4 * w, 5, src, mask);
    reference::SolidColorCase k{w, h, 4 * w, 1, 80, {30, 140, 250}, false, false};
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        std::vector<uint8_t> dest(src.size());
        ASSERT_EQ(Fill(src, dest, mask, w, h, 1, 80, 30, 140, 250), VX_STATUS_OK);
        std::vector<uint8_t> table(kBlendTableSize);
        BuildBlendTable(kBlendDissolve, table.data());  // the same second draws the same cells
        const std::vector<uint8_t> expected = reference::ModelSolidColor(k, src, mask, {}, table.data());
        // Checked after both the fill and the table are built: if the second has changed, the two
        // may hold different draws and a mismatch would mean nothing.
        if (std::time(nullptr) != before) continue;
        EXPECT_EQ(dest, expected);
        return;
    }
    GTEST_SKIP() << "clock kept ticking over";
}

TEST(FillWithColor, InPlaceEqualsSeparateBuffers) {
    // The modes include a whole-pixel one, 6, and one whose grouped pixels read the table, 13.
    // With one buffer as source and destination, a pixel read again after it was written would
    // change the result.
    for (int mode : {0, 4, 6, 13, 22}) {
        const int w = 11, h = 5;
        std::vector<uint8_t> src, mask;
        RandomInputs(w, h, 4 * w, 40 + mode, src, mask);
        std::vector<uint8_t> dest(src.size()), inPlace = src;
        ASSERT_EQ(Fill(src, dest, mask, w, h, mode, 70, 200, 100, 50), VX_STATUS_OK);
        ASSERT_EQ(VX_FillWithColor(inPlace.data(), inPlace.data(), mask.data(), w, h, 4 * w, mode, 70, 200, 100, 50),
                  VX_STATUS_OK);
        EXPECT_EQ(inPlace, dest) << mode;
    }
}

TEST(FillWithColor, StatusesInOrderLeaveDestUntouched) {
    const uint8_t src[4 * 5] = {}, mask[5] = {};
    struct Case { const char* what; bool s, d, a; int w, h, stride, mode, status; };
    // Status 3 stands for a null pointer, 1 for a bad size, stride or mode and 0 for success. Rows
    // with two faults fix the order: a null Src with width 0 must give 3. For width 5 a stride of
    // 20 or 24 passes, 19 and 25 do not.
    const Case cases[] = {
        {"null Src before sizes", false, true, true, 0, 1, 20, 0, 3},
        {"null Dest", true, false, true, 5, 1, 20, 0, 3},
        {"null Alpha before sizes", true, true, false, 0, 0, 20, 0, 3},
        {"width 0", true, true, true, 0, 1, 20, 0, 1},
        {"height -1", true, true, true, 5, -1, 20, 0, 1},
        {"stride 19", true, true, true, 5, 1, 19, 0, 1},
        {"stride 25", true, true, true, 5, 1, 25, 0, 1},
        {"stride check before mode", true, true, true, 5, 1, 19, 99, 1},
        {"mode 23", true, true, true, 5, 1, 20, 23, 1},
        {"mode -1", true, true, true, 5, 1, 20, -1, 1},
        {"stride 24 accepted", true, true, true, 5, 1, 24, 22, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(4 * 6, 0x5A);
        // Reset after dest is allocated and right before the call, so the count belongs to the
        // call. A rejected call must return before it tries to allocate.
        tessary::testing::ResetAllocationCounters();
        const VX_Status status = VX_FillWithColor(c.s ? src : nullptr, c.d ? dest.data() : nullptr, c.a ? mask : nullptr,
                                                  c.w, c.h, c.stride, c.mode, 100, 1, 2, 3);
        EXPECT_EQ(status, c.status) << c.what;
        if (status != VX_STATUS_OK) {
            EXPECT_EQ(tessary::testing::AllocationAttempts(), 0) << c.what;
            EXPECT_EQ(dest, std::vector<uint8_t>(4 * 6, 0x5A)) << c.what;
        }
    }
}

TEST(FillWithColor, FailedAllocationsAreFreedAndDestUntouched) {
    const int w = 6, h = 2;
    std::vector<uint8_t> src, mask;
    RandomInputs(w, h, 4 * w, 9, src, mask);
    std::vector<uint8_t> dest(src.size(), 0x33);
    const int allocations = test::SweepAllocationFailures(
        [&] {
            // Refilled at the start of each run, so bytes from an earlier run can't be mistaken
            // for a write by this one.
            std::fill(dest.begin(), dest.end(), 0x33);
            return Fill(src, dest, mask, w, h, 3, 60, 10, 20, 30);
        },
        [&] { EXPECT_EQ(dest, std::vector<uint8_t>(src.size(), 0x33)); });
    EXPECT_EQ(allocations, 3);  // the three colour rows
}

// An image larger than the caches (written past them where Dest is apart
// from Src and aligned): uncovered runs, fully covered opaque runs, edges,
// translucent pixels and the last pixels of every row give the scalar
// statement's bytes in every form, in the normal mode at full and partial
// opacity and in a mode whose opaque pixels depend on their levels, on an
// aligned and an unaligned Dest.
TEST(FillWithColor, LargeImagesGiveTheScalarBytesInEveryForm) {
    // 2047 is 511 groups plus 3 tail pixels, and the stride of 8192 leaves 4 padding bytes per
    // row. The image takes 16 MiB.
    const int w = 2047, h = 2048, stride = 4 * 2048;  // three tail pixels, rows 16-byte aligned
    const std::size_t bytes = static_cast<std::size_t>(stride) * h;
    std::vector<uint8_t> src = test::RandomBytes(bytes, 31), mask(static_cast<std::size_t>(w) * h);
    const std::vector<uint8_t> noise = test::RandomBytes(mask.size(), 32);
    for (std::size_t i = 0; i < mask.size(); ++i) {
        // Bands are 96 pixels wide and 64 rows high and move on by one with each step right or
        // down: x=100, y=70 gives 1 + 1 = 2, a mixed band.
        const std::size_t x = i % w, y = i / w, band = (x / 96 + y / 64) % 4;
        mask[i] = band == 0 ? 0 : band == 1 ? 255 : noise[i];  // runs of 0, of 255, and mixed levels
        // About one pixel in sixteen keeps its random alpha, so translucent pixels interrupt the
        // fully covered runs.
        if (band == 1 && noise[i] % 16) src[y * stride + 4 * x + 3] = 255;  // mostly opaque under the full runs
    }
    // Alignment takes up to 15 bytes and the offset up to 4, so the 32 spare bytes are enough.
    std::vector<uint8_t> storage(bytes + 32);
    for (const auto& [mode, opacity] : {std::pair{0, 100}, std::pair{0, 60}, std::pair{3, 100}}) {
        std::vector<uint8_t> expected(bytes);
        const SolidColorTarget scalar{src.data(), expected.data(), mask.data(), nullptr, w, h, stride, false};
        ASSERT_EQ(CompositeSolidColorIn(GroupForm::Scalar, scalar, mode, opacity, 40, 120, 220), 0);
        for (const GroupForm form : kGroupForms) {
            if (form == GroupForm::Scalar || !ProcessorRuns(form)) continue;
            for (const std::size_t offset : {std::size_t{0}, std::size_t{4}}) {
                // The outer % 16 turns 16 into 0 when the storage is already aligned; an address 8
                // past a boundary gives 8. Offset 4 then puts dest one pixel off the boundary.
                const std::size_t aligned = (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16;
                uint8_t* dest = storage.data() + aligned + offset;
                // Clearing keeps bytes of the previous run from standing in for pixels this one
                // failed to write. The comparison includes the row padding, which is zero in
                // expected, so a form that writes there fails as well.
                std::fill(dest, dest + bytes, 0);
                const SolidColorTarget target{src.data(), dest, mask.data(), nullptr, w, h, stride, false};
                ASSERT_EQ(CompositeSolidColorIn(form, target, mode, opacity, 40, 120, 220), 0);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), dest))
                    << "form " << static_cast<int>(form) << " mode " << mode << " opacity " << opacity
                    << " offset " << offset;
            }
        }
    }
}
