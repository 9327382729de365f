// The SSE2 operations whose results the kernels' bytes depend on and that
// frame/sse2.h and frame/vec_sse2.h state anew where the instruction is not
// the processor's own (WebAssembly): each against a plain model of x86's
// result. Natively the models are checked against the instructions, in
// WebAssembly the stated forms against the models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "simd.h"
#include "sse2.h"
#include "vec_sse2.h"

#if TESSARY_HAVE_SSE2
namespace {

uint32_t BitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}
float FloatOf(uint32_t b) {
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}

// x86's conversions: not a number and values outside the 32-bit range give
// -2147483648; the rest round to nearest with halves to even, or toward zero.
int32_t RoundedModel(float v) {
    return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(std::nearbyint(v)) : INT32_MIN;
}
int32_t TruncatedModel(float v) {
    return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN;
}

// Values at the conversions' edges, then random bit patterns (not a number,
// infinities and values far out of range among them).
std::vector<float> ConversionInputs() {
    std::vector<float> v = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, 1e-45f, -1e-45f,
                            8388607.5f, -8388607.5f, 8388608.0f, 16777217.0f, 2147483520.0f, -2147483520.0f,
                            2147483648.0f, -2147483648.0f, -2147483904.0f, 4294967296.0f, -4294967296.0f,
                            INFINITY, -INFINITY, NAN, -NAN, FloatOf(0x7FC00001u), FloatOf(0xFF800001u)};
    for (int k = -300; k <= 300; ++k) v.push_back(static_cast<float>(k) + 0.5f);
    std::mt19937 rng(20260104);
    for (int i = 0; i < 1 << 20; ++i) v.push_back(FloatOf(static_cast<uint32_t>(rng())));
    while (v.size() % 4) v.push_back(0.0f);
    return v;
}

TEST(Sse2Lanes, ConversionsGiveX86sValuesOutOfRange) {
    const std::vector<float> in = ConversionInputs();
    int wrong = 0;
    for (std::size_t i = 0; i < in.size(); i += 4) {
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvtps_epi32(_mm_loadu_ps(&in[i])));
        for (int j = 0; j < 4; ++j) {
            const float v = in[i + j];
            if (lanes[j] != RoundedModel(v) && wrong++ < 5)
                ADD_FAILURE() << "lanes, bits " << std::hex << BitsOf(v) << ": " << std::dec << lanes[j];
            if (_mm_cvtss_si32(_mm_set_ss(v)) != RoundedModel(v) && wrong++ < 5)
                ADD_FAILURE() << "low lane rounded, bits " << std::hex << BitsOf(v);
            if (_mm_cvttss_si32(_mm_set_ss(v)) != TruncatedModel(v) && wrong++ < 5)
                ADD_FAILURE() << "low lane truncated, bits " << std::hex << BitsOf(v);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Sse2Lanes, MinimumAndMaximumTakeTheSecondOperandWhenUnordered) {
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, INFINITY, -INFINITY, NAN, FloatOf(0xFFC00001u), 1e-45f};
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i) values.push_back(FloatOf(static_cast<uint32_t>(rng())));
    int wrong = 0;
    for (std::size_t i = 0; i + 4 <= values.size(); ++i) {
        for (std::size_t k = 0; k < values.size(); k += 4) {
            if (k + 4 > values.size()) break;
            const __m128 a = _mm_loadu_ps(&values[i]), b = _mm_loadu_ps(&values[k]);
            alignas(16) float lo[4], hi[4];
            _mm_store_ps(lo, _mm_min_ps(a, b));
            _mm_store_ps(hi, _mm_max_ps(a, b));
            for (int j = 0; j < 4; ++j) {
                const float x = values[i + j], y = values[k + j];
                if (BitsOf(lo[j]) != BitsOf(x < y ? x : y) && wrong++ < 5)
                    ADD_FAILURE() << "min of " << std::hex << BitsOf(x) << ", " << BitsOf(y);
                if (BitsOf(hi[j]) != BitsOf(x > y ? x : y) && wrong++ < 5)
                    ADD_FAILURE() << "max of " << std::hex << BitsOf(x) << ", " << BitsOf(y);
            }
        }
        if (i > 64) i += 63;  // every pair of the edge values, a sample of the rest
    }
    EXPECT_EQ(wrong, 0);
}

// Every signed 16-bit level against a sweep of the other operand (its edges
// and every 61st value): the high half of the exact product.
TEST(Sse2Lanes, SignedHighProductsAreTheFlooredQuotient) {
    std::vector<int32_t> others = {-32768, -32767, -1, 0, 1, 2, 127, 128, 255, 256, 32766, 32767};
    for (int32_t b = -32768; b <= 32767; b += 61) others.push_back(b);
    int wrong = 0;
    for (int32_t b : others) {
        const __m128i vb = _mm_set1_epi16(static_cast<int16_t>(b));
        for (int32_t a0 = -32768; a0 <= 32767; a0 += 8) {
            const __m128i va = _mm_setr_epi16(static_cast<int16_t>(a0), static_cast<int16_t>(a0 + 1),
                                              static_cast<int16_t>(a0 + 2), static_cast<int16_t>(a0 + 3),
                                              static_cast<int16_t>(a0 + 4), static_cast<int16_t>(a0 + 5),
                                              static_cast<int16_t>(a0 + 6), static_cast<int16_t>(a0 + 7));
            alignas(16) int16_t lanes[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_mulhi_epi16(va, vb));
            for (int j = 0; j < 8; ++j)
                if (lanes[j] != static_cast<int16_t>(((a0 + j) * b) >> 16) && wrong++ < 5)
                    ADD_FAILURE() << (a0 + j) << " x " << b << ": " << lanes[j];
        }
    }
    // Different operands in every lane, both in the same register.
    std::mt19937 rng(11);
    for (int i = 0; i < 1 << 16; ++i) {
        alignas(16) int16_t a[8], b[8], lanes[8];
        for (int j = 0; j < 8; ++j) {
            a[j] = static_cast<int16_t>(rng());
            b[j] = static_cast<int16_t>(rng());
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                        _mm_mulhi_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(a)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(b))));
        for (int j = 0; j < 8; ++j)
            if (lanes[j] != static_cast<int16_t>((a[j] * b[j]) >> 16) && wrong++ < 5)
                ADD_FAILURE() << a[j] << " x " << b[j] << ": " << lanes[j];
    }
    EXPECT_EQ(wrong, 0);
}

// The compositors' wide product takes the low 16 bits of each 32-bit lane,
// whatever the high ones hold.
TEST(Sse2Lanes, WideProductsOfTheLowHalves) {
    std::mt19937 rng(3);
    int wrong = 0;
    for (int i = 0; i < 1 << 18; ++i) {
        alignas(16) uint32_t a[4], b[4], lanes[4];
        for (int j = 0; j < 4; ++j) {
            a[j] = static_cast<uint32_t>(rng());
            b[j] = i & 1 ? static_cast<uint32_t>(rng()) : static_cast<uint32_t>(rng()) & 0xFFFFu;
        }
        const tessary::sse2::Ints p = tessary::sse2::MulWide({_mm_load_si128(reinterpret_cast<const __m128i*>(a))},
                                                             {_mm_load_si128(reinterpret_cast<const __m128i*>(b))});
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), p.v);
        for (int j = 0; j < 4; ++j)
            if (lanes[j] != (a[j] & 0xFFFFu) * (b[j] & 0xFFFFu) && wrong++ < 5)
                ADD_FAILURE() << std::hex << a[j] << " x " << b[j] << ": " << lanes[j];
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
#endif  // TESSARY_HAVE_SSE2
