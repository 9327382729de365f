// Drawing a style on a picture with VXS_Render: the padded size from
// VXS_GetPaddedSize, or the backdrop's size when there is one.
#pragma once

#include <cstdint>

#include "image.h"
#include "tessary_style.h"

namespace tessary::cli {

struct RenderInput {
    const VXS_Style* style = nullptr;
    const Image* layer = nullptr;
    const Mask* shape = nullptr;  // null: the layer's own alpha
    int32_t pad = 0;              // VXS_PAD_AUTO or a number of pixels
    const Image* backdrop = nullptr;
    int32_t x = 0, y = 0;         // where the layer's top-left lands on the backdrop
};

// The result; throws RunError with the library's message.
Image RenderStyle(const RenderInput& In);

}  // namespace tessary::cli
