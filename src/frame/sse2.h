// The SSE2 intrinsics, for the SSE2 forms of the grouped kernels only; code
// that includes this sits inside #if TESSARY_HAVE_SSE2 (see simd.h).
#pragma once

#include "simd.h"

#if TESSARY_HAVE_SSE2
#include <emmintrin.h>
#endif
