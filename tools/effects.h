// The effects table: one entry per entry point the tool can run, each with its
// options (one per argument), its renderer and the settings the gallery shows.
// Adding an effect is one entry in effects.cpp and one renderer beside it:
// the option kinds cover every argument type of the entry points (numbers,
// switches, colours with their --*-blue/green/red components, blend modes,
// contours, stroke positions, gradient styles and presets, pattern pictures),
// and the gallery and the help pick the new entry up from the table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"
#include "options.h"

namespace tessary::cli {

// What a renderer works on: the picture and its shape mask, same size.
struct Layer {
    const Image& src;
    const Mask& alpha;
};

// Calls the entry point with the settings; Dest arrives as a copy of Src and
// holds the result when the status is 0.
using Renderer = int32_t (*)(const Settings& S, const Layer& In, Image& Dest);

// One gallery picture: a caption and the options that differ from the defaults.
struct DemoVariant {
    const char* label;
    std::vector<std::string> args;
};

struct EffectEntry {
    const char* name;        // "drop-shadow"
    const char* entryPoint;  // "VX_DropShadow", named in messages
    const char* summary;
    std::vector<OptionDef> options;
    Renderer render;
    std::vector<DemoVariant> demo;
};

std::span<const EffectEntry> Effects();

// By name, with the spellings of NormalizeName, or by entry-point name; null if none.
const EffectEntry* FindEffect(std::string_view Name);

}  // namespace tessary::cli
