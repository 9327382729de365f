// The styles library's threads: a Parallel whose For() hands out chunks of
// the range (whole multiples of the grain) to worker threads and to the
// calling thread, which works too. One pool serves one render: its workers
// start at the first For() that has more than one chunk to give (a render
// whose passes never split starts none) and stop when the pool is
// destroyed. Slot 0 is the calling thread, 1 .. Threads() - 1 the workers.
//
// A Body that throws: the chunks not yet handed out are dropped, For()
// waits for the ranges already running, then throws the first exception on
// the calling thread. A worker that cannot be started leaves its chunks to
// the others (the bytes never depend on how many run). For() called from
// inside a Body runs its whole range at once on that thread, with that
// thread's slot. WebAssembly has no threads: there the pool is one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "parallel.h"

namespace tessary::style {

// The most threads a render uses.
inline constexpr int32_t kMaxThreads = 256;

// The processors this process may run on (its affinity), 1..kMaxThreads; 1
// on WebAssembly.
int32_t AvailableCores();

// The thread count a setting asks for: 0 the available cores, N > 0 N
// (at most kMaxThreads).
int32_t ResolveThreads(int32_t Setting);

class ThreadPool final : public Parallel {
public:
    explicit ThreadPool(int32_t Threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int32_t Threads() const override;
    void For(int64_t Count, int64_t Grain, Body Fn, void* Context) const override;

    // Workers running now (for the tests: none until a For() splits).
    int32_t StartedWorkers() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The rows [0, Rows) of a plane step, in bands of at least MinPixels pixels
// (rows of Width), over Par: Fn(Begin, End) per band.
template <typename F>
void ForRows(const Parallel& Par, int64_t Rows, int64_t Width, F&& Fn) {
    constexpr int64_t kMinPixels = 1 << 15;
    const int64_t grain = Par.SplitsAnySize() ? 1 : Width > 0 ? (kMinPixels + Width - 1) / Width : Rows;
    Par.ForRanges(Rows, grain < 1 ? 1 : grain, [&](int64_t Begin, int64_t End, int32_t) { Fn(Begin, End); });
}

}  // namespace tessary::style
