#include "effects/offset_mask.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "arithmetic.h"
#include "fmath.h"
#include "effects/mask_steps.h"
#include "effects/plane_ops.h"

namespace tessary {

namespace {

// A component taken toward zero. An angle that is not a number (an infinite
// one included) gives no direction: the copy is moved beyond every plane, as
// the processor's own "indefinite" conversion would, but by an amount that
// can still be negated.
inline int32_t TruncateComponent(float v) {
    if (std::isnan(v)) return INT32_MIN / 2;
    return static_cast<int32_t>(v);
}

}  // namespace

MaskOffset LightOffset(float Angle, int32_t Distance) {
    const float degree = 0.0055555557f;  // 1/180 in single precision
    const float theta = static_cast<float>(static_cast<double>(Angle * degree) * 3.141592502593994);
    const float d = static_cast<float>(Distance);
    const float x = d * CosF(theta) + kHalfBelow;
    const float y = d * -SinF(theta) + kHalfBelow;
    return {TruncateComponent(x), TruncateComponent(y)};
}

void OffsetMaskRow(const uint8_t* Alpha, uint8_t* Row, int32_t Width, int32_t Height, int32_t dx, int32_t dy,
                   int32_t y) {
    const int64_t w = Width;
    // Columns x0 .. x1 - 1 read a column inside the plane.
    const int64_t x0 = std::clamp<int64_t>(-static_cast<int64_t>(dx), 0, w);
    const int64_t x1 = std::max<int64_t>(x0, std::clamp<int64_t>(w - dx, 0, w));
    const int64_t sy = static_cast<int64_t>(y) + dy;
    if (sy < 0 || sy >= Height || x1 == x0) {
        std::memset(Row, 0, static_cast<std::size_t>(w));
        return;
    }
    const uint8_t* in = Alpha + static_cast<std::size_t>(sy) * static_cast<std::size_t>(w);
    std::memset(Row, 0, static_cast<std::size_t>(x0));
    std::memcpy(Row + x0, in + x0 + dx, static_cast<std::size_t>(x1 - x0));
    std::memset(Row + x1, 0, static_cast<std::size_t>(w - x1));
}

void OffsetMask(const uint8_t* Alpha, uint8_t* EffectMask, int32_t Width, int32_t Height, int32_t dx,
                int32_t dy, const Parallel& Par) {
    auto rows = [&](int64_t Begin, int64_t End, int32_t) {
        for (int64_t y = Begin; y < End; ++y)
            OffsetMaskRow(Alpha, EffectMask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width), Width,
                          Height, dx, dy, static_cast<int32_t>(y));
    };
    // A small plane is copied on the calling thread.
    if (!SplitsPass(Par, static_cast<int64_t>(PlaneBytes(Width, Height)), kPlaneSplitBytes))
        rows(0, Height, 0);
    else
        Par.ForRanges(Height, 1, rows);
}

}  // namespace tessary
