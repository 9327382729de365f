// The reciprocal square-root estimate of x86 (RSQRTSS, RSQRTPS: about 12
// bits), for builds whose compiler has no such instruction to map it to.
// Emscripten's SSE headers compute an exact 1 / sqrt(x) instead; the bevel's
// shading multiplies by the estimate, so the WebAssembly build takes the
// processor's values from this table and gives the same bytes.
//
// The estimate of a positive normal x depends only on the parity of x's
// exponent and the top 12 bits of its mantissa: x = 4^j * y with y in [1, 4)
// gives 2^-j times the estimate of y, a value in [0.5, 1) with 12 mantissa
// bits. Zero and subnormals give infinity of their sign, infinity zero,
// a negative number the default not-a-number, a not-a-number itself made
// quiet. web/native/rsqrt_estimate_check.cpp compares this with the
// processor's instruction over every float and prints the table anew.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace tessary {

namespace rsqrt_estimate {

// The 12-bit mantissas of the 2 x 4096 buckets (y in [1, 2), then [2, 4)),
// as the steps down from one bucket to the next: each character (base 64)
// holds three steps of 0, 1 or 2, the first in its low bits; 4095 steps from
// the mantissa of 1, then 4095 from that of 2.
inline constexpr char kSteps[] =
    "VVRVVWVFVVZVVUVVVVRVVWVFVVZVVUVVVVRVVVVFVVZVVUVVVVRVVVVFVVVVVUVVVVRVVVVFVVVVVUVFVVRVVVRVVUZFVVRV"
    "VUVFVWRVVUVFVVRVVUVFVVRVVUVFVVRVVUVFVVRVVUVFVVRVVUVFVVRVVURFVVRVVUVFVURVVUVRVUVUFVRVRWUFVFVRVUVU"
    "FVRVRVUFVFVRVUVUFVRVRVUFVFVRVUVEFVRVRVUFVFVRVUVEFVRVRVUFVFRRVUVUFFVURVUURFZRRFVUFFVURVUURFVRRFVU"
    "FFVURVUURFVRRFVUFFVURUUURFVRRFVUFFVURUUURFVRRFVEFFVURSRFFFFFVUUUUURRRSRFFFFFVUUUUURRRRRFFFFFVUUU"
    "UURRRRRFFFFFVUUUUURRRRRFFFFFVUUEUURRRRRFFFVUUEFFRRRUUFFFRRRUUEFVRRRUUEFFRRVUUEFFRRRUUEFFRRRUUEFV"
    "RRRUUEFFRRRUUEFFRRRUUEFFRRRUUEFFUERRRRREFFFFRUUUUERRRRREFFBFRUUUUERRRRREFFBFRUUUUERRRQREFFFFRUUE"
    "UERRRRREFFBFRUUEUERRRREFRUERUERRERREFSEFRUERUERRERREFREFRUERUERRERREFREFRUERUERRERREFREFRUARUERR"
    "ERREFREFRUQERERURERERFRERERERERUREREREREREVERERERERERFRERERERERURERERERERERERERURERERERERERERERU"
    "EREREREREREREREREREREREREREREREREREREREREREREREREREREREREREREREREREREQEREREREREREREREREBREFREERE"
    "ERQERREBREFREEREERQERREBREBREERUERQERQEBREFREEREERQERREBREBREEREERQERREBREREEREERQERQEBREBREEREU"
    "RQERQEBREBREEREERQERQEBREBREEREERQERQEBREBREEREERQERQEBREBREEREUEEBRERQEEREBRQEBEEBRERQEEREBRQER"
    "EEBRERQEERABRQEREEBRERQEERABRQEREEBRERQEERABRQEREEBREQEEBBFRQEEEEBRQQREEBBBRQEEUEBRQQQEEBBFRQEEE"
    "EBRQQQEEBBFRQEEEEBRQQQEEBBFRQEEEEBRQQQEEBBFBRQEEEEBRQQQEEBBBRQEEEEBRQQQEEBBBRQEUEEBRQQQEEBBBRQEE"
    "EEBRQQQEEBBBRQEEEEBRQQQEEBBBRQEEQQEEEBBRQQEEEBBRQQEEEBBRQQAEEBBRQQEEEBBRQQEEEBBRQQEEEABRQQEEEBBR"
    "QQEEEBBRQQAEEBBRQQEEERRRRRFFFFFVUUUUkRRRRRFFFFFRUUUUURRRRRFFFFFVUUUUURRRRREFFFFVUUUUURRRRREFFFFV"
    "UUUUERRRRRRRUUUEFRRRRUEFFFSRUUUEFRRRRUEFFFRRUUUEFRRRRUEFFFQRUUUEFRRRRUEFFFRRUUUAFRRRRUEFFFQRUUUE"
    "FRUEhUERRERREFREFRUEhUERRERREFREFRUERUERRERREFREFRUERUERRERREFREFRUERUERRERREFREFRUERUERERQREREF"
    "FRERUUERERQREREFFREREUERERRREREBFREREUERERRREREBFREREUERERRREREBFREREUERERQERERERERERERERERERERE"
    "RERERERERERERERERERERERERERERERARERERERERERERERAREREREREREQERERUQEREEBRERQFEREBRQEREUBRERQEEREBR"
    "QEREUBRERQEEREBRQEREEBRERQFEREBRQEREEBRERQEEREBRQEREEEBREEREERQERQEBREBREEREERQERQEBREBREEREERQA"
    "RQEBREBREEREERQERQEBBEBREEREERQERQEBBEBREEREEBRARQEEREBRQEQEEBRERQEEBEBRQEREEBRARQEEBEBRQEREEBRA"
    "RQEEBEBRQEREEBRARQEEBEBRQEQEEBREEBBRQQEEEBBRQQEEEBBRQQEEEBBRQQEEEBBRQQEEEBBRQQEEEBBRQQEEEBBRQQEE"
    "EBBRQQEEEBBRQQEAEBBRQEEEEERQQQQEBBBBBEEEEERQQQQEBBBBREEEEEQQQQQEBBBBBEEEEERQQQQEBBBBBEEEEERQQQQA"
    "BBBBREEEEEQQQQQABBBBREEEEEQQQQQEBBBBBEEEEEQQQQQEBBBBBEEEEEQQQQQEBBBBBEEEEEQQQQQABBBBBEEEEERQQQQQ"
    "QQQABBBBBEEEEEQQQQQABBBBBEEEEEQQQQQABBBBBEEEEEQQQQQABBBBBEEEEEQQQQQABBBBBEEEEEQQQQQARQQABBABBEEE"
    "EEQQQQQABBBBBEEEEEQQQQQABBABBEEEEEQQQQQABBBBBEEAEEQQQQQABBBBBEEAEEQQQQQABBBBBEEAEEQQQQQABBABBEEE"
    "EEQQQQQABBABBEEEEEQQAQQABBBBBEEAEEQQQQQABBABBEEEEEQQAQQABBABBEEEBEQABEQABERABEQABEQABEQABERABEQA"
    "BEQABEQABERABEQABEQABEQABEQABEQEBEQABEQABEQABEQABEQAREQABEQABEQABEQABEQABEQABEQABEQABEQABERABEQA"
    "BEQABEQABEQABEQABEQABEQABEQABEQABEQABEQABE";

inline constexpr int kFirst[2] = {0xfff, 0x6a0};

constexpr int Base64(char c) {
    return c >= 'A' && c <= 'Z'   ? c - 'A'
           : c >= 'a' && c <= 'z' ? c - 'a' + 26
           : c >= '0' && c <= '9' ? c - '0' + 52
           : c == '+'             ? 62
                                  : 63;
}

constexpr std::array<uint16_t, 8192> Expand() {
    std::array<uint16_t, 8192> table{};
    int step = 0;
    for (int half = 0; half < 2; ++half) {
        int m = kFirst[half];
        table[half * 4096] = static_cast<uint16_t>(m);
        for (int k = 1; k < 4096; ++k, ++step) {
            m -= (Base64(kSteps[step / 3]) >> (2 * (step % 3))) & 3;
            table[half * 4096 + k] = static_cast<uint16_t>(m);
        }
    }
    return table;
}

inline constexpr std::array<uint16_t, 8192> kMantissa = Expand();

inline uint32_t BitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline float FloatOf(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

}  // namespace rsqrt_estimate

inline float ReciprocalSqrtEstimateOf(float x) {
    using rsqrt_estimate::FloatOf;
    const uint32_t u = rsqrt_estimate::BitsOf(x);
    const uint32_t sign = u >> 31, biased = (u >> 23) & 255u, mantissa = u & 0x7fffffu;
    if (biased == 255) {
        if (mantissa != 0) return FloatOf(u | 0x400000u);  // not a number, made quiet
        return sign ? FloatOf(0xffc00000u) : 0.0f;
    }
    if (biased == 0) return FloatOf(sign ? 0xff800000u : 0x7f800000u);  // zero, subnormal
    if (sign) return FloatOf(0xffc00000u);
    const int32_t exponent = static_cast<int32_t>(biased) - 127;
    const int32_t odd = exponent & 1;  // y in [2, 4)
    const int32_t j = (exponent - odd) / 2;
    const uint32_t m = rsqrt_estimate::kMantissa[static_cast<uint32_t>(odd) * 4096u + (mantissa >> 11)];
    return FloatOf((static_cast<uint32_t>(126 - j) << 23) | (m << 11));
}

}  // namespace tessary
