// How a name may be spelt wherever one is taken (effects, options, blend
// modes, presets): case does not matter, '_' and ' ' stand for '-', and
// "colour" for "color", so "Color_Burn", "colour burn" and "color-burn" are
// one name. Header only: the styles library and the tool share it.
#pragma once

#include <string>
#include <string_view>

namespace tessary {

inline std::string NormalizeName(std::string_view Text) {
    std::string out;
    for (char c : Text) {
        if (c == '_' || c == ' ') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out += c;
    }
    for (std::size_t at; (at = out.find("colour")) != std::string::npos;) out.replace(at, 6, "color");
    return out;
}

}  // namespace tessary
