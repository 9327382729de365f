// The compositing arithmetic of grouped pixels (see pixel_core.h), written
// once over a target's vector type (Ints, Floats: frame/vec_sse2.h): each
// target's file includes this inside its own namespace after that target's
// vector header and composite/pixel_core.h. A kernel source, not a header:
// no guard, no includes.

namespace {

// x / 255 rounded down for 0 <= x <= 65025 (see Div255).
[[gnu::always_inline]] inline Ints Div255Lanes(Ints X) {
    return ShiftRightLogical<8>(X + ShiftRightLogical<8>(X) + Ints::Filled(1));
}

// Compositing weights of the lanes' pixels. Image holds 255 As - P, or 1
// where D = 0 (no coverage over a transparent pixel): N then comes out as Cs
// and D as 1, the copy of the colour bytes, with a covered alpha of 0.
struct Weights {
    Ints P, Image;
    Floats FImage, FCov, FD;  // Image, Cov and D = Image + Cov in single precision
};

// From the alpha and coverage lanes, their product X = As x Cov, and the
// lanes where both are 0 (all ones there).
[[gnu::always_inline]] inline Weights WeightsOf(Ints As, Ints Cov, Ints X, Ints Void) {
    const Ints p = Div255Lanes(X);
    const Ints image = ShiftLeft<8>(As) - As - p - Void;
    const Floats fImage = ToFloats(image), fCov = ToFloats(Cov);
    return {p, image, fImage, fCov, fImage + fCov};
}

// From the alpha and coverage lanes alone (below 65536, their product below 2^24).
[[gnu::always_inline]] inline Weights WeightsOf(Ints As, Ints Cov) {
    return WeightsOf(As, Cov, MulWide(As, Cov), Equal(As | Cov, Ints::Filled(0)));
}

// The grouped quotient of one channel, rounded half to even and not yet
// limited. N is formed in single precision as ((255 As - P) Cs + P (Bl - Ce))
// + Cov Ce: every product and partial sum is an integer of magnitude below
// 2^24, so it is exactly the integer N. With Bl = Ce the middle term drops;
// with Bl = Cs it is folded into the two weights, N = (255 As) Cs + (Cov - P)
// Ce (the same exact integer).
template <BlendLanes Known>
[[gnu::always_inline]] inline Ints CompositeChannelLanes(const Weights& W, Ints Cs, Ints Ce, Floats CeF, Ints Bl) {
    if constexpr (Known == BlendLanes::Image) {
        const Floats fP = ToFloats(W.P);
        return RoundToInts(((W.FImage + fP) * ToFloats(Cs) + (W.FCov - fP) * CeF) / W.FD);
    }
    Floats n = W.FImage * ToFloats(Cs);
    if constexpr (Known == BlendLanes::Given) n = n + ToFloats(W.P) * ToFloats(Bl - Ce);
    n = n + W.FCov * CeF;
    return RoundToInts(n / W.FD);
}

}  // namespace
