// The bevel compositor's grouped rows with AVX2 code generation; run only
// where RunGroupForm chose the AVX2 form.
#include "composite/bevel_composite.h"

#if TESSARY_HAVE_AVX2
TESSARY_AVX2_REGION_BEGIN
#include "composite/bevel_composite_rows.h"

namespace tessary {

void BevelGroupsAvx2(const BevelLayers& Layers, BevelLevelCache& Cache, const uint8_t* Src, uint8_t* Dest,
                     const BevelRow& Row, int32_t GroupEnd, uint8_t* Strengths, int32_t StreamFrom) {
    BevelGroupsVector<true>(Layers, Cache, Src, Dest, Row, GroupEnd, Strengths, StreamFrom);
}

}  // namespace tessary
TESSARY_AVX2_REGION_END
#endif  // TESSARY_HAVE_AVX2
