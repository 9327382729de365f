// The recursive blur's AVX2 kernels, run only where RunGroupForm chose the
// AVX2 form: the column step (the kernel source on 32 byte columns at a
// time) and the row step on two 16-row groups side by side (one group in
// each 128-bit half). Stretches of 16 columns where every
// line's levels are one level its state has settled on (the floored move is
// 0, as for states and levels all 0) keep their states and give that level:
// they are written without stepping.
#include "mask/blur.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

// From here on everything is compiled for AVX2 and lives in the AVX2 form's
// namespace; every header is included above.
TESSARY_AVX2_REGION_BEGIN
#include "vec_avx2.h"

namespace tessary::avx2 {
namespace {

// BlurStep8 on sixteen 16-bit lanes.
TESSARY_AVX2 inline __m256i BlurStep16Avx2(__m256i State, __m256i Level, __m256i Weight) {
    const __m256i d = _mm256_sub_epi16(_mm256_slli_epi16(Level, 7), State);
    return _mm256_add_epi16(State, _mm256_mulhi_epi16(d, Weight));
}

// Two 16 x 16 byte transposes at once, one in each 128-bit half: the
// interleaves work within halves, so the rounds of the SSE2 transpose apply.
TESSARY_AVX2 inline void Transpose16x16Pair(__m256i v[16]) {
    for (int round = 0; round < 4; ++round) {
        __m256i n[16];
        for (int i = 0; i < 8; ++i) {
            n[2 * i] = _mm256_unpacklo_epi8(v[i], v[i + 8]);
            n[2 * i + 1] = _mm256_unpackhi_epi8(v[i], v[i + 8]);
        }
        for (int i = 0; i < 16; ++i) v[i] = n[i];
    }
}

TESSARY_AVX2 inline __m256i LoadPair(const uint8_t* Low, const uint8_t* High) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(High)), 1);
}

TESSARY_AVX2 inline void StorePair(uint8_t* Low, uint8_t* High, __m256i V) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Low), _mm256_castsi256_si128(V));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(High), _mm256_extracti128_si256(V, 1));
}

}  // namespace

namespace {

// The 32 samples of column X of the pair's rows, the first group's in the low half.
TESSARY_AVX2 inline __m256i GatherColumnPair(const uint8_t* Src, ptrdiff_t Stride, ptrdiff_t X) {
    alignas(32) uint8_t column[32];
    for (int r = 0; r < 32; ++r) column[r] = Src[r * Stride + X];
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(column));
}

// The 32 forward results of a column as bytes (they are levels): the pack
// works within halves, so the low half holds rows 0-7 then 8-15 of the first
// group, the high half the same of the second.
TESSARY_AVX2 inline __m256i LevelBytes(__m256i Lo, __m256i Hi) {
    return _mm256_packus_epi16(_mm256_srai_epi16(Lo, 7), _mm256_srai_epi16(Hi, 7));
}

// A forward step of both groups on one column of levels; its results go to F.
TESSARY_AVX2 inline void ForwardPair(__m256i& Lo, __m256i& Hi, __m256i Levels, __m256i Weight, uint8_t* F) {
    const __m256i zero = _mm256_setzero_si256();
    Lo = BlurStep16Avx2(Lo, _mm256_unpacklo_epi8(Levels, zero), Weight);
    Hi = BlurStep16Avx2(Hi, _mm256_unpackhi_epi8(Levels, zero), Weight);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(F), LevelBytes(Lo, Hi));
}

TESSARY_AVX2 inline __m256i LoadBytes(const uint8_t* F) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F));
}

// A backward step over the forward results F: the column's levels, rows 0-15
// of the first group in the low half, of the second in the high half.
TESSARY_AVX2 inline __m256i BackwardPairOn(__m256i& Lo, __m256i& Hi, __m256i F, __m256i Weight) {
    const __m256i zero = _mm256_setzero_si256();
    Lo = BlurStep16Avx2(Lo, _mm256_unpacklo_epi8(F, zero), Weight);
    Hi = BlurStep16Avx2(Hi, _mm256_unpackhi_epi8(F, zero), Weight);
    return LevelBytes(Lo, Hi);
}

