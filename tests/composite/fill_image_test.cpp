#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "alloc.h"
#include "composite/blend_modes.h"
#include "composite/fill_image.h"
#include "reference/solid_color_model.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

std::vector<uint8_t> Pixels(int n, std::initializer_list<uint8_t> bgra) {
    std::vector<uint8_t> img;
    for (int i = 0; i < n; ++i) img.insert(img.end(), bgra);
    return img;
}

// Image, fill and mask with many of the edge levels 0 and 255, and pixels
// whose weighted sum equals the fill's (whole-pixel ties).
struct RandomCase {
    std::vector<uint8_t> src, fill, mask;
    // Draws from the streams seed to seed + 3, so a caller that steps its seed by four reuses none
    // of them. Image and fill share one stride; the mask is dense.
    RandomCase(int w, int h, int stride, uint32_t seed) {
        src = test::RandomBytes(static_cast<size_t>(stride) * h, seed);
        fill = test::RandomBytes(static_cast<size_t>(stride) * h, seed + 1);
        mask = test::RandomBytes(static_cast<size_t>(w) * h, seed + 2);
        const std::vector<uint8_t> pick = test::RandomBytes(static_cast<size_t>(w) * h, seed + 3);
        for (int i = 0; i < w * h; ++i) {
            uint8_t* s = &src[(i / w) * stride + 4 * (i % w)];
            uint8_t* f = &fill[(i / w) * stride + 4 * (i % w)];
            const int p = pick[i];
            // The divisors 5, 7, 11 and 3 share no factor, so the choices of image alpha, fill
            // alpha, mask and tie mix freely over the pixels. p = 0 clears both alphas and the
            // mask and makes a tie as well.
            if (p % 5 == 0) s[3] = 0;
            if (p % 5 == 1) s[3] = 255;
            if (p % 7 == 0) f[3] = 0;
            if (p % 7 == 1 || p % 7 == 2) f[3] = 255;
            if (p % 11 == 0) mask[i] = 0;
            if (p % 11 == 1 || p % 11 == 2) mask[i] = 255;
            if (p % 3 == 0) {  // same weighted sum
                // Blue goes down and red up by the same amount, which keeps the weighted sum as
                // long as the two carry equal weight. The limits f[0] and 255 - f[2] keep both in
                // range. With fill (30, 20, 10) and p = 60 the shift is min(30, 245, 20) = 20, and
                // the image pixel becomes (10, 20, 30), the tie in WorkedPixels.
                const int shift = std::min({int{f[0]}, 255 - f[2], p % 40});
                s[0] = static_cast<uint8_t>(f[0] - shift);
                s[1] = f[1];
                s[2] = static_cast<uint8_t>(f[2] + shift);
            }
        }
    }
};

// One pixel by the solid-colour model with the fill pixel as the colour:
// coverage floor(FA a / 255) x Op; the image's alpha is kept.
void ModelPixel(int mode, int op, const std::vector<uint8_t>& table, const uint8_t* s, const uint8_t* f, int a,
                bool grouped, uint8_t* d) {
    const int ce[3] = {f[0], f[1], f[2]};
    // Integer division drops the fraction before the opacity is applied: fill alpha 128 under mask
    // 255 gives 128, while alpha 2 under mask 127 gives 254 / 255 = 0 and no coverage at all. op
    // is a level from 0 to 255, not a percentage.
    reference::ModelSolidColorPixel(mode, (f[3] * a / 255) * op, ce, s, grouped, false, table.data(), d);
}

}  // namespace

