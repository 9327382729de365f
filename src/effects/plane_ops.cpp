/*
 * Inverts, combines and remaps mask planes byte by byte. The invert, xor and subtract entry points
 * fix the operation at compile time and go through RunPlane, which handles whole groups and then
 * the tail. The contour has its own table lookup loop. Threaded calls cut the plane with
 * ForPlaneBytes, and since each output byte depends only on inputs at its own index, the ranges
 * need no coordination.
 */
#include "effects/plane_ops.h"

#include <cstring>

#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"

namespace tessary {

namespace {

// The scalar statement of each operation, which must match CombineVectors bit for bit, since
// groups may take either and the tail takes this one. Subtraction therefore stops at 0: 10 - 30
// gives 0, not 236.
inline uint8_t CombineBytes(PlaneOp Op, uint8_t a, uint8_t b) {
    switch (Op) {
        case PlaneOp::Invert: return static_cast<uint8_t>(255 - a);
        case PlaneOp::Xor: return static_cast<uint8_t>(a ^ b);
        case PlaneOp::Subtract: return static_cast<uint8_t>(a > b ? a - b : 0);
    }
    return a;
}

#if TESSARY_HAVE_SSE2
template <PlaneOp Op>
inline __m128i CombineVectors(__m128i a, __m128i b) {
    // Flipping all eight bits equals 255 - a: 200 (0xC8) becomes 55 (0x37).
    if constexpr (Op == PlaneOp::Invert)
        return _mm_xor_si128(a, _mm_set1_epi8(static_cast<char>(0xFF)));
    else if constexpr (Op == PlaneOp::Xor)
        return _mm_xor_si128(a, b);
    else
        return _mm_subs_epu8(a, b);
}

// Both inputs are loaded before the store, so Dest may be A or B itself.
template <PlaneOp Op>
void CombineGroupSse2(const uint8_t* A, const uint8_t* B, uint8_t* Dest) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A));
    // A null B reads as zeros, which lets the inversion pass no second plane.
    const __m128i b = B ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(B)) : _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), CombineVectors<Op>(a, b));
}
#endif  // TESSARY_HAVE_SSE2

template <PlaneOp Op>
void RunPlane([[maybe_unused]] GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count) {
    // With groups of 16, a Count of 37 takes bytes 0 to 31 in groups and 32 to 36 singly.
    const std::size_t grouped = GroupedEnd(Count, kMaskGroup);
    std::size_t i = 0;
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar)
        for (; i < grouped; i += kMaskGroup) CombineGroupSse2<Op>(A + i, B ? B + i : nullptr, Dest + i);
#endif
    // Does nothing after the vector loop, which leaves i at grouped.
    for (; i < grouped; i += kMaskGroup) PlaneGroupScalar(Op, A + i, B ? B + i : nullptr, Dest + i);
    for (; i < Count; ++i) Dest[i] = CombineBytes(Op, A[i], B ? B[i] : 0);
}

}  // namespace

void PlaneGroupScalar(PlaneOp Op, const uint8_t* A, const uint8_t* B, uint8_t* Dest) {
    for (int i = 0; i < kMaskGroup; ++i) Dest[i] = CombineBytes(Op, A[i], B ? B[i] : 0);
}

#if TESSARY_HAVE_SSE2
void PlaneGroupSse2(PlaneOp Op, const uint8_t* A, const uint8_t* B, uint8_t* Dest) {
    switch (Op) {
        case PlaneOp::Invert: CombineGroupSse2<PlaneOp::Invert>(A, B, Dest); break;
        case PlaneOp::Xor: CombineGroupSse2<PlaneOp::Xor>(A, B, Dest); break;
        case PlaneOp::Subtract: CombineGroupSse2<PlaneOp::Subtract>(A, B, Dest); break;
    }
}
#endif  // TESSARY_HAVE_SSE2

void InvertPlane(GroupForm Form, uint8_t* Plane, std::size_t Count, const Parallel& Par) {
    ForPlaneBytes(Par, Count, [&](std::size_t Begin, std::size_t End) {
        RunPlane<PlaneOp::Invert>(Form, Plane + Begin, nullptr, Plane + Begin, End - Begin);
    });
}

void InvertPlaneInto(GroupForm Form, const uint8_t* A, const uint8_t* /*B*/, uint8_t* Dest, std::size_t Count) {
    RunPlane<PlaneOp::Invert>(Form, A, nullptr, Dest, Count);
}

void XorPlanes(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count,
               const Parallel& Par) {
    ForPlaneBytes(Par, Count, [&](std::size_t Begin, std::size_t End) {
        RunPlane<PlaneOp::Xor>(Form, A + Begin, B + Begin, Dest + Begin, End - Begin);
    });
}

void SubtractPlanes(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count) {
    RunPlane<PlaneOp::Subtract>(Form, A, B, Dest, Count);
}

namespace {

// Eight lookups per 64-bit load and store.
void ContourBytes(uint8_t* Plane, std::size_t Count, const uint8_t* CurveTable) {
    std::size_t i = 0;
    for (; i + 8 <= Count; i += 8) {
        uint64_t v;
        std::memcpy(&v, Plane + i, 8);
        uint64_t r = 0;
        // Byte k returns to the bits it came from, so the result does not depend on the machine's
        // byte order.
        for (int k = 0; k < 8; ++k) r |= static_cast<uint64_t>(CurveTable[(v >> (8 * k)) & 0xFF]) << (8 * k);
        std::memcpy(Plane + i, &r, 8);
    }
    for (; i < Count; ++i) Plane[i] = CurveTable[Plane[i]];
}

}  // namespace

void ApplyContour(uint8_t* Plane, std::size_t Count, const uint8_t* CurveTable, const Parallel& Par) {
    // The identity contour changes nothing.
    bool identity = true;
    // Stops at the first entry that differs. CurveTable must hold 256 entries, as a plane byte can
    // index any of them.
    for (int k = 0; k < 256 && identity; ++k) identity = CurveTable[k] == k;
    if (identity) return;
    ForPlaneBytes(Par, Count, [&](std::size_t Begin, std::size_t End) {
        ContourBytes(Plane + Begin, End - Begin, CurveTable);
    });
}

}  // namespace tessary
