// Checks for passes that split over a Parallel: the same call on Serial()
// and on the tests' threaded Parallel, from the same Dest, must give the
// same status and the same bytes for every thread count and every split.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parallel.h"
#include "simd.h"
#include "test_parallel.h"
#include "test_support.h"
#include "tessary.h"

namespace tessary::test {

using SplitCall = std::function<VX_Status(const Parallel& Par, uint8_t* Dest)>;

// Run on Serial(), then on TestParallel(t, 2t + 1) for t = 1 .. MaxThreads
// (odd piece counts, so bands of unequal sizes meet), each time from a Dest
// holding Start; every result must equal the serial one.
inline void ExpectSerialBytesOnEverySplit(const std::vector<uint8_t>& Start, const SplitCall& Call,
                                          const std::string& What, int MaxThreads = 9) {
    std::vector<uint8_t> serial = Start;
    const VX_Status want = Call(Serial(), serial.data());
    ASSERT_EQ(want, VX_STATUS_OK) << What;
    for (int t = 1; t <= MaxThreads; ++t) {
        const TestParallel par(t, 2 * t + 1);
        std::vector<uint8_t> dest = Start;
        ASSERT_EQ(Call(par, dest.data()), want) << What << ", " << t << " threads";
        ASSERT_TRUE(dest == serial) << What << ", " << t << " threads: bytes differ from the one-thread call";
    }
}

// The group forms the processor runs.
inline std::vector<GroupForm> RunnableForms() {
    std::vector<GroupForm> forms;
    for (GroupForm f : {GroupForm::Scalar, GroupForm::Sse2, GroupForm::Avx2})
        if (ProcessorRuns(f)) forms.push_back(f);
    return forms;
}

// Caps RunGroupForm for the entry points that ask it, for one scope.
struct FormCap {
    explicit FormCap(GroupForm F) { tessary::testing::CapGroupForm(F); }
    ~FormCap() { tessary::testing::CapGroupForm(GroupForm::Avx2); }
    FormCap(const FormCap&) = delete;
    FormCap& operator=(const FormCap&) = delete;
};

// A BGRA image (rows Stride bytes apart) with many fully transparent and
// fully opaque pixels, and a mask plane with many 0 and 255 levels.
inline std::vector<uint8_t> SplitImage(int Width, int Height, int Stride, uint32_t Seed) {
    std::vector<uint8_t> image = RandomBytes(static_cast<std::size_t>(Stride) * Height, Seed);
    const std::vector<uint8_t> pick = RandomBytes(static_cast<std::size_t>(Width) * Height, Seed + 1);
    for (int i = 0; i < Width * Height; ++i) {
        uint8_t& a = image[static_cast<std::size_t>(i / Width) * Stride + 4 * (i % Width) + 3];
        if (pick[i] % 4 == 0) a = 0;
        if (pick[i] % 4 == 1) a = 255;
    }
    return image;
}

// Runs of 0 and 255 (whole groups of them, as shapes have) between random
// levels.
inline std::vector<uint8_t> SplitMask(int Width, int Height, uint32_t Seed) {
    std::vector<uint8_t> mask = RandomBytes(static_cast<std::size_t>(Width) * Height, Seed);
    const std::vector<uint8_t> pick = RandomBytes(static_cast<std::size_t>(Width) * Height / 8 + 1, Seed + 1);
    for (int i = 0; i < Width * Height; ++i) {
        const uint8_t p = pick[i / 8];
        if (p < 96) mask[i] = 0;
        else if (p < 192) mask[i] = 255;
    }
    return mask;
}

}  // namespace tessary::test
