#include "bevel/shade_bevel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bevel/height_map.h"
#include "bevel/split_blur.h"
#include "mask/blur.h"
#include "arithmetic.h"
#include "fmath.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary {

namespace {

// Degrees to radians: the single-precision 1/180, then the decimal 3.1415926
// in double precision, rounded back to single.
inline float Radians(float Degrees) {
    return static_cast<float>(static_cast<double>(Degrees * 0.0055555557f) * 3.1415926);
}

// Gradients of the relief at one pixel: left column minus right column, upper
// row minus lower row.
struct Slope {
    int32_t gx, gy;
};

inline Slope SlopeAt(const uint8_t* Top, std::size_t Stride) {
    const uint8_t* t = Top;
    const uint8_t* m = Top + Stride;
    const uint8_t* b = Top + 2 * Stride;
    return {(t[0] + m[0] + b[0]) - (t[2] + m[2] + b[2]), (t[0] + t[1] + t[2]) - (b[0] + b[1] + b[2])};
}

inline bool IsFlat(uint8_t c) { return c == 0 || c == 255; }

// Light on the normal (gx, gy, 1), before its length is divided out.
inline float Dot(float gx, float gy, const BevelLight& L) { return (gy * L.Ly + gx * L.Lx) + L.Lz; }
inline float Length2(float gx, float gy) { return (gy * gy + gx * gx) + 1.0f; }

// A pixel of the row's tail: exact root, truncated levels, flat samples dark.
inline void ShadePixel(const uint8_t* Top, std::size_t Stride, const BevelLight& L, uint8_t* Highlight,
                       uint8_t* Shadow) {
    *Highlight = 0;
    *Shadow = 0;
    if (IsFlat(Top[Stride + 1])) return;
    const Slope g = SlopeAt(Top, Stride);
    const float gx = static_cast<float>(g.gx), gy = static_cast<float>(g.gy);
    const float s = Dot(gx, gy, L) / std::sqrt(Length2(gx, gy));
    if (s > 0.0f)
        *Highlight = static_cast<uint8_t>(ClampLevel(TruncateToInt(s * 255.0f)));
    else
        *Shadow = static_cast<uint8_t>(ClampLevel(TruncateToInt(s * -255.0f)));
}

// True when all eight pixels from Top's column on sit outside the shape or on
// the full height.
template <GroupForm Form>
inline bool GroupIsFlat(const uint8_t* Top, std::size_t Stride) {
#if TESSARY_HAVE_SSE2
    if constexpr (Form == GroupForm::Sse2) {
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Top + Stride + 1));
        const __m128i flat =
            _mm_or_si128(_mm_cmpeq_epi8(c, _mm_setzero_si128()), _mm_cmpeq_epi8(c, _mm_set1_epi8(-1)));
        return (_mm_movemask_epi8(flat) & 0xFF) == 0xFF;
    }
#endif
    for (int i = 0; i < kWordGroup; ++i)
        if (!IsFlat(Top[Stride + 1 + i])) return false;
    return true;
}

// Fade of one byte by the height under it: p x (255 - h) / 255, floored.
inline uint8_t FadeOne(uint8_t p, uint8_t h) {
    return static_cast<uint8_t>(Div255(p * (255 - h)));
}

// One row of a plane faded by the heights under it: the groups of 16, then
// the rest one by one.
void FadeRow(GroupForm Form, uint8_t* Plane, const uint8_t* Heights, std::size_t Width) {
    const std::size_t grouped = GroupedEnd(Width, kMaskGroup);
    std::size_t x = 0;
    for (const ShadeKernels* k = &ShadeKernelsFor(Form); k && x < grouped; k = k->Rest)
        x += k->Fade(Plane + x, Heights + x, grouped - x);
    for (; x < Width; ++x) Plane[x] = FadeOne(Plane[x], Heights[x]);
}

}  // namespace

int32_t ClampBevelDegrees(float Degrees) {
    if (Degrees < 0.0f) return 0;
    if (Degrees > 90.0f) return 90;
    return TruncateToInt(Degrees);
}

BevelLight MakeBevelLight(float Angle, float Altitude) {
    const float a = Radians(Angle);
    const float e = Radians(static_cast<float>(ClampBevelDegrees(Altitude)));
    const float cE = CosF(e);
    return {CosF(a) * cE, -(SinF(a) * cE), cE};
}

