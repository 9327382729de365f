// Every pass that splits over a Parallel, once each through its entry
// point on a threaded Parallel: the one-thread bytes, and (under the
// thread sanitizer) no two threads touching the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/effect_calls.h"
#include "split_check.h"
#include "test_parallel.h"
#include "test_support.h"

using namespace tessary;

// Runs each effect once on one shared image, mask and curve, through a callable that takes the
// Parallel and the destination, so that the helper can repeat the same call under different
// splits. The cases draw into a destination that starts as noise, and the bevel is then run once
// more on its own source. The inputs are built once and stay const, so what differs between two
// runs of a case is the Parallel and the buffer it is given.
TEST(SplitThreads, EveryEntryPointThatSplitsGivesTheSerialBytes) {
    const int w = 263, h = 251, st = 4 * w;
    const std::vector<uint8_t> src = test::SplitImage(w, h, st, 1), alpha = test::SplitMask(w, h, 2);
    // The destination starts as noise, not zeros, so the result also depends on what was there
    // before. It has the size of src because both share the stride st.
    const std::vector<uint8_t> start = test::RandomBytes(src.size(), 3), pattern = test::SplitImage(37, 29, 4 * 37, 4);
    std::vector<uint8_t> curve(256);
    for (int k = 0; k < 256; ++k) curve[k] = static_cast<uint8_t>(k);
    const uint8_t *s = src.data(), *a = alpha.data(), *c = curve.data(), *p = pattern.data();
    struct Case {
        const char* name;
        test::SplitCall call;
    };
    // The callables capture the locals by reference, so they must be used while the vectors above
    // are alive.
    const Case cases[] = {
        {"fill colour", [&](const Parallel& P, uint8_t* D) { return RunFillWithColor(P, s, D, a, w, h, st, 3, 90, 5, 60, 200); }},
        {"drop shadow", [&](const Parallel& P, uint8_t* D) {
             return RunDropShadow(P, s, D, a, w, h, st, 0, 75, 0, 20, 40, 120.0f, 6, 10, 7, 0, c);
         }},
        {"inner shadow", [&](const Parallel& P, uint8_t* D) {
             return RunInnerShadow(P, s, D, a, w, h, st, 13, 75, 10, 0, 90, 45.0f, 4, 5, 6, 0, c);
         }},
        {"stroke", [&](const Parallel& P, uint8_t* D) {
             return RunStroke(P, s, D, a, w, h, st, 0, 100, 0, 0, 255, 3, VX_STROKE_OUTSIDE, 1, 0, 0, c);
         }},
        {"gradient", [&](const Parallel& P, uint8_t* D) {
             return RunFillWithGradient(P, s, D, a, w, h, st, 8, 80, 30.0f, 100, 0, 0, 1, VX_GRADIENT_RADIAL, 4);
         }},
        {"pattern tiled", [&](const Parallel& P, uint8_t* D) {
             return RunFillWithPattern(P, s, D, a, w, h, st, 12, 90, p, 37, 29, 4 * 37, 100);
         }},
        {"pattern resampled", [&](const Parallel& P, uint8_t* D) {
             // Same pattern and blend as the case before; the scale of 1000 instead of 100 is what
             // selects the resampling path.
             return RunFillWithPattern(P, s, D, a, w, h, st, 12, 90, p, 37, 29, 4 * 37, 1000);
         }},
        {"bevel", [&](const Parallel& P, uint8_t* D) {
             return RunBevelAndEmboss(P, s, D, a, w, h, st, 6, 2, 120.0f, 30.0f, 64, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0);
         }},
    };
    for (const Case& k : cases) test::ExpectSerialBytesOnEverySplit(start, k.call, k.name, 4);
    // The bevel in place: its planes in blocks of their own.
    test::ExpectSerialBytesOnEverySplit(src, [&](const Parallel& P, uint8_t* D) {
        // D is both source and destination here, so the starting bytes must be the picture src and
        // not the noise, or the bevel would have no layer to work on.
        return RunBevelAndEmboss(P, D, D, a, w, h, st, 6, 2, 120.0f, 30.0f, 64, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0);
    }, "bevel in place", 4);
}
