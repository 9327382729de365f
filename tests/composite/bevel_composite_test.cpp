#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "alloc.h"
#include "composite/bevel_composite.h"
#include "composite/blend_modes.h"
#include "simd.h"
#include "sse2.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

using Bytes = std::vector<uint8_t>;

// One layer's settings as the caller gives them.
struct LayerArgs {
    int mode, opacity, ce[3];
};

// Planes for a Width x Height image; heights has the frame of one sample.
struct Planes {
    int w, h;
    Bytes highlight, shadow, heights, alpha;
    Planes(int W, int H)
        : w(W), h(H), highlight(W * H), shadow(W * H), heights((W + 2) * (H + 2)), alpha(W * H) {}
    uint8_t& Height(int x, int y) { return heights[(y + 1) * (w + 2) + x + 1]; }
};

VX_Status Paint(const uint8_t* src, uint8_t* dest, const Planes& p, int stride, const LayerArgs& hl,
              const LayerArgs& sh, int depth) {
    return CompositeBevel(src, dest, p.highlight.data(), p.shadow.data(), p.heights.data(), p.alpha.data(), p.w, p.h,
                          stride, hl.mode, hl.opacity, hl.ce[0], hl.ce[1], hl.ce[2], sh.mode, sh.opacity, sh.ce[0],
                          sh.ce[1], sh.ce[2], depth);
}

// A plain model of the compositor, pixel by pixel from its behaviour: the
// shadow layer, then the highlight on the levels it left; pixels of the first
// 4 x floor(Width / 4) of a row are grouped (direct blend form, ties of modes
// 6 and 11 to the image, the single-precision quotient rounded half to even),
// the rest alone (table rows, ties to the colour, the quotient truncated).
// Selection by height: a pixel alone with h 0 or 255 is copied, a group only
// when all four are. Dissolve is left out (its table changes with the clock).
Bytes Model(const Bytes& src, const Planes& p, int stride, const LayerArgs& hl, const LayerArgs& sh, int depth) {
    struct Layer {
        const Bytes* plane;
        int mode, op, ce[3];
        Bytes table;
    } layers[2];
    const LayerArgs* args[2] = {&sh, &hl};
    for (int i = 0; i < 2; ++i) {
        Layer& L = layers[i];
        L.plane = i == 0 ? &p.shadow : &p.highlight;
        L.mode = args[i]->mode;
        const int pct = std::clamp(args[i]->opacity, 0, 100);
        L.op = static_cast<int>(pct * 2.55 + 0.49999991059303284);
        for (int c = 0; c < 3; ++c) L.ce[c] = std::clamp(args[i]->ce[c], 0, 255);
        L.table.resize(65536);
        BuildBlendTable(L.mode, L.table.data());
    }
    const int64_t d = std::max(depth, 0);
    auto flat = [&](int x, int y) { const int h = p.heights[(y + 1) * (p.w + 2) + x + 1]; return h == 0 || h == 255; };
    Bytes out = src;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int groupEnd = p.w / 4 * 4;
            const bool grouped = x < groupEnd;
            bool copied = flat(x, y);
            if (grouped) {
                const int g = x / 4 * 4;
                copied = flat(g, y) && flat(g + 1, y) && flat(g + 2, y) && flat(g + 3, y);
            }
            if (copied) continue;
            uint8_t* px = &out[y * stride + 4 * x];
            const int As = px[3];
            int C[3] = {px[0], px[1], px[2]};
            for (const Layer& L : layers) {
                const int v = (*L.plane)[y * p.w + x] * p.alpha[y * p.w + x];
                const int64_t k = std::min<int64_t>(255, v / 255 * d / 64);
                const int cov = static_cast<int>(k) * L.op;
                if (cov == 0) continue;  // also when As > 0: N / D is then C exactly
                int bl[3];
                if (L.mode == 6 || L.mode == 11) {
                    const int sImg = C[0] + 2 * C[1] + C[2], sEff = L.ce[0] + 2 * L.ce[1] + L.ce[2];
                    const bool effect = sImg == sEff ? !grouped : (L.mode == 6 ? sEff < sImg : sEff > sImg);
                    for (int c = 0; c < 3; ++c) bl[c] = effect ? L.ce[c] : C[c];
                } else {
                    const bool table = !grouped || L.mode == 13 || L.mode == 15 || L.mode == 17;
                    for (int c = 0; c < 3; ++c)
                        bl[c] = table ? L.table[L.ce[c] * 256 + C[c]] : BlendDirect(L.mode, L.ce[c], C[c]);
                }
                const int x2 = As * cov, P = (x2 + (x2 >> 8) + 1) >> 8, D = 255 * As + cov - P;
                for (int c = 0; c < 3; ++c) {
                    const int N = 255 * As * C[c] + cov * L.ce[c] - P * (C[c] + L.ce[c] - bl[c]);
                    C[c] = grouped ? static_cast<int>(std::nearbyint(static_cast<float>(N) / static_cast<float>(D)))
                                   : N / D;
                }
            }
            for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::clamp(C[c], 0, 255));
        }
    return out;
}

