// One call of any of the ten entry points, decoded from arbitrary bytes, with
// every buffer at its exact size, and the checks that must hold for every
// call a host can make. Shared by the fuzz targets, the reliability tests and
// the cross-build digest; it uses only the public interface, so it runs
// against the shipped library, the test build or a library loaded at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tessary.h"

namespace tessary::scenario {

enum class Entry : uint8_t {
    GetCurveTable,
    Stroke,
    DropShadow,
    FillWithPattern,
    InnerShadow,
    Gloss,
    FillWithGradient,
    FillWithColor,
    BevelAndEmboss,
    GetAlphaChannel,
};
inline constexpr int kEntryCount = 10;
const char* EntryName(Entry E);

// The ten functions, linked or looked up at run time.
struct Api {
    decltype(&VX_GetCurveTable) GetCurveTable;
    decltype(&VX_Stroke) Stroke;
    decltype(&VX_DropShadow) DropShadow;
    decltype(&VX_FillWithPattern) FillWithPattern;
    decltype(&VX_InnerShadow) InnerShadow;
    decltype(&VX_Gloss) Gloss;
    decltype(&VX_FillWithGradient) FillWithGradient;
    decltype(&VX_FillWithColor) FillWithColor;
    decltype(&VX_BevelAndEmboss) BevelAndEmboss;
    decltype(&VX_GetAlphaChannel) GetAlphaChannel;
};
// The functions this program links (inline, so a program that only loads
// libraries at run time references none of them).
inline Api LinkedApi() {
    return {&VX_GetCurveTable, &VX_Stroke,          &VX_DropShadow,    &VX_FillWithPattern, &VX_InnerShadow,
            &VX_Gloss,         &VX_FillWithGradient, &VX_FillWithColor, &VX_BevelAndEmboss,  &VX_GetAlphaChannel};
}

// The settings after Src, Dest, Alpha, Width, Height and Stride, in argument
// order: integers in Ints, floats (angles, the altitude) in Floats. The
// pattern's own geometry is kept apart.
struct Call {
    Entry entry = Entry::FillWithColor;
    int32_t width = 1, height = 1, stride = 4;
    int32_t ints[16] = {};
    float floats[2] = {};
    int32_t patternWidth = 1, patternHeight = 1, patternStride = 4;
    int nullPointer = -1;  // index into the call's pointer arguments, -1 for none
    std::vector<uint8_t> src, dest, alpha, pattern, curve;  // exact sizes
};

// Any bytes give a call: sizes 1..64 with some 0 and negative, valid and
// invalid strides, every setting within, around and far outside its range
// (INT_MIN, INT_MAX, not-a-number and infinite angles), a null pointer in some
// position now and then.
Call Decode(const uint8_t* Data, std::size_t Size);

// The bytes of a call's image, mask, pattern and table as the library may
// touch them: rows at Stride for the first 4 x Width bytes, no byte beyond.
std::size_t ImageBytes(int32_t Width, int32_t Height, int32_t Stride);

// Drops what differs between C runtimes or from second to second: noise
// (each runtime has its own generator) and the dissolve mode (seeded from the
// clock).
void MakeRuntimeIndependent(Call& C);
bool UsesDissolve(const Call& C);

struct Outcome {
    int32_t status = 0;          // VX_GetCurveTable: 0
    std::vector<uint8_t> output; // Dest, or the mask / table the call fills
};

// Runs the call on fresh copies of its buffers (Src = Dest when InPlace), with
// the runtime's generator seeded the same way every time.
Outcome Run(const Api& Library, const Call& C, bool InPlace = false);

// Runs the call separately, again, and in place, and returns the first broken
// rule, or an empty string: a failure leaves the output byte-identical; a
// success never comes with a null pointer or a size below 1; the read-only
// buffers and the row padding are never written; the same call gives the same
// bytes twice; in place gives what separate buffers give.
std::string CheckCall(const Api& Library, const Call& C);

uint64_t Digest(const Outcome& O);
std::string Describe(const Call& C);

}  // namespace tessary::scenario
