// Gradient layouts and the overlay: the rendered fill image against models
// of the five styles, dithering, the frame (align with layer, offsets), the
// preset by name as the library's own fill, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <numbers>

#include "fill.h"
#include "layout.h"
#include "paint_test_util.h"
#include "planes.h"
#include "ramp.h"

namespace tessary::paint {
namespace {

using test::Bytes;

// Draws gradients on small canvases and compares the bytes with a model, with a shifted copy of
// the same picture, or with what the library's own fill functions give. Render runs the ramp,
// layout and row steps by hand and returns a Rendered, so a test can look up ramp entries and
// layout numbers beside the pixels. The overlay tests then pass that fill image to
// VX_FillWithPattern to get the bytes DrawGradientOverlay must produce. Fill has tight rows of 4 *
// Width bytes, whatever the canvas stride. Pixels are in blue, green, red, alpha order.
struct Rendered {
    Bytes Fill;
    std::vector<uint16_t> Ramp16;
    Bytes Ramp8;
    detail::Layout L;
};

// The ramp has to be built before the layout: PaintRamp reports through mirror whether the layout
// must take over the reversal, and MakeLayout needs that answer. Calling MakeLayout first would
// pass it the initial false and lose the reversal. Only the size and layout of C matter here; the
// pixels go to r.Fill, not to C.Dest.
Rendered Render(const Canvas& C, const GradientPaint& P) {
    Rendered r;
    r.Fill.assign(4 * static_cast<std::size_t>(C.Width) * C.Height, 0);
    r.Ramp16.resize(4 * detail::kLayoutRampSize);
    r.Ramp8.resize(4 * detail::kLayoutRampSize);
    bool mirror = false;
    detail::PaintRamp(P.Stops, P.Reverse, detail::kLayoutRampSize, r.Ramp16.data(), r.Ramp8.data(), &mirror);
    r.L = detail::MakeLayout(C, P, mirror);
    detail::RenderLayout(r.L, r.Ramp16.data(), r.Ramp8.data(), P.Dither, r.Fill.data(), C.Width, C.Height);
    return r;
}

// EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and so cannot
// be used in a function that returns a Gradient.
Gradient Rainbowish() {
    Gradient g;
    std::string error;
    EXPECT_TRUE(ParseGradient("0:#ff0000@100,30:#00ff00@40~70,60:#0000ff,100:#ffffff@0", &g, &error)) << error;
    return g;
}

// The positions of four styles in single precision, written out as the
// header text states them; the angle style against the double-precision
// arctangent, within one ramp entry.
TEST(GradientLayout, EveryStyleMatchesItsModel) {
    // Odd sizes make the integer halving of the frame count: 37 / 2 is 18 and 23 / 2 is 11, not
    // 18.5 and 11.5. The mask covers the whole canvas, so shape and canvas describe the same area.
    const int W = 37, H = 23;
    Bytes mask(W * H, 255), src(4 * W * H, 0), dest = src;
    const Canvas c = test::MakeCanvas(src, dest, mask, W, H, 4 * W);
    for (int style = kStyleLinear; style <= kStyleDiamond; ++style)
        for (double angle : {0.0, 33.0, 90.0, -150.5, 721.0})
            for (bool reverse : {false, true}) {
                GradientPaint p;
                p.Stops = Rainbowish();
                p.Style = style;
                p.Angle = angle;
                p.Scale = 80;
                p.OffsetX = 10;
                p.OffsetY = -20;
                p.Reverse = reverse;
                const Rendered r = Render(c, p);
                // The integer divisions are part of the rule being tested. For 37 x 23 with
                // offsets 10 and -20 and scale 80, cx = 18 + 3.7 = 21.7, cy = 11 - 4.6 = 6.4 and E
                // = 60 / 4 * 0.8 = 12 pixels.
                const double cx = W / 2 + 0.1 * W, cy = H / 2 - 0.2 * H, E = ((W + H) / 4) * 0.8;
                const double rad = angle * std::numbers::pi / 180;
                // The sine is negated because y grows downwards while angles turn
                // counterclockwise: at 90 degrees Ay is -1/12, so the position rises towards the
                // top of the image. Dividing by E makes `along` reach 1 at 12 pixels from the
                // centre.
                const float ax = float(std::cos(rad) / E), ay = float(-std::sin(rad) / E);
                EXPECT_NEAR(r.L.Ax, ax, 1e-7);
                EXPECT_NEAR(r.L.Ay, ay, 1e-7);
                EXPECT_NEAR(r.L.Cx, cx, 1e-5);
                EXPECT_NEAR(r.L.Cy, cy, 1e-5);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        // From here the model uses the layout's own centre and axis, already
                        // checked above within a tolerance, and repeats the arithmetic in float.
                        // Double precision could round a position to the neighbouring entry, and
                        // four of the styles are allowed no such slack.
                        const float X = float(x) - r.L.Cx, Y = float(y) - r.L.Cy;
                        const float along = X * r.L.Ax + Y * r.L.Ay, across = X * r.L.Ay - Y * r.L.Ax;
                        float t;
                        switch (style) {
                        case kStyleLinear: t = along * 0.5f + 0.5f; break;
                        case kStyleRadial: t = std::sqrt(X * X + Y * Y) * r.L.InvExtent; break;
                        case kStyleReflected: t = std::fabs(along); break;
                        case kStyleDiamond: t = std::fabs(along) + std::fabs(across); break;
                        default: {
                            // atan2 gives -pi to pi, so a negative result is moved up one turn to
                            // bring it into 0..1: -0.25 becomes 0.75. At angle 0 a pixel straight
                            // above the centre has along 0 and across above 0, which is a quarter
                            // turn, 0.25.
                            double turns = std::atan2(double(across), double(along)) / (2 * std::numbers::pi);
                            if (turns < 0) turns += 1;
                            t = float(turns);
                        }
                        }
                        t = std::min(std::max(t, 0.0f), 1.0f);
                        // The reversal is applied to the position and the lookup below still uses
                        // Ramp8 as PaintRamp left it. The test therefore expects the ramp of these
                        // stops in forward order, with the layout doing the mirroring. Clamping
                        // comes first, so 1 - t also stays in 0..1.
                        if (reverse) t = 1.0f - t;
                        // Rounds to the nearest of 4096 entries: t = 0.5 gives 2047.5 + 0.5 =
                        // 2048, and t = 1 gives 4095, the last one.
                        const int e = int(t * 4095.0f + 0.5f);
                        const uint8_t* got = &r.Fill[4 * (y * W + x)];
                        int found = -1;
                        // Only the angle style may land one entry to either side; the others must
                        // hit e itself. The clamp on k keeps the search inside the ramp, so
                        // entries 0 and 4095 do not count as neighbours across the seam of the
                        // turn.
                        for (int d = -1; d <= 1 && found < 0; ++d) {
                            if (style != kStyleAngle && d != 0) continue;
                            const int k = std::min(std::max(e + d, 0), 4095);
                            if (std::equal(got, got + 4, &r.Ramp8[4 * k])) found = k;
                        }
                        ASSERT_GE(found, 0) << "style " << style << " angle " << angle << " at " << x << "," << y;
                    }
            }
}

TEST(GradientLayout, DitheringIsDeterministicWithinALevelAndTruerOnAverage) {
    const int W = 4096, H = 16;
    Bytes mask(W * H, 255), src(4 * W * H, 0), dest = src;
    const Canvas c = test::MakeCanvas(src, dest, mask, W, H, 4 * W);
    GradientPaint p;
    // Three levels at most across 4096 pixels: plain rounding leaves long flat runs in which the
    // error grows to nearly half a level. That is the banding dithering has to average out.
    ASSERT_TRUE(ParseGradient("0:#000000,100:#030201", &p.Stops));
    p.Angle = 0;
    p.Scale = 200;  // the ramp spans the row: about 1/16 of a level from pixel to pixel
    const Rendered plain = Render(c, p);
    p.Dither = true;
    const Rendered dithered = Render(c, p), again = Render(c, p);
    // Two dithered runs must agree byte for byte, so the dither may depend on the pixel's place
    // but not on anything that changes between calls. The next check makes sure that the flag has
    // an effect at all.
    EXPECT_EQ(dithered.Fill, again.Fill);
    EXPECT_NE(dithered.Fill, plain.Fill);
    double worstPlain = 0, worstDithered = 0;
    // Averages over blocks of 8 x 8 pixels, taken from the first eight rows only. Alpha is left
    // out by stopping at three channels.
    for (int bx = 0; bx + 8 <= W; bx += 8)
        for (int ch = 0; ch < 3; ++ch) {
            double truth = 0, sumPlain = 0, sumDithered = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const std::size_t i = 4 * (y * W + x) + ch;
                    EXPECT_LE(std::abs(int(dithered.Fill[i]) - int(plain.Fill[i])), 1);
                    const int e = detail::EntryOf(detail::PositionAt(plain.L, x, y), false, 4096);
                    // Ramp16 holds levels in steps of 1/256, so dividing by 256 gives the exact
                    // level before rounding to a byte: 384 is level 1.5.
                    truth += plain.Ramp16[4 * e + ch] / 256.0;
                    sumPlain += plain.Fill[i];
                    sumDithered += dithered.Fill[i];
                }
            // The sums cover 64 pixels, so dividing by 64 gives the error of the block's mean in
            // levels. Where the truth is close to 1.5, plain rounding puts the whole block on 1 or
            // 2 and errs by about 0.5, while dithering mixes the two.
            worstPlain = std::max(worstPlain, std::fabs(sumPlain - truth) / 64);
            worstDithered = std::max(worstDithered, std::fabs(sumDithered - truth) / 64);
        }
    EXPECT_GT(worstPlain, 0.4);
    EXPECT_LT(worstDithered, 0.05);
    // A stop's own colour stays exact under dithering.
    p.Stops = test::OneColour(200, 100, 7);
    // p.Dither is still true here. With both stops equal the true level is a whole number at each
    // pixel, and the dither must not push it to the next one.
    const Rendered flat = Render(c, p);
    for (std::size_t i = 0; i < flat.Fill.size(); i += 4) {
        ASSERT_EQ(flat.Fill[i], 7);
        ASSERT_EQ(flat.Fill[i + 1], 100);
        ASSERT_EQ(flat.Fill[i + 2], 200);
        ASSERT_EQ(flat.Fill[i + 3], 255);
    }
}

