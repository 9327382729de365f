/*
 * Checks the solid-colour compositors byte for byte: a colour painted through one effect mask, and
 * a colour painted through an effect mask with or without a shape to clip it. Random images and
 * masks, weighted towards the levels 0 and 255, go through the library, and the result is compared
 * with a per-pixel reference model or, for the vector forms, with the scalar rows. A row is split
 * into groups of four pixels and a tail of up to three, and the expected bytes may depend on which
 * part a pixel lies in, so widths are chosen to cover both. Inputs come from numbered seeds, so a
 * failing case can be repeated from the values in its message. Rejected arguments and failed
 * allocations must leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "alloc.h"
#include "composite/blend_modes.h"
#include "composite/solid_color.h"
#include "reference/solid_color_model.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

// Fills tightly packed rows (stride 4 x w) from the four seeds seed to seed + 3. The last one,
// pick, forces edge levels: its low two bits choose the alpha and its top two bits choose the mask
// to change. A pick of 65 gives 65 % 4 = 1, so alpha 255, and 65 / 64 = 1 with an odd value, so
// shape 0. About half the pixels keep their random alpha.
void RandomInputs(int w, int h, uint32_t seed, std::vector<uint8_t>& src, std::vector<uint8_t>& effect,
                  std::vector<uint8_t>& shape) {
    // The generator is given the byte count of whole rows without padding, so callers must pass a
    // stride of exactly 4 x w with these buffers.
    src = test::RandomBytes(static_cast<size_t>(4 * w) * h, seed);
    effect = test::RandomBytes(static_cast<size_t>(w) * h, seed + 1);
    shape = test::RandomBytes(static_cast<size_t>(w) * h, seed + 2);
    const std::vector<uint8_t> pick = test::RandomBytes(static_cast<size_t>(w) * h, seed + 3);
    for (int i = 0; i < w * h; ++i) {
        if (pick[i] % 4 == 0) src[4 * i + 3] = 0;
        if (pick[i] % 4 == 1) src[4 * i + 3] = 255;
        if (pick[i] / 64 == 0) effect[i] = 0;
        if (pick[i] / 64 == 1) shape[i] = pick[i] % 2 ? 0 : 255;
    }
}

struct Call {
    int kind;  // 0: colour fill; otherwise the masked-colour compositor with InsideFlag = kind - 1
    // Kind 1 gives flag 0 (outside), kind 2 gives flag 1 (inside) and kind -6 gives flag -7, which
    // the model handles like 1: any flag other than 0 clips to the shape. Meaningless for kind 0,
    // so callers test the kind first.
    int flag() const { return kind - 1; }
};

// One pixel of either compositor. grouped: the pixel lies in the first
// 4 x floor(Width / 4) of its row.
void ModelPixel(const Call& call, int mode, int op, const int ce[3], const uint8_t* s, int e, int k, bool grouped,
                uint8_t* d) {
    // The shift form is floor(e x k / 255) without a division, exact for products of two bytes.
    // For e = 255 and k = 128 the product is 32640, 32640 >> 8 is 127, and (32640 + 127 + 1) >> 8
    // = 128. The result is left multiplied by op rather than scaled back, so full coverage at op
    // 255 is 65025. The colour fill and flag 0 take the effect level alone and ignore k.
    const int cov = call.kind == 0 || call.flag() == 0 ? e * op : ((e * k + ((e * k) >> 8) + 1) >> 8) * op;
    reference::ModelSolidColorPixel(mode, cov, ce, s, grouped, call.kind != 0 && call.flag() == 0, nullptr, d);
}

// Sends one set of buffers to the entry point that the kind selects, so a single loop can test
// both. The shape is dropped for kind 0, which matches ModelPixel, where k has no influence on
// that kind.
VX_Status RunLibrary(const Call& call, const uint8_t* src, uint8_t* dest, const uint8_t* effect, const uint8_t* shape,
                     int w, int h, int stride, int mode, int opacity, const int ce[3]) {
    if (call.kind == 0) return FillColor(RunGroupForm(), src, dest, effect, w, h, stride, mode, opacity, ce[0], ce[1], ce[2]);
    return CompositeMaskedColor(RunGroupForm(), src, dest, effect, shape, w, h, stride, mode, opacity, ce[0], ce[1], ce[2],
                                call.flag());
}

}  // namespace

// Five pixels make one group of four and a single tail pixel, so both paths show up in a row small
// enough to work out by hand. Flag 2 must give the same bytes as flag 1.
TEST(CompositeMaskedColor, InsideAndOutsideOnAWorkedRow) {
    // Pixels: transparent, opaque grey, transparent, half-transparent; tail: transparent.
    const std::vector<uint8_t> src = {9, 9, 9, 0, 100, 100, 100, 255, 7, 7, 7, 0, 50, 60, 70, 128, 5, 5, 5, 0};
    const std::vector<uint8_t> effect = {255, 255, 128, 0, 128};
    // Only the tail pixel has shape 0. With flag 0 it is still painted and its alpha rises from 0
    // to the effect level 128; with flags 1 and 2 its coverage is 128 x 0 / 255 = 0 and it stays
    // 5, 5, 5, 0.
    const std::vector<uint8_t> shape = {255, 255, 255, 255, 0};
    struct Case { int flag; std::vector<uint8_t> expected; };
    const Case cases[] = {
        // Outside: the colour lands unblended on transparent pixels and the
        // alpha grows to the effect's coverage; an opaque pixel stays opaque.
        {0, {200, 10, 30, 255, 200, 10, 30, 255, 200, 10, 30, 128, 50, 60, 70, 128, 200, 10, 30, 128}},
        // Inside: clipped to the shape (the last pixel has none), alpha kept.
        {1, {200, 10, 30, 0, 200, 10, 30, 255, 200, 10, 30, 0, 50, 60, 70, 128, 5, 5, 5, 0}},
        {2, {200, 10, 30, 0, 200, 10, 30, 255, 200, 10, 30, 0, 50, 60, 70, 128, 5, 5, 5, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(src.size());
        ASSERT_EQ(CompositeMaskedColor(RunGroupForm(), src.data(), dest.data(), effect.data(), shape.data(), 5, 1, 20, 0, 100, 200, 10,
                                       30, c.flag),
                  VX_STATUS_OK);
        EXPECT_EQ(dest, c.expected) << "InsideFlag " << c.flag;
    }
}

// Widths 1 to 9 give rows with no group, one group and two groups, with every tail length from 0
// to 3. Inside must clip and keep the alpha; outside must let the alpha grow, which is why the
// last two fields of the model case are opposites.
TEST(CompositeMaskedColor, MatchesPixelModelForBothFlags) {
    for (int inside : {0, 1}) {
        for (int mode : {0, 3, 4, 6, 9, 11, 12, 13, 15, 17, 22}) {
            for (int w = 1; w <= 9; ++w) {
                const int h = 3;
                std::vector<uint8_t> src, effect, shape;
                RandomInputs(w, h, 1000 * inside + 31 * mode + w, src, effect, shape);
                // Opacity and colour vary with the mode so that no two modes share a case: mode 22
                // runs at 35 + 66 = 101, just past the percent range, with the colour 118, 90,
                // 233.
                reference::SolidColorCase k{w, h, 4 * w, mode, 35 + 3 * mode, {17 * mode % 256, 90, 255 - mode}, inside != 0, inside == 0};
                GuardedBuffer s(src.size()), d(src.size()), e(effect.size()), a(shape.size());
                s.assign(src);
                e.assign(effect);
                a.assign(shape);
                ASSERT_EQ(CompositeMaskedColor(RunGroupForm(), s.data(), d.data(), e.data(), a.data(), w, h, 4 * w, mode, k.opacity,
                                               k.ce[0], k.ce[1], k.ce[2], inside),
                          VX_STATUS_OK);
                ASSERT_EQ(d.copy(), reference::ModelSolidColor(k, src, effect, shape))
                    << "inside " << inside << " mode " << mode << " width " << w;
                // Repeats the alpha rule directly against the input, so it holds even if the model
                // and the library were to agree on a changed alpha.
                if (inside) {
                    for (int i = 0; i < w * h; ++i) ASSERT_EQ(d[4 * i + 3], src[4 * i + 3]);
                }
            }
        }
    }
}

// Ten pixels per row give two groups and a two-pixel tail. In place, a pixel's source bytes must
// be read before its result is stored over them, in the groups as well as in the tail.
TEST(CompositeMaskedColor, InPlaceEqualsSeparateBuffers) {
    for (int inside : {0, 1}) {
        const int w = 10, h = 4;
        std::vector<uint8_t> src, effect, shape;
        RandomInputs(w, h, 77 + inside, src, effect, shape);
        std::vector<uint8_t> dest(src.size()), inPlace = src;
        ASSERT_EQ(CompositeMaskedColor(RunGroupForm(), src.data(), dest.data(), effect.data(), shape.data(), w, h, 4 * w, 8, 90, 1, 2, 3, inside), 0);
        ASSERT_EQ(CompositeMaskedColor(RunGroupForm(), inPlace.data(), inPlace.data(), effect.data(), shape.data(), w, h, 4 * w, 8, 90, 1, 2,
                                       3, inside),
                  0);
        EXPECT_EQ(inPlace, dest);
    }
}

// Null pointers are reported (3) ahead of bad sizes (1): the first case has both and expects 3.
// The shape pointer is required even for flag 0, where its levels do not count. A refused call
// must neither allocate nor write.
TEST(CompositeMaskedColor, StatusesInOrderLeaveDestUntouched) {
    const uint8_t src[20] = {}, mask[5] = {};
    struct Case { const char* what; bool s, d, e, a; int w, h, stride, mode, status; };
    const Case cases[] = {
        {"null Src", false, true, true, true, 0, 0, 0, 0, 3},
        {"null Dest", true, false, true, true, 0, 1, 20, 0, 3},
        {"null EffectMask", true, true, false, true, 5, 1, 20, 0, 3},
        {"null Alpha, also for InsideFlag 0", true, true, true, false, 5, 1, 20, 0, 3},
        {"height 0", true, true, true, true, 5, 0, 20, 0, 1},
        {"stride 16", true, true, true, true, 5, 1, 16, 0, 1},
        {"mode 27 after geometry", true, true, true, true, 5, 1, 20, 27, 1},
        {"mode INT_MIN", true, true, true, true, 5, 1, 20, INT32_MIN, 1},
    };
    for (const Case& c : cases)
        for (int inside : {0, 1}) {
            std::vector<uint8_t> dest(20, 0x5A);
            // The counter is shared by the whole process, so it is cleared just before the call;
            // otherwise allocations of earlier cases would be counted against this one.
            tessary::testing::ResetAllocationCounters();
            EXPECT_EQ(CompositeMaskedColor(RunGroupForm(), c.s ? src : nullptr, c.d ? dest.data() : nullptr, c.e ? mask : nullptr,
                                           c.a ? mask : nullptr, c.w, c.h, c.stride, c.mode, 100, 1, 2, 3, inside),
                      c.status)
                << c.what;
            EXPECT_EQ(tessary::testing::AllocationAttempts(), 0) << c.what;
            EXPECT_EQ(dest, std::vector<uint8_t>(20, 0x5A)) << c.what;
        }
}

// The sweep runs the call with allocations made to fail and checks dest after a failure. It
// returns the number of allocations, which must not depend on the flag.
TEST(CompositeMaskedColor, FailedAllocationsAreFreedAndDestUntouched) {
    const int w = 5, h = 2;
    std::vector<uint8_t> src, effect, shape;
    RandomInputs(w, h, 3, src, effect, shape);
    std::vector<uint8_t> dest(src.size(), 0x33);
    for (int inside : {0, 1}) {
        const int allocations = test::SweepAllocationFailures(
            [&] {
                // Dest is refilled on each run because a run that succeeds paints it, and the
                // check would then see old pixels instead of what a failed run left behind.
                std::fill(dest.begin(), dest.end(), 0x33);
                return CompositeMaskedColor(RunGroupForm(), src.data(), dest.data(), effect.data(), shape.data(), w, h, 4 * w, 14, 60, 10,
                                            20, 30, inside);
            },
            [&] { EXPECT_EQ(dest, std::vector<uint8_t>(src.size(), 0x33)); });
        EXPECT_EQ(allocations, 3);  // the colour's three rows
    }
}

#if TESSARY_HAVE_SSE2
// The SSE2 group against the plain statement of the same grouped arithmetic.
TEST(SolidColorGroup, Sse2MatchesScalarOnRandomPixels) {
    const std::vector<uint8_t> bytes = test::RandomBytes(1 << 16, 2024);
    std::vector<uint8_t> tbl(kBlendTableSize);
    for (int mode = 0; mode < 23; ++mode) {
        BuildBlendTable(mode, tbl.data());
        for (int variant = 0; variant < 3; ++variant) {
            for (int g = 0; g < 400; ++g) {
                // Each group reads 31 bytes, r[0] to r[30]. The largest start is 68 x 400 + 399 x
                // 30 = 39170, well inside the 65536 bytes; raising the group count or adding modes
                // moves this bound.
                const uint8_t* r = &bytes[(mode * 3 + variant) * 400 + g * 30 % 60000];
                uint8_t src[16], mask[4], clip[4];
                std::copy(r, r + 16, src);
                std::copy(r + 16, r + 20, mask);
                std::copy(r + 20, r + 24, clip);
                // Alpha and mask are forced by different remainders of one byte, so all four edge
                // pairs can meet. A byte of 15 gives alpha 0 (15 % 5 = 0) with mask 255 (15 % 7 =
                // 1); 21 gives alpha 255 with mask 0.
                for (int i = 0; i < 4; ++i) {  // favour the edge levels
                    if (r[24 + i] % 5 == 0) src[4 * i + 3] = 0;
                    if (r[24 + i] % 5 == 1) src[4 * i + 3] = 255;
                    if (r[24 + i] % 7 == 0) mask[i] = 0;
                    if (r[24 + i] % 7 == 1) mask[i] = 255;
                }
                SolidColorPass pass{};
                pass.Mode = mode;
                pass.Op = g % 11 == 0 ? 255 : r[28];
                for (int c = 0; c < 3; ++c) {
                    // Components 0 and 2 draw on the same byte, but the XOR with 170 keeps them
                    // different: 0 becomes 0 and 170. The masks 0, 85 and 170 fit in eight bits,
                    // so the value stays within 0..255, as the row lookup below needs.
                    pass.Ce[c] = r[29 + c % 2] ^ (c * 85);
                    // The blend table holds one row of 256 bytes per colour level, so a component
                    // of 3 starts at offset 768. Row and Ce must be set together, since nothing
                    // here ties them afterwards.
                    pass.Row[c] = tbl.data() + pass.Ce[c] * 256;
                }
                // Variant 0 uses neither option, 1 clips and 2 grows the alpha; the two are not
                // combined.
                pass.HasClip = variant == 1;
                pass.GrowAlpha = variant == 2;
                uint8_t vec[16], sca[16];
                SolidColorGroupSse2(pass, src, vec, mask, clip);
                SolidColorGroupScalar(pass, src, sca, mask, clip);
                ASSERT_EQ(std::vector<uint8_t>(vec, vec + 16), std::vector<uint8_t>(sca, sca + 16))
                    << "mode " << mode << " variant " << variant << " group " << g;
            }
        }
    }
}

// Whole rows of groups: pairs, a group alone before an uncovered run or at
// the end, runs of uncovered groups, fully covered opaque stretches (with and
// without their prepared levels, uniform at full opacity in the normal mode);
// written to another buffer and in place, in the SSE2 and the AVX2 forms.
TEST(SolidColorGroup, VectorRowsMatchScalarRows) {
    for (const GroupForm form : kGroupForms) {
        if (form == GroupForm::Scalar || !ProcessorRuns(form)) continue;
        std::vector<uint8_t> tbl(kBlendTableSize);
        uint32_t seed = 77;
        for (int mode = 0; mode < 23; ++mode) {
            BuildBlendTable(mode, tbl.data());
            for (int variant = 0; variant < 3; ++variant) {
                // The odd counts leave one group over when groups are taken in pairs, and 1 has no
                // pair at all.
                for (int groups : {1, 2, 3, 5, 9, 16}) {
                    const int n = 4 * groups;
                    std::vector<uint8_t> src = test::RandomBytes(4 * n, ++seed), mask = test::RandomBytes(n, ++seed),
                                         clip = test::RandomBytes(n, ++seed);
                    const std::vector<uint8_t> kind = test::RandomBytes(groups, ++seed);
                    for (int g = 0; g < groups; ++g) {
                        const int k = kind[g] % 4;  // 0 uncovered, 1 covered and opaque, 2 edge levels, 3 random
                        for (int i = 4 * g; i < 4 * g + 4; ++i) {
                            // Bit 2 of the kind decides which plane is cleared: kind 0 clears the
                            // mask and kind 4 the clip, so with a clip in use either plane alone
                            // can make a group uncovered.
                            if (k == 0) (kind[g] & 4 ? clip : mask)[i] = 0;
                            if (k == 1) mask[i] = clip[i] = src[4 * i + 3] = 255;
                            if (k == 2) src[4 * i + 3] = src[4 * i] % 2 ? 0 : 255;
                        }
                    }
                    SolidColorPass pass{};
                    pass.Mode = mode;
                    // Five groups run at full opacity, the others at 53 to 248. As 5 is odd, the
                    // full-opacity case also gets its prepared levels below.
                    pass.Op = groups == 5 ? 255 : 40 + 13 * groups;
                    for (int c = 0; c < 3; ++c) {
                        pass.Ce[c] = (mode * 29 + c * 101 + groups) % 256;
                        pass.Row[c] = tbl.data() + pass.Ce[c] * 256;
                    }
                    pass.HasClip = variant == 1;
                    pass.GrowAlpha = variant == 2;
                    // The pass is all this call receives, so mode, opacity, colour and rows have
                    // to be filled in before it. Even group counts skip it and must give the same
                    // bytes by the ordinary path.
                    if (groups % 2) PrepareOpaqueLevels(pass);  // covered opaque groups looked up
                    // The two outputs start with different fillers, so a byte that both forms fail
                    // to write shows up as a mismatch instead of passing unnoticed.
                    std::vector<uint8_t> vec(4 * n, 0xA5), sca(4 * n, 0x5A), inPlace = src;
                    SolidColorGroups(form, pass, src.data(), vec.data(), mask.data(), clip.data(), n);
                    SolidColorGroupsScalar(pass, src.data(), sca.data(), mask.data(), clip.data(), n);
                    SolidColorGroups(form, pass, inPlace.data(), inPlace.data(), mask.data(), clip.data(), n);
                    ASSERT_EQ(vec, sca) << "form " << static_cast<int>(form) << " mode " << mode << " variant "
                                        << variant << " groups " << groups;
                    ASSERT_EQ(inPlace, sca) << "in place, form " << static_cast<int>(form) << " mode " << mode
                                            << " variant " << variant << " groups " << groups;
                }
            }
        }
    }
}
#endif  // TESSARY_HAVE_SSE2

// Both compositors, every mode but dissolve, every residue of the group of
// four, a padded stride (whose bytes must survive), Opacity outside 0..100,
// ties of the whole-pixel modes, and Src = Dest.
TEST(SolidColorCompositor, FillAndMaskedColourFollowTheModel) {
    const int opacities[] = {100, 73, -5, 50, 1, 250, 30, 99};
    uint32_t seed = 7000;
    // In order: the colour fill, then the masked colour with InsideFlag 0, 1 and -7. The last one
    // checks that a negative flag clips to the shape just as 1 does.
    for (Call call : {Call{0}, Call{1}, Call{2}, Call{-6}}) {
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            if (mode == kBlendDissolve) continue;
            for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 13, 22}) {
                // Padding is at most w - 1 bytes, so stride / w stays 4 and a one-pixel row has
                // none. The masks have no padding: they are indexed by w, the image by stride.
                const int h = 3, stride = 4 * w + std::min(w - 1, static_cast<int>(seed % 3) * 3), opacity = opacities[seed % 8];
                const std::vector<uint8_t> colour = test::RandomBytes(3, seed);
                const int ce[3] = {colour[0], colour[1], colour[2]};
                std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, seed + 1);
                std::vector<uint8_t> effect = test::RandomBytes(static_cast<size_t>(w) * h, seed + 2);
                std::vector<uint8_t> shape = test::RandomBytes(static_cast<size_t>(w) * h, seed + 3);
                const std::vector<uint8_t> pick = test::RandomBytes(static_cast<size_t>(w) * h, seed + 4);
                for (int i = 0; i < w * h; ++i) {
                    uint8_t* px = &src[(i / w) * stride + 4 * (i % w)];
                    const int p = pick[i];
                    if (p % 5 == 0) px[3] = 0;
                    if (p % 5 == 1) px[3] = 255;
                    if (p % 7 == 0) effect[i] = 0;
                    if (p % 7 == 1) effect[i] = 255;
                    if (p % 11 == 0) shape[i] = 0;
                    if (p % 11 == 1) shape[i] = 255;
                    if (p % 3 == 0) {  // same weighted sum as the colour
                        // The shift moves the same amount from byte 0 to byte 2 and is limited so
                        // that neither leaves 0..255. For the colour 20, 90, 250 and p = 39 it is
                        // min(20, 5, 39) = 5, giving the pixel 15, 90, 255.
                        const int shift = std::min({ce[0], 255 - ce[2], p % 40});
                        px[0] = static_cast<uint8_t>(ce[0] - shift);
                        px[1] = static_cast<uint8_t>(ce[1]);
                        px[2] = static_cast<uint8_t>(ce[2] + shift);
                    }
                }
                const int op = reference::ModelPercent(opacity);
                // Starts as random bytes, and the model then overwrites the pixels only. What
                // remains in the padding is the filler that dest must still hold after the call.
                std::vector<uint8_t> want = test::RandomBytes(src.size(), seed + 5);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ModelPixel(call, mode, op, ce, &src[y * stride + 4 * x], effect[y * w + x], shape[y * w + x],
                                   x < w / 4 * 4, &want[y * stride + 4 * x]);
                seed += 6;

                // The seed has already moved on by 6, so seed - 1 is the seed that filled want.
                // Dest therefore begins with the same padding bytes, and the whole-buffer
                // comparison fails if the library writes any of them. Changing the step above
                // breaks this match.
                std::vector<uint8_t> dest = test::RandomBytes(src.size(), seed - 1);
                ASSERT_EQ(RunLibrary(call, src.data(), dest.data(), effect.data(), shape.data(), w, h, stride, mode,
                                     opacity, ce),
                          VX_STATUS_OK);
                ASSERT_EQ(dest, want) << "kind " << call.kind << " mode " << mode << " width " << w;

                std::vector<uint8_t> inPlace = src;
                // In place, the padding comes from src, not from the filler in want. It is copied
                // over first so that whole buffers can be compared here too.
                for (size_t i = 0; i < src.size(); ++i)
                    if (i % stride >= static_cast<size_t>(4 * w)) inPlace[i] = want[i];
                ASSERT_EQ(RunLibrary(call, inPlace.data(), inPlace.data(), effect.data(), shape.data(), w, h, stride,
                                     mode, opacity, ce),
                          VX_STATUS_OK);
                ASSERT_EQ(inPlace, want) << "in place, kind " << call.kind << " mode " << mode << " width " << w;
            }
        }
    }
}

// Every pair of image alpha and mask level (pixel i: alpha i / 256, level
// i % 256) in every form against the model: all of them grouped (Width 256),
// all of them alone (Widths 1 and 2, and 3 with padded rows). Transparent and
// uncovered pixels take their results without a division, in every mode;
// the normal mode is also run at partial opacities, and with a clip plane.
TEST(SolidColorCompositor, EveryAlphaAndCoverageFollowTheModel) {
    constexpr int kPairs = 256 * 256;
    uint32_t seed = 9100;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        if (mode == kBlendDissolve) continue;
        for (int opacity : {100, 60, 1}) {
            if (mode != kBlendNormal && opacity != 100) continue;
            for (int variant = 0; variant < 3; ++variant) {  // fill; grown alpha; clip plane
                const bool grow = variant == 1, clipped = variant == 2;
                for (int w : {256, 1, 2, 3}) {
                    // The height is rounded up so that every pair fits: width 3 needs 21846 rows,
                    // or 65538 pixels, and the last two repeat the first pairs. Its stride of 16
                    // leaves four bytes of padding per row.
                    const int h = (kPairs + w - 1) / w, stride = w == 3 ? 16 : 4 * w, n = w * h;
                    std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, ++seed);
                    std::vector<uint8_t> mask(n), clip = test::RandomBytes(n, ++seed);
                    for (int i = 0; i < n; ++i) {
                        // The pixel index encodes the pair. Pixel 33000 gets alpha 33000 / 256 =
                        // 128 and, through the cast below, mask level 33000 - 128 x 256 = 232.
                        src[(i / w) * stride + 4 * (i % w) + 3] = static_cast<uint8_t>((i % kPairs) >> 8);
                        mask[i] = static_cast<uint8_t>(i);
                        // The model is handed a clip plane in every variant while the library gets
                        // a null pointer when there is no clip. Levels of 255 would leave the
                        // coverage unchanged, since e x 255 / 255 = e.
                        if (!clipped) clip[i] = 255;
                    }
                    const std::vector<uint8_t> colour = test::RandomBytes(3, ++seed);
                    const reference::SolidColorCase k{w, h, stride, mode, opacity, {colour[0], colour[1], colour[2]}, clipped,
                                           grow};
                    const std::vector<uint8_t> want = reference::ModelSolidColor(k, src, mask, clip);
                    for (const GroupForm form : kGroupForms) {
                        if (!ProcessorRuns(form)) continue;
                        // Starting from a copy of src gives the padding of the width 3 rows known
                        // contents, which the comparison with want covers as well. A fresh copy
                        // for each form keeps one form's output from hiding pixels that the next
                        // one misses.
                        std::vector<uint8_t> dest = src;
                        const SolidColorTarget target{src.data(), dest.data(), mask.data(),
                                                      clipped ? clip.data() : nullptr, w, h, stride, grow};
                        ASSERT_EQ(CompositeSolidColorIn(form, target, mode, opacity, k.ce[0], k.ce[1], k.ce[2]),
                                  VX_STATUS_OK);
                        ASSERT_EQ(dest, want) << "form " << static_cast<int>(form) << " mode " << mode
                                              << " opacity " << opacity << " variant " << variant << " width " << w;
                    }
                }
            }
        }
    }
}
