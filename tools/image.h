// The tool's in-memory picture: BGRA bytes with straight alpha and packed
// rows, the layout the library takes.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tessary::cli {

// An allocator whose resize() leaves new bytes unset instead of zeroing them:
// a decoder's picture takes memory page by page as its rows are written, so
// a file that claims more rows than it holds costs only what it holds.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* Where) noexcept {
        ::new (static_cast<void*>(Where)) U;
    }
    template <class U, class... Args>
    void construct(U* Where, Args&&... Values) {
        ::new (static_cast<void*>(Where)) U(std::forward<Args>(Values)...);
    }
};

using PixelBytes = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    PixelBytes pixels;  // 4 x width x height bytes: blue, green, red, alpha

    Image() = default;
    Image(int32_t Width, int32_t Height)
        : width(Width), height(Height), pixels(static_cast<std::size_t>(Width) * Height * 4, 0) {}

    // A picture whose bytes are not set yet, for a decoder that writes every one.
    static Image Unset(int32_t Width, int32_t Height) {
        Image out;
        out.width = Width;
        out.height = Height;
        out.pixels.resize(static_cast<std::size_t>(Width) * Height * 4);
        return out;
    }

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
