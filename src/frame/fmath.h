// Single-precision sine, cosine and exponential as the double-precision
// function rounded once to single precision. The runtimes' own float
// functions disagree in the last place on some inputs; this form gives the
// same (correctly rounded in practice) bits on every build.
#pragma once

#include <cmath>

namespace tessary {

inline float SinF(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float CosF(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float ExpF(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }

}  // namespace tessary
