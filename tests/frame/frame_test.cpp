/*
 * Checks the small building blocks that image operations rest on: percent scaling, geometry
 * checks, alpha extraction, counted allocation, single-precision math and the order of status
 * answers. The tests call the functions directly, with tables whose rows pair inputs with the
 * expected result. In these tables status 0 is success, 1 a bad size or stride and 3 a null
 * pointer. The allocation counters and the armed failure are shared beyond a single test, so the
 * test that uses them resets them at its start and end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "alloc.h"
#include "fmath.h"
#include "arithmetic.h"
#include "status.h"
#include "test_support.h"

using namespace tessary;

// Worked cases: 1 percent is 2.55 and becomes 3, while 10 percent is 25.5 and becomes 25. Inputs
// outside 0 to 100 take the nearer end, so -5 gives 0 and 250 gives 255.
TEST(PercentToByte, RoundsHalvesDownAndClamps) {
    const struct { int32_t percent, level; } cases[] = {
        {-5, 0}, {0, 0}, {1, 3}, {10, 25}, {20, 51}, {30, 76}, {50, 127},
        {70, 178}, {90, 229}, {99, 252}, {100, 255}, {250, 255},
    };
    for (auto c : cases) EXPECT_EQ(PercentToByte(c.percent), c.level) << c.percent;
}

TEST(PercentToByte, MatchesNearestLevelExceptExactHalves) {
    // The formula works in whole hundredths, so it has no rounding error of its own. The exact
    // halves fall at 10, 30, 50, 70 and 90: for 10, 2550 % 100 is 50 and (2550 - 50) / 100 is 25.
    // For 1, (255 + 50) / 100 is 3.
    for (int p = 0; p <= 100; ++p) {
        // p x 2.55 is exactly p x 255 / 100; exact halves round down.
        const bool exactHalf = (p * 255) % 100 == 50;
        const int expected = exactHalf ? (p * 255 - 50) / 100 : (p * 255 + 50) / 100;
        EXPECT_EQ(PercentToByte(p), expected) << p;
    }
}

TEST(EntryChecks, StrideMustHoldFourBytesPerPixel) {
    // The accepted strides are those where stride / width is 4 in whole numbers. Width 10
    // therefore takes 40 to 49, and 50 is refused because it reads as five bytes per pixel. Width
    // 1 leaves no room for padding: 5 / 1 is already 5.
    const struct { int32_t width, stride, status; } cases[] = {
        {10, 40, 0}, {10, 49, 0}, {10, 50, 1}, {10, 39, 1}, {10, -40, 1},
        {1, 4, 0}, {1, 3, 1}, {1, 5, 1}, {7, 34, 0}, {7, 35, 1},
    };
    for (auto c : cases)
        EXPECT_EQ(CheckImageGeometry(c.width, 3, c.stride), c.status) << c.width << " " << c.stride;
}

TEST(EntryChecks, SizesBelowOneAreInvalid) {
    EXPECT_EQ(CheckImageGeometry(0, 1, 0), VX_STATUS_INVALID_PARAMETER);
    // Stride 4 suits width 1, so the height alone causes this refusal.
    EXPECT_EQ(CheckImageGeometry(1, 0, 4), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(CheckImageGeometry(-3, 1, 4), VX_STATUS_INVALID_PARAMETER);
}

TEST(GetAlphaChannel, OnePixelWritesOneByte) {
    const uint8_t src[4] = {1, 2, 3, 77};
    test::GuardedBuffer alpha(1);
    EXPECT_EQ(VX_GetAlphaChannel(src, alpha.data(), 1, 1, 4), VX_STATUS_OK);
    EXPECT_EQ(alpha[0], 77);
}

TEST(GetAlphaChannel, PaddedStrideReadsEachRowsPixels) {
    // The stride is 23, with 3 padding bytes after 20 pixel bytes. Stepping by 4 * w instead would
    // go wrong from the second row on, where the first alpha byte sits at 23 + 3 = 26.
    const int w = 5, h = 3, stride = 4 * w + 3;
    std::vector<uint8_t> src = test::RandomBytes(static_cast<size_t>(stride) * h, 7);
    test::GuardedBuffer alpha(w * h);
    ASSERT_EQ(VX_GetAlphaChannel(src.data(), alpha.data(), w, h, stride), VX_STATUS_OK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(alpha[y * w + x], src[y * stride + 4 * x + 3]);
}

TEST(GetAlphaChannel, LastPixelEndsTheSourceBuffer) {
    // The source ends at a guard page: nothing past the last pixel is read.
    const int w = 3, h = 2;
    test::GuardedBuffer src(4 * w * h), alpha(w * h);
    // Each source byte holds its own index, so an output byte tells which position it was read
    // from. The highest index is 23, which fits a byte.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(VX_GetAlphaChannel(src.data(), alpha.data(), w, h, 4 * w), VX_STATUS_OK);
    for (int k = 0; k < w * h; ++k) EXPECT_EQ(alpha[k], 4 * k + 3);
}

TEST(GetAlphaChannel, StatusesInOrderAndOutputUntouched) {
    uint8_t src[16] = {}, alpha[4] = {9, 9, 9, 9};
    // Rows with several faults fix the order of the checks: the first has a null source as well as
    // zero sizes and must give 3. For width 2, strides 7, 10 and -8 divide to 3, 5 and -4, none of
    // which is 4.
    const struct { const uint8_t* src; uint8_t* alpha; int32_t w, h, stride, status; } cases[] = {
        {nullptr, alpha, 0, 0, 0, 3},   // pointers come before sizes
        {src, nullptr, 0, 1, 4, 3},
        {src, alpha, 0, 1, 4, 1},
        {src, alpha, 1, 0, 4, 1},
        {src, alpha, 2, 2, 7, 1},
        {src, alpha, 2, 2, 10, 1},
        {src, alpha, 2, 2, -8, 1},
    };
    for (auto c : cases) {
        EXPECT_EQ(VX_GetAlphaChannel(c.src, c.alpha, c.w, c.h, c.stride), c.status);
        // The source is all 0, so even one alpha byte copied before the refusal would replace a 9.
        for (uint8_t b : alpha) EXPECT_EQ(b, 9);
    }
}

TEST(AllocationSeam, BlocksAreAlignedZeroedAndCounted) {
    namespace th = tessary::testing;
    // Clears what earlier tests in the same process counted, since the expectations below are
    // absolute numbers.
    th::ResetAllocationCounters();
    void* a = AllocBytes(17);
    uint8_t* z = static_cast<uint8_t*>(AllocZeroed(33));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 16, 0u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(z[i], 0);
    EXPECT_EQ(th::LiveBlocks(), 2);
    FreeBytes(a);
    FreeBytes(z);
    // Freeing null must not lower the count; otherwise the next check would see -1.
    FreeBytes(nullptr);
    EXPECT_EQ(th::LiveBlocks(), 0);

    // Only the second attempt from here on fails, so the third succeeds again. The count of 3
    // below includes the failed attempt but not the blocks a and z, so arming a failure also
    // restarts the attempt count.
    th::FailAllocationAt(2);
    Scratch<uint8_t> first = AllocScratch<uint8_t>(8);
    Scratch<uint8_t> second = AllocScratch<uint8_t>(8);
    Scratch<uint8_t> third = AllocScratch<uint8_t>(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(th::AllocationAttempts(), 3);
    // The blocks are released by hand because the live count is read before the Scratch objects go
    // out of scope.
    first.reset();
    third.reset();
    EXPECT_EQ(th::LiveBlocks(), 0);
    th::ResetAllocationCounters();
}

TEST(AllocationSeam, ByteCountsNeverWrap) {
    EXPECT_EQ(ByteCount(3, 4), 12u);
    EXPECT_EQ(ByteCount(0, 4), 0u);
    EXPECT_EQ(ByteCount(-1, 4), 0u);
    // 0 stands for an empty, negative or too large size alike, so a caller can't tell them apart
    // from the result. This product, 2^64 - 2, would fit a 64-bit size_t and is still refused, so
    // the limit lies below the largest size_t.
    EXPECT_EQ(ByteCount(INT64_MAX, 2), 0u);
    // 2^31 x 2^31 is 2^62, which a 64-bit size_t can hold and a 32-bit one can't.
    EXPECT_EQ(ByteCount(int64_t{1} << 31, int64_t{1} << 31), sizeof(void*) == 8 ? (size_t{1} << 62) : 0u);
    EXPECT_EQ(AllocScratch<int16_t>(INT64_MAX / 2), nullptr);
}

TEST(SinglePrecisionMath, IsTheDoubleFunctionRoundedOnce) {
    // Values where a float-only evaluation is known to be delicate; the
    // double result rounded once is the reference on every build.
    const float xs[] = {0.0f, 1.0f, -2.5f, 3.14159265f, 100.0f, 1e-3f, 0.7853982f, 12.5f};
    for (float x : xs) {
        EXPECT_EQ(SinF(x), static_cast<float>(std::sin(static_cast<double>(x))));
        EXPECT_EQ(CosF(x), static_cast<float>(std::cos(static_cast<double>(x))));
        // The division happens in float on both sides, so both functions get the same argument. It
        // also keeps the result in range: exp(100) is too large for a float, exp(10) is not.
        EXPECT_EQ(ExpF(x / 10), static_cast<float>(std::exp(static_cast<double>(x / 10))));
    }
    // Fixed values catch an error that the comparisons above would share with the standard
    // library's double functions.
    EXPECT_EQ(SinF(0.5f), 0.47942555f);
    EXPECT_EQ(CosF(1.0f), 0.5403023f);
    EXPECT_EQ(ExpF(1.0f), 2.7182817f);
}

TEST(EntryPoints, PointersAreCheckedBeforeSizes) {
    uint8_t px[4] = {}, mask[1] = {};
    // The sizes and stride are valid here, so the null mask is the only fault. The call below
    // passes 0 for every number as well, and the null pointer still decides the status.
    EXPECT_EQ(VX_FillWithColor(px, px, nullptr, 1, 1, 4, 0, 100, 0, 0, 0), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(VX_DropShadow(nullptr, px, mask, 0, 0, 0, 0, 0, 0, 0, 0, 0.f, 0, 0, 0, 0, mask),
              VX_STATUS_NULL_REFERENCE);
}

#if defined(_WIN32)
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

TEST(DllMain, SucceedsForEveryReason) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    // Detach is called before attach, so success can't depend on an earlier attach. The handle
    // passed is that of the running program.
    for (DWORD reason : {DLL_PROCESS_DETACH, DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH})
        EXPECT_EQ(DllMain(self, reason, nullptr), TRUE) << reason;
}
#endif
