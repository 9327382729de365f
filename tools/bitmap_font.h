// A small built-in bitmap font for the names drawn into the gallery's sheets:
// 5 x 7 pixel capitals, digits and a few signs, one pixel apart.
#pragma once

#include <cstdint>
#include <string_view>

#include "image.h"

namespace tessary::cli {

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 7;
inline constexpr int32_t kGlyphAdvance = kGlyphWidth + 1;

// Width in pixels of Text drawn with DrawText.
int32_t TextWidth(std::string_view Text);

// Draws Text with its top left corner at (X, Y) in one opaque colour; lower
// case is drawn as capitals, characters the font lacks as a blank, and
// pixels outside Canvas are skipped.
void DrawText(Image& Canvas, int32_t X, int32_t Y, std::string_view Text, uint8_t Blue, uint8_t Green,
              uint8_t Red);

// Whether the font has a glyph for C (after mapping lower case to capitals).
bool HasGlyph(char C);

}  // namespace tessary::cli
