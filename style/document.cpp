// Style documents: parsing with refusals that name their place, and the
// canonical writer.
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "color.h"
#include "model.h"

namespace tessary::style {

namespace {

using Json = nlohmann::ordered_json;

// A refusal carrying its message out of the checks.
struct Refusal {
    // Holds the finished message, place included. ParseDocument and SetOptionText catch the
    // Refusal and hand this text to their caller as Message.
    std::string message;
};

// Ends a check by throwing, so the readers need no error returns and the code after a call can
// rely on the tested condition. Place "effects[0].enabled" gives "effects[0].enabled: " followed
// by Why; an empty Place gives Why alone.
[[noreturn]] void Refuse(const std::string& Place, const std::string& Why) {
    throw Refusal{Place.empty() ? Why : Place + ": " + Why};
}

// A text is quoted as it stands instead of being dumped, so the message shows no JSON escapes and
// building it cannot throw over bad UTF-8. Other values appear as JSON, such as [1,2] or null.
std::string Shown(const Json& V) {
    if (V.is_string()) return "'" + V.get<std::string>() + "'";
    return V.dump();
}

// Used where the value itself could be a long list or object and quoting it would swamp the
// message. A number is what remains once the other JSON types are ruled out.
const char* TypeOf(const Json& V) {
    if (V.is_object()) return "an object";
    if (V.is_array()) return "an array";
    if (V.is_string()) return "a text";
    if (V.is_boolean()) return "true or false";
    if (V.is_null()) return "null";
    return "a number";
}

// Whole values lose their fraction, so 100.0 reads "100" while 0.5 stays "0.5". The 1e15 bound
// keeps the cast well within int64_t and within the range where a double holds whole numbers
// exactly.
std::string NumberText(double V) {
    if (std::floor(V) == V && std::fabs(V) < 1e15) return std::to_string(static_cast<int64_t>(V));
    return Json(V).dump();
}

std::string RangeText(const OptionDef& O) { return NumberText(O.min) + ".." + NumberText(O.max); }

// Lists the accepted names for a refusal, separated by ", " with none before the first.
std::string NameList(std::span<const NamedValue> Names) {
    std::string out;
    for (const NamedValue& n : Names) out += (out.empty() ? "" : ", ") + std::string(n.name);
    return out;
}

// A number of the document within Lo..Hi, named by Place.
double ReadNumber(const Json& V, double Lo, double Hi, const std::string& Place) {
    if (!V.is_number()) Refuse(Place, "expected a number, got " + Shown(V));
    const double d = V.get<double>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(d >= Lo && d <= Hi)) Refuse(Place, NumberText(d) + " is outside " + NumberText(Lo) + ".." + NumberText(Hi));
    return d;
}

// Reads one contour coordinate. A float is accepted when it has no fraction, so 12.0 counts as 12
// while 12.5 is refused; ReadNumber then holds it to 0..255, which makes the narrowing cast exact.
int32_t ReadLevel(const Json& V, const std::string& Place) {
    if (!V.is_number_integer() && !V.is_number_unsigned() &&
        !(V.is_number_float() && std::floor(V.get<double>()) == V.get<double>()))
        Refuse(Place, "expected an integer, got " + Shown(V));
    return static_cast<int32_t>(ReadNumber(V, 0, 255, Place));
}

// Contour points: {"points": [[IN, OUT], ...], "corners": [...]}, or a list
// of pairs (the alias contour-points).
paint::ContourPoints ReadPoints(const Json& V, const std::string& Place) {
    // Starts by taking V itself as the list of pairs; the object form redirects both pointers to
    // members of V. Nothing is copied, so V must stay alive while they are used.
    const Json* points = &V;
    const Json* corners = nullptr;
    std::string at = Place;
    if (V.is_object()) {
        // Unknown keys are refused before 'points' is looked up, so a misspelt key is reported by
        // its own name and not as a missing 'points'.
        for (const auto& [key, value] : V.items())
            if (key != "points" && key != "corners") Refuse(Place, "unknown key '" + key + "' (points, corners)");
        const auto p = V.find("points");
        if (p == V.end()) Refuse(Place, "missing key 'points' ([[IN, OUT], ...])");
        points = &*p;
        // The place follows the form used: a bad second pair is reported at "[1]" after Place for
        // a plain list, and at ".points[1]" for the object form.
        at = Place + ".points";
        const auto c = V.find("corners");
        if (c != V.end()) corners = &*c;
    }
    if (!points->is_array()) Refuse(at, std::string("expected a list of [IN, OUT] points, got ") + TypeOf(*points));
    // A curve needs two ends, hence at least 2 points; the upper limit equals the number of
    // distinct inputs in 0..255, which strictly increasing points cannot exceed.
    if (points->size() < 2 || points->size() > 256)
        Refuse(at, "a contour takes 2..256 points, got " + std::to_string(points->size()));
    paint::ContourPoints out;
    for (std::size_t k = 0; k < points->size(); ++k) {
        const Json& p = (*points)[k];
        const std::string place = at + "[" + std::to_string(k) + "]";
        if (!p.is_array() || p.size() != 2) Refuse(place, "expected a point [IN, OUT], got " + Shown(p));
        paint::ContourPoint q;
        q.In = ReadLevel(p[0], place + "[0]");
        q.Out = ReadLevel(p[1], place + "[1]");
        // Keeps the inputs strictly increasing. For [[0,0],[128,200],[128,255]] the third point is
        // refused, since 128 <= 128; the first point has nothing to compare with.
        if (!out.Points.empty() && q.In <= out.Points.back().In)
            Refuse(place, "input " + std::to_string(q.In) + " does not follow " + std::to_string(out.Points.back().In) +
                              " (inputs must increase)");
        out.Points.push_back(q);
    }
    // Corners are read after the points because their count must match the points already stored.
    // Without the key, each point keeps the default of its Corner member.
    if (corners) {
        const std::string place = Place + ".corners";
        if (!corners->is_array() || corners->size() != out.Points.size())
            Refuse(place, "expected one true or false per point (" + std::to_string(out.Points.size()) + "), got " +
                              Shown(*corners));
        for (std::size_t k = 0; k < corners->size(); ++k) {
            if (!(*corners)[k].is_boolean())
                Refuse(place + "[" + std::to_string(k) + "]", "expected true or false, got " + Shown((*corners)[k]));
            out.Points[k].Corner = (*corners)[k].get<bool>();
        }
    }
    return out;
}

// The text form IN:OUT[c],... of contour points.
std::string PointsText(const paint::ContourPoints& P) {
    // An example of the result is "0:0,128:200c,255:255", where the trailing c marks a corner.
    // GetOptionText returns this form for the contour alias.
    std::string out;
    for (const paint::ContourPoint& q : P.Points) {
        if (!out.empty()) out += ',';
        out += std::to_string(q.In) + ':' + std::to_string(q.Out) + (q.Corner ? "c" : "");
    }
    return out;
}

// Tells the forms apart by JSON type, and a text further by its content: a colon means points,
// otherwise it must be a known name. The result keeps either a contour number of 0 or more in
// integer, or -1 there with the curve in points; ContourJson and GetOptionText rely on that sign.
Value ContourValue(const OptionDef& O, const Json& V, const std::string& Place) {
    Value out;
    const auto names = AcceptedNames(O);
    if (V.is_object() || V.is_array()) {
        out.integer = -1;
        out.points = ReadPoints(V, Place);
    } else if (V.is_string() && V.get<std::string>().find(':') != std::string::npos) {
        std::string why;
        // The parser's own reason goes into the refusal, so the message tells what is wrong with
        // the points text and not merely that it failed.
        if (!paint::ParseContourPoints(V.get<std::string>(), &out.points, &why)) Refuse(Place, why);
        out.integer = -1;
    } else if (V.is_string()) {
        const auto found = LookupName(names, V.get<std::string>());
        if (!found)
            Refuse(Place, Shown(V) + " is not a contour (" + NameList(names) + ", or points IN:OUT,...)");
        out.integer = *found;
    } else if (V.is_number_integer() || V.is_number_unsigned()) {
        // An unsigned value above INT64_MAX would change sign in a plain cast. Capping it first
        // keeps it huge and positive, so the range test below refuses it.
        const int64_t n = V.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(V.get<uint64_t>(), INT64_MAX))
                                                 : V.get<int64_t>();
        if (n < 0 || n > static_cast<int64_t>(O.max)) Refuse(Place, Shown(V) + " is not a contour number (0..7)");
        out.integer = static_cast<int32_t>(n);
    } else {
        Refuse(Place, "expected a contour name, number or points, got " + Shown(V));
    }
    return out;
}

