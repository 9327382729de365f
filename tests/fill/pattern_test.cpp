#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "alloc.h"
#include "composite/blend_modes.h"
#include "composite/fill_image.h"
#include "fill/resize_bilinear.h"
#include "fill/tile_pattern.h"
#include "reference/resample_model.h"
#include "tessary.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

using namespace reference;

// Both strides are tight, so the pattern must hold exactly 4 x width bytes per row. EXPECT_EQ does
// not stop the test: after a failure the 0xEE prefill goes back to the caller, whose own
// comparison then usually fails too.
std::vector<uint8_t> Resized(const std::vector<uint8_t>& p, int pw, int ph, int dw, int dh) {
    std::vector<uint8_t> out(4 * static_cast<size_t>(dw) * dh, 0xEE);
    EXPECT_EQ(ResizeBilinear(p.data(), out.data(), pw, ph, 4 * pw, dw, dh, 4 * dw), VX_STATUS_OK);
    return out;
}

// Through the fill, a transparent image under full coverage in normal mode
// takes the fill's colour bytes unblended: the tiled pattern can be read off
// Dest (alpha stays 0).
std::vector<uint8_t> TiledThroughFill(const std::vector<uint8_t>& p, int pw, int ph, int scale, int w, int h) {
    // The patterns passed in have alpha 255 throughout, which the colour bytes need to arrive
    // unchanged; the test with transparent patterns shows that alpha 0 leaves the image as it was.
    const std::vector<uint8_t> src(4 * static_cast<size_t>(w) * h, 0), mask(static_cast<size_t>(w) * h, 255);
    std::vector<uint8_t> dest(src.size(), 0x77);
    EXPECT_EQ(VX_FillWithPattern(src.data(), dest.data(), mask.data(), w, h, 4 * w, 0, 100, p.data(), pw, ph, 4 * pw,
                                 scale),
              VX_STATUS_OK);
    return dest;
}

// Clears every fourth byte to match a Dest whose alpha stays 0. The image is taken by value, so
// the caller's copy keeps its alpha.
std::vector<uint8_t> WithoutAlpha(std::vector<uint8_t> img) {
    for (size_t i = 3; i < img.size(); i += 4) img[i] = 0;
    return img;
}

}  // namespace

TEST(ResizeBilinear, WorkedExamples) {
    // 2 x 1 doubled: positions -16384, 16384, 49152, 81920.
    const std::vector<uint8_t> pair = {0, 100, 200, 255, 200, 100, 0, 255};
    // Positions are in units of 1/65536 pixel. 16384 is a quarter of the way, so blue is 0 + 200 /
    // 4 = 50, and 49152 gives 150; -16384 and 81920 fall outside the pair and take the nearest end
    // pixel.
    EXPECT_EQ(Resized(pair, 2, 1, 4, 1),
              std::vector<uint8_t>({0, 100, 200, 255, 50, 100, 150, 255, 150, 100, 50, 255, 200, 100, 0, 255}));
    // 10 x 10 to 1 x 1: the centre sample, ix = iy = 4 with weight 128.
    std::vector<uint8_t> ten = test::RandomBytes(400, 1);
    // The centre of ten pixels is position 4.5, halfway between samples 4 and 5 on both axes,
    // hence pixels 44, 45, 54 and 55.
    const std::vector<uint8_t> one = Resized(ten, 10, 10, 1, 1);
    for (int k = 0; k < 4; ++k) {
        const int sum = ten[4 * 44 + k] + ten[4 * 45 + k] + ten[4 * 54 + k] + ten[4 * 55 + k];
        // The four weights of 128 x 128 add up to 65536, so this is the average with halves
        // rounded up: a sum of 10 gives 196608 >> 16 = 3.
        EXPECT_EQ(one[k], (sum * 128 * 128 + 32768) >> 16) << k;
    }
    // Equal size is a copy of the first 4 x width bytes of each row.
    const std::vector<uint8_t> padded = test::RandomBytes(3 * 14, 2);
    std::vector<uint8_t> copy(3 * 12);
    // The source rows are 14 bytes apart and the result rows 12, so copying the whole block at
    // once would drag the two padding bytes along.
    ASSERT_EQ(ResizeBilinear(padded.data(), copy.data(), 3, 3, 14, 3, 3, 12), VX_STATUS_OK);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(std::equal(copy.begin() + 12 * r, copy.begin() + 12 * r + 12, padded.begin() + 14 * r)) << r;
}

