// Rendering on several threads: the pool's ranges, slots and errors, the
// threads setting, and the same bytes on every thread count for every kind
// of effect (each preset, each effect alone with settings of its own).
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "model.h"
#include "render.h"
#include "style_test_util.h"
#include "test_parallel.h"
#include "thread_pool.h"

namespace tessary::style::test {
namespace {

// Checks that a style renders to the same bytes however its work is split, starting with the
// thread pool underneath. The pool tests gather counts in atomics from inside the range bodies and
// look at them after ForRanges returns. Cases() builds the styles to compare, Draw() renders one
// of them in four ways, and the last two tests hold threaded or unevenly cut renders against a
// serial one. The C runtime's generator is state these renders share, so it is seeded again before
// each render; otherwise the noise effects would differ for a reason that has nothing to do with
// threads.
TEST(StyleThreads, PoolCoversEveryIndexOnceInGrainAlignedRangesOneRangeASlot) {
    std::mt19937 rng(7);
    for (int32_t threads : {1, 2, 3, 8, 16}) {
        ThreadPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (int trial = 0; trial < 40; ++trial) {
            // Trials 0 and 1 pin the smallest inputs, an empty count and a single index; the rest
            // draw 0 to 5999. For a count of 0 the body must not run at all, because a range with
            // Begin >= End is counted as misaligned.
            const int64_t count = trial == 0 ? 0 : trial == 1 ? 1 : static_cast<int64_t>(rng() % 6000);
            const int64_t grain = trial % 5 == 0 ? 1 : 1 + static_cast<int64_t>(rng() % 50);
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
            std::vector<std::atomic<int>> inSlot(static_cast<std::size_t>(threads));
            std::atomic<int> misaligned{0}, badSlot{0}, sharedSlot{0};
            pool.ForRanges(count, grain, [&](int64_t Begin, int64_t End, int32_t Slot) {
                // Begin must sit on a multiple of the grain, while End is checked against the
                // count alone, so the last range may be short. With count 10 and grain 4, the
                // ranges 0-8 and 8-10 pass, but 0-5 and 5-10 fail, as 5 % 4 is 1.
                if (Begin % grain != 0 || Begin >= End || End > count) ++misaligned;
                // Leaves before inSlot is indexed, since a slot out of range would write past the
                // vector.
                if (Slot < 0 || Slot >= threads) {
                    ++badSlot;
                    return;
                }
                // fetch_add returns the value from before the addition, so anything but 0 means
                // another range is still running in this slot. The matching decrement at the end
                // of the body frees the slot for its next range.
                if (inSlot[static_cast<std::size_t>(Slot)].fetch_add(1) != 0) ++sharedSlot;
                for (int64_t i = Begin; i < End; ++i) ++hits[static_cast<std::size_t>(i)];
                --inSlot[static_cast<std::size_t>(Slot)];
            });
            SCOPED_TRACE("threads " + std::to_string(threads) + " count " + std::to_string(count) + " grain " +
                         std::to_string(grain));
            EXPECT_EQ(misaligned.load(), 0);
            EXPECT_EQ(badSlot.load(), 0);
            EXPECT_EQ(sharedSlot.load(), 0) << "two ranges ran at once in one slot";
            int64_t wrong = 0;
            // Counts a missed index (0 hits) and a repeated one (2 or more) alike.
            for (auto& h : hits) wrong += h.load() != 1;
            EXPECT_EQ(wrong, 0) << "indices not covered exactly once";
        }
    }
}

TEST(StyleThreads, PoolRunsRangesAtOnceAndStartsNoWorkerForOneChunk) {
    ThreadPool pool(4);
    // One chunk: the calling thread alone, no worker started.
    std::vector<int32_t> slots;
    // Ten indices fit into one grain of 16, so there is a single chunk. The plain vector needs no
    // lock here because that chunk runs on the calling thread, which is slot 0.
    pool.ForRanges(10, 16, [&](int64_t, int64_t, int32_t Slot) { slots.push_back(Slot); });
    EXPECT_EQ(slots, std::vector<int32_t>{0});
    EXPECT_EQ(pool.StartedWorkers(), 0);
    // Many chunks: each range waits (bounded) until another slot has run
    // one, which only happens when ranges run at once.
    std::atomic<uint32_t> seen{0};
    // One deadline is shared by all the ranges. If nothing ran at once, the first range would use
    // up the 20 seconds and the later ones would pass straight through, so the test fails instead
    // of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pool.ForRanges(64, 1, [&](int64_t, int64_t, int32_t Slot) {
        // Each slot owns one bit: slot 2 sets 4, and its wait ends once a bit outside that 4 is
        // set in seen.
        const uint32_t mine = 1u << Slot;
        seen |= mine;
        while ((seen.load() & ~mine) == 0 && std::chrono::steady_clock::now() < deadline) {
        }
    });
    // Four threads are the caller plus three started workers.
    EXPECT_EQ(pool.StartedWorkers(), 3);
    // Masking off bit 0, the caller's slot, leaves the workers' bits.
    EXPECT_NE(seen.load() & ~1u, 0u) << "no worker took a range";
    // The serial pool never starts one.
    ThreadPool one(1);
    one.ForRanges(1000, 1, [](int64_t, int64_t, int32_t) {});
    EXPECT_EQ(one.StartedWorkers(), 0);
}

