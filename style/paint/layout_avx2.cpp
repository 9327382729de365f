// The layout's plain rows in AVX2, eight pixels at a time: the lane steps
// of layout_lanes.h over 256-bit registers, compiled for AVX2 and run only
// where the processor has it (the build's other code stays on SSE2).
#include "layout.h"

#include <cstring>

#include "ramp.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(TESSARY_NO_AVX2) && !defined(TESSARY_SCALAR_GROUPS)
// With 1 the eight-lane code below is compiled. With 0 only LayoutRowsAvx2 at the end remains, and
// it always answers false.
#define TESSARY_PAINT_AVX2 1
#else
#define TESSARY_PAINT_AVX2 0
#endif

#if TESSARY_PAINT_AVX2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

#include "layout_lanes.h"

namespace tessary::paint::detail {

namespace {

// The lane type V that the templates of layout_lanes.h are instantiated with. Operand order and
// rounding must match the other forms, or the rows' bytes would differ.
struct Avx {
    using F = __m256;
    using I = __m256i;
    static F Set(float v) { return _mm256_set1_ps(v); }
    static F Zero() { return _mm256_setzero_ps(); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    // A product and the sum after it stay two separately rounded steps; a fused multiply-add would
    // round once and could change a ramp index.
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F Div(F a, F b) { return _mm256_div_ps(a, b); }
    static F Min(F a, F b) { return _mm256_min_ps(a, b); }  // the second operand for not a number, as SSE2's
    // Also yields the second operand for not a number, so Max(t, Zero) in lanes::Entries turns
    // such a position into 0. Swapping the operands would let it through.
    static F Max(F a, F b) { return _mm256_max_ps(a, b); }
    static F Sqrt(F a) { return _mm256_sqrt_ps(a); }
    static F And(F a, F b) { return _mm256_and_ps(a, b); }
    static F Or(F a, F b) { return _mm256_or_ps(a, b); }
    // Complements the first operand, not the second: lanes::Abs passes -0.0f first to clear the
    // sign bit.
    static F AndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
    // A compare's lanes are all ones or all zeros: the blend picks as and / or would.
    static F Select(F Mask, F IfTrue, F IfFalse) { return _mm256_blendv_ps(IfFalse, IfTrue, Mask); }
    static F Greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }  // SSE2's cmpgt
    static F Less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }     // SSE2's cmplt
    static I Truncate(F a) { return _mm256_cvttps_epi32(a); }
    // _mm256_set_epi32 takes the highest lane first, so lane 0 holds x and lane 7 holds x + 7,
    // matching the order of pixels in memory.
    static F Columns(int32_t x) {
        return _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)));
    }
};

