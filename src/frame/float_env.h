// The floating-point environment of one call. Every result is defined to the
// last level with round-to-nearest arithmetic, so each entry point takes the
// default environment for its call (the SSE control register at its reset
// value: round to nearest, no flush to zero, every exception masked; on
// 32-bit x86 also the x87 control word at its reset value, which the C
// runtime's double functions compute under; elsewhere the C library's default
// environment) and gives the host its own back on every way out, its
// exception flags included.
#pragma once

#include "simd.h"

// WebAssembly has one rounding mode (to nearest) and no environment to set.
#if defined(__EMSCRIPTEN__)
#define TESSARY_FLOAT_ENV_NONE 1
#elif TESSARY_HAVE_SSE2
#define TESSARY_FLOAT_ENV_SSE 1
#else
#define TESSARY_FLOAT_ENV_C 1
#include <cfenv>
#endif

namespace tessary {

class DefaultFloatEnv {
public:
    DefaultFloatEnv();
    ~DefaultFloatEnv();
    DefaultFloatEnv(const DefaultFloatEnv&) = delete;
    DefaultFloatEnv& operator=(const DefaultFloatEnv&) = delete;

private:
#if defined(TESSARY_FLOAT_ENV_SSE)
    unsigned int HostCsr_;
#if defined(__i386__) || defined(_M_IX86)
    unsigned short HostX87_;
#endif
#elif defined(TESSARY_FLOAT_ENV_C)
    std::fenv_t Host_;
#endif
};

}  // namespace tessary
