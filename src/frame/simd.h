// Grouped pixels run through SSE2 intrinsics unless the build selects the
// plain scalar statement of the same grouped arithmetic (TESSARY_SCALAR_GROUPS).
// Every grouped kernel is compiled in both forms so tests can compare them;
// this switch only picks which one the operations call.
#pragma once

#include <emmintrin.h>

namespace tessary {

#ifdef TESSARY_SCALAR_GROUPS
inline constexpr bool kUseSse2Groups = false;
#else
inline constexpr bool kUseSse2Groups = true;
#endif

}  // namespace tessary
