// Rendering: the backdrop against an independent model, Dest untouched on
// every refusal, every allocation failing in turn (the core's seam and the
// style's), presets, and many threads on one style.
#include <cstring>
#include <functional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

#include "alloc.h"
#include "model.h"
#include "scratch.h"
#include "style_test_util.h"

namespace tessary::style::test {
namespace {

// The "over" of the header written out independently, with the percent
// level and the scaling in plain arithmetic.
void OverModel(const uint8_t* C, const uint8_t* B, int Opacity, uint8_t* Out) {
    // Percent to a level of 0 to 255. The added constant is just under one half, so an exact half
    // goes down: 50 percent is 127.5 and gives 127, while 60 gives 153 and 100 gives 255.
    const int o = static_cast<int>(Opacity * 2.55 + 0.49999991059303284);
    const int ao = C[3] * o;
    // Divides by 255 in integers and drops the fraction: 255 * 127 = 32385 gives (32385 + 126 + 1)
    // / 256 = 127. So an opaque pixel ends with exactly the style's level, and 254 / 255 gives 0.
    const int s = (ao + ao / 256 + 1) / 256;
    const int ab = B[3];
    // The resulting alpha times 255, at most 65025. It is 0 just when the scaled source and the
    // backdrop are both fully transparent; that case must leave early, because total is the
    // divisor below.
    const long total = 255L * s + static_cast<long>(ab) * (255 - s);
    if (total == 0) {
        std::memset(Out, 0, 4);
        return;
    }
    // Each colour is weighted by its share of the resulting alpha, and total / 2 rounds to
    // nearest. With s = 0 the source term vanishes and the backdrop's colour comes back unchanged;
    // with s = 255 the source's does.
    for (int j = 0; j < 3; ++j) Out[j] = static_cast<uint8_t>((255L * C[j] * s + static_cast<long>(B[j]) * ab * (255 - s) + total / 2) / total);
    Out[3] = static_cast<uint8_t>((total + total / 256 + 1) / 256);
}

// Renders a style once without a backdrop, then places that result on random backdrops with
// OverModel and compares every pixel with what VXS_Render makes in one call. The fixed seed keeps
// the rounds repeatable, so a failing round number can be run again.
TEST(StyleRender, BackdropIsOverAgainstAnIndependentModel) {
    std::mt19937 rng(3);
    for (int round = 0; round < 24; ++round) {
        const Layer l = MakeLayer(17 + round % 5, 13 + round % 3, 100 + round);
        // Kept in a variable because the model needs it too. The fill opacity does not go to the
        // model: it acts inside the style, so it is already in the pixels rendered without a
        // backdrop.
        const int opacity = static_cast<int>(rng() % 101);
        StylePtr s = Build({{"drop-shadow", {{"size", "3"}}}, {"stroke", {{"size", "2"}, {"opacity", "60"}}}},
                           {{"opacity", std::to_string(opacity)}, {"fill-opacity", std::to_string(rng() % 101)}});
        // The model's source. OverModel applies the opacity itself, so the comparison holds only
        // if a render without a backdrop leaves the style's opacity out.
        const Result layer = Render(s.get(), l, false, VXS_PAD_AUTO);
        ASSERT_EQ(layer.status, 0);
        // The backdrop is 30 to 49 by 20 to 39 pixels, larger than the unpadded layer, and its
        // stride leaves four spare bytes after each row.
        const int32_t bw = 30 + static_cast<int32_t>(rng() % 20), bh = 20 + static_cast<int32_t>(rng() % 20), bs = 4 * bw + 4;
        std::vector<uint8_t> backdrop(static_cast<std::size_t>(bs) * bh);
        for (auto& b : backdrop) b = static_cast<uint8_t>(rng() >> 24);
        // Every fourth round makes the backdrop opaque, the case where the resulting alpha must
        // stay 255. The other rounds keep random alpha.
        if (round % 4 == 0)
            for (int32_t i = 0; i < bw * bh; ++i) backdrop[(i / bw) * bs + 4 * (i % bw) + 3] = 255;
        // From -15 to 34 and from -15 to 24, so the layer can hang over any edge of the backdrop,
        // and its corner can even lie beyond the right or bottom one. This exercises the clipping.
        const int32_t bx = static_cast<int32_t>(rng() % 50) - 15, by = static_cast<int32_t>(rng() % 40) - 15;
        // In place, one buffer is both backdrop and Dest, so a pixel must be read before it is
        // overwritten. Otherwise Dest starts as 0xEE, which makes unwritten pixels show up.
        for (bool inPlace : {false, true}) {
            std::vector<uint8_t> dest = inPlace ? backdrop : std::vector<uint8_t>(backdrop.size(), 0xEE);
            char msg[256];
            ASSERT_EQ(VXS_Render(s.get(), l.pixels.data(), l.width, l.height, l.stride, nullptr, VXS_PAD_AUTO, dest.data(),
                                 bw, bh, bs, inPlace ? dest.data() : backdrop.data(), bs, bx, by, msg, 256),
                      0)
                << msg;
            for (int32_t y = 0; y < bh; ++y)
                for (int32_t x = 0; x < bw; ++x) {
                    const uint8_t* b = &backdrop[y * bs + 4 * x];
                    uint8_t want[4];
                    // bx and by place the layer's own corner, not the corner of the padded result,
                    // so the offset of the layer within the result is added. With bx = 5 and
                    // offsetX = 4, backdrop column 5 reads result column 4, and column 1 reads
                    // result column 0.
                    const int32_t cx = x - bx + layer.offsetX, cy = y - by + layer.offsetY;
                    // Beyond the padded result the backdrop must arrive byte for byte, even the
                    // colour of a pixel with alpha 0. Within it, OverModel turns a pixel that is
                    // transparent on both sides into four zeros.
                    if (cx >= 0 && cy >= 0 && cx < layer.width && cy < layer.height)
                        OverModel(&layer.pixels[(static_cast<std::size_t>(cy) * layer.width + cx) * 4], b, opacity, want);
                    else
                        std::memcpy(want, b, 4);
                    ASSERT_TRUE(std::equal(want, want + 4, &dest[y * bs + 4 * x])) << "round " << round << " pixel " << x << "," << y;
                }
            // Checks the first spare byte of each row. In place that byte holds random backdrop
            // data instead of 0xEE, so there is nothing fixed to compare with.
            for (int32_t y = 0; y < bh; ++y)  // the row padding is not written
                if (!inPlace) ASSERT_EQ(dest[y * bs + 4 * bw], 0xEE);
        }
    }
}

// One refused call: a label for failure messages, the status expected, and the call itself, which
// gets a fresh Dest and a message buffer of 256 bytes.
struct Call {
    const char* what;
    VXS_Status status;
    std::function<VXS_Status(uint8_t* Dest, char* Msg)> run;
};

// Runs a table of refused calls, each into a filled buffer, and requires the expected status, an
// unchanged buffer and a message. It then follows one refusal, a pattern without pixels, until it
// is resolved and draws.
TEST(StyleRender, EveryRefusalLeavesDestUntouched) {
    const Layer l = MakeLayer(20, 12, 7);
    StylePtr s = Build({{"drop-shadow", {}}, {"stroke", {}}});
    StylePtr named = Build({{"pattern-fill", {{"pattern", "bricks.png"}}}});
    int32_t w, h, ox, oy;
    // The table needs the exact padded size: w and h make a call acceptable, so that w - 1 or a
    // stride of 4 * w - 1 is what gets it refused.
    ASSERT_EQ(VXS_GetPaddedSize(s.get(), 20, 12, VXS_PAD_AUTO, &w, &h, &ox, &oy), 0);
    const uint8_t* src = l.pixels.data();
    const uint8_t* backdrop = l.pixels.data();
    // Each entry starts from a good call and spoils the named argument, often by the smallest
    // step: a stride of 79 where 20 pixels need 80. The huge pad tests overflow, since 20 + 2 *
    // (INT32_MAX / 2) no longer fits in 32 bits. Null pointers expect 3, bad numbers 1.
    const std::vector<Call> calls = {
        {"null style", 3, [&](uint8_t* d, char* m) { return VXS_Render(nullptr, src, 20, 12, 80, nullptr, -1, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"null src", 3, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), nullptr, 20, 12, 80, nullptr, -1, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"width 0", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 0, 12, 80, nullptr, -1, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"height -1", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, -1, 80, nullptr, -1, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"stride", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 79, nullptr, -1, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"pad -2", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 80, nullptr, -2, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"pad huge", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 80, nullptr, INT32_MAX / 2, d, w, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"dest size", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 80, nullptr, -1, d, w - 1, h, 4 * w, nullptr, 0, 0, 0, m, 256); }},
        {"dest stride", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 80, nullptr, -1, d, w, h, 4 * w - 1, nullptr, 0, 0, 0, m, 256); }},
        {"backdrop stride", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 80, nullptr, -1, d, 10, 10, 40, backdrop, 39, 0, 0, m, 256); }},
        {"backdrop is dest, other stride", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), src, 20, 12, 80, nullptr, -1, d, 10, 10, 40, d, 44, 0, 0, m, 256); }},
        {"src is dest with a pad", 1, [&](uint8_t* d, char* m) { return VXS_Render(s.get(), d, 20, 12, 80, nullptr, 2, d, 24, 16, 96, nullptr, 0, 0, 0, m, 256); }},
        {"pattern without pixels", VXS_STATUS_BAD_DOCUMENT, [&](uint8_t* d, char* m) { return VXS_Render(named.get(), src, 20, 12, 80, nullptr, 0, d, 20, 12, 80, nullptr, 0, 0, 0, m, 256); }},
    };
    for (const Call& c : calls) {
        // The extra 4096 bytes give room for the entries with their own Dest size, such as 24 by
        // 16 (1536 bytes), whatever pad was measured. They are compared too, so a write past the
        // image is noticed.
        std::vector<uint8_t> dest(static_cast<std::size_t>(w) * h * 4 + 4096, 0xAB);
        const std::vector<uint8_t> before = dest;
        // Starts as a text of one character, so the length check below passes only if the refusal
        // wrote a message of its own.
        char msg[256] = "x";
        EXPECT_EQ(c.run(dest.data(), msg), c.status) << c.what;
        EXPECT_EQ(dest, before) << c.what;
        EXPECT_GT(std::strlen(msg), 3u) << c.what;
    }
    char msg[256];
    // The temporary vector lives until the end of the whole statement, so its pointer stays valid
    // during the call. 960 is 20 * 12 * 4.
    EXPECT_EQ(VXS_Render(named.get(), src, 20, 12, 80, nullptr, 0, std::vector<uint8_t>(960).data(), 20, 12, 80, nullptr, 0, 0, 0, msg, 256),
              VXS_STATUS_BAD_DOCUMENT);
    EXPECT_STREQ(msg, "effects[0] (pattern-fill): pattern 'bricks.png' has no pixels (attach them with VXS_SetPattern)");
    // With pixels attached it draws.
    const std::vector<uint8_t> tiles = Tiles();
    // A stride of 95 is one short of 24 * 4, and effect 0 of s is a drop shadow, which takes no
    // pattern. The refused second call must not drop the tiles already attached, or the render
    // below would fail.
    EXPECT_EQ(VXS_SetPattern(named.get(), 0, tiles.data(), 24, 24, 96), 0);
    EXPECT_EQ(VXS_SetPattern(named.get(), 0, tiles.data(), 24, 24, 95), 1);
    EXPECT_EQ(VXS_SetPattern(s.get(), 0, tiles.data(), 24, 24, 96), 1);
    const Result r = Render(named.get(), l, false, 0);
    EXPECT_EQ(r.status, 0) << r.message;
}