TEST(FillImageComposite, WorkedPixels) {
    struct Case {
        const char* what;
        int mode, opacity, mask;
        uint8_t src[4], fill[4];
        uint8_t grouped[4], tail[4];
    };
    // Black under white shows the coverage directly: 255 for a full fill, 128 for fill alpha 128
    // and 127 for opacity 50 in the group, and one less in the tail. White over white stays 255 in
    // both, so the tail's loss is truncation and not a fixed subtraction.
    const Case cases[] = {
        {"opaque white over black", 0, 100, 255, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}},
        {"opaque white over white", 0, 100, 255, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"darker colour tie", 6, 100, 255, {10, 20, 30, 255}, {30, 20, 10, 255}, {10, 20, 30, 255}, {29, 20, 10, 255}},
        {"fill alpha halves the mask", 0, 100, 255, {0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 255}, {127, 127, 127, 255}},
        {"fill alpha x mask below 255 is no coverage", 3, 100, 127, {7, 8, 9, 200}, {255, 0, 255, 2}, {7, 8, 9, 200}, {7, 8, 9, 200}},
        {"transparent image pixel takes the fill", 0, 100, 255, {1, 2, 3, 0}, {40, 50, 60, 255}, {40, 50, 60, 0}, {40, 50, 60, 0}},
        {"transparent image, no coverage", 3, 100, 255, {1, 2, 3, 0}, {40, 50, 60, 0}, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {"opacity 50 is level 127", 0, 50, 255, {0, 0, 0, 255}, {255, 255, 255, 255}, {127, 127, 127, 255}, {126, 126, 126, 255}},
        {"opacity 250 acts as 100", 0, 250, 255, {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {254, 254, 254, 255}},
    };
    for (const Case& c : cases) {
        const int w = 5;
        const std::vector<uint8_t> src = Pixels(w, {c.src[0], c.src[1], c.src[2], c.src[3]});
        const std::vector<uint8_t> fill = Pixels(w, {c.fill[0], c.fill[1], c.fill[2], c.fill[3]});
        const std::vector<uint8_t> mask(w, static_cast<uint8_t>(c.mask));
        std::vector<uint8_t> dest(src.size());
        ASSERT_EQ(FillImageComposite(src.data(), fill.data(), dest.data(), mask.data(), w, 1, 4 * w, c.mode, c.opacity),
                  VX_STATUS_OK);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(dest[4 * x + k], x < 4 ? c.grouped[k] : c.tail[k]) << c.what << " pixel " << x << " byte " << k;
    }
}

// Each tail pixel is composited at its own position in all four buffers: a
// mask-0 pixel is copied and the next one painted.
TEST(FillImageComposite, TailPixelsAtTheirOwnPositions) {
    const int w = 7;
    const std::vector<uint8_t> src = Pixels(w, {10, 20, 30, 255});
    std::vector<uint8_t> fill = Pixels(w, {200, 100, 0, 255});
    // Pixel 6 alone has blue 0 in the fill. Were the fill read at a neighbour's position, its blue
    // would come out as 199.
    fill[4 * 6] = 0;
    // Pixel 4, the first of the tail, is uncovered. A position that failed to advance past it
    // would shift the two pixels that follow.
    const std::vector<uint8_t> mask = {255, 255, 255, 255, 0, 255, 255};
    std::vector<uint8_t> dest(src.size());
    ASSERT_EQ(FillImageComposite(src.data(), fill.data(), dest.data(), mask.data(), w, 1, 4 * w, 0, 100), VX_STATUS_OK);
    // Bytes 16 to 27 are pixels 4, 5 and 6. In the painted ones 200 and 100 truncate to 199 and
    // 99, while a level of 0 is reached exactly.
    EXPECT_EQ(std::vector<uint8_t>(dest.begin() + 16, dest.begin() + 20), std::vector<uint8_t>({10, 20, 30, 255}));
    EXPECT_EQ(std::vector<uint8_t>(dest.begin() + 20, dest.begin() + 24), std::vector<uint8_t>({199, 99, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(dest.begin() + 24, dest.begin() + 28), std::vector<uint8_t>({0, 99, 0, 255}));
}

// FA = 0 leaves the image exactly as it was; a fill equal to the image in
// normal mode too (N = Cs x D), for every mask and opacity.
TEST(FillImageComposite, TransparentFillAndFillEqualToImageLeaveTheImage) {
    // Dissolve can be included although its table changes with the clock: without coverage the
    // table's contents cannot show.
    for (int mode = 0; mode < kBlendModeCount; ++mode)
        for (int w : {3, 8, 13}) {
            const int h = 4, stride = 4 * w;
            RandomCase k(w, h, stride, 500 + 31 * mode + w);
            for (size_t i = 3; i < k.fill.size(); i += 4) k.fill[i] = 0;
            std::vector<uint8_t> dest(k.src.size());
            const int opacity = 10 + 4 * mode;
            ASSERT_EQ(FillImageComposite(k.src.data(), k.fill.data(), dest.data(), k.mask.data(), w, h, stride, mode,
                                         opacity),
                      VX_STATUS_OK);
            EXPECT_EQ(dest, k.src) << "transparent fill, mode " << mode << " width " << w;
            // Only the normal mode is sure to give an equal colour back. Multiply, for one, would
            // turn 100 over 100 into about 39.
            if (mode != 0) continue;
            for (int op : {100, 77, 50, 1, 0}) {
                ASSERT_EQ(FillImageComposite(k.src.data(), k.src.data(), dest.data(), k.mask.data(), w, h, stride, 0, op),
                          VX_STATUS_OK);
                EXPECT_EQ(dest, k.src) << "fill = image, opacity " << op << " width " << w;
            }
        }
}

// Every mode but dissolve, every residue of the group of four, a padded
// stride (whose bytes are never written), Opacity outside 0..100, and
// Src = Dest.
TEST(FillImageComposite, MatchesThePixelModel) {
    const int opacities[] = {100, 73, -5, 50, 1, 250, 30, 99};
    std::vector<uint8_t> table(kBlendTableSize);
    uint32_t seed = 9100;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        // Dissolve draws its table from the clock, so one built here need not be the one the
        // library uses.
        if (mode == kBlendDissolve) continue;
        BuildBlendTable(mode, table.data());
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 22}) {
            // The cap of w - 1 keeps the stride below 5 * w, the limit the status test shows for
            // width 5. With w = 5 and seed % 3 = 2 the stride is 20 + min(4, 6) = 24; width 1
            // never has padding.
            const int h = 3, stride = 4 * w + std::min(w - 1, static_cast<int>(seed % 3) * 3);
            const int opacity = opacities[seed % 8];
            RandomCase k(w, h, stride, seed);
            seed += 4;
            // Starting from the image leaves its padding bytes in want, which is what the in-place
            // run must end with. The separate Dest is compared with a copy whose padding is
            // zeroed.
            std::vector<uint8_t> want = k.src;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t at = static_cast<size_t>(y) * stride + 4 * x;
                    // The last test on x marks grouped pixels: for w = 7, w / 4 * 4 is 4, so
                    // pixels 4 to 6 are modelled as tail.
                    ModelPixel(mode, reference::ModelPercent(opacity), table, &k.src[at], &k.fill[at], k.mask[y * w + x], x < w / 4 * 4,
                               &want[at]);
                }
            GuardedBuffer s(k.src.size()), f(k.fill.size()), m(k.mask.size()), d(k.src.size());
            s.assign(k.src);
            f.assign(k.fill);
            m.assign(k.mask);
            std::vector<uint8_t> padded = want;  // d starts zeroed: padding must stay 0
            for (size_t i = 0; i < padded.size(); ++i)
                if (static_cast<int>(i % stride) >= 4 * w) padded[i] = 0;
            ASSERT_EQ(FillImageComposite(s.data(), f.data(), d.data(), m.data(), w, h, stride, mode, opacity),
                      VX_STATUS_OK);
            ASSERT_EQ(d.copy(), padded) << "mode " << mode << " width " << w;
            std::vector<uint8_t> inPlace = k.src;
            ASSERT_EQ(FillImageComposite(inPlace.data(), k.fill.data(), inPlace.data(), k.mask.data(), w, h, stride,
                                         mode, opacity),
                      VX_STATUS_OK);
            ASSERT_EQ(inPlace, want) << "in place, mode " << mode << " width " << w;
        }
    }
}