// A gradient: a preset name or number, stops text, or the object form.
Value GradientValue(const OptionDef& O, const Json& V, const std::string& Place) {
    Value out;
    // For a gradient, integer is a flag: 1 means the gradient member applies, 0 means "none". It
    // is set up front, and only the "none" branch clears it.
    out.integer = 1;
    // The option table decides whether an option may go without a gradient: just those whose
    // fallback is "none" accept that word.
    const bool noneAllowed = std::string(O.fallback) == "none";
    if (V.is_string()) {
        const std::string text = V.get<std::string>();
        // Must come before ParseGradient, so that "none" is settled by the option's own rule and
        // not read as a preset name or stops.
        if (NormalizeName(text) == "none") {
            if (!noneAllowed) Refuse(Place, "'none' is not a gradient here (a preset name or stops)");
            out.integer = 0;
            return out;
        }
        std::string why;
        if (!paint::ParseGradient(text, &out.gradient, &why)) Refuse(Place, why);
        return out;
    }
    if (V.is_number_integer() || V.is_number_unsigned()) {
        const int64_t n = V.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(V.get<uint64_t>(), INT64_MAX))
                                                 : V.get<int64_t>();
        // Preset numbers run from 0 to kPresetCount - 1. The test is done on the 64-bit value, so
        // the cast to int32_t below cannot wrap a large number into a valid preset.
        if (n < 0 || n >= paint::kPresetCount) Refuse(Place, Shown(V) + " is not a gradient preset number (0..6)");
        paint::PresetGradient(static_cast<int32_t>(n), false, &out.gradient);
        return out;
    }
    if (!V.is_object()) Refuse(Place, "expected a gradient (a preset name, stops text or an object), got " + Shown(V));
    bool colors = false, opacities = false;
    for (const auto& [key, value] : V.items()) {
        // Keys are compared in normalized form but quoted in messages as the document spells them.
        const std::string k = NormalizeName(key);
        const std::string place = Place + "." + key;
        if (k != "color-stops" && k != "opacity-stops")
            Refuse(Place, "unknown key '" + key + "' (color-stops, opacity-stops)");
        // Two differently spelled keys can normalize to the same name, which the exact comparison
        // in DuplicateFinder does not notice. The reference picks the flag of this kind of stop,
        // so a second list is refused and not appended to the first.
        bool& seen = k == "color-stops" ? colors : opacities;
        if (seen) Refuse(Place, "'" + key + "' given twice");
        seen = true;
        if (!value.is_array()) Refuse(place, std::string("expected a list of stops, got ") + TypeOf(value));
        if (value.size() > 256) Refuse(place, "a gradient takes at most 256 stops of each kind");
        for (std::size_t i = 0; i < value.size(); ++i) {
            const Json& stop = value[i];
            const std::string at = place + "[" + std::to_string(i) + "]";
            const bool color = k == "color-stops";
            const char* what = color ? "color" : "opacity";
            if (!stop.is_object())
                Refuse(at, std::string("expected a stop {\"position\": P, \"") + what + "\": ...}, got " + Shown(stop));
            // Midpoint may be left out and is then 50. The other starting values never reach a
            // stored stop, because hasPosition and hasValue must both be set before the stop is
            // added.
            double position = -1, midpoint = 50, opacity = 100;
            uint8_t rgba[4] = {0, 0, 0, 255};
            bool hasPosition = false, hasValue = false;
            for (const auto& [sk, sv] : stop.items()) {
                if (sk == "position") {
                    position = ReadNumber(sv, 0, 100, at + ".position");
                    hasPosition = true;
                } else if (sk == "midpoint") {
                    // The midpoint range is 1..99, unlike the 0..100 of position and opacity, so a
                    // midpoint can never coincide with either end of its interval.
                    midpoint = ReadNumber(sv, 1, 99, at + ".midpoint");
                } else if (color && NormalizeName(sk) == "color") {
                    if (!sv.is_string()) Refuse(at + "." + sk, "expected a colour text such as '#202040', got " + Shown(sv));
                    std::string why;
                    // AllowAlpha is false because a colour stop has no alpha of its own:
                    // transparency goes into the separate opacity stops, and only the first three
                    // bytes of rgba are used.
                    if (!ParseColor(sv.get<std::string>(), false, rgba, why)) Refuse(at + "." + sk, why);
                    hasValue = true;
                } else if (!color && sk == "opacity") {
                    opacity = ReadNumber(sv, 0, 100, at + ".opacity");
                    hasValue = true;
                } else {
                    Refuse(at, "unknown key '" + sk + "' (position, " + what + ", midpoint)");
                }
            }
            if (!hasPosition) Refuse(at, "missing key 'position'");
            if (!hasValue) Refuse(at, std::string("missing key '") + what + "'");
            if (color)
                out.gradient.Colors.push_back({position, rgba[0], rgba[1], rgba[2], midpoint});
            else
                out.gradient.Opacities.push_back({position, opacity, midpoint});
        }
    }
    return out;
}