// Each allocation failing in turn: status 2, nothing left allocated, and
// the next render gives the bytes of one that never failed.
TEST(StyleRender, EveryAllocationFailureGivesStatusTwoAndLeaksNothing) {
    namespace core = tessary::testing;
    namespace own = tessary::style::testing;
    // A small odd-sized layer: the whole render is repeated for each allocation point, so its size
    // decides how long the test takes.
    const Layer l = MakeLayer(33, 21, 8);
    std::vector<StylePtr> styles;
    styles.push_back(Build({{"drop-shadow", {}}, {"stroke", {}}, {"color-fill", {}}}));
    styles.push_back(Build({{"stroke", {}}, {"drop-shadow", {}}, {"bevel", {}}, {"drop-shadow", {{"size", "9"}}}},
                           {{"order", "listed"}, {"fill-opacity", "50"}}));
    styles.push_back(Build({{"gloss", {}}, {"inner-shadow", {}}, {"gradient-fill", {}}, {"pattern-fill", {}}}));
    // The paint module's scratch comes through the style's seam.
    styles.push_back(Build({{"outer-glow", {{"gradient", "0:#ffffff,100:#ff0000@0"}}},
                            {"inner-glow", {{"gradient", "red-green"}, {"source", "center"}}},
                            {"gradient-fill", {{"gradient", "0:#000000,100:#ffffff"}, {"dither", "yes"}}},
                            {"stroke", {{"fill-type", "pattern"}, {"pattern-scale", "50"}}},
                            {"stroke", {{"fill-type", "gradient"}, {"gradient-style", "shape-burst"}, {"position", "inside"}}}}));
    for (std::size_t k = 0; k < styles.size(); ++k) {
        SCOPED_TRACE("style " + std::to_string(k));
        // Variant 0 uses the automatic pad, variant 1 draws in place on a backdrop at pad 0, and
        // variant 2 passes a shape mask at pad 0.
        for (int variant = 0; variant < 3; ++variant) {
            // The paint module's style: its own blocks at pad 0 (the probes' failures are swept above).
            if (k == 3 && variant == 0) continue;
            const int32_t pad = variant == 0 ? VXS_PAD_AUTO : 0;
            const bool shape = variant == 2;
            const bool backdrop = variant == 1;
            // Does the size query and the render as one unit and returns the first status that is
            // not 0. The clean run, the failing runs and the final run all use it, so their
            // allocation counts can be compared.
            auto run = [&](std::vector<uint8_t>& dest, int32_t& w, int32_t& h) {
                // Each run measures the pad again (the style keeps what it measured).
                styles[k]->pads.Clear();
                char msg[256];
                // With a backdrop, Dest has the backdrop's size, a fixed 40 by 30, so no size
                // query is needed. The layer is placed at 3, 4 and its far edges stay inside: 3 +
                // 33 = 36 and 4 + 21 = 25.
                if (backdrop) {
                    w = 40;
                    h = 30;
                    dest.assign(40 * 30 * 4, 0x55);
                    return VXS_Render(styles[k].get(), l.pixels.data(), l.width, l.height, l.stride, nullptr, pad, dest.data(),
                                      40, 30, 160, dest.data(), 160, 3, 4, msg, 256);
                }
                int32_t ox, oy;
                if (VXS_Status s = VXS_GetPaddedSize(styles[k].get(), l.width, l.height, pad, &w, &h, &ox, &oy)) return s;
                dest.assign(static_cast<std::size_t>(w) * h * 4, 0x55);
                return VXS_Render(styles[k].get(), l.pixels.data(), l.width, l.height, l.stride, shape ? l.shape.data() : nullptr,
                                  pad, dest.data(), w, h, 4 * w, nullptr, 0, 0, 0, msg, 256);
            };
            std::vector<uint8_t> want;
            int32_t w = 0, h = 0;
            // Both counters start from zero right before the clean run, so the attempts read after
            // it belong to that run alone. Its bytes are also the reference for the last
            // comparison.
            core::ResetAllocationCounters();
            own::ResetAllocationCounters();
            ASSERT_EQ(run(want, w, h), 0);
            const int coreNeeded = core::AllocationAttempts(), ownNeeded = own::AllocationAttempts();
            for (int seam = 0; seam < 2; ++seam) {
                const int needed = seam == 0 ? coreNeeded : ownNeeded;
                // Every point; beyond 300 (the automatic pad's probes) the
                // first 100 and then an even sample of 200 more.
                const int step = needed > 300 ? (needed - 100) / 200 + 1 : 1;
                // With 1000 allocations the step is 900 / 200 + 1 = 5, so the failing points are 1
                // to 101, then 106, 111 and on to 996. If a seam made no allocation in this
                // variant, the loop does not run.
                for (int fail = 1; fail <= needed; fail += fail <= 100 ? 1 : step) {
                    // Reset before arming, so that fail counts from the start of this run and the
                    // point armed in the round before does not carry over.
                    core::ResetAllocationCounters();
                    own::ResetAllocationCounters();
                    (seam == 0 ? core::FailAllocationAt : own::FailAllocationAt)(fail);
                    std::vector<uint8_t> dest;
                    // The size query may fail too (the probe); then so does the render.
                    int32_t ww = 0, hh = 0;
                    EXPECT_EQ(run(dest, ww, hh), 2) << (seam ? "style" : "core") << " allocation " << fail << " of " << needed
                                                     << " variant " << variant;
                    // Both seams are checked whichever one failed, because a failure in one must
                    // also release the blocks taken through the other.
                    EXPECT_EQ(core::LiveBlocks(), 0);
                    EXPECT_EQ(own::LiveBlocks(), 0);
                }
            }
            // The same style object has now been through all the failures. Equal bytes here show
            // that none of them left something half-built in it that a later render would use.
            core::ResetAllocationCounters();
            own::ResetAllocationCounters();
            std::vector<uint8_t> again;
            ASSERT_EQ(run(again, w, h), 0);
            EXPECT_EQ(again, want);
        }
    }
}