// Style is a template argument, so lanes::Positions picks its formula at compile time and the
// pixel loops carry no style branch. Fill and Skip begin at row FirstRow, while y stays the canvas
// row that the position is measured from.
template <int32_t Style>
void Rows(const Layout& L, const uint8_t* Ramp8, uint8_t* Fill, int32_t Width, int32_t Height, const uint8_t* Skip,
          int32_t FirstRow) {
    const int* ramp = reinterpret_cast<const int*>(Ramp8);
    // Only whole groups of eight are written. For Width 29, end is 24: one pass of sixteen, one of
    // eight, and columns 24 to 28 stay untouched here.
    const int32_t end = Width & ~7;
    for (int32_t y = FirstRow; y < FirstRow + Height; ++y) {
        // Widened before multiplying, so the byte offset is not computed in 32 bits. Fill's rows
        // are packed, 4 x Width bytes each.
        uint8_t* row = Fill + static_cast<std::size_t>(y - FirstRow) * 4 * Width;
        const uint8_t* skip = Skip ? Skip + static_cast<std::size_t>(y - FirstRow) * Width : nullptr;
        const __m256 Y = lanes::Row<Avx>(L, y);
        // Indices lie in 0..kLayoutRampSize - 1, since the position is limited to 0..1 first; this
        // keeps the gathers below inside the ramp.
        const auto entries = [&](int32_t x) {
            return lanes::Entries<Avx>(lanes::Positions<Style, Avx>(L, lanes::Columns<Avx>(L, x), Y), L.Mirror,
                                       kLayoutRampSize);
        };
        int32_t x = 0;
        // Sixteen pixels at a time, two independent registers (their long
        // chains of dependent steps overlap), then eight.
        for (; x + 16 <= end; x += 16) {
            // All zeros clears nothing in the andnot below, which is the case without Skip.
            __m256i uncovered[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
            if (skip) {
                const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(skip + x));
                // Sixteen zero levels need no positions or gathers, but the pixels must still be
                // written as 0.
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(levels, _mm_setzero_si128())) == 0xFFFF) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * x), _mm256_setzero_si256());
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * x + 32), _mm256_setzero_si256());
                    continue;
                }
                // Each level byte is widened to 32 bits so that the compare gives one full-pixel
                // mask per lane.
                uncovered[0] = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(levels), _mm256_setzero_si256());
                // The widening reads only the low eight bytes, so pixels 8 to 15 are shifted down
                // first.
                uncovered[1] =
                    _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(levels, 8)), _mm256_setzero_si256());
            }
            const __m256i idx0 = entries(x), idx1 = entries(x + 8);
            // Clears all four bytes where the level is 0: levels 0, 200 give a zero pixel, then
            // the ramp's colour unchanged.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * x),
                                _mm256_andnot_si256(uncovered[0], _mm256_i32gather_epi32(ramp, idx0, 4)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * x + 32),
                                _mm256_andnot_si256(uncovered[1], _mm256_i32gather_epi32(ramp, idx1, 4)));
        }
        // Runs at most once per row, because end is a multiple of 8 and fewer than sixteen pixels
        // remain.
        for (; x < end; x += 8) {
            __m256i uncovered = _mm256_setzero_si256();  // lanes whose level is 0, written as 0
            if (skip) {
                uint64_t levels;
                std::memcpy(&levels, skip + x, 8);
                if (levels == 0) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * x), _mm256_setzero_si256());
                    continue;
                }
                uncovered = _mm256_cmpeq_epi32(
                    _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(skip + x))), _mm256_setzero_si256());
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * x),
                                _mm256_andnot_si256(uncovered, _mm256_i32gather_epi32(ramp, entries(x), 4)));
        }
    }
}

// Chooses the instantiation once per call. Its instructions need AVX2, so call it only after the
// processor check.
bool LayoutRowsAvx2Run(const Layout& L, const uint8_t* Ramp8, uint8_t* Fill, int32_t Width, int32_t Height,
                       const uint8_t* Skip, int32_t FirstRow) {
    switch (L.Style) {
    case kStyleRadial: Rows<kStyleRadial>(L, Ramp8, Fill, Width, Height, Skip, FirstRow); break;
    case kStyleAngle: Rows<kStyleAngle>(L, Ramp8, Fill, Width, Height, Skip, FirstRow); break;
    case kStyleReflected: Rows<kStyleReflected>(L, Ramp8, Fill, Width, Height, Skip, FirstRow); break;
    case kStyleDiamond: Rows<kStyleDiamond>(L, Ramp8, Fill, Width, Height, Skip, FirstRow); break;
    // Any style without a case of its own is drawn as linear.
    default: Rows<kStyleLinear>(L, Ramp8, Fill, Width, Height, Skip, FirstRow); break;
    }
    return true;
}

}  // namespace

}  // namespace tessary::paint::detail

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace tessary::paint::detail {

// True means the whole groups of eight in each row are written; false means Fill is untouched and
// the caller must produce the rows another way.
bool LayoutRowsAvx2(const Layout& L, const uint8_t* Ramp8, uint8_t* Fill, int32_t Width, int32_t Height,
                    const uint8_t* Skip, int32_t FirstRow) {
#if TESSARY_PAINT_AVX2
    // Must precede the call: without AVX2 the processor would fault on the first such instruction.
    if (!__builtin_cpu_supports("avx2")) return false;
    return LayoutRowsAvx2Run(L, Ramp8, Fill, Width, Height, Skip, FirstRow);
#else
    (void)L, (void)Ramp8, (void)Fill, (void)Width, (void)Height, (void)Skip, (void)FirstRow;
    return false;
#endif
}

}  // namespace tessary::paint::detail