TEST(StyleThreads, PoolThrowsTheFirstExceptionOnTheCallerAndStaysUsable) {
    ThreadPool pool(4);
    // The first index, one in the middle and the last, so the throwing range may be met early or
    // late in the run.
    for (int64_t bad : {int64_t{0}, int64_t{517}, int64_t{999}}) {
        std::atomic<int> calls{0};
        try {
            pool.ForRanges(1000, 1, [&](int64_t Begin, int64_t End, int32_t) {
                ++calls;
                // Ranges don't overlap, so exactly one of them contains the bad index and the
                // expected message is the same on every run, whichever thread throws it.
                if (Begin <= bad && bad < End) throw std::runtime_error("range of " + std::to_string(bad));
            });
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "range of " + std::to_string(bad));
        }
        // Just a lower bound: how many other ranges still run around the throw depends on timing.
        EXPECT_GE(calls.load(), 1);
        // The next For() covers its whole range.
        std::atomic<int64_t> sum{0};
        // Uses the same pool again straight after the throw. A chunk lost or left over from the
        // failed call would change the sum, which must be 499500.
        pool.ForRanges(1000, 3, [&](int64_t Begin, int64_t End, int32_t) {
            for (int64_t i = Begin; i < End; ++i) sum += i;
        });
        EXPECT_EQ(sum.load(), 999 * 1000 / 2);
    }
}

TEST(StyleThreads, PoolForInsideABodyRunsOnThatThreadInItsSlot) {
    ThreadPool pool(3);
    std::atomic<int64_t> inner{0};
    std::atomic<int> wrongSlot{0};
    pool.ForRanges(300, 1, [&](int64_t Begin, int64_t End, int32_t Slot) {
        for (int64_t i = Begin; i < End; ++i)
            pool.ForRanges(50, 1, [&](int64_t B, int64_t E, int32_t S) {
                // A nested call must arrive as one whole range, 0 to 50, carrying the outer body's
                // slot, although its grain of 1 would allow fifty pieces. A different slot would
                // mean that the inner work had moved to another thread's slot.
                if (S != Slot || B != 0 || E != 50) ++wrongSlot;
                inner += E - B;
            });
    });
    EXPECT_EQ(inner.load(), 300 * 50);
    EXPECT_EQ(wrongSlot.load(), 0);
}