// Aligned with the layer, the gradient moves with the shape; an offset of
// half the frame moves it by half the frame.
TEST(GradientLayout, FrameFollowsTheLayerAndTheOffset) {
    const int W = 64, H = 48, dx = 9, dy = 5;
    Bytes nearShape(W * H, 0), farShape(W * H, 0), src(4 * W * H, 0), dest = src;
    for (int y = 3; y < 30; ++y)
        for (int x = 2; x < 40; ++x) {
            // The value runs from 1 to 255 and is never 0, so the whole rectangle belongs to the
            // shape, however faint. Moved by (9, 5) it ends at column 48 and row 34, still inside
            // 64 x 48, so nothing is clipped and both shapes have the same size.
            nearShape[y * W + x] = static_cast<uint8_t>(1 + (x * y) % 255);
            farShape[(y + dy) * W + x + dx] = nearShape[y * W + x];
        }
    for (int style = kStyleLinear; style <= kStyleDiamond; ++style) {
        GradientPaint p;
        p.Stops = Rainbowish();
        p.Style = style;
        p.Angle = 27;
        p.AlignWithLayer = true;
        const Rendered a = Render(test::MakeCanvas(src, dest, nearShape, W, H, 4 * W), p);
        const Rendered b = Render(test::MakeCanvas(src, dest, farShape, W, H, 4 * W), p);
        // Compares the whole overlap of the two images, not just the covered pixels: the fill
        // image is drawn outside the shape too.
        for (int y = 0; y + dy < H; ++y)
            for (int x = 0; x + dx < W; ++x)
                ASSERT_TRUE(std::equal(&a.Fill[4 * (y * W + x)], &a.Fill[4 * (y * W + x) + 4],
                                       &b.Fill[4 * ((y + dy) * W + x + dx)]))
                    << "style " << style << " at " << x << "," << y;
        // Now the frame is the canvas and the offsets are percentages of it: 50 of 64 is 32 pixels
        // right, -25 of 48 is 12 pixels up. Pixel (x + 32, y) of the moved image must therefore
        // equal (x, y + 12) of the centred one, which also sets the loop limits below.
        p.AlignWithLayer = false;
        const Rendered centred = Render(test::MakeCanvas(src, dest, nearShape, W, H, 4 * W), p);
        p.OffsetX = 50;
        p.OffsetY = -25;
        const Rendered moved = Render(test::MakeCanvas(src, dest, nearShape, W, H, 4 * W), p);
        for (int y = 0; y < H - 12; ++y)
            for (int x = 0; x < W - 32; ++x)
                ASSERT_TRUE(std::equal(&centred.Fill[4 * ((y + 12) * W + x)], &centred.Fill[4 * ((y + 12) * W + x) + 4],
                                       &moved.Fill[4 * (y * W + x + 32)]))
                    << "style " << style << " at " << x << "," << y;
    }
}

