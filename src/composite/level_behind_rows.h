// The grouped rows of the level-coloured shadow-behind compositor.
// level_behind.cpp includes this as it is; level_behind_avx2.cpp includes it
// with AVX2 code generation on, where a register holds two groups. Everything
// here has internal linkage, so each file keeps its own code.
#pragma once

#include <cstdint>
#include <cstring>

#include "arithmetic.h"
#include "composite/level_behind.h"
#include "composite/pixel_core.h"
#include "sse2.h"

#ifndef TESSARY_TARGET
#error "define TESSARY_TARGET (the target's namespace: sse2, avx2) before including this"
#endif

namespace tessary::TESSARY_TARGET {

#if TESSARY_HAVE_SSE2
#include "composite/pixel_lanes.h"

namespace {

// The grouped pixels of a row, a register of groups at a time (a last group
// alone in the wide form, held in both halves). A register without any
// level is the source itself (no coverage: every byte comes back); otherwise
// each lane takes its level's colour and coverage and the one-colour rows'
// steps: transparent and opaque pixels without division, any other divides.
template <bool Stream>
void LevelBehindRow(const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels, int32_t GroupEnd,
                    const LevelPaint& Paint) {
    constexpr int32_t kPixels = 4 * kGroupsPerRegister;
    const Ints zero = Ints::Filled(0);
    const Bytes clearBytes = Splat(0), solidBytes = Splat(255);
    for (int32_t x = 0; x < GroupEnd; x += kPixels) {
        const bool alone = x + kPixels > GroupEnd;
        const uint8_t* groups[kGroupsPerRegister];
        const uint8_t* masks[kGroupsPerRegister];
        for (int g = 0; g < kGroupsPerRegister; ++g) {
            const int32_t at = alone ? x : x + 4 * g;
            groups[g] = Src + 4 * at;
            masks[g] = Levels + at;
        }
        const Bytes px = alone ? LoadGroups(groups) : Load(Src + 4 * x);
        uint32_t any = 0;
        for (int g = 0; g < kGroupsPerRegister; ++g) {
            uint32_t four;
            std::memcpy(&four, masks[g], 4);
            any |= four;
        }
        Bytes out = px;
        // Behind opaque pixels every byte comes back (see the one-colour
        // rows): no level need be looked up.
        if (any != 0 && !AlphaBytesSet(Equal(px, solidBytes))) {
            alignas(32) uint32_t words[kPixels];
            alignas(32) int32_t covs[kPixels];
            for (int32_t i = 0; i < kPixels; ++i) {
                const uint8_t m = masks[i / 4][i % 4];
                words[i] = Paint.Color[m];
                covs[i] = Paint.Cov[m];
            }
            const Bytes colourWords = Load(reinterpret_cast<const uint8_t*>(words));
            const Ints cov = AsInts(Load(reinterpret_cast<const uint8_t*>(covs)));
            if (AlphaBytesSet(Or(Equal(px, clearBytes), Equal(px, solidBytes)))) {
                const Ints paint = AndNot(Equal(cov, zero), Equal(PixelByte<3>(px), zero));
                const Ints colour = AsInts(colourWords) | ShiftLeft<24>(Div255Lanes(cov));
                out = Select(AsBytes(paint), AsBytes(colour), px);
            } else {
                const Weights w = WeightsOf(PixelByte<3>(px), cov);
                const Ints ce[3] = {PixelByte<0>(colourWords), PixelByte<1>(colourWords), PixelByte<2>(colourWords)};
                const Ints cs[3] = {PixelByte<0>(px), PixelByte<1>(px), PixelByte<2>(px)};
                Ints level[3];
                for (int c = 0; c < 3; ++c)
                    level[c] = CompositeChannelLanes<BlendLanes::Image>(w, cs[c], ce[c], ToFloats(ce[c]), cs[c]);
                out = PackPixels(level, Div255Lanes(w.Image + cov));  // the covered alpha
            }
        }
        if (alone)
            StoreFirstGroup(Dest + 4 * x, out, Stream);
        else
            StorePixels(Dest + 4 * x, out, Stream);
    }
}

}  // namespace
#endif  // TESSARY_HAVE_SSE2

}  // namespace tessary::TESSARY_TARGET