// Makes a whole number print as an integer, so a position of 50.0 is written as 50 and not 50.0.
// The bounds are those of NumberText.
Json NumberJson(double V) {
    if (std::floor(V) == V && std::fabs(V) < 1e15) return static_cast<int64_t>(V);
    return V;
}

// Picks the shortest form that says the same: "none" for flag 0, the preset's name when Preset is
// 0 or more, and the full stop lists otherwise.
Json GradientJson(const Value& V) {
    if (V.integer == 0) return "none";
    const paint::Gradient& g = V.gradient;
    if (g.Preset >= 0) return paint::PresetName(g.Preset);
    Json colors = Json::array(), opacities = Json::array();
    for (const paint::ColorStop& c : g.Colors) {
        const uint8_t rgb[3] = {c.Red, c.Green, c.Blue};
        // The braces build an object and not a nested list, because the library reads a list of
        // pairs that each begin with a text as key and value.
        colors.push_back({{"position", NumberJson(c.Position)}, {"color", ColorText(rgb)}, {"midpoint", NumberJson(c.Midpoint)}});
    }
    for (const paint::OpacityStop& o : g.Opacities)
        opacities.push_back(
            {{"position", NumberJson(o.Position)}, {"opacity", NumberJson(o.Opacity)}, {"midpoint", NumberJson(o.Midpoint)}});
    Json out = Json::object();
    out["color-stops"] = colors;
    out["opacity-stops"] = opacities;
    return out;
}

// A number of 0 or more is written as its name; a negative one means the curve is in points. This
// is the reverse of ContourValue, which reads both forms back.
Json ContourJson(const OptionDef& O, const Value& V) {
    if (V.integer >= 0) return NameOf(NamesOf(O.kind), V.integer);
    Json points = Json::array(), corners = Json::array();
    bool anyCorner = false;
    for (const paint::ContourPoint& q : V.points.Points) {
        points.push_back(Json::array({q.In, q.Out}));
        corners.push_back(q.Corner);
        anyCorner = anyCorner || q.Corner;
    }
    Json out = Json::object();
    out["points"] = points;
    // The corner list is left out when no point is a corner. Otherwise it has one entry per point,
    // as ReadPoints requires.
    if (anyCorner) out["corners"] = corners;
    return out;
}