// Up, down and mixed factors, strides with padding, against the model; every
// window of a result holds the same bytes as the full result's top-left part.
TEST(ResizeBilinear, MatchesTheModelAndWindowsMatchTheFullResult) {
    // Each entry is pattern width and height, then result width and height. The list includes a
    // single-pixel source, sizes that grow on one axis and shrink on the other, one unchanged
    // width and one fully equal size.
    const int sizes[][4] = {{2, 1, 4, 1}, {3, 3, 2, 2}, {7, 5, 19, 11}, {16, 9, 5, 3}, {5, 8, 13, 2},
                            {1, 1, 6, 4}, {9, 2, 1, 7}, {33, 17, 31, 18}, {4, 4, 4, 9}, {6, 6, 6, 6}};
    uint32_t seed = 40;
    for (const auto& s : sizes) {
        // Three bytes of padding put the rows off pixel alignment, which would expose a stride
        // computed as 4 x width.
        const int pw = s[0], ph = s[1], dw = s[2], dh = s[3], ps = 4 * pw + (pw > 1 ? 3 : 0);
        const std::vector<uint8_t> p = test::RandomBytes(static_cast<size_t>(ps) * ph, ++seed);
        GuardedBuffer full(4 * static_cast<size_t>(dw) * dh);
        ASSERT_EQ(ResizeBilinear(p.data(), full.data(), pw, ph, ps, dw, dh, 4 * dw), VX_STATUS_OK);
        for (int i = 0; i < dh; ++i)
            for (int j = 0; j < dw; ++j)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(full[(i * dw + j) * 4 + k], ModelSample(p, pw, ph, ps, dw, dh, j, i, k))
                        << pw << "x" << ph << " to " << dw << "x" << dh << " at " << j << "," << i;
        // The window drops two columns and about half the rows but never becomes empty: 19 x 11
        // gives 17 x 5.
        const int ww = std::max(1, dw - 2), wh = std::max(1, dh / 2);
        GuardedBuffer window(4 * static_cast<size_t>(ww) * wh);
        // The call still receives the full result size, because that sets the scale; the window
        // size only limits how much is written. Passing the window size as the result size would
        // squeeze the whole pattern into it.
        ASSERT_EQ(ResizeBilinearWindow(p.data(), window.data(), pw, ph, ps, dw, dh, 4 * ww, ww, wh), VX_STATUS_OK);
        // The two buffers have different row lengths, so each is indexed with its own stride.
        for (int i = 0; i < wh; ++i)
            for (int j = 0; j < 4 * ww; ++j) ASSERT_EQ(window[i * 4 * ww + j], full[i * 4 * dw + j]) << i << " " << j;
    }
}

TEST(ResizeBilinear, StatusesAndFailedAllocations) {
    const std::vector<uint8_t> p = test::RandomBytes(64, 3);
    std::vector<uint8_t> out(64, 0x5A);
    // The pattern width is 0 too, so the null pointer must be reported ahead of the size.
    EXPECT_EQ(ResizeBilinear(nullptr, out.data(), 0, 2, 8, 2, 2, 8), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(ResizeBilinear(p.data(), nullptr, 2, 2, 8, 2, 2, 8), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(ResizeBilinear(p.data(), out.data(), 0, 2, 8, 2, 2, 8), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ResizeBilinear(p.data(), out.data(), 2, 2, 8, 2, -1, 8), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ResizeBilinearWindow(p.data(), out.data(), 2, 2, 8, 4, 4, 8, 5, 1), VX_STATUS_INVALID_PARAMETER);
    // Nothing resets the output between the calls above, so this one comparison covers them all.
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A));
    test::SweepAllocationFailures(
        [&] {
            // The buffer is refilled on each attempt, because a successful resize overwrites it
            // and the check afterwards expects the fill value.
            std::fill(out.begin(), out.end(), 0x5A);
            return ResizeBilinear(p.data(), out.data(), 4, 4, 16, 3, 5, 12);
        },
        [&] { EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A)); });
}

