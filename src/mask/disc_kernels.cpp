// The disc filter's grouped kernels in the baseline targets: the kernel
// source compiled in plain C++ and for SSE2, and the table of each form.
#include <cstddef>
#include <cstdint>

#include "mask/disc_filter.h"
#include "vec_scalar.h"
#include "vec_sse2.h"

namespace tessary {

namespace scalar {
#include "mask/disc_kernels.h"
const DiscKernels kDiscKernels = {OutputRow<MaxLevel>, OutputRow<MinLevel>, PairOutputRow, WindowStep<MaxLevel>,
                                  WindowStep<MinLevel>, nullptr};
}  // namespace scalar

#if TESSARY_HAVE_SSE2
namespace sse2 {
#include "mask/disc_kernels.h"
const DiscKernels kDiscKernels = {OutputRow<MaxLevel>, OutputRow<MinLevel>, PairOutputRow, WindowStep<MaxLevel>,
                                  WindowStep<MinLevel>, nullptr};
}  // namespace sse2
#endif

const DiscKernels& DiscKernelsFor(GroupForm Form) {
#if TESSARY_HAVE_AVX2
    if (Form == GroupForm::Avx2) return avx2::kDiscKernels;
#endif
#if TESSARY_HAVE_SSE2
    if (Form != GroupForm::Scalar) return sse2::kDiscKernels;
#endif
    (void)Form;
    return scalar::kDiscKernels;
}

}  // namespace tessary