TEST(GradientOverlay, PresetByNameIsThePresetFill) {
    // Three spare bytes end each row. Both buffers start as copies of src and are compared whole,
    // so a write into the padding by just one side shows up as well.
    const int W = 41, H = 30, stride = 4 * W + 3;
    const Bytes mask = test::DiscsMask(W, H, 4);
    const Bytes src = test::CanvasImage(W, H, stride, mask, false, 9);
    for (int32_t preset = 0; preset < kPresetCount; ++preset)
        for (int style = kStyleLinear; style <= kStyleReflected; ++style) {
            GradientOverlay o;
            // The remainder keeps the mode in 0..22, the range the overlay accepts, and a
            // remainder of 1 is replaced by 3. For example a sum of 25 gives mode 2.
            o.BlendMode = (preset * 5 + style) % 23 == 1 ? 3 : (preset * 5 + style) % 23;
            o.Opacity = 80;
            // The overlay gets only parsed stops, while the library call below gets the preset's
            // number. Equal bytes therefore mean that the stops have to lead to the same result as
            // the number.
            ASSERT_TRUE(ParseGradient(PresetName(preset), &o.Paint.Stops));
            o.Paint.Style = style;
            o.Paint.Angle = 30.0 * preset - 70;
            o.Paint.Scale = 60 + 20 * style;
            o.Paint.Reverse = preset % 2 == 1;
            Bytes mine = src, theirs = src;
            ASSERT_EQ(DrawGradientOverlay(test::MakeCanvas(mine, mine, mask, W, H, stride), o), VX_STATUS_OK);
            ASSERT_EQ(VX_FillWithGradient(src.data(), theirs.data(), mask.data(), W, H, stride, o.BlendMode, 80,
                                          float(o.Paint.Angle), o.Paint.Scale, o.Paint.Reverse, 0, 0, style, preset),
                      VX_STATUS_OK);
            EXPECT_EQ(mine, theirs) << "preset " << preset << " style " << style;
        }
}

