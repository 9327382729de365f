// The style library's one allocation seam: every plane the library's own
// steps use (the mask M, the shadow shape K, the backdrop canvas, the probe
// of the automatic pad) comes from here and goes back here.
//
// Test builds (TESSARY_STYLE_TEST_HOOKS) can make the k-th allocation fail,
// count live blocks and the peak of live bytes; the shipped library has no
// such state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessary::style {

// Plain block, contents unspecified; nullptr on failure or when Bytes is 0.
void* AllocBytes(std::size_t Bytes);
void FreeBytes(void* Block);

struct BlockDeleter {
    void operator()(uint8_t* Block) const { FreeBytes(Block); }
};
using Plane = std::unique_ptr<uint8_t[], BlockDeleter>;

// Count x Size bytes, 0 when that overflows (the allocation then fails).
inline std::size_t ByteCount(int64_t Count, int64_t Size) {
    if (Count <= 0 || Size <= 0) return 0;
    const uint64_t limit = static_cast<uint64_t>(SIZE_MAX) / 2;
    if (static_cast<uint64_t>(Count) > limit / static_cast<uint64_t>(Size)) return 0;
    return static_cast<std::size_t>(Count * Size);
}

inline Plane AllocPlane(int64_t Bytes) { return Plane(static_cast<uint8_t*>(AllocBytes(ByteCount(Bytes, 1)))); }

#ifdef TESSARY_STYLE_TEST_HOOKS
namespace testing {
// Makes the k-th allocation from now (1-based) fail; 0 turns failure off.
void FailAllocationAt(int k);
int AllocationAttempts();
int LiveBlocks();
std::size_t PeakBytes();
void ResetAllocationCounters();
}  // namespace testing
#endif

}  // namespace tessary::style
