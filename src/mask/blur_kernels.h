// The blur's column step, written once over a target's vector type (Bytes,
// Words and their operations, see frame/vec_sse2.h): each target's file
// includes this inside its own namespace after that target's vector header
// and mask/blur.h. A kernel source, not a header: no guard, no includes.

namespace {

// BlurStep on the lanes: mulhi is exactly the floored product.
[[gnu::always_inline]] inline Words BlurStepLanes(const Words& State, const Words& Level, const Words& Weight) {
    const Words d = ShiftLeft<7>(Level) - State;
    return State + MulHighSigned(d, Weight);
}

// Whether the step looks for stretches whose states and levels are all 0
// (they stay 0): the wide form gains by it (BM_BlurColumnsForm/form:2), the
// 16-byte ones lose where the blur reaches far and the states seldom settle
// (BM_ExpBlur/1024/100 on SSE2: 0.48 ms without the look, 0.53 ms with it).
constexpr bool kSkipSettledColumns = Bytes::kLanes >= 32;

// One step of the byte columns of whole groups of Count (see BlurColumns):
// State[j] steps with In[j], Out[j] gets its level; in place, a settled
// stretch is not written. Returns the columns stepped.
inline int32_t StepColumnGroups(const uint8_t* In, uint8_t* Out, int16_t* State, int32_t Count, int32_t Weight) {
    const Words a = SplatWords(static_cast<int16_t>(Weight));
    int32_t j = 0;
    for (; j + Bytes::kLanes <= Count; j += Bytes::kLanes) {
        const Words s0 = LoadWords(State + j), s1 = LoadWords(State + j + Words::kLanes);
        if constexpr (kSkipSettledColumns) {
            const Bytes levels = Load(In + j);
            if (AllZero(levels, s0, s1)) {
                if (In != Out) Store(Out + j, levels);
                continue;
            }
        }
        Words levelsLo, levelsHi;
        LoadWidened(In + j, levelsLo, levelsHi);
        const Words lo = BlurStepLanes(s0, levelsLo, a), hi = BlurStepLanes(s1, levelsHi, a);
        StoreWords(State + j, lo);
        StoreWords(State + j + Words::kLanes, hi);
        Store(Out + j, NarrowSaturated(ShiftRightArithmetic<7>(lo), ShiftRightArithmetic<7>(hi)));
    }
    return j;
}

}  // namespace