TESSARY_AVX2 inline __m256i BackwardPair(__m256i& Lo, __m256i& Hi, const uint8_t* F, __m256i Weight) {
    return BackwardPairOn(Lo, Hi, LoadBytes(F), Weight);
}

// What the forward walk found in a stretch of 16 columns, for the backward walk.
constexpr uint8_t kMoving = 0, kStillZero = 1, kStillLevel = 2;

// Whether a step towards the levels LevelLo, LevelHi (16-bit) leaves both
// states as they are: the floored move is 0 in every lane.
TESSARY_AVX2 inline bool SettledOn(__m256i Lo, __m256i Hi, __m256i LevelLo, __m256i LevelHi, __m256i Weight) {
    const __m256i moveLo = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(LevelLo, 7), Lo), Weight);
    const __m256i moveHi = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(LevelHi, 7), Hi), Weight);
    const __m256i moves = _mm256_or_si256(moveLo, moveHi);
    return _mm256_testz_si256(moves, moves);
}

// Whether the 16 columns of levels V (transposed) are the same column and
// the states have settled on it, so that none of the 16 steps moves them.
TESSARY_AVX2 inline bool Settled(__m256i Lo, __m256i Hi, const __m256i V[16], __m256i Weight) {
    __m256i same = _mm256_set1_epi8(-1);
    for (int i = 1; i < 16; ++i) same = _mm256_and_si256(same, _mm256_cmpeq_epi8(V[i], V[0]));
    if (_mm256_movemask_epi8(same) != -1) return false;
    const __m256i zero = _mm256_setzero_si256();
    return SettledOn(Lo, Hi, _mm256_unpacklo_epi8(V[0], zero), _mm256_unpackhi_epi8(V[0], zero), Weight);
}

}  // namespace

// Rows R0 .. R1 - 1 of a tile, Bytes (a multiple of 16) of each.
TESSARY_AVX2 inline void CopyTileRows(const uint8_t* From, ptrdiff_t FromPitch, uint8_t* To, ptrdiff_t ToPitch,
                                      int R0, int R1, int32_t Bytes) {
    for (int r = R0; r < R1; ++r) {
        const uint8_t* from = From + r * FromPitch;
        uint8_t* to = To + r * ToPitch;
        int32_t b = 0;
        for (; b + 32 <= Bytes; b += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + b),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + b)));
        if (b < Bytes)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + b), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + b)));
    }
}

