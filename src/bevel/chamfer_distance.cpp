// The 5x5 chamfer distance transform: the rows of its two passes (SSE2 beside
// the scalar statement), shared with the height map, and the whole-plane
// transform.
#include "bevel/chamfer_distance.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "alloc.h"
#include "arithmetic.h"
#include "simd.h"
#include "sse2.h"
#include "status.h"

namespace tessary::chamfer {

namespace {

constexpr uint16_t kEdge = 32, kCorner = 45, kKnight = 72;
// Fills the lanes a shift brings in; above every value a pass can hold, so
// taking the minimum with it changes nothing.
constexpr int16_t kNeutral = 16384;

// Base rows may live in byte planes; read their values without assuming the type.
inline uint16_t BaseAt(const uint16_t* Base, std::size_t i) {
    uint16_t v;
    std::memcpy(&v, Base + i, sizeof v);
    return v;
}

inline uint16_t Add(uint16_t a, uint16_t b) { return static_cast<uint16_t>(std::min(65535, a + b)); }

// The least candidate of one pixel from its two finished rows (pointing at the
// pixel's column) and Base, the value it already has.
inline uint16_t Candidate(const uint16_t* Near, const uint16_t* Far, uint16_t Base) {
    uint16_t t = std::min(Base, Add(Near[0], kEdge));
    t = std::min(t, Add(std::min(Near[-1], Near[1]), kCorner));
    const uint16_t knight = std::min(std::min(Far[-1], Far[1]), std::min(Near[-2], Near[2]));
    return std::min(t, Add(knight, kKnight));
}

// Whether pixel i is shape: its mask byte is non-zero, or without a mask, its
// first-pass value is (a shape pixel's is at least 32).
inline bool IsShape(const uint8_t* Mask, const uint16_t* Base, std::size_t i) {
    return Mask ? Mask[i] != 0 : BaseAt(Base, i) != 0;
}

// One pixel finished in the order of the pass: Carry is the neighbour
// finished just before it.
inline uint16_t FinishPixel(bool Shape, const uint16_t* Near, const uint16_t* Far, uint16_t Base, uint16_t Carry) {
    if (!Shape) return 0;
    return std::min(Candidate(Near, Far, Base), Add(Carry, kEdge));
}

// Eight pixels, scalar statement: finished one after the other. Returns the
// carry for the next group.
template <bool Forward>
uint16_t GroupScalar(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                     uint16_t* Out, uint16_t Carry) {
    for (int k = 0; k < 8; ++k) {
        const int i = Forward ? k : 7 - k;
        Out[i] = FinishPixel(IsShape(Mask, Base, i), Near + i, Far + i, Base ? BaseAt(Base, i) : kChamferFar, Carry);
        Carry = Out[i];
    }
    return Carry;
}

#if TESSARY_HAVE_SSE2
// The same eight pixels in SSE2: candidates in lanes, then the run of
// "neighbour + 32" minimums inside the group as a prefix scan in three
// doubling steps. The previous group's carry enters last, so the only chain
// from group to group is the scalar carry.
template <bool Forward>
uint16_t GroupSse2(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base,
                   uint16_t* Out, uint16_t Carry) {
    auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i edge = _mm_set1_epi16(kEdge);
    __m128i t = Base ? load(Base) : _mm_set1_epi16(static_cast<int16_t>(kChamferFar));
    t = _mm_min_epi16(t, _mm_adds_epu16(load(Near), edge));
    t = _mm_min_epi16(t, _mm_adds_epu16(_mm_min_epi16(load(Near - 1), load(Near + 1)), _mm_set1_epi16(kCorner)));
    const __m128i knight = _mm_min_epi16(_mm_min_epi16(load(Far - 1), load(Far + 1)),
                                         _mm_min_epi16(load(Near - 2), load(Near + 2)));
    t = _mm_min_epi16(t, _mm_adds_epu16(knight, _mm_set1_epi16(kKnight)));
    __m128i background;
    if (Mask) {
        const __m128i m8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Mask));
        background = _mm_cmpeq_epi16(_mm_unpacklo_epi8(m8, m8), _mm_setzero_si128());
    } else {
        background = _mm_cmpeq_epi16(load(Base), _mm_setzero_si128());
    }
    t = _mm_andnot_si128(background, t);
    const int16_t n = kNeutral;
    __m128i steps;
    if constexpr (Forward) {
        t = _mm_min_epi16(t, _mm_add_epi16(_mm_or_si128(_mm_slli_si128(t, 2), _mm_setr_epi16(n, 0, 0, 0, 0, 0, 0, 0)), edge));
        t = _mm_min_epi16(t, _mm_add_epi16(_mm_or_si128(_mm_slli_si128(t, 4), _mm_setr_epi16(n, n, 0, 0, 0, 0, 0, 0)),
                                           _mm_set1_epi16(2 * kEdge)));
        t = _mm_min_epi16(t, _mm_add_epi16(_mm_or_si128(_mm_slli_si128(t, 8), _mm_setr_epi16(n, n, n, n, 0, 0, 0, 0)),
                                           _mm_set1_epi16(4 * kEdge)));
        steps = _mm_setr_epi16(32, 64, 96, 128, 160, 192, 224, 256);
    } else {
        t = _mm_min_epi16(t, _mm_add_epi16(_mm_or_si128(_mm_srli_si128(t, 2), _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, n)), edge));
        t = _mm_min_epi16(t, _mm_add_epi16(_mm_or_si128(_mm_srli_si128(t, 4), _mm_setr_epi16(0, 0, 0, 0, 0, 0, n, n)),
                                           _mm_set1_epi16(2 * kEdge)));
        t = _mm_min_epi16(t, _mm_add_epi16(_mm_or_si128(_mm_srli_si128(t, 8), _mm_setr_epi16(0, 0, 0, 0, n, n, n, n)),
                                           _mm_set1_epi16(4 * kEdge)));
        steps = _mm_setr_epi16(256, 224, 192, 160, 128, 96, 64, 32);
    }
    // The last pixel of the group in the pass's order, before the carry.
    const uint16_t last = static_cast<uint16_t>(_mm_extract_epi16(t, Forward ? 7 : 0));
    t = _mm_min_epi16(t, _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(Carry)), steps));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), t);
    return std::min<uint16_t>(last, static_cast<uint16_t>(Carry + 8 * kEdge));
}
#endif  // TESSARY_HAVE_SSE2

