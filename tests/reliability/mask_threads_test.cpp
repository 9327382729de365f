// The mask passes and builders split over threads: for every form the
// processor runs, 1 to 9 threads and uneven piece counts must give exactly
// the one-thread bytes, on random shapes whose sizes leave partial groups and
// put band boundaries inside the disc's reach; every allocation failing in
// turn returns 2 with every block freed, and the effect's Dest untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "alloc.h"
#include "effects/effect_calls.h"
#include "effects/effect_masks.h"
#include "effects/offset_mask.h"
#include "effects/plane_ops.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "mask/slot_scratch.h"
#include "simd.h"
#include "test_parallel.h"
#include "test_support.h"

namespace tessary {
namespace {

using Bytes = std::vector<uint8_t>;

// Threads and pieces: the pieces never a multiple of the threads, so the
// waves and the cuts fall differently each time.
struct Split {
    int32_t Threads, Pieces;
};
constexpr Split kSplits[] = {{1, 3}, {2, 3}, {3, 5}, {4, 7}, {5, 9}, {6, 7}, {7, 11}, {8, 13}, {9, 5}};

std::vector<GroupForm> Forms() {
    std::vector<GroupForm> forms;
    for (GroupForm f : {GroupForm::Scalar, GroupForm::Sse2, GroupForm::Avx2})
        if (ProcessorRuns(f)) forms.push_back(f);
    return forms;
}

const char* FormName(GroupForm F) { return F == GroupForm::Scalar ? "scalar" : F == GroupForm::Sse2 ? "sse2" : "avx2"; }

// A shape: soft-edged discs and boxes on a dark field with scattered
// specks, so rows hold empty, full and partial runs.
Bytes RandomShape(int32_t Width, int32_t Height, uint32_t Seed) {
    std::mt19937 rng(Seed);
    Bytes m(static_cast<std::size_t>(Width) * Height, 0);
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return m[static_cast<std::size_t>(y) * Width + x]; };
    const int blobs = 1 + static_cast<int>(rng() % 6);
    for (int b = 0; b < blobs; ++b) {
        const int32_t cx = static_cast<int32_t>(rng() % Width), cy = static_cast<int32_t>(rng() % Height);
        const int32_t r = 1 + static_cast<int32_t>(rng() % (1 + std::max(Width, Height) / 3));
        const bool box = rng() % 2;
        for (int32_t y = std::max(0, cy - r); y < std::min(Height, cy + r + 1); ++y)
            for (int32_t x = std::max(0, cx - r); x < std::min(Width, cx + r + 1); ++x) {
                const double d = box ? std::max(std::abs(x - cx), std::abs(y - cy))
                                     : std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy));
                const double level = std::clamp((r - d) * 64.0, 0.0, 255.0);
                at(x, y) = std::max(at(x, y), static_cast<uint8_t>(level));
            }
    }
    for (std::size_t k = m.size() / 97; k-- > 0;) m[rng() % m.size()] = static_cast<uint8_t>(rng());
    return m;
}

// A contour that is not the identity, so the lookups run.
Bytes BentCurve() {
    Bytes c(256);
    for (int k = 0; k < 256; ++k) c[k] = static_cast<uint8_t>(255 - (255 - k) * (255 - k) / 255);
    return c;
}

// Runs Pass with Serial() and with every split; each must give the same bytes
// and status. Pass writes into its argument and returns a status.
void ExpectSplitsMatchSerial(const std::function<VX_Status(Bytes&, const Parallel&)>& Pass, const Bytes& Start,
                             const std::string& What) {
    Bytes serial = Start;
    const VX_Status want = Pass(serial, Serial());
    ASSERT_EQ(want, VX_STATUS_OK) << What;
    for (const Split& s : kSplits) {
        const test::TestParallel par(s.Threads, s.Pieces);
        Bytes out = Start;
        ASSERT_EQ(Pass(out, par), want) << What << " threads " << s.Threads << " pieces " << s.Pieces;
        ASSERT_EQ(out, serial) << What << " threads " << s.Threads << " pieces " << s.Pieces;
    }
}

