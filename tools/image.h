// The tool's in-memory picture: BGRA bytes with straight alpha and packed
// rows, the layout the library takes.
#pragma once

#include <cstdint>
#include <vector>

namespace tessary::cli {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // 4 x width x height bytes: blue, green, red, alpha

    Image() = default;
    Image(int32_t Width, int32_t Height)
        : width(Width), height(Height), pixels(static_cast<std::size_t>(Width) * Height * 4, 0) {}

    int32_t stride() const { return 4 * width; }
    uint8_t* at(int32_t x, int32_t y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    const uint8_t* at(int32_t x, int32_t y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

// A shape mask: width x height bytes, rows packed.
struct Mask {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> levels;
};

}  // namespace tessary::cli