void ShadeGroupScalar(const uint8_t* Top, std::size_t Stride, const BevelLight& L, uint8_t* Highlight,
                      uint8_t* Shadow) {
    for (int i = 0; i < kWordGroup; ++i) {
        const Slope g = SlopeAt(Top + i, Stride);
        const float gx = static_cast<float>(g.gx), gy = static_cast<float>(g.gy);
        const float r = ReciprocalSqrtEstimate(Length2(gx, gy));
        const int32_t v = std::clamp(RoundToInt((r * Dot(gx, gy, L)) * 255.0f), -32768, 32767);
        Highlight[i] = static_cast<uint8_t>(v > 0 ? std::min(v, 255) : 0);
        Shadow[i] = static_cast<uint8_t>(v > 0 ? 0 : std::min(-v, 255));
    }
}

namespace {

// Levels of a pixel whose neighbourhood is level (no slope), the same for
// every such pixel of one call.
struct FlatLevels {
    uint8_t Highlight, Shadow;
};

#if TESSARY_HAVE_SSE2
// With Flat given, a group whose eight slopes are all zero takes those levels
// without the floating-point steps; the bytes are the same.
template <bool UseFlat>
void ShadeLanesSse2(const uint8_t* Top, std::size_t Stride, const BevelLight& L, const FlatLevels* Flat,
                    uint8_t* Highlight, uint8_t* Shadow) {
    const __m128i zero = _mm_setzero_si128();
    auto row = [&](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    const uint8_t* m = Top + Stride;
    const uint8_t* b = Top + 2 * Stride;
    const __m128i t0 = row(Top), t1 = row(Top + 1), t2 = row(Top + 2);
    const __m128i b0 = row(b), b1 = row(b + 1), b2 = row(b + 2);
    const __m128i left = _mm_add_epi16(_mm_add_epi16(t0, row(m)), b0);
    const __m128i right = _mm_add_epi16(_mm_add_epi16(t2, row(m + 2)), b2);
    const __m128i gx16 = _mm_sub_epi16(left, right);
    const __m128i gy16 = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(t0, t1), t2), _mm_add_epi16(_mm_add_epi16(b0, b1), b2));
    if constexpr (UseFlat) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(gx16, gy16), zero)) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(Highlight), _mm_set1_epi8(static_cast<char>(Flat->Highlight)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(Shadow), _mm_set1_epi8(static_cast<char>(Flat->Shadow)));
            return;
        }
    }
    const __m128 lx = _mm_set1_ps(L.Lx), ly = _mm_set1_ps(L.Ly), lz = _mm_set1_ps(L.Lz);
    const __m128 one = _mm_set1_ps(1.0f), k255 = _mm_set1_ps(255.0f);
    auto level = [&](__m128i gx32, __m128i gy32) {
        const __m128 gx = _mm_cvtepi32_ps(gx32), gy = _mm_cvtepi32_ps(gy32);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gy, ly), _mm_mul_ps(gx, lx)), lz);
        const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gy, gy), _mm_mul_ps(gx, gx)), one);
        return _mm_cvtps_epi32(_mm_mul_ps(_mm_mul_ps(_mm_rsqrt_ps(len2), dot), k255));
    };
    // Sign-extend the 16-bit gradients to 32 bits.
    auto lo32 = [](__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); };
    auto hi32 = [](__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); };
    const __m128i v = _mm_packs_epi32(level(lo32(gx16), lo32(gy16)), level(hi32(gx16), hi32(gy16)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Highlight), _mm_packus_epi16(v, v));
    const __m128i neg = _mm_subs_epi16(zero, v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Shadow), _mm_packus_epi16(neg, neg));
}
#endif  // TESSARY_HAVE_SSE2

#if TESSARY_HAVE_SSE2
// Two groups whose three height rows (18 samples each from Top) hold one
// level: no slope anywhere, so both take the flat levels, or nothing when the
// level is 0 or 255. False, with nothing written, otherwise.
inline bool LevelSpan16(const uint8_t* Top, std::size_t Stride, const FlatLevels& Flat, uint8_t* Highlight,
                        uint8_t* Shadow) {
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i level = _mm_set1_epi8(static_cast<char>(Top[0]));
    __m128i same = _mm_set1_epi8(-1);
    for (int r = 0; r < 3; ++r) {
        const uint8_t* row = Top + r * Stride;
        same = _mm_and_si128(same, _mm_and_si128(_mm_cmpeq_epi8(load(row), level), _mm_cmpeq_epi8(load(row + 2), level)));
    }
    if (_mm_movemask_epi8(same) != 0xFFFF) return false;
    const bool flat = IsFlat(Top[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Highlight), _mm_set1_epi8(static_cast<char>(flat ? 0 : Flat.Highlight)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Shadow), _mm_set1_epi8(static_cast<char>(flat ? 0 : Flat.Shadow)));
    return true;
}
#endif  // TESSARY_HAVE_SSE2

