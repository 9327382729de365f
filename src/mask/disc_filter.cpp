// Padded copy P (Height + R rows, the image at columns R on, neutral around
// and R neutral rows below), column window Q (R + 1 rows: row j holds each
// column's extreme over the rows y - j .. y + j) and the offset table (entry
// k: Q row h(k - R), column k). P and Q share one pitch, Width + 2R rounded
// up to a whole group, so every window column is carried in whole aligned
// groups; the columns past the image and its right border stay neutral.
#include <cmath>
#include <cstring>

#include "alloc.h"
#include "arithmetic.h"
#include "disc_filter.h"
#include "status.h"

namespace tessary {

template <typename Op>
VX_Status FilterDisc(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride,
                     int32_t Radius) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    if (ChannelCount(Stride, Width) != 1) return VX_STATUS_NOT_SINGLE_CHANNEL;
    // A negative radius would size the scratch below the image.
    if (Radius < 0) return VX_STATUS_INVALID_PARAMETER;

    const int64_t r = Radius;
    const int64_t pitch = (Width + 2 * r + 15) & ~int64_t{15};
    Scratch<uint8_t> padded(static_cast<uint8_t*>(AllocBytes(ByteCount(Height + r, pitch))));
    Scratch<uint8_t> window(static_cast<uint8_t*>(AllocBytes(ByteCount(r + 1, pitch))));
    Scratch<ptrdiff_t> offsets = AllocScratch<ptrdiff_t>(2 * r + 1);
    if (!padded || !window || !offsets) return VX_STATUS_OUT_OF_MEMORY;

    const uint8_t neutral = Op::kNeutral;
    uint8_t* P = padded.get();
    uint8_t* Q = window.get();
    // Only the border of P needs the neutral level; the image fills the rest.
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = P + y * pitch;
        std::memset(row, neutral, static_cast<std::size_t>(r));
        std::memcpy(row + r, Src + static_cast<ptrdiff_t>(y) * Stride, static_cast<std::size_t>(Width));
        std::memset(row + r + Width, neutral, static_cast<std::size_t>(pitch - r - Width));
    }
    std::memset(P + Height * pitch, neutral, static_cast<std::size_t>(r * pitch));

    // Half-heights in single precision; R^2 - dx^2 in 64 bits so a huge
    // radius cannot overflow (it equals the 32-bit form wherever that fits).
    for (int64_t k = 0; k <= 2 * r; ++k) {
        const int64_t dx = k - r;
        const float root = std::sqrt(static_cast<float>(r * r - dx * dx));
        int64_t h = static_cast<int64_t>(root + kHalfBelow);
        if (h > r) h = r;  // only reachable where float loses whole units
        offsets[k] = static_cast<ptrdiff_t>(h * pitch + k);
    }

    // Window for row 0, over every column (the border columns come out neutral).
    std::memcpy(Q, P, static_cast<std::size_t>(pitch));
    for (int64_t j = 1; j <= r; ++j) {
        const uint8_t* above = Q + (j - 1) * pitch;
        const uint8_t* in = P + j * pitch;
        uint8_t* out = Q + j * pitch;
        for (int64_t c = 0; c < pitch; ++c) out[c] = Op::Pick(above[c], in[c]);
    }

    const int32_t grouped = GroupedEnd(Width, kMaskGroup);
    const int32_t columns = static_cast<int32_t>(pitch);
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* out = Dest + static_cast<ptrdiff_t>(y) * Stride;
        if constexpr (kUseSse2Groups) DiscOutputSse2<Op>(Q, pitch, offsets.get(), Radius, out, grouped);
        else DiscOutputScalar<Op>(Q, pitch, offsets.get(), Radius, out, grouped);
        DiscOutputScalar<Op>(Q + grouped, pitch, offsets.get(), Radius, out + grouped, Width - grouped);
        if (y == Height - 1) break;

        const uint8_t* below = P + (y + 1) * pitch;
        if constexpr (kUseSse2Groups) DiscWindowStepSse2<Op>(Q, below, pitch, Radius, columns);
        else DiscWindowStepScalar<Op>(Q, below, pitch, Radius, columns);
    }
    return VX_STATUS_OK;
}

template VX_Status FilterDisc<MaxLevel>(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);
template VX_Status FilterDisc<MinLevel>(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t);

}  // namespace tessary