#if TESSARY_HAVE_SSE2
// The SSE2 and AVX2 rows against the plain statement, with a dissolve-like
// random table so mode 1 is compared too: uncovered runs, groups without
// coverage over transparent pixels, fully covered opaque groups (with and
// without their prepared results), random groups; in place too.
TEST(FillImageComposite, VectorRowsMatchScalarRows) {
    std::vector<GroupForm> forms;
    for (GroupForm f : {GroupForm::Sse2, GroupForm::Avx2})
        if (ProcessorRuns(f)) forms.push_back(f);
    // Both sides read the same table, so its bytes need not follow any blend for the comparison to
    // hold.
    const std::vector<uint8_t> randomTable = test::RandomBytes(kBlendTableSize, 3);
    std::vector<uint8_t> table(kBlendTableSize), opaque(kBlendTableSize);
    uint32_t seed = 300;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        if (mode == kBlendDissolve)
            table = randomTable;
        else
            BuildBlendTable(mode, table.data());
        for (int groups : {1, 2, 3, 7, 16}) {
            const int n = 4 * groups;
            RandomCase k(n, 1, 4 * n, ++seed);
            const std::vector<uint8_t> kind = test::RandomBytes(groups, ++seed);
            for (int g = 0; g < groups; ++g)
                for (int i = 4 * g; i < 4 * g + 4; ++i) {
                    // A whole group gets one kind, because the cases to be reached are groups of
                    // four like pixels. Kind 3 keeps RandomCase's own mixture.
                    switch (kind[g] % 4) {
                    case 0: k.mask[i] = 0; break;
                    case 1: k.fill[4 * i + 3] = 0; k.src[4 * i + 3] = 0; break;
                    case 2: k.mask[i] = k.fill[4 * i + 3] = k.src[4 * i + 3] = 255; break;
                    default: break;
                    }
                }
            // These are levels, not percentages. The last one grows with the row, from 14 for one
            // group to 209 for sixteen, and so stays within 255.
            for (int op : {255, 127, 0, 1 + 13 * groups}) {
                FillImagePass pass{mode, op, table.data()};
                // Odd group counts (1, 3 and 7) prepare the opaque results and even ones go
                // without, so both routes have to meet the scalar bytes. They are prepared anew
                // for each level because the pass they come from holds op.
                if (groups % 2) PrepareOpaqueResults(pass, opaque.data());  // covered opaque groups looked up
                // The outputs start with different bytes, so a byte that neither form writes still
                // shows up as a difference.
                std::vector<uint8_t> sca(4 * n, 0x5A);
                FillImageGroupsScalar(pass, k.src.data(), k.fill.data(), sca.data(), k.mask.data(), n);
                for (GroupForm f : forms) {
                    std::vector<uint8_t> vec(4 * n, 0xA5), inPlace = k.src;
                    FillImageGroups(f, pass, k.src.data(), k.fill.data(), vec.data(), k.mask.data(), n);
                    FillImageGroups(f, pass, inPlace.data(), k.fill.data(), inPlace.data(), k.mask.data(), n);
                    ASSERT_EQ(vec, sca) << "form " << static_cast<int>(f) << " mode " << mode << " groups " << groups
                                        << " op " << op;
                    ASSERT_EQ(inPlace, sca) << "in place, form " << static_cast<int>(f) << " mode " << mode
                                            << " groups " << groups << " op " << op;
                }
            }
        }
    }
}
#endif  // TESSARY_HAVE_SSE2

