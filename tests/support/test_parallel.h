// A Parallel for the tests: each For() cuts [0, Count) into Pieces ranges
// (Grain-aligned, deliberately uneven: the first piece one grain long, the
// rest shared out) and runs them on up to Threads threads at once, the last
// piece first, so a pass that depends on the order or on a neighbour's
// range shows it. The Windows toolchain has no std::thread: Win32 threads
// there. WebAssembly has no threads: there the ranges of a wave run one
// after another, in the same order and slots (the splits are still checked).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "parallel.h"

#if defined(_WIN32)
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <thread>
#endif

namespace tessary::test {

class TestParallel final : public Parallel {
public:
    explicit TestParallel(int32_t Threads, int32_t Pieces = 0)
        : threads_(std::max(1, Threads)), pieces_(Pieces > 0 ? Pieces : std::max(1, Threads)) {}
    int32_t Threads() const override { return threads_; }
    bool SplitsAnySize() const override { return true; }

    void For(int64_t Count, int64_t Grain, Body Fn, void* Context) const override {
        if (Count <= 0) return;
        Grain = std::max<int64_t>(1, Grain);
        // Piece boundaries: one grain, then the rest in Pieces - 1 shares.
        std::vector<int64_t> cut{0};
        const int64_t grains = (Count + Grain - 1) / Grain;
        if (pieces_ > 1 && grains > 1) {
            cut.push_back(Grain);
            const int64_t rest = grains - 1, shares = std::min<int64_t>(pieces_ - 1, rest);
            for (int64_t k = 1; k < shares; ++k) cut.push_back((1 + rest * k / shares) * Grain);
        }
        cut.push_back(Count);
        struct Range {
            const TestParallel* self;
            Body fn;
            void* context;
            int64_t begin, end;
            int32_t slot;
        };
        std::vector<Range> ranges;
        for (std::size_t k = cut.size() - 1; k-- > 0;)
            if (cut[k] < cut[k + 1]) ranges.push_back({this, Fn, Context, cut[k], cut[k + 1], 0});
        // Waves of at most Threads ranges, each range in a slot of its own.
        for (std::size_t first = 0; first < ranges.size(); first += static_cast<std::size_t>(threads_)) {
            const std::size_t last = std::min(ranges.size(), first + static_cast<std::size_t>(threads_));
            for (std::size_t k = first; k < last; ++k) ranges[k].slot = static_cast<int32_t>(k - first);
            Run(&ranges[first], last - first);
        }
    }

private:
    template <typename R>
    static void Run(R* Ranges, std::size_t Count) {
        auto call = [](R& r) { r.fn(r.context, r.begin, r.end, r.slot); };
#if defined(__EMSCRIPTEN__)
        for (std::size_t k = 0; k < Count; ++k) call(Ranges[k]);
#elif defined(_WIN32)
        struct Start {
            static DWORD WINAPI Go(LPVOID P) {
                R& r = *static_cast<R*>(P);
                r.fn(r.context, r.begin, r.end, r.slot);
                return 0;
            }
        };
        std::vector<HANDLE> handles;
        for (std::size_t k = 1; k < Count; ++k) handles.push_back(CreateThread(nullptr, 0, &Start::Go, &Ranges[k], 0, nullptr));
        call(Ranges[0]);
        for (HANDLE h : handles) {
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
#else
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < Count; ++k) threads.emplace_back([&, k] { call(Ranges[k]); });
        call(Ranges[0]);
        for (std::thread& t : threads) t.join();
#endif
    }

    int32_t threads_, pieces_;
};

}  // namespace tessary::test
