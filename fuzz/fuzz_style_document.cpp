// Style documents from any bytes: parsing never crashes; a document that
// parses writes back to text that parses to the same text again; rendering
// a small picture with it either succeeds or refuses cleanly (Dest then
// untouched, unless one of the ten functions ran out of memory while
// drawing), and the same render gives the same bytes twice.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tessary_style.h"

namespace {

std::string Write(const VXS_Style* S) {
    int32_t n = 0;
    if (VXS_WriteStyle(S, nullptr, 0, &n) != 0) std::abort();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    if (VXS_WriteStyle(S, text.data(), n + 1, &n) != 0) std::abort();
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Dissolve and noise draw from rand(): the same render twice may differ.
bool Random(const std::string& Text) {
    if (Text.find("\"dissolve\"") != std::string::npos) return true;
    for (std::size_t at = Text.find("\"noise\": "); at != std::string::npos; at = Text.find("\"noise\": ", at + 1))
        if (Text.compare(at + 9, 2, "0,") != 0 && Text.compare(at + 9, 2, "0\n") != 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 1 << 16) return 0;
    VXS_Style* style = nullptr;
    char msg[512];
    const VXS_Status s = VXS_ParseStyle(reinterpret_cast<const char*>(Data), static_cast<int32_t>(Size), &style, msg, 512);
    if (s != VXS_STATUS_OK) {
        if (style || (s != VXS_STATUS_BAD_DOCUMENT && s != VXS_STATUS_OUT_OF_MEMORY) || !msg[0]) std::abort();
        return 0;
    }
    const std::string text = Write(style);
    VXS_Style* again = nullptr;
    if (VXS_ParseStyle(text.data(), static_cast<int32_t>(text.size()), &again, msg, 512) != 0) std::abort();
    if (Write(again) != text) std::abort();
    VXS_FreeStyle(again);

    // A small layer; big pads and shadows stay bounded by the option ranges.
    const int32_t w = 9, h = 7;
    std::vector<uint8_t> layer(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t k = 0; k < layer.size(); ++k) layer[k] = static_cast<uint8_t>(k * 29 + Size);
    int32_t pw = 0, ph = 0, ox = 0, oy = 0;
    const int32_t pad = Size % 3 == 0 ? 0 : VXS_PAD_AUTO;
    if (VXS_GetPaddedSize(style, w, h, pad, &pw, &ph, &ox, &oy) == 0 && int64_t{pw} * ph <= 4 << 20) {
        std::vector<uint8_t> dest(static_cast<std::size_t>(pw) * ph * 4, 0x77), first;
        const std::vector<uint8_t> before = dest;
        for (int round = 0; round < 2; ++round) {
            const VXS_Status r = VXS_Render(style, layer.data(), w, h, 4 * w, nullptr, pad, dest.data(), pw, ph, 4 * pw,
                                            nullptr, 0, 0, 0, msg, 512);
            if (r != 0 && r != VXS_STATUS_BAD_DOCUMENT && r != VXS_STATUS_OUT_OF_MEMORY) std::abort();
            if (r == VXS_STATUS_BAD_DOCUMENT && dest != before) std::abort();
            if (r != 0) break;
            if (round == 0) {
                first = dest;
                dest = before;
            } else if (dest != first && !Random(text)) {
                std::abort();
            }
        }
    }
    VXS_FreeStyle(style);
    return 0;
}
