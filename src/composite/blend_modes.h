// The 23 blend modes. Each channel-wise mode turns an effect level t and an
// image level b into a blend value in two forms: the table form, a 256 x 256
// BlendTable built per compositor call (row t, column b), and the direct form
// evaluated on the spot for pixels processed in groups. Darker and lighter
// colour pick a whole pixel instead and have no table. The traits below say
// which form each mode takes; no other file names modes by their numbers.
#pragma once

#include <cstdint>

#include "arithmetic.h"

namespace tessary {

inline constexpr int32_t kBlendModeCount = 23;
inline constexpr int32_t kBlendTableSize = 256 * 256;

enum : int32_t {
    kBlendNormal = 0, kBlendDissolve = 1, kBlendDarken = 2, kBlendMultiply = 3,
    kBlendColorBurn = 4, kBlendLinearBurn = 5, kBlendDarkerColor = 6, kBlendLighten = 7,
    kBlendScreen = 8, kBlendColorDodge = 9, kBlendLinearDodge = 10, kBlendLighterColor = 11,
    kBlendOverlay = 12, kBlendSoftLight = 13, kBlendHardLight = 14, kBlendVividLight = 15,
    kBlendLinearLight = 16, kBlendPinLight = 17, kBlendHardMix = 18, kBlendDifference = 19,
    kBlendExclusion = 20, kBlendSubtract = 21, kBlendDivide = 22,
};

// Modes 0..22; every other value (negatives included) is refused by the
// compositors before they allocate anything.
constexpr bool IsBlendMode(int32_t Mode) { return static_cast<uint32_t>(Mode) < kBlendModeCount; }

// How grouped pixels take the blend value of a mode.
enum class GroupedBlend {
    Effect,      // normal: the effect's own level
    Direct,      // the direct formula, on the spot
    Table,       // no cheap direct formula: the table row, as one-at-a-time pixels do
    WholePixel,  // darker / lighter colour: one of the two whole pixels
};

constexpr GroupedBlend GroupedBlendOf(int32_t Mode) {
    switch (Mode) {
    case kBlendNormal: return GroupedBlend::Effect;
    case kBlendDissolve:
    case kBlendSoftLight:
    case kBlendVividLight:
    case kBlendPinLight: return GroupedBlend::Table;
    case kBlendDarkerColor:
    case kBlendLighterColor: return GroupedBlend::WholePixel;
    default: return GroupedBlend::Direct;
    }
}

// Darker and lighter colour choose between the two whole pixels; they build
// no table (every other mode fills one).
constexpr bool IsWholePixelMode(int32_t Mode) { return GroupedBlendOf(Mode) == GroupedBlend::WholePixel; }

// Modes without a cheap direct formula: grouped pixels read the table too.
constexpr bool GroupsReadTable(int32_t Mode) { return GroupedBlendOf(Mode) == GroupedBlend::Table; }

// Modes whose direct form exists (normal's is the effect level itself).
constexpr bool HasDirectForm(int32_t Mode) {
    return IsBlendMode(Mode) && !IsWholePixelMode(Mode) && !GroupsReadTable(Mode);
}

// Fills all 65536 cells for every channel-wise mode; leaves the table alone
// for 6, 11 and values outside 0..22. Dissolve reseeds the runtime's random
// generator from the clock (seconds) and draws one value per cell, row by row.
void BuildBlendTable(int32_t Mode, uint8_t* Table);

// Rows Levels[k] of the mode's BlendTable into Rows[k] (256 bytes each), the
// bytes BuildBlendTable gives them, without the other rows; nothing for 6,
// 11 and values outside 0..22. Dissolve draws the whole table's numbers in
// the same order (the generator ends where the table would leave it) and
// keeps only the cells of those rows.
void BuildBlendRows(int32_t Mode, const int32_t (&Levels)[3], uint8_t* const (&Rows)[3]);

// Table form of one cell, for every channel-wise mode except dissolve.
int32_t BlendCell(int32_t Mode, int32_t t, int32_t b);

// Direct form, for the channel-wise modes with a direct formula (not 1, 13,
// 15, 17, whose grouped pixels read the table); equals BlendCell where the
// mode has no direct formula of its own.
int32_t BlendDirect(int32_t Mode, int32_t t, int32_t b);

// Darker / lighter colour: true when the effect's levels are chosen. The
// weighted sums count green twice. Ties go to the effect for one-at-a-time
// pixels (TiesToEffect) and to the image for grouped pixels.
inline bool WholePixelTakesEffect(int32_t Mode, const int32_t Image[3], const int32_t Effect[3],
                                  bool TiesToEffect) {
    const int32_t sImg = Image[0] + 2 * Image[1] + Image[2];
    const int32_t sEff = Effect[0] + 2 * Effect[1] + Effect[2];
    if (sImg == sEff) return TiesToEffect;
    return Mode == kBlendDarkerColor ? sEff < sImg : sEff > sImg;
}

}  // namespace tessary
