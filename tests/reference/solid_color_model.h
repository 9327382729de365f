// The solid-colour compositing (colour fill, masked colour, the bevel's
// layers) written out pixel by pixel from its behaviour: with coverage cov,
// image alpha As, P = As cov / 255 by the shift form and D = 255 As + cov - P,
// each colour byte is N / D with N = 255 As Cs + cov Ce - P (Cs + Ce - Bl).
// Grouped pixels (the first 4 x floor(Width / 4) of a row) take the direct
// blend form, break whole-pixel ties towards the image and round the
// single-precision quotient to nearest, halves to even; the rest take the
// table form, break ties towards the colour and truncate. Blend values come
// from the blend model; dissolve's random cells from the caller's table.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "reference/blend_model.h"

namespace tessary::reference {

// One pixel s (BGRA) under colour Ce with coverage Cov into d. Grow: the
// output alpha is the combined coverage D / 255, else the image's.
inline void ModelSolidColorPixel(int Mode, int Cov, const int Ce[3], const uint8_t* s, bool Grouped, bool Grow,
                                 const uint8_t* DissolveTable, uint8_t* d) {
    const int as = s[3];
    if (Cov == 0 && as == 0) {
        for (int c = 0; c < 4; ++c) d[c] = s[c];
        return;
    }
    const int cs[3] = {s[0], s[1], s[2]};
    int bl[3];
    if (Mode == 6 || Mode == 11) {  // darker / lighter colour: a whole pixel
        const int sImg = cs[0] + 2 * cs[1] + cs[2], sEff = Ce[0] + 2 * Ce[1] + Ce[2];
        const bool effect = sImg == sEff ? !Grouped : (Mode == 6 ? sEff < sImg : sEff > sImg);
        for (int c = 0; c < 3; ++c) bl[c] = effect ? Ce[c] : cs[c];
    } else if (Mode == 1) {
        for (int c = 0; c < 3; ++c) bl[c] = DissolveTable[Ce[c] * 256 + cs[c]];
    } else {
        for (int c = 0; c < 3; ++c) bl[c] = Grouped ? ModelDirect(Mode, Ce[c], cs[c]) : ModelTable(Mode, Ce[c], cs[c]);
    }
    const int x = as * Cov, P = (x + (x >> 8) + 1) >> 8, D = 255 * as + Cov - P;
    for (int c = 0; c < 3; ++c) {
        const int N = 255 * as * cs[c] + Cov * Ce[c] - P * (cs[c] + Ce[c] - bl[c]);
        d[c] = static_cast<uint8_t>(Grouped ? Clamp255(static_cast<int>(std::nearbyint(static_cast<float>(N) /
                                                                                      static_cast<float>(D))))
                                            : N / D);
    }
    d[3] = static_cast<uint8_t>(Grow ? (D + (D >> 8) + 1) >> 8 : as);
}

struct SolidColorCase {
    int w, h, stride;
    int mode, opacity;
    int ce[3];
    bool clip;  // coverage = (mask x clip / 255) x Op
    bool grow;  // output alpha = combined coverage
};

// A whole image: coverage mask x Op, or (mask x clip / 255) x Op. Dissolve
// needs the table the call used.
inline std::vector<uint8_t> ModelSolidColor(const SolidColorCase& k, const std::vector<uint8_t>& src,
                                            const std::vector<uint8_t>& mask, const std::vector<uint8_t>& clip,
                                            const uint8_t* DissolveTable = nullptr) {
    const int op = ModelPercent(k.opacity);
    std::vector<uint8_t> out = src;
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
            const int m = mask[y * k.w + x];
            const int level = k.clip ? (m * clip[y * k.w + x] + ((m * clip[y * k.w + x]) >> 8) + 1) >> 8 : m;
            ModelSolidColorPixel(k.mode, level * op, k.ce, &src[y * k.stride + 4 * x], x < (k.w / 4) * 4, k.grow,
                                 DissolveTable, &out[y * k.stride + 4 * x]);
        }
    return out;
}

}  // namespace tessary::reference