// Random planes favouring the values that decide: flat heights (alone and in
// whole groups), zero and full planes and masks, transparent and opaque pixels.
void RandomCase(int w, int h, uint32_t seed, Bytes& src, Planes& p) {
    src = test::RandomBytes(4 * w * h, seed);
    p = Planes(w, h);
    p.highlight = test::RandomBytes(w * h, seed + 1);
    p.shadow = test::RandomBytes(w * h, seed + 2);
    p.alpha = test::RandomBytes(w * h, seed + 3);
    p.heights = test::RandomBytes((w + 2) * (h + 2), seed + 4);
    const Bytes pick = test::RandomBytes(w * h, seed + 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x, r = pick[i], g = pick[y * w + x / 4 * 4];
            if (r % 5 == 0) src[4 * i + 3] = 0;
            if (r % 5 == 1) src[4 * i + 3] = 255;
            if (r % 7 == 0) p.alpha[i] = 255;
            if (r % 11 == 0) p.alpha[i] = 0;
            if (r % 13 < 2) (r & 1 ? p.highlight : p.shadow)[i] = r % 13 ? 0 : 255;
            if (g % 3 == 0 || r % 6 == 5) p.Height(x, y) = r & 8 ? 255 : 0;
        }
}

uint8_t* Px(Bytes& img, int x) { return &img[4 * x]; }

}  // namespace

// The compositor's worked pixels, each alone (Width 1) and in a group of four
// equal pixels (Width 4); h = 100 (on the slope), Alpha 255.
TEST(CompositeBevel, WorkedPixels) {
    struct Case {
        const char* what;
        uint8_t level[3], as;
        int highlight, shadow, depth;
        LayerArgs hl, sh;
        uint8_t alone[4], grouped[4];
    };
    const LayerArgs off{0, 100, {0, 0, 0}};
    const Case cases[] = {
        {"full black shadow", {90, 140, 230}, 255, 0, 255, 64, off, {0, 100, {0, 0, 0}}, {0, 0, 0, 255}, {0, 0, 0, 255}},
        // k = 128, cov = 32640, P = 32639, D = 65026: 99.49... truncated or rounded.
        {"half black shadow", {200, 200, 200}, 255, 0, 128, 64, off, {0, 100, {0, 0, 0}}, {99, 99, 99, 255},
         {100, 100, 100, 255}},
        // k = 200 from Depth 128, Op 191: screen of white.
        {"screen highlight", {100, 100, 100}, 255, 100, 0, 128, {8, 75, {255, 255, 255}}, off, {191, 191, 191, 255},
         {191, 191, 191, 255}},
        // Shadow to (50, 75, 100), then the soft light of white from its own
        // table at full coverage: 16 sqrt(level), where normal would give 255.
        {"soft light over normal", {100, 150, 200}, 255, 255, 255, 64, {13, 100, {255, 255, 255}},
         {0, 50, {0, 0, 0}}, {113, 138, 160, 255}, {113, 138, 160, 255}},
        // Depth 640 multiplies k = 255 by 10 and is limited back to 255.
        {"Depth 640", {100, 150, 200}, 255, 0, 255, 640, off, {0, 50, {0, 0, 0}}, {50, 75, 100, 255},
         {50, 75, 100, 255}},
        // A transparent pixel takes the colour unblended and stays transparent;
        // the highlight is laid over the shadow's colour.
        {"transparent, shadow", {9, 8, 7}, 0, 0, 40, 64, off, {3, 30, {10, 20, 30}}, {10, 20, 30, 0}, {10, 20, 30, 0}},
        {"transparent, both", {9, 8, 7}, 0, 40, 40, 64, {21, 30, {40, 50, 60}}, {3, 30, {10, 20, 30}},
         {40, 50, 60, 0}, {40, 50, 60, 0}},
        {"transparent, opacity 0", {9, 8, 7}, 0, 0, 255, 64, off, {0, 0, {10, 20, 30}}, {9, 8, 7, 0}, {9, 8, 7, 0}},
    };
    for (const Case& c : cases)
        for (int w : {1, 4}) {
            Planes p(w, 1);
            Bytes src(4 * w);
            for (int x = 0; x < w; ++x) {
                std::copy(c.level, c.level + 3, Px(src, x));
                Px(src, x)[3] = c.as;
                p.highlight[x] = static_cast<uint8_t>(c.highlight);
                p.shadow[x] = static_cast<uint8_t>(c.shadow);
                p.alpha[x] = 255;
                p.Height(x, 0) = 100;
            }
            Bytes dest(4 * w, 0xEE);
            ASSERT_EQ(Paint(src.data(), dest.data(), p, 4 * w, c.hl, c.sh, c.depth), VX_STATUS_OK) << c.what;
            const uint8_t* want = w == 1 ? c.alone : c.grouped;
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(Bytes(Px(dest, x), Px(dest, x) + 4), Bytes(want, want + 4)) << c.what << ", width " << w;
        }
}

