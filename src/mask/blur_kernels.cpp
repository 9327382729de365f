// The blur's column step in the baseline targets: the kernel source compiled
// in plain C++ and for SSE2, and the table of each form.
#include <cstddef>
#include <cstdint>

#include "mask/blur.h"
#include "vec_scalar.h"
#include "vec_sse2.h"

namespace tessary {

namespace scalar {
#include "mask/blur_kernels.h"
const BlurKernels kBlurKernels = {StepColumnGroups, nullptr};
}  // namespace scalar

#if TESSARY_HAVE_SSE2
namespace sse2 {
#include "mask/blur_kernels.h"
const BlurKernels kBlurKernels = {StepColumnGroups, nullptr};
}  // namespace sse2
#endif

const BlurKernels& BlurKernelsFor(GroupForm Form) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::kBlurKernels;
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) return sse2::kBlurKernels;
#endif
    (void)Form;
    return scalar::kBlurKernels;
}

}  // namespace tessary