// The value of option O from a document value, checked.
Value ReadValue(const OptionDef& O, const Json& V, const std::string& Place) {
    Value out;
    switch (O.kind) {
        case Kind::Integer: {
            // The value is compared as a double and narrowed only after the range test, so a
            // number such as 5000000000 is refused instead of wrapping around in int32_t. A float
            // without a fraction, such as 50.0, is accepted.
            double d = 0;
            if (V.is_number_integer() || V.is_number_unsigned()) {
                d = V.is_number_unsigned() ? static_cast<double>(V.get<uint64_t>())
                                           : static_cast<double>(V.get<int64_t>());
            } else if (V.is_number_float() && std::floor(V.get<double>()) == V.get<double>()) {
                d = V.get<double>();
            } else {
                Refuse(Place, "expected an integer, got " + Shown(V));
            }
            if (d < O.min || d > O.max) Refuse(Place, NumberText(d) + " is outside " + RangeText(O));
            out.integer = static_cast<int32_t>(d);
            break;
        }
        case Kind::Number: {
            if (!V.is_number()) Refuse(Place, "expected a number, got " + Shown(V));
            const double d = V.get<double>();
            // The value is quoted with Shown, exactly as JSON writes it, while the limits are
            // printed without a needless fraction.
            if (!(d >= O.min && d <= O.max)) Refuse(Place, Shown(V) + " is outside " + RangeText(O));
            out.number = d;
            break;
        }
        case Kind::Switch: {
            if (V.is_boolean()) {
                out.integer = V.get<bool>() ? 1 : 0;
            } else if (V.is_string() && (NormalizeName(V.get<std::string>()) == "yes" ||
                                         NormalizeName(V.get<std::string>()) == "no")) {
                out.integer = NormalizeName(V.get<std::string>()) == "yes" ? 1 : 0;
            } else {
                Refuse(Place, "expected true or false (or 'yes', 'no'), got " + Shown(V));
            }
            break;
        }
        case Kind::Color: {
            if (!V.is_string()) Refuse(Place, "expected a colour text such as '#202040', got " + Shown(V));
            uint8_t rgba[4];
            std::string why;
            if (!ParseColor(V.get<std::string>(), false, rgba, why)) Refuse(Place, why);
            // Only red, green and blue are kept; alpha was not allowed in the text.
            for (int k = 0; k < 3; ++k) out.rgb[k] = rgba[k];
            break;
        }
        case Kind::Contour: return ContourValue(O, V, Place);
        case Kind::Gradient: return GradientValue(O, V, Place);
        case Kind::BlendMode:
        case Kind::StrokePosition:
        case Kind::GradientStyle:
        case Kind::GradientPreset:
        case Kind::GlowSource:
        case Kind::FillType: {
            // Reading goes by AcceptedNames, while WriteValue takes its name from NamesOf, so the
            // name written back need not be the spelling that was read.
            const auto names = AcceptedNames(O);
            if (V.is_string()) {
                const auto found = LookupName(names, V.get<std::string>());
                if (!found) Refuse(Place, Shown(V) + " is not " + KindNoun(O.kind) + " (" + NameList(names) + ")");
                out.integer = *found;
            } else if (V.is_number_integer() || V.is_number_unsigned()) {
                const int64_t n = V.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(V.get<uint64_t>(), INT64_MAX))
                                                         : V.get<int64_t>();
                bool known = false;
                // A number counts only if some accepted name carries it, so a gap in the numbering
                // is refused too. The message gives the last listed value as the upper end.
                for (const NamedValue& nv : names) known = known || nv.value == n;
                if (!known)
                    Refuse(Place, Shown(V) + " is not " + KindNoun(O.kind) + " number (0.." +
                                      std::to_string(names.back().value) + ")");
                out.integer = static_cast<int32_t>(n);
            } else {
                Refuse(Place, "expected " + std::string(KindNoun(O.kind)) + " name or number, got " + Shown(V));
            }
            break;
        }
        case Kind::Pattern: {
            // Only emptiness is checked here. The text is kept as given, and Effect::Pattern later
            // compares it with kBuiltinTiles.
            if (!V.is_string() || V.get<std::string>().empty())
                Refuse(Place, "expected a non-empty text, got " + Shown(V));
            out.text = V.get<std::string>();
            break;
        }
    }
    return out;
}

// Turns a stored value into its canonical document form, choosing by kind which member of Value is
// meaningful. WriteDocument uses it for each option and GetOptionText for a single one.
Json WriteValue(const OptionDef& O, const Value& V) {
    switch (O.kind) {
        case Kind::Integer: return V.integer;
        case Kind::Number:
            if (std::floor(V.number) == V.number && std::fabs(V.number) < 1e15)
                return static_cast<int64_t>(V.number);
            return V.number;
        case Kind::Switch: return V.integer != 0;
        case Kind::Color: return ColorText(V.rgb);
        case Kind::Pattern: return V.text;
        case Kind::Contour: return ContourJson(O, V);
        case Kind::Gradient: return GradientJson(V);
        default: return NameOf(NamesOf(O.kind), V.integer);
    }
}

// Sends the table's fallback text through ReadValue, so a default obeys the same checks as a
// document value. The fallback of an Integer or Number option must be numeric, since std::stoll
// and std::stod throw their own exceptions and not a Refusal. A Switch is on only for exactly
// "yes".
Value DefaultValue(const OptionDef& O) {
    Json v;
    switch (O.kind) {
        case Kind::Integer: v = std::stoll(O.fallback); break;
        case Kind::Number: v = std::stod(O.fallback); break;
        case Kind::Switch: v = std::string(O.fallback) == "yes"; break;
        default: v = O.fallback; break;
    }
    return ReadValue(O, v, O.name);
}

