#include "bevel/split_blur.h"

#include "arithmetic.h"
#include "mask/blur.h"

namespace tessary {
namespace {

// How many rows ahead a strip's walk down the rows prefetches.
constexpr int32_t kDownAhead = 6;

}  // namespace

BlurBands::BlurBands(GroupForm FormIn, int32_t WidthIn, int32_t HeightIn, std::ptrdiff_t StrideIn, int32_t Radius)
    : Form(FormIn),
      Width(WidthIn),
      Height(HeightIn),
      Stride(StrideIn),
      Weight(BlurWeight(Radius)),
      Grouped(HeightIn / kBlurRowGroup * kBlurRowGroup),
      Paired(FormIn == GroupForm::Avx2 && kHaveAvx2 ? Grouped / 32 * 32 : 0) {}

int32_t BlurBands::BandEnd(int32_t Y) const {
    if (Y < Paired) return Y + 32;
    if (Y < Grouped) return Y + kBlurRowGroup;
    return Y + 1;
}

void BlurBands::RowPass(uint8_t* Plane, int32_t Y, int16_t* RowScratch) const {
    uint8_t* row = Plane + static_cast<std::ptrdiff_t>(Y) * Stride;
    if (Y < Paired) {
#if TESSARY_HAVE_AVX2
        avx2::BlurRowGroupPairAvx2(row, row, Width, Stride, RowScratch, Weight);
#endif
    } else if (Y < Grouped) {
#if TESSARY_HAVE_SSE2
        if (Form != GroupForm::Scalar)
            BlurRowGroupSse2(row, row, Width, Stride, RowScratch, Weight);
        else
#endif
            BlurRowGroupScalar(row, row, Width, Stride, RowScratch, Weight);
    } else {
        BlurLine(row, row, Width, 1, Weight, false, RowScratch);
    }
}

void BlurBands::Down(uint8_t* Plane, int16_t* State, int32_t C0, int32_t C1) const {
    for (int32_t j = C0; j < C1; ++j) State[j] = static_cast<int16_t>(Plane[j] * 128);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = Plane + static_cast<std::ptrdiff_t>(y) * Stride;
#if TESSARY_HAVE_SSE2
        // A strip's rows lie a page or more apart, where the hardware does not
        // look ahead: its bytes a few rows down, asked for now.
        if (y + kDownAhead < Height) PrefetchRow(row + kDownAhead * Stride + C0, C1 - C0);
#endif
        BlurColumns(Form, row + C0, row + C0, State + C0, C1 - C0, Weight);
    }
}

}  // namespace tessary
