// Rows of a picture spread over a Parallel in bands, and the scratch each
// thread of such a split keeps. Every pass that splits computes each row as
// its one-thread loop does, so the bytes never depend on the split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "alloc.h"
#include "parallel.h"

namespace tessary {

// Below this many pixels a pass keeps to the calling thread: handing out
// bands then costs about what it saves. BM_ThreadsSmallFill
// (bench/composite_threads_bench.cpp) with every picture split, fill colour
// on 1 / 8 threads: 182 x 182 37.7 / 52.9 us, 256 x 256 64.2 / 55.2 us,
// 512 x 512 212.7 / 82.0 us.
inline constexpr int64_t kSplitPixels = int64_t{1} << 16;

// Whether rows of Width x Height pixels go to Par's threads: more than one
// thread, more than one row and at least kSplitPixels pixels. A pass that
// does not split runs its one-thread code path, allocations included.
inline bool SplitsRows(const Parallel& Par, int32_t Width, int32_t Height) {
    return Height > 1 && SplitsPass(Par, static_cast<int64_t>(Width) * Height, kSplitPixels);
}

// Band(First, End, Slot) over bands of rows covering [0, Height): one band
// on the calling thread (slot 0) unless SplitsRows, else Par's split.
template <typename F>
void ForRowBands(const Parallel& Par, int32_t Width, int32_t Height, F&& Band) {
    if (!SplitsRows(Par, Width, Height)) {
        Band(int32_t{0}, Height, int32_t{0});
        return;
    }
    Par.ForRanges(Height, 1, [&](int64_t First, int64_t End, int32_t Slot) {
        Band(static_cast<int32_t>(First), static_cast<int32_t>(End), Slot);
    });
}

// One block of scratch per slot of a split, all requested before any is
// tested and all released together (on every path, by the destructor).
class SlotBlocks {
public:
    SlotBlocks() = default;
    SlotBlocks(const SlotBlocks&) = delete;
    SlotBlocks& operator=(const SlotBlocks&) = delete;
    ~SlotBlocks() { Release(); }

    // Slots blocks of Bytes bytes each (zeroed when Zeroed). False, with
    // nothing kept, when one of them (or the index) cannot be had.
    bool Allocate(int32_t Slots, int64_t Bytes, bool Zeroed = false) {
        Release();
        index_ = AllocScratch<uint8_t*>(Slots);
        if (!index_) return false;
        slots_ = Slots;
        bool all = true;
        for (int32_t k = 0; k < Slots; ++k) {
            const std::size_t bytes = ByteCount(Bytes, 1);
            index_[k] = static_cast<uint8_t*>(Zeroed ? AllocZeroed(bytes) : AllocBytes(bytes));
            all = all && index_[k] != nullptr;
        }
        if (!all) Release();
        return all;
    }
    uint8_t* operator[](int32_t Slot) const { return index_[Slot]; }
    // Frees every block (none may be in use).
    void Release() {
        for (int32_t k = 0; k < slots_; ++k) FreeBytes(index_[k]);
        slots_ = 0;
        index_.reset();
    }

private:
    Scratch<uint8_t*> index_;
    int32_t slots_ = 0;
};

}  // namespace tessary
