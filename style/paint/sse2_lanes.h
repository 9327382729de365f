// The SSE2 operations of the module's grouped pixels: the processor's own on
// x86 (and Emscripten's mapping of them); on other processors SIMDe's
// statement of the same operations, which keeps x86's results for the
// conversions (not a number and out of range give -2147483648), min and max.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#endif
