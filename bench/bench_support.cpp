#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary::bench {

std::vector<uint8_t> ShapeMask(int Width, int Height, double Coverage) {
    std::vector<uint8_t> mask(static_cast<std::size_t>(Width) * Height, 0);
    // A centred rounded square with a soft edge, sized to the requested area.
    const double side = std::sqrt(Coverage) * std::min(Width, Height);
    const double half = side / 2, corner = side / 6, soft = std::max(2.0, side / 200);
    const double cx = Width / 2.0, cy = Height / 2.0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const double qx = std::max(std::fabs(x + 0.5 - cx) - (half - corner), 0.0);
            const double qy = std::max(std::fabs(y + 0.5 - cy) - (half - corner), 0.0);
            const double d = std::sqrt(qx * qx + qy * qy) - corner;  // signed distance to the edge
            const double v = std::clamp(0.5 - d / soft, 0.0, 1.0);
            mask[static_cast<std::size_t>(y) * Width + x] = static_cast<uint8_t>(std::lround(v * 255));
        }
    }
    return mask;
}

std::vector<uint8_t> TestImage(int Width, int Height) {
    std::vector<uint8_t> img(static_cast<std::size_t>(Width) * Height * 4);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t* p = &img[(static_cast<std::size_t>(y) * Width + x) * 4];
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
