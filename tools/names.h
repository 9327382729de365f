// Names of the library's enumerations as the command line spells them, and
// the lookup from a typed name or number to its value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessary::cli {

struct NamedValue {
    int32_t value;
    const char* name;
};

std::span<const NamedValue> BlendModeNames();
std::span<const NamedValue> ContourNames();
std::span<const NamedValue> GradientPresetNames();
std::span<const NamedValue> GradientStyleNames();
std::span<const NamedValue> StrokePositionNames();

// "VX_STATUS_INVALID_PARAMETER" for 1; "unknown status" outside 0..5.
const char* StatusName(int32_t Status);

// Lower case, '_' and ' ' as '-', "colour" as "color": "Color_Burn",
// "colour burn" and "color-burn" all name the same thing.
std::string NormalizeName(std::string_view Text);

// A name from the list or one of its numbers; nullopt for anything else.
std::optional<int32_t> LookupName(std::span<const NamedValue> Names, std::string_view Text);

// The name of a value, or its number when the list has no name for it.
std::string NameOf(std::span<const NamedValue> Names, int32_t Value);

// Every name of the list joined by '|', for help texts and error messages.
std::string JoinNames(std::span<const NamedValue> Names);

}  // namespace tessary::cli