TEST(FillImageComposite, StatusesInOrderLeaveDestUntouched) {
    const uint8_t src[4 * 5] = {}, fill[4 * 5] = {}, mask[5] = {};
    struct Case { const char* what; bool s, f, d, a; int w, h, stride, mode, status; };
    // Null pointers give 3 even beside a zero size, so they are checked before the geometry;
    // sizes, stride and mode give 1. The last row is the one accepted call, at the widest stride
    // for width 5.
    const Case cases[] = {
        {"null Src before sizes", false, true, true, true, 0, 1, 20, 0, 3},
        {"null FillImage with a valid Alpha", true, false, true, true, 5, 1, 20, 0, 3},
        {"null Dest", true, true, false, true, 5, 1, 20, 0, 3},
        {"null Alpha before sizes", true, true, true, false, 0, 0, 20, 0, 3},
        {"width 0", true, true, true, true, 0, 1, 20, 0, 1},
        {"height -1", true, true, true, true, 5, -1, 20, 0, 1},
        {"stride 19", true, true, true, true, 5, 1, 19, 0, 1},
        {"stride 25", true, true, true, true, 5, 1, 25, 0, 1},
        {"stride before mode", true, true, true, true, 5, 1, 19, 99, 1},
        {"mode 23", true, true, true, true, 5, 1, 20, 23, 1},
        {"mode -1", true, true, true, true, 5, 1, 20, -1, 1},
        {"stride 24 accepted", true, true, true, true, 5, 1, 24, 22, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(4 * 6, 0x5A);
        tessary::testing::ResetAllocationCounters();
        const VX_Status status = FillImageComposite(c.s ? src : nullptr, c.f ? fill : nullptr, c.d ? dest.data() : nullptr,
                                                    c.a ? mask : nullptr, c.w, c.h, c.stride, c.mode, 100);
        EXPECT_EQ(status, c.status) << c.what;
        if (status != VX_STATUS_OK) {
            // Refusal has to come before any memory is asked for, the blend table included.
            EXPECT_EQ(tessary::testing::AllocationAttempts(), 0) << c.what;
            EXPECT_EQ(dest, std::vector<uint8_t>(4 * 6, 0x5A)) << c.what;
        }
    }
}

TEST(FillImageComposite, FailedTableIsReportedAndDestUntouched) {
    const int w = 6, h = 2;
    RandomCase k(w, h, 4 * w, 12);
    std::vector<uint8_t> dest(k.src.size(), 0x33);
    test::SweepAllocationFailures(
        [&] {
            // Put back on every run: a call that gets its memory composites into dest, and that
            // output must not be taken for damage done by a failing call.
            std::fill(dest.begin(), dest.end(), 0x33);
            return FillImageComposite(k.src.data(), k.fill.data(), dest.data(), k.mask.data(), w, h, 4 * w, 3, 60);
        },
        [&] { EXPECT_EQ(dest, std::vector<uint8_t>(k.src.size(), 0x33)); });
}

// An image past the caches (16 MB), whose copied runs and runs of the fill's
// own colour the vector forms stream to memory: every form the processor
// runs gives the bytes of the plain statement, with Dest apart from Src
// (aligned or not) and in place.
TEST(FillImageComposite, LargeImagesGiveTheSameBytesInEveryForm) {
    const int w = 2048, h = 2048, stride = 4 * w;
    std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, 41);
    std::vector<uint8_t> fill = test::RandomBytes(static_cast<size_t>(stride) * h, 42);
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
    // Bands of 0, 255 and random levels of uneven lengths, over mostly
    // opaque pixels, so long runs of every kind meet at every offset.
    const std::vector<uint8_t> level = test::RandomBytes(mask.size(), 43);
    for (size_t i = 0; i < mask.size(); ++i) {
        // Bands are 29 pixels long and repeat after 145: 58 uncovered, 58 fully covered, 29
        // random. As 29 is odd, runs begin at every remainder of four. Each row starts 2048 + 37 =
        // 2085 pixels further on, which is 55 into the pattern, so the edges do not line up from
        // row to row.
        const size_t band = (i + i / w * 37) / 29 % 5;
        mask[i] = band < 2 ? 0 : band < 4 ? 255 : level[i];
        // Both alphas become 255 unless the level is a multiple of 13, so a covered run is broken
        // now and then by pixels with random alphas. 4 * i needs no row term because the stride is
        // exactly 4 * w.
        if (level[i] % 13 != 0) src[4 * i + 3] = fill[4 * i + 3] = 255;
    }
    const auto run = [&](GroupForm cap, int mode, size_t destOffset, bool inPlace) {
        // The cap holds beyond this call, so it is set to Avx2 again before the lambda returns.
        // The check in between is an EXPECT because a failed ASSERT returns without a value, which
        // this lambda cannot do, and would leave the cap in place.
        tessary::testing::CapGroupForm(cap);
        // An offset of 4 moves Dest by one pixel from where offset 0 puts it. Those leading bytes
        // are dropped from the result, so all runs return the same length.
        std::vector<uint8_t> dest(src.size() + destOffset, 0xA5);
        if (inPlace) std::copy(src.begin(), src.end(), dest.begin() + destOffset);
        uint8_t* d = dest.data() + destOffset;
        EXPECT_EQ(FillImageComposite(inPlace ? d : src.data(), fill.data(), d, mask.data(), w, h, stride, mode, 100),
                  VX_STATUS_OK);
        tessary::testing::CapGroupForm(GroupForm::Avx2);
        return std::vector<uint8_t>(dest.begin() + destOffset, dest.end());
    };
    for (int mode : {kBlendNormal, kBlendMultiply}) {
        const std::vector<uint8_t> plain = run(GroupForm::Scalar, mode, 0, false);
        for (GroupForm cap : {GroupForm::Sse2, GroupForm::Avx2}) {
            if (!ProcessorRuns(cap)) continue;
            EXPECT_TRUE(run(cap, mode, 0, false) == plain) << "form " << static_cast<int>(cap) << " mode " << mode;
            EXPECT_TRUE(run(cap, mode, 4, false) == plain) << "unaligned, form " << static_cast<int>(cap);
            EXPECT_TRUE(run(cap, mode, 0, true) == plain) << "in place, form " << static_cast<int>(cap);
        }
    }
}