TEST(MaskThreads, BlurPassesGiveTheSerialBytes) {
    std::mt19937 rng(71);
    // Heights and widths off the 16-row groups, the wide form's pairs and the
    // column ranges; pixel planes too.
    struct Case {
        int32_t W, H, Channels;
    };
    const Case cases[] = {{67, 131, 1}, {130, 64, 1}, {97, 250, 1}, {300, 75, 1}, {41, 99, 3}, {45, 70, 4}, {7, 160, 1}};
    for (GroupForm form : Forms())
        for (const Case& c : cases) {
            const int32_t stride = c.W * c.Channels;
            const Bytes src = RandomShape(stride, c.H, rng());
            const int32_t radius = 1 + static_cast<int32_t>(rng() % 40);
            const std::string what = std::string(FormName(form)) + " " + std::to_string(c.W) + "x" +
                                     std::to_string(c.H) + "x" + std::to_string(c.Channels) + " r " +
                                     std::to_string(radius);
            // Rows from a separate source, columns in place, both in place.
            ExpectSplitsMatchSerial(
                [&](Bytes& out, const Parallel& par) {
                    return ExpBlurHorizontalIn(form, src.data(), out.data(), c.W, c.H, stride, radius, par);
                },
                Bytes(src.size(), 0), what + " rows");
            ExpectSplitsMatchSerial(
                [&](Bytes& out, const Parallel& par) {
                    return ExpBlurVerticalIn(form, out.data(), out.data(), c.W, c.H, stride, radius, par);
                },
                src, what + " columns");
            ExpectSplitsMatchSerial(
                [&](Bytes& out, const Parallel& par) {
                    if (VX_Status s = ExpBlurHorizontalIn(form, out.data(), out.data(), c.W, c.H, stride, radius, par))
                        return s;
                    return ExpBlurVerticalIn(form, out.data(), out.data(), c.W, c.H, stride, radius, par);
                },
                src, what + " both");
            // The threaded passes are the plain blur too.
            Bytes whole = src;
            ASSERT_EQ(ExpBlur(src.data(), whole.data(), c.W, c.H, stride, radius), VX_STATUS_OK);
            Bytes split = src;
            const test::TestParallel par(5, 7);
            ASSERT_EQ(ExpBlurHorizontalIn(RunGroupForm(), src.data(), split.data(), c.W, c.H, stride, radius, par),
                      VX_STATUS_OK);
            ASSERT_EQ(ExpBlurVerticalIn(RunGroupForm(), split.data(), split.data(), c.W, c.H, stride, radius, par),
                      VX_STATUS_OK);
            ASSERT_EQ(split, whole) << what;
        }
}

TEST(MaskThreads, DiscFiltersGiveTheSerialBytes) {
    std::mt19937 rng(83);
    // Radii from one pixel to past a band's height, so a band's reach takes
    // rows of its neighbours' neighbours; a narrow image that walks its
    // columns; a wide short one.
    struct Case {
        int32_t W, H, Radius;
    };
    const Case cases[] = {{77, 203, 1}, {90, 300, 6}, {61, 257, 17}, {133, 140, 45},
                          {50, 290, 70}, {40, 400, 130}, {8, 400, 90}, {400, 130, 3}};
    using InPlace = VX_Status (*)(GroupForm, const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t,
                                  const Parallel&);
    struct Filter {
        const char* Name;
        InPlace Fn;
    };
    const Filter filters[] = {
        {"dilate", [](GroupForm f, const uint8_t* s, uint8_t* d, int32_t w, int32_t h, int32_t st, int32_t r,
                      const Parallel& p) { return DilateMaskIn(f, s, d, w, h, st, r, p); }},
        {"erode", [](GroupForm f, const uint8_t* s, uint8_t* d, int32_t w, int32_t h, int32_t st, int32_t r,
                     const Parallel& p) { return ErodeMaskIn(f, s, d, w, h, st, r, p); }},
        {"dilate minus shape",
         [](GroupForm f, const uint8_t* s, uint8_t* d, int32_t w, int32_t h, int32_t st, int32_t r,
            const Parallel& p) {
             return DilateAndCombine(
                 f, s, d, w, h, st, r,
                 [](GroupForm, const uint8_t* a, const uint8_t* b, uint8_t* o, std::size_t n) {
                     for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(a[i] - b[i]);
                 },
                 p);
         }},
        {"erode xor shape",
         [](GroupForm f, const uint8_t* s, uint8_t* d, int32_t w, int32_t h, int32_t st, int32_t r,
            const Parallel& p) {
             return ErodeAndCombine(
                 f, s, d, w, h, st, r,
                 [](GroupForm, const uint8_t* a, const uint8_t* b, uint8_t* o, std::size_t n) {
                     for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(a[i] ^ b[i]);
                 },
                 p);
         }},
        {"dilate minus erode", [](GroupForm f, const uint8_t* s, uint8_t* d, int32_t w, int32_t h, int32_t st,
                                  int32_t r, const Parallel& p) { return FilterDiscPairIn(f, s, d, w, h, st, r, p); }},
    };
    for (GroupForm form : Forms())
        for (const Case& c : cases)
            for (const Filter& f : filters) {
                // Rows with a few bytes past the width that no pass may touch.
                const int32_t stride = c.W + static_cast<int32_t>(rng() % 3);
                const Bytes src = RandomShape(stride, c.H, rng());
                const std::string what = std::string(FormName(form)) + " " + f.Name + " " + std::to_string(c.W) +
                                         "x" + std::to_string(c.H) + " r " + std::to_string(c.Radius);
                ExpectSplitsMatchSerial(
                    [&](Bytes& out, const Parallel& par) {
                        return f.Fn(form, src.data(), out.data(), c.W, c.H, stride, c.Radius, par);
                    },
                    Bytes(src.size(), 0x5A), what);
                ExpectSplitsMatchSerial(
                    [&](Bytes& out, const Parallel& par) {
                        return f.Fn(form, out.data(), out.data(), c.W, c.H, stride, c.Radius, par);
                    },
                    src, what + " in place");
            }
}

