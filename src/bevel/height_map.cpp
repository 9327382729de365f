#include "bevel/height_map.h"
#include "bevel/split_blur.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

#include "alloc.h"
#include "arithmetic.h"
#include "bevel/chamfer_distance.h"
#include "mask/blur.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {

namespace {

// Height of one distance (HeightScale gives the arithmetic); the groups
// compute the same in lanes.
inline uint8_t ScaleOne(uint16_t D, const HeightScale& Scale) {
    const uint32_t n = 8u * std::min(D, Scale.Cap) + Scale.Half;
    uint32_t q = Divide16(Scale.Div, static_cast<uint16_t>(n));
    if (q * Scale.Size == n) q -= q & Scale.EvenOne;
    return static_cast<uint8_t>(std::min(q, 255u));
}

#if TESSARY_HAVE_SSE2
// Eight heights; returns the lanes' min(D, Cap). Distances stay below 32768,
// so signed minimums serve. Groups wholly outside the shape or wholly at the
// limit skip the division: their heights are 0 and 255 either way.
inline __m128i ScaleGroupSse2(const uint16_t* D, uint8_t* Out, const HeightScale& Scale) {
    const __m128i cap = _mm_set1_epi16(static_cast<int16_t>(Scale.Cap));
    const __m128i d = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(D)), cap);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(d, _mm_setzero_si128())) == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_setzero_si128());
        return d;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(d, cap)) == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_set1_epi8(-1));
        return d;
    }
    const __m128i n = _mm_add_epi16(_mm_slli_epi16(d, 3), _mm_set1_epi16(static_cast<int16_t>(Scale.Half)));
    const __m128i t = _mm_mulhi_epu16(n, _mm_set1_epi16(static_cast<int16_t>(Scale.Div.Multiplier)));
    const __m128i s1 = _mm_cvtsi32_si128(static_cast<int>(Scale.Div.Shift1));
    const __m128i s2 = _mm_cvtsi32_si128(static_cast<int>(Scale.Div.Shift2));
    __m128i q = _mm_srl_epi16(_mm_add_epi16(t, _mm_srl_epi16(_mm_sub_epi16(n, t), s1)), s2);
    const __m128i exact = _mm_cmpeq_epi16(_mm_mullo_epi16(q, _mm_set1_epi16(static_cast<int16_t>(Scale.Size))), n);
    q = _mm_sub_epi16(q, _mm_and_si128(exact, _mm_and_si128(q, _mm_set1_epi16(static_cast<int16_t>(Scale.EvenOne)))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(q, q));
    return d;
}
#endif  // TESSARY_HAVE_SSE2


// Sixteen heights h -> floor((255 h + Half) / Top) through the divider.
void StretchGroupScalar(uint8_t* H, const Divider16& Div, uint16_t Half) {
    for (int i = 0; i < kMaskGroup; ++i) H[i] = static_cast<uint8_t>(Divide16(Div, static_cast<uint16_t>(255 * H[i] + Half)));
}

#if TESSARY_HAVE_SSE2
void StretchGroupSse2(uint8_t* H, const Divider16& Div, uint16_t Half) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(static_cast<int16_t>(Div.Multiplier));
    const __m128i s1 = _mm_cvtsi32_si128(static_cast<int>(Div.Shift1));
    const __m128i s2 = _mm_cvtsi32_si128(static_cast<int>(Div.Shift2));
    const __m128i half = _mm_set1_epi16(static_cast<int16_t>(Half)), k255 = _mm_set1_epi16(255);
    auto divide = [&](__m128i h) {
        const __m128i n = _mm_add_epi16(_mm_mullo_epi16(h, k255), half);
        const __m128i t = _mm_mulhi_epu16(n, mul);
        return _mm_srl_epi16(_mm_add_epi16(t, _mm_srl_epi16(_mm_sub_epi16(n, t), s1)), s2);
    };
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(H));
    const __m128i q = _mm_packus_epi16(divide(_mm_unpacklo_epi8(v, zero)), divide(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(H), q);
}
#endif  // TESSARY_HAVE_SSE2

