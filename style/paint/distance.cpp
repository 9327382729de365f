#include "distance.h"

#include "sse2_lanes.h"

namespace tessary::paint::detail {

// Down the columns then up, sixteen columns at a time; every value stays at
// most Cap + 2, a byte, so the saturating additions never saturate.
void ColumnDistances(const uint8_t* Mask, int32_t Width, int32_t Height, bool Inside, int32_t Cap, uint8_t* G) {
    const std::size_t w = static_cast<std::size_t>(Width);
    const uint8_t far = static_cast<uint8_t>(Cap + 1);
    const __m128i farLanes = _mm_set1_epi8(static_cast<char>(far)), one = _mm_set1_epi8(1);
    const __m128i flip = Inside ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    // A feature is a pixel of the other side: Mask >= 128 for the outside distance, below for the inside one.
    auto feature = [&](uint8_t m) { return (m >= 128) != Inside; };
    auto features = [&](const uint8_t* m) {
        return _mm_xor_si128(_mm_cmplt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)), _mm_setzero_si128()),
                             flip);
    };
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    std::size_t x = 0;
    for (; x + 16 <= w; x += 16) store(G + x, _mm_andnot_si128(features(Mask + x), farLanes));
    for (; x < w; ++x) G[x] = feature(Mask[x]) ? 0 : far;
    for (int32_t y = 1; y < Height; ++y) {
        uint8_t* row = G + static_cast<std::size_t>(y) * w;
        const uint8_t* up = row - w;
        const uint8_t* mask = Mask + static_cast<std::size_t>(y) * w;
        for (x = 0; x + 16 <= w; x += 16)
            store(row + x,
                  _mm_andnot_si128(features(mask + x), _mm_min_epu8(_mm_adds_epu8(load(up + x), one), farLanes)));
        for (; x < w; ++x) {
            const uint8_t next = static_cast<uint8_t>(up[x] + 1 < far ? up[x] + 1 : far);
            row[x] = feature(mask[x]) ? 0 : next;
        }
    }
    for (int32_t y = Height - 2; y >= 0; --y) {
        uint8_t* row = G + static_cast<std::size_t>(y) * w;
        const uint8_t* down = row + w;
        for (x = 0; x + 16 <= w; x += 16)
            store(row + x, _mm_min_epu8(load(row + x), _mm_adds_epu8(load(down + x), one)));
        for (; x < w; ++x) {
            const uint8_t below = static_cast<uint8_t>(down[x] + 1);
            row[x] = below < row[x] ? below : row[x];
        }
    }
}

}  // namespace tessary::paint::detail
