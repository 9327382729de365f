/*
 * Runs ForRanges of the serial and threaded forms over many counts and grains, tallying visits per
 * index and flagging malformed ranges, then judges both once the call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "parallel.h"
#include "test_parallel.h"

using namespace tessary;

// Every For() covers [0, Count) once, with grain-aligned starts and slots
// below Threads(): the one-thread form and the tests' threaded form alike.
TEST(Parallel, RangesCoverOnceOnGrainsWithSlotsInRange) {
    const test::TestParallel two(2), three(3, 7), eight(8, 3);
    const Parallel* forms[] = {&Serial(), &two, &three, &eight};
    for (const Parallel* par : forms)
        for (int64_t count : {1, 2, 15, 16, 17, 100, 1000})
            for (int64_t grain : {1, 4, 16, 64}) {
                // Atomic, since ranges may run on several threads at once and plain counters could
                // lose a duplicate visit.
                std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
                std::atomic<bool> bad{false};
                par->ForRanges(count, grain, [&](int64_t b, int64_t e, int32_t slot) {
                    // Ends need no alignment: count 17 with grain 16 may give [0, 16) and [16,
                    // 17).
                    if (b % grain != 0 || b >= e || e > count || slot < 0 || slot >= par->Threads()) bad = true;
                    for (int64_t i = b; i < e; ++i) ++hits[static_cast<std::size_t>(i)];
                });
                EXPECT_FALSE(bad) << par->Threads() << " threads, count " << count << ", grain " << grain;
                for (int64_t i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)], 1) << i;
            }
}
