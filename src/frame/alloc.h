// The one allocation seam. Every block the library uses comes from here and
// goes back here; all blocks are 16-byte aligned so one release serves all.
//
// Test builds (TESSARY_TEST_HOOKS) can make the k-th allocation fail and can
// count live blocks; the shipped library has no such state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessary {

// Plain block, contents unspecified. nullptr on failure or when Bytes is 0.
void* AllocBytes(std::size_t Bytes);
// Block filled with zeros.
void* AllocZeroed(std::size_t Bytes);
// Releases a block from either of the above; nullptr is ignored.
void FreeBytes(void* Block);

// Byte count Count x Size, computed without wrapping; 0 when it cannot be
// represented in size_t (the allocation then fails and the caller returns 2).
inline std::size_t ByteCount(int64_t Count, int64_t Size) {
    if (Count <= 0 || Size <= 0) return 0;
    const uint64_t limit = static_cast<uint64_t>(SIZE_MAX) / 2;
    const uint64_t c = static_cast<uint64_t>(Count), s = static_cast<uint64_t>(Size);
    if (c > limit / s) return 0;
    return static_cast<std::size_t>(c * s);
}

struct BlockDeleter {
    void operator()(void* Block) const { FreeBytes(Block); }
};

// Owning pointer to a scratch block: freed on every path out of a scope.
template <typename T>
using Scratch = std::unique_ptr<T[], BlockDeleter>;

template <typename T>
Scratch<T> AllocScratch(int64_t Count) {
    return Scratch<T>(static_cast<T*>(AllocBytes(ByteCount(Count, sizeof(T)))));
}

template <typename T>
Scratch<T> AllocScratchZeroed(int64_t Count) {
    return Scratch<T>(static_cast<T*>(AllocZeroed(ByteCount(Count, sizeof(T)))));
}

#ifdef TESSARY_TEST_HOOKS
namespace testing {
// Makes the k-th allocation from now (1-based) fail; 0 turns failure off.
void FailAllocationAt(int k);
// Allocations attempted since the last FailAllocationAt / ResetAllocationCounters.
int AllocationAttempts();
// Blocks allocated and not yet freed.
int LiveBlocks();
// Bytes asked for by the blocks now live, and the most of them live at once
// since the last ResetAllocationCounters / ResetPeakBytes (test builds only).
std::size_t LiveBytes();
std::size_t PeakBytes();
void ResetPeakBytes();
void ResetAllocationCounters();
}  // namespace testing
#endif

}  // namespace tessary
