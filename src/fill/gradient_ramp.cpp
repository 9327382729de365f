/*
 * Holds the built-in gradients and samples any list of stops into a table of pixels that the
 * renderer indexes by position. It also supplies the two arctangents of the angle style, which
 * differ in precision and must not be exchanged.
 */
#include "fill/gradient_ramp.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace tessary {

namespace {

// Shifts bind tighter than the or, so no brackets are needed: Bgra(25, 0, 225, 255) is 0xFFE10019.
constexpr uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

struct Stop {
    uint32_t Colour;
    float Position;
};

struct Preset {
    int32_t Count;
    Stop Stops[kMaxGradientStops];
};

// Positions must ascend from 0 to 1, or some ramp entries would find no enclosing pair and become
// 0. Two neighbouring stops of one colour hold it flat, as between 0 and 0.1 in the sixth preset.
constexpr Preset kPresets[] = {
    {2, {{Bgra(0, 0, 0, 255), 0.0f}, {Bgra(255, 255, 255, 255), 1.0f}}},
    {2, {{Bgra(0, 0, 0, 255), 0.0f}, {Bgra(0, 0, 0, 0), 1.0f}}},
    {2, {{Bgra(25, 0, 225, 255), 0.0f}, {Bgra(27, 96, 0, 255), 1.0f}}},
    {2, {{Bgra(89, 10, 41, 255), 0.0f}, {Bgra(0, 124, 255, 255), 1.0f}}},
    {3, {{Bgra(178, 0, 10, 255), 0.0f}, {Bgra(0, 0, 255, 255), 0.5f}, {Bgra(0, 252, 255, 255), 1.0f}}},
    {5,
     {{Bgra(184, 1, 11, 255), 0.0f},
      {Bgra(184, 1, 11, 255), 0.1f},
      {Bgra(3, 250, 253, 255), 0.5f},
      {Bgra(170, 2, 11, 255), 0.9f},
      {Bgra(170, 2, 11, 255), 1.0f}}},
    {10,
     {{Bgra(0, 0, 255, 0), 0.0f},
      {Bgra(0, 0, 255, 204), 0.07f},
      {Bgra(0, 0, 255, 255), 0.11f},
      {Bgra(0, 252, 255, 255), 0.28f},
      {Bgra(51, 180, 1, 255), 0.45f},
      {Bgra(255, 234, 0, 255), 0.6f},
      {Bgra(144, 3, 0, 255), 0.75f},
      {Bgra(198, 0, 255, 255), 0.88f},
      {Bgra(198, 0, 255, 204), 0.93f},
      {Bgra(198, 0, 255, 0), 1.0f}}},
};

}  // namespace

void BuildGradientStops(int32_t PresetIndex, uint32_t* Colours, float* Positions, int32_t& Count) {
    if (PresetIndex < 0 || PresetIndex >= static_cast<int32_t>(std::size(kPresets))) return;
    const Preset& p = kPresets[PresetIndex];
    for (int32_t i = 0; i < p.Count; ++i) {
        Colours[i] = p.Stops[i].Colour;
        Positions[i] = p.Stops[i].Position;
    }
    Count = p.Count;
}

void BuildRampTable(const uint32_t* Colours, const float* Positions, int32_t Count, int32_t Smooth,
                    uint32_t* Ramp) {
    const bool smooth = (Smooth & 0xFF) == 1;
    // Slightly more than 1/10000, so that entry 9999 lands at about 1 and the ramp ends on the
    // last stop.
    const float step = 0.00010001f;
    for (int32_t i = 0; i < kRampEntries; ++i) {
        const float p = static_cast<float>(i) * step;
        // The first enclosing pair wins, so an entry exactly on an inner stop ends the earlier
        // pair with f = 1. With a single stop there is no pair, and each entry becomes 0.
        int32_t k = 0;
        while (k <= Count - 2 && !(Positions[k] <= p && p <= Positions[k + 1])) ++k;
        if (k > Count - 2) {
            Ramp[i] = 0;
            continue;
        }
        float f = (p - Positions[k]) / (Positions[k + 1] - Positions[k]);
        // At f = 0.25 this gives 0.0625 * 2.5 = 0.15625.
        if (smooth) f = (f * f) * (3.0f - f * 2.0f);
        uint32_t pixel = 0;
        for (int32_t j = 0; j < 4; ++j) {
            // Signed values let a channel fall: from 200 to 100 at f = 0.25 gives 175. Alpha is
            // blended like the colours.
            const int32_t c0 = static_cast<int32_t>(Colours[k] >> (8 * j) & 0xFF);
            const int32_t c1 = static_cast<int32_t>(Colours[k + 1] >> (8 * j) & 0xFF);
            const float v = static_cast<float>(c1 - c0) * f + static_cast<float>(c0);
            pixel |= static_cast<uint32_t>(RoundHalfBelow(v) & 0xFF) << (8 * j);
        }
        Ramp[i] = pixel;
    }
}

void Reverse(uint32_t* Colours, int32_t Count) {
    for (int32_t i = 0; i < Count / 2; ++i) std::swap(Colours[i], Colours[Count - 1 - i]);
}

float ApproxAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float m = ax > ay ? ax : ay;
    const float n = ax > ay ? ay : ax;
    // The small addend makes the ratio 0 instead of 0/0 at the centre.
    const float z = n / (m + 1e-7f);
    const float z2 = z * z;
    const double w = z2;
    float r = static_cast<float>((((0.15931422 - w * 0.0464964749) * w - 0.327622764) * w + 1.0) *
                                 static_cast<double>(z));
    // The folds must run in this order: steep angles first, then the left half, then the sign. For
    // (-1, 1) r is about 0.785, and the second fold makes it 2.356.
    if (ay > ax) r = static_cast<float>(1.57079637 - static_cast<double>(r));
    if (x < 0.0f) r = static_cast<float>(3.14159274 - static_cast<double>(r));
    if (y < 0.0f) r = -r;
    return r;
}

float ApproxAtan2Grouped(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float m = ax > ay ? ax : ay;
    const float n = ax > ay ? ay : ax;
    const float z = n / (m + 1e-7f);
    const float z2 = z * z;
    // Keep this order of operations equal to that of ApproxAtan2Lanes; regrouping it could change
    // the last bit and separate the scalar pixels from the SSE2 ones.
    const float u = (-0.046496473f * z2 + 0.15931422f) * z2 - 0.32762277f;
    float r = u * (z2 * z) + z;
    if (ax < ay) r = 1.5707964f - r;
    if (x < 0.0f) r = 3.1415927f - r;
    if (y < 0.0f) r = 0.0f - r;
    return r;
}

}  // namespace tessary
