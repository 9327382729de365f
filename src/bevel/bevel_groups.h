// Which form the bevel's grouped pixels take: SSE2 intrinsics or the plain
// scalar statement of the same arithmetic. The operations use the build's
// choice; tests run both and compare.
#pragma once

#include "simd.h"

namespace tessary {

enum class GroupForm { Sse2, Scalar };

inline constexpr GroupForm kBuildGroupForm = kUseSse2Groups ? GroupForm::Sse2 : GroupForm::Scalar;

}  // namespace tessary