TEST(FillWithPattern, ScaledSizesAndTiling) {
    // Scale 200 on 2 x 1 gives the doubled pair.
    const std::vector<uint8_t> pair = {0, 100, 200, 255, 200, 100, 0, 255};
    // These are the colours of the doubled pair in the resize test, with alpha 0 as the
    // transparent image leaves it.
    EXPECT_EQ(TiledThroughFill(pair, 2, 1, 200, 4, 1),
              std::vector<uint8_t>({0, 100, 200, 0, 50, 100, 150, 0, 150, 100, 50, 0, 200, 100, 0, 0}));
    // Scale 50 on 3 x 3 gives 2 x 2, tiled over 5 x 3 as columns 0 1 0 1 0 and rows 0 1 0.
    const std::vector<uint8_t> nine = test::RandomBytes(36, 4);
    std::vector<uint8_t> opaque = nine;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    // Half of 3 is 1.5, which becomes 2. The expected tile comes from the resize itself, so this
    // part tests the scaled size and the tiling, not the filter.
    const std::vector<uint8_t> small = Resized(opaque, 3, 3, 2, 2);
    std::vector<uint8_t> want;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) want.insert(want.end(), {small[((y % 2) * 2 + x % 2) * 4], small[((y % 2) * 2 + x % 2) * 4 + 1], small[((y % 2) * 2 + x % 2) * 4 + 2], 0});
    EXPECT_EQ(TiledThroughFill(opaque, 3, 3, 50, 5, 3), want);
    // Scale 100 reproduces the pattern; Scale 1, 0 and negative give the 1 x 1 centre sample.
    std::vector<uint8_t> ten = test::RandomBytes(400, 5);
    for (size_t i = 3; i < ten.size(); i += 4) ten[i] = 255;
    EXPECT_EQ(TiledThroughFill(ten, 10, 10, 100, 10, 10), WithoutAlpha(ten));
    const std::vector<uint8_t> centre = WithoutAlpha(Resized(ten, 10, 10, 1, 1));
    // One percent of 10 is less than a pixel, and zero or negative scales have no size at all;
    // each has to end up as a 1 x 1 tile, so all six pixels hold the same colour.
    for (int scale : {1, 0, -40, INT_MIN}) {
        const std::vector<uint8_t> got = TiledThroughFill(ten, 10, 10, scale, 3, 2);
        for (int px = 0; px < 6; ++px)
            EXPECT_TRUE(std::equal(centre.begin(), centre.end(), got.begin() + 4 * px)) << scale << " pixel " << px;
    }
}