// The value an alias gives the option it sets.
Value ReadAlias(const AliasDef& A, const OptionDef& Target, const Json& V, const std::string& Place) {
    if (Target.kind == Kind::Contour) {  // contour-points: IN:OUT text or a list of pairs
        // Text goes straight to the points parser, without the name lookup of ContourValue: this
        // alias stands for points, while names and numbers belong to the option itself.
        if (V.is_string()) {
            Value out;
            std::string why;
            if (!paint::ParseContourPoints(V.get<std::string>(), &out.points, &why)) Refuse(Place, why);
            out.integer = -1;
            return out;
        }
        if (V.is_array()) return ContourValue(Target, V, Place);
        Refuse(Place, "expected points IN:OUT,... or a list of [IN, OUT], got " + Shown(V));
    }
    // preset: a gradient preset by name or number.
    OptionDef preset{A.name, Kind::GradientPreset, "black-white", 0, 6, "", "", ""};
    // A temporary option of kind GradientPreset lets ReadValue do the name or number lookup and
    // its refusals. The number found, 0..6, is then expanded into a full gradient, and integer 1
    // marks it as present.
    Value out;
    out.integer = 1;
    paint::PresetGradient(ReadValue(preset, V, Place).integer, false, &out.gradient);
    return out;
}

// Starts from the effect's defaults and overwrites what the document gives, so an option that is
// left out keeps its default. The 'effect' key is looked up first, wherever it stands in the
// object, because the other keys can only be understood once the effect is known.
Effect ReadEffect(const Json& E, const std::string& Place) {
    if (!E.is_object()) Refuse(Place, std::string("expected an effect (an object), got ") + TypeOf(E));
    const auto kind = E.find("effect");
    if (kind == E.end()) Refuse(Place, "missing key 'effect' (the effect's name)");
    if (!kind->is_string()) Refuse(Place + ".effect", "expected an effect name, got " + Shown(*kind));
    const EffectDef* def = FindEffect(kind->get<std::string>());
    if (!def) {
        std::string names;
        for (const EffectDef& d : Effects()) names += (names.empty() ? "" : ", ") + std::string(d.name);
        Refuse(Place + ".effect", Shown(*kind) + " is not an effect (" + names + ")");
    }
    Effect out = DefaultEffect(*def);
    std::map<std::string, std::string> given;  // option set -> the key that set it (an alias or the option)
    for (const auto& [key, value] : E.items()) {
        if (key == "effect") continue;
        const std::string place = Place + "." + key;
        if (key == "enabled") {
            // 'enabled' is not in the option table, so a throwaway Switch definition lets it share
            // the checks and messages of ReadValue.
            OptionDef sw{"enabled", Kind::Switch, "yes", 0, 0, "", "", ""};
            out.enabled = ReadValue(sw, value, place).integer != 0;
            continue;
        }
        // An alias is resolved to the option it sets before the duplicate test, so both spellings
        // count as one option.
        const AliasDef* alias = def->Alias(key);
        const std::string target = alias ? alias->sets : key;
        // emplace leaves an existing entry alone, so given[target] still names the earlier key.
        // With "contour" followed by "contour-points", the message names both. Keys that match no
        // option skip this test and are refused further down.
        if (def->OptionIndex(target) >= 0 && !given.emplace(target, key).second)
            Refuse(Place, "'" + given[target] + "' and '" + key + "' set the same option; give one of them");
        if (alias) {
            // The alias's 'sets' must name an option of this effect: the index is used without a
            // test for -1.
            const int k = def->OptionIndex(alias->sets);
            out.values[static_cast<std::size_t>(k)] = ReadAlias(*alias, def->options[static_cast<std::size_t>(k)], value, place);
            continue;
        }
        const int k = def->OptionIndex(key);
        if (k < 0) {
            // An option the effect deliberately lacks gets its own reason, and is therefore looked
            // for before the general "unknown key" message.
            for (const NotOffered& n : def->notOffered)
                if (key == n.name) Refuse(Place, "'" + key + "' is not offered by " + def->name + " (" + n.why + ")");
            Refuse(Place, "unknown key '" + key + "' (" + def->name + " takes enabled" + [&] {
                       std::string names;
                       for (const OptionDef& o : def->options) names += ", " + std::string(o.name);
                       for (const AliasDef& a : def->aliases) names += ", " + std::string(a.name);
                       return names;
                   }() + ")");
        }
        out.values[static_cast<std::size_t>(k)] = ReadValue(def->options[static_cast<std::size_t>(k)], value, place);
    }
    return out;
}

// Keeps track of where the parser is, to name the place of a duplicate key.
struct DuplicateFinder {
    // One open object or array. An object uses key and keys, an array uses index.
    struct Frame {
        bool array;
        std::string key;
        int index;
        std::set<std::string> keys;
    };
    // The path from the root to the parser's position; start events push a frame and end events
    // pop it. Because the callback always returns true, no part of the tree is dropped and starts
    // and ends stay paired.
    std::vector<Frame> frames;
    std::string duplicate;  // the first duplicate's message

