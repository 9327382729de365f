// The style model: what a document holds, parsed and checked.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables.h"

namespace tessary::style {

enum class Order { Default, Listed };

struct Effect {
    const EffectDef* def = nullptr;
    bool enabled = true;
    std::vector<Value> values;  // one per def->options, in table order
    // Pixels attached with VXS_SetPattern (pattern-fill only; not written).
    std::vector<uint8_t> patternPixels;
    int32_t patternWidth = 0, patternHeight = 0;

    // The settings a document holds (attached pixels are not part of them).
    bool operator==(const Effect& O) const { return def == O.def && enabled == O.enabled && values == O.values; }
    // The pixels a pattern fill draws with; empty when it has none.
    PatternPixels Pattern() const;
};

struct StyleData {
    bool hasName = false;
    std::string name;
    Order order = Order::Default;
    int32_t fillOpacity = 100;
    int32_t opacity = 100;
    std::vector<Effect> effects;
    bool operator==(const StyleData&) const = default;
};

// The pads of step 1, per side.
struct Pads {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A style's automatic pads already measured, by the probe they were measured
// on: a picture of Width x Height is measured as one of min(Width, Cap) x
// min(Height, Cap) (Cap as the measure reports it). Every change of the
// style's effects, settings or patterns clears it. Safe for many threads at
// once: the entries are read and written under a lock held for a few
// instructions, never across a measure (a flag, as std::mutex is not in
// every toolchain the library is built with); it keeps the last few.
class PadCache {
public:
    bool Find(int32_t Width, int32_t Height, Pads& Out) const;
    void Store(int32_t Width, int32_t Height, int64_t Cap, const Pads& P);
    void Clear();

private:
    struct Entry {
        int64_t cap = 0, width = 0, height = 0;  // the probe's sides: min(Width, cap), min(Height, cap)
        Pads pads;
    };
    static constexpr std::size_t kEntries = 8;
    mutable std::atomic_flag busy_;  // clear: no thread is at the entries
    std::array<Entry, kEntries> entries_{};
    std::size_t count_ = 0, next_ = 0;
};

// An effect of Def with every option at its default.
Effect DefaultEffect(const EffectDef& Def);

// Parses a document. False with the message (place first) in Message.
bool ParseDocument(std::string_view Text, StyleData& Out, std::string& Message);
// The canonical JSON text.
std::string WriteDocument(const StyleData& Style);

// One setting from the tool's text form, checked like a document's value.
// Index -1: the style-wide settings. False with the message.
bool SetOptionText(StyleData& Style, int32_t Index, std::string_view Name, std::string_view Text,
                   std::string& Message);
// One setting as document text. False when Name is not an option there.
bool GetOptionText(const StyleData& Style, int32_t Index, std::string_view Name, std::string& Text);

}  // namespace tessary::style

struct VXS_Style {
    tessary::style::StyleData data;
    // How to render, not what: VXS_SetThreads (0 the available cores). Not
    // part of the document.
    int32_t threads = 0;
    // The automatic pads of data, for VXS_GetPaddedSize and VXS_Render (which
    // take the style as const, from any number of threads).
    mutable tessary::style::PadCache pads;
};