// The entry point against the model: the resampled pattern tiled over the
// image, composited by the fill-image compositor. Scales that shrink, enlarge,
// keep, collapse to 1 x 1 and exceed the image; padded strides; in place.
TEST(FillWithPattern, MatchesTiledModelThroughTheCompositor) {
    const int scales[] = {37, 100, 150, 250, 0, -7, 1000, 100000, INT_MAX};
    uint32_t seed = 70;
    for (int scale : scales)
        for (int mode : {0, 3, 6, 13, 22})
            for (int w : {1, 5, 8, 11}) {
                // Rows get up to two bytes of padding while the stride stays below 5 x width:
                // width 1 stays at 4 and width 5 uses 22.
                const int h = 4 + w % 3, stride = 4 * w + std::min(w - 1, 2);
                // The pattern width runs through 3 to 7 as the seed advances, so tile edges fall
                // at different columns of the image. Its stride always has one byte of padding.
                const int pw = 3 + static_cast<int>(seed % 5), ph = 2 + static_cast<int>(seed % 3), ps = 4 * pw + 1;
                const std::vector<uint8_t> p = test::RandomBytes(static_cast<size_t>(ps) * ph, ++seed);
                const std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, ++seed);
                const std::vector<uint8_t> mask = test::RandomBytes(static_cast<size_t>(w) * h, ++seed);
                const int opacity = 40 + mode;
                // The modelled fill is laid out with the image's stride, as FillImageComposite
                // takes a single stride for all its images.
                const std::vector<uint8_t> fill = ModelTiled(p, pw, ph, ps, scale, w, h, stride);
                std::vector<uint8_t> want = src;
                // Blending is done by the library's own compositor on both sides, so a mismatch
                // below points to the resampling, the tiling or the arguments handed on. The
                // expected image starts as the source, which makes its padding bytes match those
                // of Dest.
                ASSERT_EQ(FillImageComposite(src.data(), fill.data(), want.data(), mask.data(), w, h, stride, mode,
                                             opacity),
                          VX_STATUS_OK);
                GuardedBuffer s(src.size()), d(src.size()), m(mask.size()), pat(p.size());
                s.assign(src);
                d.assign(src);
                m.assign(mask);
                pat.assign(p);
                ASSERT_EQ(VX_FillWithPattern(s.data(), d.data(), m.data(), w, h, stride, mode, opacity, pat.data(), pw,
                                             ph, ps, scale),
                          VX_STATUS_OK);
                ASSERT_EQ(d.copy(), want) << "scale " << scale << " mode " << mode << " width " << w;
                // The in-place run has to come last, because it overwrites the source that the
                // first run reads.
                ASSERT_EQ(VX_FillWithPattern(s.data(), s.data(), m.data(), w, h, stride, mode, opacity, pat.data(), pw,
                                             ph, ps, scale),
                          VX_STATUS_OK);
                ASSERT_EQ(s.copy(), want) << "in place, scale " << scale << " mode " << mode << " width " << w;
            }
}

// A pattern whose scaled size is its own (scale 100, or a scale that rounds
// back to it) is read in place: on random sizes, strides, modes and scales,
// wider, narrower, taller and shorter than the image, the model's bytes, in
// place too; and when it is as wide as the image no copy of it is made
// (the peak scratch is the compositor's tables).
TEST(FillWithPattern, PatternAtItsOwnSizeIsReadInPlace) {
    std::mt19937 rng(2222);
    for (int trial = 0; trial < 150; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 23), h = 1 + static_cast<int>(rng() % 9);
        const int pw = 1 + static_cast<int>(rng() % 30), ph = 1 + static_cast<int>(rng() % 12);
        const int stride = 4 * w + static_cast<int>(rng() % std::min(4, w));
        const int ps = 4 * pw + static_cast<int>(rng() % std::min(4, pw));
        // Scales that keep both sides: 100, or within what rounds back (a 1-pixel side keeps any scale 50..149).
        int scale = 100;
        if (trial % 3 == 1) scale = pw == 1 && ph == 1 ? 50 + static_cast<int>(rng() % 100) : 100 + static_cast<int>(rng() % 2);
        if (ScaledPatternSide(pw, scale) != pw || ScaledPatternSide(ph, scale) != ph) scale = 100;
        // Every mode but dissolve, which reseeds from the clock: a model and a
        // call a second apart would draw different speckle.
        const int drawn = static_cast<int>(rng() % 22), mode = drawn >= VX_BLEND_DISSOLVE ? drawn + 1 : drawn;
        const int opacity = static_cast<int>(rng() % 101);
        const std::vector<uint8_t> p = test::RandomBytes(static_cast<size_t>(ps) * ph, rng());
        const std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, rng());
        const std::vector<uint8_t> mask = test::RandomBytes(static_cast<size_t>(w) * h, rng());
        const std::vector<uint8_t> fill = ModelTiled(p, pw, ph, ps, scale, w, h, stride);
        std::vector<uint8_t> want = src;
        ASSERT_EQ(FillImageComposite(src.data(), fill.data(), want.data(), mask.data(), w, h, stride, mode, opacity),
                  VX_STATUS_OK);
        GuardedBuffer s(src.size()), d(src.size()), m(mask.size()), pat(p.size());
        s.assign(src);
        d.assign(src);
        m.assign(mask);
        pat.assign(p);
        tessary::testing::ResetAllocationCounters();
        ASSERT_EQ(VX_FillWithPattern(s.data(), d.data(), m.data(), w, h, stride, mode, opacity, pat.data(), pw, ph, ps,
                                     scale),
                  VX_STATUS_OK);
        if (pw >= w) {  // only the compositor's tables: no copy of the window
            EXPECT_LE(tessary::testing::PeakBytes(), 2 * static_cast<size_t>(kBlendTableSize)) << "trial " << trial;
        }
        ASSERT_EQ(d.copy(), want) << "trial " << trial << " " << w << "x" << h << " pattern " << pw << "x" << ph;
        ASSERT_EQ(VX_FillWithPattern(s.data(), s.data(), m.data(), w, h, stride, mode, opacity, pat.data(), pw, ph, ps,
                                     scale),
                  VX_STATUS_OK);
        ASSERT_EQ(s.copy(), want) << "in place, trial " << trial;
        ASSERT_EQ(pat.copy(), p);
    }
}

