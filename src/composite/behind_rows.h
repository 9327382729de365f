// The grouped rows of the shadow-behind compositor. behind.cpp includes this
// as it is; behind_avx2.cpp includes it with AVX2 code generation on, where
// the wide form computes two groups side by side. Everything here has
// internal linkage, so each file keeps its own code.
#pragma once

#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/pixel_core.h"
#include "sse2.h"

#ifndef TESSARY_TARGET
#error "define TESSARY_TARGET (the target's namespace: sse2, avx2) before including this"
#endif

namespace tessary::TESSARY_TARGET {

#if TESSARY_HAVE_SSE2
#include "composite/pixel_lanes.h"
#endif

namespace {

enum class GroupShortcut { None, Copy };

// Groups whose result is known to be the source itself: four transparent
// pixels under no colour, or four opaque pixels (the colour's visible weight
// is then 0 or 1 of 65026, which moves no quotient off the image's level and
// leaves the alpha at 255).
inline GroupShortcut ClassifyGroup(const uint8_t* Src, const uint8_t* Mask, int32_t Op) {
    uint64_t lo, hi;
    uint32_t mask4;
    std::memcpy(&lo, Src, 8);
    std::memcpy(&hi, Src + 8, 8);
    std::memcpy(&mask4, Mask, 4);
    const uint64_t alphaBytes = 0xFF000000FF000000ull;
    const uint64_t aLo = lo & alphaBytes, aHi = hi & alphaBytes;
    if (aLo == alphaBytes && aHi == alphaBytes) return GroupShortcut::Copy;
    if ((aLo | aHi) == 0 && (mask4 == 0 || Op == 0)) return GroupShortcut::Copy;
    return GroupShortcut::None;
}

#if TESSARY_HAVE_SSE2
inline int32_t ColourWordOf(const int32_t Color[3]) { return Color[0] | Color[1] << 8 | Color[2] << 16; }

// The grouped pixels of a row, x from 0 to GroupEnd - 1, a register of
// groups at a time (a last group alone in the wide form, held in both
// halves); returns GroupEnd. Pixels whose image is fully transparent or
// fully opaque need no division: an opaque pixel keeps its bytes (see
// ClassifyGroup), a transparent one under coverage w > 0 takes the colour
// itself (N = C W over D = W) with the covered alpha of w, and a transparent
// one without coverage is copied; a register of such pixels takes those
// results, any other divides (every lane of the division gives the same
// bytes as its settled result). Stream writes Dest with non-temporal stores.
template <bool Stream>
int32_t BehindRow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd, int32_t Op,
                  const int32_t Color[3]) {
    constexpr int32_t kPixels = 4 * kGroupsPerRegister;
    const Ints op = Ints::Filled(Op), colourWord = Ints::Filled(ColourWordOf(Color)), zero = Ints::Filled(0);
    const Bytes clearBytes = Splat(0), solidBytes = Splat(255);
    Ints ce[3];
    Floats ceF[3];
    for (int c = 0; c < 3; ++c) {
        ce[c] = Ints::Filled(Color[c]);
        ceF[c] = ToFloats(ce[c]);
    }
    for (int32_t x = 0; x < GroupEnd; x += kPixels) {
        // A last group alone stands in both halves of a wide register.
        const bool alone = x + kPixels > GroupEnd;
        const uint8_t* groups[kGroupsPerRegister];
        const uint8_t* masks[kGroupsPerRegister];
        for (int g = 0; g < kGroupsPerRegister; ++g) {
            const int32_t at = alone ? x : x + 4 * g;
            groups[g] = Src + 4 * at;
            masks[g] = Mask + at;
        }
        const Bytes px = alone ? LoadGroups(groups) : Load(Src + 4 * x);
        const Ints cov = MulLow16(LoadGroupLevels(masks), op);  // below 65536
        Bytes out;
        if (AlphaBytesSet(Or(Equal(px, clearBytes), Equal(px, solidBytes)))) {
            const Ints paint = AndNot(Equal(cov, zero), Equal(PixelByte<3>(px), zero));
            const Ints colour = colourWord | ShiftLeft<24>(Div255Lanes(cov));
            out = Select(AsBytes(paint), AsBytes(colour), px);
        } else {
            const Weights w = WeightsOf(PixelByte<3>(px), cov);
            Ints level[3];
            const Ints cs[3] = {PixelByte<0>(px), PixelByte<1>(px), PixelByte<2>(px)};
            for (int c = 0; c < 3; ++c) level[c] = CompositeChannelLanes<BlendLanes::Image>(w, cs[c], ce[c], ceF[c], cs[c]);
            out = PackPixels(level, Div255Lanes(w.Image + cov));  // the covered alpha
        }
        if (alone)
            StoreFirstGroup(Dest + 4 * x, out, Stream);
        else
            StorePixels(Dest + 4 * x, out, Stream);
    }
    return GroupEnd;
}
#endif  // TESSARY_HAVE_SSE2

}  // namespace
}  // namespace tessary::TESSARY_TARGET
