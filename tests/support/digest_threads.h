// The digest program drawn through the effects' Run forms on the tests'
// threaded Parallel (argument: the thread count), so the committed digest
// checks that every split gives the one-thread bytes. Included after
// tessary.h: each effect's VX_ name becomes its Run form.
#pragma once

#include <cstdlib>
#include <memory>

#include "effects/effect_calls.h"
#include "test_parallel.h"

inline std::unique_ptr<tessary::test::TestParallel>& DigestParallelSlot() {
    static std::unique_ptr<tessary::test::TestParallel> par;
    return par;
}

inline const tessary::Parallel& DigestParallel() { return *DigestParallelSlot(); }

// argv[1]: the threads (1 .. 64); the pieces each range set is cut into are
// one more than that, so the cuts never fall the same way twice.
inline bool SetDigestThreads(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 0;
    if (threads < 1 || threads > 64) return false;
    DigestParallelSlot() = std::make_unique<tessary::test::TestParallel>(threads, threads + 1);
    return true;
}

#define VX_DropShadow(...) tessary::RunDropShadow(DigestParallel(), __VA_ARGS__)
#define VX_InnerShadow(...) tessary::RunInnerShadow(DigestParallel(), __VA_ARGS__)
#define VX_Gloss(...) tessary::RunGloss(DigestParallel(), __VA_ARGS__)
#define VX_Stroke(...) tessary::RunStroke(DigestParallel(), __VA_ARGS__)
#define VX_FillWithColor(...) tessary::RunFillWithColor(DigestParallel(), __VA_ARGS__)
#define VX_FillWithGradient(...) tessary::RunFillWithGradient(DigestParallel(), __VA_ARGS__)
#define VX_FillWithPattern(...) tessary::RunFillWithPattern(DigestParallel(), __VA_ARGS__)
#define VX_BevelAndEmboss(...) tessary::RunBevelAndEmboss(DigestParallel(), __VA_ARGS__)