// Scratch follows the part of the scaled pattern the image shows: a 256 x 256
// pattern at a scale that would make it terabytes still fills a small image.
TEST(FillWithPattern, HugeScaleNeedsOnlyTheVisibleWindow) {
    // At this scale one side of the pattern would be about 5.5 billion pixels, more than a 32-bit
    // integer holds, while the image shows only a 9 x 6 corner of it.
    const int pw = 256, w = 9, h = 6;
    std::vector<uint8_t> p = test::RandomBytes(4 * pw * pw, 8);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    const std::vector<uint8_t> tiled = TiledThroughFill(p, pw, pw, INT_MAX, w, h);
    EXPECT_EQ(tiled, WithoutAlpha(ModelTiled(p, pw, pw, 4 * pw, INT_MAX, w, h, 4 * w)));
}

TEST(FillWithPattern, TransparentPatternPixelsLeaveTheImage) {
    const int w = 13, h = 5, pw = 3, ph = 2;
    std::vector<uint8_t> p = test::RandomBytes(4 * pw * ph, 9);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 0;
    const std::vector<uint8_t> src = test::RandomBytes(4 * w * h, 10), mask(w * h, 255);
    for (int mode = 0; mode < 23; ++mode) {
        std::vector<uint8_t> dest(src.size());
        // Scales run from 100 to 540. Interpolating between zero alphas still gives zero, so every
        // mode at every scale must return the source; Dest starts as zeros, so its bytes have to
        // be written and not merely left alone.
        ASSERT_EQ(VX_FillWithPattern(src.data(), dest.data(), mask.data(), w, h, 4 * w, mode, 100, p.data(), pw, ph,
                                     4 * pw, 100 + 20 * mode),
                  VX_STATUS_OK);
        EXPECT_EQ(dest, src) << mode;
    }
}