TEST(CompositeBevel, StrengthIsLimitedAndDepthClamped) {
    EXPECT_EQ(BevelStrength(255, 255, 64), 255);
    EXPECT_EQ(BevelStrength(100, 255, 128), 200);
    EXPECT_EQ(BevelStrength(255, 255, 640), 255);
    EXPECT_EQ(BevelStrength(1, 255, INT32_MAX), 255);  // no wrap of k x Depth
    EXPECT_EQ(BevelStrength(255, 255, 0), 0);
    EXPECT_EQ(BevelStrength(128, 128, 64), 64);
    EXPECT_EQ(BevelStrength(3, 255, 32), 1);  // 3 x 32 / 64 truncated
}

// Depth 0 or negative, a mask of 0, both opacities 0, or every height flat:
// Dest is Src exactly, on random planes and images.
TEST(CompositeBevel, NothingPaintedLeavesSrc) {
    for (int w : {1, 3, 4, 7, 9, 21}) {
        const int h = 3;
        Bytes src;
        Planes base(w, h);
        RandomCase(w, h, 500 + w, src, base);
        struct Case { const char* what; int depth, hlOpacity, shOpacity; bool noMask, allFlat; };
        const Case cases[] = {{"Depth 0", 0, 100, 100, false, false},
                              {"Depth -64", -64, 100, 100, false, false},
                              {"Depth INT_MIN", INT32_MIN, 100, 100, false, false},
                              {"Alpha 0", 640, 100, 100, true, false},
                              {"opacities 0", 64, 0, -20, false, false},
                              {"flat heights", 640, 100, 100, false, true}};
        for (const Case& c : cases) {
            Planes p = base;
            if (c.noMask) std::fill(p.alpha.begin(), p.alpha.end(), 0);
            if (c.allFlat)
                for (size_t i = 0; i < p.heights.size(); ++i) p.heights[i] = i % 3 ? 255 : 0;
            Bytes dest(src.size(), 0x77);
            ASSERT_EQ(Paint(src.data(), dest.data(), p, 4 * w, {9, c.hlOpacity, {255, 255, 255}},
                          {4, c.shOpacity, {0, 0, 0}}, c.depth),
                      VX_STATUS_OK);
            EXPECT_EQ(dest, src) << c.what << ", width " << w;
        }
    }
}

// A group of four is copied only when all its heights are flat; otherwise
// its flat pixels are painted too. A pixel alone is copied whenever its
// height is flat.
TEST(CompositeBevel, FlatHeightsSelectCopiedPixels) {
    const int w = 11;  // two groups and three pixels alone
    Planes p(w, 1);
    const uint8_t heights[w] = {0, 255, 0, 255, 0, 100, 255, 0, 0, 100, 255};
    const bool painted[w] = {false, false, false, false, true, true, true, true, false, true, false};
    Bytes src(4 * w);
    for (int x = 0; x < w; ++x) {
        p.Height(x, 0) = heights[x];
        p.shadow[x] = p.alpha[x] = 255;
        Px(src, x)[0] = Px(src, x)[1] = Px(src, x)[2] = 200;
        Px(src, x)[3] = 255;
    }
    Bytes dest(src.size());
    ASSERT_EQ(Paint(src.data(), dest.data(), p, 4 * w, {0, 100, {255, 255, 255}}, {0, 50, {0, 0, 0}}, 64), 0);
    for (int x = 0; x < w; ++x) {
        const Bytes got(Px(dest, x), Px(dest, x) + 4);
        if (painted[x])
            EXPECT_EQ(got, (Bytes{100, 100, 100, 255})) << "pixel " << x;
        else
            EXPECT_EQ(got, (Bytes{200, 200, 200, 255})) << "pixel " << x;
    }
}

