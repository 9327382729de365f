// The mask builders against a plain statement of their step lists, composed
// of the (separately tested) blur and neighbourhood filters, on seeded random
// shapes, random settings in and out of range, and widths covering every
// residue of the noise groups. The offset, the shifts and the plane passes are
// written here from their rules, not taken from the library; the noise is the
// shared model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "effect_test_util.h"
#include "effects/effect_masks.h"
#include "mask/blur.h"
#include "mask/morphology.h"
#include "tessary.h"
#include "test_support.h"

using namespace tessary;
using namespace tessary::effects_test;

namespace {

// Size of a plane whose rows follow each other without padding; w also serves as the stride in the
// filter calls.
struct Geometry {
    int w, h;
};

// An offset for reading: pixel x takes its value from x + dx, so the shape itself moves by (-dx,
// -dy).
struct Shift {
    int dx, dy;
};

// Degrees to radians in single precision (the product with the single
// 1/180, then pi in double, rounded once), single cosine and sine, the
// single products with the distance, + 0.499999 in single, truncation.
Shift LightShift(float Angle, int Distance) {
    const float degrees = Angle * 0.0055555557f;
    const float theta = static_cast<float>(static_cast<double>(degrees) * 3.141592502593994);
    const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float s = static_cast<float>(std::sin(static_cast<double>(theta)));
    const float d = static_cast<float>(Distance);
    const float x = d * c;
    // Rows count downwards while the sine grows upwards, hence the minus sign.
    const float y = d * -s;
    // Truncation goes towards zero, so adding this to a negative value rounds it short: 5 becomes
    // 5.499999 and then 5, but -5 becomes -4.500001 and then -4. Replacing it with a symmetric
    // rounding would break the known offsets below.
    const float half = 0.4999989867210388f;
    const float rx = x + half, ry = y + half;
    return {static_cast<int>(rx), static_cast<int>(ry)};
}

// Each pixel reads Alpha at (x + dx, y + dy), 0 beyond the plane.
Plane Shifted(const Plane& Alpha, Geometry G, int dx, int dy) {
    Plane out(Alpha.size());
    for (int y = 0; y < G.h; ++y)
        for (int x = 0; x < G.w; ++x) {
            const long sx = static_cast<long>(x) + dx, sy = static_cast<long>(y) + dy;
            out[y * G.w + x] = (sx >= 0 && sx < G.w && sy >= 0 && sy < G.h) ? Alpha[sy * G.w + sx] : 0;
        }
    return out;
}

// Looks each level up in Curve, which must therefore have 256 entries.
void Contour(Plane& P, const Plane& Curve) {
    for (auto& v : P) v = Curve[v];
}

void Invert(Plane& P) {
    for (auto& v : P) v = static_cast<uint8_t>(255 - v);
}

// Expects A to be at least B at every pixel, or the byte would wrap. The callers meet this because
// a dilation is never below its source and an erosion never above it.
Plane Difference(const Plane& A, const Plane& B) {
    Plane out(A.size());
    for (std::size_t i = 0; i < A.size(); ++i) out[i] = static_cast<uint8_t>(A[i] - B[i]);
    return out;
}

// These helpers work in place and return nothing because ASSERT_EQ can only be used in a void
// function. A failure leaves the helper but not its caller, which carries on with the plane as it
// is.
void Dilate(Plane& P, Geometry G, int R) { ASSERT_EQ(DilateMask(P.data(), P.data(), G.w, G.h, G.w, R), 0); }
void Erode(Plane& P, Geometry G, int R) { ASSERT_EQ(ErodeMask(P.data(), P.data(), G.w, G.h, G.w, R), 0); }
void Blur(Plane& P, Geometry G, int R) { ASSERT_EQ(ExpBlur(P.data(), P.data(), G.w, G.h, G.w, R), 0); }
// The blur as two separate calls, rows first and then columns. The step lists below say which
// masks use this form and which use ExpBlur.
void BlurPasses(Plane& P, Geometry G, int R) {
    ASSERT_EQ(ExpBlurHorizontal(P.data(), P.data(), G.w, G.h, G.w, R), 0);
    ASSERT_EQ(ExpBlurVertical(P.data(), P.data(), G.w, G.h, G.w, R), 0);
}

// The noise from its percent, by the shared model.
void Noise(Plane& P, Geometry G, int Percent) {
    // The cast truncates: 64 percent gives 163.2 and so 163. 100 percent gives 254, because 100 *
    // 2.55 comes out just below 255 in double.
    reference::ModelNoise(P, G.w, G.h, static_cast<int>(static_cast<double>(Percent) * 2.55));
}

int Clamp(int v, int lo, int hi) { return std::min(hi, std::max(lo, v)); }

// One set of fields for all builders. growth is the spread or the choke; for strokes distance
// carries the stroke size and size carries the softening. Fields a builder does not take are
// ignored.
struct Settings {
    float angle;
    int distance, growth, size, noise, invert, position;
};

// ---- the step lists -------------------------------------------------------

Plane DropShadow(const Plane& Alpha, Geometry G, Settings S, const Plane& Curve) {
    // The drop shadow accepts distance 0, unlike the inner shadow and the gloss, whose lower limit
    // is 1.
    const int size = Clamp(S.size, 0, 100), distance = Clamp(S.distance, 0, 250);
    const int spread = Clamp(S.growth, 0, 100), noise = Clamp(S.noise, 0, 100);
    const Shift o = LightShift(S.angle, distance);
    Plane m = Shifted(Alpha, G, o.dx, o.dy);
    // Rounds to the nearest pixel with an exact half going down: spread 50 on size 1 gives 99 /
    // 100 = 0, spread 51 gives 100 / 100 = 1. At spread 100 the result is size itself, so r never
    // exceeds size.
    const int r = (spread * size + 49) / 100;
    if (r > 0) Dilate(m, G, r);
    // What the dilation did not use goes to the blur. The second test keeps a spread of 100 from
    // asking for a blur of radius 0.
    if (size != 0 && size != r) Blur(m, G, size - r);
    Contour(m, Curve);
    if (noise > 0) Noise(m, G, noise);
    return m;
}

// Noise is clamped to 0..100 as the drop shadow's is (this library's choice).
Plane InnerShadow(const Plane& Alpha, Geometry G, Settings S, const Plane& Curve) {
    const int size = Clamp(S.size, 0, 100), distance = Clamp(S.distance, 1, 250);
    const int choke = Clamp(S.growth, 0, 100), noise = Clamp(S.noise, 0, 100);
    const Shift o = LightShift(S.angle, distance);
    Plane m = Shifted(Alpha, G, o.dx, o.dy);
    // Inverting before the dilation makes the choke push the shadow further into the shape; the
    // other way round it would shrink it.
    Invert(m);
    const int r = (choke * size + 49) / 100;
    if (r > 0) Dilate(m, G, r);
    if (size - r > 0) BlurPasses(m, G, size - r);
    Contour(m, Curve);
    if (noise != 0) Noise(m, G, noise);
    return m;
}

Plane Gloss(const Plane& Alpha, Geometry G, Settings S, const Plane& Curve) {
    const int size = Clamp(S.size, 0, 100), distance = Clamp(S.distance, 1, 250);
    const Shift o = LightShift(S.angle, distance);
    const Plane forward = Shifted(Alpha, G, o.dx, o.dy), back = Shifted(Alpha, G, -o.dx, -o.dy);
    Plane m(Alpha.size());
    // Exclusive or, not subtraction, so partial levels combine bit by bit. The two reads use one
    // offset and its exact negative.
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = forward[i] ^ back[i];
    if (size > 0) BlurPasses(m, G, size);
    Contour(m, Curve);
    // Exactly 1 inverts; 2 and -1, which the random trials also pass, do not.
    if (S.invert == 1) Invert(m);
    return m;
}

Plane Stroke(const Plane& Alpha, Geometry G, Settings S, const Plane& Curve) {
    // A stroke is at least one pixel wide, so sizes 0 and -4 act as 1.
    const int size = Clamp(S.distance, 1, 250), soften = Clamp(S.size, 0, 100), noise = Clamp(S.noise, 0, 100);
    Plane m;
    if (S.position == VX_STROKE_OUTSIDE) {
        Plane dilated = Alpha;
        Dilate(dilated, G, size);
        m = Difference(dilated, Alpha);
        if (soften > 0) BlurPasses(m, G, soften);
    } else if (S.position == VX_STROKE_INSIDE) {
        m = Alpha;
        Erode(m, G, size);
        if (soften > 0) Blur(m, G, soften);
        // The opposite sense to the gloss: 0 inverts the eroded shape, which lights the band
        // between it and the edge, and any other value leaves it as it is.
        if (S.invert == 0) Invert(m);
    } else {
        // Both filters start from copies of Alpha. Running one on the result of the other would
        // give a different band.
        Plane eroded = Alpha, dilated = Alpha;
        Erode(eroded, G, size);
        Dilate(dilated, G, size);
        m = Difference(dilated, eroded);
        if (soften > 0) Blur(m, G, soften);
    }
    Contour(m, Curve);
    if (noise != 0) Noise(m, G, noise);
    return m;
}

// ---- inputs ---------------------------------------------------------------

// A few overlapping discs and rectangles with soft rims and partial levels,
// sometimes reaching the border.
Plane RandomShape(Geometry G, std::mt19937& Rng) {
    Plane m(static_cast<std::size_t>(G.w) * G.h, 0);
    const int pieces = 1 + static_cast<int>(Rng() % 4);
    for (int p = 0; p < pieces; ++p) {
        // The centre lies between -2 and two pixels past the far edge's last-but-one column or
        // row, so some pieces are cut by the border.
        const double cx = Rng() % (G.w + 4) - 2.0, cy = Rng() % (G.h + 4) - 2.0;
        // The modulus is kept at 2 or more, so that planes one pixel wide or high still see two
        // different radii.
        const double r = 1.0 + Rng() % std::max(2, std::min(G.w, G.h));
        const double rim = 0.5 + (Rng() % 40) / 10.0;
        const bool disc = Rng() % 2;
        const int level = Rng() % 3 ? 255 : 60 + static_cast<int>(Rng() % 190);
        for (int y = 0; y < G.h; ++y)
            for (int x = 0; x < G.w; ++x) {
                const double d = disc ? std::hypot(x - cx, y - cy) : std::max(std::abs(x - cx), std::abs(y - cy));
                // Coverage is 1 up to r - rim and falls to 0 at r. With r = 6 and rim = 2,
                // distance 5 gives 0.5, and level 255 becomes 128.
                const double t = std::clamp((r - d) / rim, 0.0, 1.0);
                uint8_t& v = m[y * G.w + x];
                // Taking the maximum lets pieces overlap without a sum that could exceed 255.
                v = std::max<uint8_t>(v, static_cast<uint8_t>(std::lround(t * level)));
            }
    }
    return m;
}

// Yields the identity, its inverse, a square curve, or random bytes. The last is not monotonic, so
// a contour applied at the wrong step is unlikely to go unnoticed.
Plane RandomCurve(std::mt19937& Rng) {
    Plane c = IdentityCurve();
    switch (Rng() % 4) {
        case 0: break;
        case 1:
            for (int k = 0; k < 256; ++k) c[k] = static_cast<uint8_t>(255 - k);
            break;
        case 2:
            for (int k = 0; k < 256; ++k) c[k] = static_cast<uint8_t>((k * k) / 255);
            break;
        default:
            for (auto& v : c) v = static_cast<uint8_t>(Rng());
    }
    return c;
}

// One time in three returns a value from Special, which may lie outside the accepted range to
// exercise the clamps; otherwise a value from Lo to Hi, both included.
int Pick(std::mt19937& Rng, std::initializer_list<int> Special, int Lo, int Hi) {
    if (Rng() % 3 == 0) return *(Special.begin() + Rng() % Special.size());
    return Lo + static_cast<int>(Rng() % static_cast<unsigned>(Hi - Lo + 1));
}

float PickAngle(std::mt19937& Rng) {
    static constexpr float known[] = {0.0f, 45.0f, 90.0f, 180.0f, 270.0f, 360.0f, -90.0f, 120.0f};
    if (Rng() % 3 == 0) return known[Rng() % 8];
    return std::uniform_real_distribution<float>(-720.0f, 720.0f)(Rng);
}

// Trials 22, 45, 68, 91 and 114 get planes over 1000 wide and 2 or 3 high; the rest run through
// widths 1 to 40 in turn with heights up to 18.
Geometry PickGeometry(int Trial, std::mt19937& Rng) {
    if (Trial % 23 == 22) return {1000 + static_cast<int>(Rng() % 200), 2 + static_cast<int>(Rng() % 2)};
    return {1 + Trial % 40, 1 + static_cast<int>(Rng() % 18)};
}

enum class Builder { Drop, Inner, Gloss, Outside, Inside, Center };

const char* Name(Builder B) {
    switch (B) {
        case Builder::Drop: return "drop shadow";
        case Builder::Inner: return "inner shadow";
        case Builder::Gloss: return "gloss";
        case Builder::Outside: return "outside stroke";
        case Builder::Inside: return "inside stroke";
        case Builder::Center: return "centre stroke";
    }
    return "";
}

// Hands each builder just the settings it takes. The final -1 cannot pass for success, which is 0.
VX_Status RunBuilder(Builder B, const uint8_t* Alpha, uint8_t* Mask, Geometry G, Settings S, const uint8_t* Curve) {
    switch (B) {
        case Builder::Drop:
            return BuildDropShadowMask(RunGroupForm(), Alpha, Mask, G.w, G.h, S.angle, S.distance, S.growth, S.size, S.noise, Curve);
        case Builder::Inner:
            return BuildInnerShadowMask(RunGroupForm(), Alpha, Mask, G.w, G.h, S.angle, S.distance, S.growth, S.size, S.noise, Curve);
        case Builder::Gloss:
            return BuildGlossMask(RunGroupForm(), Alpha, Mask, G.w, G.h, S.angle, S.distance, S.size, S.invert, Curve);
        case Builder::Outside:
            return BuildOutsideStrokeMask(RunGroupForm(), Alpha, Mask, G.w, G.h, S.distance, S.size, S.noise, Curve);
        case Builder::Inside:
            return BuildInsideStrokeMask(RunGroupForm(), Alpha, Mask, G.w, G.h, S.distance, S.size, S.invert, S.noise, Curve);
        case Builder::Center:
            return BuildCenterStrokeMask(RunGroupForm(), Alpha, Mask, G.w, G.h, S.distance, S.size, S.noise, Curve);
    }
    return -1;
}

// S is a copy, so setting the position here does not reach the caller, which leaves that field at
// 0.
Plane Reference(Builder B, const Plane& Alpha, Geometry G, Settings S, const Plane& Curve) {
    switch (B) {
        case Builder::Drop: return DropShadow(Alpha, G, S, Curve);
        case Builder::Inner: return InnerShadow(Alpha, G, S, Curve);
        case Builder::Gloss: return Gloss(Alpha, G, S, Curve);
        case Builder::Outside: S.position = VX_STROKE_OUTSIDE; return Stroke(Alpha, G, S, Curve);
        case Builder::Inside: S.position = VX_STROKE_INSIDE; return Stroke(Alpha, G, S, Curve);
        case Builder::Center: S.position = VX_STROKE_CENTER; return Stroke(Alpha, G, S, Curve);
    }
    return {};
}

}  // namespace

