// Every painted effect split over threads gives the bytes of one thread: the
// rows composited in uneven bands on several threads at once, each with its
// own scratch rows, in place and apart.
#include <gtest/gtest.h>

#include <functional>

#include "paint_test_util.h"
#include "test_parallel.h"

namespace tessary::paint {
namespace {

using test::Bytes;

TEST(PaintThreads, EveryPaintedEffectMatchesOneThread) {
    const int W = 203, H = 157, stride = 4 * W + 8;
    const Bytes mask = test::DiscsMask(W, H, 41);
    const Bytes layer = test::CanvasImage(W, H, stride, mask, true, 42);
    const Bytes image = test::CanvasImage(W, H, stride, mask, false, 43);
    Gradient stops;
    ASSERT_TRUE(ParseGradient("0:#ffe080,40:#ff4000@90,100:#2000a0@40", &stops));
    const Bytes tile = tessary::test::RandomBytes(4 * 19 * 13, 44);

    using Draw = std::function<VX_Status(const Canvas&)>;
    std::vector<std::pair<const char*, Draw>> draws;
    OuterGlow outer;
    outer.Paint.UseGradient = true;
    outer.Paint.Stops = stops;
    outer.Size = 9;
    outer.Spread = 20;
    draws.push_back({"outer glow", [=](const Canvas& C) { return DrawOuterGlow(C, outer); }});
    for (int source : {kSourceEdge, kSourceCenter}) {
        InnerGlow inner;
        inner.Paint.UseGradient = true;
        inner.Paint.Stops = stops;
        inner.Source = source;
        inner.Size = 7;
        draws.push_back({"inner glow", [=](const Canvas& C) { return DrawInnerGlow(C, inner); }});
    }
    for (int position : {VX_STROKE_OUTSIDE, VX_STROKE_INSIDE, VX_STROKE_CENTER})
        for (int fill : {kFillGradient, kFillPattern}) {
            for (int style : {kStyleLinear, kStyleRadial, kStyleShapeBurst}) {
                if (fill == kFillPattern && style != kStyleLinear) continue;
                FilledStroke s;
                s.Position = position;
                s.Size = 4;
                s.FillType = fill;
                s.BlendMode = VX_BLEND_SCREEN;
                s.Gradient.Stops = stops;
                s.Gradient.Style = style;
                s.Gradient.Dither = style == kStyleRadial;
                s.Pattern = {tile.data(), 19, 13, 4 * 19, 100, 3, -5};
                draws.push_back({"stroke", [=](const Canvas& C) { return DrawFilledStroke(C, s); }});
            }
        }
    for (int style : {kStyleLinear, kStyleRadial, kStyleAngle, kStyleDiamond}) {
        GradientOverlay o;
        o.BlendMode = VX_BLEND_OVERLAY;
        o.Paint.Stops = stops;
        o.Paint.Style = style;
        o.Paint.Angle = style == kStyleLinear ? 90 : 30;
        o.Paint.Dither = style == kStyleDiamond;
        draws.push_back({"overlay", [=](const Canvas& C) { return DrawGradientOverlay(C, o); }});
    }

    const tessary::test::TestParallel threads(4, 7);
    for (std::size_t k = 0; k < draws.size(); ++k) {
        const Bytes& src = k == 0 ? layer : image;
        Bytes one(src.size(), 0x5A), many(src.size(), 0x5A);
        ASSERT_EQ(draws[k].second(test::MakeCanvas(src, one, mask, W, H, stride)), VX_STATUS_OK) << draws[k].first;
        Canvas c = test::MakeCanvas(src, many, mask, W, H, stride);
        c.Par = &threads;
        ASSERT_EQ(draws[k].second(c), VX_STATUS_OK) << draws[k].first;
        EXPECT_EQ(many, one) << draws[k].first << " #" << k;
        Bytes inPlace = src;
        c = test::MakeCanvas(inPlace, inPlace, mask, W, H, stride);
        c.Par = &threads;
        ASSERT_EQ(draws[k].second(c), VX_STATUS_OK) << draws[k].first;
        // Outside the first 4 x Width bytes of a row Dest keeps its own bytes.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 4 * W; ++x)
                ASSERT_EQ(inPlace[y * stride + x], one[y * stride + x]) << draws[k].first << " #" << k << " in place";
    }
}

}  // namespace
}  // namespace tessary::paint