// A dilation of rows made on demand is the dilation of the plane they make,
// on every split, whether the filter walks rows or (narrow, wide disc)
// columns.
TEST(MaskThreads, DilationOfMadeRowsIsTheDilationOfThePlane) {
    std::mt19937 rng(89);
    struct Case {
        int32_t W, H, Radius;
    };
    const Case cases[] = {{90, 300, 6}, {131, 260, 70}, {8, 400, 90}};
    struct Rows {
        const Bytes* Plane;
        int32_t Width;
        // Row y of the plane, reversed, so a row made from the wrong place shows.
        static void Make(const void* C, int32_t Y, uint8_t* Out) {
            const Rows& r = *static_cast<const Rows*>(C);
            for (int32_t x = 0; x < r.Width; ++x) Out[x] = (*r.Plane)[static_cast<std::size_t>(Y) * r.Width + r.Width - 1 - x];
        }
    };
    for (GroupForm form : Forms())
        for (const Case& c : cases) {
            const Bytes src = RandomShape(c.W, c.H, rng());
            Bytes made(src.size());
            const Rows rows{&src, c.W};
            for (int32_t y = 0; y < c.H; ++y) Rows::Make(&rows, y, made.data() + static_cast<std::size_t>(y) * c.W);
            Bytes want(src.size());
            ASSERT_EQ(DilateMaskIn(form, made.data(), want.data(), c.W, c.H, c.W, c.Radius), VX_STATUS_OK);
            // With each finished band of rows blurred along the rows at once.
            const int32_t blur = 1 + static_cast<int32_t>(rng() % 30);
            Bytes wantBlurred = want;
            ASSERT_EQ(ExpBlurHorizontalIn(form, want.data(), wantBlurred.data(), c.W, c.H, c.W, blur), VX_STATUS_OK);
            for (const Split& s : kSplits) {
                const test::TestParallel par(s.Threads, s.Pieces);
                const std::string what = std::string(FormName(form)) + " " + std::to_string(c.W) + "x" +
                                         std::to_string(c.H) + " r " + std::to_string(c.Radius) + " threads " +
                                         std::to_string(s.Threads);
                Bytes out(src.size(), 0x33);
                ASSERT_EQ(DilateMadeRows(form, &Rows::Make, &rows, out.data(), c.W, c.H, c.Radius, par), VX_STATUS_OK);
                ASSERT_EQ(out, want) << what;
                struct Blur {
                    GroupForm Form;
                    uint8_t* Plane;
                    int32_t W, H, Radius;
                    const SlotScratch<int16_t>* Scratch;
                    static void Then(const void* C, int32_t First, int32_t End, int32_t Slot) {
                        const Blur& b = *static_cast<const Blur*>(C);
                        ASSERT_EQ(First % kRowsThenBlock, 0);
                        BlurPlaneRows(b.Form, b.Plane, b.W, b.H, b.W, b.Radius, First, End, (*b.Scratch)[Slot]);
                    }
                };
                const SlotScratch<int16_t> scratch(par, BlurRowScratch(form, c.W, c.H));
                ASSERT_TRUE(scratch.ok());
                const Blur then{form, out.data(), c.W, c.H, blur, &scratch};
                ASSERT_EQ(DilateMadeRows(form, &Rows::Make, &rows, out.data(), c.W, c.H, c.Radius, par, &Blur::Then,
                                         &then),
                          VX_STATUS_OK);
                ASSERT_EQ(out, wantBlurred) << what << " then blurred";
            }
        }
}

