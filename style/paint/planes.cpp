/*
 * Turns opacity percentages into levels, sizes and holds scratch memory, checks canvases and trims
 * rows of levels to their covered span. PlaneBytes gives 0 for an empty or oversized plane. A
 * Block of 0 bytes allocates nothing and is not ok, so testing the block also catches a size that
 * did not fit.
 */
#include "planes.h"

#include <cstdlib>

namespace tessary::paint::detail {

int32_t PercentToLevel(double Percent) {
    if (!(Percent >= 0.0)) Percent = 0.0;  // a value that is not a number too
    if (Percent > 100.0) Percent = 100.0;
    return TruncateToInt(Percent * 2.55 + 0.49999991059303284);
}

Block::Block(const Allocator* With, std::size_t Bytes) : with_(With) {
    if (Bytes == 0) return;
    if (with_ && with_->Allocate)
        data_ = with_->Allocate(with_->Context, Bytes);
    else
        data_ = std::malloc(Bytes);
}

Block::~Block() {
    if (!data_) return;
    if (with_ && with_->Allocate)
        with_->Release(with_->Context, data_);
    else
        std::free(data_);
}

std::size_t PlaneBytes(int64_t Count, int64_t Size) {
    if (Count <= 0 || Size <= 0) return 0;
    const int64_t limit = INT32_MAX;
    if (Count > limit / Size) return 0;
    return static_cast<std::size_t>(Count * Size);
}

VX_Status CheckCanvas(const Canvas& C) {
    if (!C.Src || !C.Dest || !C.Mask) return VX_STATUS_NULL_REFERENCE;
    if (C.Width < 1 || C.Height < 1) return VX_STATUS_INVALID_PARAMETER;
    // Integer division lets padded rows through: at width 10, strides 40 to 49 pass, so rows must
    // be stepped by Stride.
    if (C.Stride / C.Width != 4) return VX_STATUS_INVALID_PARAMETER;
    if (PlaneBytes(C.Height, C.Stride) == 0) return VX_STATUS_INVALID_PARAMETER;
    return VX_STATUS_OK;
}

bool LevelSpan(const uint8_t* Row, int32_t Width, int32_t* First, int32_t* End) {
    auto zero16 = [&](int32_t x) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + x)),
                                                _mm_setzero_si128())) == 0xFFFF;
    };
    int32_t first = 0;
    while (first + 16 <= Width && zero16(first)) first += 16;
    while (first < Width && Row[first] == 0) ++first;
    if (first == Width) return false;
    // The level at first is known to be above 0, so the last loop needs no lower bound. A row of
    // 40 with one level at 20 gives 20 to 21.
    int32_t end = Width;
    while (end - 16 >= first && zero16(end - 16)) end -= 16;
    while (Row[end - 1] == 0) --end;
    *First = first;
    *End = end;
    return true;
}

}  // namespace tessary::paint::detail