// Copies Bytes bytes of a first-pass row to its slot with non-temporal stores where
// the processor can (the second pass reads it back long after).
inline void StoreAside(uint8_t* To, const uint16_t* From, std::size_t Bytes) {
    const uint8_t* from = reinterpret_cast<const uint8_t*>(From);
#if TESSARY_HAVE_SSE2
    std::size_t head = (16 - reinterpret_cast<std::uintptr_t>(To) % 16) % 16;
    if (head > Bytes) head = Bytes;
    std::memcpy(To, from, head);
    std::size_t i = head;
    for (; i + 16 <= Bytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(To + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    std::memcpy(To + i, from + i, Bytes - i);
#else
    std::memcpy(To, from, Bytes);
#endif
}

// A first-pass row limited to Cap (at most 255), a byte a value.
void NarrowRow([[maybe_unused]] GroupForm Form, uint8_t* To, const uint16_t* From, std::size_t Count, uint16_t Cap) {
    std::size_t i = 0;
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) {
        const __m128i cap = _mm_set1_epi16(static_cast<int16_t>(Cap));
        const bool aligned = reinterpret_cast<std::uintptr_t>(To) % 16 == 0;
        for (; i + 16 <= Count; i += 16) {
            const __m128i a = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(From + i)), cap);
            const __m128i b = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(From + i + 8)), cap);
            if (aligned)  // non-temporal: the second pass reads it back long after
                _mm_stream_si128(reinterpret_cast<__m128i*>(To + i), _mm_packus_epi16(a, b));
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(To + i), _mm_packus_epi16(a, b));
        }
    }
#endif
    for (; i < Count; ++i) To[i] = static_cast<uint8_t>(std::min(From[i], Cap));
}

// The bytes of NarrowRow back in 16-bit values.
void WidenRow([[maybe_unused]] GroupForm Form, uint16_t* To, const uint8_t* From, std::size_t Count) {
    std::size_t i = 0;
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= Count; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(To + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(To + i + 8), _mm_unpackhi_epi8(v, zero));
        }
    }
#endif
    for (; i < Count; ++i) To[i] = From[i];
}

// Raises the heights so that Top becomes 255.
void StretchPlane([[maybe_unused]] GroupForm Form, uint8_t* H, std::size_t Count, uint8_t Top) {
    const Divider16 div = MakeDivider16(Top);
    const uint16_t half = static_cast<uint16_t>(Top / 2);
    const std::size_t grouped = GroupedEnd(Count, kMaskGroup);
    std::size_t i = 0;
    for (; i < grouped; i += kMaskGroup) {
#if TESSARY_HAVE_SSE2
        if (Form != GroupForm::Scalar)
            StretchGroupSse2(H + i, div, half);
        else
#endif
            StretchGroupScalar(H + i, div, half);
    }
    for (; i < Count; ++i) H[i] = static_cast<uint8_t>((255u * H[i] + half) / Top);
}

// Rows of the framed plane a band of the split distance passes reaches
// beyond its own rows, each way. Only min(D, 32 x Size) reaches the heights,
// and every step costs at least 32 per row it moves, so a pixel's limited
// distance depends on the mask within Size rows of it: a band run on its
// rows and this many more each way, the image framed there by background,
// gives its own rows the limited distances of the whole image (the false
// background lies farther than the limit).
inline std::size_t BandReach(int32_t Size, std::size_t Height) {
    return std::min(Height, static_cast<std::size_t>(Size) + 2);
}

}  // namespace

// Scratch of one slot of the split distance passes: three padded rows, one
// row of 16-bit values, and the first-pass rows of a band's reach above it.
int64_t BevelScratch::BandScratchBytes(int32_t Width, int32_t Height, int32_t Size) {
    const int64_t w = Width;
    const int64_t reach = static_cast<int64_t>(BandReach(std::clamp(Size, 1, 250), static_cast<std::size_t>(Height)));
    return 2 * (3 * (w + 4) + w) + reach * 2 * w;
}

