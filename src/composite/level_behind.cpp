/*
 * Composites a colour and coverage, both looked up by a per-pixel level byte, with an image. The
 * entry point checks its arguments, then splits the rows into bands; each row runs its groups in
 * the chosen vector or scalar form and its leftover pixels singly. Those two parts divide
 * differently, so where the groups end affects the output bytes. Streaming is settled once per
 * call, and each band fences its own stores.
 */
#include "composite/level_behind.h"

#include <cstring>

#include "vec_sse2.h"
#define TESSARY_TARGET sse2
#include "composite/level_behind_rows.h"
#include "composite/pixel_core.h"
#include "composite/row_bands.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {

// The pixel of behind.cpp with its coverage and colour from the level.
void BehindLevelPixel(const uint8_t* Src, uint8_t* Dest, uint8_t Level, const LevelPaint& Paint, bool Grouped) {
    const int32_t As = Src[3], Cov = Paint.Cov[Level];
    // With both alphas 0 the divisor w.D would be 0, so the pixel is copied whole, colour bytes
    // included; memmove allows Dest to equal Src.
    if (As == 0 && Cov == 0) {
        std::memmove(Dest, Src, 4);
        return;
    }
    const uint32_t word = Paint.Color[Level];
    const CompositeWeights w = WeightsFor(As, Cov);
    uint8_t out[4];
    for (int c = 0; c < 3; ++c) {
        // Channel c sits in bits 8c to 8c + 7: 0x00332211 gives 0x11, 0x22, 0x33.
        const int32_t Ce = static_cast<int32_t>((word >> (8 * c)) & 0xFF);
        const int32_t N = CompositeNumerator(As, Cov, w, Src[c], Ce, Src[c]);
        out[c] = static_cast<uint8_t>(Grouped ? ClampLevel(GroupedQuotient(N, w.D)) : DivideRoundHalfUp(N, w.D));
    }
    out[3] = static_cast<uint8_t>(CoveredAlpha(w.D));
    std::memcpy(Dest, out, 4);
}

void BehindLevelGroups(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels, int32_t GroupEnd,
                       const LevelPaint& Paint, bool Stream) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::BehindLevelGroupsAvx2(Src, Dest, Levels, GroupEnd, Paint, Stream);
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) {
        if (Stream)
            sse2::LevelBehindRow<true>(Src, Dest, Levels, GroupEnd, Paint);
        else
            sse2::LevelBehindRow<false>(Src, Dest, Levels, GroupEnd, Paint);
        return;
    }
#endif
    (void)Form;
    (void)Stream;
    // Grouped is true here so that the scalar form uses the groups' quotient, not the tail's.
    for (int32_t x = 0; x < GroupEnd; ++x) BehindLevelPixel(Src + 4 * x, Dest + 4 * x, Levels[x], Paint, true);
}

VX_Status CompositeBehindLevels(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Levels,
                                int32_t Width, int32_t Height, int32_t Stride, const LevelPaint* Paint,
                                const Parallel& Par) {
    if (VX_Status s = CheckPointers(Src, Dest, Levels)) return s;
    if (!Paint) return VX_STATUS_NULL_REFERENCE;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const int32_t grouped = GroupedEnd(Width, kPixelGroup);
#if TESSARY_HAVE_SSE2
    const bool stream = Form != GroupForm::Scalar && StreamsDest(Src, Dest, Height, Stride);
#else
    const bool stream = false;
#endif
    ForRowBands(Par, Width, Height, [&](int32_t First, int32_t End, int32_t) {
        for (int32_t y = First; y < End; ++y) {
            // Widened before multiplying: row 30000 at stride 80000 starts at 2400000000, beyond
            // int32_t.
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
            const uint8_t* s = Src + row;
            uint8_t* d = Dest + row;
            // Levels rows are Width bytes apart, without padding, unlike the Stride of Src and
            // Dest.
            const uint8_t* m = Levels + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
            BehindLevelGroups(Form, s, d, m, grouped, *Paint, stream);
            for (int32_t x = grouped; x < Width; ++x) {
                uint8_t out[4];
                BehindLevelPixel(s + 4 * x, out, m[x], *Paint, false);
                StorePixel(d + 4 * x, out, stream);
            }
        }
#if TESSARY_HAVE_SSE2
        // Streamed stores are weakly ordered and a fence covers only its own thread's, so it
        // belongs inside the band.
        if (stream) _mm_sfence();  // each band's streamed stores ordered before it ends
#endif
    });
    return VX_STATUS_OK;
}

}  // namespace tessary
