// The small text readers the parse functions share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::paint::text {

std::string_view Trim(std::string_view s);
// Split on Sep; an empty text gives one empty item.
std::vector<std::string_view> Split(std::string_view s, char Sep);
// Whole text a decimal integer (optional sign) within the 32-bit range.
bool ParseInt(std::string_view s, int32_t* Out);
// Whole text a plain decimal number (digits, optional sign and fraction).
bool ParseNumber(std::string_view s, double* Out);
// The shared spelling rule (name_spelling.h) after trimming.
std::string NormalizeName(std::string_view s);

}  // namespace tessary::paint::text