inline bool NoShape(const uint8_t* Mask, const uint16_t* Base) {
    uint64_t v[2] = {0, 0};
    if (Mask)
        std::memcpy(v, Mask, 8);
    else
        std::memcpy(v, Base, 16);
    return (v[0] | v[1]) == 0;
}

template <GroupForm Form, bool Forward>
void PassRow(const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far, const uint16_t* Base, uint16_t* Out,
             std::size_t Width, [[maybe_unused]] uint16_t Cap, [[maybe_unused]] RowHeights* Heights) {
    const std::size_t grouped = GroupedEnd(Width, kWordGroup);
    auto group = [&](std::size_t x, uint16_t carry) -> uint16_t {
        const uint16_t* base = Base ? Base + x : nullptr;
        const uint8_t* mask = Mask ? Mask + x : nullptr;
        if (NoShape(mask, base)) {  // background only: nothing to compute
            std::memset(Out + 2 + x, 0, 8 * sizeof(uint16_t));
            return 0;
        }
#if TESSARY_HAVE_SSE2
        if constexpr (Form != GroupForm::Scalar)
            return GroupSse2<Forward>(mask, Near + 2 + x, Far + 2 + x, base, Out + 2 + x, carry);
        else
#endif
            return GroupScalar<Forward>(mask, Near + 2 + x, Far + 2 + x, base, Out + 2 + x, carry);
    };
    auto pixel = [&](std::size_t x, uint16_t carry) -> uint16_t {
        const uint16_t base = Base ? BaseAt(Base, x) : kChamferFar;
        return Out[2 + x] = FinishPixel(IsShape(Mask, Base, x), Near + 2 + x, Far + 2 + x, base, carry);
    };
    // The wide form takes sixteen pixels at a time as far as it can, then
    // eight; every grouping gives the same distances.
    [[maybe_unused]] std::size_t wide = 0;
    auto wideRun = [&](uint16_t carry) -> uint16_t {
#if TESSARY_HAVE_AVX2
        if constexpr (Forward)
            return avx2::ForwardRun16Avx2(Mask, Near + 2, Far + 2, Base, Out + 2, wide, carry, Cap, Heights);
        else
            return avx2::BackwardRun16Avx2(Mask, Near + 2, Far + 2, Base, Out + 2, wide, carry, Cap);
#else
        return carry;
#endif
    };
    if constexpr (Form == GroupForm::Avx2) wide = Width / 16 * 16;
    // The first pixel's neighbour is the padding just outside the row.
    uint16_t carry = Forward ? Out[1] : Out[Width + 2];
    if constexpr (Forward) {
        if (wide > 0) carry = wideRun(carry);
        for (std::size_t x = wide; x < grouped; x += kWordGroup) carry = group(x, carry);
        for (std::size_t x = grouped; x < Width; ++x) carry = pixel(x, carry);
    } else {
        for (std::size_t x = Width; x > grouped; --x) carry = pixel(x - 1, carry);
        for (std::size_t x = grouped; x > wide; x -= kWordGroup) carry = group(x - kWordGroup, carry);
        if (wide > 0) carry = wideRun(carry);
    }
}

}  // namespace

