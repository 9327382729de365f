#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "alloc.h"
#include "mask/disc_filter.h"
#include "mask/morphology.h"
#include "test_support.h"

namespace tessary {
namespace {

using Bytes = std::vector<uint8_t>;
using Op = VX_Status (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);

struct Filter {
    Op op;
    bool max;
    uint8_t neutral;
    const char* name;
};
const Filter kFilters[] = {{DilateMask, true, 0, "dilate"}, {ErodeMask, false, 255, "erode"}};

int HalfHeight(int r, int dx) { return static_cast<int>(std::lround(std::sqrt(double(r) * r - double(dx) * dx))); }

// Extreme over the digital disc taken pixel by pixel.
Bytes BruteForce(const Filter& f, const Bytes& src, int w, int h, int stride, int r, Bytes out) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int acc = f.neutral;
            for (int dx = -r; dx <= r; ++dx)
                for (int dy = -HalfHeight(r, dx); dy <= HalfHeight(r, dx); ++dy) {
                    const int xx = x + dx, yy = y + dy;
                    const int v = (xx < 0 || yy < 0 || xx >= w || yy >= h) ? f.neutral : src[yy * stride + xx];
                    acc = f.max ? std::max(acc, v) : std::min(acc, v);
                }
            out[y * stride + x] = static_cast<uint8_t>(acc);
        }
    return out;
}

// Blobs of 0 and 255 with soft noise, so both extremes matter near edges.
Bytes Mask(size_t n, uint32_t seed) {
    Bytes m = test::RandomBytes(n, seed);
    for (uint8_t& v : m) v = v < 100 ? 0 : v > 200 ? 255 : v;
    return m;
}

// Tiles 24 columns by 8 rows, each all 0, all 255 or soft noise: uniform
// stretches long enough for the grouped kernels to skip settled columns.
Bytes Blocks(int w, int h, int stride, uint32_t seed) {
    const Bytes noise = Mask(static_cast<size_t>(stride) * h, seed);
    const Bytes kinds = test::RandomBytes(static_cast<size_t>((w / 24 + 1) * (h / 8 + 1)), seed + 1);
    Bytes m = noise;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int kind = kinds[(y / 8) * (w / 24 + 1) + x / 24] % 3;
            if (kind < 2) m[y * stride + x] = kind == 0 ? 0 : 255;
        }
    return m;
}

TEST(DiscFilter, HalfHeightsShapeTheDisc) {
    const int table[7][13] = {{0},
                              {0, 1, 0},
                              {0, 2, 2, 2, 0},
                              {0, 2, 3, 3, 3, 2, 0},
                              {0, 3, 3, 4, 4, 4, 3, 3, 0},
                              {0, 3, 4, 5, 5, 5, 5, 5, 4, 3, 0},
                              {0, 3, 4, 5, 6, 6, 6, 6, 6, 5, 4, 3, 0}};
    const int n = 31, c = 15;
    for (const Filter& f : kFilters)
        for (int r = 0; r <= 6; ++r) {
            // One pixel of the opposite level in a neutral mask grows into the disc.
            const uint8_t mark = static_cast<uint8_t>(255 - f.neutral);
            Bytes img(n * n, f.neutral);
            img[c * n + c] = mark;
            ASSERT_EQ(f.op(img.data(), img.data(), n, n, n, r), VX_STATUS_OK);
            int marked = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int dx = x - c, dy = y - c;
                    const bool inside = std::abs(dx) <= r && std::abs(dy) <= table[r][dx + r];
                    ASSERT_EQ(img[y * n + x] == mark, inside) << f.name << " r " << r << " at " << dx << "," << dy;
                    marked += inside;
                }
            if (r == 2) {
                EXPECT_EQ(marked, 17);
            }
        }
}

void CheckAgainstBruteForce(const Filter& f, int w, int h, int stride, int r, bool blocks, uint32_t seed) {
    const Bytes src = blocks ? Blocks(w, h, stride, seed) : Mask(static_cast<size_t>(stride) * h, seed);
    const Bytes before = test::RandomBytes(src.size(), seed + 7);
    const Bytes want = BruteForce(f, src, w, h, stride, r, before);
    Bytes out = before;
    ASSERT_EQ(f.op(src.data(), out.data(), w, h, stride, r), VX_STATUS_OK);
    ASSERT_EQ(out, want) << f.name << " r " << r << " w " << w << " h " << h << " stride " << stride;
    Bytes inPlace = src;
    for (size_t i = 0; i < src.size(); ++i) {
        if (i % stride >= static_cast<size_t>(w)) inPlace[i] = before[i];
    }
    ASSERT_EQ(f.op(inPlace.data(), inPlace.data(), w, h, stride, r), VX_STATUS_OK);
    ASSERT_EQ(inPlace, want) << f.name << " in place";
}