// Walks the presets by index until VXS_PresetName gives null, so a new preset is covered without a
// change here.
TEST(StyleRender, PresetsRender) {
    const Layer l = MakeLayer(64, 40, 9);
    for (int32_t i = 0; VXS_PresetName(i); ++i) {
        VXS_Style* s = nullptr;
        char msg[256];
        ASSERT_EQ(VXS_LoadPreset(VXS_PresetName(i), &s, msg, 256), 0);
        // Takes ownership at once, so the style is freed on every way out of the loop body. The
        // raw s stays usable as long as owned lives.
        StylePtr owned(s);
        const Result r = Render(s, l, false, VXS_PAD_AUTO);
        EXPECT_EQ(r.status, 0) << VXS_PresetName(i) << ": " << r.message;
        // Guards against a preset that succeeds but draws nothing. An empty result fails as well,
        // since it equals the empty vector built beside it.
        EXPECT_NE(r.pixels, std::vector<uint8_t>(r.pixels.size(), 0)) << VXS_PresetName(i);
    }
}

// Runs Body(t) on Count threads (the Windows toolchain has no std::thread).
void RunThreads(int Count, const std::function<void(int)>& Body) {
    struct Arg {
        const std::function<void(int)>* body;
        int index;
    };
    // Sized once before any thread starts. The threads hold pointers to these elements, and a
    // vector that grew would move them.
    std::vector<Arg> args(static_cast<std::size_t>(Count));
    for (int t = 0; t < Count; ++t) args[static_cast<std::size_t>(t)] = {&Body, t};
#if defined(_WIN32)
    // CreateThread takes a plain function with the WINAPI calling convention and one pointer, so
    // the body and the index travel through an Arg.
    struct Start {
        static DWORD WINAPI Run(LPVOID p) {
            const Arg* a = static_cast<const Arg*>(p);
            (*a->body)(a->index);
            return 0;
        }
    };
    std::vector<HANDLE> handles;
    for (Arg& a : args) handles.push_back(CreateThread(nullptr, 0, &Start::Run, &a, 0, nullptr));
    // TRUE waits for all handles. Windows accepts at most 64 in one call, which limits Count. The
    // wait also keeps args and Body alive until the last thread is done with them.
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    for (HANDLE h : handles) CloseHandle(h);
#else
    std::vector<std::thread> threads;
    // The capture refers to the vector's element, not to a copy made by the loop, so it stays
    // valid until the joins below.
    for (Arg& a : args) threads.emplace_back([&a] { (*a.body)(a.index); });
    for (std::thread& th : threads) th.join();
#endif
}