// How many rows ahead the lighting prefetches the planes' rows and the heights.
constexpr std::size_t kLightAhead = 2;

// Rows Y0 .. Y1 - 1 of the Height rows. Wide: the grouped form's rows 32
// pixels at a time in the AVX2 form first.
template <GroupForm Form>
void ShadeRows(const uint8_t* Heights, uint8_t* Highlight, uint8_t* Shadow, std::size_t PlaneStride,
               std::size_t Width, std::size_t Height, std::size_t Y0, std::size_t Y1, const BevelLight& L,
               [[maybe_unused]] bool Wide) {
    // The levels of a level neighbourhood, from the group arithmetic itself.
    [[maybe_unused]] FlatLevels flat = {0, 0};
#if TESSARY_HAVE_SSE2
    if constexpr (Form == GroupForm::Sse2) {
        const uint8_t level[3 * 10] = {};
        uint8_t flatHi[8], flatSh[8];
        ShadeLanesSse2<false>(level, 10, L, nullptr, flatHi, flatSh);
        flat = {flatHi[0], flatSh[0]};
    }
#endif
    const std::size_t stride = Width + 2;
    const std::size_t grouped = GroupedEnd(Width, kWordGroup);
    for (std::size_t y = Y0; y < Y1; ++y) {
        const uint8_t* top = Heights + y * stride;
        uint8_t* hi = Highlight + y * PlaneStride;
        uint8_t* sh = Shadow + y * PlaneStride;
        std::size_t x = 0;
        // The rows written and read a few rows on, prefetched along the row
        // (the planes' rows are written whole, the heights come in a row at a time).
        [[maybe_unused]] RowsAhead ahead = {};
        const bool asks = Form != GroupForm::Scalar && y + kLightAhead < Height;
        if (asks) ahead = {sh + kLightAhead * PlaneStride, hi + kLightAhead * PlaneStride, top + (2 + kLightAhead) * stride};
#if TESSARY_HAVE_AVX2
        if constexpr (Form == GroupForm::Sse2) {
            if (Wide) {
                x = grouped / 32 * 32;
                avx2::ShadeSpansAvx2(top, stride, L, flat.Highlight, flat.Shadow, hi, sh, x, asks ? &ahead : nullptr);
            }
        }
#endif
        [[maybe_unused]] std::size_t asked = x;  // the next column to prefetch
        for (; x < grouped; x += kWordGroup) {
#if TESSARY_HAVE_SSE2
            if constexpr (Form == GroupForm::Sse2) {
                if (asks && x >= asked) {
                    _mm_prefetch(reinterpret_cast<const char*>(ahead.Shadow + asked), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(ahead.Highlight + asked), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(ahead.Heights + asked), _MM_HINT_T0);
                    asked += 64;
                }
                if (x + 2 * kWordGroup <= grouped && LevelSpan16(top + x, stride, flat, hi + x, sh + x)) {
                    x += kWordGroup;  // two groups done
                    continue;
                }
            }
#endif
            if (GroupIsFlat<Form>(top + x, stride)) {
                std::memset(hi + x, 0, 8);
                std::memset(sh + x, 0, 8);
#if TESSARY_HAVE_SSE2
            } else if constexpr (Form == GroupForm::Sse2) {
                ShadeLanesSse2<true>(top + x, stride, L, &flat, hi + x, sh + x);
#endif
            } else {
                ShadeGroupScalar(top + x, stride, L, hi + x, sh + x);
            }
        }
        for (; x < Width; ++x) ShadePixel(top + x, stride, L, hi + x, sh + x);
    }
}

