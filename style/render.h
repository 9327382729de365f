// Drawing a style: the pads, the canvas and the sequence of calls stated in
// include/tessary_style.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace tessary::style {

// The enabled effects as indices into Style.effects, in drawing order
// (steps 4 and 5).
std::vector<int> DrawOrder(const StyleData& Style);

// Step 1. Pad: VXS_PAD_AUTO (-1) or N >= 0. Status 2 when the probe's
// scratch or a call on it runs out of memory, 1 when the probe cannot be
// sized. ProbeCap (when not null) is set to C, the cap of the probe's sides
// the measure ended with: the pads of every Width x Height with the same
// min(Width, C) and min(Height, C) are the same (0 when no probe was drawn:
// the same pads for every size).
VX_Status ComputePads(const StyleData& Style, int32_t Width, int32_t Height, int32_t Pad, Pads& Out,
                      int64_t* ProbeCap = nullptr);
// The same through Cache (when not null): pads measured before for the same
// probe are taken from it, and those measured now are kept there.
VX_Status CachedPads(const StyleData& Style, PadCache* Cache, int32_t Width, int32_t Height, int32_t Pad, Pads& Out);

// The probe's pieces, for the tests of the measure: the effects drawn on it
// (in drawing order, with the sum of their bounds of reach) and one probe, a
// layer of Lw x Lh opaque pixels whose shape fills it padded by P, drawn
// into Out (Width x Height pixels).
std::vector<int> ProbeOrder(const StyleData& Style, int64_t& Bound);
VX_Status ProbeRender(const StyleData& Style, const std::vector<int>& Order, int64_t Lw, int64_t Lh, const Pads& P,
                      std::vector<uint8_t>& Out, int64_t& Width, int64_t& Height);

// The padded size, refused (1) beyond the limits of the header.
VX_Status PaddedSize(int32_t Width, int32_t Height, const Pads& P, int32_t& OutWidth, int32_t& OutHeight);

struct RenderArgs {
    const uint8_t* src;
    int32_t width, height, stride;
    const uint8_t* alpha;
    int32_t pad;
    uint8_t* dest;
    int32_t destWidth, destHeight, destStride;
    const uint8_t* backdrop;
    int32_t backdropStride, backdropX, backdropY;
    const Parallel* par = nullptr;  // the threads to draw with; null is one
};

// VXS_Render after its pointer checks, the automatic pads through Cache
// (may be null). Message is set on failure.
VX_Status Render(const StyleData& Style, const RenderArgs& A, std::string& Message, PadCache* Cache = nullptr);
// The same with the pads given (A.pad is not used); for the tests of step 1.
VX_Status RenderPadded(const StyleData& Style, const RenderArgs& A, const Pads& P, std::string& Message);

}  // namespace tessary::style
