// The colour syntax of documents, the tool and Python (VXS_ParseColor).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessary::style {

// #rgb, #rrggbb, rgb(r, g, b) or a CSS colour name; with AllowAlpha also
// #rgba, #rrggbbaa and "transparent". Rgba: red, green, blue, alpha (255
// when none is given). False with the reason in Why (the text quoted).
bool ParseColor(std::string_view Text, bool AllowAlpha, uint8_t Rgba[4], std::string& Why);

// "#rrggbb", lower case.
std::string ColorText(const uint8_t Rgb[3]);

}  // namespace tessary::style