// One builder call on a shape; the noise seeded the same before each run.
using Builder = std::function<VX_Status(GroupForm, const uint8_t*, uint8_t*, int32_t, int32_t, const uint8_t*,
                                        const Parallel&)>;

struct NamedBuilder {
    const char* Name;
    Builder Build;
};

std::vector<NamedBuilder> Builders(std::mt19937& Rng) {
    // Settings drawn once per list: sizes, spreads, chokes large and small.
    const int32_t spread = static_cast<int32_t>(Rng() % 101), choke = static_cast<int32_t>(Rng() % 101);
    const int32_t size = 1 + static_cast<int32_t>(Rng() % 60), stroke = 1 + static_cast<int32_t>(Rng() % 40);
    const int32_t soften = static_cast<int32_t>(Rng() % 12), noise = static_cast<int32_t>(Rng() % 3) * 20;
    const float angle = static_cast<float>(Rng() % 360);
    const int32_t distance = static_cast<int32_t>(Rng() % 30);
    return {
        {"drop shadow",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildDropShadowMask(f, a, m, w, h, angle, distance, spread, size, noise, c, p);
         }},
        {"inner shadow",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildInnerShadowMask(f, a, m, w, h, angle, distance, choke, size, noise, c, p);
         }},
        {"gloss",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildGlossMask(f, a, m, w, h, angle, distance + 1, size, distance % 2, c, p);
         }},
        {"outside stroke",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildOutsideStrokeMask(f, a, m, w, h, stroke, soften, noise, c, p);
         }},
        {"inside stroke",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildInsideStrokeMask(f, a, m, w, h, stroke, soften, 0, noise, c, p);
         }},
        {"inside stroke inverted",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildInsideStrokeMask(f, a, m, w, h, stroke, soften, 1, noise, c, p);
         }},
        {"center stroke",
         [=](GroupForm f, const uint8_t* a, uint8_t* m, int32_t w, int32_t h, const uint8_t* c, const Parallel& p) {
             return BuildCenterStrokeMask(f, a, m, w, h, stroke, soften, noise, c, p);
         }},
    };
}

TEST(MaskThreads, BuildersGiveTheSerialBytes) {
    std::mt19937 rng(97);
    const Bytes curve = BentCurve();
    // Sizes off every group, the blur and the filters split on all of them
    // (the byte-wise passes only beyond the caches: tested above).
    struct Size {
        int32_t W, H;
    };
    const Size sizes[] = {{61, 150}, {133, 97}, {530, 517}};
    for (GroupForm form : Forms())
        for (const Size& z : sizes) {
            const Bytes alpha = RandomShape(z.W, z.H, rng());
            for (const NamedBuilder& b : Builders(rng)) {
                ExpectSplitsMatchSerial(
                    [&](Bytes& out, const Parallel& par) {
                        std::srand(12345);
                        return b.Build(form, alpha.data(), out.data(), z.W, z.H, curve.data(), par);
                    },
                    Bytes(alpha.size(), 0), std::string(b.Name) + " " + FormName(form) + " " + std::to_string(z.W) + "x" +
                        std::to_string(z.H));
            }
        }
}

