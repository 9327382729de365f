/*
 * Checks compositing of one solid colour behind a four-byte-per-pixel image whose alpha is the
 * last byte, under a per-pixel mask and an overall opacity. Inputs come from fixed-seed
 * generators, and results are compared byte for byte with a reference model, a scalar kernel or
 * hand-worked values. The first Width & ~3 pixels of a row go through kernels taking four at a
 * time and the rest are taken alone; the two paths round exact halves differently, so widths are
 * chosen to reach both. The whole-image call takes opacity in percent, while the model and the
 * kernels take a level from 0 to 255. Rejected arguments, in-place use and untouched row padding
 * are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "arithmetic.h"
#include "composite/behind.h"
#include "reference/behind_model.h"
#include "test_support.h"

using namespace tessary;

namespace {

// Levels biased towards the values with their own rules (0 and 255).
std::vector<uint8_t> MixedLevels(std::size_t Count, std::mt19937& Rng) {
    // The remainder r makes one level in eight 0 and another one in eight 255. The other six draw
    // a fresh byte, which can itself turn out to be 0 or 255.
    std::vector<uint8_t> v(Count);
    for (auto& b : v) {
        const unsigned r = Rng() % 8;
        b = r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(Rng());
    }
    return v;
}

// Builds the image in two passes: random bytes over whole rows, padding included, then the alpha
// bytes replaced with biased levels. Stride must be at least 4 * Width, otherwise the alpha writes
// of one row would land in the next.
std::vector<uint8_t> MixedImage(int Width, int Height, int Stride, std::mt19937& Rng) {
    std::vector<uint8_t> img(static_cast<std::size_t>(Stride) * Height);
    for (auto& b : img) b = static_cast<uint8_t>(Rng());
    // The alpha levels are packed at Width per row, while the image advances by Stride, hence the
    // two different row offsets in the copy below.
    const std::vector<uint8_t> alpha = MixedLevels(static_cast<std::size_t>(Width) * Height, Rng);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) img[y * Stride + 4 * x + 3] = alpha[y * Width + x];
    return img;
}

// Takes the colour as an array, and Opacity in percent, unclamped, so that tests can pass values
// out of range on purpose.
VX_Status Behind(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int Width, int Height, int Stride,
                 int Opacity, const int Color[3]) {
    return CompositeBehind(Src, Dest, Mask, Width, Height, Stride, Opacity, Color[0], Color[1], Color[2]);
}

// One pixel (colour bytes s, alpha a) under mask level m.
struct Pixel {
    uint8_t s[3], a, m;
};

// Pixels (grey image level s under colour level C in every channel) whose
// quotient N / D is j + 1/2 exactly, for the opacity level op.
std::vector<Pixel> ExactHalves(int Op, int C, std::mt19937& Rng, std::size_t Want) {
    // Draws random alpha and mask levels, then tries the 256 grey levels for each draw, until Want
    // pixels are found. There is no limit on the draws, so Op and C must be a pair for which exact
    // halves exist; otherwise the loop does not end.
    std::vector<Pixel> found;
    while (found.size() < Want) {
        // Alpha stays within 1 to 254 and the mask within 1 to 255, so transparent, opaque and
        // unmasked pixels, which have rules of their own, are not drawn.
        const int a = 1 + static_cast<int>(Rng() % 254), m = 1 + static_cast<int>(Rng() % 255);
        const reference::BehindWeights k = reference::WeighBehind(a, m * Op);
        // A half needs 2n to be an odd multiple of D. With D odd that product is odd while 2n is
        // even, so no grey level can match and the scan is skipped.
        if (k.D % 2) continue;
        for (int s = 0; s < 256 && found.size() < Want; ++s) {
            const long n = static_cast<long>(s) * k.A + static_cast<long>(C) * k.W;
            // Integer test for a fraction of exactly one half, free of floating-point error. With
            // D = 41310 and n = 6878115 (166.5 * D), 2n = 13756230 leaves 41310 modulo 82620,
            // which is D, so the pixel is kept.
            if ((2 * n) % (2L * k.D) == k.D)
                found.push_back({{static_cast<uint8_t>(s), static_cast<uint8_t>(s), static_cast<uint8_t>(s)},
                                 static_cast<uint8_t>(a), static_cast<uint8_t>(m)});
        }
    }
    return found;
}

}  // namespace

// Widths 1 to 13 give each remainder modulo four at least three times, with zero to three whole
// groups ahead of the tail.
TEST(CompositeBehind, MatchesExactRuleForEveryWidthResidue) {
    std::mt19937 rng(11);
    for (int width = 1; width <= 13; ++width) {
        // The padding is kept below width because larger strides are rejected: width 1 gets stride
        // 4, width 2 gets 9, and from width 4 on there are 3 spare bytes. Those odd strides also
        // start rows at unaligned addresses.
        const int height = 5, stride = 4 * width + std::min(width - 1, 3);
        for (int opacity : {100, 50, 1, 73}) {
            const int color[3] = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                                  static_cast<int>(rng() % 256)};
            const std::vector<uint8_t> src = MixedImage(width, height, stride, rng);
            const std::vector<uint8_t> mask = MixedLevels(static_cast<std::size_t>(width) * height, rng);
            // Dest starts as a different pattern: the row padding must survive.
            test::GuardedBuffer dest(src.size());
            // The seed is separate from rng, so Dest's old contents are unrelated to the source
            // and a pixel left unwritten shows up as a difference.
            const std::vector<uint8_t> before = test::RandomBytes(src.size(), 5);
            dest.assign(before);
            ASSERT_EQ(Behind(src.data(), dest.data(), mask.data(), width, height, stride, opacity, color), 0);
            std::vector<uint8_t> expected =
                reference::ModelBehind(src, mask, width, height, stride, PercentToByte(opacity), color);
            // The model's padding bytes are replaced with what Dest held before the call, so the
            // comparison also fails if the compositor writes beyond 4 * width in a row.
            for (int y = 0; y < height; ++y)
                for (int b = 4 * width; b < stride; ++b) expected[y * stride + b] = before[y * stride + b];
            ASSERT_EQ(dest.copy(), expected) << "width " << width << " opacity " << opacity;
        }
    }
}

#if TESSARY_HAVE_SSE2
// Compares the two kernels directly on one group of four pixels, without the whole-image call
// choosing between them. This shows agreement only; the scalar kernel is held to the model in the
// exact-halves test.
TEST(CompositeBehind, GroupKernelsAgree) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::vector<uint8_t> src = MixedImage(4, 1, 16, rng);
        const std::vector<uint8_t> mask = MixedLevels(4, rng);
        // Every seventh trial forces level 0, the no-coverage case, which a random draw would give
        // only once in 256. This is a level, not a percentage.
        const int op = trial % 7 == 0 ? 0 : static_cast<int>(rng() % 256);
        const int color[3] = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                              static_cast<int>(rng() % 256)};
        uint8_t sse[16], scalar[16];
        CompositeBehindGroupSse2(src.data(), sse, mask.data(), op, color);
        CompositeBehindGroupScalar(src.data(), scalar, mask.data(), op, color);
        ASSERT_EQ(std::memcmp(sse, scalar, 16), 0) << "trial " << trial;
    }
}
#endif  // TESSARY_HAVE_SSE2

TEST(CompositeBehind, ExactHalfRoundsToEvenInGroupsAndUpInTheTail) {
    // s = 12, colour 255, a = 59, mask 134: N / D = 166.5 exactly.
    const int color[3] = {255, 255, 255};
    // Width 3 has no group, width 4 is one whole group, and width 5 is a group followed by one
    // pixel alone, so the same pixel is seen on both paths.
    for (int width : {3, 4, 5}) {
        std::vector<uint8_t> src(4 * width), mask(width, 134);
        for (int x = 0; x < width; ++x) {
            src[4 * x] = src[4 * x + 1] = src[4 * x + 2] = 12;
            src[4 * x + 3] = 59;
        }
        std::vector<uint8_t> dest(src.size());
        ASSERT_EQ(Behind(src.data(), dest.data(), mask.data(), width, 1, 4 * width, 100, color), 0);
        for (int x = 0; x < width; ++x) {
            // width & ~3 is the number of grouped pixels: 0, 4 and 4 for these widths. 166.5 goes
            // to the even neighbour 166 inside a group and up to 167 in the tail.
            const int expected = x < (width & ~3) ? 166 : 167;
            EXPECT_EQ(dest[4 * x], expected) << "width " << width << " x " << x;
            // 41310 / 255 is exactly 162, so alpha has nothing to round and both paths must agree
            // on it.
            EXPECT_EQ(dest[4 * x + 3], 162);  // D = 41310
        }
    }
}

TEST(CompositeBehind, PixelRules) {
    const int color[3] = {10, 200, 90};
    const int width = 6;  // four grouped pixels and two taken alone
    std::vector<uint8_t> src(4 * width), dest(4 * width);
    // One loop variable serves as mask level, colour level and starting alpha, so the opaque and
    // no-coverage rules are checked over the full byte range.
    for (int level = 0; level < 256; ++level) {
        // An opaque pixel keeps its colour and alpha under any mask level.
        std::vector<uint8_t> mask(width, static_cast<uint8_t>(level));
        for (int x = 0; x < width; ++x) {
            // The first two channels run through all 256 levels in opposite directions, while the
            // third differs from pixel to pixel, up to 200, so swapped pixels within a group would
            // be noticed.
            src[4 * x] = static_cast<uint8_t>(level);
            src[4 * x + 1] = static_cast<uint8_t>(255 - level);
            src[4 * x + 2] = static_cast<uint8_t>(x * 40);
            src[4 * x + 3] = 255;
        }
        ASSERT_EQ(Behind(src.data(), dest.data(), mask.data(), width, 1, 4 * width, 100, color), 0);
        EXPECT_EQ(dest, src) << "opaque, mask " << level;
        // The kernels give the same when run on such a group themselves.
        uint8_t scalar[16];
        // The kernel gets level 255 where the call above got 100 percent. Running it directly
        // shows that its own arithmetic preserves opaque pixels, even if the row code copies such
        // groups without calling it.
        CompositeBehindGroupScalar(src.data(), scalar, mask.data(), 255, color);
        EXPECT_EQ(std::memcmp(scalar, src.data(), 16), 0) << level;
#if TESSARY_HAVE_SSE2
        uint8_t sse[16];
        CompositeBehindGroupSse2(src.data(), sse, mask.data(), 255, color);
        EXPECT_EQ(std::memcmp(sse, src.data(), 16), 0) << level;
#endif
        // No coverage: every pixel is copied, whatever its alpha.
        for (int x = 0; x < width; ++x) src[4 * x + 3] = static_cast<uint8_t>(level + x);
        std::fill(mask.begin(), mask.end(), 0);
        ASSERT_EQ(Behind(src.data(), dest.data(), mask.data(), width, 1, 4 * width, 100, color), 0);
        EXPECT_EQ(dest, src) << "no coverage, alpha " << level;
    }
    // A transparent pixel takes the colour exactly, alpha from the coverage.
    const struct { int mask, opacity, alpha; } cases[] = {{255, 100, 255}, {128, 100, 128}, {255, 250, 255},
                                                          {255, 50, 127}, {200, -20, -1}};
    for (auto c : cases) {
        // The transparent pixels carry colour 7, which is absent from the painted colour: any
        // trace of it in a painted result means that hidden colour leaked in, while a copied pixel
        // must still hold it.
        std::vector<uint8_t> clear(4 * width, 7), mask(width, static_cast<uint8_t>(c.mask));
        for (int x = 0; x < width; ++x) clear[4 * x + 3] = 0;
        ASSERT_EQ(Behind(clear.data(), dest.data(), mask.data(), width, 1, 4 * width, c.opacity, color), 0);
        for (int x = 0; x < width; ++x) {
            if (c.alpha < 0) {  // opacity -20 acts as 0: copied
                EXPECT_EQ(std::memcmp(&dest[4 * x], &clear[4 * x], 4), 0);
                continue;
            }
            EXPECT_EQ(dest[4 * x], 10);
            EXPECT_EQ(dest[4 * x + 1], 200);
            EXPECT_EQ(dest[4 * x + 2], 90);
            EXPECT_EQ(dest[4 * x + 3], c.alpha) << c.mask << " " << c.opacity;
        }
    }
}

TEST(CompositeBehind, ColourLevelsAreClampedOnBothPaths) {
    std::mt19937 rng(8);
    // Seven pixels make one group and three alone, so both paths receive the unclamped colour.
    const int width = 7, height = 3;
    const std::vector<uint8_t> src = MixedImage(width, height, 4 * width, rng);
    const std::vector<uint8_t> mask = MixedLevels(width * height, rng);
    std::vector<uint8_t> wide(src.size()), clamped(src.size());
    // Each out-of-range level is paired with its nearest limit. 300 would become 44 and -5 would
    // become 251 if they were merely cut to a byte, so wrapping cannot pass for clamping.
    const int out[3] = {300, -5, 1000}, in[3] = {255, 0, 255};
    ASSERT_EQ(Behind(src.data(), wide.data(), mask.data(), width, height, 4 * width, 80, out), 0);
    ASSERT_EQ(Behind(src.data(), clamped.data(), mask.data(), width, height, 4 * width, 80, in), 0);
    EXPECT_EQ(wide, clamped);
}

TEST(CompositeBehind, InPlaceEqualsSeparateBuffers) {
    std::mt19937 rng(21);
    const int width = 11, height = 4, stride = 4 * width + 2;
    const int color[3] = {1, 128, 254};
    std::vector<uint8_t> image = MixedImage(width, height, stride, rng);
    const std::vector<uint8_t> mask = MixedLevels(width * height, rng);
    // Starting as a copy of the image gives both results the same row padding, so the comparison
    // of whole buffers depends on the pixels alone.
    std::vector<uint8_t> separate = image;
    // This call has to come first: the in-place call below overwrites image, which is the source
    // for both.
    ASSERT_EQ(Behind(image.data(), separate.data(), mask.data(), width, height, stride, 90, color), 0);
    ASSERT_EQ(Behind(image.data(), image.data(), mask.data(), width, height, stride, 90, color), 0);
    EXPECT_EQ(image, separate);
}

// Null pointers are reported as 3 ahead of bad sizes: the first and third cases have both faults
// and still expect 3. Bad geometry gives 1. For width 2, strides 7 and 10 lie just outside the
// accepted range of 8 to 9.
TEST(CompositeBehind, StatusesInOrderWithDestUntouched) {
    uint8_t src[32] = {}, mask[8] = {};
    uint8_t dest[32];
    std::memset(dest, 0xAB, sizeof dest);
    const int color[3] = {1, 2, 3};
    const struct { const uint8_t* src; uint8_t* dest; const uint8_t* mask; int w, h, stride, status; } cases[] = {
        {nullptr, dest, mask, 0, 0, 0, 3}, {src, nullptr, mask, 2, 1, 8, 3}, {src, dest, nullptr, 0, 1, 8, 3},
        {src, dest, mask, 0, 1, 8, 1},     {src, dest, mask, 2, 0, 8, 1},    {src, dest, mask, 2, 1, 7, 1},
        {src, dest, mask, 2, 1, 10, 1},    {src, dest, mask, 2, 1, -8, 1},
    };
    for (auto c : cases) {
        EXPECT_EQ(Behind(c.src, c.dest, c.mask, c.w, c.h, c.stride, 100, color), c.status);
        // The fill byte is checked after each case, so a write made before an argument was
        // rejected is pinned to the case that caused it.
        for (uint8_t b : dest) ASSERT_EQ(b, 0xAB);
    }
}

// Whole rows in every form this processor runs against the model: runs of
// transparent and opaque groups (copied, or painted with the colour under
// the shadow), neighbours that divide (paired in the wide form), a group
// alone between others, and exact halves.
TEST(CompositeBehind, RowsOfEveryFormFollowTheModel) {
    std::mt19937 rng(2718);
    // The level is passed straight to the model and the row functions, with no conversion from
    // percent. The colour is grey because the exact halves are built for a single level shared by
    // the three channels.
    const int op = 186, color[3] = {40, 40, 40};
    const std::vector<Pixel> halves = ExactHalves(op, color[0], rng, 200);
    // Multiples of four only, since the row functions under test handle whole groups. The widths
    // give 1, 2, 3, 9 and 16 groups, so a form that pairs groups meets both even and odd counts.
    for (int width : {4, 8, 12, 36, 64}) {
        const int height = 6;
        std::vector<uint8_t> src(4 * width * height), mask(width * height);
        for (int g = 0; g < width * height / 4; ++g) {
            // One kind is drawn per group, so neighbouring groups switch between the copied,
            // painted and divided cases at random. Kind 4 matches none of the conditions below and
            // keeps its random bytes.
            const unsigned kind = rng() % 6;  // transparent uncovered, opaque, halves, mixed, random, transparent
            for (int i = 4 * g; i < 4 * g + 4; ++i) {
                // Random bytes go in first and the chosen kind then overwrites only what it needs,
                // so transparent and opaque pixels still carry arbitrary colours.
                for (int b = 0; b < 4; ++b) src[4 * i + b] = static_cast<uint8_t>(rng());
                mask[i] = static_cast<uint8_t>(rng());
                if (kind == 0) src[4 * i + 3] = mask[i] = 0;
                if (kind == 1) src[4 * i + 3] = 255;
                if (kind == 2) {
                    // Colour, alpha and mask must be taken from the same entry, because the
                    // quotient is an exact half only for that combination.
                    const Pixel& p = halves[rng() % halves.size()];
                    std::memcpy(&src[4 * i], p.s, 3);
                    src[4 * i + 3] = p.a;
                    mask[i] = p.m;
                }
                if (kind == 3) src[4 * i + 3] = rng() % 2 ? 0 : 255;
                if (kind == 5) src[4 * i + 3] = 0;
            }
        }
        const std::vector<uint8_t> expected = reference::ModelBehind(src, mask, width, height, 4 * width, op, color);
        for (const GroupForm form : kGroupForms) {
            if (!ProcessorRuns(form)) continue;
            // The 0xA5 fill exposes pixels a form fails to write, while inPlace starts as the
            // source and serves as both input and output.
            std::vector<uint8_t> dest(src.size(), 0xA5), inPlace = src;
            for (int y = 0; y < height; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * width;
                // The returned count must equal width, which shows that the form took the whole
                // row and left no pixels for the caller to finish.
                ASSERT_EQ(BehindGroups(form, &src[4 * at], &dest[4 * at], &mask[at], width, op, color), width);
                BehindGroups(form, &inPlace[4 * at], &inPlace[4 * at], &mask[at], width, op, color);
            }
            ASSERT_EQ(dest, expected) << "form " << static_cast<int>(form) << " width " << width;
            ASSERT_EQ(inPlace, expected) << "in place, form " << static_cast<int>(form) << " width " << width;
        }
    }
}

// Where the two paths part: pixels whose colour quotient is an exact half,
// salted into random rows at every position for every width residue of the
// groups of four.
TEST(CompositeBehind, ExactHalvesAtEveryPositionOfEveryWidthResidue) {
    std::mt19937 rng(166);
    // Each entry holds the opacity twice, in percent for the whole-image call and as the level it
    // converts to for the model, the kernels and ExactHalves: 73 becomes 186 and 20 becomes 51.
    // The two must stay in step, or the pixels would no longer be exact halves in the call under
    // test.
    const struct { int opacity, op, color; } levels[] = {{100, 255, 255}, {73, 186, 40}, {20, 51, 201}};
    for (auto l : levels) {
        const std::vector<Pixel> halves = ExactHalves(l.op, l.color, rng, 400);
        const int color[3] = {l.color, l.color, l.color};
        for (int width = 1; width <= 12; ++width) {
            const int height = 9;
            std::vector<uint8_t> src(4 * width * height), mask(width * height);
            std::size_t next = 0;
            for (int i = 0; i < width * height; ++i) {
                // About one pixel in four is random, which shifts the exact halves about so that
                // they do not sit at the same places in each row.
                if (rng() % 4 == 0) {  // an ordinary pixel among the halves
                    for (int b = 0; b < 4; ++b) src[4 * i + b] = static_cast<uint8_t>(rng());
                    mask[i] = static_cast<uint8_t>(rng());
                    continue;
                }
                // The counter advances only when a half is used. The largest image has 12 * 9 =
                // 108 pixels, fewer than the 400 collected, so no entry is used twice within one
                // image.
                const Pixel& p = halves[next++ % halves.size()];
                std::memcpy(&src[4 * i], p.s, 3);
                src[4 * i + 3] = p.a;
                mask[i] = p.m;
            }
            // The model covers grouped and tail pixels in one result, so the whole call is
            // compared with all of it, and the kernels below only with the quads they handle.
            const std::vector<uint8_t> expected = reference::ModelBehind(src, mask, width, height, 4 * width, l.op, color);
            test::GuardedBuffer dest(src.size());
            ASSERT_EQ(CompositeBehind(src.data(), dest.data(), mask.data(), width, height, 4 * width, l.opacity,
                                      color[0], color[1], color[2]),
                      0);
            ASSERT_EQ(dest.copy(), expected) << "width " << width << " opacity " << l.opacity;
            // The group kernels on their own, each grouped quad of the rows.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x + 4 <= width; x += 4) {
                    // A pixel index: it addresses the mask directly and is multiplied by four for
                    // the image bytes.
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

// An image larger than the caches (written past them where Dest is apart
// from Src and aligned): a layer opaque inside its bands, transparent outside
// them and translucent along their edges, under a shadow of every level,
// gives the scalar statement's bytes in every form, the last pixels of each
// row included, on an aligned and an unaligned Dest.
TEST(CompositeBehind, LargeImagesGiveTheScalarBytesInEveryForm) {
    const int w = 2047, h = 2048, stride = 4 * 2048;  // three tail pixels, rows 16-byte aligned
    // 8192 * 2048 is 16 MiB. Each row has 2047 pixels followed by 4 bytes of padding, while the
    // mask is packed at 2047 bytes per row, so the two need separate offsets.
    const std::size_t bytes = static_cast<std::size_t>(stride) * h;
    std::vector<uint8_t> src = test::RandomBytes(bytes, 41), mask = test::RandomBytes(static_cast<std::size_t>(w) * h, 42);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Diagonal steps of 40 by 24 pixels. At x = 80, y = 0 the band is 2 and the pixel
            // opaque; at x = 100, y = 50 it is 2 + 2 = 4 and the random alpha stays.
            const int band = (x / 40 + y / 24) % 5;
            uint8_t& a = src[static_cast<std::size_t>(y) * stride + 4 * x + 3];
            a = band < 2 ? 0 : band < 4 ? 255 : a;  // edge bands keep their random alpha
            // Clears the mask in a third of the 56 by 32 tiles. Their size differs from the alpha
            // bands', so uncovered areas cross transparent, opaque and translucent ones.
            if ((x / 56 + y / 32) % 3 == 0) mask[static_cast<std::size_t>(y) * w + x] = 0;
        }
    // The 32 spare bytes leave room for up to 15 bytes of alignment and the offset of 4. expected
    // starts at zero, which matters for the row padding compared later.
    std::vector<uint8_t> expected(bytes), storage(bytes + 32);
    ASSERT_EQ(CompositeBehindIn(GroupForm::Scalar, src.data(), expected.data(), mask.data(), w, h, stride, 73, 40, 90,
                                250),
              0);
    for (const GroupForm form : kGroupForms) {
        if (form == GroupForm::Scalar || !ProcessorRuns(form)) continue;
        // Offset 0 gives a 16-byte aligned Dest, and offset 4 moves it by one whole pixel, so that
        // it is not.
        for (const std::size_t offset : {std::size_t{0}, std::size_t{4}}) {
            // Bytes to the next multiple of 16: an address ending in 5 modulo 16 needs 11. The
            // outer remainder turns 16 into 0 when storage is already aligned.
            const std::size_t aligned = (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16;
            uint8_t* dest = storage.data() + aligned + offset;
            // Clears the previous form's result, which could otherwise hide pixels this form does
            // not write, and sets the padding to the zeros that expected has there.
            std::fill(dest, dest + bytes, 0);
            ASSERT_EQ(CompositeBehindIn(form, src.data(), dest, mask.data(), w, h, stride, 73, 40, 90, 250), 0);
            // Comparing through std::equal yields a plain true or false, so a mismatch does not
            // make the test framework print buffers of 16 MiB.
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), dest))
                << "form " << static_cast<int>(form) << " offset " << offset;
        }
    }
}