TEST(FillWithPattern, StatusesInOrderLeaveDestUntouched) {
    // Sized for the widest strides below (24 and 14 bytes).
    const uint8_t src[4 * 6 * 2] = {}, mask[5 * 2] = {}, pattern[14 + 12] = {};
    // The four flags s, d, a and p say whether Src, Dest, Alpha and Pattern are passed or null.
    // Status 3 goes with a null pointer, 1 with a bad size, stride or mode and 0 with success;
    // allocates says whether the call gets as far as asking for memory.
    struct Case { const char* what; bool s, d, a, p; int w, h, stride, mode, pw, ph, ps, status; bool allocates; };
    const Case cases[] = {
        {"null Src before sizes", false, true, true, true, 0, 2, 20, 0, 3, 2, 12, 3, false},
        {"null Dest", true, false, true, true, 5, 2, 20, 0, 3, 2, 12, 3, false},
        {"null Pattern before its sizes", true, true, true, false, 5, 2, 20, 0, 0, -1, 1, 3, false},
        {"width 0", true, true, true, true, 0, 2, 20, 0, 3, 2, 12, 1, false},
        {"height 0", true, true, true, true, 5, 0, 20, 0, 3, 2, 12, 1, false},
        {"pattern width 0", true, true, true, true, 5, 2, 20, 0, 0, 2, 12, 1, false},
        {"pattern height -3", true, true, true, true, 5, 2, 20, 0, 3, -3, 12, 1, false},
        {"pattern stride 4 x width - 1", true, true, true, true, 5, 2, 20, 0, 3, 2, 11, 1, false},
        {"pattern stride 5 x width", true, true, true, true, 5, 2, 20, 0, 3, 2, 15, 1, false},
        {"stride 19", true, true, true, true, 5, 2, 19, 0, 3, 2, 12, 1, false},
        {"null Alpha after the scratch", true, true, false, true, 5, 2, 20, 0, 3, 2, 12, 3, true},
        {"mode 23 after the scratch", true, true, true, true, 5, 2, 20, 23, 3, 2, 12, 1, true},
        {"mode -1 after the scratch", true, true, true, true, 5, 2, 20, -1, 3, 2, 12, 1, true},
        {"pattern stride 14 accepted", true, true, true, true, 5, 2, 24, 22, 3, 2, 14, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(4 * 6 * 2, 0x5A);
        // The counters are shared by the whole program, so they are reset just before each call to
        // count that call alone.
        tessary::testing::ResetAllocationCounters();
        const VX_Status status =
            VX_FillWithPattern(c.s ? src : nullptr, c.d ? dest.data() : nullptr, c.a ? mask : nullptr, c.w, c.h,
                               c.stride, c.mode, 100, c.p ? pattern : nullptr, c.pw, c.ph, c.ps, 150);
        EXPECT_EQ(status, c.status) << c.what;
        // This pins where each check sits. Null Alpha and a bad mode are found only after scratch
        // has been requested, so for them the next line also proves that the scratch is released
        // on the error path.
        EXPECT_EQ(tessary::testing::AllocationAttempts() > 0, c.allocates) << c.what;
        EXPECT_EQ(tessary::testing::LiveBlocks(), 0) << c.what;
        if (status != VX_STATUS_OK) {
            EXPECT_EQ(dest, std::vector<uint8_t>(4 * 6 * 2, 0x5A)) << c.what;
        }
    }
}

// Every failed allocation is freed and reported, with Dest untouched: the
// copy at equal size, the resample, a window as wide as the image and one
// that is tiled.
TEST(FillWithPattern, FailedAllocationsAreFreedAndDestUntouched) {
    const int w = 6, h = 3;
    const std::vector<uint8_t> src = test::RandomBytes(4 * w * h, 11), mask = test::RandomBytes(w * h, 12);
    const std::vector<uint8_t> p = test::RandomBytes(4 * 4 * 3, 13);
    // For the 4 x 3 pattern, 100 is the equal-size copy, repeated to cover six columns; 37 shrinks
    // it; 300 asks for 12 x 9, of which the image shows only the top-left 6 x 3.
    for (int scale : {100, 37, 300}) {
        std::vector<uint8_t> dest(src.size(), 0x33);
        test::SweepAllocationFailures(
            [&] {
                // Dest is reset before every attempt, so pixels from a successful fill cannot be
                // taken for writes by a failed one.
                std::fill(dest.begin(), dest.end(), 0x33);
                return VX_FillWithPattern(src.data(), dest.data(), mask.data(), w, h, 4 * w, 4, 80, p.data(), 4, 3, 16,
                                          scale);
            },
            [&] { EXPECT_EQ(dest, std::vector<uint8_t>(src.size(), 0x33)); });
    }
}
