#include "bevel/chamfer_distance.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "alloc.h"
#include "bevel/chamfer_rows.h"
#include "status.h"

namespace tessary {

namespace {

void RunChamfer(GroupForm Form, const uint8_t* Src, uint16_t* Dest, std::size_t Width, std::size_t Height,
                std::size_t Stride, uint16_t* Ring) {
    const std::size_t padded = Width + 4;
    uint16_t* rows[3] = {Ring, Ring + padded, Ring + 2 * padded};
    // Rows and columns beyond the plane never lower a value.
    std::fill(Ring, Ring + 3 * padded, kChamferFar);
    for (std::size_t y = 0; y < Height; ++y) {
        uint16_t* out = rows[y % 3];
        chamfer::ForwardRow(Form, Src + y * Stride, rows[(y + 2) % 3], rows[(y + 1) % 3], out, Width);
        std::memcpy(Dest + y * Width, out + 2, Width * sizeof(uint16_t));
    }
    std::fill(Ring, Ring + 3 * padded, kChamferFar);
    for (std::size_t y = Height; y-- > 0;) {
        uint16_t* out = rows[y % 3];
        uint16_t* row = Dest + y * Width;
        chamfer::BackwardRow(Form, Src + y * Stride, rows[(y + 1) % 3], rows[(y + 2) % 3], row, out, Width);
        std::memcpy(row, out + 2, Width * sizeof(uint16_t));
    }
}

}  // namespace

bool IsBinaryMask(const uint8_t* Mask, int32_t Width, int32_t Height, int32_t Stride) {
    if (Mask == nullptr || Width < 1 || Height < 1 || ChannelCount(Stride, Width) != 1) return false;
    for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* row = Mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
        for (int32_t x = 0; x < Width; ++x)
            if (row[x] != 0 && row[x] != 255) return false;
    }
    return true;
}

VX_Status ChamferDistanceIn(GroupForm Form, const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (!IsBinaryMask(Src, Width, Height, Stride)) return VX_STATUS_INVALID_PARAMETER;
    // Three padded rows: the two finished rows a pixel reads and the row being made.
    Scratch<uint16_t> ring = AllocScratch<uint16_t>(3 * (static_cast<int64_t>(Width) + 4));
    if (!ring) return VX_STATUS_OUT_OF_MEMORY;
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height);
    const std::size_t stride = static_cast<std::size_t>(Stride);
    RunChamfer(Form, Src, Dest, w, h, stride, ring.get());
    return VX_STATUS_OK;
}

VX_Status ChamferDistance(const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height, int32_t Stride) {
    return ChamferDistanceIn(kBuildGroupForm, Src, Dest, Width, Height, Stride);
}

}  // namespace tessary
