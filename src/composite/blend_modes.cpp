/*
 * Turns an effect level t and an image level b into a blend value, in a table form and in a direct
 * form that rounds some modes differently. CellOf holds the table formulas; the table loops, the
 * row builder and BlendCell all go through it, so they agree cell for cell. BlendDirect has its
 * own arithmetic for seven modes and hands the rest to BlendCell. Dissolve has no formula: both
 * builders divert it to a shared random draw before CellOf is reached.
 */
#include "composite/blend_modes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace tessary {
namespace {

int32_t SoftLightCell(int32_t t, int32_t b) {
    const int32_t s = 2 * t - 255;
    // s is negative here, so -s keeps both divisions on non-negative values and they round down.
    // For t = 64, b = 100: s = -127, 100 - 39 = 61, 61 * 127 / 255 = 30, result 70.
    if (t <= 127) return b - (b - b * b / 255) * (-s) / 255;
    // Upper half in double precision, in this order; truncated.
    const double root = std::sqrt(256.0 * b);
    // The root is at least b for levels up to 255, so v stays between b and the root; its peak,
    // about 255.5 at t = b = 255, still truncates to 255.
    const double v = ((root - b) * s) * 0.00392156862745098 + b;
    return static_cast<int32_t>(v);
}

// Dissolve: one draw per cell, row by row. The generator's values are taken
// as 15 bits whatever the runtime's range; the cell is the effect level when
// r / 32768 > 0.5. Cell(t, b, value) receives every cell.
template <typename F>
void DrawDissolveCells(F&& Cell) {
    std::srand(static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr))));
    for (int32_t t = 0; t < 256; ++t)
        for (int32_t b = 0; b < 256; ++b) {
            const int32_t r = std::rand() & 0x7FFF;
            Cell(t, b, static_cast<uint8_t>(r > 16384 ? t : b));
        }
}

// The cell of one mode; inlined where Mode is a constant, so a table of one
// mode is a plain loop (the compositors build one per call).
[[gnu::always_inline]] inline int32_t CellOf(int32_t Mode, int32_t t, int32_t b) {
    switch (Mode) {
    case kBlendNormal: return t;
    case kBlendDarken: return std::min(t, b);
    case kBlendMultiply: return t * b / 255;
    // Truncating the subtracted quotient rounds the result up: t = 100, b = 201 gives 201 - 83 =
    // 118, where BlendDirect rounds 117.3 to 117.
    case kBlendColorBurn: return t == 0 ? 0 : std::max(0, b - (255 - t) * (255 - b) / t);
    case kBlendLinearBurn: return std::max(0, t + b - 255);
    case kBlendLighten: return std::max(t, b);
    case kBlendScreen: return t + b - t * b / 255;
    case kBlendColorDodge: return t == 255 ? 255 : std::min(255, 255 * b / (255 - t));
    case kBlendLinearDodge: return std::min(255, t + b);
    case kBlendOverlay:
        return b < 128 ? (t * b + 64) >> 7 : 255 - (((255 - t) * (255 - b) + 64) >> 7);
    case kBlendSoftLight: return SoftLightCell(t, b);
    case kBlendHardLight:
        return t < 128 ? (t * b + 64) >> 7 : 255 - (((255 - t) * (255 - b) + 64) >> 7);
    case kBlendVividLight:
        if (t == 0) return 0;
        if (t <= 127) return std::max(0, 255 - 255 * (255 - b) / (2 * t));
        if (t <= 254) return std::min(255, 255 * b / (2 * (255 - t)));
        return 255;
    case kBlendLinearLight: return ClampLevel(b + 2 * t - 255);
    case kBlendPinLight: return t < 128 ? std::min(b, 2 * t) : std::max(b, 2 * t - 256);
    case kBlendHardMix: return t + b >= 256 ? 255 : 0;
    case kBlendDifference: return std::abs(t - b);
    case kBlendExclusion: return t + b - ((t * b) >> 7);
    case kBlendSubtract: return std::max(0, b - t);
    case kBlendDivide:
        // Testing b first makes 0 over 0 come out as 0, not 255.
        if (b == 0) return 0;
        if (t == 0) return 255;
        return std::min(255, 255 * b / t);
    default: return 0;
    }
}

