/*
 * Draws test pictures, masks and plots pixel by pixel from formulas, with no input files. Shapes
 * start as geometry, a signed distance or an inside test, which becomes a coverage from 0 to 1 and
 * then an 8-bit level. Single pixels go through Put, which clips at the canvas border and
 * overwrites without blending, so whatever is drawn later lies on top. Paste instead copies whole
 * rows and does no clipping of its own. No state is kept between calls.
 */
#include "sample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessary::cli {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// Clamping comes before rounding so the cast cannot wrap; 0.5 gives 127.5, which rounds to 128.
uint8_t Level(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0)); }

// Signed distance to a rounded rectangle centred at (Cx, Cy).
double RoundedRectDistance(double X, double Y, double Cx, double Cy, double HalfW, double HalfH, double Radius) {
    // Measures against the rectangle shrunk by Radius, then subtracts Radius again, which rounds
    // the corners. The result is negative inside: with HalfW 48 and Radius 16, a point 48 to the
    // right of the centre has qx = 16 and yields 16 + 0 - 16 = 0, exactly on the edge.
    const double qx = std::fabs(X - Cx) - (HalfW - Radius);
    const double qy = std::fabs(Y - Cy) - (HalfH - Radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - Radius;
}

// Whether (X, Y) is inside a five-pointed star centred at (Cx, Cy).
bool InsideStar(double X, double Y, double Cx, double Cy, double Outer, double Inner) {
    double corners[10][2];
    for (int k = 0; k < 10; ++k) {
        const double r = (k % 2 == 0) ? Outer : Inner;
        // Corners are 36 degrees apart, alternating outer and inner; starting at -90 degrees
        // points the first tip up, since y grows downwards.
        const double a = -kPi / 2 + k * kPi / 5;
        corners[k][0] = Cx + r * std::cos(a);
        corners[k][1] = Cy + r * std::sin(a);
    }
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        const double xi = corners[i][0], yi = corners[i][1], xj = corners[j][0], yj = corners[j][1];
        // Even-odd rule: each edge crossed to the right of the point flips the answer. The first
        // test also rejects horizontal edges, so the division never sees yj equal to yi.
        if ((yi > Y) != (yj > Y) && X < (xj - xi) * (Y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

void HueToRgb(double Hue, double& R, double& G, double& B) {
    // Hue counts full turns and wraps, so 1.25 equals 0.25. A hue of 0.5 gives h = 3 and thus R 0,
    // G 1, B 1, which is cyan.
    const double h = (Hue - std::floor(Hue)) * 6.0;
    R = Clamp01(std::fabs(h - 3.0) - 1.0);
    G = Clamp01(2.0 - std::fabs(h - 2.0));
    B = Clamp01(2.0 - std::fabs(h - 4.0));
}

void Put(Image& Canvas, int32_t X, int32_t Y, uint8_t Blue, uint8_t Green, uint8_t Red, uint8_t Alpha) {
    if (X < 0 || Y < 0 || X >= Canvas.width || Y >= Canvas.height) return;
    uint8_t* p = Canvas.at(X, Y);
    p[0] = Blue;
    p[1] = Green;
    p[2] = Red;
    p[3] = Alpha;
}

void Line(Image& Canvas, double X0, double Y0, double X1, double Y1, uint8_t Blue, uint8_t Green, uint8_t Red) {
    // Two steps per pixel along the longer axis leave no gaps, and the extra one keeps the divisor
    // above zero when both ends coincide.
    const int steps = static_cast<int>(std::ceil(std::max(std::fabs(X1 - X0), std::fabs(Y1 - Y0)) * 2)) + 1;
    for (int s = 0; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const int32_t x = static_cast<int32_t>(std::lround(X0 + (X1 - X0) * t));
        const int32_t y = static_cast<int32_t>(std::lround(Y0 + (Y1 - Y0) * t));
        Put(Canvas, x, y, Blue, Green, Red, 255);
        // Makes the line two pixels wide; at the right border Put drops this second pixel.
        Put(Canvas, x + 1, y, Blue, Green, Red, 255);
    }
}

}  // namespace

Sample MakeSample() {
    constexpr int32_t kWidth = 240, kHeight = 160, kSub = 4;
    Sample s;
    s.shape = Mask{kWidth, kHeight, std::vector<uint8_t>(static_cast<std::size_t>(kWidth) * kHeight)};
    s.opaque = Image(kWidth, kHeight);
    s.transparent = Image(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Hard edges: one pixel of anti-aliasing around the rounded rectangle,
            // 4 x 4 samples for the star.
            const double rect = Clamp01(0.5 - RoundedRectDistance(px, py, 68, 80, 48, 52, 16));
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid; 4 hits of 16 give a coverage of
                    // 0.25, level 64.
                    hits += InsideStar(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub, 172, 112, 40, 17);
                }
            }
            const double star = static_cast<double>(hits) / (kSub * kSub);
            // Soft edge: the ring fades over eight pixels.
            const double ringDistance = std::fabs(std::hypot(px - 176, py - 44) - 26) - 7;
            // The band is centred on radius 26 with half-width 7. Coverage is full from radius 23
            // to 29 and reaches zero at 15 and 37.
            const double ring = Clamp01(0.5 - ringDistance / 8.0);
            // Taking the maximum merges the shapes without adding coverage where they meet.
            const double cover = std::max({rect, star, ring});
            s.shape.levels[static_cast<std::size_t>(y) * kWidth + x] = Level(cover);

            // The picture under the shape: a warm-to-cool diagonal with soft stripes.
            const double t = (px / kWidth + py / kHeight) / 2;
            const double stripe = 0.08 * std::sin((px - py) * 0.25);
            const double backR = 0.95 - 0.55 * t + stripe, backG = 0.70 + 0.1 * t + stripe,
                         backB = 0.35 + 0.55 * t + stripe;
            // The shape's own colour: a light-to-deep blue from top to bottom.
            const double shapeR = 0.35 - 0.2 * py / kHeight, shapeG = 0.62 - 0.25 * py / kHeight, shapeB = 0.92;
            const uint8_t alpha = Level(cover);
            // Blending uses the rounded alpha, not the exact coverage, so the opaque picture
            // matches the transparent one laid over the same background to within rounding.
            const double a = alpha / 255.0;
            Put(s.opaque, x, y, Level(backB + (shapeB - backB) * a), Level(backG + (shapeG - backG) * a),
                Level(backR + (shapeR - backR) * a), 255);
            // Colour is not multiplied by alpha, and pixels with alpha 0 still carry the shape's
            // colour.
            Put(s.transparent, x, y, Level(shapeB), Level(shapeG), Level(shapeR), alpha);
        }
    }
    return s;
}

