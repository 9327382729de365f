// The bevel's distances and heights written out from their behaviour: the
// least total cost of a chain of chamfer steps (32 to an edge neighbour, 45 to
// a corner, 72 to a knight's move) by a shortest-path search, and the height
// plane built on it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "reference/blur_model.h"

namespace tessary::reference {

// Least total cost of a chain of chamfer steps from each pixel to a 0 pixel,
// by a shortest-path search over the plane.
inline std::vector<uint16_t> ShortestChains(const std::vector<uint8_t>& Mask, int Width, int Height) {
    const int steps[16][3] = {{1, 0, 32},  {-1, 0, 32}, {0, 1, 32},  {0, -1, 32}, {1, 1, 45},  {1, -1, 45},
                              {-1, 1, 45}, {-1, -1, 45}, {1, 2, 72},  {1, -2, 72}, {-1, 2, 72}, {-1, -2, 72},
                              {2, 1, 72},  {2, -1, 72}, {-2, 1, 72}, {-2, -1, 72}};
    std::vector<int> best(Mask.size(), 1 << 30);
    using Item = std::pair<int, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (int i = 0; i < static_cast<int>(Mask.size()); ++i)
        if (Mask[i] == 0) open.push({best[i] = 0, i});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        if (d > best[i]) continue;
        const int x = i % Width, y = i / Width;
        for (const auto& s : steps) {
            const int nx = x + s[0], ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= Width || ny >= Height) continue;
            const int j = ny * Width + nx;
            if (d + s[2] < best[j]) open.push({best[j] = d + s[2], j});
        }
    }
    return std::vector<uint16_t>(best.begin(), best.end());
}

// The height plane from its behaviour: framed shape, shortest chains,
// 8 x D / Size rounded half to even and limited to 255, stretched to a ridge
// of 255, then the radius-1 blur.
inline std::vector<uint8_t> ModelHeights(const std::vector<uint8_t>& Alpha, int Width, int Height, int Size) {
    const int pw = Width + 2, ph = Height + 2;
    std::vector<uint8_t> framed(static_cast<std::size_t>(pw) * ph, 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) framed[(y + 1) * pw + x + 1] = Alpha[y * Width + x] ? 255 : 0;
    const std::vector<uint16_t> d = ShortestChains(framed, pw, ph);
    std::vector<uint8_t> h(framed.size());
    int top = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double q = std::nearbyint(8.0 * std::min<int>(d[i], 16352) / Size);
        h[i] = static_cast<uint8_t>(std::min(q, 255.0));
        top = std::max<int>(top, h[i]);
    }
    if (top != 0 && top != 255)
        for (auto& v : h) v = static_cast<uint8_t>((255 * v + top / 2) / top);
    return ModelBlur(h, h, pw, ph, pw, 32767);  // the weight of radius 1
}

}  // namespace tessary::reference