namespace {

// Both distance passes for the image rows Y0 .. Y1 - 1 (see BandReach): the
// first pass from the bottom of the band's reach up to its top, keeping the
// rows the second pass needs (the band's own rows in their work slots, the
// rows above it in Scratch), then the second pass from the top of the reach,
// writing the heights of the band's own rows. Returns the largest
// min(distance, Cap) among them.
uint16_t DistanceBand(GroupForm Form, const uint8_t* Alpha, std::size_t w, std::size_t h, const HeightScale& Scale,
                      uint8_t* HeightPlane, const DistanceRows& Work, std::size_t Y0, std::size_t Y1, uint8_t* Scratch,
                      std::size_t Reach) {
    const std::size_t padded = w + 4, stride = w + 2;
    uint16_t* base16 = reinterpret_cast<uint16_t*>(Scratch);
    uint16_t* rows[3] = {base16, base16 + padded, base16 + 2 * padded};
    uint16_t* first = base16 + 3 * padded;
    uint8_t* above = Scratch + 2 * (3 * padded + w);
    const uint16_t cap = Scale.Cap;
    const bool narrow = cap <= 255;
    const std::size_t rowBytes = narrow ? w : 2 * w;
    const std::size_t top = Y0 > Reach ? Y0 - Reach : 0, bottom = std::min(h, Y1 + Reach);
    const auto kept = [&](std::size_t y) {
        if (y < Y0) return above + (y - top) * rowBytes;
        return y - 1 < Work.Split ? Work.First + (y - 1) * Work.FirstStride
                                  : Work.Second + (y - 1 - Work.Split) * Work.SecondStride;
    };
    std::fill(rows[0], rows[0] + 3 * padded, uint16_t{0});
    for (std::size_t y = bottom; y-- > top;) {
        uint16_t* out = rows[y % 3];
        chamfer::BackwardRow(Form, Alpha + y * w, rows[(y + 1) % 3], rows[(y + 2) % 3], nullptr, out, w, cap);
        if (y >= Y1) continue;  // below the band: only on the way up
        if (y == 0)
            std::memcpy(first, out + 2, 2 * w);
        else if (narrow)
            NarrowRow(Form, kept(y), out + 2, w, cap);
        else
            StoreAside(kept(y), out + 2, 2 * w);
    }
#if TESSARY_HAVE_SSE2
    _mm_sfence();
#endif
    std::fill(rows[0], rows[0] + 3 * padded, uint16_t{0});
    uint16_t farthest = 0;
    for (std::size_t y = top; y < Y1; ++y) {
        const uint16_t* base = first;
        if (y > 0 && narrow)
            WidenRow(Form, first, kept(y), w);
        else if (y > 0)
            base = reinterpret_cast<const uint16_t*>(kept(y));
        uint16_t* out = rows[y % 3];
        if (y < Y0) {  // above the band: distances only
            chamfer::ForwardRow(Form, nullptr, rows[(y + 2) % 3], rows[(y + 1) % 3], base, out, w, cap);
            continue;
        }
        uint8_t* row = HeightPlane + (y + 1) * stride;
        chamfer::RowHeights heights{&Scale, row + 1};
        chamfer::ForwardRow(Form, nullptr, rows[(y + 2) % 3], rows[(y + 1) % 3], base, out, w, cap, &heights);
        row[0] = 0;
        const std::size_t done = heights.Done;
        farthest = std::max({farthest, heights.Farthest, ScaleDistances(Form, out + 2 + done, row + 1 + done, w - done, Scale)});
        row[w + 1] = 0;
    }
    return farthest;
}

// The height map split over Par: the distance passes by bands of rows (see
// BandReach), each with its slot's scratch, then the heights' blur by the
// blur's bands (stretched first where no height reaches 255) and by strips
// of columns.
void SplitHeightMap(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                    const HeightScale& Scale, uint8_t* HeightPlane, const DistanceRows& Work, BevelScratch& Blocks,
                    const Parallel& Par) {
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height), stride = w + 2;
    const std::size_t reach = BandReach(Size, h);
    std::memset(HeightPlane, 0, stride);
    std::memset(HeightPlane + (h + 1) * stride, 0, stride);
    std::atomic<uint16_t> farthestOfAll{0};
    Par.ForRanges(Height, 1, [&](int64_t First, int64_t End, int32_t Slot) {
        const uint16_t f = DistanceBand(Form, Alpha, w, h, Scale, HeightPlane, Work, static_cast<std::size_t>(First),
                                        static_cast<std::size_t>(End), Blocks.SlotChamfer[Slot], reach);
        uint16_t seen = farthestOfAll.load();
        while (f > seen && !farthestOfAll.compare_exchange_weak(seen, f)) {
        }
    });
    const uint8_t top = ScaleOne(farthestOfAll.load(), Scale);
    const bool stretch = top != 0 && top != 255;
    // The blur's bands, each stretched then through its row pass, on any
    // thread; then the columns in strips, down and up. (The one-thread pass
    // blurs bands early only once some height reaches 255, when no band is
    // stretched: the same bytes.)
    const BlurBands bands(Form, Width + 2, Height + 2, static_cast<ptrdiff_t>(stride), 1);
    Par.ForRanges(Height + 2, BlurBands::kSplitBlurGrain, [&](int64_t First, int64_t End, int32_t Slot) {
        for (int32_t y = static_cast<int32_t>(First); y < End; y = bands.BandEnd(y)) {
            if (stretch) {
                const std::size_t y0 = static_cast<std::size_t>(y), y1 = static_cast<std::size_t>(bands.BandEnd(y));
                StretchPlane(Form, HeightPlane + y0 * stride, (y1 - y0) * stride, top);
            }
            bands.RowPass(HeightPlane, y, Blocks.SlotRows(Slot));
        }
    });
    int16_t* state = Blocks.BlurState.get();
    Par.ForRanges(Width + 2, kSplitColumnGrain, [&](int64_t First, int64_t End, int32_t) {
        const int32_t c0 = static_cast<int32_t>(First), c1 = static_cast<int32_t>(End);
        bands.Down(HeightPlane, state, c0, c1);
        for (int32_t y = Height + 1; y >= 0; --y) {
            uint8_t* row = HeightPlane + static_cast<std::size_t>(y) * stride;
            BlurColumns(Form, row + c0, row + c0, state + c0, c1 - c0, bands.Weight);
        }
    });
}

}  // namespace

