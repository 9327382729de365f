/*
 * Fixes the output size first, from the backdrop if there is one and otherwise by asking the
 * library for the padded size, then has the library draw into a buffer of that size. A status
 * other than OK leaves as a RunError.
 */
#include "style_render.h"

#include <string>

#include "error.h"

namespace tessary::cli {

Image RenderStyle(const RenderInput& In) {
    // In.layer must be set, as it is dereferenced unchecked; shape and backdrop may stay null.
    const Image& layer = *In.layer;
    int32_t width = 0, height = 0, left = 0, top = 0;
    if (In.backdrop) {
        width = In.backdrop->width;
        height = In.backdrop->height;
    } else {
        const VXS_Status s =
            VXS_GetPaddedSize(In.style, layer.width, layer.height, In.pad, &width, &height, &left, &top);
        if (s == VXS_STATUS_OUT_OF_MEMORY) throw RunError("out of memory while measuring the pad");
        if (s != VXS_STATUS_OK)
            throw RunError("the padded picture would be too large for the library (" + std::to_string(layer.width) +
                           "x" + std::to_string(layer.height) + " and pad " +
                           (In.pad == VXS_PAD_AUTO ? std::string("auto") : std::to_string(In.pad)) + ")");
    }
    Image out = Image::Unset(width, height);
    char why[512];
    // Without a backdrop its pointer is null and its stride 0.
    const VXS_Status s =
        VXS_Render(In.style, layer.pixels.data(), layer.width, layer.height, layer.stride(),
                   In.shape ? In.shape->levels.data() : nullptr, In.pad, out.pixels.data(), width, height,
                   out.stride(), In.backdrop ? In.backdrop->pixels.data() : nullptr,
                   In.backdrop ? In.backdrop->stride() : 0, In.x, In.y, why, sizeof why);
    if (s != VXS_STATUS_OK) throw RunError(why);
    return out;
}

}  // namespace tessary::cli