    // Leaves out the innermost frame, since that is the object holding the duplicate key. With
    // root at key "effects", an array at index 1 and an effect object open, the result is
    // "effects[1]"; a duplicate in the root gives an empty place.
    std::string Place() const {
        std::string out;
        for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
            const Frame& f = frames[k];
            if (f.array)
                out += "[" + std::to_string(f.index) + "]";
            else
                out += (out.empty() ? "" : ".") + f.key;
        }
        return out;
    }
    // Called after each finished value, so the index names the element that comes next. Only an
    // array frame counts; in an object the next key event sets the position.
    void Ended() {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
    }
    bool operator()(int, Json::parse_event_t Event, Json& Parsed) {
        using E = Json::parse_event_t;
        switch (Event) {
            case E::object_start: frames.push_back({false, "", 0, {}}); break;
            case E::array_start: frames.push_back({true, "", 0, {}}); break;
            case E::object_end:
            case E::array_end:
                // The frame is popped before Ended, so that the finished object or array counts as
                // an element of the array around it and not of itself.
                if (!frames.empty()) frames.pop_back();
                Ended();
                break;
            case E::key: {
                const std::string k = Parsed.get<std::string>();
                Frame& f = frames.back();
                f.key = k;
                // insert reports false for a key already seen in this object. Only the first
                // duplicate is kept, and parsing goes on, so a later syntax error still takes
                // precedence in ParseDocument.
                if (!f.keys.insert(k).second && duplicate.empty()) {
                    const std::string place = Place();
                    duplicate = (place.empty() ? "" : place + ": ") + "duplicate key '" + k + "'";
                }
                break;
            }
            case E::value: Ended(); break;
        }
        return true;
    }
};

void LineAndColumn(std::string_view Text, std::size_t Byte, std::size_t& Line, std::size_t& Column) {
    Line = 1;
    Column = 1;
    for (std::size_t k = 0; k + 1 < Byte && k < Text.size(); ++k) {
        if (Text[k] == '\n') {
            ++Line;
            Column = 1;
        } else {
            ++Column;
        }
    }
}

StyleData ReadStyle(const Json& Root) {
    if (!Root.is_object()) Refuse("document", std::string("expected a style (an object), got ") + TypeOf(Root));
    // The version is checked before any other key, so a document of another version is refused for
    // that reason and not for a key this reader does not know. Compared as a double, 1.0 passes as
    // well as 1.
    const auto version = Root.find("tessary-style");
    if (version == Root.end()) Refuse("document", "missing the version key 'tessary-style' (1)");
    if (!version->is_number() || version->get<double>() != 1)
        Refuse("tessary-style", "version " + Shown(*version) + " is not supported (this library reads 1)");
    // Filled key by key in document order; keys that are absent leave the defaults of StyleData.
    StyleData out;
    for (const auto& [key, value] : Root.items()) {
        if (key == "tessary-style") continue;
        if (key == "name") {
            if (!value.is_string()) Refuse("name", "expected a text, got " + Shown(value));
            out.hasName = true;
            out.name = value.get<std::string>();
        } else if (key == "order") {
            // The words must match exactly here, while SetOptionText normalizes the tool's text
            // first.
            if (!value.is_string() || (value != "default" && value != "listed"))
                Refuse("order", Shown(value) + " is not an order (default, listed)");
            out.order = value == "listed" ? Order::Listed : Order::Default;
        } else if (key == "fill-opacity" || key == "opacity") {
            // The positions 2 and 3 in StyleOptions() must stay fill-opacity and opacity.
            // SetOptionText uses the same numbers, so reordering that table means changing both.
            const OptionDef& def = StyleOptions()[key == "opacity" ? 3 : 2];
            (key == "opacity" ? out.opacity : out.fillOpacity) = ReadValue(def, value, key).integer;
        } else if (key == "effects") {
            if (!value.is_array()) Refuse("effects", std::string("expected a list of effects, got ") + TypeOf(value));
            for (std::size_t k = 0; k < value.size(); ++k)
                out.effects.push_back(ReadEffect(value[k], "effects[" + std::to_string(k) + "]"));
        } else {
            Refuse("document", "unknown key '" + key + "' (tessary-style, name, order, fill-opacity, opacity, effects)");
        }
    }
    return out;
}

}  // namespace

// Pixels held by the effect win over the pattern's text. They are packed without padding at four
// bytes a pixel, hence the row step of 4 * patternWidth. Without them only the text kBuiltinTiles
// yields pixels; any other text, or an effect with no pattern option, gives an empty result.
PatternPixels Effect::Pattern() const {
    if (!patternPixels.empty())
        return {patternPixels.data(), patternWidth, patternHeight, 4 * patternWidth};
    const int k = def->OptionIndex("pattern");
    if (k >= 0 && values[static_cast<std::size_t>(k)].text == kBuiltinTiles) return BuiltinTiles();
    return {};
}

// Builds values in step with Def.options, so one index serves both; the rest of the code depends
// on that. The effect keeps a pointer to Def, which must outlive it.
Effect DefaultEffect(const EffectDef& Def) {
    Effect e;
    e.def = &Def;
    for (const OptionDef& o : Def.options) e.values.push_back(DefaultValue(o));
    return e;
}