// Renders each thread's layer alone first, then lets sixteen threads repeat those renders at once
// with one shared style. Any state the style changes while rendering must not alter the bytes.
TEST(StyleThreads, SixteenThreadsRenderWithOneStyle) {
    // gold: the library's effects; metal and neon: the painted ones (a
    // gradient fill of stops, a gradient stroke, both glows).
    for (const char* preset : {"gold", "metal", "neon"}) {
        SCOPED_TRACE(preset);
        VXS_Style* s = nullptr;
        char msg[256];
        ASSERT_EQ(VXS_LoadPreset(preset, &s, msg, 256), 0);
        StylePtr style(s);
        std::vector<Layer> layers;
        std::vector<Result> alone;
        for (int t = 0; t < 16; ++t) {
            // Widths from 40 to 55 give each thread its own size, so the threads also measure
            // different pads on the shared style. Even threads use the shape mask, and the
            // threaded call below must choose in the same way.
            layers.push_back(MakeLayer(40 + t, 30, 500u + t));
            alone.push_back(Render(s, layers.back(), t % 2 == 0, VXS_PAD_AUTO));
            ASSERT_EQ(alone.back().status, 0);
        }
        // One counter per thread, each written by its own thread, so no lock is needed. The
        // threads only count; the checks are made on the main thread after they have ended.
        std::vector<int> same(16, 0);
        RunThreads(16, [&](int t) {
            for (int k = 0; k < 4; ++k) {
                const Layer& l = layers[static_cast<std::size_t>(t)];
                Result r;
                int32_t ox, oy;
                // Leaving early keeps this thread's counter below 4, so a failed size query is
                // still reported by the check at the end.
                if (VXS_GetPaddedSize(s, l.width, l.height, VXS_PAD_AUTO, &r.width, &r.height, &ox, &oy)) return;
                r.pixels.assign(static_cast<std::size_t>(r.width) * r.height * 4, 0);
                char m[256];
                const VXS_Status st = VXS_Render(s, l.pixels.data(), l.width, l.height, l.stride, t % 2 == 0 ? l.shape.data() : nullptr,
                                                 VXS_PAD_AUTO, r.pixels.data(), r.width, r.height, 4 * r.width, nullptr, 0, 0, 0, m, 256);
                int32_t n = 0;
                std::string text(8192, '\0');
                // Its result is not examined. The call is there so that the style is also written
                // out as text while other threads render with it.
                VXS_WriteStyle(s, text.data(), 8192, &n);
                if (st == 0 && r.pixels == alone[static_cast<std::size_t>(t)].pixels) ++same[static_cast<std::size_t>(t)];
            }
        });
        for (int t = 0; t < 16; ++t) EXPECT_EQ(same[static_cast<std::size_t>(t)], 4) << "thread " << t;
    }
}