TEST(DiscFilter, MatchesBruteForceIncludingInPlaceAndBorders) {
    uint32_t seed = 1;
    for (const Filter& f : kFilters)
        for (int r = 0; r <= 12; ++r)
            for (int w : {1, 2, 5, 15, 16, 17, 31, 33, 47, 131})
                for (int h : {1, 2, 9, 20}) {
                    const int stride = w + (seed % 3 == 0 ? w - 1 : 0);
                    CheckAgainstBruteForce(f, w, h, stride, r, seed % 2 == 0, seed);
                    seed += 11;
                }
}

// Wide radii over blocky masks: long neutral and saturated runs in the window
// rows, block edges at every distance from the window's ends.
TEST(DiscFilter, MatchesBruteForceAtWideRadii) {
    uint32_t seed = 900;
    for (const Filter& f : kFilters)
        for (int r : {17, 31, 40})
            for (int w : {64, 100, 203}) {
                CheckAgainstBruteForce(f, w, 45, w, r, true, seed);
                seed += 11;
            }
}

TEST(DiscFilter, UniformMasksStayUniform) {
    for (const Filter& f : kFilters)
        for (uint8_t level : {uint8_t(0), uint8_t(255)})
            for (int w : {1, 16, 37}) {
                Bytes m(w * 13, level);
                ASSERT_EQ(f.op(m.data(), m.data(), w, 13, w, 9), VX_STATUS_OK);
                for (uint8_t v : m) ASSERT_EQ(v, level) << f.name;
            }
}

TEST(DiscFilter, EndsAtGuardPage) {
    for (const Filter& f : kFilters) {
        const int w = 35, h = 21, stride = 2 * w - 1;
        const size_t bytes = static_cast<size_t>(stride) * (h - 1) + w;
        test::GuardedBuffer src(bytes), dest(bytes);
        const Bytes mask = Mask(bytes, 77);
        src.assign(mask);
        dest.assign(Bytes(bytes, 0x5A));
        ASSERT_EQ(f.op(src.data(), dest.data(), w, h, stride, 7), VX_STATUS_OK);
        Bytes want = BruteForce(f, mask, w, h, stride, 7, Bytes(bytes, 0x5A));
        EXPECT_EQ(dest.copy(), want) << f.name;
    }
}

TEST(DiscFilter, StatusesInOrderAndDestUntouched) {
    uint8_t src[64] = {}, dest[64];
    const struct { const uint8_t* s; uint8_t* d; int w, h, stride, r; VX_Status want; } cases[] = {
        {nullptr, dest, 0, 0, 0, -1, VX_STATUS_NULL_REFERENCE},
        {src, nullptr, 4, 4, 4, 1, VX_STATUS_NULL_REFERENCE},
        {src, dest, 0, 4, 4, 1, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 0, 8, 1, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 4, 8, 1, VX_STATUS_NOT_SINGLE_CHANNEL},
        {src, dest, 4, 4, 3, 1, VX_STATUS_NOT_SINGLE_CHANNEL},
        {src, dest, 4, 4, -4, -1, VX_STATUS_NOT_SINGLE_CHANNEL},
        {src, dest, 4, 4, 4, -1, VX_STATUS_INVALID_PARAMETER},
        {src, dest, 4, 4, 7, INT32_MIN, VX_STATUS_INVALID_PARAMETER},
    };
    for (const Filter& f : kFilters)
        for (const auto& c : cases) {
            std::memset(dest, 0x5A, sizeof dest);
            tessary::testing::ResetAllocationCounters();
            EXPECT_EQ(f.op(c.s, c.d, c.w, c.h, c.stride, c.r), c.want) << f.name;
            EXPECT_EQ(tessary::testing::AllocationAttempts(), 0);
            for (uint8_t v : dest) ASSERT_EQ(v, 0x5A);
        }
}

TEST(DiscFilter, AllocationFailuresReturnTwoAndFreeEverything) {
    const int w = 23, h = 11;
    const Bytes src = Mask(w * h, 9), before(w * h, 0x5A);
    Bytes dest;
    for (const Filter& f : kFilters) {
        EXPECT_EQ(test::SweepAllocationFailures(
                      [&] {
                          dest = before;
                          return f.op(src.data(), dest.data(), w, h, w, 4);
                      },
                      [&] { EXPECT_EQ(dest, before); }),
                  3);
        // A narrow image is walked along its columns, with one more block.
        const Bytes tall = Mask(2 * 300, 10), tallBefore(tall.size(), 0x5A);
        EXPECT_EQ(test::SweepAllocationFailures(
                      [&] {
                          dest = tallBefore;
                          return f.op(tall.data(), dest.data(), 2, 300, 2, 20);
                      },
                      [&] { EXPECT_EQ(dest, tallBefore); }),
                  4);
    }
}