uint16_t ScaleDistances(GroupForm Form, const uint16_t* D, uint8_t* Out, std::size_t Count,
                        const HeightScale& Scale) {
    const std::size_t grouped = GroupedEnd(Count, kWordGroup);
    std::size_t i = 0;
    uint16_t farthest = 0;
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) {  // the SSE2 groups serve the AVX2 form too
        __m128i peak = _mm_setzero_si128();
        for (; i < grouped; i += kWordGroup) peak = _mm_max_epi16(peak, ScaleGroupSse2(D + i, Out + i, Scale));
        peak = _mm_max_epi16(peak, _mm_srli_si128(peak, 8));
        peak = _mm_max_epi16(peak, _mm_srli_si128(peak, 4));
        peak = _mm_max_epi16(peak, _mm_srli_si128(peak, 2));
        farthest = std::max(farthest, static_cast<uint16_t>(_mm_extract_epi16(peak, 0)));
    }
#endif
    for (; i < Count; ++i) {
        Out[i] = ScaleOne(D[i], Scale);
        farthest = std::max(farthest, std::min(D[i], Scale.Cap));
    }
    return farthest;
}

Divider16 MakeDivider16(uint32_t d) {
    d &= 0xFFFFu;
    if (d == 0) return {0, 0, 0};
    if (d == 1) return {1, 0, 0};
    if (d == 2) return {1, 1, 0};
    uint32_t l = 0;
    while ((1u << l) < d) ++l;  // 2^(l-1) < d <= 2^l
    const uint64_t m = (uint64_t{65536} * ((uint64_t{1} << l) - d)) / d + 1;
    return {static_cast<uint16_t>(m), 1, l - 1};
}

