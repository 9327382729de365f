// The effects as entries with their options and one renderer, made from the
// library's table (catalogue.h) for the gallery and the web helpers: each
// entry draws through a style of that one effect at pad 0 (VXS_Render),
// which gives exactly the effect function's bytes. alpha-channel is the
// tool's own entry and draws the shape as a grey picture.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "image.h"
#include "options.h"

namespace tessary::cli {

// What a renderer works on: the picture and its shape mask, same size.
struct Layer {
    const Image& src;
    const Mask& alpha;
};

// Draws the settings' effect on the layer into Dest (the layer's size);
// returns the library's status (a message, when there is one, goes to
// stderr). Dest may be the layer's picture.
using Renderer = int32_t (*)(const Settings& S, const Layer& In, Image& Dest);

struct EffectEntry {
    const char* name;        // "drop-shadow"
    const char* entryPoint;  // "VX_DropShadow"
    const char* summary;
    std::vector<OptionDef> options;
    Renderer render;
    const EffectInfo* info;
};

std::span<const EffectEntry> Effects();

// By name, with the spellings of NormalizeName, or by entry-point name; null if none.
const EffectEntry* FindEffect(std::string_view Name);

// Draws S's effect through a one-effect style at pad 0; throws RunError with
// the library's message. Dest may be In.src.
void RenderEffect(const Settings& S, const Layer& In, Image& Dest);

// The shape as an opaque grey picture (alpha-channel).
Image ShapePicture(const Mask& Shape);

}  // namespace tessary::cli
