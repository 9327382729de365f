// Gradients from stops: the presets as stops, the rules a gradient follows,
// the text form, and the ramp.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "planes.h"
#include "ramp.h"
#include "text.h"

namespace tessary::paint {

namespace {

// Alpha is a level of 0..255, whereas an OpacityStop holds a percentage; OpacityOf converts when a
// preset is expanded.
struct PresetStop {
    double Position;
    uint8_t Blue, Green, Red, Alpha;
};

// The library's built-in gradients, byte order B, G, R, A.
constexpr PresetStop kPreset0[] = {{0, 0, 0, 0, 255}, {100, 255, 255, 255, 255}};
constexpr PresetStop kPreset1[] = {{0, 0, 0, 0, 255}, {100, 0, 0, 0, 0}};
constexpr PresetStop kPreset2[] = {{0, 25, 0, 225, 255}, {100, 27, 96, 0, 255}};
constexpr PresetStop kPreset3[] = {{0, 89, 10, 41, 255}, {100, 0, 124, 255, 255}};
constexpr PresetStop kPreset4[] = {{0, 178, 0, 10, 255}, {50, 0, 0, 255, 255}, {100, 0, 252, 255, 255}};
// The outer pairs of stops repeat one colour, which keeps the first and last tenth of the ramp
// flat.
constexpr PresetStop kPreset5[] = {
    {0, 184, 1, 11, 255}, {10, 184, 1, 11, 255}, {50, 3, 250, 253, 255}, {90, 170, 2, 11, 255}, {100, 170, 2, 11, 255}};
constexpr PresetStop kPreset6[] = {
    {0, 0, 0, 255, 0},      {7, 0, 0, 255, 204},   {11, 0, 0, 255, 255},   {28, 0, 252, 255, 255},
    {45, 51, 180, 1, 255},  {60, 255, 234, 0, 255}, {75, 144, 3, 0, 255},  {88, 198, 0, 255, 255},
    {93, 198, 0, 255, 204}, {100, 198, 0, 255, 0}};

// Count has to match the length of the array behind Stops, as PresetGradient indexes by it in both
// directions.
struct PresetInfo {
    const char* Name;
    const PresetStop* Stops;
    int Count;
};
// A preset's number is its index here, so reordering the rows changes what a stored number means.
// PresetIndex compares these names with normalised input, so they must be spelled in normalised
// form.
constexpr PresetInfo kPresets[kPresetCount] = {
    {"black-white", kPreset0, 2},     {"black-transparent", kPreset1, 2}, {"red-green", kPreset2, 2},
    {"violet-orange", kPreset3, 2},   {"blue-red-yellow", kPreset4, 3},   {"blue-yellow-blue", kPreset5, 5},
    {"transparent-rainbow", kPreset6, 10}};

// The opacity percent whose level is Alpha (0, 204 and 255 occur).
double OpacityOf(uint8_t Alpha) {
    // The search runs upwards and returns the smallest matching percentage. BuildRamp applies
    // PercentToLevel again, which gives back the same alpha exactly.
    for (int p = 0; p <= 100; ++p)
        if (detail::PercentToLevel(p) == Alpha) return p;
    return 100;
}

// Returning false lets a caller report and leave in one statement. A null Error drops the text.
bool Fail(std::string* Error, const std::string& Text) {
    if (Error) *Error = Text;
    return false;
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool InRange(double v, double Lo, double Hi) { return v >= Lo && v <= Hi; }  // false for not a number

// Rounds to the nearest hundredth, so 33.337 becomes 3334. From here on the ramp is computed in
// integers, and stops that round to the same hundredth count as being at one position.
int32_t Hundredths(double Percent) { return detail::TruncateToInt(std::floor(Percent * 100.0 + 0.5)); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length is tested first, so s[0] and the digit indices below stay inside the text. Rgb may be
// partly written when the result is false.
bool ParseHexColor(std::string_view s, uint8_t Rgb[3]) {
    if (s.size() != 7 && s.size() != 4) return false;
    if (s[0] != '#') return false;
    const bool shortForm = s.size() == 4;
    for (int c = 0; c < 3; ++c) {
        // The short form uses each digit twice: #F80 gives 15 * 16 + 15 = 255, 8 * 16 + 8 = 136
        // and 0, the same as #FF8800.
        const int hi = HexDigit(s[shortForm ? 1 + c : 1 + 2 * c]);
        const int lo = HexDigit(s[shortForm ? 1 + c : 2 + 2 * c]);
        if (hi < 0 || lo < 0) return false;
        Rgb[c] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

const char* PresetName(int32_t Preset) {
    if (Preset < 0 || Preset >= kPresetCount) return nullptr;
    return kPresets[Preset].Name;
}

int32_t PresetIndex(std::string_view Name) {
    const std::string n = text::NormalizeName(Name);
    for (int32_t i = 0; i < kPresetCount; ++i)
        if (n == kPresets[i].Name) return i;
    return -1;
}

// Out is written only on success, and an unknown number leaves it as it was.
bool PresetGradient(int32_t Preset, bool Reverse, Gradient* Out) {
    if (Preset < 0 || Preset >= kPresetCount) return false;
    const PresetInfo& info = kPresets[Preset];
    Gradient g;
    g.Preset = Preset;
    for (int i = 0; i < info.Count; ++i) {
        // Reversing swaps the colours but keeps the positions in place, which is not the same as
        // mirroring the ramp. In transparent-rainbow the colour at 88 moves to 11, the third
        // position, where a mirror would put it at 12.
        const PresetStop& colour = info.Stops[Reverse ? info.Count - 1 - i : i];
        const double position = info.Stops[i].Position;
        g.Colors.push_back({position, colour.Red, colour.Green, colour.Blue, 50});
        g.Opacities.push_back({position, OpacityOf(colour.Alpha), 50});
    }
    *Out = std::move(g);
    return true;
}

// Stops at the first broken rule and describes only that one. Empty lists pass, since BuildRamp
// has a default for each kind, and the stops need not be in order, since BuildRamp sorts them.
bool CheckGradient(const Gradient& G, std::string* Error) {
    if (G.Preset != -1 && (G.Preset < 0 || G.Preset >= kPresetCount))
        return Fail(Error, "preset " + std::to_string(G.Preset) + " is not one of 0..6");
    // BuildRamp copies each list into a fixed array of kMaxStops, so this limit has to hold before
    // it is called.
    if (G.Colors.size() > detail::kMaxStops || G.Opacities.size() > detail::kMaxStops)
        return Fail(Error, "a gradient has at most 256 stops of each kind");
    for (std::size_t i = 0; i < G.Colors.size(); ++i) {
        const ColorStop& s = G.Colors[i];
        const std::string place = "colour stop " + std::to_string(i + 1);
        if (!InRange(s.Position, 0, 100))
            return Fail(Error, place + ": position " + Number(s.Position) + " is outside 0..100");
        // The ends 0 and 100 are excluded because FillKind divides by the midpoint in one half of
        // a span and by its complement in the other.
        if (!InRange(s.Midpoint, 1, 99))
            return Fail(Error, place + ": midpoint " + Number(s.Midpoint) + " is outside 1..99");
    }
    for (std::size_t i = 0; i < G.Opacities.size(); ++i) {
        const OpacityStop& s = G.Opacities[i];
        const std::string place = "opacity stop " + std::to_string(i + 1);
        if (!InRange(s.Position, 0, 100))
            return Fail(Error, place + ": position " + Number(s.Position) + " is outside 0..100");
        if (!InRange(s.Opacity, 0, 100))
            return Fail(Error, place + ": opacity " + Number(s.Opacity) + " is outside 0..100");
        if (!InRange(s.Midpoint, 1, 99))
            return Fail(Error, place + ": midpoint " + Number(s.Midpoint) + " is outside 1..99");
    }
    return true;
}

// Accepts a preset name or a comma-separated list of stops. Out is assigned only once the whole
// text has been read, so a failure leaves it untouched, and a null Out merely tests the text. The
// number of stops is not limited here; CheckGradient does that.
bool ParseGradient(std::string_view Text, Gradient* Out, std::string* Error) {
    const std::string_view whole = text::Trim(Text);
    if (const int32_t preset = PresetIndex(whole); preset >= 0) {
        Gradient g;
        PresetGradient(preset, false, &g);
        if (Out) *Out = std::move(g);
        return true;
    }
    // Each stop needs a colon, so text without one is taken as a mistyped preset name and answered
    // with the list of names.
    if (whole.find(':') == std::string_view::npos) {
        std::string names;
        for (const PresetInfo& p : kPresets) {
            if (!names.empty()) names.append(", ");
            names.append(p.Name);
        }
        std::string message = "'";
        message.append(whole).append("' is neither a gradient preset (").append(names);
        message.append(") nor stops POS:#RRGGBB[@OPACITY][~MID],...");
        return Fail(Error, message);
    }
    Gradient g;
    const std::vector<std::string_view> items = text::Split(whole, ',');
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string_view item = text::Trim(items[i]);
        const std::string place = "stop " + std::to_string(i + 1) + " ('" + std::string(item) + "')";
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return Fail(Error, place + ": expected POS:#RRGGBB or POS:@OPACITY");
        double position = 0, opacity = 100, midpoint = 50;
        if (!text::ParseNumber(text::Trim(item.substr(0, colon)), &position))
            return Fail(Error, place + ": the position is not a number");
        if (!InRange(position, 0, 100))
            return Fail(Error, place + ": position " + Number(position) + " is outside 0..100");
        std::string_view rest = text::Trim(item.substr(colon + 1));
        // The suffixes are cut off from the right, first the midpoint, then the opacity, so '~'
        // has to follow '@'. In 50:#F00@80~30 this step takes 30 and leaves #F00@80; the next
        // takes 80 and leaves #F00.
        if (const std::size_t tilde = rest.find('~'); tilde != std::string_view::npos) {
            if (!text::ParseNumber(text::Trim(rest.substr(tilde + 1)), &midpoint))
                return Fail(Error, place + ": the midpoint is not a number");
            if (!InRange(midpoint, 1, 99))
                return Fail(Error, place + ": midpoint " + Number(midpoint) + " is outside 1..99");
            rest = text::Trim(rest.substr(0, tilde));
        }
        bool hasOpacity = false;
        if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
            if (!text::ParseNumber(text::Trim(rest.substr(at + 1)), &opacity))
                return Fail(Error, place + ": the opacity is not a number");
            if (!InRange(opacity, 0, 100))
                return Fail(Error, place + ": opacity " + Number(opacity) + " is outside 0..100");
            hasOpacity = true;
            rest = text::Trim(rest.substr(0, at));
        }
        if (rest.empty()) {
            // Nothing is left once the suffixes are gone, so only an explicit opacity can give the
            // stop a meaning.
            if (!hasOpacity) return Fail(Error, place + ": expected a colour #RRGGBB or an opacity @OPACITY");
        } else {
            uint8_t rgb[3];
            if (!ParseHexColor(rest, rgb))
                return Fail(Error, place + ": '" + std::string(rest) + "' is not a colour #RRGGBB");
            g.Colors.push_back({position, rgb[0], rgb[1], rgb[2], midpoint});
        }
        // A colour also places an opacity stop, at 100 unless '@' says otherwise, while 50:@80
        // places an opacity stop alone. The midpoint applies to both kinds.
        g.Opacities.push_back({position, opacity, midpoint});
    }
    if (Out) *Out = std::move(g);
    return true;
}

namespace detail {

namespace {

// Integer fields let FillKind compare positions exactly and round just once, at the end.
struct KindStop {
    int32_t Position;  // hundredths of a percent
    int32_t Midpoint;  // hundredths of a percent of the span
    int32_t Value[4];  // levels of the channels this kind fills
};

// One kind of stops into the channels [First, First + Count) of the ramp.
void FillKind(const KindStop* Stops, int32_t Count, int32_t N, int32_t First, int32_t Channels,
              const int32_t* Default, uint16_t* Out) {
    // Positions are compared after multiplying both sides by N - 1, which avoids a division. With
    // N = 256 a stop at 50% stands at 5000 * 255 = 1275000: entry 127 (1270000) is before it,
    // entry 128 (1280000) past it.
    const int64_t last = N - 1;
    // It only moves forward, so the stops must be sorted. Stops at one position are passed
    // together, so the last of them wins and the span used below is never empty.
    int32_t k = -1;  // the last stop at or before the entry
    for (int32_t i = 0; i < N; ++i) {
        const int64_t q = static_cast<int64_t>(i) * 10000;  // the entry's position x (N - 1)
        while (k + 1 < Count && static_cast<int64_t>(Stops[k + 1].Position) * last <= q) ++k;
        for (int32_t c = 0; c < Channels; ++c) {
            int64_t v;
            if (Count == 0) {
                v = 256 * Default[c];
            } else if (k < 0) {
                // Before the first stop its value is held, and likewise the last stop's value
                // after the end.
                v = 256 * Stops[0].Value[c];
            } else if (k == Count - 1) {
                v = 256 * Stops[k].Value[c];
            } else {
                const KindStop& a = Stops[k];
                const KindStop& b = Stops[k + 1];
                // n / d is how far the entry lies between stops a and b, from 0 up to but not
                // including 1.
                const int64_t n = q - static_cast<int64_t>(a.Position) * last;
                const int64_t d = static_cast<int64_t>(b.Position - a.Position) * last;
                const int64_t M = a.Midpoint;
                int64_t gnum, gden;
                // The blend is two straight pieces that meet at one half where n / d equals the
                // midpoint. With a midpoint of 25%, n / d = 1/8 gives 1/4 and n / d = 5/8 gives
                // 3/4.
                if (10000 * n <= M * d) {
                    gnum = 5000 * n;
                    gden = M * d;
                } else {
                    gnum = 10000 * (d + n) - 2 * M * d;
                    gden = 2 * d * (10000 - M);
                }
                const int64_t c0 = a.Value[c], c1 = b.Value[c];
                const int64_t num = 256 * c0 * gden + 256 * (c1 - c0) * gnum;
                // Rounds to the nearest 1/256 level. The numerator cannot be negative, because the
                // blend lies between two levels, so the truncating division rounds correctly.
                // Halfway from 0 to 255 gives 32640.
                v = (2 * num + gden) / (2 * gden);
            }
            Out[4 * i + First + c] = static_cast<uint16_t>(v);
        }
    }
}

}  // namespace

// One array serves both kinds in turn, so the colours must be written to the ramp before the
// opacities overwrite it. The two FillKind calls write separate channels of Out and together fill
// each entry.
void BuildRamp(const Gradient& G, int32_t N, uint16_t* Out) {
    KindStop stops[kMaxStops];
    auto order = [](KindStop* s, int32_t n) {
        // The sort has to be stable: stops at equal positions keep their listed order, and
        // FillKind lets the last one take over, which makes a hard edge predictable.
        std::stable_sort(s, s + n, [](const KindStop& a, const KindStop& b) { return a.Position < b.Position; });
    };
    int32_t n = 0;
    for (const ColorStop& s : G.Colors)
        stops[n++] = {Hundredths(s.Position), Hundredths(s.Midpoint), {s.Blue, s.Green, s.Red, 0}};
    order(stops, n);
    const int32_t black[3] = {0, 0, 0};
    FillKind(stops, n, N, 0, 3, black, Out);
    n = 0;
    for (const OpacityStop& s : G.Opacities)
        stops[n++] = {Hundredths(s.Position), Hundredths(s.Midpoint), {PercentToLevel(s.Opacity), 0, 0, 0}};
    order(stops, n);
    const int32_t opaque[1] = {255};
    FillKind(stops, n, N, 3, 1, opaque, Out);
}

// A preset is expanded afresh from its number, so stops stored next to a valid Preset are ignored.
// Its reversal is done in the stops, hence Mirror is false; for other gradients the caller must
// read the ramp backwards when Mirror is set. The result refers to Scratch or to G, so it lives no
// longer than they do.
const Gradient& PaintStops(const Gradient& G, bool Reverse, Gradient* Scratch, bool* Mirror) {
    if (G.Preset >= 0 && G.Preset < kPresetCount) {
        *Mirror = false;
        PresetGradient(G.Preset, Reverse, Scratch);
        return *Scratch;
    }
    *Mirror = Reverse;
    return G;
}

void RampBytes(const uint16_t* Ramp, int32_t N, uint8_t* Out) {
    // Adding half a level rounds to nearest. The largest ramp value, 255 * 256 = 65280, becomes
    // 65408 >> 8 = 255, so the byte cannot overflow.
    for (int32_t i = 0; i < 4 * N; ++i) Out[i] = static_cast<uint8_t>((Ramp[i] + 128) >> 8);
}

int32_t DitherThreshold(int32_t x, int32_t y) {
    static constexpr uint8_t kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    // The result runs from 2 to 254 and averages 128, the constant RampBytes adds, so dithering
    // does not shift the mean. 65280 + 254 = 65534 still fits the 16-bit lanes that LayoutRows
    // adds in.
    return 4 * kBayer[y & 7][x & 7] + 2;
}

}  // namespace detail

}  // namespace tessary::paint
