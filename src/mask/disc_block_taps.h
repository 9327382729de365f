// The taps of one output block of the disc filter, shared by its SSE2 and
// AVX2 kernels: a block is four groups of Vec (16 or 32 columns each).
// Included textually inside each kernel file's unnamed namespace, after its
// own Load, Store, Splat, SubtractLanes, PickLanes, AllAt, LevelsIn and
// BlockReach for Vec and its kSaturationCheckSpan, so each file keeps its own
// code (no SSE2-only caller can reach an AVX2 copy). No include guard: each
// file includes it once.

// The taps From .. To of the block at Base into Out: the leading ones, then
// the runs in column order, each limited to the taps whose block-wide
// columns meet a level other than neutral in the run's deepest row, until
// the four groups are saturated.
template <typename Op, typename Vec>
[[gnu::always_inline]] inline void BlockTaps(const uint8_t* Base, const DiscTaps& Taps, int32_t From, int32_t To,
                                             Vec (&Out)[4]) {
    constexpr int32_t kGroup = sizeof(Vec), kBlock = 4 * kGroup;
    // Taken in a local copy, which no load can alias, so it stays in registers.
    Vec acc[4] = {Out[0], Out[1], Out[2], Out[3]};
    const auto take = [&](const uint8_t* q) {
        for (int g = 0; g < 4; ++g) acc[g] = PickLanes<Op>(acc[g], Load(q + kGroup * g));
    };
    const auto done = [&] {
        for (int g = 0; g < 4; ++g) Out[g] = acc[g];
    };
    if (Taps.Across < kNarrowFromAcross) {
        // Every tap, a look at saturation after each span of them.
        const int32_t taps = 2 * Taps.Across + 1;
        for (int32_t i = 0; i < taps;) {
            const int32_t end = taps - i > kSaturationCheckSpan ? i + kSaturationCheckSpan : taps;
            for (; i < end; ++i) take(Base + Taps.Ordered[i]);
            if (AllAt(acc, Op::kSaturated)) break;
        }
        return done();
    }
    for (int32_t i = 0; i < Taps.LeadingCount; ++i) {
        const int32_t k = static_cast<int32_t>(Taps.Leading[i]);
        if (k >= From && k <= To) take(Base + Taps.Offsets[k]);
    }
    if (AllAt(acc, Op::kSaturated)) return done();
    for (int32_t s = From / kTapSpan; s <= To / kTapSpan; ++s) {
        const int32_t k0 = s * kTapSpan > From ? s * kTapSpan : From;
        const int32_t k1 = s * kTapSpan + kTapSpan - 1 < To ? s * kTapSpan + kTapSpan - 1 : To;
        int32_t a = k0, b = k1;
        // A run reaching the last row has its columns limited already.
        if (Taps.SpanRows[s] != Taps.Widest) {
            const int32_t start = k0 & ~15;
            int32_t l = 0, h = 0;
            if (!LevelsIn<Op>(Base + Taps.SpanRows[s], start, k1 + kBlock - start, l, h)) continue;
            a = l - (kBlock - 1) > k0 ? l - (kBlock - 1) : k0;
            b = h - 1 < k1 ? h - 1 : k1;
        }
        // The run's taps a .. b but for the leading ones, already taken.
        uint32_t left = ((uint32_t{2} << (b - a)) - 1) << (a - s * kTapSpan);
        left &= ~static_cast<uint32_t>(Taps.RunLeading[s]);
        for (; left != 0; left &= left - 1) take(Base + Taps.Offsets[s * kTapSpan + __builtin_ctz(left)]);
        if (AllAt(acc, Op::kSaturated)) return done();
    }
    done();
}

// The pair's block at x (four groups of Vec) into Out: dilated minus eroded,
// from the dilation's window Dilating and the erosion's Eroding. A block
// whose dilation is all 0 or whose erosion is all 255 is 0 (the erosion never
// exceeds the dilation); the others take both filters' taps, but for a
// dilation that the block's own levels already saturate (all 255) or an
// erosion they already bring to 0 (all 0).
template <typename Vec>
[[gnu::always_inline]] inline void PairBlock(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch,
                                             const DiscTaps& Taps, int32_t x, uint8_t* Out) {
    constexpr int32_t kGroup = sizeof(Vec);
    Vec own[4];
    for (int g = 0; g < 4; ++g) own[g] = Load(Dilating + Taps.Across + x + kGroup * g);
    const bool opaque = AllAt(own, 255), clear = AllAt(own, 0);
    int32_t from = 0, to = 0, lo = 0, hi = 0;
    if ((!opaque && !BlockReach<MaxLevel>(Dilating, Pitch, Taps, x, from, to)) ||
        (!clear && !BlockReach<MinLevel>(Eroding, Pitch, Taps, x, lo, hi))) {
        for (int g = 0; g < 4; ++g) Store(Out + x + kGroup * g, Splat<Vec>(0));
        return;
    }
    Vec dilated[4], eroded[4];
    for (int g = 0; g < 4; ++g) {
        dilated[g] = Splat<Vec>(opaque ? 255 : 0);
        eroded[g] = Splat<Vec>(clear ? 0 : 255);
    }
    if (!opaque) BlockTaps<MaxLevel>(Dilating + x, Taps, from, to, dilated);
    if (!clear) BlockTaps<MinLevel>(Eroding + x, Taps, lo, hi, eroded);
    for (int g = 0; g < 4; ++g) Store(Out + x + kGroup * g, SubtractLanes(dilated[g], eroded[g]));
}