// A custom overlay is the pattern fill of its fill image at equal size; a
// preset with a layout the library cannot draw takes the same road.
TEST(GradientOverlay, CustomStopsPaintTheirFillImage) {
    const int W = 30, H = 21, stride = 4 * W;
    const Bytes mask = test::DiscsMask(W, H, 2);
    const Bytes src = test::CanvasImage(W, H, stride, mask, true, 5);
    for (int style = kStyleLinear; style <= kStyleDiamond; ++style) {
        GradientOverlay o;
        o.BlendMode = 12;
        o.Opacity = 70;
        o.Paint.Stops = Rainbowish();
        // The diamond case takes a preset's stops, and the radial case alone is dithered. Both
        // reach Render through o.Paint, so the expected image follows the same settings.
        if (style == kStyleDiamond) {
            ASSERT_TRUE(PresetGradient(6, false, &o.Paint.Stops));
        }
        o.Paint.Style = style;
        o.Paint.Dither = style == kStyleRadial;
        Bytes out(src.size(), 0);
        ASSERT_EQ(DrawGradientOverlay(test::MakeCanvas(src, out, mask, W, H, stride), o), VX_STATUS_OK);
        // Render writes to its own Fill, so the canvas needs no real destination here.
        Bytes dummy;
        const Rendered r = Render(test::MakeCanvas(src, dummy, mask, W, H, stride), o.Paint);
        Bytes expect(src.size(), 0);
        ASSERT_EQ(VX_FillWithPattern(src.data(), expect.data(), mask.data(), W, H, stride, 12, 70, r.Fill.data(), W, H,
                                     4 * W, 100),
                  VX_STATUS_OK);
        EXPECT_EQ(out, expect) << style;
    }
}