TEST(StyleThreads, SetThreadsStatusesAndTheDocumentKeepsItsText) {
    EXPECT_EQ(VXS_SetThreads(nullptr, 2), 3);
    EXPECT_EQ(VXS_SetThreads(nullptr, -1), 3);  // null before the value
    StylePtr s = Build({{"stroke", {{"size", "4"}}}, {"drop-shadow", {}}});
    const std::string text = Write(s.get());
    EXPECT_EQ(VXS_SetThreads(s.get(), -1), 1);
    EXPECT_EQ(VXS_SetThreads(s.get(), INT32_MIN), 1);
    EXPECT_EQ(s->threads, 0) << "a refused value left the setting changed";
    // Values above 256 are accepted but stored as 256, so 257 and INT32_MAX both read back as 256.
    // Zero is stored as it is and turned into a core count later, by ResolveThreads.
    for (int32_t t : {0, 1, 2, 256, 257, INT32_MAX}) {
        EXPECT_EQ(VXS_SetThreads(s.get(), t), 0) << t;
        EXPECT_EQ(s->threads, std::min(t, 256)) << t;
        EXPECT_EQ(Write(s.get()), text) << "threads are not part of the document";
    }
    EXPECT_EQ(ResolveThreads(0), AvailableCores());
    EXPECT_GE(AvailableCores(), 1);
    EXPECT_LE(AvailableCores(), 256);
    EXPECT_EQ(ResolveThreads(5), 5);
    EXPECT_EQ(ResolveThreads(1000), 256);
}

// The styles of the comparison: every preset, and each effect alone with
// settings other than its defaults (every fill type and pattern source).
struct Case {
    std::string name;
    // Owns the style, which makes a Case movable but not copyable.
    StylePtr style;
};