TEST(MaskBuilders, FollowTheirStepListsOnRandomShapes) {
    std::mt19937 rng(20261222);
    for (Builder b : {Builder::Drop, Builder::Inner, Builder::Gloss, Builder::Outside, Builder::Inside,
                      Builder::Center}) {
        const bool stroke = b == Builder::Outside || b == Builder::Inside || b == Builder::Center;
        for (int trial = 0; trial < 120; ++trial) {
            const Geometry g = PickGeometry(trial, rng);
            const bool wide = g.w >= 1000;
            const Plane alpha = RandomShape(g, rng), curve = RandomCurve(rng);
            Settings s{};
            s.angle = PickAngle(rng);
            // Strokes: distance carries Size (1..250), size carries Soften.
            s.distance = stroke ? Pick(rng, {0, -4, 1, 300}, 1, wide ? 4 : 9) : Pick(rng, {0, -3, 1, 300}, 1, 9);
            // 50 and 51 sit on either side of the rounding half in the growth formula; -10 and 150
            // must be clamped.
            s.growth = Pick(rng, {0, 50, 51, 100, -10, 150}, 0, 100);
            s.size = Pick(rng, {0, 1, -5, 130}, 0, wide ? 6 : 12);
            s.noise = rng() % 2 ? 0 : Pick(rng, {1, 100, -30, 400}, 1, 100);
            s.invert = Pick(rng, {0, 1, 2, -1}, 0, 1);
            // std::rand gets its own seed, kept apart from rng, so that the noise can be replayed
            // for the reference without disturbing the choice of trials.
            const unsigned seed = rng();

            test::GuardedBuffer alphaBuf(alpha.size()), maskBuf(alpha.size()), curveBuf(256);
            alphaBuf.assign(alpha);
            curveBuf.assign(curve);
            // A known fill shows mask pixels the builder leaves unwritten.
            std::memset(maskBuf.data(), 0xEE, maskBuf.size());
            std::srand(seed);
            ASSERT_EQ(RunBuilder(b, alphaBuf.data(), maskBuf.data(), g, s, curveBuf.data()), 0);
            // The next number after the builder is compared below with the next one after the
            // reference. Equal values mean both consumed the same number of draws, even where the
            // mask alone would not show it.
            const int nextAfterBuilder = std::rand();
            std::srand(seed);
            const Plane expected = Reference(b, alpha, g, s, curve);
            ASSERT_EQ(maskBuf.copy(), expected)
                << Name(b) << " trial " << trial << ": " << g.w << "x" << g.h << " angle " << s.angle << " distance "
                << s.distance << " growth " << s.growth << " size " << s.size << " noise " << s.noise << " invert "
                << s.invert;
            ASSERT_EQ(std::rand(), nextAfterBuilder) << Name(b) << " trial " << trial << ": draws";
            ASSERT_EQ(alphaBuf.copy(), alpha) << Name(b) << ": Alpha written";
        }
    }
}

