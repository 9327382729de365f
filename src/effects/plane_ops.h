// Byte-wise passes over whole mask planes (Count bytes each), sixteen bytes
// at a time with a byte-wise tail. Each grouped step exists as SSE2 and as a
// scalar statement; the call's form picks one (SSE2 for the vector forms).
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd.h"

namespace tessary {

// Plane[i] = 255 - Plane[i].
void InvertPlane(GroupForm Form, uint8_t* Plane, std::size_t Count);
// Dest[i] = 255 - A[i] (B unused: the form a filter's combining step takes).
void InvertPlaneInto(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count);
// Dest[i] = A[i] XOR B[i].
void XorPlanes(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count);
// Dest[i] = A[i] - B[i], saturated at 0 (callers pass A >= B).
void SubtractPlanes(GroupForm Form, const uint8_t* A, const uint8_t* B, uint8_t* Dest, std::size_t Count);
// Plane[i] = CurveTable[Plane[i]].
void ApplyContour(uint8_t* Plane, std::size_t Count, const uint8_t* CurveTable);

// The sixteen-byte steps of the passes above (B unused by the inversion).
enum class PlaneOp { Invert, Xor, Subtract };
#if TESSARY_HAVE_SSE2
void PlaneGroupSse2(PlaneOp Op, const uint8_t* A, const uint8_t* B, uint8_t* Dest);
#endif
void PlaneGroupScalar(PlaneOp Op, const uint8_t* A, const uint8_t* B, uint8_t* Dest);

}  // namespace tessary
