/*
 * Pins the exact bytes of a recursive blur that runs along rows and then down columns. A radius
 * becomes a 16-bit weight, and each step moves a running state, held as pixel value x 128, toward
 * the next pixel by that weight. Results are compared with fixed numbers, with a reference model
 * or with the scalar form of the same kernel, which the vector forms must match byte for byte. The
 * public passes infer the channel count from stride / width, which limits the row padding the
 * tests can use. Allocation counters are shared between tests, so a test that arms a failure also
 * has to disarm it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "alloc.h"
#include "mask/blur.h"
#include "reference/blur_model.h"
#include "test_support.h"

namespace tessary {
namespace {

using Bytes = std::vector<uint8_t>;

// Radii 1 and 2 share 32767, the largest signed 16-bit value, and the weight then falls as the
// radius grows until it is 0. The largest int radius must also give 0, so arithmetic on the radius
// may not overflow on the way.
TEST(BlurWeight, KnownValues) {
    const struct { int r, a; } cases[] = {{1, 32767},   {2, 32767},  {3, 28658}, {4, 24164},
                                          {5, 20867},   {10, 12365}, {20, 6798}, {50, 2889},
                                          {100, 1475},  {250, 597},  {151100, 0}, {2147483647, 0}};
    for (const auto& c : cases) EXPECT_EQ(BlurWeight(c.r), c.a) << "radius " << c.r;
}

// The numbers fit a step of gap x weight / 65536 rounded down, with weight 597 for radius 250.
// Rising toward 200 x 128 = 25600, the state stops at 25491: the gap of 109 gives 109 x 597 =
// 65073, less than 65536, so the step is 0. Falling, a gap of -1 still rounds down to -1, so the
// state reaches the target exactly. A vector form has to keep this asymmetry.
TEST(BlurStep, SettlesShortOfBrighterPlateauButReachesDarker) {
    const int a = BlurWeight(250);
    int s = 0;
    for (int k = 0; k < 20000; ++k) s = BlurStep(s, 200, a);
    EXPECT_EQ(s, 25491);
    // Dropping the 7 fraction bits shows the shortfall in the pixel: a plateau of 200 comes out as
    // 199.
    EXPECT_EQ(s >> 7, 199);
    s = 255 * 128;
    for (int k = 0; k < 20000; ++k) s = BlurStep(s, 100, a);
    EXPECT_EQ(s, 100 * 128);
}

TEST(ExpBlur, RowStartDependsOnPositionInGroup) {
    const Bytes row = {0, 0, 0, 255, 0, 0, 0};
    // Rows in a full group of 16 start the return sweep from the stored byte. With weight 32767
    // the forward sweep ends at state 2039, stored as 15, and the way back restarts from 15 x 128
    // = 1920. The next target is 31 x 128 = 3968, so the state becomes 1920 + 1023 = 2943, which
    // is 22.
    const Bytes restarted = {10, 21, 42, 84, 42, 22, 15};
    // Rows left over after the full groups keep the forward state of 2039 for the return sweep.
    // The same step gives 2039 + 964 = 3003, which is 23, so the two kinds of row differ by one in
    // places.
    const Bytes continued = {10, 21, 42, 85, 43, 23, 15};
    for (int h : {1, 15, 16, 17, 33}) {
        Bytes img;
        for (int y = 0; y < h; ++y) img.insert(img.end(), row.begin(), row.end());
        // Mixed heights blend the two kinds of row in the vertical pass, so
        // the whole blur is checked only where all rows are of one kind.
        for (auto op : {ExpBlurHorizontal, ExpBlur}) {
            // At heights 1 and 16 the rows are all alike, so every column is constant and the
            // vertical pass leaves it unchanged. That is why the full blur can be held to the same
            // row.
            if (op == ExpBlur && h != 1 && h != 16) continue;
            Bytes out(img.size());
            ASSERT_EQ(op(img.data(), out.data(), 7, h, 7, 1), VX_STATUS_OK);
            for (int y = 0; y < h; ++y) {
                const Bytes got(out.begin() + y * 7, out.begin() + y * 7 + 7);
                // h / 16 * 16 is the number of rows in full groups: 0 for 15, 16 for 17 and 32 for
                // 33. Rows from there on are the leftover kind.
                EXPECT_EQ(got, y < h / 16 * 16 ? restarted : continued) << "height " << h << " row " << y;
            }
        }
    }
}

TEST(ExpBlur, FollowsTheModelForEveryResidueAndChannelCount) {
    uint32_t seed = 1;
    for (int ch : {1, 3, 4})
        for (int w : {1, 2, 7, 15, 16, 17, 31, 33, 40})
            for (int h : {1, 3, 4, 5, 15, 16, 17, 35})
                for (int radius : {1, 3, 20}) {
                    // Padding may be w - 1 bytes at most, because the channel count is stride / w.
                    // With 3 channels and width 7, strides 21 to 27 give 3, while 28 would be
                    // taken for 4 channels. Width 1 allows no padding.
                    const int stride = ch * w + (w > 1 ? (w - 1) * (seed % 2) : 0);
                    const Bytes src = test::RandomBytes(static_cast<size_t>(stride) * h, seed++);
                    const Bytes before = test::RandomBytes(src.size(), seed++);
                    // The model also receives the earlier content of the destination, so the
                    // expected image contains the untouched padding and whole buffers can be
                    // compared.
                    const Bytes want = reference::ModelBlur(src, before, w, h, stride, BlurWeight(radius));
                    Bytes out = before;
                    ASSERT_EQ(ExpBlur(src.data(), out.data(), w, h, stride, radius), VX_STATUS_OK);
                    ASSERT_EQ(out, want) << "ch " << ch << " w " << w << " h " << h << " r " << radius;
                    // In place, and as the two passes run one after the other.
                    Bytes inPlace = src;
                    // An in-place run has the source's padding in its destination. Replacing it
                    // with the bytes of before lets the result be compared with the same expected
                    // image.
                    for (size_t i = 0; i < src.size(); ++i) {
                        if ((i % stride) >= static_cast<size_t>(ch * w)) inPlace[i] = before[i];
                    }
                    // This copy has to be taken before the next call overwrites inPlace with its
                    // result.
                    Bytes twoPasses = inPlace;
                    ASSERT_EQ(ExpBlur(inPlace.data(), inPlace.data(), w, h, stride, radius), VX_STATUS_OK);
                    ASSERT_EQ(inPlace, want);
                    // Rows must come before columns: each pass rounds to bytes, so the other order
                    // could give different results.
                    ASSERT_EQ(ExpBlurHorizontal(twoPasses.data(), twoPasses.data(), w, h, stride, radius), 0);
                    ASSERT_EQ(ExpBlurVertical(twoPasses.data(), twoPasses.data(), w, h, stride, radius), 0);
                    ASSERT_EQ(twoPasses, want);
                }
}

TEST(ExpBlur, ConstantImageUnchangedAndRadiusOneEqualsTwo) {
    for (int ch : {1, 3, 4})
        for (int radius : {1, 2, 5, 37, 250, 100000, 2147483647}) {
            const int w = 21, h = 19, stride = ch * w;
            // The state has to start at the first pixel's level. Starting from 0 would darken the
            // edges, whereas here the gap is 0 at each step and 173 stays 173 whatever the weight.
            const Bytes img(static_cast<size_t>(stride) * h, 173);
            Bytes out(img.size());
            ASSERT_EQ(ExpBlur(img.data(), out.data(), w, h, stride, radius), VX_STATUS_OK);
            EXPECT_EQ(out, img) << "ch " << ch << " radius " << radius;
        }
    const Bytes src = test::RandomBytes(45 * 37, 7);
    Bytes one(src.size()), two(src.size());
    ASSERT_EQ(ExpBlur(src.data(), one.data(), 45, 37, 45, 1), VX_STATUS_OK);
    // Equal bytes are expected because both radii have weight 32767.
    ASSERT_EQ(ExpBlur(src.data(), two.data(), 45, 37, 45, 2), VX_STATUS_OK);
    EXPECT_EQ(one, two);
}

// Radius 200000 is past the last one with a non-zero weight, so the state never leaves its
// starting pixel. The row pass spreads the first pixel of each row, the column pass then spreads
// the top row, and only the top-left pixel is left, channel by channel.
TEST(ExpBlur, ZeroWeightSpreadsTopLeftPixel) {
    for (int ch : {1, 3, 4}) {
        const int w = 19, h = 18, stride = ch * w;
        const Bytes src = test::RandomBytes(static_cast<size_t>(stride) * h, 40 + ch);
        Bytes out(src.size());
        ASSERT_EQ(ExpBlur(src.data(), out.data(), w, h, stride, 200000), VX_STATUS_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < ch; ++c) ASSERT_EQ(out[y * stride + x * ch + c], src[c]);
    }
}

// A line of one pixel has no neighbour to mix with, yet the pass must still copy it to the
// separate destination. The 23 rows cover one group of 16 and 7 leftover rows.
TEST(ExpBlur, WidthOneRowsAndHeightOneColumnsPassUnchanged) {
    const Bytes column = test::RandomBytes(23, 3);
    Bytes out(23);
    ASSERT_EQ(ExpBlurHorizontal(column.data(), out.data(), 1, 23, 1, 4), VX_STATUS_OK);
    EXPECT_EQ(out, column);
    const Bytes row = test::RandomBytes(4 * 23, 4);
    out.assign(row.size(), 0);
    ASSERT_EQ(ExpBlurVertical(row.data(), out.data(), 23, 1, 4 * 23, 4), VX_STATUS_OK);
    EXPECT_EQ(out, row);
}

TEST(ExpBlur, StatusesInOrderAndDestUntouched) {
    uint8_t src[64] = {}, dest[64];
    // The checks run in the order pointers, then sizes and radius, then channels. The row with
    // stride 8 and radius -3 has both a bad radius and two channels, and the radius decides.
    // Strides 3, 8, 20 and -4 at width 4 divide to 0, 2, 5 and -1, none of them 1, 3 or 4.
    const struct { const uint8_t* s; uint8_t* d; int w, h, stride, r; VX_Status want; } cases[] = {
        {nullptr, dest, 0, 0, 0, 0, VX_STATUS_NULL_REFERENCE},
        {src, nullptr, 4, 4, 4, 1, VX_STATUS_NULL_REFERENCE},
        {src, dest, 0, 4, 4, 1, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 0, 4, 1, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 4, 4, 0, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 4, 8, -3, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 4, 8, 1, VX_STATUS_UNSUPPORTED_CHANNELS},
        {src, dest, 4, 4, 3, 1, VX_STATUS_UNSUPPORTED_CHANNELS},
        {src, dest, 4, 4, 20, 1, VX_STATUS_UNSUPPORTED_CHANNELS},
        {src, dest, 4, 4, -4, 1, VX_STATUS_UNSUPPORTED_CHANNELS},
    };
    using Op = VX_Status (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);
    for (Op op : {Op(ExpBlur), Op(ExpBlurHorizontal), Op(ExpBlurVertical)}) {
        for (const auto& c : cases) {
            // Refilled for each case, so a stray write is charged to the call that made it.
            std::memset(dest, 0x5A, sizeof dest);
            EXPECT_EQ(op(c.s, c.d, c.w, c.h, c.stride, c.r), c.want);
            for (uint8_t v : dest) ASSERT_EQ(v, 0x5A);
        }
    }
}

TEST(ExpBlur, TouchesOnlyRowBytesAndEndsAtGuardPage) {
    // With width 17 an extra of 16 is the most padding that leaves stride / width equal to the
    // channel count.
    const struct { int ch, extra; } cases[] = {{1, 0}, {1, 16}, {3, 0}, {3, 16}, {4, 0}, {4, 16}};
    for (const auto& c : cases) {
        const int w = 17, h = 18, stride = c.ch * w + c.extra;
        // The padding after the last row is left out of the buffers, so code that handles whole
        // strides there would run past the end. Callers may pass such buffers.
        const size_t bytes = static_cast<size_t>(stride) * (h - 1) + c.ch * w;
        test::GuardedBuffer src(bytes), dest(bytes);
        src.assign(test::RandomBytes(bytes, 11));
        const Bytes before = test::RandomBytes(bytes, 12);
        dest.assign(before);
        ASSERT_EQ(ExpBlur(src.data(), dest.data(), w, h, stride, 6), VX_STATUS_OK);
        for (size_t i = 0; i < bytes; ++i) {
            if (i % stride >= static_cast<size_t>(c.ch * w)) {
                ASSERT_EQ(dest[i], before[i]) << "byte " << i;
            }
        }
    }
}

TEST(ExpBlur, AllocationFailuresReturnTwoAndFreeEverything) {
    const int w = 19, h = 20;
    const Bytes src = test::RandomBytes(w * h, 5);
    const Bytes before(w * h, 0x33);
    Bytes dest = before;
    auto untouched = [&] { EXPECT_EQ(dest, before); };
    EXPECT_EQ(test::SweepAllocationFailures(
                  [&] {
                      // Refilled inside the run, because the sweep repeats it and a run that
                      // succeeds changes dest. The untouched check needs to start from the known
                      // fill.
                      dest = before;
                      return ExpBlurHorizontal(src.data(), dest.data(), w, h, w, 3);
                  },
                  untouched),
              1);
    EXPECT_EQ(test::SweepAllocationFailures(
                  [&] {
                      dest = before;
                      return ExpBlurVertical(src.data(), dest.data(), w, h, w, 3);
                  },
                  untouched),
              1);
    // The horizontal result stays in Dest when only the vertical pass fails.
    EXPECT_EQ(test::SweepAllocationFailures([&] { return ExpBlur(src.data(), dest.data(), w, h, w, 3); }), 2);
}

#if TESSARY_HAVE_SSE2
TEST(BlurKernels, VectorFormsAndScalarAgree) {
    uint32_t seed = 100;
    for (int w : {1, 2, 15, 16, 17, 32, 33, 50}) {
        for (int radius : {1, 4, 30, 250}) {
            const int a = BlurWeight(radius);
            // The pixel kernels are given the channel count, so this stride need not encode it,
            // and one buffer serves 1, 3 and 4 channels.
            const ptrdiff_t stride = 4 * w + 3;
            const Bytes src = test::RandomBytes(static_cast<size_t>(stride) * 16, seed++);
            Scratch<int16_t> s1 = AllocScratch<int16_t>(16 * w), s2 = AllocScratch<int16_t>(16 * w);
            // Both outputs start with the same fill and are compared whole, so a vector store that
            // spills into the row padding shows up too.
            Bytes d1(src.size(), 9), d2(src.size(), 9);
            BlurRowGroupSse2(src.data(), d1.data(), w, stride, s1.get(), a);
            BlurRowGroupScalar(src.data(), d2.data(), w, stride, s2.get(), a);
            ASSERT_EQ(d1, d2) << "rows, width " << w;
            for (int ch : {3, 4}) {
                BlurPixelRowGroupSse2(src.data(), d1.data(), w, stride, ch, s1.get(), a);
                BlurPixelRowGroupScalar(src.data(), d2.data(), w, stride, ch, s2.get(), a);
                ASSERT_EQ(d1, d2) << "pixel rows, ch " << ch << " width " << w;
            }
            // Columns in every form (the wide one 32 at a time, 16 left
            // over for some widths, then the rest one by one).
            const int count = 4 * w;
            for (const GroupForm form : kGroupForms) {
                // Scalar is the reference itself, and running a form the processor lacks would
                // stop the test program on an illegal instruction.
                if (form == GroupForm::Scalar || !ProcessorRuns(form)) continue;
                Scratch<int16_t> st1 = AllocScratch<int16_t>(count), st2 = AllocScratch<int16_t>(count);
                // The starting states come from a different stretch of the source than the row
                // being blurred, so there is a gap to close. The largest, 255 x 128 = 32640, fits
                // an int16_t.
                for (int j = 0; j < count; ++j) st1[j] = st2[j] = static_cast<int16_t>(src[j + count] * 128);
                BlurColumns(form, src.data(), d1.data(), st1.get(), count, a);
                BlurColumnsScalar(src.data(), d2.data(), st2.get(), count, a);
                ASSERT_EQ(d1, d2) << "columns, form " << static_cast<int>(form) << " count " << count;
                // The states must agree as well as the bytes: the next row continues from them,
                // and a difference in the low 7 bits wouldn't show in this row's output.
                ASSERT_EQ(0, std::memcmp(st1.get(), st2.get(), count * sizeof(int16_t)));
            }
        }
    }
}

// The row pass in every form against the scalar statement: single-channel
// heights with pairs of 16-row groups, an odd group left over and tail rows,
// every width residue of a 16-byte group and widths across 64-column tiles,
// Src apart from Dest and in place.
TEST(BlurKernels, RowPassFormsAgreeWithScalar) {
    std::vector<int> widths;
    for (int w = 1; w <= 34; ++w) widths.push_back(w);
    widths.insert(widths.end(), {63, 64, 65, 80, 127, 128, 129, 191, 200});
    uint32_t seed = 300;
    for (int ch : {1, 3, 4})
        for (int w : widths)
            for (int h : {15, 31, 32, 33, 48, 64, 79}) {
                // Single-channel images run at every width and height. For 3 and 4 channels, only
                // widths divisible by 5 or height 33 are kept.
                if (ch != 1 && w % 5 != 0 && h != 33) continue;  // pixel rows stay on SSE2: a sample
                const int radius = 1 + static_cast<int>(seed % 40);
                const int stride = ch * w + static_cast<int>(seed % 2) * (w - 1);
                // When the zeroing below applies, it leaves patches 5 bytes wide and 4 rows high,
                // repeated every 150 bytes and 40 rows. The long dark stretches between them let
                // the state settle.
                Bytes src = test::RandomBytes(static_cast<size_t>(stride) * h, seed);
                // Every third source mostly 0, for the stretches the wide form steps over.
                if (seed % 3 == 0)
                    for (size_t i = 0; i < src.size(); ++i)
                        if (i % stride % 150 >= 5 || i / stride % 40 >= 4) src[i] = 0;
                const Bytes before = test::RandomBytes(src.size(), seed + 1);
                seed += 2;
                Bytes want = before;
                // The scalar form writes the expected image once, over the same earlier content
                // that each vector form starts from.
                ASSERT_EQ(ExpBlurHorizontalIn(GroupForm::Scalar, src.data(), want.data(), w, h, stride, radius), 0);
                for (const GroupForm form : kGroupForms) {
                    if (form == GroupForm::Scalar || !ProcessorRuns(form)) continue;
                    Bytes dest = before;
                    ASSERT_EQ(ExpBlurHorizontalIn(form, src.data(), dest.data(), w, h, stride, radius), 0);
                    ASSERT_EQ(dest, want) << "form " << static_cast<int>(form) << " ch " << ch << " w " << w
                                          << " h " << h;
                    Bytes inPlace = src;
                    for (size_t i = 0; i < src.size(); ++i)
                        if (i % stride >= static_cast<size_t>(ch * w)) inPlace[i] = before[i];
                    ASSERT_EQ(ExpBlurHorizontalIn(form, inPlace.data(), inPlace.data(), w, h, stride, radius), 0);
                    ASSERT_EQ(inPlace, want) << "in place, form " << static_cast<int>(form) << " ch " << ch
                                             << " w " << w << " h " << h;
                }
            }
}
#endif  // TESSARY_HAVE_SSE2

// A single-channel plane blurred in place in steps on the caller's scratch,
// rows apart: the bytes of ExpBlur on the packed plane in every form, row
// padding untouched. Planes mostly 0 with a few bright patches, and planes
// of broad plateaus, make the runs of one settled level that the wide form
// steps over, and the approaches to them.
TEST(PlaneBlur, MatchesExpBlurOnRowsApart) {
    uint32_t seed = 900;
    for (int w : {1, 7, 16, 33, 64, 129, 300})
        for (int h : {1, 15, 16, 17, 33, 64, 70})
            for (int kind : {0, 1, 2}) {
                const int radius = 1 + static_cast<int>(seed % 12);
                Bytes packed = test::RandomBytes(static_cast<size_t>(w) * h, seed++);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // Kind 0 stays fully random. Kind 1 keeps patches 8 wide and 6 high in a
                        // field of 0. Kind 2 makes blocks 90 wide and 40 high that alternate
                        // between 230 and 40, leaving single random pixels at every 97th column of
                        // every 29th row to disturb the settled state.
                        uint8_t& v = packed[y * w + x];
                        if (kind == 1 && (x % 128 >= 8 || y % 48 >= 6)) v = 0;
                        if (kind == 2 && (x % 97 != 3 || y % 29 != 0)) v = (x / 90 + y / 40) % 2 ? 230 : 40;
                    }
                // The packed plane has no padding, so passing it as the earlier content as well
                // has no effect on the expected bytes.
                const Bytes want = reference::ModelBlur(packed, packed, w, h, w, BlurWeight(radius));
                // Five bytes of padding would break the stride / width rule of ExpBlur: at width 1
                // the stride is 6. This function always treats the plane as one channel, so the
                // stride only sets the distance between rows.
                const int stride = w + 5;
                const Bytes around = test::RandomBytes(static_cast<size_t>(stride) * h, seed++);
                // One pair of scratch buffers serves all forms without being cleared, so a run
                // must not rely on what it finds there. Their sizes come from the two helper
                // functions and depend on the width alone.
                Scratch<int16_t> rows = AllocScratch<int16_t>(BlurPlaneRowScratch(w));
                Scratch<int16_t> state = AllocScratch<int16_t>(BlurPlaneStateScratch(w));
                for (const GroupForm form : kGroupForms) {
                    // Scalar isn't skipped here, because the expected bytes come from the model
                    // and not from that form.
                    if (!ProcessorRuns(form)) continue;
                    Bytes plane = around;
                    // Only the pixels are copied in, so the random bytes between the rows remain
                    // and reveal any write outside the plane.
                    for (int y = 0; y < h; ++y) std::memcpy(&plane[y * stride], &packed[y * w], w);
                    BlurPlaneInPlace(form, plane.data(), w, h, stride, radius, rows.get(), state.get());
                    for (int y = 0; y < h; ++y) {
                        ASSERT_EQ(Bytes(plane.begin() + y * stride, plane.begin() + y * stride + w),
                                  Bytes(want.begin() + y * w, want.begin() + (y + 1) * w))
                            << "form " << static_cast<int>(form) << " w " << w << " h " << h << " row " << y;
                        ASSERT_EQ(Bytes(plane.begin() + y * stride + w, plane.begin() + (y + 1) * stride),
                                  Bytes(around.begin() + y * stride + w, around.begin() + (y + 1) * stride));
                    }
                }
            }
}

// Radii where (1 - e) x 65536 lies just under a whole number, and the last
// radius with a non-zero weight: exp and the product in single precision (in
// double, 151025 would already give 0).
TEST(BlurWeight, SinglePrecisionBoundaries) {
    // The weight is cut to a whole number, so a tiny difference in precision moves it by one when
    // the exact value lies next to a whole number. Replacing the float arithmetic with double
    // would change the output bytes at such radii.
    const struct { int radius, weight; } cases[] = {
        {15, 8774}, {16, 8292}, {37, 3848}, {151024, 1}, {151025, 1}, {151026, 0}};
    for (const auto& c : cases) EXPECT_EQ(BlurWeight(c.radius), c.weight) << "radius " << c.radius;
}

// The two passes run separately, Src apart from Dest, with the weights of
// known radii.
TEST(ExpBlur, PassesApartFromDestFollowTheModel) {
    // The weights are written out, so the model's result does not depend on BlurWeight and a
    // mistake there can't cancel out.
    const struct { int radius, weight; } weights[] = {{1, 32767}, {3, 28658}, {10, 12365}, {250, 597}};
    uint32_t seed = 900;
    for (int ch : {1, 3, 4})
        for (int w = 1; w <= 17; ++w)
            for (int h : {1, 2, 5, 15, 16, 17, 33}) {
                const auto& wt = weights[seed % 4];
                const int stride = ch * w + (w > 1 ? static_cast<int>(seed % 2) * (w - 1) : 0);
                Bytes src = test::RandomBytes(static_cast<size_t>(stride) * h, seed);
                // Every third source mostly 0, for the stretches the wide form steps over.
                if (seed % 3 == 0)
                    for (size_t i = 0; i < src.size(); ++i)
                        if (i % stride % 150 >= 5 || i / stride % 40 >= 4) src[i] = 0;
                const Bytes before = test::RandomBytes(src.size(), seed + 1);
                seed += 2;
                Bytes dest = before;
                ASSERT_EQ(ExpBlurHorizontal(src.data(), dest.data(), w, h, stride, wt.radius), VX_STATUS_OK);
                ASSERT_EQ(dest, reference::ModelBlurRows(src, before, w, h, stride, wt.weight))
                    << "rows, ch " << ch << " w " << w << " h " << h << " r " << wt.radius;
                // Put back to the earlier content so that the column pass is judged alone: it
                // reads src, and nothing of the row pass's output may remain.
                dest = before;
                ASSERT_EQ(ExpBlurVertical(src.data(), dest.data(), w, h, stride, wt.radius), VX_STATUS_OK);
                ASSERT_EQ(dest, reference::ModelBlurColumns(src, before, w, h, stride, wt.weight))
                    << "columns, ch " << ch << " w " << w << " h " << h << " r " << wt.radius;
            }
}

// An allocation failure of the vertical pass leaves the row pass's result.
TEST(ExpBlur, FailedVerticalPassLeavesTheRowResult) {
    const int w = 21, h = 18;
    const Bytes src = test::RandomBytes(w * h, 77);
    Bytes rows(w * h, 0x44);
    // This run makes the expected rows and has to come before the failure is armed, or its own
    // allocation would be counted as the first.
    ASSERT_EQ(ExpBlurHorizontal(src.data(), rows.data(), w, h, w, 4), VX_STATUS_OK);
    Bytes dest(w * h, 0x44);
    testing::ResetAllocationCounters();
    testing::FailAllocationAt(2);  // the first is the row pass's, the second the column pass's
    EXPECT_EQ(ExpBlur(src.data(), dest.data(), w, h, w, 4), VX_STATUS_OUT_OF_MEMORY);
    // The failed call must also have released the block that the row pass obtained successfully.
    EXPECT_EQ(testing::LiveBlocks(), 0);
    testing::ResetAllocationCounters();
    // Attempts are numbered from 1, so 0 matches none, and tests that run later in the process can
    // allocate normally.
    testing::FailAllocationAt(0);
    EXPECT_EQ(dest, rows);
}

}  // namespace
}  // namespace tessary
