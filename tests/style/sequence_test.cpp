// Every style equals the documented sequence of calls: one effect gives its
// function's bytes, three and five effects the calls made by hand, the
// default order does not depend on the listed one, "listed" keeps the list.
#include <algorithm>
#include <functional>

#include "style_test_util.h"

namespace tessary::style::test {
namespace {

using Call = std::function<VX_Status(const uint8_t* Src, uint8_t* Dest, const uint8_t* Alpha, int32_t W, int32_t H,
                                     int32_t Stride)>;

// The same effect told twice: setup as the options of a style, call as the direct library call
// that should give the same bytes.
struct OneEffect {
    std::string label;
    EffectSetup setup;
    Call call;
};

// Builds the table of pairs. The numbers in each call are the expected translation of the option
// texts beside it, so a change to an option needs the matching change in the call.
std::vector<OneEffect> OneEffectCases() {
    // Static because the lambdas are used after this function has returned. They can name these
    // vectors without capturing them, and the data pointers stay valid.
    static const std::vector<uint8_t> c5 = Curve(5), c6 = Curve(6), c7 = Curve(7), c0 = Curve(0), c1 = Curve(1);
    static const std::vector<uint8_t> tiles = Tiles();
    std::vector<OneEffect> cases;
    // The library takes colours blue first: #e07020 is passed as 0x20, 0x70, 0xe0. The multiply
    // mode is number 3.
    cases.push_back({"color-fill", {"color-fill", {{"blend-mode", "multiply"}, {"opacity", "80"}, {"color", "#e07020"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_FillWithColor(s, d, a, w, h, st, 3, 80, 0x20, 0x70, 0xe0);
                     }});
    // No blend mode is set, so the call expects the default, 0. The contour s-shape has to be the
    // table Curve(5).
    cases.push_back({"drop-shadow",
                     {"drop-shadow", {{"opacity", "60"}, {"color", "#203040"}, {"angle", "45.5"}, {"distance", "7"},
                                      {"spread", "30"}, {"size", "6"}, {"contour", "s-shape"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_DropShadow(s, d, a, w, h, st, 0, 60, 0x40, 0x30, 0x20, 45.5f, 7, 30, 6, 0, c5.data());
                     }});
    // Here screen is number 8 and fast-rise is Curve(6). Distance, choke and size follow the angle
    // as 4, 20 and 5.
    cases.push_back({"inner-shadow",
                     {"inner-shadow", {{"blend-mode", "screen"}, {"opacity", "70"}, {"color", "#102030"}, {"angle", "200"},
                                       {"distance", "4"}, {"choke", "20"}, {"size", "5"}, {"contour", "fast-rise"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_InnerShadow(s, d, a, w, h, st, 8, 70, 0x30, 0x20, 0x10, 200.0f, 4, 20, 5, 0, c6.data());
                     }});
    // The option invert is set to no and reaches the call as 0; overlay is number 12 and wave is
    // Curve(7). The named colour white must give 255 in all three channels.
    cases.push_back({"gloss",
                     {"gloss", {{"blend-mode", "overlay"}, {"opacity", "55"}, {"color", "white"}, {"angle", "33"},
                                {"distance", "3"}, {"size", "4"}, {"invert", "no"}, {"contour", "wave"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_Gloss(s, d, a, w, h, st, 12, 55, 255, 255, 255, 33.0f, 3, 4, 0, c7.data());
                     }});
    for (int position = 0; position < 3; ++position) {
        // The order matters: the index in this array is the position number passed to VX_Stroke,
        // so outside is 0, inside 1 and center 2. Only the inside case turns invert-stroke on, so
        // both values of that option are covered. The lambda copies position because it outlives
        // the loop.
        const char* names[] = {"outside", "inside", "center"};
        cases.push_back({std::string("stroke ") + names[position],
                         {"stroke", {{"opacity", "90"}, {"color", "#0000ff"}, {"size", "3"}, {"position", names[position]},
                                     {"soften", "1"}, {"invert-stroke", position == 1 ? "yes" : "no"}, {"contour", "peak"}}},
                         [position](auto s, auto d, auto a, auto w, auto h, auto st) {
                             return VX_Stroke(s, d, a, w, h, st, 0, 90, 255, 0, 0, 3, position, 1, position == 1, 0, c1.data());
                         }});
    }
    // The preset is passed by number at the end of the call, and violet-orange is 3. Reverse,
    // smooth and the radial style are all set away from the 0 that the five-effect test below
    // passes.
    cases.push_back({"gradient-fill",
                     {"gradient-fill", {{"opacity", "85"}, {"angle", "30"}, {"scale", "150"}, {"reverse", "yes"},
                                        {"smooth", "yes"}, {"gradient-style", "radial"}, {"preset", "violet-orange"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_FillWithGradient(s, d, a, w, h, st, 0, 85, 30.0f, 150, 1, 0, 1, 1, 3);
                     }});
    // The setup names no pattern, while the direct call is given the 24 by 24 tiles with a stride
    // of 96. The bytes can match only if the style built from the setup holds the same pixels.
    cases.push_back({"pattern-fill",
                     {"pattern-fill", {{"blend-mode", "multiply"}, {"opacity", "80"}, {"scale", "150"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_FillWithPattern(s, d, a, w, h, st, 3, 80, tiles.data(), 24, 24, 96, 150);
                     }});
    // Highlight and shadow each carry a mode, an opacity and a colour, again blue first: #fff0c8
    // becomes 0xc8, 0xf0, 0xff and #280014 becomes 0x14, 0x00, 0x28.
    cases.push_back({"bevel",
                     {"bevel", {{"size", "4"}, {"soften", "2"}, {"angle", "60"}, {"altitude", "35"}, {"depth", "100"},
                                {"highlight-blend-mode", "screen"}, {"highlight-opacity", "80"}, {"highlight-color", "#fff0c8"},
                                {"shadow-blend-mode", "multiply"}, {"shadow-opacity", "60"}, {"shadow-color", "#280014"}}},
                     [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_BevelAndEmboss(s, d, a, w, h, st, 4, 2, 60.0f, 35.0f, 100, 8, 80, 0xc8, 0xf0, 0xff, 3,
                                                  60, 0x14, 0x00, 0x28);
                     }});
    // Sets no options, so the call pins bevel's defaults: size 5, soften 0, angle 120, altitude
    // 30, depth 64, a white screen highlight and a black multiply shadow, both at 75 percent.
    cases.push_back({"defaults of every kind", {"bevel", {}}, [](auto s, auto d, auto a, auto w, auto h, auto st) {
                         return VX_BevelAndEmboss(s, d, a, w, h, st, 5, 0, 120.0f, 30.0f, 64, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0);
                     }});
    return cases;
}

// Renders every case at pad 0, once through a style and once by the direct call, with tight and
// wider rows, with and without a mask, and finally in place.
TEST(StyleSequence, OneEffectIsThatFunctionForEveryKind) {
    for (int32_t extra : {0, 3}) {
        const Layer l = MakeLayer(53, 37, 11, false, extra);
        for (const OneEffect& c : OneEffectCases()) {
            SCOPED_TRACE(c.label + " stride +" + std::to_string(extra));
            StylePtr s = Build({c.setup});
            for (bool shape : {false, true}) {
                // By hand: the shape, then the one call from Src into Dest.
                std::vector<uint8_t> m(l.shape);
                // m starts as a copy of the mask. Without a mask it is overwritten with the
                // layer's own alpha, which is the shape the style is expected to use by itself.
                if (!shape) ASSERT_EQ(VX_GetAlphaChannel(l.pixels.data(), m.data(), l.width, l.height, l.stride), 0);
                // Both results start with the same 0xCD, so whole buffers can be compared: bytes
                // after each row that neither side writes stay equal, and a stray write by one of
                // them shows.
                std::vector<uint8_t> want(l.pixels.size(), 0xCD);
                ASSERT_EQ(c.call(l.pixels.data(), want.data(), m.data(), l.width, l.height, l.stride), 0);
                std::vector<uint8_t> got(l.pixels.size(), 0xCD);
                char msg[256];
                ASSERT_EQ(VXS_Render(s.get(), l.pixels.data(), l.width, l.height, l.stride, shape ? l.shape.data() : nullptr,
                                     0, got.data(), l.width, l.height, l.stride, nullptr, 0, 0, 0, msg, 256),
                          0)
                    << msg;
                EXPECT_EQ(got, want) << (shape ? "with a mask" : "with the layer's alpha");
                // Src = Dest gives the same bytes.
                std::vector<uint8_t> inPlace = l.pixels;
                ASSERT_EQ(VXS_Render(s.get(), inPlace.data(), l.width, l.height, l.stride, shape ? l.shape.data() : nullptr, 0,
                                     inPlace.data(), l.width, l.height, l.stride, nullptr, 0, 0, 0, msg, 256),
                          0)
                    << msg;
                // Compared row by row over the pixels alone. After each row this buffer still
                // holds the layer's bytes, where want has 0xCD.
                for (int32_t y = 0; y < l.height; ++y)
                    ASSERT_TRUE(std::equal(&inPlace[y * l.stride], &inPlace[y * l.stride + 4 * l.width], &want[y * l.stride]))
                        << "in place, row " << y;
            }
        }
    }
}

// Three effects listed out of order: drawn colour fill, stroke, then the
// shadow cast by the layer with its stroke.
TEST(StyleSequence, ThreeEffectsAreTheDocumentedCalls) {
    const Layer l = MakeLayer(61, 45, 12);
    StylePtr s = Build({{"drop-shadow", {{"distance", "6"}, {"size", "4"}, {"color", "#102040"}}},
                        {"stroke", {{"size", "2"}, {"color", "#ffffff"}}},
                        {"color-fill", {{"color", "#20a040"}, {"opacity", "70"}}}});
    // Pad 0 draws at the layer's own size, where the outside stroke and the shadow are cut at the
    // edge; pad 9 gives them room.
    for (int32_t pad : {0, 9}) {
        SCOPED_TRACE("pad " + std::to_string(pad));
        const Result r = Render(s.get(), l, false, pad);
        ASSERT_EQ(r.status, 0) << r.message;
        // The canvas grows by the pad on both sides, so with pad 9 it is 61 + 18 = 79 by 45 + 18 =
        // 63, with the layer at 9, 9. The calls below draw into it in place.
        Canvas c = MakeCanvas(l, false, l.width + 2 * pad, l.height + 2 * pad, pad, pad);
        const int32_t w = c.width, h = c.height, st = c.stride();
        uint8_t* p = c.pixels.data();
        const std::vector<uint8_t> lin = Curve(0);
        ASSERT_EQ(VX_FillWithColor(p, p, c.mask.data(), w, h, st, 0, 70, 0x40, 0xa0, 0x20), 0);
        ASSERT_EQ(VX_Stroke(p, p, c.mask.data(), w, h, st, 0, 100, 255, 255, 255, 2, 0, 0, 0, 0, lin.data()), 0);
        // Taken after the stroke on purpose: the shadow is cast by the layer together with its
        // outside stroke. A shape taken earlier would give a shadow too small by the stroke's
        // width.
        const std::vector<uint8_t> k = ShadowShape(c);
        ASSERT_EQ(VX_DropShadow(p, p, k.data(), w, h, st, 0, 75, 0x40, 0x20, 0x10, 120.0f, 6, 0, 4, 0, lin.data()), 0);
        EXPECT_EQ(r.pixels, c.pixels);
    }
}

// The entries at index 0 and 4 are both drop shadows. The shuffling test below relies on those two
// positions, so keep them when changing this list.
std::vector<EffectSetup> FiveEffects() {
    return {{"drop-shadow", {{"distance", "8"}, {"size", "10"}, {"opacity", "50"}}},
            {"bevel", {{"size", "3"}}},
            {"gradient-fill", {{"preset", "blue-red-yellow"}, {"blend-mode", "overlay"}, {"opacity", "60"}}},
            {"stroke", {{"size", "2"}, {"position", "inside"}, {"color", "#ffe000"}}},
            {"drop-shadow", {{"distance", "2"}, {"size", "1"}, {"color", "#ff0000"}, {"angle", "-45"}}}};
}

// By hand: the canvas with fill opacity 60, the gradient on the layer's
// rectangle, bevel, inside stroke, then the shadows in reverse listed order,
// cast by M.
std::vector<uint8_t> FiveByHand(const Layer& L, int32_t W, int32_t H, int32_t Left, int32_t Top) {
    // 153 is the fill opacity of 60 percent as a level: 60 * 2.55. It has to match the option the
    // tests pass beside FiveEffects().
    Canvas c = MakeCanvas(L, true, W, H, Left, Top, 153);
    uint8_t* p = c.pixels.data();
    const uint8_t* m = c.mask.data();
    const int32_t st = c.stride();
    const std::vector<uint8_t> lin = Curve(0);
    // The gradient is laid out over the area it is given, so it gets the layer's rectangle. Over
    // the padded canvas its colours would be stretched and shifted.
    OnLayerRect(c, L, true, Left, Top, [](uint8_t* q, const uint8_t* shape, int32_t w, int32_t h, int32_t s) {
        EXPECT_EQ(VX_FillWithGradient(q, q, shape, w, h, s, 12, 60, 90.0f, 100, 0, 0, 0, 0, 4), 0);
    });
    EXPECT_EQ(VX_BevelAndEmboss(p, p, m, W, H, st, 3, 0, 120.0f, 30.0f, 64, 8, 75, 255, 255, 255, 3, 75, 0, 0, 0), 0);
    // Position 1 is inside, so this stroke does not widen the layer. That is why the shadows below
    // take the mask m itself and not a shape from ShadowShape.
    EXPECT_EQ(VX_Stroke(p, p, m, W, H, st, 0, 100, 0x00, 0xe0, 0xff, 2, 1, 0, 0, 0, lin.data()), 0);
    // The last listed shadow, the red one, is drawn first and the first listed after it. The two
    // overlap, so swapping these calls would change the bytes.
    EXPECT_EQ(VX_DropShadow(p, p, m, W, H, st, 0, 75, 0, 0, 255, -45.0f, 2, 0, 1, 0, lin.data()), 0);
    EXPECT_EQ(VX_DropShadow(p, p, m, W, H, st, 0, 50, 0, 0, 0, 120.0f, 8, 0, 10, 0, lin.data()), 0);
    return c.pixels;
}

// The pad is automatic, so the size and offsets of the rendered result are handed to FiveByHand.
// The pad is not checked for an exact value, just that the result is wider than the layer.
TEST(StyleSequence, FiveEffectsAreTheDocumentedCalls) {
    const Layer l = MakeLayer(70, 50, 13);
    StylePtr s = Build(FiveEffects(), {{"fill-opacity", "60"}});
    const Result r = Render(s.get(), l, true, VXS_PAD_AUTO);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_GT(r.width, l.width);
    EXPECT_EQ(r.pixels, FiveByHand(l, r.width, r.height, r.offsetX, r.offsetY));
}

// Renders the five effects once as listed, then in twelve shuffled orders, and expects the same
// bytes each time. Standard libraries may shuffle differently from one seed, but the test has to
// hold for any order.
TEST(StyleSequence, DefaultOrderDoesNotDependOnTheListedOrder) {
    const Layer l = MakeLayer(70, 50, 14);
    const std::vector<EffectSetup> five = FiveEffects();
    StylePtr first = Build(five, {{"fill-opacity", "60"}});
    const Result want = Render(first.get(), l, true, VXS_PAD_AUTO);
    ASSERT_EQ(want.status, 0);
    std::vector<int> perm = {0, 1, 2, 3, 4};
    std::mt19937 rng(5);
    for (int round = 0; round < 12; ++round) {
        std::shuffle(perm.begin(), perm.end(), rng);
        // The two drop shadows keep their relative order (one kind: as listed).
        auto a = std::find(perm.begin(), perm.end(), 0), b = std::find(perm.begin(), perm.end(), 4);
        // If the shuffle put shadow 4 before shadow 0, the two change places: 4, 1, 0, 2, 3
        // becomes 0, 1, 4, 2, 3. Without this the expected bytes would differ, since effects of
        // one kind are drawn by their listed order.
        if (a > b) std::iter_swap(a, b);
        std::vector<EffectSetup> shuffled;
        for (int i : perm) shuffled.push_back(five[static_cast<std::size_t>(i)]);
        StylePtr s = Build(shuffled, {{"fill-opacity", "60"}});
        const Result got = Render(s.get(), l, true, VXS_PAD_AUTO);
        ASSERT_EQ(got.status, 0);
        EXPECT_EQ(got.pixels, want.pixels) << "round " << round;
    }
}

// Lists the effects in an order the default would not keep, with strokes and shadows on both sides
// of the colour fill, and checks that the calls follow the list.
TEST(StyleSequence, ListedOrderMakesTheCallsAsListed) {
    const Layer l = MakeLayer(57, 41, 15);
    StylePtr s = Build({{"stroke", {{"size", "3"}, {"color", "#ffffff"}}},
                        {"drop-shadow", {{"distance", "5"}, {"size", "3"}}},
                        {"color-fill", {{"color", "#3050f0"}}},
                        {"stroke", {{"size", "2"}, {"position", "center"}, {"color", "#000000"}}},
                        {"drop-shadow", {{"distance", "9"}, {"size", "6"}, {"color", "#800000"}}}},
                       {{"order", "listed"}});
    const Result r = Render(s.get(), l, false, 12);
    ASSERT_EQ(r.status, 0) << r.message;
    // A pad of 12 on each side adds 24 to both dimensions and puts the layer at 12, 12.
    Canvas c = MakeCanvas(l, false, l.width + 24, l.height + 24, 12, 12);
    uint8_t* p = c.pixels.data();
    const int32_t w = c.width, h = c.height, st = c.stride();
    const std::vector<uint8_t> lin = Curve(0);
    ASSERT_EQ(VX_Stroke(p, p, c.mask.data(), w, h, st, 0, 100, 255, 255, 255, 3, 0, 0, 0, 0, lin.data()), 0);
    // The first shadow is cast by the layer with the first stroke alone, because the centre stroke
    // comes later in the list.
    std::vector<uint8_t> k = ShadowShape(c);
    ASSERT_EQ(VX_DropShadow(p, p, k.data(), w, h, st, 0, 75, 0, 0, 0, 120.0f, 5, 0, 3, 0, lin.data()), 0);
    // The fill uses the layer's mask, not K, so it covers the layer's shape and leaves the outside
    // stroke drawn before it visible around that shape.
    ASSERT_EQ(VX_FillWithColor(p, p, c.mask.data(), w, h, st, 0, 100, 0xf0, 0x50, 0x30), 0);
    ASSERT_EQ(VX_Stroke(p, p, c.mask.data(), w, h, st, 0, 100, 0, 0, 0, 2, 2, 0, 0, 0, lin.data()), 0);
    k = ShadowShape(c);  // a stroke was drawn since: K is taken again
    ASSERT_EQ(VX_DropShadow(p, p, k.data(), w, h, st, 0, 75, 0, 0, 0x80, 120.0f, 9, 0, 6, 0, lin.data()), 0);
    EXPECT_EQ(r.pixels, c.pixels);
}

// With nothing to draw, the render must still copy the layer to Dest, and the fill opacity must
// still act on it.
TEST(StyleSequence, DisabledEffectsAndAnEmptyStyleCopyTheLayer) {
    const Layer l = MakeLayer(20, 10, 16, false, 2);
    StylePtr s = Build({{"stroke", {{"enabled", "no"}}}});
    const Result r = Render(s.get(), l, false, 0);
    ASSERT_EQ(r.status, 0);
    // The source rows are wider than their pixels while the result's are not, so the comparison is
    // with the packed copy of the layer.
    EXPECT_EQ(r.pixels, Packed(l));
    StylePtr f = Build({}, {{"fill-opacity", "50"}});
    const Result half = Render(f.get(), l, false, 2);
    ASSERT_EQ(half.status, 0);
    // The 20 by 10 layer with pad 2 becomes 24 by 14. The level is 127 and not 128, because the
    // half in 50 * 2.55 = 127.5 goes down.
    EXPECT_EQ(half.pixels, MakeCanvas(l, false, 24, 14, 2, 2, 127).pixels);
}

}  // namespace
}  // namespace tessary::style::test
