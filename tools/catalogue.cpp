/*
 * Turns the styles library's JSON description of its effects into the structures the rest of the
 * tool searches. Library() runs Read once and keeps the result until the program ends, so effects
 * found through it, and their options, can be held by pointer. Read takes the name lists before
 * the effects, because ReadOption looks up the numbers of named values in them. A key fetched with
 * at() must exist, or the JSON library throws; one fetched with Text() may be missing. Effects and
 * presets are looked up with forgiving spelling, options by exact name.
 */
#include "catalogue.h"

#include <nlohmann/json.hpp>

#include "error.h"
#include "tessary_style.h"

namespace tessary::cli {

namespace {

using Json = nlohmann::json;

// Gives an empty string when the key is missing or its value is not a string, so a default written
// as a JSON number would read as empty.
std::string Text(const Json& Object, const char* Key) {
    const auto at = Object.find(Key);
    return at != Object.end() && at->is_string() ? at->get<std::string>() : std::string();
}

std::vector<NameEntry> ReadNames(const Json& List) {
    std::vector<NameEntry> out;
    for (const Json& n : List) out.push_back({n.at("value").get<int32_t>(), n.at("name").get<std::string>()});
    return out;
}

// The kind is settled in two steps: first from the word in kind, then a non-empty names array
// overrides it with Named. A word not tested here, such as blend-mode, stays ValueKind::Text
// unless names follow.
OptionInfo ReadOption(const Json& O, const std::vector<NameList>& Lists) {
    OptionInfo o;
    o.name = O.at("name").get<std::string>();
    o.kindName = Text(O, "kind");
    o.fallback = Text(O, "default");
    o.unit = Text(O, "unit");
    o.meaning = Text(O, "meaning");
    if (o.kindName == "integer") o.kind = ValueKind::Integer;
    else if (o.kindName == "number") o.kind = ValueKind::Number;
    else if (o.kindName == "switch") o.kind = ValueKind::Switch;
    else if (o.kindName == "color") o.kind = ValueKind::Color;
    else if (o.kindName == "pattern") o.kind = ValueKind::Pattern;
    // contains comes first because operator[] on a const JSON object must not be given a missing
    // key. Both bounds have to be numbers, so an option with just a min stays unranged.
    if (O.contains("min") && O.contains("max") && O["min"].is_number() && O["max"].is_number() &&
        (o.kind == ValueKind::Integer || o.kind == ValueKind::Number)) {
        o.ranged = true;
        o.min = O["min"].get<double>();
        o.max = O["max"].get<double>();
    }
    if (const auto names = O.find("names"); names != O.end() && names->is_array() && !names->empty()) {
        o.kind = ValueKind::Named;
        std::vector<std::string> wanted;
        for (const Json& n : *names) wanted.push_back(n.get<std::string>());
        // The numbers come from the list of the same names; a list the
        // library gives no numbers for is numbered in its order.
        for (const NameList& list : Lists) {
            // A list matches when it holds the same names in the same order. The loop does not
            // stop at a match, so with several the last one wins.
            if (list.names.size() != wanted.size()) continue;
            bool same = true;
            for (std::size_t k = 0; k < wanted.size() && same; ++k) same = list.names[k].name == wanted[k];
            if (same) o.names = list.names;
        }
        // wanted has at least one name here, so an empty o.names means that no list matched. Names
        // a, b, c then get 0, 1, 2.
        if (o.names.empty())
            for (std::size_t k = 0; k < wanted.size(); ++k) o.names.push_back({static_cast<int32_t>(k), wanted[k]});
    }
    return o;
}

// The tool's own entry: the shape as an opaque grey picture.
EffectInfo AlphaChannel() {
    EffectInfo e;
    e.name = "alpha-channel";
    e.function = "VX_GetAlphaChannel";
    e.meaning = "the shape (the picture's alpha channel, or --mask) as an opaque grey picture; the tool's own, "
                "not an effect of a style";
    e.toolOnly = true;
    return e;
}

Catalogue Read() {
    const char* text = VXS_DescribeEffects();
    if (!text) throw RunError("the styles library could not describe its effects (out of memory)");
    const Json d = Json::parse(text);
    Catalogue c;
    for (const auto& [key, list] : d.at("names").items()) c.nameLists.push_back({key, ReadNames(list)});
    for (const Json& e : d.at("effects")) {
        EffectInfo info;
        info.name = e.at("name").get<std::string>();
        info.function = Text(e, "function");
        info.meaning = Text(e, "meaning");
        info.behind = Text(e, "layer") == "behind";
        for (const Json& o : e.at("options")) {
            if (o.at("name") == "enabled") continue;  // an effect named on the command line is drawn
            info.options.push_back(ReadOption(o, c.nameLists));
        }
        // Another spelling of an option ("--preset NAME" sets the gradient,
        // "--contour-points" the contour): the library takes it by its own name.
        if (const auto aliases = e.find("aliases"); aliases != e.end())
            for (const Json& a : *aliases) {
                // Aliases go into the same vector after the effect's own options, so Option, which
                // returns the first match, prefers the real option if two names are equal.
                OptionInfo alias = ReadOption(a, c.nameLists);
                alias.alias = true;
                alias.sets = Text(a, "sets");
                info.options.push_back(std::move(alias));
            }
        if (const auto off = e.find("not-offered"); off != e.end())
            for (const Json& n : *off) info.notOffered.push_back({Text(n, "name"), Text(n, "why")});
        c.effects.push_back(std::move(info));
    }
    c.effects.push_back(AlphaChannel());
    for (const Json& o : d.at("style-options")) c.styleOptions.push_back(ReadOption(o, c.nameLists));
    for (const Json& p : d.at("presets")) c.presets.push_back(p.get<std::string>());
    // Without default-order the three order fields stay empty. A string value is the rule in
    // words; an array is sorted by whether its key starts with behind.
    if (const auto order = d.find("default-order"); order != d.end()) {
        for (const auto& [key, value] : order->items()) {
            if (value.is_string()) {
                c.orderRule = value.get<std::string>();
            } else if (key.starts_with("behind")) {
                for (const Json& n : value) c.orderBehind.push_back(n.get<std::string>());
            } else {
                for (const Json& n : value) c.orderAbove.push_back(n.get<std::string>());
            }
        }
    }
    c.colors = Text(d, "colors");
    return c;
}

// "VX_DropShadow", "drop_shadow" and "DropShadow" all become "dropshadow".
std::string Squash(std::string_view Name) {
    std::string out;
    for (char c : NormalizeName(Name))
        if (c != '-') out += c;
    if (out.starts_with("vx")) out.erase(0, 2);
    return out;
}

}  // namespace

const OptionInfo* EffectInfo::Option(std::string_view Name) const {
    for (const OptionInfo& o : options)
        if (o.name == Name) return &o;
    return nullptr;
}

const NotOffered* EffectInfo::NotOfferedOption(std::string_view Name) const {
    for (const NotOffered& n : notOffered)
        if (n.name == Name) return &n;
    return nullptr;
}

const EffectInfo* Catalogue::Find(std::string_view Name) const {
    const std::string wanted = Squash(Name);
    // An effect read without a function squashes to an empty function name, which an empty wanted
    // would match.
    if (wanted.empty()) return nullptr;
    for (const EffectInfo& e : effects)
        if (wanted == Squash(e.name) || wanted == Squash(e.function)) return &e;
    return nullptr;
}

std::string Catalogue::EffectNames() const {
    std::string out;
    for (const EffectInfo& e : effects) out += (out.empty() ? "" : ", ") + e.name;
    return out;
}

bool Catalogue::IsPreset(std::string_view Name) const {
    const std::string wanted = NormalizeName(Name);
    for (const std::string& p : presets)
        if (p == wanted) return true;
    return false;
}

const Catalogue& Library() {
    // Initialised on the first call; if Read throws, it stays unset and the next call tries again.
    static const Catalogue catalogue = Read();
    return catalogue;
}

const char* DescriptionText() {
    const char* text = VXS_DescribeEffects();
    if (!text) throw RunError("the styles library could not describe its effects (out of memory)");
    return text;
}

std::string JoinOr(const std::vector<std::string>& Items) {
    std::string out;
    // k == 0 is tested first, so a single item gets no "or" before it.
    for (std::size_t k = 0; k < Items.size(); ++k)
        out += (k == 0 ? "" : k + 1 == Items.size() ? " or " : ", ") + Items[k];
    return out;
}

}  // namespace tessary::cli
