// The compositors' streamed rows (Dest written past the caches) in every form
// on small images: with the threshold lowered, each form that streams gives
// the bytes of the plain statement, which never streams. Widths leave tails of
// every length, rows are 16-byte aligned as streaming wants, and the inputs
// hold the runs each compositor takes apart (uncovered, fully covered over
// transparent or opaque pixels, uniform strengths, flat heights).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "composite/behind.h"
#include "composite/bevel_composite.h"
#include "composite/fill_image.h"
#include "composite/solid_color.h"
#include "simd.h"
#include "tessary.h"
#include "test_support.h"

using namespace tessary;

namespace {

using Bytes = std::vector<uint8_t>;

struct Scene {
    int w, h, stride;
    Bytes src, fill, mask, highlight, shadow, heights;
};

// Runs of 0, of 255 and random levels, their lengths uneven.
Bytes Runs(std::size_t n, uint32_t Seed, int Period) {
    Bytes v = test::RandomBytes(n, Seed);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t kind = (i + i / 7) / static_cast<std::size_t>(Period) % 4;
        if (kind < 2) v[i] = kind == 0 ? 0 : 255;
    }
    return v;
}

Scene MakeScene(int W, int H, uint32_t Seed) {
    Scene s{W, H, (4 * W + 15) / 16 * 16, {}, {}, {}, {}, {}, {}};
    const std::size_t pixels = static_cast<std::size_t>(W) * H, bytes = static_cast<std::size_t>(s.stride) * H;
    s.src = test::RandomBytes(bytes, Seed);
    s.fill = test::RandomBytes(bytes, Seed + 1);
    const Bytes alpha = Runs(pixels, Seed + 2, 11), fillAlpha = Runs(pixels, Seed + 3, 13);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t p = static_cast<std::size_t>(y) * s.stride + 4 * x, i = static_cast<std::size_t>(y) * W + x;
            s.src[p + 3] = alpha[i];
            s.fill[p + 3] = fillAlpha[i];
        }
    s.mask = Runs(pixels, Seed + 4, 9);
    s.highlight = Runs(pixels, Seed + 5, 17);
    s.shadow = Runs(pixels, Seed + 6, 19);
    // Whole rows of one strength, as a bevel's broad top has.
    for (int x = 0; x < W; ++x) s.highlight[static_cast<std::size_t>(H / 2) * W + x] = 40;
    s.heights = Runs(static_cast<std::size_t>(W + 2) * (H + 2), Seed + 7, 21);
    // The first half of the last row fully covered over opaque pixels of
    // the image and of the fill.
    for (int x = 0; x < W / 2; ++x) {
        const std::size_t i = static_cast<std::size_t>(H - 1) * W + x, p = static_cast<std::size_t>(H - 1) * s.stride + 4 * x;
        s.mask[i] = 255;
        s.src[p + 3] = s.fill[p + 3] = 255;
    }
    return s;
}

using Compositor = std::function<VX_Status(const Scene&, uint8_t* Dest)>;

struct Case {
    const char* name;
    Compositor run;
};

const Case kCases[] = {
    {"colour fill",
     [](const Scene& s, uint8_t* d) { return FillColor(RunGroupForm(), s.src.data(), d, s.mask.data(), s.w, s.h, s.stride, 0, 100, 30, 140, 250); }},
    {"colour fill, multiply",
     [](const Scene& s, uint8_t* d) { return FillColor(RunGroupForm(), s.src.data(), d, s.mask.data(), s.w, s.h, s.stride, 3, 70, 30, 140, 250); }},
    {"masked colour inside",
     [](const Scene& s, uint8_t* d) {
         return CompositeMaskedColor(RunGroupForm(), s.src.data(), d, s.mask.data(), s.highlight.data(), s.w, s.h, s.stride, 8, 90, 200,
                                     10, 60, 1);
     }},
    {"masked colour outside",
     [](const Scene& s, uint8_t* d) {
         return CompositeMaskedColor(RunGroupForm(), s.src.data(), d, s.mask.data(), s.highlight.data(), s.w, s.h, s.stride, 0, 100, 200,
                                     10, 60, 0);
     }},
    {"behind",
     [](const Scene& s, uint8_t* d) { return CompositeBehind(s.src.data(), d, s.mask.data(), s.w, s.h, s.stride, 73, 40, 90, 250); }},
    {"fill image",
     [](const Scene& s, uint8_t* d) {
         return FillImageComposite(s.src.data(), s.fill.data(), d, s.mask.data(), s.w, s.h, s.stride, 0, 100);
     }},
    {"fill image, screen",
     [](const Scene& s, uint8_t* d) {
         return FillImageComposite(s.src.data(), s.fill.data(), d, s.mask.data(), s.w, s.h, s.stride, 8, 60);
     }},
    {"bevel",
     [](const Scene& s, uint8_t* d) {
         return CompositeBevel(s.src.data(), d, s.highlight.data(), s.shadow.data(), s.heights.data(), s.mask.data(), s.w,
                               s.h, s.stride, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0, 64);
     }},
    // The whole bevel: its planes lie in Dest's rows, read in place.
    {"bevel and emboss",
     [](const Scene& s, uint8_t* d) {
         return VX_BevelAndEmboss(s.src.data(), d, s.mask.data(), s.w, s.h, s.stride, 6, 2, 120.0f, 30.0f, 100, 8, 75,
                                  255, 255, 255, 3, 75, 0, 0, 0);
     }},
};

struct Setting {
    explicit Setting(GroupForm Cap, unsigned long long StreamBytes) {
        tessary::testing::CapGroupForm(Cap);
        tessary::testing::SetStreamThreshold(StreamBytes);
    }
    ~Setting() {
        tessary::testing::CapGroupForm(GroupForm::Avx2);
        tessary::testing::ResetStreamThreshold();
    }
};

// The bytes of one call into a 16-byte aligned Dest apart from Src.
Bytes Composite(const Case& C, const Scene& S, GroupForm Form, unsigned long long StreamBytes) {
    const Setting setting(Form, StreamBytes);
    Bytes storage(S.src.size() + 16, 0xA5);
    uint8_t* dest = storage.data() + (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16;
    EXPECT_EQ(C.run(S, dest), VX_STATUS_OK) << C.name;
    return Bytes(dest, dest + S.src.size());
}

TEST(StreamedRows, EveryFormGivesThePlainBytesOnSmallImages) {
    uint32_t seed = 300;
    for (int w : {4, 7, 13, 37, 64, 130, 301})  // rows 16-byte aligned and still 4 bytes a pixel
        for (int h : {1, 6}) {
            const Scene scene = MakeScene(w, h, seed += 10);
            for (const Case& c : kCases) {
                const Bytes plain = Composite(c, scene, GroupForm::Scalar, 0);
                for (const GroupForm form : {GroupForm::Sse2, GroupForm::Avx2}) {
                    if (!ProcessorRuns(form)) continue;
                    ASSERT_EQ(Composite(c, scene, form, 0), plain)
                        << c.name << ", form " << static_cast<int>(form) << ", " << w << "x" << h;
                }
            }
        }
}

}  // namespace