template <int32_t Mode>
void FillTable(uint8_t* Table) {
    for (int32_t t = 0; t < 256; ++t)
        for (int32_t b = 0; b < 256; ++b) Table[t * 256 + b] = static_cast<uint8_t>(CellOf(Mode, t, b));
}

using TableFill = void (*)(uint8_t*);
// Dissolve and the whole-pixel modes get an entry too, which would fill zeros; BuildBlendTable
// returns before indexing them.
template <std::size_t... Mode>
constexpr std::array<TableFill, sizeof...(Mode)> TableFills(std::index_sequence<Mode...>) {
    return {&FillTable<static_cast<int32_t>(Mode)>...};
}
// Every mode's table loop, by mode (0 .. kBlendDivide).
constexpr std::array<TableFill, kBlendDivide + 1> kTableFills = TableFills(std::make_index_sequence<kBlendDivide + 1>());

}  // namespace

int32_t BlendCell(int32_t Mode, int32_t t, int32_t b) { return CellOf(Mode, t, b); }

int32_t BlendDirect(int32_t Mode, int32_t t, int32_t b) {
    switch (Mode) {
    case kBlendMultiply: return Div255(t * b);
    case kBlendColorBurn:
        if (t == 0) return 0;
        return ClampLevel(RoundHalfEven(static_cast<float>(255 * (t + b - 255)) / static_cast<float>(t)));
    case kBlendScreen: return t + b - Div255(t * b);
    case kBlendColorDodge:
        if (t == 255) return 255;
        return std::min(255, b + RoundHalfEven(static_cast<float>(t * b) / static_cast<float>(255 - t)));
    case kBlendOverlay:
        // Level 128 belongs to the lower formula here, unlike in CellOf, and still fits: t = 255
        // gives 32704 >> 7 = 255. The upper formula can land one below the table: t = 255, b = 200
        // gives 32576 >> 7 = 254, the table 255.
        return b <= 128 ? (t * b + 64) >> 7 : (255 * (t + b) - t * b - 32385 - 64) >> 7;
    case kBlendHardLight:
        return t <= 128 ? (t * b + 64) >> 7 : (255 * (t + b) - t * b - 32385 - 64) >> 7;
    case kBlendDivide:
        if (b == 0) return 0;
        if (t == 0) return 255;
        return std::min(255, RoundHalfEven(static_cast<float>(255 * b) / static_cast<float>(t)));
    default: return BlendCell(Mode, t, b);
    }
}

void BuildBlendTable(int32_t Mode, uint8_t* Table) {
    // This check also bounds the index into kTableFills.
    if (!IsBlendMode(Mode) || IsWholePixelMode(Mode)) return;
    if (Mode == kBlendDissolve) {
        DrawDissolveCells([&](int32_t t, int32_t b, uint8_t v) { Table[t * 256 + b] = v; });
        return;
    }
    kTableFills[static_cast<std::size_t>(Mode)](Table);
}

void BuildBlendRows(int32_t Mode, const int32_t (&Levels)[3], uint8_t* const (&Rows)[3]) {
    if (!IsBlendMode(Mode) || IsWholePixelMode(Mode)) return;
    if (Mode == kBlendDissolve) {
        DrawDissolveCells([&](int32_t t, int32_t b, uint8_t v) {
            // No early exit on a match: equal levels, as in a grey, must each get their row
            // filled.
            for (int k = 0; k < 3; ++k)
                if (Levels[k] == t) Rows[k][b] = v;
        });
        return;
    }
    for (int k = 0; k < 3; ++k)
        for (int32_t b = 0; b < 256; ++b) Rows[k][b] = static_cast<uint8_t>(BlendCell(Mode, Levels[k], b));
}

}  // namespace tessary
