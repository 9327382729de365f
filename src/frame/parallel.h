// How a pass spreads its independent pieces (rows, row bands, columns, tiles)
// over threads. The ten exported functions run one thread (Serial()); the
// styles library passes its own pool. A pass asks For() to cover [0, Count)
// with disjoint ranges, each starting at a multiple of Grain, and computes
// every piece exactly as the one-thread pass would: the split decides time,
// never bytes. Slot numbers the thread running a range (0 .. Threads() - 1),
// so a pass can give each thread its own scratch, allocated before For().
#pragma once

#include <cstdint>
#include <type_traits>

namespace tessary {

class Parallel {
public:
    using Body = void (*)(void* Context, int64_t Begin, int64_t End, int32_t Slot);
    // At least 1: the threads For() may run ranges on at once.
    virtual int32_t Threads() const = 0;
    // Body over disjoint ranges covering [0, Count), each start a multiple of
    // Grain (Grain >= 1); returns when every range has returned. The ranges
    // may run in any order and at the same time; with one thread, Body(0,
    // Count, 0) once.
    virtual void For(int64_t Count, int64_t Grain, Body Fn, void* Context) const = 0;
    // Whether passes split work of any size, even below the sizes where
    // threads start to pay: the tests' Parallel does, so that every split is
    // compared with the one-thread bytes on small inputs too.
    virtual bool SplitsAnySize() const { return false; }

    // For() over a callable F(Begin, End, Slot).
    template <typename F>
    void ForRanges(int64_t Count, int64_t Grain, F&& Fn) const {
        For(
            Count, Grain,
            [](void* C, int64_t B, int64_t E, int32_t S) { (*static_cast<std::remove_reference_t<F>*>(C))(B, E, S); },
            const_cast<void*>(static_cast<const void*>(&Fn)));
    }

protected:
    ~Parallel() = default;
};

// One thread: For() calls Body(0, Count, 0).
const Parallel& Serial();

// Whether a pass of Size units whose split pays from MinSize units on goes
// to Par's threads.
inline bool SplitsPass(const Parallel& Par, int64_t Size, int64_t MinSize) {
    return Par.Threads() > 1 && (Size >= MinSize || Par.SplitsAnySize());
}

}  // namespace tessary
