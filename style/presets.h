// The presets shipped in the library: style/presets/NAME.json, embedded as
// text at build time (embed_presets.cmake), sorted by name.
#pragma once

#include <cstddef>
#include <span>

namespace tessary::style {

struct Preset {
    const char* name;
    const char* text;
    std::size_t size;
};

std::span<const Preset> Presets();

}  // namespace tessary::style
