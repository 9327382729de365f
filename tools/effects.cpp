#include "effects.h"

#include <cstring>
#include <deque>
#include <iostream>

#include "error.h"
#include "help_text.h"
#include "style_render.h"
#include "tessary.h"

namespace tessary::cli {

namespace {

OptionKind KindOf(const OptionInfo& O) {
    switch (O.kind) {
        case ValueKind::Integer: return OptionKind::Integer;
        case ValueKind::Number: return OptionKind::Number;
        case ValueKind::Switch: return OptionKind::Switch;
        case ValueKind::Color: return OptionKind::Color;
        case ValueKind::Pattern: return OptionKind::Picture;
        case ValueKind::Text: return OptionKind::Text;
        case ValueKind::Named: break;
    }
    if (O.kindName == "blend-mode") return OptionKind::BlendMode;
    if (O.kindName == "contour") return OptionKind::Contour;
    if (O.kindName == "position") return OptionKind::StrokePosition;
    if (O.kindName == "gradient-style") return OptionKind::GradientStyle;
    if (O.kindName == "gradient-preset") return OptionKind::GradientPreset;
    return OptionKind::Text;
}

int32_t RenderOne(const Settings& S, const Layer& In, Image& Dest) {
    try {
        RenderEffect(S, In, Dest);
        return VX_STATUS_OK;
    } catch (const RunError& e) {
        std::cerr << "tessary: " << e.what() << "\n";
        return VX_STATUS_INVALID_PARAMETER;
    }
}

struct Entries {
    std::deque<std::string> words;  // the help texts the entries point to
    std::vector<EffectEntry> entries;
};

const Entries& Table() {
    static const Entries table = [] {
        Entries t;
        for (const EffectInfo& e : Library().effects) {
            EffectEntry entry{e.name.c_str(), e.function.c_str(), e.meaning.c_str(), {}, RenderOne, &e};
            for (const OptionInfo& o : e.options) {
                t.words.push_back(OptionWords(o, true));
                entry.options.push_back({o.name.c_str(), KindOf(o), o.fallback.c_str(), t.words.back().c_str()});
            }
            t.entries.push_back(std::move(entry));
        }
        return t;
    }();
    return table;
}

}  // namespace

std::span<const EffectEntry> Effects() { return Table().entries; }

const EffectEntry* FindEffect(std::string_view Name) {
    const EffectInfo* info = Library().Find(Name);
    if (!info) return nullptr;
    for (const EffectEntry& e : Table().entries)
        if (e.info == info) return &e;
    return nullptr;
}

Image ShapePicture(const Mask& Shape) {
    Image out(Shape.width, Shape.height);
    for (std::size_t k = 0; k < Shape.levels.size(); ++k) {
        std::memset(&out.pixels[4 * k], Shape.levels[k], 3);
        out.pixels[4 * k + 3] = 255;
    }
    return out;
}

void RenderEffect(const Settings& S, const Layer& In, Image& Dest) {
    if (S.effect->toolOnly) {
        Dest = ShapePicture(In.alpha);
        return;
    }
    StyleHandle style;
    S.AddTo(style.get());
    RenderInput input;
    input.style = style.get();
    input.layer = &In.src;
    input.shape = &In.alpha;
    Dest = RenderStyle(input);
}

}  // namespace tessary::cli