// A radius reaching across the whole image needs no more scratch than the
// image: every level becomes the extreme of the whole mask.
TEST(DiscFilter, RadiusBeyondTheImageTakesTheWholeExtreme) {
    for (const Filter& f : kFilters)
        for (auto [w, h] : {std::pair{23, 11}, std::pair{1, 40}, std::pair{40, 1}, std::pair{3, 70}}) {
            const Bytes src = Mask(static_cast<size_t>(w) * h, 31);
            const uint8_t whole = f.max ? *std::max_element(src.begin(), src.end())
                                        : *std::min_element(src.begin(), src.end());
            for (int r : {w + h, 100000, INT32_MAX}) {
                Bytes out(src.size(), 0x5A);
                ASSERT_EQ(f.op(src.data(), out.data(), w, h, w, r), VX_STATUS_OK) << f.name << " r " << r;
                for (uint8_t v : out) ASSERT_EQ(v, whole) << f.name << " " << w << "x" << h << " r " << r;
            }
        }
}

// Narrow images, both ways round, with radii far beyond their short side:
// the walk along the long side takes the same disc.
TEST(DiscFilter, NarrowImagesMatchBruteForce) {
    uint32_t seed = 3000;
    for (const Filter& f : kFilters)
        for (int r : {2, 5, 13, 40})
            for (auto [w, h] : {std::pair{1, 150}, std::pair{150, 1}, std::pair{2, 97}, std::pair{4, 130},
                                std::pair{7, 61}, std::pair{130, 3}}) {
                const int stride = w + (seed % 3 == 0 ? w - 1 : 0);
                CheckAgainstBruteForce(f, w, h, stride, r, seed % 2 == 0, seed);
                seed += 13;
            }
}

// Dilated and eroded levels combined by an order-sensitive rule, so a swap of
// the two or a chunk out of place shows.
void Blend(GroupForm, const uint8_t* Dilated, const uint8_t* Eroded, uint8_t* Dest, size_t Count) {
    for (size_t i = 0; i < Count; ++i) Dest[i] = static_cast<uint8_t>(Dilated[i] * 3 + Eroded[i] * 7);
}

