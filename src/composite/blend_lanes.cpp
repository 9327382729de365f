#include "composite/blend_lanes.h"

namespace tessary {

__m128i BlendDirectSse2(int32_t Mode, __m128i t, __m128i b) {
    switch (Mode) {
#define TESSARY_LANE_MODE(m) \
    case m: return BlendDirectLanes<m>(t, b);
        TESSARY_LANE_MODE(0) TESSARY_LANE_MODE(2) TESSARY_LANE_MODE(3) TESSARY_LANE_MODE(4) TESSARY_LANE_MODE(5)
        TESSARY_LANE_MODE(7) TESSARY_LANE_MODE(8) TESSARY_LANE_MODE(9) TESSARY_LANE_MODE(10) TESSARY_LANE_MODE(12)
        TESSARY_LANE_MODE(14) TESSARY_LANE_MODE(16) TESSARY_LANE_MODE(18) TESSARY_LANE_MODE(19) TESSARY_LANE_MODE(20)
        TESSARY_LANE_MODE(21) TESSARY_LANE_MODE(22)
#undef TESSARY_LANE_MODE
    default: return _mm_setzero_si128();
    }
}

}  // namespace tessary
