// std::from_chars for double where the C++ library lacks it (the libc++ of
// Debian's Emscripten declares only the integer forms, and its deleted bool
// overload would be picked instead). Force-included into every C++ file of
// the WebAssembly build (cmake/emscripten-wasm.cmake); a library that has
// the floating-point forms (__cpp_lib_to_chars) is left as it is.
//
// The pattern is from_chars's (chars_format::general): an optional '-', no
// '+', no leading space, digits with an optional fraction and exponent, or
// inf, infinity, nan, nan(...). The digits go to strtod, which rounds
// correctly in this C library, as the native from_chars does. A finite text
// whose value overflows, or underflows to zero, is result_out_of_range and
// leaves Value as it was, as libstdc++ does.
#ifndef TESSARY_WEB_CHARCONV_COMPAT_H
#define TESSARY_WEB_CHARCONV_COMPAT_H

#ifdef __cplusplus
#include <version>
#if !defined(__cpp_lib_to_chars)
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {

inline from_chars_result from_chars(const char* First, const char* Last, double& Value,
                                    chars_format = chars_format::general) {
    const char* p = First;
    const bool negative = p != Last && *p == '-';
    if (negative) ++p;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto word = [&](const char* At, const char* W) {
        for (; *W; ++W, ++At)
            if (At == Last || lower(*At) != *W) return false;
        return true;
    };
    if (word(p, "inf")) {
        p += word(p, "infinity") ? 8 : 3;
        Value = negative ? -HUGE_VAL : HUGE_VAL;
        return {p, errc()};
    }
    if (word(p, "nan")) {
        p += 3;
        if (p != Last && *p == '(') {
            const char* q = p + 1;
            while (q != Last && (*q == '_' || (*q >= '0' && *q <= '9') || (lower(*q) >= 'a' && lower(*q) <= 'z'))) ++q;
            if (q != Last && *q == ')') p = q + 1;
        }
        Value = negative ? -NAN : NAN;
        return {p, errc()};
    }
    const char* digits = p;
    bool nonzero = false;
    int count = 0;
    for (; p != Last && *p >= '0' && *p <= '9'; ++p, ++count) nonzero |= *p != '0';
    if (p != Last && *p == '.') {
        for (++p; p != Last && *p >= '0' && *p <= '9'; ++p, ++count) nonzero |= *p != '0';
    }
    if (count == 0) return {First, errc::invalid_argument};
    if (p != Last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != Last && (*q == '+' || *q == '-')) ++q;
        if (q != Last && *q >= '0' && *q <= '9') {
            while (q != Last && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    const string text(digits, p);
    const double v = strtod(text.c_str(), nullptr);
    if (std::isinf(v) || (v == 0 && nonzero)) return {p, errc::result_out_of_range};
    Value = negative ? -v : v;
    return {p, errc()};
}

}  // namespace std

#endif
#endif
#endif