DistanceRows DistanceRowsIn(uint8_t* A, uint8_t* B, int32_t Width, int32_t Height) {
    const std::size_t w = static_cast<std::size_t>(Width);
    return {A, 2 * w, static_cast<std::size_t>(Height) / 2, B, 2 * w};
}

VX_Status BevelScratch::Allocate(int32_t Width, int32_t Height, const Parallel& Par, int32_t Size) {
    // The framed plane must be describable in 32-bit sizes.
    if (Width > INT32_MAX - 2 || Height > INT32_MAX - 2) return VX_STATUS_OUT_OF_MEMORY;
    Split = SplitsRows(Par, Width, Height);
    // Three padded rows (the two finished rows a pixel reads and the row
    // being made) and one row of the first pass.
    Chamfer = AllocScratch<uint16_t>(3 * (static_cast<int64_t>(Width) + 4) + Width);
    BlurRows = Split ? nullptr : AllocScratch<int16_t>(BlurPlaneRowScratch(Width + 2));
    BlurState = AllocScratch<int16_t>(2 * StateSpan(Width));
    bool rows = static_cast<bool>(BlurRows);
    if (Split) {
        const bool blurRows = SlotBlurRows.Allocate(Par.Threads(), 2 * BlurPlaneRowScratch(Width + 2));
        const bool bandRows = SlotChamfer.Allocate(Par.Threads(), BandScratchBytes(Width, Height, Size));
        rows = blurRows && bandRows;
    }
    if (Chamfer && rows && BlurState) return VX_STATUS_OK;
    Chamfer.reset();
    BlurRows.reset();
    BlurState.reset();
    SlotBlurRows.Release();
    SlotChamfer.Release();
    return VX_STATUS_OUT_OF_MEMORY;
}

void BuildBevelHeightMapWith(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                             uint8_t* HeightPlane, const DistanceRows& Work, BevelScratch& Blocks,
                             const Parallel& Par) {
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height);
    const std::size_t padded = w + 4, stride = w + 2;
    uint16_t* rows[3] = {Blocks.Chamfer.get(), Blocks.Chamfer.get() + padded, Blocks.Chamfer.get() + 2 * padded};
    uint16_t* first = Blocks.Chamfer.get() + 3 * padded;
    const GroupForm rowForm = Form;

    // The first pass runs from the bottom up, so that the second, top down,
    // finishes the heights in the order the blur takes its bands. Its rows
    // 1 .. Height - 1 wait in the work rows (row y in slot y - 1); row 0 is
    // still at hand when the second pass starts.
    auto slot = [&](std::size_t y) {
        return y < Work.Split ? Work.First + y * Work.FirstStride : Work.Second + (y - Work.Split) * Work.SecondStride;
    };
    // The image is framed by background: rows and columns outside it hold
    // distance 0, which is what the padding supplies.
    // Only min(distance, 32 x Size) reaches the heights, so the passes may
    // give that limit wherever the distance lies beyond it, and the stored
    // rows may hold their values limited to it: the steps only add, so values
    // that agree once limited give second-pass values that agree once
    // limited. Up to Size 7 the limit fits a byte, and the rows are kept a
    // byte a value.
    const HeightScale scale(Size);
    const uint16_t cap = scale.Cap;
    const bool narrow = cap <= 255;
    if (Blocks.Split) {
        SplitHeightMap(Form, Alpha, Width, Height, Size, scale, HeightPlane, Work, Blocks, Par);
        return;
    }
    std::fill(rows[0], rows[0] + 3 * padded, uint16_t{0});
    for (std::size_t y = h; y-- > 0;) {
        uint16_t* out = rows[y % 3];
        chamfer::BackwardRow(rowForm, Alpha + y * w, rows[(y + 1) % 3], rows[(y + 2) % 3], nullptr, out, w, cap);
        if (y == 0)
            std::memcpy(first, out + 2, 2 * w);
        else if (narrow)
            NarrowRow(Form, slot(y - 1), out + 2, w, cap);
        else
            StoreAside(slot(y - 1), out + 2, 2 * w);
    }

#if TESSARY_HAVE_SSE2
    _mm_sfence();