// Many threads measuring one style at once, each size new to it and more
// sizes than it keeps: every pad is the one measured alone.
TEST(StyleThreads, SixteenThreadsMeasureWithOneStyle) {
    StylePtr style = Build({{"drop-shadow", {{"distance", "7"}, {"size", "6"}}}, {"stroke", {{"size", "2"}}}});
    // All 64 sizes differ. Widths can meet, but then the heights do not: t = 0, k = 3 gives 23 by
    // 21 and t = 1, k = 0 gives 23 by 16.
    auto sizeOf = [](int t, int k) { return std::pair<int32_t, int32_t>{20 + 3 * t + k, 15 + 2 * k + t % 3}; };
    std::vector<std::vector<int32_t>> want(64);
    {
        // The expected values come from a separate style with the same effects, so the shared one
        // has measured nothing when the threads start.
        StylePtr other = Build({{"drop-shadow", {{"distance", "7"}, {"size", "6"}}}, {"stroke", {{"size", "2"}}}});
        for (int t = 0; t < 16; ++t)
            for (int k = 0; k < 4; ++k) {
                const auto [w, h] = sizeOf(t, k);
                std::vector<int32_t>& v = want[static_cast<std::size_t>(4 * t + k)];
                v.assign(4, 0);
                ASSERT_EQ(VXS_GetPaddedSize(other.get(), w, h, VXS_PAD_AUTO, &v[0], &v[1], &v[2], &v[3]), 0);
                // Forgets the size just measured, so each expected value is worked out afresh and
                // not taken from what the style keeps.
                other->pads.Clear();
            }
    }
    std::vector<int> same(16, 0);
    RunThreads(16, [&](int t) {
        // The second round asks for the same sizes again, which by then may be kept or may have
        // been pushed out by other threads. Both ways must give the same answer, hence 8 matches
        // per thread.
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < 4; ++k) {
                const auto [w, h] = sizeOf(t, k);
                std::vector<int32_t> v(4);
                if (VXS_GetPaddedSize(style.get(), w, h, VXS_PAD_AUTO, &v[0], &v[1], &v[2], &v[3]) == 0 &&
                    v == want[static_cast<std::size_t>(4 * t + k)])
                    ++same[static_cast<std::size_t>(t)];
            }
    });
    for (int t = 0; t < 16; ++t) EXPECT_EQ(same[static_cast<std::size_t>(t)], 8) << "thread " << t;
}