// Every pixel the compositor copies is left unwritten when Dest is Src: the
// image sits in read-only memory, so any write would fault.
TEST(CompositeBevel, InPlaceCopiesWriteNothing) {
    const int w = 13, h = 4;
    Bytes src;
    Planes p(w, h);
    RandomCase(w, h, 99, src, p);
    for (size_t i = 0; i < p.heights.size(); ++i) p.heights[i] = i % 2 ? 255 : 0;
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    uint8_t* image = static_cast<uint8_t*>(VirtualAlloc(nullptr, page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(image, nullptr);
    std::memcpy(image, src.data(), src.size());
    DWORD old;
    ASSERT_TRUE(VirtualProtect(image, page, PAGE_READONLY, &old));
#else
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    uint8_t* image = static_cast<uint8_t*>(map);
    std::memcpy(image, src.data(), src.size());
    ASSERT_EQ(mprotect(image, page, PROT_READ), 0);
#endif
    EXPECT_EQ(Paint(image, image, p, 4 * w, {10, 100, {255, 255, 255}}, {3, 100, {0, 0, 0}}, 640), VX_STATUS_OK);
    EXPECT_EQ(Bytes(image, image + src.size()), src);
#if defined(_WIN32)
    VirtualFree(image, 0, MEM_RELEASE);
#else
    munmap(map, page);
#endif
}

TEST(CompositeBevel, MatchesPixelModelOnRandomPlanes) {
    const int depths[] = {64, 128, 1, 640, INT32_MAX, 100, 30};
    uint32_t seed = 1;
    for (int hm = 0; hm < 23; ++hm) {
        if (hm == 1) continue;
        const int sm = hm * 7 % 23 == 1 ? 5 : hm * 7 % 23;
        for (int w : {1, 3, 4, 5, 8, 9, 14, 37}) {
            const int h = 2;
            Bytes src;
            Planes p(w, h);
            RandomCase(w, h, seed += 10, src, p);
            const int depth = depths[(hm + w) % 7];
            // Colour levels out of range are clamped.
            const LayerArgs hl{hm, 20 + 4 * hm, {255, hm * 11, w % 2 ? 300 : 90}};
            const LayerArgs sh{sm, 110 - 3 * hm, {w * 13 % 256, -4, 77}};
            GuardedBuffer s(src.size()), d(src.size());
            s.assign(src);
            ASSERT_EQ(CompositeBevel(s.data(), d.data(), p.highlight.data(), p.shadow.data(), p.heights.data(),
                                     p.alpha.data(), w, h, 4 * w, hl.mode, hl.opacity, hl.ce[0], hl.ce[1], hl.ce[2],
                                     sh.mode, sh.opacity, sh.ce[0], sh.ce[1], sh.ce[2], depth),
                      VX_STATUS_OK);
            ASSERT_EQ(d.copy(), Model(src, p, 4 * w, hl, sh, depth))
                << "highlight mode " << hm << " shadow mode " << sm << " width " << w << " depth " << depth;
        }
    }
}

TEST(CompositeBevel, InPlaceAndWiderStrideEqualSeparateBuffers) {
    const int w = 10, h = 5, stride = 4 * w + 3;
    Bytes packed;
    Planes p(w, h);
    RandomCase(w, h, 4242, packed, p);
    Bytes src(stride * h, 0xC3);
    for (int y = 0; y < h; ++y) std::copy_n(&packed[4 * w * y], 4 * w, &src[stride * y]);
    const LayerArgs hl{14, 80, {250, 240, 200}}, sh{6, 70, {20, 10, 60}};
    Bytes dest(src.size(), 0xC3), inPlace = src;
    ASSERT_EQ(Paint(src.data(), dest.data(), p, stride, hl, sh, 96), 0);
    ASSERT_EQ(Paint(inPlace.data(), inPlace.data(), p, stride, hl, sh, 96), 0);
    EXPECT_EQ(inPlace, dest);
    const Bytes model = Model(packed, p, 4 * w, hl, sh, 96);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(Bytes(&dest[stride * y], &dest[stride * y] + 4 * w), Bytes(&model[4 * w * y], &model[4 * w * (y + 1)]));
        EXPECT_EQ(Bytes(&dest[stride * y + 4 * w], &dest[stride * (y + 1)]), Bytes(3, 0xC3)) << "row end, row " << y;
    }
}

BevelSettings SettingsOf(const LayerArgs& hl, const LayerArgs& sh, int depth) {
    return {hl.mode, hl.opacity, hl.ce[0], hl.ce[1], hl.ce[2], sh.mode, sh.opacity, sh.ce[0], sh.ce[1], sh.ce[2], depth};
}

// The planes written into Dest's own rows (each plane row y inside the first
// 4 x Width bytes of Dest row y, the height row too), or kept apart with rows
// longer than Width, give the bytes of the packed planes, in every form.
TEST(BevelCompositor, PlanesWithTheirOwnStridesAndInsideDestRows) {
    uint32_t seed = 90;
    for (int w = 1; w <= 13; ++w) {
        const int h = 3, stride = 5 * w - 1;  // row ends of Width - 1 bytes
        Bytes src;
        Planes p(w, h);
        RandomCase(w, h, seed += 7, src, p);
        const LayerArgs hl{(w * 3) % 23 == 1 ? 2 : (w * 3) % 23, 70, {250, 200 - w, 40}};
        const LayerArgs sh{(w * 5 + 6) % 23 == 1 ? 0 : (w * 5 + 6) % 23, 85, {10, 60, 3 * w}};
        const int depth = w % 3 == 0 ? 640 : 64 + 10 * w;
        Bytes padded(stride * h, 0xE1);
        for (int y = 0; y < h; ++y) std::copy_n(&src[4 * w * y], 4 * w, &padded[stride * y]);
        Bytes expected(padded.size(), 0xE1);
        ASSERT_EQ(Paint(padded.data(), expected.data(), p, stride, hl, sh, depth), 0);

        // The three planes at three of the four quarters of each Dest row
        // (rotating with the width); the row before Dest holds the height
        // plane's first row, which is not read.
        const int quarter[3] = {(w + 1) % 4, (w + 2) % 4, (w + 3) % 4};
        const int hq = quarter[2] == 0 ? quarter[0] : quarter[2], hlq = quarter[2] == 0 ? quarter[2] : quarter[0];
        for (GroupForm form : kGroupForms) {
            if (!ProcessorRuns(form)) continue;
            Bytes buffer(stride * (h + 1), 0xE1);  // row ends as in the expected image
            uint8_t* dest = buffer.data() + stride;
            for (int y = 0; y < h; ++y) {
                std::copy_n(&p.highlight[w * y], w, dest + stride * y + w * hlq);
                std::copy_n(&p.shadow[w * y], w, dest + stride * y + w * quarter[1]);
                std::copy_n(&p.heights[(w + 2) * (y + 1) + 1], w, dest + stride * y + w * hq);
            }
            const BevelPlanes inside{dest + w * hlq, dest + w * quarter[1], buffer.data() + w * hq - 1,
                                     static_cast<std::size_t>(stride), static_cast<std::size_t>(stride),
                                     static_cast<std::size_t>(stride)};
            BevelCompositor compositor;
            ASSERT_EQ(compositor.Prepare(padded.data(), dest, inside, p.alpha.data(), w, h, stride,
                                         SettingsOf(hl, sh, depth)),
                      0);
            compositor.Run(form);
            EXPECT_EQ(Bytes(dest, dest + stride * h), expected)
                << "planes inside Dest, width " << w << " form " << static_cast<int>(form);

            // Apart, rows of Width + 5 (+ 7 for the framed heights) with
            // junk after each, and Dest = Src.
            const int ps = w + 5, hs = w + 7;
            Bytes hlPlane(ps * h, 0xA0), shPlane(ps * h, 0xB0), hPlane(hs * (h + 2), 0xC0);
            for (int y = 0; y < h; ++y) {
                std::copy_n(&p.highlight[w * y], w, &hlPlane[ps * y]);
                std::copy_n(&p.shadow[w * y], w, &shPlane[ps * y]);
                std::copy_n(&p.heights[(w + 2) * (y + 1) + 1], w, &hPlane[hs * (y + 1) + 1]);
            }
            const BevelPlanes apart{hlPlane.data(), shPlane.data(), hPlane.data(), static_cast<std::size_t>(ps),
                                    static_cast<std::size_t>(ps), static_cast<std::size_t>(hs)};
            Bytes inPlace = padded;
            ASSERT_EQ(compositor.Prepare(inPlace.data(), inPlace.data(), apart, p.alpha.data(), w, h, stride,
                                         SettingsOf(hl, sh, depth)),
                      0);
            compositor.Run(form);
            EXPECT_EQ(inPlace, expected) << "planes apart, in place, width " << w << " form " << static_cast<int>(form);
        }
    }
}

// Bands of rows painted in any order give the bytes of the whole call, with
// the planes in Dest's rows.
TEST(BevelCompositor, BandsInAnyOrderEqualTheWholeCall) {
    const int w = 23, h = 17, stride = 4 * w;
    Bytes src;
    Planes p(w, h);
    RandomCase(w, h, 77, src, p);
    const BevelSettings settings = SettingsOf({13, 80, {250, 240, 200}}, {9, 70, {20, 10, 60}}, 100);
    Bytes whole(src.size()), banded(src.size());
    for (Bytes* dest : {&whole, &banded})
        for (int y = 0; y < h; ++y) {
            std::copy_n(&p.highlight[w * y], w, dest->data() + stride * y + w);
            std::copy_n(&p.shadow[w * y], w, dest->data() + stride * y + 3 * w);
        }
    const auto planesIn = [&](Bytes& dest) {
        return BevelPlanes{dest.data() + w, dest.data() + 3 * w, p.heights.data(), static_cast<std::size_t>(stride),
                           static_cast<std::size_t>(stride), static_cast<std::size_t>(w + 2)};
    };
    BevelCompositor compositor;
    ASSERT_EQ(compositor.Prepare(src.data(), whole.data(), planesIn(whole), p.alpha.data(), w, h, stride, settings), 0);
    compositor.Run();
    ASSERT_EQ(compositor.Prepare(src.data(), banded.data(), planesIn(banded), p.alpha.data(), w, h, stride, settings), 0);
    const int bands[][2] = {{12, 5}, {0, 1}, {5, 7}, {1, 4}};  // first row, rows
    for (const auto& band : bands) compositor.RunRows(RunGroupForm(), band[0], band[1]);
    EXPECT_EQ(banded, whole);
}

// Planes inside Dest: the row buffer is one more allocation, and a failed one
// leaves Dest (planes and all) as it was.
TEST(BevelCompositor, FailedAllocationsWithPlanesInsideDest) {
    const int w = 9, h = 4, stride = 4 * w;
    Bytes src;
    Planes p(w, h);
    RandomCase(w, h, 31, src, p);
    Bytes dest(stride * h);
    const auto fillDest = [&] {
        std::fill(dest.begin(), dest.end(), 0x44);
        for (int y = 0; y < h; ++y) {
            std::copy_n(&p.highlight[w * y], w, &dest[stride * y]);
            std::copy_n(&p.shadow[w * y], w, &dest[stride * y + 2 * w]);
        }
    };
    const BevelPlanes planes{dest.data(), dest.data() + 2 * w, p.heights.data(), static_cast<std::size_t>(stride),
                             static_cast<std::size_t>(stride), static_cast<std::size_t>(w + 2)};
    const int allocations = test::SweepAllocationFailures(
        [&] {
            fillDest();
            BevelCompositor compositor;
            const VX_Status s = compositor.Prepare(src.data(), dest.data(), planes, p.alpha.data(), w, h, stride,
                                                   SettingsOf({0, 60, {1, 2, 3}}, {14, 70, {4, 5, 6}}, 64));
            if (s == 0) compositor.Run();
            return s;
        },
        [&] {
            const Bytes before = dest;
            fillDest();
            EXPECT_EQ(before, dest);
        });
    EXPECT_EQ(allocations, 7);  // six colour rows and the row buffers
}

TEST(CompositeBevel, StatusesInOrderLeaveDestUntouched) {
    Planes p(5, 1);
    const uint8_t src[20] = {};
    struct Case { const char* what; bool s, d; int w, h, stride, hlMode, shMode, status; };
    const Case cases[] = {
        {"null Src before sizes", false, true, 0, 0, 0, 0, 0, 3},
        {"null Dest", true, false, 5, 1, 20, 0, 0, 3},
        {"width 0", true, true, 0, 1, 20, 0, 0, 1},
        {"height -1", true, true, 5, -1, 20, 0, 0, 1},
        {"stride 19", true, true, 5, 1, 19, 0, 0, 1},
        {"stride 25", true, true, 5, 1, 25, 0, 0, 1},
        {"highlight mode 23", true, true, 5, 1, 20, 23, 0, 1},
        {"shadow mode -1", true, true, 5, 1, 20, 0, -1, 1},
        {"bad geometry before mode", true, true, 5, 1, 25, 99, 99, 1},
    };
    for (const Case& c : cases) {
        Bytes dest(20, 0x5A);
        tessary::testing::ResetAllocationCounters();
        EXPECT_EQ(CompositeBevel(c.s ? src : nullptr, c.d ? dest.data() : nullptr, p.highlight.data(), p.shadow.data(),
                                 p.heights.data(), p.alpha.data(), c.w, c.h, c.stride, c.hlMode, 100, 1, 2, 3,
                                 c.shMode, 100, 4, 5, 6, 64),
                  c.status)
            << c.what;
        EXPECT_EQ(tessary::testing::AllocationAttempts(), 0) << c.what;
        EXPECT_EQ(dest, Bytes(20, 0x5A)) << c.what;
    }
    Bytes dest(20);
    EXPECT_EQ(CompositeBevel(src, dest.data(), p.highlight.data(), p.shadow.data(), p.heights.data(), p.alpha.data(),
                             5, 1, 23, 22, 100, 1, 2, 3, 0, 100, 4, 5, 6, 64),
              VX_STATUS_OK)
        << "stride 23 with width 5";
}

TEST(CompositeBevel, FailedAllocationsAreFreedAndDestUntouched) {
    const int w = 6, h = 3;
    Bytes src;
    Planes p(w, h);
    RandomCase(w, h, 8, src, p);
    Bytes dest(src.size(), 0x33);
    const int allocations = test::SweepAllocationFailures(
        [&] {
            std::fill(dest.begin(), dest.end(), 0x33);
            return Paint(src.data(), dest.data(), p, 4 * w, {13, 60, {1, 2, 3}}, {2, 70, {4, 5, 6}}, 64);
        },
        [&] { EXPECT_EQ(dest, Bytes(src.size(), 0x33)); });
    EXPECT_EQ(allocations, 6);  // six colour rows
}

// The vector rows (SSE2, and AVX2 where the processor runs it) against the
// plain statement of the grouped arithmetic, written to another buffer (also
// past the caches) and in place, over rows of every length modulo 32 pixels
// and rows long enough to span several stretches of prepared strengths.
TEST(BevelGroups, VectorRowsMatchScalarRows) {
    Bytes table[2] = {Bytes(kBlendTableSize), Bytes(kBlendTableSize)};
    uint32_t seed = 7;
    const int depths[] = {64, 0, 1, 100, 640, 16320, INT32_MAX};
    const int lengths[] = {4, 8, 12, 16, 20, 24, 28, 32, 44, 64, 1036, 2060, 1084};
    for (int mode = 0; mode < 23; ++mode) {
        for (int n : lengths) {
            const int modes[2] = {(mode * 5 + n) % 23, mode};
            Bytes src;
            Planes p(n, 1);
            RandomCase(n, 1, seed += 6, src, p);
            if (n > 1000) {
                // Stretches of one strength over opaque pixels, as on a flat
                // top, one of them broken by a transparent pixel; a stretch
                // of flat heights.
                for (int x = 100; x < 900; ++x) {
                    p.alpha[x] = 255;
                    p.highlight[x] = x < 500 ? 9 : 255;
                    p.shadow[x] = x < 300 ? 200 : 1;
                    p.Height(x, 0) = 251;
                    src[4 * x + 3] = x == 650 + n % 8 ? 0 : 255;
                }
                for (int x = 920; x < 1000 + n % 32; ++x) p.Height(x, 0) = 0;
            }
            BevelLayers layers{};
            layers.Depth = depths[(mode + n) % 7];
            for (int i = 0; i < 2; ++i) {
                SolidColorPass& pass = i == 0 ? layers.Shadow : layers.Highlight;
                BuildBlendTable(modes[i], table[i].data());
                pass.Mode = modes[i];
                pass.Op = (n == 20 && i == 0) ? 0 : (n % 3 == 0 ? 255 : 37 + 50 * i + mode);
                for (int c = 0; c < 3; ++c) {
                    pass.Ce[c] = (mode * 31 + c * 97 + i * 50 + n) % 256;
                    pass.Row[c] = table[i].data() + pass.Ce[c] * 256;
                }
                if (mode % 2) PrepareOpaqueLevels(pass);
            }
            const BevelRow row{p.highlight.data(), p.shadow.data(), p.heights.data() + (n + 2) + 1, p.alpha.data()};
            Bytes sca(src.size(), 0x5A), inPlaceScalar = src;
            BevelLevelCache unused;
            BevelGroups(GroupForm::Scalar, layers, unused, src.data(), sca.data(), row, n);
            BevelGroups(GroupForm::Scalar, layers, unused, inPlaceScalar.data(), inPlaceScalar.data(), row, n);
            ASSERT_EQ(inPlaceScalar, sca) << "scalar in place, mode " << mode << " pixels " << n;
            for (GroupForm form : {GroupForm::Sse2, GroupForm::Avx2}) {
                if (!ProcessorRuns(form)) continue;
                for (bool stream : {false, true}) {
                    layers.StreamDest = stream;
                    Bytes vec(src.size() + 16, 0xA5), inPlace = src;
                    uint8_t* dest = vec.data() + (16 - reinterpret_cast<std::uintptr_t>(vec.data()) % 16) % 16;
                    BevelLevelCache cache;
                    BevelGroups(form, layers, cache, src.data(), dest, row, n);
#if TESSARY_HAVE_SSE2
                    if (stream) _mm_sfence();
#endif
                    layers.StreamDest = false;
                    BevelGroups(form, layers, cache, inPlace.data(), inPlace.data(), row, n);  // levels kept
                    const auto what = [&] {
                        return ::testing::Message() << "form " << static_cast<int>(form) << " stream " << stream
                                                    << " modes " << modes[0] << ", " << modes[1] << " pixels " << n;
                    };
                    ASSERT_EQ(Bytes(dest, dest + src.size()), sca) << what();
                    ASSERT_EQ(inPlace, sca) << "in place, " << what();
                }
            }
        }
    }
}

// The whole call in each form the processor runs, on an image large enough
// for Dest to be written past the caches, apart and in place.
TEST(BevelCompositor, FormsAgreeOnLargeImages) {
    const int w = 1028, h = 1024 * 4 + 3;  // over 16 MiB of Dest, the last rows a partial stretch
    Bytes src;
    Planes p(w, h);
    RandomCase(w, h, 55, src, p);
    // A broad top of one strength, as a bevel has.
    for (int y = 100; y < h - 100; ++y)
        for (int x = 50; x < w - 50; ++x) {
            p.alpha[y * w + x] = 255;
            p.highlight[y * w + x] = 3;
            p.shadow[y * w + x] = 0;
            p.Height(x, y) = 251;
            src[4 * (y * w + x) + 3] = 255;
        }
    const BevelPlanes planes{p.highlight.data(), p.shadow.data(), p.heights.data(), static_cast<std::size_t>(w),
                             static_cast<std::size_t>(w), static_cast<std::size_t>(w + 2)};
    const BevelSettings settings = SettingsOf({8, 75, {255, 255, 255}}, {3, 75, {0, 0, 0}}, 64);
    Bytes reference;
    for (GroupForm form : kGroupForms) {
        if (!ProcessorRuns(form)) continue;
        Bytes dest(src.size() + 16, 0x11), inPlace = src;
        uint8_t* d = dest.data() + (16 - reinterpret_cast<std::uintptr_t>(dest.data()) % 16) % 16;
        BevelCompositor compositor;
        ASSERT_EQ(compositor.Prepare(src.data(), d, planes, p.alpha.data(), w, h, 4 * w, settings), 0);
        compositor.Run(form);
        ASSERT_EQ(compositor.Prepare(inPlace.data(), inPlace.data(), planes, p.alpha.data(), w, h, 4 * w, settings), 0);
        compositor.Run(form);
        const Bytes out(d, d + src.size());
        EXPECT_EQ(inPlace, out) << "in place, form " << static_cast<int>(form);
        // The highlight and shadow rows in Dest's own rows, as the bevel lays them.
        std::fill(dest.begin(), dest.end(), 0x11);
        for (int y = 0; y < h; ++y) {
            std::memcpy(d + 4 * y * w, p.highlight.data() + y * w, w);
            std::memcpy(d + 4 * y * w + w, p.shadow.data() + y * w, w);
        }
        const BevelPlanes inDest{d, d + w, p.heights.data(), 4 * static_cast<std::size_t>(w),
                                 4 * static_cast<std::size_t>(w), static_cast<std::size_t>(w + 2)};
        ASSERT_EQ(compositor.Prepare(src.data(), d, inDest, p.alpha.data(), w, h, 4 * w, settings), 0);
        compositor.Run(form);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), d)) << "planes in Dest, form " << static_cast<int>(form);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference) << "form " << static_cast<int>(form);
    }
}