// Lane layout: the low state register holds rows 0-7 of the first group and
// rows 0-7 of the second, the high one rows 8-15 of each; Scratch keeps the
// 32 forward levels of each column as bytes, in LevelBytes' order. The 32
// rows are read and written through tiles of up to 64 columns, a whole cache
// line of each row at a time: rows a power of two apart share cache sets, and
// 32 of them would evict one another between 16-column blocks. There are two
// tiles: while the blocks of one are stepped, the next one's rows are read
// (forward) or the last one's written (backward), a few rows before each
// block, so that the rows' way from the caches overlaps the steps.
TESSARY_AVX2 void BlurRowGroupPairAvx2(const uint8_t* Src, uint8_t* Dest, int32_t Width, ptrdiff_t Stride,
                                       int16_t* Scratch, int32_t Weight) {
    const __m256i a = _mm256_set1_epi16(static_cast<int16_t>(Weight));
    const int32_t full = Width / 16 * 16;
    uint8_t* forward = reinterpret_cast<uint8_t*>(Scratch);  // 32 levels a column
    uint8_t* tiles[2] = {forward + static_cast<ptrdiff_t>(Width) * 32,
                         forward + static_cast<ptrdiff_t>(Width) * 32 + kBlurPairTileBytes};
    uint8_t* still = tiles[1] + kBlurPairTileBytes;  // per 16 columns: what the forward walk found
    constexpr int kTileColumns = kBlurPairTileBytes / 32;
    auto tileWidth = [&](ptrdiff_t T) { return static_cast<int32_t>(full - T < kTileColumns ? full - T : kTileColumns); };
    // The rows of a tile taken along with block K of Blocks.
    auto share = [](int32_t K, int32_t Blocks, int* R0, int* R1) {
        *R0 = static_cast<int>(32 * K / Blocks);
        *R1 = static_cast<int>(32 * (K + 1) / Blocks);
    };

    const __m256i first = GatherColumnPair(Src, Stride, 0);
    __m256i lo = _mm256_slli_epi16(_mm256_unpacklo_epi8(first, _mm256_setzero_si256()), 7);
    __m256i hi = _mm256_slli_epi16(_mm256_unpackhi_epi8(first, _mm256_setzero_si256()), 7);
    if (full > 0) CopyTileRows(Src, Stride, tiles[0], kTileColumns, 0, 32, tileWidth(0));
    for (ptrdiff_t t = 0, k = 0; t < full; t += kTileColumns, ++k) {
        const int32_t n = tileWidth(t);
        uint8_t* tile = tiles[k & 1];
        uint8_t* next = tiles[(k + 1) & 1];
        const ptrdiff_t tn = t + kTileColumns;
        const int32_t nn = tn < full ? tileWidth(tn) : 0;
        // The hardware prefetcher does not run ahead on 32 rows at once: prefetch the tile after next
        // (here and, for the written rows, on the way back).
        if (t + 2 * kTileColumns < full)
            for (int r = 0; r < 32; ++r)
                _mm_prefetch(reinterpret_cast<const char*>(Src + r * Stride + t + 2 * kTileColumns), _MM_HINT_T1);
        for (int32_t b = 0; b < n; b += 16) {
            if (nn > 0) {
                int r0, r1;
                share(b / 16, n / 16, &r0, &r1);
                CopyTileRows(Src + tn, Stride, next, kTileColumns, r0, r1, nn);
            }
            __m256i v[16];
            __m256i any = _mm256_or_si256(lo, hi);
            for (int r = 0; r < 16; ++r) {
                v[r] = LoadPair(tile + r * kTileColumns + b, tile + (16 + r) * kTileColumns + b);
                any = _mm256_or_si256(any, v[r]);
            }
            uint8_t* f = forward + (t + b) * 32;
            if (_mm256_testz_si256(any, any)) {
                // States and levels all 0: every step keeps 0 (the stretch's
                // forward levels are not kept).
                still[(t + b) / 16] = kStillZero;
                continue;
            }
            Transpose16x16Pair(v);
            if (Settled(lo, hi, v, a)) {
                // Every line keeps one level its state has settled on: the
                // stretch keeps that column once.
                still[(t + b) / 16] = kStillLevel;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(f), LevelBytes(lo, hi));
                continue;
            }
            still[(t + b) / 16] = kMoving;
            for (int i = 0; i < 16; ++i) ForwardPair(lo, hi, v[i], a, f + 32 * i);
        }
    }
    for (ptrdiff_t x = full; x < Width; ++x) ForwardPair(lo, hi, GatherColumnPair(Src, Stride, x), a, forward + x * 32);
    if (full > 0 && full == Width && still[(full - 16) / 16] != kMoving) {
        // The last column's forward levels, where the backward walk restarts.
        const uint8_t* kept = forward + (full - 16) * 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(forward + (Width - 1) * 32),
                            still[(full - 16) / 16] == kStillZero ? _mm256_setzero_si256() : LoadBytes(kept));
    }

    // Backward, restarting from the last forward result.
    const __m256i last = LoadBytes(forward + (Width - 1) * 32);
    lo = _mm256_slli_epi16(_mm256_unpacklo_epi8(last, _mm256_setzero_si256()), 7);
    hi = _mm256_slli_epi16(_mm256_unpackhi_epi8(last, _mm256_setzero_si256()), 7);
    alignas(32) uint8_t column[32];
    for (ptrdiff_t x = Width - 1; x >= full; --x) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(column), BackwardPair(lo, hi, forward + x * 32, a));
        for (int r = 0; r < 32; ++r) Dest[r * Stride + x] = column[r];
    }
    ptrdiff_t done = -1;  // the tile stepped last, still to be written, and where it is
    int32_t doneWidth = 0;
    const uint8_t* doneTile = nullptr;
    for (ptrdiff_t t = (full - 1) / kTileColumns * kTileColumns, k = 0; full > 0 && t >= 0; t -= kTileColumns, ++k) {
        const int32_t n = tileWidth(t);
        uint8_t* tile = tiles[k & 1];
        if (t >= 2 * kTileColumns)
            for (int r = 0; r < 32; ++r)
                _mm_prefetch(reinterpret_cast<const char*>(Dest + r * Stride + t - 2 * kTileColumns), _MM_HINT_T1);
        if (Src == Dest && _mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi))) {
            // In place, a tile of zero levels that the zero states cross keeps its bytes.
            bool zero = true;
            for (int32_t b = 0; b < n; b += 16) zero = zero && still[(t + b) / 16] == kStillZero;
            if (zero) {
                if (done >= 0) CopyTileRows(doneTile, kTileColumns, Dest + done, Stride, 0, 32, doneWidth);
                done = -1;
                continue;
            }
        }
        for (int32_t b = n - 16; b >= 0; b -= 16) {
            if (done >= 0) {
                int r0, r1;
                share((n - 16 - b) / 16, n / 16, &r0, &r1);
                CopyTileRows(doneTile, kTileColumns, Dest + done, Stride, r0, r1, doneWidth);
            }
            const __m256i any = _mm256_or_si256(lo, hi);
            const uint8_t kind = still[(t + b) / 16];
            if (kind == kStillZero && _mm256_testz_si256(any, any)) {
                for (int r = 0; r < 16; ++r)
                    StorePair(tile + r * kTileColumns + b, tile + (16 + r) * kTileColumns + b, any);
                continue;
            }
            __m256i v[16];
            const uint8_t* f = forward + (t + b) * 32;
            if (kind == kMoving) {
                for (int i = 15; i >= 0; --i) v[i] = BackwardPair(lo, hi, f + 32 * i, a);
            } else {
                // One column of forward levels for the whole stretch.
                const __m256i kept = kind == kStillZero ? _mm256_setzero_si256() : LoadBytes(f);
                if (kind == kStillLevel && SettledOn(lo, hi, _mm256_unpacklo_epi8(kept, _mm256_setzero_si256()),
                                                     _mm256_unpackhi_epi8(kept, _mm256_setzero_si256()), a)) {
                    // The states have settled on them: every step keeps them.
                    const __m256i level = LevelBytes(lo, hi);
                    for (int i = 0; i < 16; ++i) v[i] = level;
                } else {
                    for (int i = 15; i >= 0; --i) v[i] = BackwardPairOn(lo, hi, kept, a);
                }
            }
            Transpose16x16Pair(v);
            for (int r = 0; r < 16; ++r) StorePair(tile + r * kTileColumns + b, tile + (16 + r) * kTileColumns + b, v[r]);
        }
        done = t;
        doneWidth = n;
        doneTile = tile;
    }
    if (done >= 0) CopyTileRows(doneTile, kTileColumns, Dest + done, Stride, 0, 32, doneWidth);
}

#include "mask/blur_kernels.h"

// A last 16 columns go to the SSE2 step.
const BlurKernels kBlurKernels = {StepColumnGroups, &sse2::kBlurKernels};

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2