// The upward steps of both blurs in one row, each row faded as soon as it
// is final, columns From .. To - 1: the kernels' groups (steps and fade
// together) up to GroupEnd, then the rest. Asks: prefetch the rows a few
// above along the row (the hardware does not foresee a walk up the rows,
// and a whole row prefetched at once waits for the earlier ones).
void UpAndFadeRow(GroupForm Form, uint8_t* Sh, uint8_t* Hi, int16_t* ShadowStates, int16_t* HighlightStates,
                  const uint8_t* Heights, std::size_t From, std::size_t GroupEnd, std::size_t To, int32_t Weight,
                  ptrdiff_t PlaneStride, std::size_t HeightStride, bool Asks) {
    std::size_t done = From;
    for (const ShadeKernels* k = &ShadeKernelsFor(Form); k && done < GroupEnd; k = k->Rest) {
        RowsAhead ahead = {};
        if (Asks)
            ahead = {Sh + done - kUpAhead * PlaneStride, Hi + done - kUpAhead * PlaneStride,
                     Heights + done - kUpAhead * HeightStride};
        done += k->UpAndFade(Sh + done, ShadowStates + done, Hi + done, HighlightStates + done, Heights + done,
                             GroupEnd - done, Weight, Asks ? &ahead : nullptr);
    }
    const int32_t rest = static_cast<int32_t>(To - done);
    BlurColumns(Form, Sh + done, Sh + done, ShadowStates + done, rest, Weight);
    BlurColumns(Form, Hi + done, Hi + done, HighlightStates + done, rest, Weight);
    FadeRow(Form, Sh + done, Heights + done, To - done);
    FadeRow(Form, Hi + done, Heights + done, To - done);
}

// The shading split over Par: the lighting and both blurs' row passes by
// bands of rows (the blurs' own bands, each on one thread with its own row
// block), then per strip of columns both blurs down, and up with the fade,
// as ShadeBevelWith steps them row by row.
void ShadeSplit(GroupForm Form, uint8_t* HighlightPlane, uint8_t* ShadowPlane, std::size_t PlaneStride,
                const uint8_t* HeightPlane, int32_t Width, int32_t Height, int32_t Size, int32_t Soften,
                const BevelLight& Light, const BevelScratch& Blocks, const Parallel& Par) {
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height);
    const ptrdiff_t stride = static_cast<ptrdiff_t>(PlaneStride);
    const BlurBands bands(Form, Width, Height, stride, std::min(Size, 1) + Soften);
    Par.ForRanges(Height, BlurBands::kSplitBlurGrain, [&](int64_t First, int64_t End, int32_t Slot) {
        for (int32_t y = static_cast<int32_t>(First); y < End; y = bands.BandEnd(y)) {
            const std::size_t y0 = static_cast<std::size_t>(y), y1 = static_cast<std::size_t>(bands.BandEnd(y));
            if (Form != GroupForm::Scalar)
                ShadeRows<GroupForm::Sse2>(HeightPlane, HighlightPlane, ShadowPlane, PlaneStride, w, h, y0, y1, Light,
                                           Form == GroupForm::Avx2);
            else
                ShadeRows<GroupForm::Scalar>(HeightPlane, HighlightPlane, ShadowPlane, PlaneStride, w, h, y0, y1, Light,
                                             false);
            bands.RowPass(ShadowPlane, y, Blocks.SlotRows(Slot));
            bands.RowPass(HighlightPlane, y, Blocks.SlotRows(Slot));
        }
    });
    int16_t* const shadowStates = Blocks.BlurState.get();
    int16_t* const highlightStates = shadowStates + BevelScratch::StateSpan(Width);
    const std::size_t grouped = GroupedEnd(w, kMaskGroup);
    Par.ForRanges(Width, kSplitColumnGrain, [&](int64_t First, int64_t End, int32_t) {
        const std::size_t c0 = static_cast<std::size_t>(First), c1 = static_cast<std::size_t>(End);
        bands.Down(ShadowPlane, shadowStates, static_cast<int32_t>(c0), static_cast<int32_t>(c1));
        bands.Down(HighlightPlane, highlightStates, static_cast<int32_t>(c0), static_cast<int32_t>(c1));
        const std::size_t groupedEnd = std::max(c0, std::min(c1, grouped));
        for (int32_t y = Height - 1; y >= 0; --y) {
            const std::size_t row = static_cast<std::size_t>(y);
            UpAndFadeRow(Form, ShadowPlane + row * PlaneStride, HighlightPlane + row * PlaneStride, shadowStates,
                         highlightStates, HeightPlane + (row + 1) * (w + 2) + 1, c0, groupedEnd, c1, bands.Weight, stride,
                         w + 2, y >= kUpAhead);
        }
    });
}

}  // namespace

#if TESSARY_HAVE_SSE2
void ShadeGroupSse2(const uint8_t* Top, std::size_t Stride, const BevelLight& L, uint8_t* Highlight,
                    uint8_t* Shadow) {
    ShadeLanesSse2<false>(Top, Stride, L, nullptr, Highlight, Shadow);
}

#endif  // TESSARY_HAVE_SSE2

