// Scratch for a pass split over a Parallel: one block of Count values for
// each slot that may run a range at once, all taken before For() and all
// freed together on every path. The table of blocks comes from the same
// seam, so a failure anywhere leaves nothing allocated.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "alloc.h"
#include "parallel.h"

namespace tessary {

template <typename T>
class SlotScratch {
public:
    // Par.Threads() blocks of Count values; ok() is false when any is missing.
    SlotScratch(const Parallel& Par, int64_t Count) : slots_(Par.Threads() > 0 ? Par.Threads() : 1) {
        table_ = AllocScratchZeroed<T*>(slots_);
        if (!table_) return;
        for (int32_t s = 0; s < slots_; ++s) {
            table_[s] = static_cast<T*>(AllocBytes(ByteCount(Count, sizeof(T))));
            if (!table_[s]) return;
        }
        ok_ = true;
    }
    ~SlotScratch() {
        if (table_)
            for (int32_t s = 0; s < slots_; ++s) FreeBytes(table_[s]);
    }
    SlotScratch(const SlotScratch&) = delete;
    SlotScratch& operator=(const SlotScratch&) = delete;

    bool ok() const { return ok_; }
    T* operator[](int32_t Slot) const { return table_[Slot]; }

private:
    int32_t slots_;
    Scratch<T*> table_;
    bool ok_ = false;
};

}  // namespace tessary

namespace tessary {

// Objects of one type, one for each slot, built in a block from the seam
// with the same arguments; ok() is false when the block cannot be had.
template <typename T>
class SlotObjects {
    static_assert(alignof(T) <= 16, "blocks are 16-byte aligned");

public:
    template <typename... A>
    SlotObjects(const Parallel& Par, const A&... Args) : slots_(Par.Threads() > 0 ? Par.Threads() : 1) {
        block_.reset(AllocBytes(ByteCount(slots_, sizeof(T))));
        if (!block_) return;
        for (; built_ < slots_; ++built_) new (At(built_)) T(Args...);
    }
    ~SlotObjects() {
        for (int32_t s = 0; s < built_; ++s) At(s)->~T();
    }
    SlotObjects(const SlotObjects&) = delete;
    SlotObjects& operator=(const SlotObjects&) = delete;

    bool ok() const { return built_ == slots_; }
    int32_t size() const { return slots_; }
    T& operator[](int32_t Slot) const { return *At(Slot); }

private:
    T* At(int32_t Slot) const { return static_cast<T*>(block_.get()) + Slot; }
    int32_t slots_, built_ = 0;
    std::unique_ptr<void, BlockDeleter> block_;
};

}  // namespace tessary
