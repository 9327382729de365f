// Shared inputs for the benchmarks: planes and images of the sizes measured,
// a realistic anti-aliased shape mask, and a memcpy baseline of the same bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessary::bench {

// Anti-aliased shape covering about Coverage of the plane (a few soft-edged
// discs and a rounded rectangle), 0 elsewhere.
std::vector<uint8_t> ShapeMask(int Width, int Height, double Coverage = 0.4);

// Count anti-aliased filled discs of random centres and radii, together
// covering about Coverage of the plane (levels of overlapping discs take the
// larger); the same plane for the same Seed.
std::vector<uint8_t> CirclesMask(int Width, int Height, int Count = 48, double Coverage = 0.45,
                                 uint32_t Seed = 1);

// Random colours with the alpha byte equal to Alpha.
std::vector<uint8_t> ColoursWithAlpha(const std::vector<uint8_t>& Alpha, uint32_t Seed = 2);

// Most heap bytes in use at once while Call runs, above the level before it
// (sampled from the allocator's own statistics, so it counts the library's
// scratch and a peer's buffers alike).
std::size_t PeakHeapBytes(const std::function<void()>& Call);

// Opaque, mildly varying BGRA image.
std::vector<uint8_t> TestImage(int Width, int Height);

// A Side x Side image with its result buffer and shape mask, the inputs most
// effect benchmarks share.
struct ImageCase {
    std::vector<uint8_t> src, dest, alpha;
    ImageCase(int Side, double Coverage)
        : src(TestImage(Side, Side)), dest(src.size()), alpha(ShapeMask(Side, Side, Coverage)) {}
};

// Copies Bytes bytes once per iteration; the baseline reported beside each
// operation of the same size.
void MemcpyBaseline(benchmark::State& State, std::size_t Bytes);

}  // namespace tessary::bench
