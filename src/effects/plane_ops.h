// Byte-wise passes over whole mask planes (Count bytes each), sixteen bytes
// at a time with a byte-wise tail. Each grouped step exists as SSE2 and as a
// scalar statement; the call's form picks one (SSE2 for the vector forms).
#pragma once

#include <cstddef>
#include <cstdint>

#include "parallel.h"
#include "simd.h"

namespace tessary {

// Par spreads the bytes over threads in ranges of whole groups (planes
// below kPlaneSplitBytes stay on the calling thread); every byte is taken on
// its own, so the split never shows in the bytes.

// Plane[i] = 255 - Plane[i].
void InvertPlane(GroupForm Form, uint8_t* Plane, std::size_t Count, const Parallel& Par = Serial());
// Dest[i] = 255 - A[i] (B unused: the form a filter's combining step takes).
void InvertPlaneInto(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count);
// Dest[i] = A[i] XOR B[i].
void XorPlanes(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count,
               const Parallel& Par = Serial());
// Dest[i] = A[i] - B[i], saturated at 0 (callers pass A >= B).
void SubtractPlanes(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count);
// Plane[i] = CurveTable[Plane[i]].
void ApplyContour(uint8_t* Plane, std::size_t Count, const uint8_t* CurveTable, const Parallel& Par = Serial());

// Bytes a threaded plane pass takes at the least (below it one thread), and
// the multiple its ranges start on. A plane that fits the caches is taken
// faster by one thread than the threads can be started and joined
// (bench/mask_threads_bench.cpp, BM_PlanePassSplitThreads, inversion: 1 MiB
// 21 us on one thread, 41 us on four; 4 MiB 86 us and 72 us; 64 MiB 5.0 ms
// and 1.9 ms).
inline constexpr std::size_t kPlaneSplitBytes = std::size_t{1} << 22;
inline constexpr int64_t kPlaneSplitGrain = 4096;

// Fn(Begin, End) over [0, Count): at once below kPlaneSplitBytes or with one
// thread, else over Par in ranges starting on multiples of kPlaneSplitGrain.
template <typename F>
void ForPlaneBytes(const Parallel& Par, std::size_t Count, F&& Fn) {
    if (!SplitsPass(Par, static_cast<int64_t>(Count), kPlaneSplitBytes)) {
        Fn(std::size_t{0}, Count);
        return;
    }
    Par.ForRanges(static_cast<int64_t>(Count), kPlaneSplitGrain, [&](int64_t Begin, int64_t End, int32_t) {
        Fn(static_cast<std::size_t>(Begin), static_cast<std::size_t>(End));
    });
}

// The sixteen-byte steps of the passes above (B unused by the inversion).
enum class PlaneOp { Invert, Xor, Subtract };
#if TESSARY_HAVE_SSE2
void PlaneGroupSse2(PlaneOp Op, const uint8_t* A, const uint8_t* B, uint8_t* Dest);
#endif
void PlaneGroupScalar(PlaneOp Op, const uint8_t* A, const uint8_t* B, uint8_t* Dest);

}  // namespace tessary
