// The bevel's fade and upward steps in the baseline targets: the kernel
// source compiled in plain C++ and for SSE2, and the table of each form.
#include <cstddef>
#include <cstdint>

#include "bevel/shade_bevel.h"
#include "mask/blur.h"
#include "vec_scalar.h"
#include "vec_sse2.h"

namespace tessary {

namespace scalar {
#include "mask/blur_kernels.h"
#include "bevel/shade_kernels.h"
const ShadeKernels kShadeKernels = {FadeGroups, UpAndFadeGroups, nullptr};
}  // namespace scalar

#if TESSARY_HAVE_SSE2
namespace sse2 {
#include "mask/blur_kernels.h"
#include "bevel/shade_kernels.h"
const ShadeKernels kShadeKernels = {FadeGroups, UpAndFadeGroups, nullptr};
}  // namespace sse2
#endif

const ShadeKernels& ShadeKernelsFor(GroupForm Form) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::kShadeKernels;
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) return sse2::kShadeKernels;
#endif
    (void)Form;
    return scalar::kShadeKernels;
}

}  // namespace tessary
