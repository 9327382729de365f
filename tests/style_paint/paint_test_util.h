// Canvases, shapes and the allocation seam shared by the paint tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "alloc.h"
#include "paint.h"
#include "test_support.h"

namespace tessary::paint::test {

using Bytes = std::vector<uint8_t>;

// Scratch through the library's own allocation seam, so one failure sweep
// covers the module's blocks and the ten functions' alike.
inline Allocator LibrarySeam() {
    Allocator a;
    a.Allocate = [](void*, std::size_t n) { return tessary::AllocBytes(n); };
    a.Release = [](void*, void* p) { tessary::FreeBytes(p); };
    return a;
}

// Anti-aliased discs on 0: a shape with soft edges, an interior and a hole.
inline Bytes DiscsMask(int Width, int Height, uint32_t Seed) {
    std::mt19937 rng(Seed);
    Bytes m(static_cast<std::size_t>(Width) * Height, 0);
    std::uniform_real_distribution<double> cx(0, Width), cy(0, Height), r(2, 0.35 * std::min(Width, Height) + 2);
    for (int d = 0; d < 4; ++d) {
        const double x0 = cx(rng), y0 = cy(rng), rad = r(rng);
        const bool hole = d == 3;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const double e = rad - std::hypot(x - x0, y - y0) + 0.5;
                const int level = e <= 0 ? 0 : e >= 1 ? 255 : static_cast<int>(e * 255);
                uint8_t& v = m[y * Width + x];
                v = hole ? static_cast<uint8_t>(v * (255 - level) / 255) : std::max<uint8_t>(v, level);
            }
    }
    return m;
}

// Random colours; alpha the shape (Layer) or random (otherwise), with some
// fully transparent and some opaque pixels either way.
inline Bytes CanvasImage(int Width, int Height, int Stride, const Bytes& Mask, bool Layer, uint32_t Seed) {
    Bytes img = tessary::test::RandomBytes(static_cast<std::size_t>(Stride) * Height, Seed);
    std::mt19937 rng(Seed + 1);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t& a = img[y * Stride + 4 * x + 3];
            if (Layer)
                a = Mask[y * Width + x];
            else if (rng() % 4 == 0)
                a = rng() % 2 ? 0 : 255;
        }
    return img;
}

inline Canvas MakeCanvas(const Bytes& Src, Bytes& Dest, const Bytes& Mask, int Width, int Height, int Stride) {
    Canvas c;
    c.Src = Src.data();
    c.Dest = Dest.data();
    c.Mask = Mask.data();
    c.Width = Width;
    c.Height = Height;
    c.Stride = Stride;
    return c;
}

// A preset contour as a table.
inline ContourTable Curve(int Preset) {
    ContourTable t{};
    VX_GetCurveTable(Preset, t.data());
    return t;
}

inline Gradient OneColour(uint8_t Red, uint8_t Green, uint8_t Blue) {
    Gradient g;
    g.Colors = {{0, Red, Green, Blue}, {100, Red, Green, Blue}};
    return g;
}

// Runs Draw (on Dest as it is now, restored before every run) with each
// allocation failing in turn: every failing run returns 2, leaves Dest as it
// was and nothing allocated.
template <typename DrawFn>
void ExpectFailuresLeaveDest(Bytes& Dest, DrawFn Draw) {
    const Bytes before = Dest;
    const int allocations = tessary::test::SweepAllocationFailures(
        [&] {
            Dest = before;
            return Draw();
        },
        [&] { ASSERT_EQ(Dest, before) << "a failed draw wrote Dest"; });
    EXPECT_GT(allocations, 0);
}

}  // namespace tessary::paint::test
