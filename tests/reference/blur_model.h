// The recursive blur written out from its behaviour, in plain integers: each
// step moves the state (7 fractional bits) by floor(d x a / 65536) towards
// the level. Rows run forward and backward (single-channel rows in complete
// groups of 16 from the top, and every row of 3 or 4 channels, restart the
// backward run from the last forward result; the other rows continue), then
// columns down and back up, never restarting.
#pragma once

#include <cstdint>
#include <vector>

namespace tessary::reference {

inline int BlurModelStep(int s, int p, int a) {
    const int d = p * 128 - s;
    const long long prod = static_cast<long long>(d) * a;
    long long q = prod / 65536;  // toward minus infinity
    if (prod % 65536 != 0 && prod < 0) --q;
    return s + static_cast<int>(q);
}

// Rows of Src into a copy of Dest, weight a.
inline std::vector<uint8_t> ModelBlurRows(const std::vector<uint8_t>& src, std::vector<uint8_t> dest, int w, int h,
                                          int stride, int a) {
    const int ch = stride / w;
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < ch; ++c) {
            std::vector<int> f(w);
            int s = src[y * stride + c] * 128;
            for (int k = 0; k < w; ++k) {
                s = BlurModelStep(s, src[y * stride + k * ch + c], a);
                f[k] = s / 128;
            }
            const bool restart = ch != 1 || y < 16 * (h / 16);
            if (restart) s = f[w - 1] * 128;
            for (int k = w - 1; k >= 0; --k) {
                s = BlurModelStep(s, f[k], a);
                dest[y * stride + k * ch + c] = static_cast<uint8_t>(s / 128);
            }
        }
    return dest;
}

// Columns: down from Src, then up over the downward results.
inline std::vector<uint8_t> ModelBlurColumns(const std::vector<uint8_t>& src, std::vector<uint8_t> dest, int w,
                                             int h, int stride, int a) {
    const int ch = stride / w;
    for (int j = 0; j < ch * w; ++j) {
        int s = src[j] * 128;
        for (int y = 0; y < h; ++y) {
            s = BlurModelStep(s, src[y * stride + j], a);
            dest[y * stride + j] = static_cast<uint8_t>(s / 128);
        }
        for (int y = h - 1; y >= 0; --y) {
            s = BlurModelStep(s, dest[y * stride + j], a);
            dest[y * stride + j] = static_cast<uint8_t>(s / 128);
        }
    }
    return dest;
}

// Both passes: rows into Dest, then columns over Dest in place.
inline std::vector<uint8_t> ModelBlur(const std::vector<uint8_t>& src, std::vector<uint8_t> dest, int w, int h,
                                      int stride, int a) {
    const std::vector<uint8_t> rows = ModelBlurRows(src, std::move(dest), w, h, stride, a);
    return ModelBlurColumns(rows, rows, w, h, stride, a);
}

}  // namespace tessary::reference