// The AVX2 rows, eight pixels at a time where this processor runs them,
// give the SSE2 rows' bytes: random layouts of every style (angles,
// offsets, scales, mirrored, framed), widths with and without a tail, with
// and without the mask that leaves uncovered pixels 0.
TEST(GradientLayout, WideRowsAreTheSse2Rows) {
    // The fixed seed gives the same trials on each run. Adding, removing or moving a call to rng
    // changes all the trials that follow it.
    std::mt19937 rng(91);
    for (int trial = 0; trial < 60; ++trial) {
        const int W = 1 + static_cast<int>(rng() % 70), H = 1 + static_cast<int>(rng() % 9);
        const Bytes mask = test::DiscsMask(W, H, rng());
        Bytes src(4 * W * H, 0), dest = src;
        GradientPaint p;
        p.Stops = Rainbowish();
        p.Style = static_cast<int>(rng() % 5);
        p.Angle = static_cast<int>(rng() % 721) - 360 + (rng() % 2 ? 0.37 : 0.0);
        p.Scale = 10 + static_cast<int>(rng() % 300);
        p.OffsetX = static_cast<int>(rng() % 201) - 100;
        p.OffsetY = (static_cast<int>(rng() % 2001) - 1000) / 10.0;
        p.Reverse = rng() % 2 == 0;
        if (rng() % 3 == 0) p.Frame = {static_cast<int32_t>(rng() % 5), static_cast<int32_t>(rng() % 3), 1 + static_cast<int32_t>(rng() % 40), 1 + static_cast<int32_t>(rng() % 20)};
        const Canvas c = test::MakeCanvas(src, dest, mask, W, H, 4 * W);
        // Render's steps are written out again because this test has to pass a mask and the row
        // choice to RenderLayout, which Render does not offer.
        std::vector<uint16_t> ramp16(4 * detail::kLayoutRampSize);
        Bytes ramp8(4 * detail::kLayoutRampSize);
        bool mirror = false;
        detail::PaintRamp(p.Stops, p.Reverse, detail::kLayoutRampSize, ramp16.data(), ramp8.data(), &mirror);
        const detail::Layout L = detail::MakeLayout(c, p, mirror);
        for (bool skip : {false, true}) {
            // Different starting bytes in the two buffers expose any pixel left unwritten: it
            // would read 0x5A in one and 0xA5 in the other. With the mask, uncovered pixels must
            // therefore be written as 0, not skipped.
            Bytes wide(4 * W * H, 0x5A), narrow(4 * W * H, 0xA5);
            detail::RenderLayout(L, ramp16.data(), ramp8.data(), false, wide.data(), W, H, skip ? mask.data() : nullptr);
            // The final false turns the wide rows off; the call above leaves that argument at its
            // default. On a processor without AVX2 both calls run the same rows and the comparison
            // holds trivially.
            detail::RenderLayout(L, ramp16.data(), ramp8.data(), false, narrow.data(), W, H, skip ? mask.data() : nullptr,
                                 0, false);
            ASSERT_EQ(wide, narrow) << "trial " << trial << " style " << p.Style << " " << W << "x" << H << " skip " << skip;
        }
    }
}

// A linear or reflected layout exactly along an axis repeats one strip of
// its fill image (64 columns, or 8 rows with the dither's period): the
// overlay and the gradient stroke give the bytes of the whole fill image
// (a stroke painted with that image as its pattern), at every such angle,
// dithered or not; other angles keep the whole image.
TEST(GradientOverlay, AxisAlignedLayoutsRepeatAStripOfTheWholeImage) {
    // Neither side is a multiple of the strip: 150 is 2 * 64 + 22 and 37 is 4 * 8 + 5, so the last
    // repeat is cut off in both directions.
    const int W = 150, H = 37, stride = 4 * W + 2;
    const Bytes mask = test::DiscsMask(W, H, 7);
    const Bytes src = test::CanvasImage(W, H, stride, mask, true, 8);
    for (double angle : {90.0, -90.0, 270.0, 0.0, 180.0, 360.0, 45.0, 90.5})
        for (int style : {kStyleLinear, kStyleReflected})
            for (bool dither : {false, true}) {
                SCOPED_TRACE("angle " + std::to_string(angle) + " style " + std::to_string(style) + " dither " +
                             std::to_string(dither));
                GradientPaint p;
                p.Stops = Rainbowish();
                p.Style = style, p.Angle = angle, p.Dither = dither, p.Scale = 70, p.Reverse = angle < 0;
                Bytes scratch(src.size());
                const Canvas whole = test::MakeCanvas(src, scratch, mask, W, H, stride);
                const detail::FillSize size = detail::GradientFillSize(whole, p);
                const bool axis = angle == 90.0 || angle == -90.0 || angle == 270.0 || angle == 0.0 || angle == 180.0 ||
                                  angle == 360.0;
                // Six of the angles lie on an axis and must give a strip; 45 and 90.5 must keep
                // the whole image. Without this check the byte comparisons would still pass if the
                // strip were never used.
                EXPECT_EQ(!size.Whole, axis);
                const Rendered r = Render(whole, p);
                GradientOverlay o;
                o.BlendMode = 13, o.Opacity = 90, o.Paint = p;
                Bytes out(src.size(), 1), expect(src.size(), 1);
                ASSERT_EQ(DrawGradientOverlay(test::MakeCanvas(src, out, mask, W, H, stride), o), VX_STATUS_OK);
                ASSERT_EQ(VX_FillWithPattern(src.data(), expect.data(), mask.data(), W, H, stride, 13, 90, r.Fill.data(),
                                             W, H, 4 * W, 100),
                          VX_STATUS_OK);
                ASSERT_EQ(out, expect);
                FilledStroke g;
                g.Size = 4, g.Position = VX_STROKE_CENTER, g.FillType = kFillGradient, g.Gradient = p;
                // t is a copy of g with only the fill changed, so the two strokes share their
                // shape and any difference comes from the paint. The pattern holds a bare pointer
                // into r.Fill, so r has to live until the stroke is drawn.
                FilledStroke t = g;
                t.FillType = kFillPattern, t.Pattern = {r.Fill.data(), W, H, 4 * W, 100, 0, 0};
                Bytes a(src.size(), 2), b(src.size(), 2);
                ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(src, a, mask, W, H, stride), g), VX_STATUS_OK);
                ASSERT_EQ(DrawFilledStroke(test::MakeCanvas(src, b, mask, W, H, stride), t), VX_STATUS_OK);
                ASSERT_EQ(a, b);
            }
}