// Works in three stages: JSON syntax, duplicate keys, then meaning. The first stage that fails
// sets Message and returns false. Out is assigned only once ReadStyle has returned, so a refused
// document leaves it unchanged.
bool ParseDocument(std::string_view Text, StyleData& Out, std::string& Message) {
    DuplicateFinder finder;
    Json root;
    try {
        // The callback is passed by std::ref because the parser keeps its own copy of it; without
        // the reference the duplicate would be recorded in that copy and finder would stay empty.
        root = Json::parse(Text.begin(), Text.end(), std::ref(finder));
    } catch (const Json::parse_error& e) {
        std::size_t line = 0, column = 0;
        LineAndColumn(Text, e.byte, line, column);
        std::string what = e.what();
        // The library's message starts with its own error id and position, ending in ": ". That
        // part is cut off, as the line and column are given in this code's form; a message without
        // ": " is kept whole.
        const std::size_t colon = what.find(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        Message = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
        return false;
    }
    // The parsed tree holds each key once, so ReadStyle could not see a repeated one; it has to be
    // reported from the finder.
    if (!finder.duplicate.empty()) {
        Message = finder.duplicate;
        return false;
    }
    try {
        Out = ReadStyle(root);
    } catch (const Refusal& r) {
        Message = r.message;
        return false;
    }
    return true;
}

// Writes each option, including those at their default, so the text does not depend on the
// defaults of whoever reads it. The ordered JSON type keeps keys as inserted: the fixed keys
// first, then the options in table order. Texts must be UTF-8, or dump throws.
std::string WriteDocument(const StyleData& Style) {
    Json root;
    root["tessary-style"] = 1;
    if (Style.hasName) root["name"] = Style.name;
    root["order"] = Style.order == Order::Listed ? "listed" : "default";
    root["fill-opacity"] = Style.fillOpacity;
    root["opacity"] = Style.opacity;
    Json effects = Json::array();
    for (const Effect& e : Style.effects) {
        Json j;
        j["effect"] = e.def->name;
        j["enabled"] = e.enabled;
        for (std::size_t k = 0; k < e.def->options.size(); ++k)
            j[e.def->options[k].name] = WriteValue(e.def->options[k], e.values[k]);
        effects.push_back(j);
    }
    root["effects"] = effects;
    return root.dump(2) + "\n";
}

namespace {

// The tool's text of a value as the document value it stands for.
Json TextToJson(const OptionDef& O, std::string_view Text, const std::string& Place) {
    // Succeeds only if the whole text is one integer: "12" and "+12" pass, "12px" leaves a rest
    // and fails, and a number beyond int64_t fails through ec. The plus sign is removed by hand
    // because from_chars does not accept it.
    auto integer = [&](int64_t& v) {
        std::string_view t = Text;
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return !t.empty() && ec == std::errc() && ptr == t.data() + t.size();
    };
    int64_t i = 0;
    switch (O.kind) {
        case Kind::Integer:
            if (!integer(i)) Refuse(Place, "expected an integer, got '" + std::string(Text) + "'");
            return i;
        case Kind::Number: {
            std::string_view t = Text;
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            double d = 0;
            auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
            // from_chars also reads "inf" and "nan", which JSON cannot express, so they are
            // refused here. The option's range is checked later, by ReadValue.
            if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(d))
                Refuse(Place, "expected a number, got '" + std::string(Text) + "'");
            return d;
        }
        case Kind::Switch: {
            const std::string w = NormalizeName(Text);
            // These extra words exist only for the tool's text; the value passes on as a JSON
            // boolean.
            if (w == "yes" || w == "true" || w == "on" || w == "1") return true;
            if (w == "no" || w == "false" || w == "off" || w == "0") return false;
            Refuse(Place, "expected yes or no, got '" + std::string(Text) + "'");
        }
        case Kind::Color:
        case Kind::Pattern: return std::string(Text);
        case Kind::Contour:
        case Kind::Gradient: {
            // Skips leading blanks just to see whether the text is JSON. For an empty or blank
            // text find_first_not_of returns npos, and the min turns that into the text's length,
            // so substr gives an empty view instead of throwing.
            const std::string_view t = Text.substr(std::min(Text.find_first_not_of(" \t\n"), Text.size()));
            if (!t.empty() && (t.front() == '{' || t.front() == '[')) {
                try {
                    return Json::parse(t.begin(), t.end());
                } catch (const Json::parse_error&) {
                    Refuse(Place, "'" + std::string(Text) + "' is not JSON text");
                }
            }
            // A bare integer such as "3" selects by number. "0:0,255:255" stops at the colon, is
            // not an integer and goes on as text, which ContourValue recognizes as points.
            if (integer(i)) return i;
            return std::string(Text);
        }
        default:
            if (integer(i)) return i;
            return std::string(Text);
    }
}

}  // namespace