std::vector<Case> Cases() {
    std::vector<Case> out;
    // The list of presets has no separate count; a null name ends it.
    for (int32_t i = 0; VXS_PresetName(i); ++i) {
        VXS_Style* s = nullptr;
        char msg[256];
        EXPECT_EQ(VXS_LoadPreset(VXS_PresetName(i), &s, msg, 256), 0) << msg;
        out.push_back({std::string("preset ") + VXS_PresetName(i), StylePtr(s)});
    }
    const std::vector<EffectSetup> alone = {
        {"color-fill", {{"color", "#208040"}, {"blend-mode", "multiply"}, {"opacity", "70"}}},
        {"gradient-fill", {{"preset", "violet-orange"}, {"gradient-style", "radial"}, {"angle", "30"}, {"scale", "80"}}},
        {"gradient-fill", {{"gradient", "0:#102030@80,40:#f0e0d0~30,100:@20"}, {"gradient-style", "diamond"},
                           {"offset-x", "10"}, {"dither", "yes"}, {"align-with-layer", "yes"}}},
        {"pattern-fill", {{"scale", "60"}, {"blend-mode", "overlay"}, {"opacity", "80"}}},
        {"pattern-fill", {{"pattern", "bricks.png"}, {"scale", "130"}}},
        {"drop-shadow", {{"distance", "9"}, {"size", "7"}, {"spread", "20"}, {"angle", "45"}, {"contour", "s-shape"}}},
        {"inner-shadow", {{"distance", "4"}, {"size", "6"}, {"choke", "10"}, {"blend-mode", "screen"}}},
        {"gloss", {{"distance", "6"}, {"size", "8"}, {"invert", "yes"}, {"color", "#ffe0a0"}, {"angle", "70"}}},
        {"stroke", {{"size", "5"}, {"position", "center"}, {"soften", "1"}, {"contour", "peak"}}},
        {"stroke", {{"size", "4"}, {"position", "inside"}, {"invert-stroke", "yes"}}},
        {"stroke", {{"size", "5"}, {"fill-type", "gradient"}, {"gradient", "transparent-rainbow"},
                    {"gradient-style", "angle"}}},
        {"stroke", {{"size", "4"}, {"position", "inside"}, {"fill-type", "gradient"}, {"gradient-style", "shape-burst"},
                    {"gradient", "blue-red-yellow"}}},
        {"stroke", {{"size", "4"}, {"fill-type", "pattern"}, {"pattern-scale", "50"}, {"phase-x", "3"}}},
        {"stroke", {{"size", "3"}, {"fill-type", "pattern"}, {"pattern", "bricks.png"}, {"position", "center"}}},
        {"bevel", {{"size", "6"}, {"soften", "2"}, {"depth", "150"}, {"angle", "60"}, {"altitude", "40"}}},
        {"outer-glow", {{"size", "8"}, {"spread", "15"}, {"range", "60"}, {"gradient", "0:#ffffff,100:#4000ff@0"}}},
        {"outer-glow", {{"size", "6"}, {"color", "#ffff00"}}},
        {"inner-glow", {{"source", "center"}, {"choke", "20"}, {"size", "6"}, {"gradient", "red-green"}}},
        {"inner-glow", {{"size", "5"}, {"range", "50"}, {"contour", "0:0,128:255,255:0"}}},
        // Noise draws from the C runtime's generator: from one seed, the
        // same grain on every thread count. (Dissolve seeds it from the
        // clock, so it has no bytes to compare.)
        {"drop-shadow", {{"distance", "4"}, {"size", "6"}, {"noise", "40"}}},
        {"stroke", {{"size", "3"}, {"noise", "25"}, {"opacity", "60"}}},
        {"inner-shadow", {{"size", "5"}, {"noise", "30"}}},
        {"outer-glow", {{"size", "6"}, {"noise", "20"}}},
        {"inner-glow", {{"size", "4"}, {"noise", "20"}}},
    };
    // A pattern of an odd size for the effects that name one.
    std::vector<uint8_t> bricks(7 * 5 * 4);
    // The factor 53 is odd, so the 140 bytes are all different modulo 256, and a pattern read at a
    // wrong row or column shows up. Alpha varies too: byte 3 is 3 * 53 + 11 = 170.
    for (std::size_t k = 0; k < bricks.size(); ++k) bricks[k] = static_cast<uint8_t>(k * 53 + 11);
    for (std::size_t k = 0; k < alone.size(); ++k) {
        // Every other one with a fill opacity, so the canvas is scaled too.
        const Options wide = k % 2 ? Options{{"fill-opacity", "70"}} : Options{};
        StylePtr s = Build({alone[k]}, wide);
        // The name in the options carries no pixels, so the picture is handed over here for effect
        // 0, the style's one effect. Its stride of 28 is 7 pixels of 4 bytes.
        for (const auto& [name, value] : alone[k].options)
            if (name == "pattern") EXPECT_EQ(VXS_SetPattern(s.get(), 0, bricks.data(), 7, 5, 28), 0);
        // The index tells apart entries with the same effect name, such as "stroke #8" and "stroke
        // #9".
        out.push_back({alone[k].name + " #" + std::to_string(k), std::move(s)});
    }
    return out;
}

// The four ways of drawing: automatic pad; pad 5 with a separate shape;
// onto a backdrop; in place (Dest = Src). The generator starts from one
// seed each time.
std::vector<uint8_t> Draw(const VXS_Style* S, const Layer& L, int Way) {
    // Without this, each render would go on from where the previous one left the generator, and
    // the noise grain would differ between two equal renders.
    std::srand(1);
    if (Way == 0 || Way == 1) {
        const Result r = Render(S, L, Way == 1, Way == 1 ? 5 : VXS_PAD_AUTO);
        EXPECT_EQ(r.status, 0) << r.message;
        return r.pixels;
    }
    char msg[512];
    std::vector<uint8_t> out;
    VXS_Status status = -1;
    if (Way == 2) {
        const int32_t w = L.width + 30, h = L.height + 20;
        out.resize(static_cast<std::size_t>(w) * h * 4);
        // Backdrop bytes that change along the row under a constant alpha of 200, so the backdrop
        // is partly transparent. Colour byte 10, for example, is 370 >> 3 = 46.
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<uint8_t>(k % 4 == 3 ? 200 : (k * 37) >> 3);
        // The same buffer is both backdrop and destination, so a step that read a backdrop pixel
        // after another thread had overwritten it would change the result.
        status = VXS_Render(S, L.pixels.data(), L.width, L.height, L.stride, nullptr, VXS_PAD_AUTO, out.data(), w, h,
                            4 * w, out.data(), 4 * w, 9, -4, msg, 512);
    } else {
        // Source and destination are one buffer here, so the pad is 0 to keep both the same size,
        // and the render works on a copy because the layer is used again.
        out = Packed(L);
        status = VXS_Render(S, out.data(), L.width, L.height, 4 * L.width, nullptr, 0, out.data(), L.width, L.height,
                            4 * L.width, nullptr, 0, 0, 0, msg, 512);
    }
    EXPECT_EQ(status, 0) << msg;
    return out;
}

