/*
 * Compares rendered gradients byte for byte with a per-pixel model, and the group forms with one
 * another. A Case carries style, geometry and stop options; Render hands it to RenderGradientStyle
 * while Model works out the same image in plain loops, both over a buffer prefilled with 0xA5, so
 * stray writes into row padding show up as well. The model takes its ramp table and arctangent
 * from the library, so it judges the rendering around them and not those functions themselves.
 * Further tests pin hand-worked pixels, A = B, the order of the parameter checks, failed
 * allocations, restored stops and rows drawn through a mask.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gradient_stops.h"
#include "alloc.h"
#include "fill/gradient_ramp.h"
#include "fill/gradient_render.h"
#include "test_support.h"

using namespace tessary;
using tessary::test::GuardedBuffer;

namespace {

// The values go to RenderGradientStyle as plain integers, and RandomCase draws them as 0 to 3, so
// they must stay contiguous and in this order.
enum Style { kLinear = 0, kRadial = 1, kAngle = 2, kReflected = 3 };

using test::PresetStops;
using test::Stops;

// The tests fill this by position in braces, so the field order matters. A is the start or centre
// and B the end point; a case that stops after by gets preset 0, unreversed and not smoothed.
struct Case {
    int style;
    int w, h, pitch;
    int ax, ay, bx, by;
    int preset = 0, reverse = 0, smooth = 0;
};

// The stops are built afresh for every call, so no render can influence the next through the
// colour array it is given. Without a status pointer a failed call shows up only as an image still
// full of 0xA5.
std::vector<uint8_t> Render(const Case& c, GroupForm form, VX_Status* status = nullptr) {
    std::vector<uint8_t> image(static_cast<size_t>(c.pitch) * c.h, 0xA5);
    Stops s = PresetStops(c.preset);
    const VX_Status st = RenderGradientStyle(c.style, form, image.data(), c.w, c.h, c.pitch, c.ax, c.ay, c.bx, c.by,
                                             s.Colours, s.Positions, s.Count, c.reverse, 0, c.smooth);
    if (status) *status = st;
    return image;
}

// Copying the four bytes avoids an unaligned or aliased read. On a little-endian processor blue
// ends up in the low byte, as in the ramp entries.
uint32_t PixelAt(const std::vector<uint8_t>& image, int pitch, int x, int y) {
    uint32_t p;
    std::memcpy(&p, &image[static_cast<size_t>(y) * pitch + 4 * x], 4);
    return p;
}

// The ramp index of a rounded or truncated float position: beyond the last
// entry (or not a number) is the last entry.
int IndexOf(double v) {
    // The negated comparison is also true for NaN, which v >= 9999.0 would let through to the
    // cast, where converting NaN to int is undefined.
    if (!(v < 9999.0)) return 9999;
    return static_cast<int>(v);
}
int Rne(float v) { return IndexOf(std::nearbyint(v)); }
// Callers that want rounding add half beforehand: 1.5 + 0.499999 = 1.999999 truncates to 1, where
// Rne gives 2.
int Trunc(float v) { return IndexOf(std::trunc(v)); }

// Model of the four styles written pixel by pixel from their behaviour:
// grouped pixels round to even, tail pixels add 0.499999 and truncate; the
// linear distance is stepped by single additions along the row.
std::vector<uint8_t> Model(const Case& c) {
    std::vector<uint8_t> image(static_cast<size_t>(c.pitch) * c.h, 0xA5);
    Stops s = PresetStops(c.preset);
    if (c.reverse == 1)
        for (int i = 0; i < s.Count / 2; ++i) std::swap(s.Colours[i], s.Colours[s.Count - 1 - i]);
    std::vector<uint32_t> ramp(kRampEntries);
    BuildRampTable(s.Colours, s.Positions, s.Count, c.smooth, ramp.data());
    const uint32_t first = s.Colours[0], last = s.Colours[s.Count - 1];
    const long long dx = c.bx - c.ax, dy = c.by - c.ay;
    // Width 7 gives one group of four and three tail pixels; widths below 4 are all tail.
    const int grouped = c.w / 4 * 4;
    const float half = 0.499999f;
    for (int y = 0; y < c.h; ++y) {
        std::vector<uint32_t> row(c.w);
        if (c.style == kLinear || c.style == kReflected) {
            const float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // The small addend keeps the reciprocal finite when A = B. It also makes the projected
            // length lp slightly shorter than len, so the two cannot be swapped for each other
            // below.
            const float inv = 1.0f / (len + 0.0001f);
            const float inc = static_cast<float>(dx) * inv;
            // Signed distance of pixel (0, y) from A along the direction to B. For A = (10, 30)
            // and B = (90, 30) it is about -800 / 80 = -10, and it grows by about 1 per column.
            // The order of the float operations matters, because the images are compared for exact
            // equality.
            const float t0 = static_cast<float>(-(dx * c.ax + dy * c.ay) + y * dy) * inv;
            float lane[4] = {t0, t0 + inc, inc * 2.0f + t0, inc * 3.0f + t0};
            const float lp = static_cast<float>(dx * dx + dy * dy) * inv;
            const float k = c.style == kLinear ? 9999.0f / std::fabs(lp) : 9999.0f / len;
            for (int x = 0; x < grouped; x += 4) {
                // Each group is judged as a whole. A linear group takes the first colour outright
                // only if none of its lanes is on B's side of A; a reflected group takes the last
                // colour only if all four lanes are at least len away.
                bool inFront = false, allBeyond = true;
                for (int j = 0; j < 4; ++j) {
                    inFront = inFront || (lane[j] < 0) == (lp < 0);
                    allBeyond = allBeyond && std::fabs(lane[j]) >= len;
                }
                // In a mixed group each lane goes through the ramp: linear lanes behind A are
                // clamped to distance 0, and lanes beyond the end land on entry 9999. That entry
                // may differ by a level from the last stop's colour, so replacing the group test
                // by a pixel test would change the image.
                for (int j = 0; j < 4; ++j) {
                    if (c.style == kLinear)
                        row[x + j] = !inFront ? first
                                              : ramp[Rne(((lane[j] < 0) == (lp < 0) ? std::fabs(lane[j]) : 0.0f) * k)];
                    else
                        row[x + j] = allBeyond ? last : ramp[Rne(std::fabs(lane[j]) * k)];
                    // The lanes advance by repeated addition so that rounding error builds up step
                    // by step; computing t0 + x * inc instead would give slightly different
                    // positions further along the row.
                    lane[j] += inc * 4.0f;
                }
            }
            // After the loop lane[0] is the distance at column grouped, so the tail goes on from
            // the accumulated value. With no groups it is still t0.
            float t = lane[0];
            for (int x = grouped; x < c.w; ++x, t += inc) {
                if (c.style == kLinear)
                    row[x] = (t < 0) == (lp < 0) ? ramp[Trunc(std::fabs(t) * k + half)] : first;
                else
                    row[x] = std::fabs(t) < len ? ramp[Trunc(std::fabs(t) * k + half)] : last;
            }
            // With A = B the scale k is infinite and the indices computed above mean nothing, so
            // the whole row is replaced: entry 0 for linear, the last colour for reflected.
            if (dx == 0 && dy == 0) std::fill(row.begin(), row.end(), c.style == kLinear ? ramp[0] : last);
        } else if (c.style == kRadial) {
            const long long r2 = dx * dx + dy * dy;
            const float k = 9999.0f / std::sqrt(static_cast<float>(r2));
            auto d2 = [&](int x) { return (long long)(x - c.ax) * (x - c.ax) + (long long)(y - c.ay) * (y - c.ay); };
            auto dist = [&](int x) { return std::sqrt(static_cast<float>(d2(x))); };
            for (int x = 0; x < grouped; x += 4) {
                // Squared distances are compared as integers, so the edge is exact. A grouped
                // pixel exactly on the radius does not count as outside and reads ramp entry 9999,
                // while a tail pixel there takes the last colour, since the tail asks for strictly
                // less than r2.
                const bool outside = d2(x) > r2 && d2(x + 1) > r2 && d2(x + 2) > r2 && d2(x + 3) > r2;
                for (int j = 0; j < 4; ++j) row[x + j] = outside ? last : ramp[Rne(dist(x + j) * k)];
            }
            for (int x = grouped; x < c.w; ++x) row[x] = d2(x) < r2 ? ramp[Trunc(dist(x) * k + half)] : last;
            // A zero radius makes k infinite and the centre pixel 0 * infinity, which is NaN; the
            // row is filled with the last colour instead.
            if (r2 == 0) std::fill(row.begin(), row.end(), last);
        } else {
            // The y difference is taken as A minus B because rows count downwards, which makes
            // angles grow counterclockwise on screen. The offset turns the ramp so that it starts
            // in the direction of B: with B straight up, a0 is pi / 2 and the offset about -2500.
            const float a0 = ApproxAtan2(static_cast<float>(c.ay - c.by), static_cast<float>(c.bx - c.ax));
            const int offset = static_cast<int>(std::trunc(((a0 * -0.5f) * 0.3183099f) * 10000.0f));
            // Negative indices move up by 9999, not 10000, so -1 becomes 9998 and -2500 becomes
            // 7499. The extremes are clamped: -10000 would give -1 and becomes 0, and 10000
            // becomes 9999.
            auto wrap = [](int i) { return i < 0 ? std::max(i + 9999, 0) : std::min(i, 9999); };
            const float Y = static_cast<float>(c.ay - y);
            for (int x = 0; x < c.w; ++x) {
                const float X = static_cast<float>(x - c.ax);
                // The factor 1591.5496 spreads a full circle over about 10000 entries. Groups
                // round the angle first and then add the integer offset; the tail adds the offset
                // as a float and truncates without a half, so the same angle can give neighbouring
                // entries.
                if (x < grouped)
                    row[x] = ramp[wrap(static_cast<int>(std::nearbyint(ApproxAtan2Grouped(Y, X) * 1591.5496f)) + offset)];
                else
                    row[x] = ramp[wrap(static_cast<int>(
                        std::trunc(ApproxAtan2(Y, X) * 1591.5496f + static_cast<float>(offset))))];
            }
        }
        // Only the pixels are copied, so the padding keeps 0xA5 and takes part in the comparison.
        std::memcpy(&image[static_cast<size_t>(y) * c.pitch], row.data(), 4 * static_cast<size_t>(c.w));
    }
    return image;
}

// Each draw is a statement of its own, which fixes the order in which the generator is consumed.
// The standard does not fix the distribution's algorithm, so the same seed may give other cases
// with another standard library.
Case RandomCase(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Case c;
    c.style = pick(0, 3);
    c.w = pick(1, 41);
    c.h = pick(1, 9);
    // Padding stays below Width bytes: a pitch of 5 x Width is refused, as the checks test shows
    // with 25 for width 5.
    c.pitch = 4 * c.w + pick(0, c.w - 1);
    c.ax = pick(-30, 70);
    c.ay = pick(-10, 20);
    // One draw in six forces equal x, and the next line does the same for y, so vertical,
    // horizontal and A = B geometry turn up far more often than by chance.
    c.bx = pick(0, 5) == 0 ? c.ax : pick(-30, 70);
    c.by = pick(0, 5) == 0 ? c.ay : pick(-10, 20);
    c.preset = pick(0, 6);
    c.reverse = pick(0, 1);
    c.smooth = pick(0, 1);
    return c;
}

// The forms this processor runs: the scalar statement, SSE2 and AVX2.
std::vector<GroupForm> Forms() {
    std::vector<GroupForm> forms;
    // Calling a form whose instructions the processor lacks would end the whole test program, so
    // such forms are left out.
    for (GroupForm f : kGroupForms)
        if (ProcessorRuns(f)) forms.push_back(f);
    return forms;
}

}  // namespace

TEST(GradientStyles, EveryFormMatchesTheModelOnRandomGeometry) {
    std::mt19937 rng(2024);
    for (int i = 0; i < 3000; ++i) {
        const Case c = RandomCase(rng);
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " " << c.w << "x" << c.h << " A(" << c.ax << ","
                                        << c.ay << ") B(" << c.bx << "," << c.by << ") preset " << c.preset);
        const std::vector<uint8_t> model = Model(c);
        for (GroupForm f : Forms()) ASSERT_EQ(Render(c, f), model) << static_cast<int>(f);
    }
}

TEST(GradientStyles, FormsAgreeFarFromTheImage) {
    // Centres far away take the forms off their narrow lanes; squared
    // distances beyond 2^53 and offsets beyond 32 bits included.
    std::mt19937 rng(99);
    const int distant[] = {1 << 20, 1 << 25, (1 << 26) + 3, 1 << 28, INT32_MAX - 2, INT32_MIN, INT32_MIN + 7};
    for (int style = 0; style < 4; ++style)
        for (int ax : distant)
            for (int ay : {1, -(1 << 25), INT32_MAX})
                for (int by : {-3, 1 << 27, INT32_MAX}) {
                    // Width 23 gives five groups and a tail of three. Braced initialisers are
                    // evaluated left to right, so bx is drawn before the preset.
                    const Case c{style, 23, 3, 92, ax, ay, static_cast<int>(rng() % 50), by,
                                 static_cast<int>(rng() % 7)};
                    SCOPED_TRACE(::testing::Message() << "style " << style << " A " << ax << "," << ay << " by " << by);
                    VX_Status s1, s2;
                    // The scalar image is the reference here in place of Model, and its status is
                    // checked too, so that two failed renders cannot pass as equal.
                    const std::vector<uint8_t> plain = Render(c, GroupForm::Scalar, &s1);
                    EXPECT_EQ(s1, VX_STATUS_OK);
                    for (GroupForm f : Forms()) {
                        EXPECT_EQ(Render(c, f, &s2), plain) << static_cast<int>(f);
                        EXPECT_EQ(s2, VX_STATUS_OK);
                    }
                }
}

TEST(GradientStyles, WorkedExamples) {
    // Linear from A = (10, 30) to B = (90, 30) on 100 x 60, black to white.
    const Case lin{kLinear, 100, 60, 400, 10, 30, 90, 30};
    const std::vector<uint8_t> img = Render(lin, kGroupForm);
    for (int y : {0, 30, 59}) {
        EXPECT_EQ(PixelAt(img, 400, 10, y), 0xFF000000u);
        for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelAt(img, 400, x, y), 0xFF000000u) << x;
        // Column 90 is B itself; from 91 on the position is past 9999 and clamps to the last
        // entry.
        for (int x = 91; x < 100; ++x) EXPECT_EQ(PixelAt(img, 400, x, y), 0xFFFFFFFFu) << x;
        EXPECT_EQ(PixelAt(img, 400, 50, y) & 0xFF, 128u);  // half way
    }

    // Angle style with B straight right of the centre: straight up is entry
    // 2500, straight left 5000, in a grouped column (x = 1) and in the tail
    // column (x = 4) alike.
    Stops s = PresetStops(0);
    std::vector<uint32_t> ramp(kRampEntries);
    BuildRampTable(s.Colours, s.Positions, s.Count, 0, ramp.data());
    for (int cx : {1, 4}) {
        // B lies on the centre's row, so the offset is 0 and entries can be read straight from the
        // angle. Width 5 makes columns 0 to 3 a group and column 4 the tail.
        const Case ang{kAngle, 5, 9, 20, cx, 4, cx + 10, 4};
        for (GroupForm f : Forms()) {
            const std::vector<uint8_t> a = Render(ang, f);
            EXPECT_EQ(PixelAt(a, 20, cx, 0), ramp[2500]) << cx;
            if (cx == 4) {
                // Column 0 is a grouped pixel: X = -4 and Y = 0 give pi, and pi * 1591.5496 rounds
                // to 5000.
                EXPECT_EQ(PixelAt(a, 20, 0, 4), ramp[5000]);
            }
        }
    }
}

TEST(GradientStyles, DegenerateGeometry) {
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    for (GroupForm f : Forms()) {
        // 1 x 1 radial and reflected: A = B, the last colour.
        EXPECT_EQ(PixelAt(Render({kRadial, 1, 1, 4, 0, 0, 0, 0}, f), 4, 0, 0), white);
        EXPECT_EQ(PixelAt(Render({kReflected, 1, 1, 4, 0, 0, 0, 0}, f), 4, 0, 0), white);
        // 2 x 1 linear with A = B: entry 0.
        const std::vector<uint8_t> two = Render({kLinear, 2, 1, 8, 1, 0, 1, 0}, f);
        EXPECT_EQ(PixelAt(two, 8, 0, 0), black);
        EXPECT_EQ(PixelAt(two, 8, 1, 0), black);
        // A radius of 0 inside a group holding the centre.
        const std::vector<uint8_t> dot = Render({kRadial, 8, 3, 32, 2, 1, 2, 1}, f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(dot, 32, x, y), white);
    }
}

TEST(GradientStyles, ChecksInOrderAndNothingWrittenOnFailure) {
    Stops s = PresetStops(0);
    GuardedBuffer image(4 * 5 * 2);
    auto run = [&](uint8_t* img, int style, int w, int h, int pitch, int count) {
        return RenderGradientStyle(style, kGroupForm, img, w, h, pitch, 0, 0, 4, 1, s.Colours, s.Positions, count,
                                   0, 0, 0);
    };
    // Width 0 is wrong as well, so this result shows that the null check comes first.
    EXPECT_EQ(run(nullptr, 0, 0, 2, 20, 2), VX_STATUS_NULL_REFERENCE);
    EXPECT_EQ(run(image.data(), 0, 0, 2, 20, 2), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(run(image.data(), 0, 5, 0, 20, 2), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(run(image.data(), 0, 5, 2, 19, 2), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(run(image.data(), 0, 5, 2, 25, 2), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(run(image.data(), 4, 5, 2, 20, 2), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(run(image.data(), 0, 5, 2, 20, 0), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(run(image.data(), 0, 5, 2, 20, 11), VX_STATUS_INVALID_PARAMETER);
    for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], 0);
    for (int style = 0; style < 4; ++style) {
        // The first callable clears the image before each attempt, since a run that succeeds
        // leaves pixels behind; the second then finds any byte written by a run that failed.
        test::SweepAllocationFailures(
            [&] {
                std::memset(image.data(), 0, image.size());
                return run(image.data(), style, 5, 2, 20, 2);
            },
                                      [&] {
                                          for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], 0);
                                      });
    }
}

TEST(GradientStyles, ReverseRestoresTheColoursAndWritesOnlyTheRows) {
    for (int style = 0; style < 4; ++style) {
        Stops s = PresetStops(6);
        const Stops original = s;
        // Pitch beyond 4 x Width: the bytes after each row stay as they were.
        const int w = 7, h = 3, pitch = 33;
        std::vector<uint8_t> image(pitch * h, 0x5A);
        ASSERT_EQ(RenderGradientStyle(style, kGroupForm, image.data(), w, h, pitch, 3, 1, 6, 2, s.Colours,
                                      s.Positions, s.Count, 0x301, 0, 0),
                  VX_STATUS_OK);
        // The renderer takes the caller's colour array as writable, so a reversal has to be undone
        // before it returns.
        for (int i = 0; i < s.Count; ++i) EXPECT_EQ(s.Colours[i], original.Colours[i]);
        for (int y = 0; y < h; ++y)
            for (int b = 4 * w; b < pitch; ++b) EXPECT_EQ(image[y * pitch + b], 0x5A);
        // Reverse 0x301 counts as 1: the same image as the stops reversed by hand.
        Stops manual = PresetStops(6);
        Reverse(manual.Colours, manual.Count);
        std::vector<uint8_t> expected(pitch * h, 0x5A);
        // Here reverse is 0 and the argument after it is 1 instead of 0, so equal images also show
        // that this argument does not affect the pixels.
        RenderGradientStyle(style, kGroupForm, expected.data(), w, h, pitch, 3, 1, 6, 2, manual.Colours,
                            manual.Positions, manual.Count, 0, 1, 0);
        EXPECT_EQ(image, expected) << style;
    }
}

TEST(GradientStyles, GroupsRoundHalvesToEvenWhileTheTailTruncates) {
    // A radius of 19998 makes k exactly 0.5, so a distance of 3 is position
    // 1.5: entry 2 in a group, entry 1 in the tail. Stops close to 0 make the
    // two entries differ.
    uint32_t colours[3] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const float positions[3] = {0.0f, 0.0003f, 1.0f};
    std::vector<uint32_t> ramp(kRampEntries);
    BuildRampTable(colours, positions, 3, 0, ramp.data());
    // If the two entries were equal, both rounding rules would pass and the test would show
    // nothing.
    ASSERT_NE(ramp[1], ramp[2]);
    for (GroupForm f : Forms()) {
        std::vector<uint8_t> image(20 * 4);
        ASSERT_EQ(RenderGradientStyle(kRadial, f, image.data(), 5, 4, 20, 1, 0, 1 + 19998, 0, colours, positions, 3,
                                      0, 0, 0),
                  VX_STATUS_OK);
        EXPECT_EQ(PixelAt(image, 20, 4, 0), ramp[1]);  // tail pixel, distance 3
        EXPECT_EQ(PixelAt(image, 20, 1, 3), ramp[2]);  // grouped pixel, distance 3
    }
}

TEST(GradientStyles, RowsThroughAMaskWriteOnlyTheVisiblePixels) {
    // Rows rendered through a shape mask in every form: groups of four
    // pixels at level 0 (either group of a pair) and tail pixels at level 0
    // keep what the row held, every other pixel is that of the whole
    // rendered image. Degenerate geometry (A = B but for the angle style)
    // paints one colour everywhere, mask or not.
    std::mt19937 rng(77);
    for (int i = 0; i < 600; ++i) {
        Case c = RandomCase(rng);
        c.pitch = 4 * c.w;
        const std::vector<uint8_t> whole = Render(c, GroupForm::Scalar);
        Stops s = PresetStops(c.preset);
        GradientRows rows;
        // One Prepare serves every row, form and mask of this case; RenderRow is then given only
        // what changes.
        ASSERT_EQ(rows.Prepare(c.style, c.w, c.ax, c.ay, c.bx, c.by, s.Colours, s.Positions, s.Count, c.reverse, 0,
                               c.smooth),
                  VX_STATUS_OK);
        std::vector<uint8_t> mask(c.w);
        const bool degenerate = c.style != kAngle && c.ax == c.bx && c.ay == c.by;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) mask[x] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
            // Single zeros alone would rarely fill a group, at roughly one in 81, so whole groups
            // are cleared as well.
            for (int x = 0; x + 4 <= c.w; x += 4)
                if (rng() % 3 == 0) std::memset(&mask[x], 0, 4);
            for (GroupForm f : Forms()) {
                std::vector<uint8_t> row(4 * c.w, 0x5A);
                rows.RenderRow(y, row.data(), mask.data(), f);
                for (int x = 0; x < c.w; ++x) {
                    const int g = x / 4 * 4;
                    // One nonzero level makes its whole group be written: mask 0 0 9 0 changes all
                    // four pixels. In the tail each pixel depends on its own level.
                    const bool kept = degenerate ? false
                                      : x < c.w / 4 * 4 ? (mask[g] | mask[g + 1] | mask[g + 2] | mask[g + 3]) == 0
                                                      : mask[x] == 0;
                    const uint8_t* expected = kept ? nullptr : &whole[static_cast<size_t>(y) * c.pitch + 4 * x];
                    for (int b = 0; b < 4; ++b)
                        ASSERT_EQ(row[4 * x + b], expected ? expected[b] : 0x5A)
                            << "form " << static_cast<int>(f) << " style " << c.style << " x " << x;
                }
            }
        }
    }
}