// Changes one setting from the tool's text: a negative Index means the style itself, otherwise
// Index must be below the number of effects. The text becomes JSON and passes the same ReadValue
// checks as a document. Each branch stores its result only after those checks, so a failure sets
// Message, returns false and leaves Style as it was.
bool SetOptionText(StyleData& Style, int32_t Index, std::string_view Name, std::string_view Text,
                   std::string& Message) {
    try {
        if (Index < 0) {
            const std::string place(Name);
            if (Name == "name") {
                (void)Json(std::string(Text)).dump();  // refuses text that is not UTF-8
                // Reached only when the dump above did not throw. The test is needed because
                // WriteDocument dumps the name, and the library throws on text that is not UTF-8.
                Style.hasName = true;
                Style.name = std::string(Text);
            } else if (Name == "order") {
                const std::string w = NormalizeName(Text);
                if (w != "default" && w != "listed") Refuse(place, "'" + std::string(Text) + "' is not an order (default, listed)");
                Style.order = w == "listed" ? Order::Listed : Order::Default;
            } else if (Name == "fill-opacity" || Name == "opacity") {
                const OptionDef& def = StyleOptions()[Name == "opacity" ? 3 : 2];
                const int32_t v = ReadValue(def, TextToJson(def, Text, place), place).integer;
                (Name == "opacity" ? Style.opacity : Style.fillOpacity) = v;
            } else {
                Refuse("", "unknown style setting '" + place + "' (name, order, fill-opacity, opacity)");
            }
            return true;
        }
        Effect& e = Style.effects[static_cast<std::size_t>(Index)];
        const std::string base = "effects[" + std::to_string(Index) + "]";
        const std::string place = base + "." + std::string(Name);
        if (Name == "enabled") {
            OptionDef sw{"enabled", Kind::Switch, "yes", 0, 0, "", "", ""};
            e.enabled = ReadValue(sw, TextToJson(sw, Text, place), place).integer != 0;
            return true;
        }
        if (const AliasDef* alias = e.def->Alias(NormalizeName(Name))) {
            const int k = e.def->OptionIndex(alias->sets);
            const OptionDef& def = e.def->options[static_cast<std::size_t>(k)];
            // Text for the contour alias stays text, so "3" is judged as points and not taken for
            // contour number 3. A gradient alias goes through TextToJson, where "3" becomes a
            // preset number.
            const Json v = def.kind == Kind::Contour ? Json(std::string(Text)) : TextToJson(def, Text, place);
            e.values[static_cast<std::size_t>(k)] = ReadAlias(*alias, def, v, place);
            return true;
        }
        const int k = e.def->OptionIndex(NormalizeName(Name));
        if (k < 0) {
            for (const NotOffered& n : e.def->notOffered)
                if (NormalizeName(Name) == n.name)
                    Refuse(base, "'" + std::string(Name) + "' is not offered by " + e.def->name + " (" + n.why + ")");
            Refuse(base, "unknown option '" + std::string(Name) + "' of " + e.def->name);
        }
        const OptionDef& def = e.def->options[static_cast<std::size_t>(k)];
        Value v = ReadValue(def, TextToJson(def, Text, place), place);
        // A new pattern text makes the pixels held for the old one stale, and Effect::Pattern
        // would prefer them, so they are dropped. The UTF-8 test comes first, so a refused text
        // keeps both the old value and its pixels.
        if (def.kind == Kind::Pattern) {
            (void)Json(v.text).dump();  // refuses text that is not UTF-8
            e.patternPixels.clear();
            e.patternWidth = e.patternHeight = 0;
        }
        e.values[static_cast<std::size_t>(k)] = std::move(v);
        return true;
    } catch (const Refusal& r) {
        Message = r.message;
    } catch (const nlohmann::json::exception&) {
        Message = (Index < 0 ? std::string(Name) : "effects[" + std::to_string(Index) + "]." + std::string(Name)) +
                  ": the text is not UTF-8";
    }
    return false;
}

// Returns false, with Text untouched, for a name it does not know. Index follows the rules of
// SetOptionText: negative for the style, otherwise below the number of effects.
bool GetOptionText(const StyleData& Style, int32_t Index, std::string_view Name, std::string& Text) {
    // Drops the JSON quotes from a text, so a name comes out bare; anything else is dumped. A
    // contour made of points thus comes out as an object text starting with '{', a form TextToJson
    // accepts.
    auto asText = [](const Json& j) { return j.is_string() ? j.get<std::string>() : j.dump(); };
    if (Index < 0) {
        if (Name == "name") Text = Style.name;
        else if (Name == "order") Text = Style.order == Order::Listed ? "listed" : "default";
        else if (Name == "fill-opacity") Text = std::to_string(Style.fillOpacity);
        else if (Name == "opacity") Text = std::to_string(Style.opacity);
        else return false;
        return true;
    }
    const Effect& e = Style.effects[static_cast<std::size_t>(Index)];
    if (Name == "effect") {
        Text = e.def->name;
        return true;
    }
    if (Name == "enabled") {
        Text = e.enabled ? "yes" : "no";
        return true;
    }
    if (const AliasDef* alias = e.def->Alias(Name)) {  // the alias's own form, empty when it does not apply
        // The alias answers only if the stored value has its form: a contour picked by name gives
        // an empty text, and so does a gradient that is "none" or not a preset.
        const Value& v = e.values[static_cast<std::size_t>(e.def->OptionIndex(alias->sets))];
        if (std::string(alias->sets) == "contour")
            Text = v.integer < 0 ? PointsText(v.points) : "";
        else
            Text = v.integer != 0 && v.gradient.Preset >= 0 ? paint::PresetName(v.gradient.Preset) : "";
        return true;
    }
    const int k = e.def->OptionIndex(Name);
    if (k < 0) return false;
    const OptionDef& def = e.def->options[static_cast<std::size_t>(k)];
    // Handled apart because WriteValue would give true or false, while the tool's form is "yes" or
    // "no", as for 'enabled'.
    if (def.kind == Kind::Switch) {
        Text = e.values[static_cast<std::size_t>(k)].integer ? "yes" : "no";
        return true;
    }
    Text = asText(WriteValue(def, e.values[static_cast<std::size_t>(k)]));
    return true;
}

}  // namespace tessary::style
