// Shared inputs for the benchmarks: planes and images of the sizes measured,
// a realistic anti-aliased shape mask, and a memcpy baseline of the same bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessary::bench {

// Anti-aliased shape covering about Coverage of the plane (a few soft-edged
// discs and a rounded rectangle), 0 elsewhere.
std::vector<uint8_t> ShapeMask(int Width, int Height, double Coverage = 0.4);

// Opaque, mildly varying BGRA image.
std::vector<uint8_t> TestImage(int Width, int Height);

// Copies Bytes bytes once per iteration; the baseline reported beside each
// operation of the same size.
void MemcpyBaseline(benchmark::State& State, std::size_t Bytes);

}  // namespace tessary::bench
