// The disc filter's grouped kernels, written once over a target's vector type
// (Bytes and its operations, see frame/vec_sse2.h): each target's file
// includes this inside its own namespace, after that target's vector header
// and every other header (mask/disc_filter.h among them), so each target
// compiles its own copy with internal linkage. No include guard and no
// includes: it is a kernel source, not a header.
//
// A group is Bytes::kLanes columns (16, or 32 in the wide form); a block is
// four groups. Counts are whole groups; the files of the wider targets give
// what is left of a row (a last 16 columns) to the SSE2 kernels, so the
// groups and their tails are the same in every form.

namespace {

constexpr int32_t kGroupBytes = Bytes::kLanes, kBlockBytes = 4 * kGroupBytes;
// Taps (output) or window rows (step) taken between two looks at saturation.
constexpr int32_t kSaturationCheckSpan = 8;
// Shorter windows are stepped without looking for settled columns: the looks
// would cost about as much as the rows.
constexpr int32_t kSettleFromRadius = 2;

// The extreme of the lanes, as the policy's Pick is of two bytes.
template <typename Op>
[[gnu::always_inline]] inline Bytes PickLanes(const Bytes& A, const Bytes& B) {
    if constexpr (Op::kMaximum)
        return Max(A, B);
    else
        return Min(A, B);
}

// Every byte of the N groups equal to Level.
template <int N>
[[gnu::always_inline]] inline bool AllAt(const Bytes (&V)[N], uint8_t Level) {
    const Bytes level = Splat(Level);
    Bytes same = Equal(V[0], level);
    for (int g = 1; g < N; ++g) same = And(same, Equal(V[g], level));
    return AllSet(same);
}

// The first and last parts of Width columns of Row from From (From a whole
// number of 16-column groups) that hold a level other than neutral: false
// when there is none, else Lo the start of the first part and Hi the end of
// the last. The parts are groups and, where a last 16 columns are left, a
// narrow one, so no read passes the 16 columns that hold the last column.
template <typename Op>
[[gnu::always_inline]] inline bool LevelsIn(const uint8_t* Row, int32_t From, int32_t Width, int32_t& Lo,
                                            int32_t& Hi) {
    const int32_t groups = (Width - 16 + kGroupBytes - 1) / kGroupBytes, tail = From + kGroupBytes * groups;
    const bool narrow = tail < From + Width;
    const auto narrowHolds = [&] { return narrow && !AllAt16(Row + tail, Op::kNeutral); };
    const Bytes neutral = Splat(Op::kNeutral);
    const auto neutralAt = [&](int32_t x) { return AllSet(Equal(Load(Row + x), neutral)); };
    int32_t lo = From;
    while (lo < tail && neutralAt(lo)) lo += kGroupBytes;
    if (lo < tail) {
        Lo = lo;
    } else if (narrowHolds()) {
        Lo = tail;
        Hi = tail + 16;
        return true;
    } else {
        return false;
    }
    if (narrowHolds()) {
        Hi = tail + 16;
    } else {
        int32_t hi = tail - kGroupBytes;
        while (neutralAt(hi)) hi -= kGroupBytes;
        Hi = hi + kGroupBytes;
    }
    return true;
}

// The taps that can move the block at x: false when none can (the block is
// neutral), else the tap columns From .. To whose block-wide columns meet a
// level other than neutral in the last window row.
template <typename Op>
[[gnu::always_inline]] inline bool BlockReach(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, int32_t x,
                                              int32_t& From, int32_t& To) {
    const int32_t last = 2 * Taps.Across;
    const uint8_t* row = Window + Taps.Down * Pitch + x;
    if (Taps.Across < kNarrowFromAcross) {
        // Few taps: one test of the whole reach.
        const int32_t reach = kBlockBytes + last, groups = (reach - 16 + kGroupBytes - 1) / kGroupBytes;
        Bytes any[1] = {Splat(Op::kNeutral)};
        for (int32_t c = 0; c < kGroupBytes * groups; c += kGroupBytes) any[0] = PickLanes<Op>(any[0], Load(row + c));
        if (kGroupBytes * groups < reach) any[0] = PickLanes<Op>(any[0], LoadLow(any[0], row + kGroupBytes * groups));
        From = 0;
        To = last;
        return !AllAt(any, Op::kNeutral);
    }
    int32_t lo = 0, hi = 0;
    if (!LevelsIn<Op>(row, 0, kBlockBytes + last, lo, hi)) return false;
    From = lo > kBlockBytes - 1 ? lo - (kBlockBytes - 1) : 0;
    To = hi - 1 < last ? hi - 1 : last;
    return true;
}

// The taps From .. To of the block at Base into Out: the leading ones, then
// the runs in column order, each limited to the taps whose block-wide
// columns meet a level other than neutral in the run's deepest row, until
// the four groups are saturated.
template <typename Op>
[[gnu::always_inline]] inline void BlockTaps(const uint8_t* Base, const DiscTaps& Taps, int32_t From, int32_t To,
                                             Bytes (&Out)[4]) {
    // Taken in a local copy, which no load can alias, so it stays in registers.
    Bytes acc[4] = {Out[0], Out[1], Out[2], Out[3]};
    const auto take = [&](const uint8_t* q) {
        for (int g = 0; g < 4; ++g) acc[g] = PickLanes<Op>(acc[g], Load(q + kGroupBytes * g));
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
            if (!LevelsIn<Op>(Base + Taps.SpanRows[s], start, k1 + kBlockBytes - start, l, h)) continue;
            a = l - (kBlockBytes - 1) > k0 ? l - (kBlockBytes - 1) : k0;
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

// Every tap of the group at x.
template <typename Op>
[[gnu::always_inline]] inline Bytes GroupTaps(const uint8_t* Window, const DiscTaps& Taps, int32_t x) {
    Bytes acc = Splat(Op::kNeutral);
    for (int32_t k = 0; k <= 2 * Taps.Across; ++k) acc = PickLanes<Op>(acc, Load(Window + Taps.Offsets[k] + x));
    return acc;
}

// The pair's block at x into Out: dilated minus eroded, from the dilation's
// window Dilating and the erosion's Eroding. A block whose dilation is all 0
// or whose erosion is all 255 is 0 (the erosion never exceeds the
// dilation); the others take both filters' taps, but for a dilation that the
// block's own levels already saturate (all 255) or an erosion they already
// bring to 0 (all 0).
[[gnu::always_inline]] inline void PairBlock(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch,
                                             const DiscTaps& Taps, int32_t x, uint8_t* Out) {
    Bytes own[4];
    for (int g = 0; g < 4; ++g) own[g] = Load(Dilating + Taps.Across + x + kGroupBytes * g);
    const bool opaque = AllAt(own, 255), clear = AllAt(own, 0);
    int32_t from = 0, to = 0, lo = 0, hi = 0;
    if ((!opaque && !BlockReach<MaxLevel>(Dilating, Pitch, Taps, x, from, to)) ||
        (!clear && !BlockReach<MinLevel>(Eroding, Pitch, Taps, x, lo, hi))) {
        for (int g = 0; g < 4; ++g) Store(Out + x + kGroupBytes * g, Splat(0));
        return;
    }
    Bytes dilated[4], eroded[4];
    for (int g = 0; g < 4; ++g) {
        dilated[g] = Splat(opaque ? 255 : 0);
        eroded[g] = Splat(clear ? 0 : 255);
    }
    if (!opaque) BlockTaps<MaxLevel>(Dilating + x, Taps, from, to, dilated);
    if (!clear) BlockTaps<MinLevel>(Eroding + x, Taps, lo, hi, eroded);
    for (int g = 0; g < 4; ++g) Store(Out + x + kGroupBytes * g, SubtractSaturated(dilated[g], eroded[g]));
}

// N groups side by side. A neutral last old row means the padded rows 0 ..
// Radius - 1 below the current one are neutral too, so only the last row can
// change. (Looking for the first row that can change row by row mispredicts
// too often on sparse masks to pay for itself.) Going down, each old row is
// kept in a register until the row under it has used it; once an old row is
// saturated every row under it already is and stays so. Rows go in spans:
// where the old rows at both ends of a span's reach (the row above it and its
// last row) are equal, every padded row the span's inner rows would take is
// inside that last row's reach, so they keep their levels and only the last
// row takes the one new padded row under it.
// Settle false takes every row.
// Clear (Track only) counts the window's first rows known to be neutral in
// every column of the groups (0 knows nothing). Each new row j lies within
// the reach of old row j + 1, so the new window's first Clear - 1 rows are
// neutral and keep their levels: the rows are taken from there on, and
// Clear is then found again from the first row so known, looking down while
// the rows are neutral.
template <typename Op, int N, bool Settle, bool Track>
void StepGroups(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, ptrdiff_t* Clear) {
    Bytes old[N], upper[N];
    for (int g = 0; g < N; ++g) old[g] = LoadAligned(Window + Radius * Pitch + kGroupBytes * g);
    int32_t first = 1;
    bool fromTop = true, look = true;
    if (Settle && AllAt(old, Op::kNeutral)) {
        first = Radius;
        fromTop = look = false;
    } else if (Track && *Clear >= 2) {
        first = static_cast<int32_t>(*Clear) - 1;
        fromTop = false;
    }
    for (int g = 0; g < N; ++g) {
        if (fromTop) {
            old[g] = LoadAligned(Window + kGroupBytes * g);
            upper[g] = LoadAligned(Below + kGroupBytes * g);
            StoreAligned(Window + kGroupBytes * g, upper[g]);
        } else {
            old[g] = upper[g] = Splat(Op::kNeutral);
        }
    }
    for (int32_t j = first; j <= Radius;) {
        if (Settle && AllAt(old, Op::kSaturated)) break;
        const int32_t end = Radius - j >= kSaturationCheckSpan ? j + kSaturationCheckSpan : Radius + 1;
        if (Settle && end - j > 1) {
            uint8_t* w = Window + (end - 1) * Pitch;
            Bytes last[N];
            for (int g = 0; g < N; ++g) last[g] = LoadAligned(w + kGroupBytes * g);
            Bytes same = Equal(last[0], old[0]);
            for (int g = 1; g < N; ++g) same = And(same, Equal(last[g], old[g]));
            if (AllSet(same)) {
                const uint8_t* b = Below + (end - 1) * Pitch;
                for (int g = 0; g < N; ++g) {
                    upper[g] = LoadAligned(b + kGroupBytes * g);
                    StoreAligned(w + kGroupBytes * g, PickLanes<Op>(last[g], upper[g]));
                }
                j = end;
                continue;
            }
        }
        for (; j < end; ++j) {
            uint8_t* w = Window + j * Pitch;
            const uint8_t* b = Below + j * Pitch;
            for (int g = 0; g < N; ++g) {
                const Bytes next = LoadAligned(w + kGroupBytes * g), lower = LoadAligned(b + kGroupBytes * g);
                StoreAligned(w + kGroupBytes * g, PickLanes<Op>(PickLanes<Op>(old[g], upper[g]), lower));
                old[g] = next;
                upper[g] = lower;
            }
        }
    }
    if constexpr (!Track) return;
    int32_t clear = fromTop ? 0 : first;
    for (; look && clear <= Radius; ++clear) {
        Bytes row[N];
        for (int g = 0; g < N; ++g) row[g] = LoadAligned(Window + clear * Pitch + kGroupBytes * g);
        if (!AllAt(row, Op::kNeutral)) break;
    }
    *Clear = clear;
}

// Pairs of groups, then one; Clear holds an entry for each 16 columns, and
// a run of groups stepped together keeps its count in the entry of its first
// 16 columns. Returns the columns stepped (a whole number of groups).
template <typename Op, bool Settle, bool Track>
int32_t StepColumns(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count,
                    ptrdiff_t* Clear) {
    int32_t c = 0;
    for (; c + 2 * kGroupBytes <= Count; c += 2 * kGroupBytes)
        StepGroups<Op, 2, Settle, Track>(Window + c, Below + c, Pitch, Radius, Track ? Clear + c / 16 : nullptr);
    for (; c + kGroupBytes <= Count; c += kGroupBytes)
        StepGroups<Op, 1, Settle, Track>(Window + c, Below + c, Pitch, Radius, Track ? Clear + c / 16 : nullptr);
    return c;
}

// The window moved down one row over the groups of Count columns (see
// DiscWindowStepSse2); returns the columns stepped.
template <typename Op>
int32_t WindowStep(uint8_t* Window, const uint8_t* Below, ptrdiff_t Pitch, int32_t Radius, int32_t Count,
                   ptrdiff_t* Clear) {
    if (Radius < kSettleFromRadius) return StepColumns<Op, false, false>(Window, Below, Pitch, Radius, Count, Clear);
    if (Radius < kClearFromRadius) return StepColumns<Op, true, false>(Window, Below, Pitch, Radius, Count, Clear);
    return StepColumns<Op, true, true>(Window, Below, Pitch, Radius, Count, Clear);
}

// An output row over the groups of Count columns (see DiscOutputSse2): blocks
// whose last window row is neutral over every column their taps reach are
// neutral (no row holds a more extreme level than the last); the others take
// the taps that can move them; then groups with every tap. Returns the
// columns written.
template <typename Op>
int32_t OutputRow(const uint8_t* Window, ptrdiff_t Pitch, const DiscTaps& Taps, uint8_t* Out, int32_t Count) {
    const Bytes neutral = Splat(Op::kNeutral);
    int32_t x = 0;
    for (; x + kBlockBytes <= Count; x += kBlockBytes) {
        Bytes acc[4] = {neutral, neutral, neutral, neutral};
        int32_t from = 0, to = 0;
        if (BlockReach<Op>(Window, Pitch, Taps, x, from, to)) BlockTaps<Op>(Window + x, Taps, from, to, acc);
        for (int g = 0; g < 4; ++g) Store(Out + x + kGroupBytes * g, acc[g]);
    }
    for (; x + kGroupBytes <= Count; x += kGroupBytes) Store(Out + x, GroupTaps<Op>(Window, Taps, x));
    return x;
}

// The pair's output row (see DiscPairOutputSse2): blocks, then groups with
// every tap. Returns the columns written.
int32_t PairOutputRow(const uint8_t* Dilating, const uint8_t* Eroding, ptrdiff_t Pitch, const DiscTaps& Taps,
                      uint8_t* Out, int32_t Count) {
    int32_t x = 0;
    for (; x + kBlockBytes <= Count; x += kBlockBytes) PairBlock(Dilating, Eroding, Pitch, Taps, x, Out);
    for (; x + kGroupBytes <= Count; x += kGroupBytes)
        Store(Out + x, SubtractSaturated(GroupTaps<MaxLevel>(Dilating, Taps, x), GroupTaps<MinLevel>(Eroding, Taps, x)));
    return x;
}

}  // namespace