void ShadeBevelWith(GroupForm Form, const uint8_t* Alpha, uint8_t* HighlightPlane, uint8_t* ShadowPlane,
                    std::size_t PlaneStride, uint8_t* HeightPlane, int32_t Width, int32_t Height, int32_t Size,
                    int32_t Soften, float Angle, float Altitude, const DistanceRows& Work, BevelScratch& Blocks,
                    const Parallel& Par) {
    const int32_t soften = ClampBevelDegrees(static_cast<float>(Soften));
    const int32_t size = std::clamp(Size, 1, 250);
    const BevelLight light = MakeBevelLight(Angle, Altitude);
    BuildBevelHeightMapWith(Form, Alpha, Width, Height, size, HeightPlane, Work, Blocks, Par);
    if (Blocks.Split) {
        ShadeSplit(Form, HighlightPlane, ShadowPlane, PlaneStride, HeightPlane, Width, Height, size, soften, light,
                   Blocks, Par);
        return;
    }

    // Bands of rows from the top: lit, then through the row pass of both
    // blurs (shadow first) and down their columns while they are at hand.
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height);
    const int32_t radius = std::min(size, 1) + soften;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(PlaneStride);
    const GroupForm blurForm = Form;
    int16_t* states = Blocks.BlurState.get();
    PlaneBlur shadow(blurForm, ShadowPlane, Width, Height, stride, radius, Blocks.BlurRows.get(), states);
    PlaneBlur highlight(blurForm, HighlightPlane, Width, Height, stride, radius, Blocks.BlurRows.get(),
                        states + BevelScratch::StateSpan(Width));
    for (int32_t y = 0; y < Height; y = shadow.BandEnd(y)) {
        const std::size_t y0 = static_cast<std::size_t>(y), y1 = static_cast<std::size_t>(shadow.BandEnd(y));
        if (Form != GroupForm::Scalar)  // the SSE2 rows, with the AVX2 spans first in that form
            ShadeRows<GroupForm::Sse2>(HeightPlane, HighlightPlane, ShadowPlane, PlaneStride, w, h, y0, y1, light,
                                       Form == GroupForm::Avx2);
        else
            ShadeRows<GroupForm::Scalar>(HeightPlane, HighlightPlane, ShadowPlane, PlaneStride, w, h, y0, y1, light,
                                         false);
        shadow.RowsAndDown(y);
        highlight.RowsAndDown(y);
    }
    // Upward, each row of both planes faded as soon as it is final; the steps
    // and the fade of both rows go together.
    const std::size_t grouped = GroupedEnd(w, kMaskGroup);
    for (int32_t y = Height - 1; y >= 0; --y) {
        const std::size_t row = static_cast<std::size_t>(y);
        UpAndFadeRow(Form, ShadowPlane + row * PlaneStride, HighlightPlane + row * PlaneStride, shadow.States(),
                     highlight.States(), HeightPlane + (row + 1) * (w + 2) + 1, 0, grouped, w, shadow.StepWeight(),
                     stride, w + 2, y >= kUpAhead);
    }
}

VX_Status ShadeBevelIn(GroupForm Form, const uint8_t* Alpha, uint8_t* HighlightPlane, uint8_t* ShadowPlane,
                       uint8_t* HeightPlane, int32_t Width, int32_t Height, int32_t Size, int32_t Soften, float Angle,
                       float Altitude) {
    if (VX_Status s = CheckPointers(Alpha, HighlightPlane, ShadowPlane, HeightPlane)) return s;
    if (VX_Status s = CheckSizes(Width, Height)) return s;
    BevelScratch blocks;
    if (VX_Status s = blocks.Allocate(Width, Height)) return s;
    // The highlight and shadow planes hold the height map's first-pass
    // distances until it is done; the lighting then writes every byte of them.
    ShadeBevelWith(Form, Alpha, HighlightPlane, ShadowPlane, static_cast<std::size_t>(Width), HeightPlane, Width,
                   Height, Size, Soften, Angle, Altitude, DistanceRowsIn(HighlightPlane, ShadowPlane, Width, Height),
                   blocks);
    return VX_STATUS_OK;
}

VX_Status ShadeBevel(const uint8_t* Alpha, uint8_t* HighlightPlane, uint8_t* ShadowPlane, uint8_t* HeightPlane,
                     int32_t Width, int32_t Height, int32_t Size, int32_t Soften, float Angle, float Altitude) {
    return ShadeBevelIn(RunGroupForm(), Alpha, HighlightPlane, ShadowPlane, HeightPlane, Width, Height, Size, Soften,
                        Angle, Altitude);
}

}  // namespace tessary
