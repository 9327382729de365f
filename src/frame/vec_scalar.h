// The vector type of the plain C++ target ("no vector unit"): the names of
// vec_sse2.h on sixteen lanes held in an array, each operation the same rule
// lane by lane.
#pragma once

#include <cstdint>
#include <cstring>

namespace tessary::scalar {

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
inline Bytes LoadLow(const Bytes&, const uint8_t* P) { return Load(P); }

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
inline bool AllAt16(const uint8_t* P, uint8_t Level) {
    for (int i = 0; i < 16; ++i)
        if (P[i] != Level) return false;
    return true;
}

}  // namespace tessary::scalar
