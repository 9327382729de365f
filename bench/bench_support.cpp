/*
 * Generates masks and images that depend only on their arguments, and supplies two measuring
 * helpers, for heap peak and plain copy speed. Masks hold one byte per pixel and images four with
 * alpha last, in row order without padding, so mask index i matches image bytes 4 * i to 4 * i +
 * 3. MemcpyBaseline runs the timed loop itself, while PeakHeapBytes calls its argument once beside
 * a sampling thread and belongs outside such a loop.
 */
#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include <malloc.h>

namespace tessary::bench {

std::vector<uint8_t> ShapeMask(int Width, int Height, double Coverage) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(Width) * Height, 0);
    // A centred rounded square with a soft edge, sized to the requested area.
    const double side = std::sqrt(Coverage) * std::min(Width, Height);
    // Coverage 0.45 on 4096 x 4096 gives a side of about 2748, corner 458 and soft 13.7; the floor
    // of 2 keeps a ramp on small planes.
    const double half = side / 2, corner = side / 6, soft = std::max(2.0, side / 200);
    const double cx = Width / 2.0, cy = Height / 2.0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double qx = std::max(std::fabs(x + 0.5 - cx) - (half - corner), 0.0);
            const double qy = std::max(std::fabs(y + 0.5 - cy) - (half - corner), 0.0);
            const double d = std::sqrt(qx * qx + qy * qy) - corner;  // signed distance to the edge
            // The edge itself (d = 0) gives 0.5, stored as 128; the ramp reaches 255 at soft / 2
            // inside and 0 at soft / 2 outside.
            const double v = std::clamp(0.5 - d / soft, 0.0, 1.0);
            mask[static_cast<std::size_t>(y) * Width + x] = static_cast<uint8_t>(std::lround(v * 255));
        }
    }
    return mask;
}

std::vector<uint8_t> CirclesMask(int Width, int Height, int Count, double Coverage, uint32_t Seed) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(Width) * Height, 0);
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Randomly placed discs of total area S cover about 1 - exp(-S / A).
    const double total = -std::log(1.0 - Coverage) * Width * Height;
    // 48 discs at 0.45 on 4096 x 4096 have a mean of about 258 pixels. Coverage must stay below 1,
    // where the logarithm is infinite.
    const double mean = std::sqrt(total / Count / 3.14159265358979);
    for (int i = 0; i < Count; ++i) {
        // Draws run in the order cx, cy, radius; reordering them changes the plane a Seed gives.
        const double cx = unit(rng) * Width, cy = unit(rng) * Height;
        // Radii spread over 0.6 .. 1.4 of the mean, their squares averaging 1.
        const double r = mean * (0.6 + 0.8 * unit(rng)) / std::sqrt(1.0 + 0.64 / 12);
        // Levels reach 0 half a pixel beyond r, so this box holds the whole disc.
        const int x0 = std::max(0, static_cast<int>(cx - r - 1)), x1 = std::min(Width, static_cast<int>(cx + r + 2));
        const int y0 = std::max(0, static_cast<int>(cy - r - 1)), y1 = std::min(Height, static_cast<int>(cy + r + 2));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double v = std::clamp(r - d + 0.5, 0.0, 1.0);
                uint8_t& m = mask[static_cast<std::size_t>(y) * Width + x];
                m = std::max(m, static_cast<uint8_t>(std::lround(v * 255)));
            }
    }
    return mask;
}

std::vector<uint8_t> ColoursWithAlpha(const std::vector<uint8_t>& Alpha, uint32_t Seed) {
    std::vector<uint8_t> img(Alpha.size() * 4);
    std::mt19937 rng(Seed);
    for (std::size_t i = 0; i < Alpha.size(); ++i) {
        const uint32_t c = rng();
        img[4 * i] = static_cast<uint8_t>(c);
        img[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        img[4 * i + 2] = static_cast<uint8_t>(c >> 16);
        img[4 * i + 3] = Alpha[i];
    }
    return img;
}

std::size_t PeakHeapBytes(const std::function<void()>& Call) {
    // Large blocks are mapped separately and appear only in hblkhd, so both fields are added.
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t before = inUse();
    std::atomic<bool> done = false;
    std::atomic<std::size_t> peak = before;
    std::thread sampler([&] {
        while (!done) {
            const std::size_t now = inUse();
            if (now > peak) peak = now;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    Call();
    // Must precede join, or the sampler would never leave its loop.
    done = true;
    sampler.join();
    return peak > before ? peak - before : 0;
}

std::vector<uint8_t> TestImage(int Width, int Height) {
    std::vector<uint8_t> img(static_cast<std::size_t>(Width) * Height * 4);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t* p = &img[(static_cast<std::size_t>(y) * Width + x) * 4];
            // Sums wrap modulo 256: x = 40, y = 5 gives 285, stored as 29.
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(x + y * 3);
            p[2] = static_cast<uint8_t>((x ^ y) * 5);
            p[3] = 255;
        }
    return img;
}

void MemcpyBaseline(benchmark::State& State, std::size_t Bytes) {
    std::vector<uint8_t> a(Bytes, 1), b(Bytes, 2);
    for (auto _ : State) {
        std::memcpy(b.data(), a.data(), Bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}

}  // namespace tessary::bench
