#include "fill/resize_bilinear.h"

#include <algorithm>
#include <cstring>

#include "alloc.h"
#include "composite/row_bands.h"
#include "status.h"

namespace tessary {
namespace {

// The two source columns and the weight of the right one for one
// destination column.
struct ColumnTap {
    int32_t Left, Right;  // byte offsets of the clamped columns c0 and c1
    int32_t Fx;           // 0..255
};

// Source row Row interpolated horizontally: per column and byte,
// P(c0) x (256 - fx) + P(c1) x fx.
void InterpolateRow(const uint8_t* Row, const ColumnTap* Taps, int32_t Width, int32_t* Sums) {
    for (int32_t j = 0; j < Width; ++j) {
        const uint8_t* l = Row + Taps[j].Left;
        const uint8_t* r = Row + Taps[j].Right;
        const int32_t fx = Taps[j].Fx;
        for (int k = 0; k < 4; ++k) Sums[4 * j + k] = l[k] * (256 - fx) + r[k] * fx;
    }
}

}  // namespace

VX_Status ResizeBilinearWindow(const uint8_t* Source, uint8_t* Dest, int32_t SourceWidth, int32_t SourceHeight,
                               int32_t SourceStride, int64_t DestWidth, int64_t DestHeight, int32_t DestStride,
                               int32_t WindowWidth, int32_t WindowHeight, const Parallel& Par) {
    if (VX_Status s = CheckPointers(Source, Dest)) return s;
    if (SourceWidth < 1 || SourceHeight < 1 || DestWidth < 1 || DestHeight < 1 || WindowWidth < 1 ||
        WindowHeight < 1 || WindowWidth > DestWidth || WindowHeight > DestHeight)
        return VX_STATUS_INVALID_PARAMETER;
    const auto sourceRow = [&](int64_t r) { return Source + r * static_cast<int64_t>(SourceStride); };
    const auto destRow = [&](int64_t i) { return Dest + i * static_cast<int64_t>(DestStride); };

    if (DestWidth == SourceWidth && DestHeight == SourceHeight) {
        for (int32_t i = 0; i < WindowHeight; ++i)
            std::memcpy(destRow(i), sourceRow(i), 4 * static_cast<std::size_t>(WindowWidth));
        return VX_STATUS_OK;
    }

    // 16.16 steps and start positions; positions are formed in 64 bits.
    const int64_t xs = (static_cast<int64_t>(SourceWidth) * 65536) / DestWidth;
    const int64_t ys = (static_cast<int64_t>(SourceHeight) * 65536) / DestHeight;
    const int64_t x0 = (xs >> 1) - 32768, y0 = (ys >> 1) - 32768;

    // Two rows of sums: one pair, or one block of both per thread of a split.
    const int64_t sumsCount = 4 * static_cast<int64_t>(WindowWidth);
    const bool split = SplitsRows(Par, WindowWidth, WindowHeight);
    Scratch<ColumnTap> taps = AllocScratch<ColumnTap>(WindowWidth);
    Scratch<int32_t> rows[2] = {split ? nullptr : AllocScratch<int32_t>(sumsCount),
                                split ? nullptr : AllocScratch<int32_t>(sumsCount)};
    SlotBlocks slotSums;
    const bool sums = split ? slotSums.Allocate(Par.Threads(), 2 * sumsCount * static_cast<int64_t>(sizeof(int32_t)))
                            : rows[0] && rows[1];
    if (!taps || !sums) return VX_STATUS_OUT_OF_MEMORY;

    const auto clampTo = [](int64_t v, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size - 1)); };
    for (int32_t j = 0; j < WindowWidth; ++j) {
        const int64_t x = x0 + j * xs;
        const int64_t ix = x >> 16;
        taps[j] = {4 * clampTo(ix, SourceWidth), 4 * clampTo(ix + 1, SourceWidth), static_cast<int32_t>((x >> 8) & 255)};
    }

    ForRowBands(Par, WindowWidth, WindowHeight, [&](int32_t First, int32_t End, int32_t Slot) {
        int32_t* sum[2] = {rows[0].get(), rows[1].get()};
        if (split) {
            sum[0] = reinterpret_cast<int32_t*>(slotSums[Slot]);
            sum[1] = sum[0] + sumsCount;
        }
        // Two interpolated source rows, tagged with their row index: a
        // destination row on the same source rows reuses both, one a row
        // further down reuses the old bottom row as its top.
        int32_t tag[2] = {-1, -1};
        const auto rowSums = [&](int32_t r, int32_t keep) -> const int32_t* {
            for (int k = 0; k < 2; ++k)
                if (tag[k] == r) return sum[k];
            const int k = tag[0] == keep ? 1 : 0;
            InterpolateRow(sourceRow(r), taps.get(), WindowWidth, sum[k]);
            tag[k] = r;
            return sum[k];
        };
        for (int32_t i = First; i < End; ++i) {
            const int64_t y = y0 + i * ys;
            const int64_t iy = y >> 16;
            const int32_t fy = static_cast<int32_t>((y >> 8) & 255);
            const int32_t r0 = clampTo(iy, SourceHeight), r1 = clampTo(iy + 1, SourceHeight);
            const int32_t* top = rowSums(r0, r1);
            const int32_t* bottom = rowSums(r1, r0);
            uint8_t* out = destRow(i);
            for (int32_t k = 0; k < 4 * WindowWidth; ++k)
                out[k] = static_cast<uint8_t>(std::min(255, (bottom[k] * fy + top[k] * (256 - fy) + 32768) >> 16));
        }
    });
    return VX_STATUS_OK;
}

VX_Status ResizeBilinear(const uint8_t* Source, uint8_t* Dest, int32_t SourceWidth, int32_t SourceHeight,
                         int32_t SourceStride, int32_t DestWidth, int32_t DestHeight, int32_t DestStride) {
    if (VX_Status s = CheckPointers(Source, Dest)) return s;
    if (DestWidth < 1 || DestHeight < 1) return VX_STATUS_INVALID_PARAMETER;
    return ResizeBilinearWindow(Source, Dest, SourceWidth, SourceHeight, SourceStride, DestWidth, DestHeight,
                                DestStride, DestWidth, DestHeight);
}

}  // namespace tessary
