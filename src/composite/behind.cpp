#include "composite/behind.h"

#include <cstring>

#include "vec_sse2.h"
#define TESSARY_TARGET sse2
#include "composite/behind_rows.h"
#include "composite/pixel_core.h"
#include "composite/row_bands.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {
using namespace sse2;  // the rows' SSE2 form and the group shortcuts

// The shadow lies under the image: it is the shared compositing core with the
// image's own level as the blend value (Bl = Cs), so N = 255 As Cs + (Cov - P) Ce
// over D = 255 As + Cov - P, the colour weighted by the part of its coverage the
// image leaves visible. Only the tail differs: it rounds the quotient half up
// instead of truncating, which is why the pixel below keeps its own quotient.
namespace {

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
    BehindRow<false>(Src, Dest, Mask, kPixelGroup, Op, Color);
}
#endif  // TESSARY_HAVE_SSE2

int32_t BehindGroups(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, int32_t GroupEnd,
                     int32_t Op, const int32_t Color[3], bool Stream) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::BehindGroupsAvx2(Src, Dest, Mask, GroupEnd, Op, Color, Stream);
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar)
        return Stream ? BehindRow<true>(Src, Dest, Mask, GroupEnd, Op, Color)
                      : BehindRow<false>(Src, Dest, Mask, GroupEnd, Op, Color);
#endif
    (void)Form;
    (void)Stream;
    for (int32_t x = 0; x < GroupEnd; x += kPixelGroup) {
        if (ClassifyGroup(Src + 4 * x, Mask + x, Op) == GroupShortcut::Copy)
            std::memmove(Dest + 4 * x, Src + 4 * x, 16);
        else
            CompositeBehindGroupScalar(Src + 4 * x, Dest + 4 * x, Mask + x, Op, Color);
    }
    return GroupEnd;
}

void CompositeBehindPixel(const uint8_t* Src, uint8_t* Dest, uint8_t Mask, int32_t Op, const int32_t Color[3]) {
    BehindPixel(Src, Dest, Mask * Op, Color, false);
}

VX_Status CompositeBehind(const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask, int32_t Width,
                          int32_t Height, int32_t Stride, int32_t Opacity, int32_t Blue, int32_t Green,
                          int32_t Red) {
    return CompositeBehindIn(RunGroupForm(), Src, Dest, EffectMask, Width, Height, Stride, Opacity, Blue, Green, Red);
}

VX_Status CompositeBehindIn(GroupForm Form, const uint8_t* Src, uint8_t* Dest, const uint8_t* EffectMask,
                            int32_t Width, int32_t Height, int32_t Stride, int32_t Opacity, int32_t Blue,
                            int32_t Green, int32_t Red, const Parallel& Par) {
    if (VX_Status s = CheckPointers(Src, Dest, EffectMask)) return s;
    if (VX_Status s = CheckImageGeometry(Width, Height, Stride)) return s;
    const int32_t op = PercentToByte(Opacity);
    const int32_t color[3] = {ClampLevel(Blue), ClampLevel(Green), ClampLevel(Red)};
    const int32_t grouped = GroupedEnd(Width, kPixelGroup);
#if TESSARY_HAVE_SSE2
    const bool stream = Form != GroupForm::Scalar && StreamsDest(Src, Dest, Height, Stride);
#else
    const bool stream = false;
#endif
    ForRowBands(Par, Width, Height, [&](int32_t First, int32_t End, int32_t) {
        for (int32_t y = First; y < End; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
            const uint8_t* s = Src + row;
            uint8_t* d = Dest + row;
            const uint8_t* m = EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
            int32_t x = BehindGroups(Form, s, d, m, grouped, op, color, stream);
            for (; x < Width; ++x) {
                uint8_t out[4];
                CompositeBehindPixel(s + 4 * x, out, m[x], op, color);
                StorePixel(d + 4 * x, out, stream);  // streamed like the rest of the row
            }
        }
#if TESSARY_HAVE_SSE2
        if (stream) _mm_sfence();  // each band's streamed stores ordered before it returns
#endif
    });
    return VX_STATUS_OK;
}

}  // namespace tessary
