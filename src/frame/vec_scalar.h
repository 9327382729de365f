// The vector type of the plain C++ target ("no vector unit"): the names of
// vec_sse2.h on sixteen lanes held in an array, each operation the same rule
// lane by lane.
#pragma once

#include <cstdint>
#include <cstring>

namespace tessary::scalar {

// Does the grouped byte and word arithmetic with ordinary loops over small arrays, so kernels
// written against the shared names run without vector instructions. Bytes are loaded, combined
// through EachLane, or widened into two Words, worked on through EachWord and narrowed back with
// saturation. Both helpers compute in a wider integer and then cut the result to the lane, which
// is what makes lanes wrap. Comparisons yield 255 or 0, so their results serve directly as masks
// for And and AllSet. Nothing is shared between calls, and memory is accessed by copying, so
// pointers need no alignment.
struct Bytes {
    static constexpr int32_t kLanes = 16;
    uint8_t v[16];
};

inline Bytes Load(const uint8_t* P) {
    Bytes r;
    std::memcpy(r.v, P, 16);
    return r;
}
inline Bytes LoadAligned(const uint8_t* P) { return Load(P); }
inline void Store(uint8_t* P, const Bytes& V) { std::memcpy(P, V.v, 16); }
inline void StoreAligned(uint8_t* P, const Bytes& V) { Store(P, V); }
inline Bytes Splat(uint8_t Level) {
    Bytes r;
    std::memset(r.v, Level, 16);
    return r;
}
// All sixteen lanes are replaced, so the previous value does not matter; in the AVX2 target its
// upper half survives.
inline Bytes LoadLow(const Bytes&, const uint8_t* P) { return Load(P); }

// Lane receives the levels as int, so a difference can go negative and be tested before the result
// is cut to its low 8 bits.
template <typename F>
inline Bytes EachLane(const Bytes& A, const Bytes& B, F&& Lane) {
    Bytes r;
    for (int i = 0; i < 16; ++i) r.v[i] = static_cast<uint8_t>(Lane(A.v[i], B.v[i]));
    return r;
}
inline Bytes Max(const Bytes& A, const Bytes& B) { return EachLane(A, B, [](int a, int b) { return a > b ? a : b; }); }
inline Bytes Min(const Bytes& A, const Bytes& B) { return EachLane(A, B, [](int a, int b) { return a < b ? a : b; }); }
inline Bytes SubtractSaturated(const Bytes& A, const Bytes& B) {
    return EachLane(A, B, [](int a, int b) { return a > b ? a - b : 0; });
}
inline Bytes Equal(const Bytes& A, const Bytes& B) { return EachLane(A, B, [](int a, int b) { return a == b ? 255 : 0; }); }
inline Bytes And(const Bytes& A, const Bytes& B) { return EachLane(A, B, [](int a, int b) { return a & b; }); }
inline bool AllSet(const Bytes& Mask) {
    for (int i = 0; i < 16; ++i)
        if (Mask.v[i] != 255) return false;
    return true;
}
// Stops at the first byte that differs, so the bytes after it are not read.
inline bool AllAt16(const uint8_t* P, uint8_t Level) {
    for (int i = 0; i < 16; ++i)
        if (P[i] != Level) return false;
    return true;
}

struct Words {
    static constexpr int32_t kLanes = 8;
    int16_t v[8];
};

inline Words LoadWords(const int16_t* P) {
    Words r;
    std::memcpy(r.v, P, sizeof r.v);
    return r;
}
inline void StoreWords(int16_t* P, const Words& V) { std::memcpy(P, V.v, sizeof V.v); }
inline Words SplatWords(int16_t V) {
    Words r;
    for (int16_t& w : r.v) w = V;
    return r;
}
// Levels are unsigned, so 200 stays 200 in its signed 16-bit lane.
inline Words WidenLow(const Bytes& V) {
    Words r;
    for (int i = 0; i < 8; ++i) r.v[i] = V.v[i];
    return r;
}
inline Words WidenHigh(const Bytes& V) {
    Words r;
    for (int i = 0; i < 8; ++i) r.v[i] = V.v[8 + i];
    return r;
}
inline void LoadWidened(const uint8_t* P, Words& Low, Words& High) {
    const Bytes v = Load(P);
    Low = WidenLow(v);
    High = WidenHigh(v);
}
inline Bytes NarrowSaturated(const Words& Low, const Words& High) {
    Bytes r;
    for (int i = 0; i < 16; ++i) {
        // Words are signed here: -5 becomes 0 and 300 becomes 255, as the pack instruction does.
        const int w = i < 8 ? Low.v[i] : High.v[i - 8];
        r.v[i] = static_cast<uint8_t>(w < 0 ? 0 : w > 255 ? 255 : w);
    }
    return r;
}
// Computes in 32 bits and keeps the low 16: 30000 + 10000 = 40000 is stored as -25536. Even -32768
// x -32768 = 2^30 fits before the cut.
template <typename F>
inline Words EachWord(const Words& A, const Words& B, F&& Lane) {
    Words r;
    for (int i = 0; i < 8; ++i) r.v[i] = static_cast<int16_t>(Lane(int32_t{A.v[i]}, int32_t{B.v[i]}));
    return r;
}
// Lanes wrap as the 16-bit registers do.
inline Words operator+(const Words& A, const Words& B) { return EachWord(A, B, [](int32_t a, int32_t b) { return a + b; }); }
inline Words operator-(const Words& A, const Words& B) { return EachWord(A, B, [](int32_t a, int32_t b) { return a - b; }); }
inline Words MulLow(const Words& A, const Words& B) { return EachWord(A, B, [](int32_t a, int32_t b) { return a * b; }); }
inline Words MulHighSigned(const Words& A, const Words& B) {
    // The right shift of a negative product rounds down, matching the high half the instruction
    // returns: -1 x 1 gives -1.
    return EachWord(A, B, [](int32_t a, int32_t b) { return (a * b) >> 16; });
}
template <int K>
inline Words ShiftLeft(const Words& V) {
    // Shifts as unsigned because left-shifting a negative signed value is not defined in older C++
    // standards.
    return EachWord(V, V, [](int32_t a, int32_t) { return static_cast<int32_t>(static_cast<uint32_t>(a) << K); });
}
template <int K>
inline Words ShiftRightArithmetic(const Words& V) {
    return EachWord(V, V, [](int32_t a, int32_t) { return a >> K; });
}
template <int K>
inline Words ShiftRightLogical(const Words& V) {
    // The cast to 16 bits removes the sign extension first: -1 becomes 65535, and shifted by 8
    // gives 255 rather than -1.
    return EachWord(V, V, [](int32_t a, int32_t) { return static_cast<int32_t>(static_cast<uint16_t>(a) >> K); });
}
inline bool AllZero(const Bytes& A, const Words& B, const Words& C) {
    for (int i = 0; i < 16; ++i)
        if (A.v[i] != 0) return false;
    for (int i = 0; i < 8; ++i)
        if (B.v[i] != 0 || C.v[i] != 0) return false;
    return true;
}
inline Bytes Or(const Bytes& A, const Bytes& B) { return EachLane(A, B, [](int a, int b) { return a | b; }); }

// With a single 16-byte group these equal the in-order forms. Shared kernels must not rely on
// that, as the AVX2 target orders the lanes differently.
inline Words UnpackLow(const Bytes& V) { return WidenLow(V); }
inline Words UnpackHigh(const Bytes& V) { return WidenHigh(V); }
inline Bytes PackSaturated(const Words& Low, const Words& High) { return NarrowSaturated(Low, High); }
// A prefetch affects timing only, so leaving it empty changes no result.
inline void Prefetch(const void*) {}

}  // namespace tessary::scalar