// The byte-wise passes, the offset copy, the gloss's shifted rows and the
// noise split only planes beyond the caches: one such plane, off every group.
TEST(MaskThreads, PlanePassesGiveTheSerialBytes) {
    const int32_t w = 2053, h = 2049;
    const Bytes alpha = RandomShape(w, h, 5), other = RandomShape(w, h, 6), curve = BentCurve();
    const std::size_t n = alpha.size();
    ASSERT_GT(n, kPlaneSplitBytes);
    for (GroupForm form : Forms()) {
        const std::string what = FormName(form);
        ExpectSplitsMatchSerial([&](Bytes& out, const Parallel& par) {
            InvertPlane(form, out.data(), n, par);
            XorPlanes(form, out.data(), other.data(), out.data(), n, par);
            ApplyContour(out.data(), n, curve.data(), par);
            return VX_STATUS_OK;
        }, alpha, what + " invert, xor, contour");
        ExpectSplitsMatchSerial([&](Bytes& out, const Parallel& par) {
            OffsetMask(alpha.data(), out.data(), w, h, 37, -21, par);
            return VX_STATUS_OK;
        }, Bytes(n, 9), what + " offset");
    }
    ExpectSplitsMatchSerial([&](Bytes& out, const Parallel& par) {
        return BuildGlossMask(RunGroupForm(), alpha.data(), out.data(), w, h, 30.0f, 12, 1, 1, curve.data(), par);
    }, Bytes(n, 0), "gloss");
    // The noise: every draw on the calling thread, in order, then the rows.
    ExpectSplitsMatchSerial([&](Bytes& out, const Parallel& par) {
        std::srand(77);
        return BuildOutsideStrokeMask(RunGroupForm(), alpha.data(), out.data(), w, h, 2, 0, 60, curve.data(), par);
    }, Bytes(n, 0), "stroke with noise");
}

// Allocation k failing, for every k a threaded call makes: status 2, every
// block freed.
TEST(MaskThreads, BuilderAllocationFailuresFreeEveryBlock) {
    std::mt19937 rng(101);
    const Bytes curve = BentCurve();
    const int32_t w = 530, h = 517;
    const Bytes alpha = RandomShape(w, h, rng());
    const test::TestParallel par(4, 5);
    for (const NamedBuilder& b : Builders(rng)) {
        Bytes mask(alpha.size());
        const int made = test::SweepAllocationFailures(
            [&] { return b.Build(RunGroupForm(), alpha.data(), mask.data(), w, h, curve.data(), par); });
        EXPECT_GT(made, 0) << b.Name;
    }
    // The gloss shifts its rows on threads only beyond the caches.
    const int32_t bw = 2053, bh = 2049;
    const Bytes big = RandomShape(bw, bh, 4);
    Bytes mask(big.size());
    test::SweepAllocationFailures(
        [&] { return BuildGlossMask(RunGroupForm(), big.data(), mask.data(), bw, bh, 30.0f, 12, 1, 1, curve.data(), par); });
}

// The effects through their Run forms on threads: an allocation failing
// anywhere in the mask's making returns 2 and leaves Dest as it was.
TEST(MaskThreads, EffectAllocationFailuresLeaveDestUntouched) {
    std::mt19937 rng(103);
    const Bytes curve = BentCurve();
    const int32_t w = 530, h = 517, stride = 4 * w;
    const Bytes alpha = RandomShape(w, h, rng());
    const Bytes src = test::RandomBytes(static_cast<std::size_t>(stride) * h, 7);
    const Bytes before = test::RandomBytes(src.size(), 8);
    const test::TestParallel par(3, 5);
    Bytes dest = before;
    struct Effect {
        const char* Name;
        std::function<VX_Status()> Call;
    };
    const Effect effects[] = {
        {"drop shadow",
         [&] {
             return RunDropShadow(par, src.data(), dest.data(), alpha.data(), w, h, stride, 0, 80, 10, 20, 30, 120.0f,
                                  9, 30, 20, 0, curve.data());
         }},
        {"inner shadow",
         [&] {
             return RunInnerShadow(par, src.data(), dest.data(), alpha.data(), w, h, stride, 0, 80, 10, 20, 30, 60.0f,
                                   7, 20, 15, 0, curve.data());
         }},
        {"stroke",
         [&] {
             return RunStroke(par, src.data(), dest.data(), alpha.data(), w, h, stride, 0, 90, 200, 10, 40, 8,
                              VX_STROKE_OUTSIDE, 2, 0, 0, curve.data());
         }},
    };
    for (const Effect& e : effects)
        test::SweepAllocationFailures(
            [&] {
                dest = before;
                return e.Call();
            },
            [&] { ASSERT_EQ(dest, before) << e.Name; });
}

}  // namespace
}  // namespace tessary
