#include "composite/behind.h"

#include <cstring>

#include "composite/pixel_core.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {

// The shadow lies under the image: it is the shared compositing core with the
// image's own level as the blend value (Bl = Cs), so N = 255 As Cs + (Cov - P) Ce
// over D = 255 As + Cov - P, the colour weighted by the part of its coverage the
// image leaves visible. Only the tail differs: it rounds the quotient half up
// instead of truncating, which is why the pixel below keeps its own quotient.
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

// One pixel of coverage Cov under colour Ce; Grouped picks the rounding.
inline void BehindPixel(const uint8_t* Src, uint8_t* Out, int32_t Cov, const int32_t Ce[3], bool Grouped) {
    const int32_t As = Src[3];
    if (As == 0 && Cov == 0) {
        std::memmove(Out, Src, 4);
        return;
    }
    const CompositeWeights w = WeightsFor(As, Cov);
    uint8_t out[4];
    for (int c = 0; c < 3; ++c) {
        const int32_t N = CompositeNumerator(As, Cov, w, Src[c], Ce[c], Src[c]);
        out[c] = static_cast<uint8_t>(Grouped ? ClampLevel(GroupedQuotient(N, w.D)) : DivideRoundHalfUp(N, w.D));
    }
    out[3] = static_cast<uint8_t>(CoveredAlpha(w.D));
    std::memcpy(Out, out, 4);
}

}  // namespace

void CompositeBehindGroupScalar(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                                const int32_t Color[3]) {
    uint8_t out[16];
    for (int i = 0; i < kPixelGroup; ++i) BehindPixel(Src + 4 * i, out + 4 * i, Mask[i] * Op, Color, true);
    std::memcpy(Dest, out, 16);
}

#if TESSARY_HAVE_SSE2
void CompositeBehindGroupSse2(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t Op,
                              const int32_t Color[3]) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src));
    int32_t m4;
    std::memcpy(&m4, Mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
    const PixelLanes lanes = SplitPixelsSse2(px);
    const __m128i cov = MulBytesSse2(m, _mm_set1_epi32(Op));  // below 65536: exact in 16 bits
    const WeightLanes w = WeightLanesSse2(lanes.alpha, cov);
    __m128i level[3];
    for (int c = 0; c < 3; ++c) {
        const __m128i ce = _mm_set1_epi32(Color[c]);
        level[c] = CompositeChannelSse2<BlendLanes::Image>(w, lanes.c[c], ce, _mm_cvtepi32_ps(ce), lanes.c[c]);
    }
    const __m128i alpha = Div255Sse2(_mm_add_epi32(w.Image, cov));  // the covered alpha
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), PackPixelsSse2(level, alpha));
}
#endif  // TESSARY_HAVE_SSE2

void CompositeBehindPixel(const uint8_t* Src, uint8_t* Dest, uint8_t Mask, int32_t Op, const int32_t Color[3]) {
    BehindPixel(Src, Dest, Mask * Op, Color, false);
}

VX_Status CompositeBehind(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, int32_t Width,
                          int32_t Height, int32_t Stride, int32_t Opacity, int32_t Blue, int32_t Green,
                          int32_t Red) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const int32_t op = PercentToByte(Opacity);
    const int32_t color[3] = {ClampLevel(Blue), ClampLevel(Green), ClampLevel(Red)};
    const int32_t grouped = GroupedEnd(Width, kPixelGroup);
    for (int32_t y = 0; y < Height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
        const uint8_t* s = Src + row;
        uint8_t* d = Dest + row;
        const uint8_t* m = EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
        int32_t x = 0;
        for (; x < grouped; x += kPixelGroup) {
            const GroupShortcut shortcut = ClassifyGroup(s + 4 * x, m + x, op);
            if (shortcut == GroupShortcut::Copy) {
                std::memmove(d + 4 * x, s + 4 * x, 16);
            } else {
                TESSARY_GROUP_KERNEL(CompositeBehindGroupSse2(s + 4 * x, d + 4 * x, m + x, op, color),
                                     CompositeBehindGroupScalar(s + 4 * x, d + 4 * x, m + x, op, color));
            }
        }
        for (; x < Width; ++x) CompositeBehindPixel(s + 4 * x, d + 4 * x, m[x], op, color);
    }
    return VX_STATUS_OK;
}

}  // namespace tessary