#endif

    // The height plane's blur takes each band of rows as soon as the second
    // pass has finished it, once some distance has reached 32 x Size: the
    // heights then reach 255 and need no stretch. Otherwise the bands are
    // stretched as needed and blurred one after the other at the end.
    PlaneBlur blur(Form, HeightPlane, Width + 2, Height + 2, static_cast<ptrdiff_t>(stride), 1,
                   Blocks.BlurRows.get(), Blocks.BlurState.get());
    std::fill(rows[0], rows[0] + 3 * padded, uint16_t{0});
    std::memset(HeightPlane, 0, stride);
    int32_t band = 0;  // the first framed row not yet blurred
    uint16_t farthest = 0;  // the largest min(distance, 32 x Size) so far
    const std::size_t rowBytes = narrow ? w : 2 * w;
    for (std::size_t y = 0; y < h; ++y) {
        // Row 0 waits in its own row, which then takes each narrow row widened.
        const uint16_t* base = first;
        if (y > 0 && narrow)
            WidenRow(Form, first, slot(y - 1), w);
        else if (y > 0)
            base = reinterpret_cast<const uint16_t*>(slot(y - 1));
#if TESSARY_HAVE_SSE2
        // The stored rows lie apart in memory: prefetch the next one.
        if (y + 1 < h) PrefetchRow(slot(y), static_cast<int32_t>(rowBytes));
#endif
        uint16_t* out = rows[y % 3];
        uint8_t* row = HeightPlane + (y + 1) * stride;
        chamfer::RowHeights heights{&scale, row + 1};
        // The first-pass values say which pixels are shape (theirs are not 0).
        chamfer::ForwardRow(rowForm, nullptr, rows[(y + 2) % 3], rows[(y + 1) % 3], base, out, w, cap, &heights);
        row[0] = 0;
        const std::size_t done = heights.Done;
        farthest = std::max({farthest, heights.Farthest, ScaleDistances(rowForm, out + 2 + done, row + 1 + done, w - done, scale)});
        row[w + 1] = 0;
        if (farthest >= cap)  // framed rows 0 .. y + 1 are done
            for (; blur.BandEnd(band) <= static_cast<int32_t>(y) + 2; band = blur.BandEnd(band)) blur.RowsAndDown(band);
    }
    std::memset(HeightPlane + (h + 1) * stride, 0, stride);
    const uint8_t top = ScaleOne(farthest, scale);
    const bool stretch = top != 0 && top != 255;
    for (; band < Height + 2; band = blur.BandEnd(band)) {
        if (stretch) {
            const std::size_t y0 = static_cast<std::size_t>(band), y1 = static_cast<std::size_t>(blur.BandEnd(band));
            StretchPlane(Form, HeightPlane + y0 * stride, (y1 - y0) * stride, top);
        }
        blur.RowsAndDown(band);
    }
    for (int32_t y = Height + 1; y >= 0; --y) blur.Up(y);
}

VX_Status BuildBevelHeightMapIn(GroupForm Form, const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                                uint8_t* HeightPlane) {
    if (VX_Status s = CheckPointers(Alpha, HeightPlane)) return s;
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    const int64_t count = static_cast<int64_t>(Width) * Height;
    Scratch<uint8_t> workA = AllocScratch<uint8_t>(count);
    Scratch<uint8_t> workB = AllocScratch<uint8_t>(count);
    BevelScratch blocks;
    const VX_Status s = blocks.Allocate(Width, Height);
    if (!workA || !workB || s != VX_STATUS_OK) return VX_STATUS_OUT_OF_MEMORY;
    BuildBevelHeightMapWith(Form, Alpha, Width, Height, std::clamp(Size, 1, 250), HeightPlane,
                            DistanceRowsIn(workA.get(), workB.get(), Width, Height), blocks);
    return VX_STATUS_OK;
}

VX_Status BuildBevelHeightMap(const uint8_t* Alpha, int32_t Width, int32_t Height, int32_t Size,
                              uint8_t* HeightPlane) {
    return BuildBevelHeightMapIn(RunGroupForm(), Alpha, Width, Height, Size, HeightPlane);
}

}  // namespace tessary
