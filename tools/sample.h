// The built-in pictures of the gallery, all drawn procedurally: a shape with
// hard and soft anti-aliased edges, the pictures it is shown on, and the
// plates that the blend-mode grid and the contour plots are drawn on.
#pragma once

#include <cstdint>

#include "image.h"

namespace tessary::cli {

struct Sample {
    Mask shape;         // rounded rectangle and star with 1-pixel edges, ring with a soft edge
    Image opaque;       // a coloured opaque picture with the shape painted in
    Image transparent;  // the shape alone in colour, alpha = shape
};

Sample MakeSample();

// A colour ramp: hue across, lightness down; every pixel opaque.
Image MakeRampPlate(int32_t Width, int32_t Height);

// A rounded rectangle inset by Inset pixels, anti-aliased.
Mask MakeInsetShape(int32_t Width, int32_t Height, int32_t Inset);

// Pastes Part into Canvas with its top left corner at (X, Y).
void Paste(Image& Canvas, const Image& Part, int32_t X, int32_t Y);

// Fills Canvas with one opaque colour.
void Clear(Image& Canvas, uint8_t Blue, uint8_t Green, uint8_t Red);

// Marks a picture that could not be rendered: grey with a dark cross.
void CrossOut(Image& Canvas);

// A small opaque two-colour tile with a diagonal, for pattern options.
Image MakeTiles();

// A plot of a 256-entry table: input across, output up.
Image PlotCurve(const uint8_t* Table, int32_t Size);

}  // namespace tessary::cli
