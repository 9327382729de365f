// The effects the paint module draws, at the style level: each one alone is
// the paint function's bytes, the glows take their places in the default
// order, every new option round-trips, refusals name their place, and the
// fills laid out on the layer's rectangle stay put when a pad is added.
#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "model.h"
#include "paint.h"
#include "style_test_util.h"

namespace tessary::style::test {
namespace {

namespace paint = tessary::paint;

// Fetches a numbered curve as a lookup table, so that a case can name its contour by constant
// where the style names it by text. The table is zeroed before the call, and the status of the
// call is not looked at here.
paint::ContourTable Table(int32_t Preset) {
    paint::ContourTable t{};
    VX_GetCurveTable(Preset, t.data());
    return t;
}

// Goes the long way round from point text to table, parsing and then building, which is how the
// direct calls get a contour equal to the style's 'contour-points'. The checks are EXPECT because
// gtest's ASSERT macros only work in functions returning void; after a failure the helper still
// returns a table and the test runs on with the failure recorded.
paint::ContourTable Points(const char* Text) {
    paint::ContourPoints p;
    EXPECT_TRUE(paint::ParseContourPoints(Text, &p));
    paint::ContourTable t{};
    EXPECT_EQ(paint::BuildContourTable(p, t), 0);
    return t;
}

// Parses the same stop text that a case hands to the style, so both sides of a comparison start
// from one notation. A text that does not parse is printed with the failure, and whatever g then
// holds is returned.
paint::Gradient Stops(const char* Text) {
    paint::Gradient g;
    EXPECT_TRUE(paint::ParseGradient(Text, &g)) << Text;
    return g;
}

using PaintCall = std::function<VX_Status(const paint::Canvas&)>;
// One effect written twice: setup is the option list given to the style, call is the direct paint
// call whose bytes the style must match. The label only serves to tell the cases apart in a
// failure trace. When one half is edited the other has to follow, or the comparison fails for no
// fault of the renderer.
struct PaintCase {
    std::string label;
    EffectSetup setup;
    PaintCall call;
};

// Options that a setup leaves out are also left at the struct's own defaults in its call, so these
// cases compare the two sets of defaults as well as the values given.
std::vector<PaintCase> PaintCases() {
    // Static so that the pattern lambda can use it without a capture and so that the pointer it
    // stores stays valid: the calls run after this function has returned.
    static const std::vector<uint8_t> tiles = Tiles();
    std::vector<PaintCase> cases;
    cases.push_back({"outer glow, one colour",
                     {"outer-glow", {{"opacity", "80"}, {"color", "#20ff80"}, {"spread", "25"}, {"size", "6"},
                                     {"range", "70"}, {"contour", "peak"}}},
                     [](const paint::Canvas& c) {
                         // The colour text '#20ff80' becomes the three bytes 0x20, 0xff and 0x80.
                         // Blend mode and noise are named on neither side.
                         paint::OuterGlow g;
                         g.Opacity = 80;
                         g.Paint.Red = 0x20, g.Paint.Green = 0xff, g.Paint.Blue = 0x80;
                         g.Spread = 25, g.Size = 6, g.Range = 70, g.Contour = Table(VX_CURVE_PEAK);
                         return paint::DrawOuterGlow(c, g);
                     }});
    cases.push_back({"outer glow, gradient and points",
                     {"outer-glow", {{"gradient", "0:#ffffff,60:#ff8000@70,100:#0000ff@0"}, {"reverse", "yes"},
                                     {"size", "5"}, {"contour-points", "0:0,100:200c,255:255"}}},
                     [](const paint::Canvas& c) {
                         // The colour members are not touched: UseGradient switches the glow to
                         // its stops. The 'c' after 200 in the point text makes the middle point a
                         // corner, and both sides read that same text.
                         paint::OuterGlow g;
                         g.Paint.UseGradient = true;
                         g.Paint.Stops = Stops("0:#ffffff,60:#ff8000@70,100:#0000ff@0");
                         g.Paint.Reverse = true;
                         g.Size = 5, g.Contour = Points("0:0,100:200c,255:255");
                         return paint::DrawOuterGlow(c, g);
                     }});
    cases.push_back({"inner glow, edge, one colour",
                     {"inner-glow", {{"blend-mode", "multiply"}, {"opacity", "65"}, {"color", "#402010"},
                                     {"choke", "30"}, {"size", "4"}, {"range", "40"}, {"contour", "s-shape"}}},
                     [](const paint::Canvas& c) {
                         // Source is left alone on both sides, so this case also holds the default
                         // source to be the edge one. The centre is asked for by name in the next
                         // case.
                         paint::InnerGlow g;
                         g.BlendMode = VX_BLEND_MULTIPLY, g.Opacity = 65;
                         g.Paint.Red = 0x40, g.Paint.Green = 0x20, g.Paint.Blue = 0x10;
                         g.Choke = 30, g.Size = 4, g.Range = 40, g.Contour = Table(VX_CURVE_S_SHAPE);
                         return paint::DrawInnerGlow(c, g);
                     }});
    cases.push_back({"inner glow, centre, preset gradient",
                     {"inner-glow", {{"source", "center"}, {"gradient", "violet-orange"}, {"size", "7"}}},
                     [](const paint::Canvas& c) {
                         // The preset is first expanded into stops and then drawn like any other
                         // gradient, which checks that a preset name in the style arrives at the
                         // same stops.
                         paint::InnerGlow g;
                         g.Source = paint::kSourceCenter, g.Size = 7;
                         g.Paint.UseGradient = true;
                         paint::PresetGradient(VX_GRADIENT_PRESET_VIOLET_ORANGE, false, &g.Paint.Stops);
                         return paint::DrawInnerGlow(c, g);
                     }});
    cases.push_back({"gradient fill of stops, diamond, offset, dither",
                     {"gradient-fill", {{"blend-mode", "overlay"}, {"opacity", "90"}, {"angle", "33.5"}, {"scale", "80"},
                                        {"gradient", "0:#102030,40:#f08000@50~30,100:#00ffff"},
                                        {"gradient-style", "diamond"}, {"offset-x", "12.5"}, {"offset-y", "-8"},
                                        {"dither", "yes"}}},
                     [](const paint::Canvas& c) {
                         // Sets nearly every member of the overlay to an unusual value, with a
                         // fractional angle and offset and a negative offset among them, so that
                         // swapped or rounded options would show in the bytes.
                         paint::GradientOverlay o;
                         o.BlendMode = VX_BLEND_OVERLAY, o.Opacity = 90;
                         o.Paint.Stops = Stops("0:#102030,40:#f08000@50~30,100:#00ffff");
                         o.Paint.Style = paint::kStyleDiamond, o.Paint.Angle = 33.5, o.Paint.Scale = 80;
                         o.Paint.OffsetX = 12.5, o.Paint.OffsetY = -8, o.Paint.Dither = true;
                         return paint::DrawGradientOverlay(c, o);
                     }});
    cases.push_back({"gradient fill, a preset by its name is the preset fill",
                     {"gradient-fill", {{"gradient", "Blue_Red_Yellow"}, {"gradient-style", "angle"}, {"angle", "-40"},
                                        {"smooth", "yes"}}},
                     [](const paint::Canvas& c) {
                         // Calls the library's preset fill directly rather than the overlay of
                         // stops, so a preset given by name has to match the plain fill byte for
                         // byte. The style spells it 'Blue_Red_Yellow', which also checks that
                         // capitals and underscores are accepted in a preset name.
                         return VX_FillWithGradient(c.Src, c.Dest, c.Mask, c.Width, c.Height, c.Stride, 0, 100, -40.0f,
                                                    100, 0, 0, 1, VX_GRADIENT_ANGLE, VX_GRADIENT_PRESET_BLUE_RED_YELLOW);
                     }});
    cases.push_back({"gradient fill, a preset aligned with the shape",
                     {"gradient-fill", {{"preset", "red-green"}, {"align-with-layer", "yes"}, {"reverse", "yes"}}},
                     [](const paint::Canvas& c) {
                         // Here the preset comes through the 'preset' option instead of
                         // 'gradient', and alignment and reversal are added, so the expected bytes
                         // come from the overlay drawn with the expanded stops.
                         paint::GradientOverlay o;
                         paint::PresetGradient(VX_GRADIENT_PRESET_RED_GREEN, false, &o.Paint.Stops);
                         o.Paint.AlignWithLayer = true, o.Paint.Reverse = true;
                         return paint::DrawGradientOverlay(c, o);
                     }});
    // The loop index is used twice, to pick the position's name for the style and as the number
    // given to the stroke. The order of the names must therefore agree with the numeric positions:
    // 0 outside, 1 inside, 2 center.
    for (int position = 0; position < 3; ++position) {
        const char* names[] = {"outside", "inside", "center"};
        cases.push_back({std::string("linear gradient stroke ") + names[position],
                         {"stroke", {{"size", "3"}, {"position", names[position]}, {"opacity", "85"}, {"fill-type", "gradient"},
                                     {"gradient", "0:#ff0000,100:#0000ff@60"}, {"angle", "20"}, {"soften", "1"}}},
                         [position](const paint::Canvas& c) {
                             paint::FilledStroke s;
                             s.Size = 3, s.Position = position, s.Opacity = 85, s.Soften = 1;
                             s.FillType = paint::kFillGradient;
                             s.Gradient.Stops = Stops("0:#ff0000,100:#0000ff@60");
                             s.Gradient.Angle = 20;
                             return paint::DrawFilledStroke(c, s);
                         }});
    }
    cases.push_back({"shape-burst stroke",
                     {"stroke", {{"size", "4"}, {"fill-type", "gradient"}, {"gradient-style", "shape-burst"},
                                 {"gradient", "black-white"}, {"blend-mode", "screen"}}},
                     [](const paint::Canvas& c) {
                         // Shape-burst is a style that strokes take but the gradient fill refuses
                         // by name, as the refusal cases further down show, so it can only be
                         // tested through a stroke.
                         paint::FilledStroke s;
                         s.Size = 4, s.BlendMode = VX_BLEND_SCREEN, s.FillType = paint::kFillGradient;
                         s.Gradient.Style = paint::kStyleShapeBurst;
                         paint::PresetGradient(VX_GRADIENT_PRESET_BLACK_WHITE, false, &s.Gradient.Stops);
                         return paint::DrawFilledStroke(c, s);
                     }});
    cases.push_back({"pattern stroke",
                     {"stroke", {{"size", "5"}, {"position", "center"}, {"fill-type", "pattern"}, {"pattern-scale", "75"},
                                 {"phase-x", "-3"}, {"phase-y", "40"}}},
                     [](const paint::Canvas& c) {
                         paint::FilledStroke s;
                         s.Size = 5, s.Position = VX_STROKE_CENTER, s.FillType = paint::kFillPattern;
                         // The tiles are 24 by 24 pixels with rows of 24 * 4 = 96 bytes, followed
                         // by scale 75 and the phases -3 and 40. The setup names no pattern, so
                         // the style has to fall back on these same tiles.
                         s.Pattern = {tiles.data(), 24, 24, 96, 75, -3, 40};
                         return paint::DrawFilledStroke(c, s);
                     }});
    return cases;
}

// Ties separate source, destination and mask buffers to the layer's size and stride. The canvas is
// filled with the caller's pointers, so the buffers have to outlive the paint call, and the
// destination needs as many bytes per row as the layer's stride.
paint::Canvas CanvasOf(const uint8_t* Src, uint8_t* Dest, const uint8_t* Mask, const Layer& L) {
    paint::Canvas c;
    c.Src = Src, c.Dest = Dest, c.Mask = Mask, c.Width = L.width, c.Height = L.height, c.Stride = L.stride;
    return c;
}

// One effect at pad 0 is the paint function's bytes, with the layer's alpha
// or a separate shape, packed or padded strides, Src = Dest too.
TEST(StylePainted, OneEffectIsThePaintFunction) {
    // The second round adds spare bytes to the layer's rows, which catches code that takes the
    // stride to be four times the width. The width of 53 is not a multiple of four either, so a
    // row leaves one pixel over after 13 groups of four.
    for (int32_t extra : {0, 3}) {
        const Layer l = MakeLayer(53, 37, 31, false, extra);
        for (const PaintCase& c : PaintCases()) {
            SCOPED_TRACE(c.label + " stride +" + std::to_string(extra));
            StylePtr s = Build({c.setup});
            // Without a separate shape the style receives a null pointer and has to derive the
            // shape from the layer's alpha, while the direct call is handed that alpha explicitly.
            // With one, both sides use the layer's own shape plane.
            for (bool shape : {false, true}) {
                // Starts as a copy of the shape, which gives the plane its size in both rounds;
                // the alpha then overwrites it when no shape is passed.
                std::vector<uint8_t> m(l.shape);
                if (!shape) ASSERT_EQ(VX_GetAlphaChannel(l.pixels.data(), m.data(), l.width, l.height, l.stride), 0);
                std::vector<uint8_t> want(l.pixels.size(), 0xCD);
                ASSERT_EQ(c.call(CanvasOf(l.pixels.data(), want.data(), m.data(), l)), 0);
                // Both destination buffers begin with the same 0xCD filler, so a pixel that one
                // side writes and the other skips is likely to show. The in-place buffer begins as
                // the layer itself, because it is also the source.
                std::vector<uint8_t> got(l.pixels.size(), 0xCD), inPlace = l.pixels;
                char msg[256];
                ASSERT_EQ(VXS_Render(s.get(), l.pixels.data(), l.width, l.height, l.stride, shape ? l.shape.data() : nullptr,
                                     0, got.data(), l.width, l.height, l.stride, nullptr, 0, 0, 0, msg, 256),
                          0)
                    << msg;
                // Source and destination are the same pointer here, so this fails if the renderer
                // reads a layer pixel it has already overwritten.
                ASSERT_EQ(VXS_Render(s.get(), inPlace.data(), l.width, l.height, l.stride, shape ? l.shape.data() : nullptr,
                                     0, inPlace.data(), l.width, l.height, l.stride, nullptr, 0, 0, 0, msg, 256),
                          0)
                    << msg;
                for (int32_t y = 0; y < l.height; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * l.stride;
                    // Only the 4 * width pixel bytes of a row are compared. The spare bytes after
                    // them would differ between the two buffers, since one was filled with 0xCD
                    // and the other was copied from the layer.
                    ASSERT_TRUE(std::equal(&got[at], &got[at + 4 * l.width], &want[at])) << "row " << y << " shape " << shape;
                    ASSERT_TRUE(std::equal(&inPlace[at], &inPlace[at + 4 * l.width], &want[at])) << "in place, row " << y;
                }
            }
        }
    }
}

// An outer glow at the neutral range is the drop shadow at distance 0, and a
// one-colour glow gradient the colour glow.
TEST(StylePainted, OuterGlowIsTheDropShadowAtDistanceZero) {
    // No range is given to the glow, so its default has to be the neutral one for the comparison
    // with the shadow to hold.
    const Layer l = MakeLayer(47, 33, 32);
    StylePtr glow = Build({{"outer-glow", {{"color", "#ff2040"}, {"spread", "10"}, {"size", "8"}, {"opacity", "90"},
                                           {"contour", "late-rise"}}}});
    StylePtr shadow = Build({{"drop-shadow", {{"color", "#ff2040"}, {"spread", "10"}, {"size", "8"}, {"opacity", "90"},
                                              {"contour", "late-rise"}, {"distance", "0"}}}});
    StylePtr flat = Build({{"outer-glow", {{"gradient", "0:#ff2040,100:#ff2040"}, {"spread", "10"}, {"size", "8"},
                                           {"opacity", "90"}, {"contour", "late-rise"}}}});
    // Automatic padding is used for all three, so the glow and the shadow must also ask for the
    // same amount of room. The flat gradient has the same colour at both ends, so whatever
    // position the glow looks up in it yields '#ff2040'.
    const Result a = Render(glow.get(), l, false, VXS_PAD_AUTO), b = Render(shadow.get(), l, false, VXS_PAD_AUTO),
                 c = Render(flat.get(), l, false, VXS_PAD_AUTO);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.pixels, c.pixels);
}

// The default order, whatever the listed one: gloss, inner glow, inner
// shadow, stroke; then behind the layer the outer glow above the drop
// shadow, both cast by the layer with its outside stroke (one K).
TEST(StylePainted, GlowsTakeTheirPlacesInTheDefaultOrder) {
    const Layer l = MakeLayer(49, 35, 33);
    // Listed on purpose in an order that is not the drawing order, so a renderer that simply
    // followed the list would not match the sequence of calls below.
    const std::vector<EffectSetup> setups = {
        {"inner-shadow", {{"distance", "3"}, {"size", "2"}}},
        {"outer-glow", {{"size", "6"}, {"color", "#00ffff"}, {"spread", "20"}}},
        {"gloss", {{"opacity", "40"}}},
        {"drop-shadow", {{"distance", "7"}, {"size", "5"}}},
        {"inner-glow", {{"size", "4"}, {"color", "#ffff00"}, {"source", "center"}}},
        {"stroke", {{"size", "2"}, {"color", "#ffffff"}}}};
    StylePtr first = Build(setups);
    const Result want = Render(first.get(), l, false, VXS_PAD_AUTO);
    ASSERT_EQ(want.status, 0) << want.message;
    // By hand.
    Canvas c = MakeCanvas(l, false, want.width, want.height, want.offsetX, want.offsetY);
    // The canvas was made with the size and offsets that the render reported, so the layer lies at
    // the same place in both and the buffers can be compared whole.
    const int32_t w = c.width, h = c.height, st = c.stride();
    uint8_t* p = c.pixels.data();
    const uint8_t* m = c.mask.data();
    const std::vector<uint8_t> lin = Curve(0);
    // Source and destination are both the working canvas, so each paint call builds on the result
    // of the one before. Only the mask varies: the layer's shape for the inner glow, the shadow
    // shape for the outer one.
    auto canvas = [&](const uint8_t* Mask) {
        paint::Canvas pc;
        pc.Src = p, pc.Dest = p, pc.Mask = Mask, pc.Width = w, pc.Height = h, pc.Stride = st;
        return pc;
    };
    // The arguments other than the opacity of 40 spell out the defaults of the options that the
    // setup leaves unset. The same goes for the other direct calls here, so a changed default has
    // to be changed in these numbers too.
    ASSERT_EQ(VX_Gloss(p, p, m, w, h, st, 3, 40, 0, 0, 0, 19.0f, 11, 14, 1, lin.data()), 0);
    paint::InnerGlow ig;
    ig.Size = 4, ig.Source = paint::kSourceCenter, ig.Paint.Red = ig.Paint.Green = 255, ig.Paint.Blue = 0;
    ASSERT_EQ(paint::DrawInnerGlow(canvas(m), ig), 0);
    ASSERT_EQ(VX_InnerShadow(p, p, m, w, h, st, 3, 75, 0, 0, 0, 120.0f, 3, 0, 2, 0, lin.data()), 0);
    ASSERT_EQ(VX_Stroke(p, p, m, w, h, st, 0, 100, 255, 255, 255, 2, 0, 0, 0, 0, lin.data()), 0);
    // Has to be taken after the stroke and before the outer glow. Earlier it would miss the
    // outside stroke, and later it would be computed from a canvas that already carries the glow.
    // The glow and the shadow then share this one shape.
    const std::vector<uint8_t> k = ShadowShape(c);
    paint::OuterGlow og;
    og.Size = 6, og.Spread = 20, og.Paint.Red = 0, og.Paint.Green = og.Paint.Blue = 255;
    // Effects behind the layer are drawn nearest first: the glow goes under what is there, and the
    // shadow then goes under the glow. Swapping these two calls would put the shadow on top.
    ASSERT_EQ(paint::DrawOuterGlow(canvas(k.data()), og), 0);
    ASSERT_EQ(VX_DropShadow(p, p, k.data(), w, h, st, 0, 75, 0, 0, 0, 120.0f, 7, 0, 5, 0, lin.data()), 0);
    EXPECT_EQ(want.pixels, c.pixels);
    // Shuffled lists give the same bytes.
    std::vector<int> perm = {0, 1, 2, 3, 4, 5};
    // A fixed seed keeps the orders the same from run to run with a given standard library. The
    // result of std::shuffle may differ between libraries, which does not matter because any order
    // must give the same pixels.
    std::mt19937 rng(34);
    for (int round = 0; round < 6; ++round) {
        // The permutation is not reset between rounds, so a round shuffles the order the previous
        // one left.
        std::shuffle(perm.begin(), perm.end(), rng);
        std::vector<EffectSetup> shuffled;
        for (int i : perm) shuffled.push_back(setups[static_cast<std::size_t>(i)]);
        StylePtr s = Build(shuffled);
        EXPECT_EQ(Render(s.get(), l, false, VXS_PAD_AUTO).pixels, want.pixels) << "round " << round;
    }
}

// Reads an option back as text through the C interface. An empty result has two meanings: the
// option really reads as empty, which some checks below rely on, or the length was negative or did
// not fit the buffer. The EXPECT on the status is what tells a failed call apart.
std::string Text(const VXS_Style* S, int32_t Index, const char* Name) {
    char text[2048];
    int32_t n = 0;
    EXPECT_EQ(VXS_GetOption(S, Index, Name, text, sizeof text, &n), 0) << Name;
    // The reported length is checked against the buffer before it is used, so a value too long for
    // 2048 bytes gives an empty string instead of a read past the end.
    return n >= 0 && n < static_cast<int32_t>(sizeof text) ? std::string(text, static_cast<std::size_t>(n)) : "";
}

// Every new option given in a document survives write and parse, in the
// canonical forms stated in the header; the text forms of the C interface.
TEST(StylePainted, EveryNewOptionRoundTrips) {
    // Mixes accepted spellings on purpose: contours as objects and as point text with blanks,
    // gradients as stop text, as an object with 'colour-stops', as the number 5 and under
    // 'preset', and colours by name. The checks below then pin the single form each is written in.
    // They address the effects by index, so a new effect belongs at the end.
    const std::string doc = R"({"tessary-style": 1, "effects": [
        {"effect": "outer-glow", "opacity": 60, "color": "#123456", "gradient": "0:#ff0000,50:#00ff00@40~25,100:@0",
         "reverse": true, "spread": 12, "size": 30, "range": 45, "noise": 7,
         "contour": {"points": [[0, 0], [128, 255], [255, 0]], "corners": [false, true, false]}},
        {"effect": "inner-glow", "blend-mode": "overlay", "opacity": 55, "color": "red", "gradient": "none",
         "source": "center", "choke": 40, "size": 20, "range": 10, "noise": 3, "contour-points": "0:10, 200:100, 255:255"},
        {"effect": "gradient-fill", "gradient": {"colour-stops": [{"position": 12.25, "color": "navy", "midpoint": 30},
                                                                  {"position": 12.25, "color": "#fff"}],
                                                 "opacity-stops": [{"position": 100, "opacity": 33.3}]},
         "gradient-style": "diamond", "offset-x": -37.5, "offset-y": 100, "align-with-layer": true, "dither": true},
        {"effect": "gradient-fill", "preset": "transparent-rainbow"},
        {"effect": "gradient-fill", "gradient": 5},
        {"effect": "stroke", "fill-type": "pattern", "pattern": "wood.png", "pattern-scale": 250, "phase-x": -7,
         "phase-y": 99999, "gradient": "50:#808080", "gradient-style": "shape-burst", "angle": -180, "scale": 500}]})";
    StylePtr s = Parse(doc);
    ASSERT_TRUE(s);
    const std::string text = Write(s.get());
    StylePtr again = Parse(text);
    ASSERT_TRUE(again);
    // Compares the parsed data, so nothing may be lost or rounded in writing.
    EXPECT_TRUE(again->data == s->data) << text;
    // Writing the reparsed style must reproduce the text exactly, so the written form is already
    // canonical and does not drift when a document is saved again and again.
    EXPECT_EQ(Write(again.get()), text);
    const nlohmann::json j = nlohmann::json::parse(text);
    const nlohmann::json& e = j["effects"];
    EXPECT_EQ(e[0]["contour"], nlohmann::json::parse(R"({"points": [[0, 0], [128, 255], [255, 0]], "corners": [false, true, false]})"));
    // No point here is a corner, so the 'corners' list is left out altogether, while the first
    // effect keeps its list because one entry is true.
    EXPECT_EQ(e[1]["contour"], nlohmann::json::parse(R"({"points": [[0, 10], [200, 100], [255, 255]]})"));
    EXPECT_FALSE(e[1].contains("contour-points"));
    EXPECT_EQ(e[1]["gradient"], "none");
    // The text '0:#ff0000,50:#00ff00@40~25,100:@0' gives three opacity stops but two colour stops:
    // the last stop has no colour, and the first counts as an opacity stop although it states no
    // opacity.
    EXPECT_EQ(e[0]["gradient"]["opacity-stops"].size(), 3u);
    EXPECT_EQ(e[0]["gradient"]["color-stops"].size(), 2u);
    EXPECT_EQ(e[2]["gradient"]["color-stops"][0], nlohmann::json::parse(R"({"position": 12.25, "color": "#000080", "midpoint": 30})"));
    EXPECT_EQ(e[2]["gradient"]["opacity-stops"][0]["opacity"], 33.3);
    // The alias 'preset' is only an input form; the value is written under 'gradient'.
    EXPECT_EQ(e[3]["gradient"], "transparent-rainbow");
    EXPECT_FALSE(e[3].contains("preset"));
    // The number 5 from the document is written as the preset's name.
    EXPECT_EQ(e[4]["gradient"], "blue-yellow-blue");
    EXPECT_EQ(e[5]["gradient-style"], "shape-burst");
    // The aliases' own forms, and the JSON text of an object value.
    EXPECT_EQ(Text(s.get(), 0, "contour-points"), "0:0,128:255c,255:0");
    EXPECT_EQ(Text(s.get(), 3, "preset"), "transparent-rainbow");
    // This fill has stops of its own, so there is no preset to name. Reading the alias still
    // succeeds and gives an empty text.
    EXPECT_EQ(Text(s.get(), 2, "preset"), "");
    EXPECT_EQ(Text(s.get(), 1, "contour-points"), "0:10,200:100,255:255");
    EXPECT_EQ(Text(s.get(), 5, "contour-points"), "");
    // The object values are read as JSON text and then set on other effects: the outer glow's
    // contour on the inner glow, and the fill's gradient on the stroke. What the getter returns
    // must therefore be accepted by the setter and read back unchanged.
    const std::string contour = Text(s.get(), 0, "contour"), gradient = Text(s.get(), 2, "gradient");
    char msg[256];
    ASSERT_EQ(VXS_SetOption(s.get(), 1, "contour", contour.c_str(), msg, 256), 0) << msg;
    ASSERT_EQ(VXS_SetOption(s.get(), 5, "gradient", gradient.c_str(), msg, 256), 0) << msg;
    EXPECT_EQ(Text(s.get(), 1, "contour"), contour);
    EXPECT_EQ(Text(s.get(), 5, "gradient"), gradient);
    // The 'contour' option takes point text as well, not just curve names and objects, and the
    // alias then shows those points.
    ASSERT_EQ(VXS_SetOption(s.get(), 1, "contour", "0:0,255:128", msg, 256), 0) << msg;
    EXPECT_EQ(Text(s.get(), 1, "contour-points"), "0:0,255:128");
    // Option names are matched without regard to capitals, and an underscore stands for a hyphen.
    // The capital 'C' after 250 marks a corner just as the small one does, so the object form
    // reads corners [false,true].
    ASSERT_EQ(VXS_SetOption(s.get(), 1, "Contour_Points", "5:5,10:250C", msg, 256), 0) << msg;
    EXPECT_EQ(Text(s.get(), 1, "contour"), R"({"points":[[5,5],[10,250]],"corners":[false,true]})");
    // A named curve has no points to show, so the alias turns empty and the points set before are
    // gone.
    ASSERT_EQ(VXS_SetOption(s.get(), 1, "contour", "wave", msg, 256), 0) << msg;
    EXPECT_EQ(Text(s.get(), 1, "contour-points"), "");
    // A preset number is accepted as text too: '3' reads back as 'violet-orange'.
    ASSERT_EQ(VXS_SetOption(s.get(), 2, "preset", "3", msg, 256), 0) << msg;
    EXPECT_EQ(Text(s.get(), 2, "gradient"), "violet-orange");
    // Accepted for a glow in any case and read back in lower case; a gradient fill refuses the
    // same word, as the next test shows.
    ASSERT_EQ(VXS_SetOption(s.get(), 0, "gradient", "None", msg, 256), 0) << msg;
    EXPECT_EQ(Text(s.get(), 0, "gradient"), "none");
    // Stops at one position, a single stop, opacity stops only.
    for (const char* g : {"30:#ff0000,30:#0000ff", "50:#00ff00", "0:@100,100:@0", "0:#000000~1,100:#ffffff~99"}) {
        ASSERT_EQ(VXS_SetOption(s.get(), 2, "gradient", g, msg, 256), 0) << g << ": " << msg;
        StylePtr round = Parse(Write(s.get()));
        // The whole style is compared, not just the gradient that was set, so the edits made to
        // the other effects above take part in the round trip as well.
        EXPECT_TRUE(round->data == s->data) << g;
    }
}

// Feeds one broken effect at a time to the parser and checks the start of the message, then
// repeats a few of the mistakes through the setter, where the old value must survive.
TEST(StylePainted, RefusalsNameTheirPlace) {
    // The document holds a single effect, which is why the expected places begin with
    // 'effects[0]'.
    auto with = [](const std::string& Effect) { return "{\"tessary-style\": 1, \"effects\": [" + Effect + "]}"; };
    // Each pair is a document and the beginning of its message; some expectations stop in the
    // middle of a list of names. Places in JSON count from 0, but points and stops in text count
    // from 1: the bad 256 in [[0, 0], [10, 256]] is at 'points[1][1]', while the bad 300 in
    // '0:0,300:20' is in 'point 2'.
    const std::pair<std::string, std::string> cases[] = {
        {with(R"({"effect": "outer-glow", "contour": {"points": [[0, 0], [0, 255]]}})"),
         "effects[0].contour.points[1]: input 0 does not follow 0 (inputs must increase)"},
        {with(R"({"effect": "outer-glow", "contour": {"points": [[0, 0], [10, 256]]}})"),
         "effects[0].contour.points[1][1]: 256 is outside 0..255"},
        {with(R"({"effect": "outer-glow", "contour": {"points": [[0, 0]]}})"),
         "effects[0].contour.points: a contour takes 2..256 points, got 1"},
        {with(R"({"effect": "outer-glow", "contour": {"points": [[0, 0], [9, 9]], "corners": [true]}})"),
         "effects[0].contour.corners: expected one true or false per point (2)"},
        {with(R"({"effect": "outer-glow", "contour": {"points": [[0, 0], [9, 9]], "corner": [true, true]}})"),
         "effects[0].contour: unknown key 'corner' (points, corners)"},
        {with(R"({"effect": "outer-glow", "contour": {"points": [[0, 0], [9.5, 9]]}})"),
         "effects[0].contour.points[1][0]: expected an integer, got 9.5"},
        {with(R"({"effect": "inner-glow", "contour": "0:0,300:20"})"),
         "effects[0].contour: point 2: input 300 is outside 0..255"},
        {with(R"({"effect": "stroke", "contour-points": "0:0;9:9"})"), "effects[0].contour-points: point 1 ('0:0;9:9')"},
        {with(R"({"effect": "stroke", "contour-points": "0:0,255:255", "contour": "peak"})"),
         "effects[0]: 'contour-points' and 'contour' set the same option; give one of them"},
        {with(R"({"effect": "gradient-fill", "gradient": "red-green", "preset": "red-green"})"),
         "effects[0]: 'gradient' and 'preset' set the same option; give one of them"},
        {with(R"({"effect": "gradient-fill", "gradient": "0:#ff0000,120:#00ff00"})"),
         "effects[0].gradient: stop 2 ('120:#00ff00'): position 120 is outside 0..100"},
        {with(R"({"effect": "gradient-fill", "gradient": "0:#ff000,100:#00ff00"})"),
         "effects[0].gradient: stop 1 ('0:#ff000'): '#ff000' is not a colour #RRGGBB"},
        {with(R"({"effect": "gradient-fill", "gradient": "rainbow"})"),
         "effects[0].gradient: 'rainbow' is neither a gradient preset (black-white"},
        {with(R"({"effect": "gradient-fill", "gradient": "none"})"),
         "effects[0].gradient: 'none' is not a gradient here (a preset name or stops)"},
        {with(R"({"effect": "gradient-fill", "gradient": 7})"),
         "effects[0].gradient: 7 is not a gradient preset number (0..6)"},
        {with(R"({"effect": "gradient-fill", "gradient": {"color-stops": [{"position": 50, "color": "#fff", "midpoint": 0}]}})"),
         "effects[0].gradient.color-stops[0].midpoint: 0 is outside 1..99"},
        {with(R"({"effect": "gradient-fill", "gradient": {"color-stops": [{"color": "#fff"}]}})"),
         "effects[0].gradient.color-stops[0]: missing key 'position'"},
        {with(R"({"effect": "gradient-fill", "gradient": {"opacity-stops": [{"position": 5, "opacity": 101}]}})"),
         "effects[0].gradient.opacity-stops[0].opacity: 101 is outside 0..100"},
        {with(R"({"effect": "gradient-fill", "gradient": {"opacity-stops": [{"position": 5, "color": "#fff"}]}})"),
         "effects[0].gradient.opacity-stops[0]: unknown key 'color' (position, opacity, midpoint)"},
        {with(R"({"effect": "gradient-fill", "gradient": {"stops": []}})"),
         "effects[0].gradient: unknown key 'stops' (color-stops, opacity-stops)"},
        {with(R"({"effect": "gradient-fill", "gradient-style": "shape-burst"})"),
         "effects[0].gradient-style: 'shape-burst' is not a gradient style (linear, radial, angle, reflected, diamond)"},
        {with(R"({"effect": "gradient-fill", "gradient-style": 5})"),
         "effects[0].gradient-style: 5 is not a gradient style number (0..4)"},
        {with(R"({"effect": "gradient-fill", "offset-x": 101})"), "effects[0].offset-x: 101 is outside -100..100"},
        {with(R"({"effect": "inner-glow", "source": "middle"})"),
         "effects[0].source: 'middle' is not a glow source (edge, center)"},
        {with(R"({"effect": "inner-glow", "range": 0})"), "effects[0].range: 0 is outside 1..100"},
        {with(R"({"effect": "outer-glow", "distance": 3})"),
         "effects[0]: 'distance' is not offered by outer-glow (a glow has no offset"},
        {with(R"({"effect": "stroke", "fill-type": "image"})"),
         "effects[0].fill-type: 'image' is not a fill type (color, gradient, pattern)"},
        {with(R"({"effect": "stroke", "pattern-scale": 0})"), "effects[0].pattern-scale: 0 is outside 1..1000"},
        {with(R"({"effect": "stroke", "phase-x": 100001})"), "effects[0].phase-x: 100001 is outside -100000..100000"},
    };
    for (const auto& [text, message] : cases) {
        VXS_Style* s = nullptr;
        char msg[1024];
        // The text is passed with its length. A refusal must also leave the output pointer null,
        // so a caller has no half-built style to release.
        EXPECT_EQ(VXS_ParseStyle(text.data(), static_cast<int32_t>(text.size()), &s, msg, 1024), VXS_STATUS_BAD_DOCUMENT)
            << text;
        EXPECT_EQ(s, nullptr);
        // Cuts the message to the expected length before comparing, so longer explanations can
        // follow without breaking the test.
        EXPECT_EQ(std::string(msg).substr(0, message.size()), message) << text;
    }
    // Through VXS_SetOption: the same checks, the style unchanged.
    StylePtr s = Build({{"gradient-fill", {}}});
    char msg[256];
    // Unfinished JSON. Only the first 20 characters are compared, which is exactly the place and
    // its colon; the explanation after it is left open.
    EXPECT_EQ(VXS_SetOption(s.get(), 0, "gradient", "{\"color-stops\": [", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_EQ(std::string(msg).substr(0, 20), "effects[0].gradient:");
    // Stop text is a valid value for 'gradient' but not for its alias 'preset', which takes only
    // presets.
    EXPECT_EQ(VXS_SetOption(s.get(), 0, "preset", "0:#ff0000", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_EQ(VXS_SetOption(s.get(), 0, "contour-points", "1:1", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    // Still the default of a fill built without options, so none of the refused calls above has
    // changed the gradient.
    EXPECT_EQ(Text(s.get(), 0, "gradient"), "black-white");
}

// A pattern stroke draws with pixels: @tiles, or those attached; a named
// pattern without pixels is refused when drawn, and only with fill-type
// pattern.
TEST(StylePainted, PatternStrokesDrawWithPixels) {
    const Layer l = MakeLayer(40, 30, 35);
    StylePtr s = Build({{"stroke", {{"fill-type", "pattern"}, {"pattern", "bricks.png"}, {"size", "4"}}}});
    const Result refused = Render(s.get(), l, false, 0);
    EXPECT_EQ(refused.status, VXS_STATUS_BAD_DOCUMENT);
    EXPECT_EQ(refused.message, "effects[0] (stroke): pattern 'bricks.png' has no pixels (attach them with VXS_SetPattern)");
    // A refused render must not touch the output: the buffer still holds nothing but the 0xCD
    // filler.
    EXPECT_EQ(refused.pixels, std::vector<uint8_t>(refused.pixels.size(), 0xCD));
    std::vector<uint8_t> pixels(7 * 5 * 4);
    std::mt19937 rng(36);
    // Takes the top eight of the generator's 32 bits. Random bytes make the pattern irregular, so
    // a shifted or swapped row would be noticed.
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng() >> 24);
    // Attaches 7 by 5 pixels with rows of 7 * 4 = 28 bytes to effect 0. The style keeps its
    // pattern name, and the render that was refused a moment ago must now succeed.
    ASSERT_EQ(VXS_SetPattern(s.get(), 0, pixels.data(), 7, 5, 28), 0);
    const Result r = Render(s.get(), l, false, 0);
    ASSERT_EQ(r.status, 0) << r.message;
    std::vector<uint8_t> want(l.pixels.size());
    paint::FilledStroke f;
    // Scale 100 and phases 0, 0 are the defaults that the style has to supply, since its setup
    // names none of them.
    f.Size = 4, f.FillType = paint::kFillPattern, f.Pattern = {pixels.data(), 7, 5, 28, 100, 0, 0};
    ASSERT_EQ(paint::DrawFilledStroke(CanvasOf(l.pixels.data(), want.data(), nullptr, l), f), 3);  // the shape is needed
    // One byte per pixel without spare bytes, unlike the four-byte pixels it is taken from.
    std::vector<uint8_t> m(static_cast<std::size_t>(l.width) * l.height);
    VX_GetAlphaChannel(l.pixels.data(), m.data(), l.width, l.height, l.stride);
    ASSERT_EQ(paint::DrawFilledStroke(CanvasOf(l.pixels.data(), want.data(), m.data(), l), f), 0);
    EXPECT_EQ(r.pixels, want);
    // The same named pattern with a colour fill needs no pixels.
    StylePtr colour = Build({{"stroke", {{"pattern", "bricks.png"}}}});
    EXPECT_EQ(Render(colour.get(), l, false, 0).status, 0);
}

// The pattern and gradient fills are laid out on the layer's rectangle: a
// drop shadow's pad leaves their bytes inside the layer those of pad 0, as
// the documented calls give them (the fill at pad 0, then the shadow on the
// padded canvas).
TEST(StylePainted, FillsOnTheLayerStayPutWhenAShadowPadsTheCanvas) {
    const Layer l = MakeLayer(45, 31, 37);
    const std::vector<EffectSetup> fills = {
        {"gradient-fill", {{"gradient", "0:#ff0000,100:#0000ff"}, {"gradient-style", "radial"}, {"offset-x", "10"}}},
        {"gradient-fill", {{"preset", "blue-red-yellow"}, {"angle", "30"}, {"opacity", "80"}}},
        {"gradient-fill", {{"gradient", "violet-orange"}, {"align-with-layer", "yes"}, {"gradient-style", "diamond"}}},
        {"pattern-fill", {{"scale", "60"}, {"blend-mode", "multiply"}}}};
    // Each fill is rendered once alone at pad 0 and once with a shadow that forces a pad. The
    // expected picture is then put together from the first render and a direct shadow call.
    for (const EffectSetup& fill : fills) {
        // The trace uses the value of the first option as a label, so a fill added to the list
        // needs at least one option.
        SCOPED_TRACE(fill.name + " " + fill.options[0].second);
        for (bool shape : {false, true}) {
            StylePtr alone = Build({fill});
            StylePtr shadowed = Build({fill, {"drop-shadow", {{"distance", "9"}, {"angle", "20"}, {"size", "3"}}}});
            const Result a = Render(alone.get(), l, shape, 0), b = Render(shadowed.get(), l, shape, VXS_PAD_AUTO);
            ASSERT_EQ(a.status, 0);
            ASSERT_EQ(b.status, 0);
            // Makes sure that a pad was really added. Without one the fill could not move and the
            // comparison would prove nothing.
            ASSERT_GT(b.width, l.width);
            // Gives the padded canvas and its mask. The layer's pixels in it are then replaced,
            // row by row, by the render at pad 0: row y goes to row y + offsetY, starting offsetX
            // pixels in, and 4 * 45 = 180 bytes are copied.
            Canvas c = MakeCanvas(l, shape, b.width, b.height, b.offsetX, b.offsetY);
            for (int32_t y = 0; y < l.height; ++y)
                std::copy_n(&a.pixels[static_cast<std::size_t>(y) * l.width * 4], 4 * l.width,
                            &c.pixels[(static_cast<std::size_t>(y + b.offsetY) * c.width + b.offsetX) * 4]);
            const std::vector<uint8_t> lin = Curve(0);
            // With no stroke in the style, the canvas mask itself casts the shadow. Angle 20,
            // distance 9 and size 3 repeat the setup, and the remaining numbers are the shadow's
            // defaults.
            ASSERT_EQ(VX_DropShadow(c.pixels.data(), c.pixels.data(), c.mask.data(), c.width, c.height, c.stride(), 0, 75,
                                    0, 0, 0, 20.0f, 9, 0, 3, 0, lin.data()),
                      0);
            EXPECT_EQ(b.pixels, c.pixels) << "shape " << shape;
        }
    }
}

// A gradient stroke is drawn on the canvas, its layout on the layer's
// rectangle: at pad 0 and at a pad its pixels inside the layer agree
// wherever both renders composite them in whole groups of four (the
// compositor's last pixels of a row, taken one at a time, may round one
// level apart); the pattern stroke starts at the layer's top-left either way.
TEST(StylePainted, GradientAndPatternStrokesStayOnTheLayer) {
    // A shape clear of the layer's edges: an inside stroke sees the same edges at every pad.
    Layer l = MakeLayer(42, 30, 38);
    // Clears the alpha, the fourth byte of a pixel, in a border two pixels wide. The colours there
    // stay as they were; only the shape shrinks.
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            if (x < 2 || y < 2 || x >= l.width - 2 || y >= l.height - 2) l.pixels[static_cast<std::size_t>(y) * l.stride + 4 * x + 3] = 0;
    // Both kinds of fill get the same option list, gradient and phase included, so only
    // 'fill-type' changes between the rounds.
    for (const char* fill : {"gradient", "pattern"}) {
        SCOPED_TRACE(fill);
        StylePtr s = Build({{"stroke", {{"position", "inside"}, {"size", "4"}, {"fill-type", fill},
                                        {"gradient", "0:#00ff00,100:#ff00ff"}, {"angle", "-30"}, {"phase-x", "2"}}}});
        const Result a = Render(s.get(), l, false, 0);
        // None of these pads is a multiple of four, so the layer's pixels fall into other groups
        // of four than at pad 0: pads 1 and 5 shift them by one place, pad 6 by two.
        for (int32_t pad : {1, 5, 6}) {
            const Result b = Render(s.get(), l, false, pad);
            ASSERT_EQ(b.status, 0);
            // Clearing the two lowest bits rounds a width down to a multiple of four. The layer's
            // 42 becomes 40, so its columns 40 and 41 are handled singly and left out of the
            // comparison.
            const int32_t groupedA = l.width & ~3, groupedB = b.width & ~3;
            int compared = 0;
            for (int32_t y = 0; y < l.height; ++y)
                for (int32_t x = 0; x < l.width; ++x) {
                    // A pixel counts only if it lies in a whole group in both renders, so its
                    // column is tested once as it is and once moved by the pad.
                    if (x >= groupedA || x + pad >= groupedB) continue;
                    const uint8_t* p = &a.pixels[(static_cast<std::size_t>(y) * l.width + x) * 4];
                    // The layer's pixel (x, y) lies at (x + pad, y + pad) in the padded picture;
                    // with pad 5, pixel (3, 2) is found at (8, 7).
                    const uint8_t* q = &b.pixels[(static_cast<std::size_t>(y + pad) * b.width + x + pad) * 4];
                    ASSERT_TRUE(std::equal(p, p + 4, q)) << "pixel " << x << ", " << y << " pad " << pad;
                    ++compared;
                }
            // Guards against a loop that skips nearly everything and passes without comparing:
            // more than 42 * 30 / 2 = 630 pixels must have been checked.
            EXPECT_GT(compared, l.width * l.height / 2);
        }
    }
}

}  // namespace
}  // namespace tessary::style::test