// The offsets the shadow and gloss builders take, over a sweep of angles and
// distances, against the rule written above (the known examples included).
TEST(MaskBuilders, OffsetOfEveryAngleFollowsTheSinglePrecisionRule) {
    const struct { float angle; int distance, dx, dy; } known[] = {
        {0, 5, 5, 0}, {180, 5, -4, 0}, {90, 5, 0, -4}, {270, 5, 0, 5}, {45, 5, 4, -3}, {90, 1, 0, 0}};
    for (auto c : known) {
        const Shift s = LightShift(c.angle, c.distance);
        EXPECT_EQ(s.dx, c.dx) << c.angle;
        EXPECT_EQ(s.dy, c.dy) << c.angle;
    }
    // Observed through the drop shadow's mask: one lit pixel, no growth or blur.
    const Geometry g{41, 41};
    // The lit pixel sits 20 from each border, and no offset here exceeds 20, so it stays inside
    // the plane at every angle.
    Plane alpha(g.w * g.h, 0);
    alpha[20 * g.w + 20] = 255;
    const Plane curve = IdentityCurve();
    for (int tenth = -3600; tenth <= 3600; tenth += 7) {
        const float angle = tenth / 10.0f;
        for (int distance : {1, 2, 7, 13, 20}) {
            Plane mask(alpha.size());
            ASSERT_EQ(BuildDropShadowMask(RunGroupForm(), alpha.data(), mask.data(), g.w, g.h, angle, distance, 0, 0, 0, curve.data()),
                      0);
            const Shift s = LightShift(angle, distance);
            Plane expected(alpha.size(), 0);
            // The lit pixel appears where x + dx = 20, that is at 20 - dx, and likewise for y.
            expected[(20 - s.dy) * g.w + (20 - s.dx)] = 255;
            ASSERT_EQ(mask, expected) << "angle " << angle << " distance " << distance;
        }
    }
}