// Checks the status of calls with null or bad arguments: a missing required pointer gives 3, while
// a bad length, index or buffer size gives 1.
TEST(StyleRender, NullArgumentsOfTheOtherFunctions) {
    VXS_Style* s = nullptr;
    char msg[64];
    EXPECT_EQ(VXS_ParseStyle(nullptr, 0, &s, msg, 64), 3);
    EXPECT_EQ(VXS_ParseStyle("{}", 2, nullptr, msg, 64), 3);
    EXPECT_EQ(VXS_ParseStyle("{}", -2, &s, msg, 64), 1);
    EXPECT_EQ(VXS_NewStyle(nullptr), 3);
    EXPECT_EQ(VXS_AddEffect(nullptr, "stroke", nullptr, msg, 64), 3);
    EXPECT_EQ(VXS_LoadPreset(nullptr, &s, msg, 64), 3);
    int32_t n;
    EXPECT_EQ(VXS_WriteStyle(nullptr, nullptr, 0, &n), 3);
    EXPECT_EQ(VXS_CountEffects(nullptr, &n), 3);
    ASSERT_EQ(VXS_NewStyle(&s), 0);
    EXPECT_EQ(VXS_WriteStyle(s, nullptr, 5, &n), 3);
    // Five bytes are too few even for a style without effects. The call is refused, yet n still
    // receives the size, which is how a caller learns how much to allocate.
    EXPECT_EQ(VXS_WriteStyle(s, msg, 5, &n), 1);
    EXPECT_GT(n, 5);
    // Index 0 is out of range because the style has no effects yet. The count of 0 below also
    // shows that the refused calls added none.
    EXPECT_EQ(VXS_SetOption(s, 0, "size", "3", msg, 64), 1);
    EXPECT_EQ(VXS_SetOption(s, -1, nullptr, "3", msg, 64), 3);
    EXPECT_EQ(VXS_CountEffects(s, &n), 0);
    EXPECT_EQ(n, 0);
    VXS_FreeStyle(s);
    VXS_FreeStyle(nullptr);
    // A message buffer of one byte gets an empty text; none at all is fine.
    EXPECT_EQ(VXS_ParseStyle("[", 1, &s, msg, 1), VXS_STATUS_BAD_DOCUMENT);
    // The one byte has to hold the terminator, so the text is cut to nothing and does not run past
    // the size given.
    EXPECT_EQ(msg[0], 0);
    EXPECT_EQ(VXS_ParseStyle("[", 1, &s, nullptr, 0), VXS_STATUS_BAD_DOCUMENT);
}

}  // namespace
}  // namespace tessary::style::test
