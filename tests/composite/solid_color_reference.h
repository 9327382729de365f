// A plain model of the solid-colour compositing, pixel by pixel as the
// definitions state it: grouped pixels (the first 4 x floor(Width / 4) of a
// row) take the direct form and the rounded single-precision quotient, the
// rest the table form and the truncated quotient.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "composite/blend_modes.h"

namespace tessary::test {

struct SolidColorCase {
    int w, h, stride;
    int mode, opacity;
    int ce[3];
    bool clip;   // coverage = (mask x clip / 255) x Op
    bool grow;   // output alpha = combined coverage
};

inline std::vector<uint8_t> ReferenceSolidColor(const SolidColorCase& k, const std::vector<uint8_t>& src,
                                                const std::vector<uint8_t>& mask, const std::vector<uint8_t>& clip) {
    std::vector<uint8_t> table(kBlendTableSize);
    BuildBlendTable(k.mode, table.data());  // not dissolve: that one reseeds per build
    const int p = k.opacity < 0 ? 0 : k.opacity > 100 ? 100 : k.opacity;
    const int op = static_cast<int>(p * 2.55 + 0.49999991059303284);
    std::vector<uint8_t> out = src;
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
            const uint8_t* s = &src[y * k.stride + 4 * x];
            uint8_t* d = &out[y * k.stride + 4 * x];
            const int m = mask[y * k.w + x];
            const int level = k.clip ? (m * clip[y * k.w + x] + ((m * clip[y * k.w + x]) >> 8) + 1) >> 8 : m;
            const int cov = level * op, as = s[3];
            if (cov == 0 && as == 0) continue;
            const bool grouped = x < (k.w / 4) * 4;
            const int32_t cs[3] = {s[0], s[1], s[2]};
            int bl[3];
            if (IsWholePixelMode(k.mode)) {
                const int sImg = cs[0] + 2 * cs[1] + cs[2], sEff = k.ce[0] + 2 * k.ce[1] + k.ce[2];
                const bool effect = sImg == sEff ? !grouped : (k.mode == 6 ? sEff < sImg : sEff > sImg);
                for (int c = 0; c < 3; ++c) bl[c] = effect ? k.ce[c] : cs[c];
            } else {
                for (int c = 0; c < 3; ++c)
                    bl[c] = grouped && !GroupsReadTable(k.mode) ? BlendDirect(k.mode, k.ce[c], cs[c])
                                                                : table[k.ce[c] * 256 + cs[c]];
            }
            const int xx = as * cov, P = (xx + (xx >> 8) + 1) >> 8, D = 255 * as + cov - P;
            for (int c = 0; c < 3; ++c) {
                const int N = 255 * as * cs[c] + cov * k.ce[c] - P * (cs[c] + k.ce[c] - bl[c]);
                int v;
                if (grouped) {
                    v = static_cast<int>(std::nearbyint(static_cast<float>(N) / static_cast<float>(D)));
                    v = v < 0 ? 0 : v > 255 ? 255 : v;
                } else {
                    v = N / D;
                }
                d[c] = static_cast<uint8_t>(v);
            }
            d[3] = static_cast<uint8_t>(k.grow ? (D + (D >> 8) + 1) >> 8 : as);
        }
    return out;
}

}  // namespace tessary::test
