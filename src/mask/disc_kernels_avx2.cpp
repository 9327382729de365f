// The disc filter's grouped kernels in the AVX2 target: the kernel source on
// 32 columns a register (two 16-column groups), the last 16 columns of a
// count to the SSE2 kernels, so the groups and their tails are those of the
// SSE2 form. Run only where RunGroupForm chose the AVX2 form.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mask/disc_filter.h"

#if TESSARY_HAVE_AVX2
#include <immintrin.h>

// From here on everything is compiled for AVX2 and lives in the AVX2 form's
// namespace; every header is included above.
TESSARY_AVX2_REGION_BEGIN
#include "vec_avx2.h"

namespace tessary::avx2 {

#include "mask/disc_kernels.h"

// A last 16 columns go to the SSE2 kernels.
const DiscKernels kDiscKernels = {OutputRow<MaxLevel>, OutputRow<MinLevel>, PairOutputRow, WindowStep<MaxLevel>,
                                  WindowStep<MinLevel>, &sse2::kDiscKernels};

}  // namespace tessary::avx2
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2