Image MakeRampPlate(int32_t Width, int32_t Height) {
    Image plate(Width, Height);
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            double r, g, b;
            HueToRgb(static_cast<double>(x) / Width, r, g, b);
            const double light = static_cast<double>(y) / (Height - 1);
            // Below 0.5 the hue is scaled towards black, above it is moved towards white: light
            // 0.25 halves each channel, 0.75 goes halfway to white. The top row is black and the
            // bottom row white.
            auto mix = [&](double c) { return light < 0.5 ? c * light * 2 : c + (1 - c) * (light - 0.5) * 2; };
            Put(plate, x, y, Level(mix(b)), Level(mix(g)), Level(mix(r)), 255);
        }
    }
    return plate;
}

Mask MakeInsetShape(int32_t Width, int32_t Height, int32_t Inset) {
    Mask m{Width, Height, std::vector<uint8_t>(static_cast<std::size_t>(Width) * Height)};
    const double halfW = Width / 2.0 - Inset, halfH = Height / 2.0 - Inset;
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            const double d = RoundedRectDistance(x + 0.5, y + 0.5, Width / 2.0, Height / 2.0, halfW, halfH, 10);
            // Coverage is one half on the outline. Straight sides fall on pixel boundaries, so
            // only the corners get intermediate levels.
            m.levels[static_cast<std::size_t>(y) * Width + x] = Level(0.5 - d);
        }
    }
    return m;
}

void Paste(Image& Canvas, const Image& Part, int32_t X, int32_t Y) {
    for (int32_t y = 0; y < Part.height; ++y) {
        // Part must fit entirely inside Canvas at this position. Alpha is copied along with the
        // colour, not blended.
        std::memcpy(Canvas.at(X, Y + y), Part.at(0, y), static_cast<std::size_t>(Part.stride()));
    }
}

void Clear(Image& Canvas, uint8_t Blue, uint8_t Green, uint8_t Red) {
    for (int32_t y = 0; y < Canvas.height; ++y) {
        for (int32_t x = 0; x < Canvas.width; ++x) Put(Canvas, x, y, Blue, Green, Red, 255);
    }
}

void CrossOut(Image& Canvas) {
    Clear(Canvas, 160, 160, 160);
    const double w = Canvas.width - 1, h = Canvas.height - 1;
    Line(Canvas, 0, 0, w, h, 60, 60, 60);
    Line(Canvas, 0, h, w, 0, 60, 60, 60);
}

Image MakeTiles() {
    constexpr int32_t kSize = 24;
    Image tile(kSize, kSize);
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            // Squares of 12 pixels make a 2 x 2 checker, so the pattern continues when tiles are
            // laid side by side.
            const bool dark = ((x / 12) + (y / 12)) % 2 == 0;
            const bool diagonal = std::abs(x - y) < 2;
            Put(tile, x, y, diagonal ? 240 : dark ? 120 : 60, diagonal ? 240 : dark ? 60 : 160,
                diagonal ? 240 : dark ? 40 : 220, 255);
        }
    }
    return tile;
}

Image PlotCurve(const uint8_t* Table, int32_t Size) {
    Image plot(Size, Size);
    Clear(plot, 255, 255, 255);
    // Level 0 lands on pixel 6 and level 255 on pixel Size - 7; a Size of 141 gives a span of 128.
    const double margin = 6, span = Size - 2 * margin - 1;
    auto px = [&](double level) { return margin + level * span / 255.0; };
    // Flipped because rows count downwards while output should rise.
    auto py = [&](double level) { return margin + (255.0 - level) * span / 255.0; };
    Line(plot, px(0), py(0), px(255), py(0), 200, 200, 200);
    Line(plot, px(0), py(0), px(0), py(255), 200, 200, 200);
    Line(plot, px(0), py(0), px(255), py(255), 230, 230, 230);
    // Joins neighbouring entries so steep steps stay connected; drawn last to cover the axes and
    // the identity diagonal. Table must hold 256 entries.
    for (int k = 1; k < 256; ++k) Line(plot, px(k - 1), py(Table[k - 1]), px(k), py(Table[k]), 160, 60, 20);
    return plot;
}

}  // namespace tessary::cli