// The level-coloured rows against the pixel model with the fill pixel
// Colours[e] and the mask level floor(e x shape / 255): every mode the
// model states, every form the processor runs, rows with and without a
// tail, with and without the prepared opaque results and streamed stores,
// Dest apart from Src and in place. Levels and shape lean to 0 and 255 so
// bare runs, full groups (e and shape 255 over opaque pixels, under an
// opaque or a translucent top colour) and products below 255 all occur.
TEST(LevelFillRows, MatchThePixelModelInEveryForm) {
    std::vector<uint8_t> table(kBlendTableSize), opaque(kBlendTableSize);
    uint32_t seed = 5200;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        if (mode == kBlendDissolve) continue;
        BuildBlendTable(mode, table.data());
        for (int w : {3, 4, 13, 40, 67}) {
            ++seed;
            std::vector<uint8_t> src = test::RandomBytes(4 * static_cast<size_t>(w), seed);
            std::vector<uint8_t> levels = test::RandomBytes(w, seed + 1), shape = test::RandomBytes(w, seed + 2);
            const std::vector<uint8_t> pick = test::RandomBytes(w, seed + 3), colourBytes = test::RandomBytes(1024, seed + 4);
            std::vector<uint32_t> colours(256);
            std::memcpy(colours.data(), colourBytes.data(), 1024);
            colours[0] &= 0x00FFFFFFu;  // transparent and opaque entries, the top one opaque in odd cases
            colours[1] |= 0xFF000000u;
            if (seed % 2) colours[255] |= 0xFF000000u;
            for (int x = 0; x < w; ++x) {
                const int p = pick[x], run = (x / 8 + static_cast<int>(seed)) % 4;  // runs of eight alike
                if (run == 0) levels[x] = 0;
                if (run == 1) levels[x] = shape[x] = 255;
                if (run == 1 || p % 3 == 0) src[4 * x + 3] = 255;
                if (p % 5 == 0) shape[x] = 0;
                if (p % 7 == 0) levels[x] = static_cast<uint8_t>(p % 4);  // e x shape may fall below 255
                if (p % 11 == 0) src[4 * x + 3] = 0;
            }
            for (int op : {255, 140, 0}) {
                std::vector<uint8_t> want = src;
                for (int x = 0; x < w; ++x) {
                    uint8_t f[4];
                    std::memcpy(f, &colours[levels[x]], 4);
                    ModelPixel(mode, op, table, &src[4 * x], f, levels[x] * shape[x] / 255, x < w / 4 * 4, &want[4 * x]);
                }
                for (GroupForm form : kGroupForms) {
                    if (!ProcessorRuns(form)) continue;
                    for (int variant = 0; variant < 4; ++variant) {
                        FillImagePass pass{mode, op, table.data()};
#if TESSARY_HAVE_SSE2
                        if (form != GroupForm::Scalar && variant & 1) PrepareOpaqueResults(pass, opaque.data());
                        pass.StreamDest = form != GroupForm::Scalar && variant & 2;
#endif
                        std::vector<uint8_t> room(src.size() + 16, 0xA5);  // Dest on a 16-byte boundary, as streaming asks
                        uint8_t* d = room.data() + (16 - reinterpret_cast<std::uintptr_t>(room.data()) % 16) % 16;
                        LevelFillRow(form, pass, colours.data(), src.data(), d, levels.data(), shape.data(), w);
                        std::vector<uint8_t> inPlace = src;
                        FillImagePass same = pass;
                        same.StreamDest = false;  // Dest = Src is never streamed
                        LevelFillRow(form, same, colours.data(), inPlace.data(), inPlace.data(), levels.data(),
                                     shape.data(), w);
#if TESSARY_HAVE_SSE2
                        _mm_sfence();
#endif
                        ASSERT_EQ(std::vector<uint8_t>(d, d + src.size()), want) << "mode " << mode << " width " << w << " op " << op << " form "
                                                  << static_cast<int>(form) << " variant " << variant;
                        ASSERT_EQ(inPlace, want) << "in place, mode " << mode << " width " << w << " op " << op;
                    }
                }
            }
        }
    }
}