TEST(StyleThreads, EveryEffectGivesTheSameBytesOnOneToNineThreads) {
    // Large enough that the style's own row steps split into several bands.
    const Layer layer = MakeLayer(360, 240, 31);
    for (Case& c : Cases()) {
        for (int way = 0; way < 4; ++way) {
            ASSERT_EQ(VXS_SetThreads(c.style.get(), 1), 0);
            // The reference is drawn anew for each way, with the style set to one thread; the loop
            // below then changes just the thread count on that same style.
            const std::vector<uint8_t> one = Draw(c.style.get(), layer, way);
            for (int32_t threads = 2; threads <= 9; ++threads) {
                ASSERT_EQ(VXS_SetThreads(c.style.get(), threads), 0);
                EXPECT_TRUE(Draw(c.style.get(), layer, way) == one)
                    << c.name << ", way " << way << ", " << threads << " threads";
            }
        }
    }
}

// The render's own steps on a Parallel that cuts its ranges unevenly and
// runs the last piece first: a step that reads a neighbour's rows or
// depends on the order shows it.
TEST(StyleThreads, UnevenPiecesInAnyOrderGiveTheSerialBytes) {
    const Layer layer = MakeLayer(300, 200, 32);
    const tessary::test::TestParallel uneven(3, 5);
    for (Case& c : Cases()) {
        for (bool backdrop : {false, true}) {
            const Pads pads{7, 3, 0, 5};
            // The pads add 7 + 0 to the width and 3 + 5 to the height, giving 307 x 208. With a
            // backdrop the destination is larger than the padded layer, 327 x 218.
            const int32_t w = layer.width + 7 + (backdrop ? 20 : 0), h = layer.height + 8 + (backdrop ? 10 : 0);
            // Both buffers must start out equal: with a backdrop their content is an input of the
            // render, and any byte left unwritten has to compare equal as well.
            std::vector<uint8_t> serial(static_cast<std::size_t>(w) * h * 4, 77), split = serial;
            RenderArgs args{layer.pixels.data(), layer.width, layer.height, layer.stride, layer.shape.data(), 0,
                            serial.data(), w, h, 4 * w, backdrop ? serial.data() : nullptr, 4 * w, 2, 1,
                            &tessary::Serial()};
            std::string msg;
            std::srand(1);
            ASSERT_EQ(RenderPadded(c.style->data, args, pads, msg), 0) << c.name << ": " << msg;
            std::srand(1);
            args.dest = split.data();
            // The backdrop has to move along with the destination, since serial now holds the
            // finished picture and no longer the starting bytes.
            args.backdrop = backdrop ? split.data() : nullptr;
            args.par = &uneven;
            ASSERT_EQ(RenderPadded(c.style->data, args, pads, msg), 0) << c.name << ": " << msg;
            // Compared with == inside EXPECT_TRUE, so a failure prints the case name and not two
            // whole pictures.
            EXPECT_TRUE(split == serial) << c.name << (backdrop ? ", backdrop" : "");
        }
    }
}

}  // namespace
}  // namespace tessary::style::test
