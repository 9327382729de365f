// The bilinear resample and the tiled pattern written out from their behaviour
// (16.16 steps, clamped samples, the vertical blend rounded), for the pattern
// fill's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessary::reference {

inline int64_t FloorDiv64(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// One byte of the bilinear resample of a pw x ph image (rows ps bytes apart)
// to dw x dh, written from its behaviour: 16.16 steps, the first position
// half a step minus half a pixel, samples clamped to the image, the two
// horizontal mixes blended vertically and rounded.
inline int ModelSample(const std::vector<uint8_t>& p, int pw, int ph, int ps, int64_t dw, int64_t dh, int64_t j, int64_t i,
                int k) {
    const int64_t xs = int64_t{pw} * 65536 / dw, ys = int64_t{ph} * 65536 / dh;
    const int64_t x = FloorDiv64(xs, 2) - 32768 + j * xs, y = FloorDiv64(ys, 2) - 32768 + i * ys;
    const int64_t ix = FloorDiv64(x, 65536), iy = FloorDiv64(y, 65536);
    const int fx = static_cast<int>(FloorDiv64(x, 256) - FloorDiv64(x, 65536) * 256);
    const int fy = static_cast<int>(FloorDiv64(y, 256) - FloorDiv64(y, 65536) * 256);
    const auto at = [&](int64_t c, int64_t r) {
        c = std::clamp<int64_t>(c, 0, pw - 1);
        r = std::clamp<int64_t>(r, 0, ph - 1);
        return int{p[r * ps + 4 * c + k]};
    };
    const int top = at(ix, iy) * (256 - fx) + at(ix + 1, iy) * fx;
    const int bottom = at(ix, iy + 1) * (256 - fx) + at(ix + 1, iy + 1) * fx;
    return std::min(255, (bottom * fy + top * (256 - fy) + 32768) >> 16);
}

inline int64_t ScaledSide(int side, int scale) { return std::max<int64_t>(1, (int64_t{side} * scale + 50) / 100); }

// The tiled fill of a w x h image (rows stride bytes apart) from the model's
// scaled pattern: fill(x, y) = scaled(x mod SW, y mod SH).
inline std::vector<uint8_t> ModelTiled(const std::vector<uint8_t>& p, int pw, int ph, int ps, int scale, int w, int h,
                                int stride) {
    const int64_t sw = ScaledSide(pw, scale), sh = ScaledSide(ph, scale);
    std::vector<uint8_t> out(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                out[static_cast<size_t>(y) * stride + 4 * x + k] =
                    static_cast<uint8_t>(ModelSample(p, pw, ph, ps, sw, sh, x % sw, y % sh, k));
    return out;
}

}  // namespace tessary::reference