TEST(GradientOverlay, RefusesBadSettingsAndFailsCleanly) {
    const int W = 20, H = 12, stride = 4 * W;
    const Bytes mask = test::DiscsMask(W, H, 1);
    const Bytes src = test::CanvasImage(W, H, stride, mask, true, 3);
    Bytes dest = src;
    GradientOverlay o;
    o.Paint.Stops = Rainbowish();
    o.Paint.Style = kStyleAngle;
    Canvas c = test::MakeCanvas(src, dest, mask, W, H, stride);
    Canvas bad = c;
    // Each refusal starts from a fresh copy of the good canvas or overlay, so exactly one setting
    // is wrong at a time.
    bad.Mask = nullptr;
    EXPECT_EQ(DrawGradientOverlay(bad, o), VX_STATUS_NULL_REFERENCE);
    bad = c;
    bad.Width = 0;
    EXPECT_EQ(DrawGradientOverlay(bad, o), VX_STATUS_INVALID_PARAMETER);
    bad = c;
    bad.Stride = 4 * W - 1;
    EXPECT_EQ(DrawGradientOverlay(bad, o), VX_STATUS_INVALID_PARAMETER);
    GradientOverlay b = o;
    b.BlendMode = 23;
    EXPECT_EQ(DrawGradientOverlay(c, b), VX_STATUS_INVALID_PARAMETER);
    b = o;
    // Shape-burst is a style for strokes; the overlay has to refuse it.
    b.Paint.Style = kStyleShapeBurst;
    EXPECT_EQ(DrawGradientOverlay(c, b), VX_STATUS_INVALID_PARAMETER);
    b = o;
    b.Paint.Stops.Colors[0].Position = -1;
    EXPECT_EQ(DrawGradientOverlay(c, b), VX_STATUS_INVALID_PARAMETER);
    // Has to come before the first successful draw, since it shows that none of the refused calls
    // wrote to dest.
    EXPECT_EQ(dest, src);
    const Allocator seam = test::LibrarySeam();
    // c keeps a raw pointer into dest. The sweep restores dest by assigning a vector of equal
    // size, which reuses the buffer, so c stays valid; resizing dest here would leave it dangling.
    test::ExpectFailuresLeaveDest(dest, [&] { return DrawGradientOverlay(c, o, &seam); });
    Bytes inPlace = src;
    ASSERT_EQ(DrawGradientOverlay(test::MakeCanvas(inPlace, inPlace, mask, W, H, stride), o), VX_STATUS_OK);
    ASSERT_EQ(DrawGradientOverlay(c, o), VX_STATUS_OK);
    EXPECT_EQ(inPlace, dest);
}

}  // namespace
}  // namespace tessary::paint
