// The library's name lists as spans of (number, name), for the gallery's
// sheets and the web helpers; the names come from the styles library's
// table (catalogue.h), keyed as it keys them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessary::cli {

struct NamedValue {
    int32_t value;
    const char* name;
};

// The list the library keys Key ("blend-mode", "contour", "position",
// "gradient-style", "preset"); empty when it has none.
std::span<const NamedValue> NameListOf(std::string_view Key);

inline std::span<const NamedValue> BlendModeNames() { return NameListOf("blend-mode"); }
inline std::span<const NamedValue> ContourNames() { return NameListOf("contour"); }
inline std::span<const NamedValue> GradientPresetNames() { return NameListOf("preset"); }
inline std::span<const NamedValue> GradientStyleNames() { return NameListOf("gradient-style"); }
inline std::span<const NamedValue> StrokePositionNames() { return NameListOf("position"); }

// "VX_STATUS_INVALID_PARAMETER" for 1; "unknown status" outside 0..5.
const char* StatusName(int32_t Status);

}  // namespace tessary::cli