// The window start of a row is taken in single precision: for widths above
// 2048 the product can round up to the next whole number where exact
// integers would not (for Width 2333, four draws of the 32768 do). A seed is
// searched for which one of the row draws lands on such a case, so the
// comparison tells the two readings apart.
TEST(MaskBuilders, NoiseWindowStartRoundsInSinglePrecision) {
    const Geometry g{2333, 64};
    unsigned seed = 1;
    for (bool found = false; !found; ++seed) {
        ASSERT_LT(seed, 100000u) << "no seed found";
        std::srand(seed);
        // Skips the 2 * 2333 = 4666 draws that come before the row draws, so that the loop below
        // sees the numbers that choose the window starts.
        for (int j = 0; j < 2 * g.w; ++j) std::rand();
        for (int y = 0; y < g.h && !found; ++y) {
            const int r = std::rand() & 0x7FFF;
            const float unit = static_cast<float>(r) * (1.0f / 32768.0f);
            // Near 2000 neighbouring floats are 4 / 32768 apart, so a product with the fraction
            // 32767 / 32768 rounds up to the next whole number. The integer form on the right
            // always rounds down.
            found = static_cast<int>(unit * static_cast<float>(g.w)) != (r * g.w) >> 15;
        }
        // Leaves before the loop's increment, which would otherwise move seed one past the one
        // that was found.
        if (found) break;
    }
    std::mt19937 rng(seed);
    Plane alpha(static_cast<std::size_t>(g.w) * g.h);
    for (auto& v : alpha) v = static_cast<uint8_t>(1 + rng() % 255);  // no level 0: every pixel is noised
    const Plane curve = IdentityCurve();
    // Without offset, growth or blur, and with the identity curve, the mask is Alpha plus full
    // noise, so a difference can come from the noise step alone.
    const Settings s{0.0f, 0, 0, 0, 100, 0, 0};
    Plane mask(alpha.size());
    std::srand(seed);
    ASSERT_EQ(RunBuilder(Builder::Drop, alpha.data(), mask.data(), g, s, curve.data()), 0);
    std::srand(seed);
    EXPECT_EQ(mask, Reference(Builder::Drop, alpha, g, s, curve)) << "seed " << seed;
}