// The pair walk (dilated minus eroded), and each filter taken with its
// source, against the filters alone, over rows longer than the chunks they
// combine, narrow images both ways round, strides and in place.
TEST(DiscFilter, PairWalkMatchesBothFiltersAlone) {
    uint32_t seed = 7000;
    for (auto [w, h, r] : {std::tuple{23, 11, 0}, std::tuple{23, 11, 4}, std::tuple{5000, 3, 2},
                           std::tuple{4113, 6, 9}, std::tuple{2, 4200, 3}, std::tuple{1, 300, 40},
                           std::tuple{300, 1, 40}, std::tuple{61, 47, 12}}) {
        const int stride = seed % 2 ? w : 2 * w - 1;
        const Bytes src = seed % 3 ? Blocks(w, h, stride, seed) : Mask(static_cast<size_t>(stride) * h, seed);
        Bytes dilated = src, eroded = src;
        ASSERT_EQ(DilateMask(src.data(), dilated.data(), w, h, stride, r), VX_STATUS_OK);
        ASSERT_EQ(ErodeMask(src.data(), eroded.data(), w, h, stride, r), VX_STATUS_OK);
        Bytes want = src;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) want[y * stride + x] = dilated[y * stride + x] - eroded[y * stride + x];
        Bytes out = src;
        ASSERT_EQ(FilterDiscPair(src.data(), out.data(), w, h, stride, r), VX_STATUS_OK);
        EXPECT_EQ(out, want) << w << "x" << h << " r " << r;
        Bytes inPlace = src;
        ASSERT_EQ(FilterDiscPair(inPlace.data(), inPlace.data(), w, h, stride, r), VX_STATUS_OK);
        EXPECT_EQ(inPlace, want) << w << "x" << h << " r " << r << " in place";
        // The dilation against the levels it grew from, the same way.
        Bytes withSource = src;
        for (int y = 0; y < h; ++y)
            Blend(GroupForm::Scalar, &dilated[y * stride], &src[y * stride], &withSource[y * stride], static_cast<size_t>(w));
        out = src;
        ASSERT_EQ(DilateAndCombine(RunGroupForm(), src.data(), out.data(), w, h, stride, r, Blend), VX_STATUS_OK);
        EXPECT_EQ(out, withSource) << w << "x" << h << " r " << r << " with the source";
        inPlace = src;
        ASSERT_EQ(DilateAndCombine(RunGroupForm(), inPlace.data(), inPlace.data(), w, h, stride, r, Blend), VX_STATUS_OK);
        EXPECT_EQ(inPlace, withSource) << w << "x" << h << " r " << r << " with the source in place";
        for (int y = 0; y < h; ++y)
            Blend(GroupForm::Scalar, &eroded[y * stride], &src[y * stride], &withSource[y * stride], static_cast<size_t>(w));
        inPlace = src;
        ASSERT_EQ(ErodeAndCombine(RunGroupForm(), inPlace.data(), inPlace.data(), w, h, stride, r, Blend), VX_STATUS_OK);
        EXPECT_EQ(inPlace, withSource) << w << "x" << h << " r " << r << " eroded with the source in place";
        seed += 17;
    }
    // The filters' checks, then every failed allocation freed.
    uint8_t plane[64] = {};
    EXPECT_EQ(FilterDiscPair(nullptr, plane, 4, 4, 4, 1), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(FilterDiscPair(plane, plane, 0, 4, 4, 1), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(FilterDiscPair(plane, plane, 4, 4, 8, 1), VX_STATUS_NOT_SINGLE_CHANNEL);
    EXPECT_EQ(FilterDiscPair(plane, plane, 4, 4, 4, -1), VX_STATUS_INVALID_PARAMETER);
    const Bytes src = Mask(23 * 11, 9), before(src.size(), 0x5A);
    Bytes dest;
    EXPECT_EQ(test::SweepAllocationFailures(
                  [&] {
                      dest = before;
                      return FilterDiscPair(src.data(), dest.data(), 23, 11, 23, 4);
                  },
                  [&] { EXPECT_EQ(dest, before); }),
              7);
}

// Scratch follows a band of rows around the window, not the plane: a thin
// image at a wide radius and a large one at a small radius both stay far
// under what a padded copy of the plane would take.
TEST(DiscFilter, ScratchStaysNearTheBand) {
    const struct { int w, h, r; size_t limit; } cases[] = {
        {1, 100000, 250, 3 * 100000}, {100000, 1, 250, 3 * 100000},
        {3, 40000, 250, 4 * 3 * 40000}, {40000, 3, 250, 4 * 3 * 40000},
        {1024, 1024, 3, 1024 * 1024 / 8}, {1024, 1024, 100, 1024 * 1024},
    };
    for (const Filter& f : kFilters)
        for (const auto& c : cases) {
            const Bytes src = Mask(static_cast<size_t>(c.w) * c.h, 5);
            Bytes out(src.size());
            tessary::testing::ResetPeakBytes();
            ASSERT_EQ(f.op(src.data(), out.data(), c.w, c.h, c.w, c.r), VX_STATUS_OK);
            EXPECT_LE(tessary::testing::PeakBytes() - tessary::testing::LiveBytes(), c.limit)
                << f.name << " " << c.w << "x" << c.h << " r " << c.r;
            if (!f.max) continue;
            // The pair walk holds two filters' scratch and no plane.
            tessary::testing::ResetPeakBytes();
            ASSERT_EQ(FilterDiscPair(src.data(), out.data(), c.w, c.h, c.w, c.r), VX_STATUS_OK);
            EXPECT_LE(tessary::testing::PeakBytes() - tessary::testing::LiveBytes(), 2 * c.limit + 4096)
                << "pair " << c.w << "x" << c.h << " r " << c.r;
        }
}

// The window of padded rows P for output row y, from its rule.
template <typename Level>
void WindowAt(const uint8_t* P, ptrdiff_t pitch, int r, int y, uint8_t* Q) {
    for (int j = 0; j <= r; ++j)
        for (ptrdiff_t c = 0; c < pitch; ++c) {
            uint8_t v = Level::kNeutral;
            for (int i = std::max(0, y - j); i <= y + j; ++i) v = Level::Pick(v, P[i * pitch + c]);
            Q[j * pitch + c] = v;
        }
}

#if TESSARY_HAVE_SSE2
// Every form of each kernel on genuine windows of blocky padded rows, row
// after row (the AVX2 form where the processor runs it); the step also
// against the next row's window from its rule. The output count walks down a
// group per row, so every residue of the wide blocks is taken.
template <typename Level>
void CompareKernels() {
    const bool wide = ProcessorRuns(GroupForm::Avx2);
    uint32_t seed = 500;
    for (auto [r, pitch] : {std::pair<int, ptrdiff_t>{0, 176}, {1, 176}, {3, 176}, {12, 176}, {29, 176},
                            {2, 432}, {21, 432}, {64, 432}}) {
        const int rows = 24, count = static_cast<int>(pitch), outputs = count - 2 * r;
        const Bytes blocks = Blocks(count, rows + r + 1, count, seed++);
        Scratch<uint8_t> P = AllocScratch<uint8_t>(pitch * (rows + r + 1));
        Scratch<uint8_t> w1 = AllocScratch<uint8_t>(pitch * (r + 1)), w2 = AllocScratch<uint8_t>(pitch * (r + 1));
        Scratch<uint8_t> w3 = AllocScratch<uint8_t>(pitch * (r + 1));
        // Each grouped form's counts of neutral rows, kept from row to row.
        std::vector<ptrdiff_t> clear1(pitch / 16, 0), clear2(pitch / 16, 0), clear3(pitch / 16, 0);
        std::memcpy(P.get(), blocks.data(), blocks.size());
        std::vector<ptrdiff_t> offsets(2 * r + 1), spanRows(TapSpans(r)), runLeading(TapSpans(r));
        for (int k = 0; k <= 2 * r; ++k) offsets[k] = HalfHeight(r, k - r) * pitch + k;
        // The centre and both ends first.
        const std::vector<ptrdiff_t> leading = {r, 0, 2 * r};
        const int32_t leadingCount = r == 0 ? 1 : 3;
        FillTapRuns(offsets.data(), r, pitch, leading.data(), leadingCount, spanRows.data(), runLeading.data());
        // The ordered form: the leading taps, then the rest by column.
        std::vector<ptrdiff_t> ordered;
        for (int i = 0; i < leadingCount; ++i) ordered.push_back(offsets[leading[i]]);
        for (int k = 1; k < 2 * r; ++k)
            if (k != r) ordered.push_back(offsets[k]);
        const DiscTaps taps{offsets.data(), spanRows.data(), runLeading.data(), leading.data(), ordered.data(),
                            leadingCount,   r,               r,                 r * pitch};
        Bytes want(pitch * (r + 1));
        WindowAt<Level>(P.get(), pitch, r, 0, w1.get());
        std::memcpy(w3.get(), w1.get(), want.size());
        for (int y = 0; y + 1 < rows; ++y) {
            const int n = std::max(0, (outputs & ~15) - 16 * (y % 9));
            Bytes o1(outputs), o2(outputs);
            DiscOutputGroups<Level>(DiscKernelsFor(GroupForm::Sse2), w1.get(), pitch, taps, o1.data(), n);
            DiscOutputScalar<Level>(w1.get(), pitch, taps, o2.data(), n);
            ASSERT_EQ(o1, o2) << "r " << r << " y " << y;
#if TESSARY_HAVE_AVX2
            if (wide) {
                Bytes o3(outputs);
                DiscOutputGroups<Level>(DiscKernelsFor(GroupForm::Avx2), w3.get(), pitch, taps, o3.data(), n);
                ASSERT_EQ(o3, o2) << "avx2 r " << r << " y " << y << " n " << n;
                DiscWindowStepGroups<Level>(DiscKernelsFor(GroupForm::Avx2), w3.get(), P.get() + (y + 1) * pitch, pitch, r, count,
                                                              clear3.data());
            }
#endif
            std::memcpy(w2.get(), w1.get(), want.size());
            DiscWindowStepGroups<Level>(DiscKernelsFor(GroupForm::Sse2), w1.get(), P.get() + (y + 1) * pitch, pitch, r, count,
                                                          clear1.data());
            DiscWindowStepGroups<Level>(DiscKernelsFor(GroupForm::Scalar), w2.get(), P.get() + (y + 1) * pitch, pitch, r, count,
                                                            clear2.data());
            WindowAt<Level>(P.get(), pitch, r, y + 1, want.data());
            ASSERT_EQ(Bytes(w1.get(), w1.get() + want.size()), want) << "r " << r << " y " << y;
            ASSERT_EQ(Bytes(w2.get(), w2.get() + want.size()), want) << "r " << r << " y " << y;
            if (wide) {
                ASSERT_EQ(Bytes(w3.get(), w3.get() + want.size()), want) << "avx2 r " << r << " y " << y;
            }
        }
    }
}

TEST(DiscFilter, EveryKernelFormAgrees) {
    CompareKernels<MaxLevel>();
    CompareKernels<MinLevel>();
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace
}  // namespace tessary
