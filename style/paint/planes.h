// Plane operations and scratch blocks shared by the drawing sequences. Every
// rounding here is one the module's header text states; the sequences use
// these forms and restate none of them.
#pragma once

#include "sse2_lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "paint.h"

namespace tessary::paint::detail {

// x / 255 rounded down for 0 <= x <= 65025: the shift form the library uses
// for a product of two levels.
constexpr int32_t Div255(int32_t x) { return (x + (x >> 8) + 1) >> 8; }

// Opacity percent to level: clamped to 0..100, p x 2.55 + 0.49999991059303284
// in double precision, truncated (the library's rule; 50 gives 127).
int32_t PercentToLevel(double Percent);

// Float to int32 by truncation with the processor's conversion: a value that
// is not a number or lies outside the 32-bit range gives INT32_MIN.
inline int32_t TruncateToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }
inline int32_t TruncateToInt(float v) { return _mm_cvtt_ss2si(_mm_set_ss(v)); }

inline int32_t ClampInt(int32_t v, int32_t Lo, int32_t Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }

// A scratch block from the caller's allocator (malloc and free without one).
// Released on every path out of the scope that holds it.
class Block {
public:
    Block(const Allocator* With, std::size_t Bytes);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    bool ok() const { return data_ != nullptr; }
    uint8_t* data() const { return static_cast<uint8_t*>(data_); }
    template <typename T>
    T* as() const { return static_cast<T*>(data_); }

private:
    const Allocator* with_;
    void* data_ = nullptr;
};

// Bytes of Count items of Size bytes, or 0 when that does not fit in 31 bits
// (the ten functions count their planes in 32-bit integers).
std::size_t PlaneBytes(int64_t Count, int64_t Size);

// The entry checks every drawing function starts with: null pointers (3),
// sizes below 1 (1), a stride other than 4 x the width (1), a canvas whose
// bytes or pixels do not fit in 31 bits (1).
VX_Status CheckCanvas(const Canvas& C);

// The threads a canvas's passes may split over (one without a Parallel).
inline const Parallel& Threads(const Canvas& C) { return C.Par ? *C.Par : Serial(); }

// Row y of the canvas's source and destination.
inline const uint8_t* SrcRow(const Canvas& C, int32_t y) {
    return C.Src + static_cast<std::size_t>(y) * static_cast<std::size_t>(C.Stride);
}
inline uint8_t* DestRow(const Canvas& C, int32_t y) {
    return C.Dest + static_cast<std::size_t>(y) * static_cast<std::size_t>(C.Stride);
}

// The pixels First .. End - 1 of a row of levels that hold every level above
// 0 (First at the first such, End after the last); false, with nothing set,
// for a row of zeros.
bool LevelSpan(const uint8_t* Row, int32_t Width, int32_t* First, int32_t* End);

}  // namespace tessary::paint::detail
