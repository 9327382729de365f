// The bevel's fade and its upward column steps, written once over a target's
// vector type (frame/vec_sse2.h): each target's file includes this inside its
// own namespace after that target's vector header, mask/blur_kernels.h and
// bevel/shade_bevel.h. A kernel source, not a header: no guard, no includes.

namespace {

// p x t / 255 floored on the lanes, products below 65536 (t = 255 - h).
[[gnu::always_inline]] inline Words FadeLanes(const Words& P, const Words& T) {
    const Words x = MulLow(P, T);
    return ShiftRightLogical<8>(x + ShiftRightLogical<8>(x) + SplatWords(1));
}

// The fade p x (255 - h) / 255 of the groups of Count bytes by the heights
// under them. Groups wholly outside the shape (height 0) keep their levels,
// and levels 0 stay 0, so neither is computed. Returns the bytes faded.
inline std::size_t FadeGroups(uint8_t* Plane, const uint8_t* Heights, std::size_t Count) {
    const Bytes zero = Splat(0), full = Splat(255);
    std::size_t x = 0;
    for (; x + Bytes::kLanes <= Count; x += Bytes::kLanes) {
        const Bytes h = Load(Heights + x), p = Load(Plane + x);
        if (AllSet(Or(Equal(h, zero), Equal(p, zero)))) continue;
        const Bytes t = SubtractSaturated(full, h);
        Store(Plane + x, PackSaturated(FadeLanes(UnpackLow(p), UnpackLow(t)), FadeLanes(UnpackHigh(p), UnpackHigh(t))));
    }
    return x;
}

// One plane's columns at X stepped up and faded by 255 - h (FadeLo,
// FadeHi), or left alone where the states and levels are all 0 (they stay 0,
// and a fade keeps 0).
[[gnu::always_inline]] inline void UpAndFadeLanes(uint8_t* Plane, int16_t* State, std::size_t X, const Words& FadeLo,
                                                  const Words& FadeHi, const Words& Weight) {
    const Words s0 = LoadWords(State + X), s1 = LoadWords(State + X + Words::kLanes);
    if (AllZero(Load(Plane + X), s0, s1)) return;
    Words levelsLo, levelsHi;
    LoadWidened(Plane + X, levelsLo, levelsHi);
    const Words lo = BlurStepLanes(s0, levelsLo, Weight), hi = BlurStepLanes(s1, levelsHi, Weight);
    StoreWords(State + X, lo);
    StoreWords(State + X + Words::kLanes, hi);
    Store(Plane + X, NarrowSaturated(FadeLanes(ShiftRightArithmetic<7>(lo), FadeLo),
                                     FadeLanes(ShiftRightArithmetic<7>(hi), FadeHi)));
}

// The upward column step of the groups of Count columns of a shadow and a
// highlight row in place, each with its states, then the fade of both by
// the heights under them; Ahead, when given, names rows to prefetch on the
// way, a cache line of each every 64 columns. Returns the columns done.
inline std::size_t UpAndFadeGroups(uint8_t* Shadow, int16_t* ShadowState, uint8_t* Highlight, int16_t* HighlightState,
                                   const uint8_t* Heights, std::size_t Count, int32_t Weight, const RowsAhead* Ahead) {
    const Words a = SplatWords(static_cast<int16_t>(Weight)), full = SplatWords(255);
    std::size_t x = 0;
    for (; x + Bytes::kLanes <= Count; x += Bytes::kLanes) {
        if (Ahead && x % 64 == 0) {
            Prefetch(Ahead->Shadow + x);
            Prefetch(Ahead->Highlight + x);
            Prefetch(Ahead->Heights + x);
        }
        Words heightsLo, heightsHi;
        LoadWidened(Heights + x, heightsLo, heightsHi);
        const Words fadeLo = full - heightsLo, fadeHi = full - heightsHi;
        UpAndFadeLanes(Shadow, ShadowState, x, fadeLo, fadeHi, a);
        UpAndFadeLanes(Highlight, HighlightState, x, fadeLo, fadeHi, a);
    }
    return x;
}

}  // namespace