void ForwardRow(GroupForm Form, const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                const uint16_t* Base, uint16_t* Out, std::size_t Width, uint16_t Cap, RowHeights* Heights) {
    if (kHaveAvx2 && Form == GroupForm::Avx2)
        PassRow<GroupForm::Avx2, true>(Mask, Near, Far, Base, Out, Width, Cap, Heights);
    else if (Form == GroupForm::Sse2)
        PassRow<GroupForm::Sse2, true>(Mask, Near, Far, Base, Out, Width, Cap, Heights);
    else
        PassRow<GroupForm::Scalar, true>(Mask, Near, Far, Base, Out, Width, Cap, Heights);
}

void BackwardRow(GroupForm Form, const uint8_t* Mask, const uint16_t* Near, const uint16_t* Far,
                 const uint16_t* Base, uint16_t* Out, std::size_t Width, uint16_t Cap) {
    if (kHaveAvx2 && Form == GroupForm::Avx2)
        PassRow<GroupForm::Avx2, false>(Mask, Near, Far, Base, Out, Width, Cap, nullptr);
    else if (Form == GroupForm::Sse2)
        PassRow<GroupForm::Sse2, false>(Mask, Near, Far, Base, Out, Width, Cap, nullptr);
    else
        PassRow<GroupForm::Scalar, false>(Mask, Near, Far, Base, Out, Width, Cap, nullptr);
}

}  // namespace tessary::chamfer

namespace tessary {

namespace {

void RunChamfer(GroupForm Form, const uint8_t* Src, uint16_t* Dest, std::size_t Width, std::size_t Height,
                std::size_t Stride, uint16_t* Ring) {
    const std::size_t padded = Width + 4;
    uint16_t* rows[3] = {Ring, Ring + padded, Ring + 2 * padded};
    // Rows and columns beyond the plane never lower a value.
    std::fill(Ring, Ring + 3 * padded, kChamferFar);
    for (std::size_t y = 0; y < Height; ++y) {
        uint16_t* out = rows[y % 3];
        chamfer::ForwardRow(Form, Src + y * Stride, rows[(y + 2) % 3], rows[(y + 1) % 3], nullptr, out, Width);
        std::memcpy(Dest + y * Width, out + 2, Width * sizeof(uint16_t));
    }
    std::fill(Ring, Ring + 3 * padded, kChamferFar);
    for (std::size_t y = Height; y-- > 0;) {
        uint16_t* out = rows[y % 3];
        uint16_t* row = Dest + y * Width;
        chamfer::BackwardRow(Form, Src + y * Stride, rows[(y + 1) % 3], rows[(y + 2) % 3], row, out, Width);
        std::memcpy(row, out + 2, Width * sizeof(uint16_t));
    }
}

}  // namespace

bool IsBinaryMask(const uint8_t* Mask, int32_t Width, int32_t Height, int32_t Stride) {
    if (Mask == nullptr || Width < 1 || Height < 1 || ChannelCount(Stride, Width) != 1) return false;
    for (int32_t y = 0; y < Height; ++y) {
        const uint8_t* row = Mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride);
        for (int32_t x = 0; x < Width; ++x)
            if (row[x] != 0 && row[x] != 255) return false;
    }
    return true;
}

VX_Status ChamferDistanceIn(GroupForm Form, const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height,
                            int32_t Stride) {
    if (VX_Status s = CheckPointers(Src, Dest)) return s;
    if (!IsBinaryMask(Src, Width, Height, Stride)) return VX_STATUS_INVALID_PARAMETER;
    // Three padded rows: the two finished rows a pixel reads and the row being made.
    Scratch<uint16_t> ring = AllocScratch<uint16_t>(3 * (static_cast<int64_t>(Width) + 4));
    if (!ring) return VX_STATUS_OUT_OF_MEMORY;
    const std::size_t w = static_cast<std::size_t>(Width), h = static_cast<std::size_t>(Height);
    const std::size_t stride = static_cast<std::size_t>(Stride);
    RunChamfer(Form, Src, Dest, w, h, stride, ring.get());
    return VX_STATUS_OK;
}

VX_Status ChamferDistance(const uint8_t* Src, uint16_t* Dest, int32_t Width, int32_t Height, int32_t Stride) {
    return ChamferDistanceIn(kGroupForm, Src, Dest, Width, Height, Stride);
}

}  // namespace tessary
