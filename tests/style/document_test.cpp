// Documents: every refusal with its message, the canonical writer and the
// exact round trip (random styles too), colours, presets, the description.
#include <nlohmann/json.hpp>

#include "model.h"
#include "style_test_util.h"

namespace tessary::style::test {
namespace {

// Tests the text side of a style: parsing, refusals, options, colours, presets and the description
// the library gives of itself. Small helpers wrap an effect list into a document and return the
// message of a refused one, and the tests compare these with fixed texts. Round trips are checked
// twice, by the written text and by the parsed model, since a field the writer forgot would be
// missing from both texts and leave them equal. The random test builds its values from the
// library's own description, so what that lists as a range or a name must also be accepted by the
// setter.
std::string Refusal(const std::string& Text) {
    VXS_Style* s = nullptr;
    char msg[1024];
    const VXS_Status status = VXS_ParseStyle(Text.data(), static_cast<int32_t>(Text.size()), &s, msg, 1024);
    EXPECT_EQ(status, VXS_STATUS_BAD_DOCUMENT) << Text;
    EXPECT_EQ(s, nullptr);
    return msg;
}

// The effects given are numbered from 0 in the messages, so the second one is effects[1].
std::string With(const std::string& Effects) { return "{\"tessary-style\": 1, \"effects\": [" + Effects + "]}"; }

TEST(StyleDocument, EveryRefusalNamesItsPlace) {
    // Each pair is a document and the beginning of its message. In the first, the second line
    // reads a space, the key, a colon, a space and the bracket at column 13, so tru fills columns
    // 14 to 16 and the parser gives up at column 17, on the closing bracket.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"tessary-style\": 1,\n \"effects\": [tru]}", "line 2, column 17: syntax error while parsing value"},
        {"", "line 1, column 1: syntax error"},
        {"[1]", "document: expected a style (an object), got an array"},
        {"{}", "document: missing the version key 'tessary-style' (1)"},
        {"{\"tessary-style\": 2}", "tessary-style: version 2 is not supported (this library reads 1)"},
        {"{\"tessary-style\": \"1\"}", "tessary-style: version '1' is not supported (this library reads 1)"},
        {"{\"tessary-style\": 1, \"colour\": 1}", "document: unknown key 'colour'"},
        {"{\"tessary-style\": 1, \"name\": 5}", "name: expected a text, got 5"},
        {"{\"tessary-style\": 1, \"order\": \"backwards\"}", "order: 'backwards' is not an order (default, listed)"},
        {"{\"tessary-style\": 1, \"opacity\": 101}", "opacity: 101 is outside 0..100"},
        {"{\"tessary-style\": 1, \"fill-opacity\": 2.5}", "fill-opacity: expected an integer, got 2.5"},
        {"{\"tessary-style\": 1, \"opacity\": 1, \"opacity\": 2}", "duplicate key 'opacity'"},
        {"{\"tessary-style\": 1, \"effects\": {}}", "effects: expected a list of effects, got an object"},
        {With("3"), "effects[0]: expected an effect (an object), got a number"},
        {With("{}"), "effects[0]: missing key 'effect' (the effect's name)"},
        {With("{\"effect\": 3}"), "effects[0].effect: expected an effect name, got 3"},
        {With("{\"effect\": \"glow\"}"), "effects[0].effect: 'glow' is not an effect (color-fill, drop-shadow"},
        {With("{\"effect\": \"stroke\"}, {\"effect\": \"stroke\", \"sise\": 3}"), "effects[1]: unknown key 'sise'"},
        {With("{\"effect\": \"stroke\"}, {\"effect\": \"gloss\"}, {\"effect\": \"stroke\", \"size\": 300}"),
         "effects[2].size: 300 is outside 1..250"},
        {With("{\"effect\": \"stroke\", \"size\": 0}"), "effects[0].size: 0 is outside 1..250"},
        {With("{\"effect\": \"stroke\", \"size\": 2.5}"), "effects[0].size: expected an integer, got 2.5"},
        {With("{\"effect\": \"stroke\", \"size\": \"3\"}"), "effects[0].size: expected an integer, got '3'"},
        {With("{\"effect\": \"stroke\", \"size\": 3, \"size\": 4}"), "effects[0]: duplicate key 'size'"},
        {With("{\"effect\": \"stroke\", \"blend-mode\": \"mulitply\"}"),
         "effects[0].blend-mode: 'mulitply' is not a blend mode (normal, dissolve, darken"},
        {With("{\"effect\": \"stroke\", \"blend-mode\": 23}"), "effects[0].blend-mode: 23 is not a blend mode number (0..22)"},
        {With("{\"effect\": \"stroke\", \"blend-mode\": true}"),
         "effects[0].blend-mode: expected a blend mode name or number, got true"},
        {With("{\"effect\": \"stroke\", \"position\": \"middle\"}"),
         "effects[0].position: 'middle' is not a stroke position (outside, inside, center)"},
        {With("{\"effect\": \"stroke\", \"contour\": \"cone\"}"), "effects[0].contour: 'cone' is not a contour (linear, peak"},
        {With("{\"effect\": \"stroke\", \"color\": \"#12345\"}"),
         "effects[0].color: '#12345' is not a colour (#rgb, #rrggbb, rgb(r, g, b) or a CSS colour name)"},
        {With("{\"effect\": \"stroke\", \"color\": \"#11223344\"}"),
         "effects[0].color: '#11223344' has an alpha, which this colour does not take (use the opacity)"},
        {With("{\"effect\": \"stroke\", \"color\": 255}"), "effects[0].color: expected a colour text such as '#202040', got 255"},
        {With("{\"effect\": \"stroke\", \"invert-stroke\": 1}"),
         "effects[0].invert-stroke: expected true or false (or 'yes', 'no'), got 1"},
        {With("{\"effect\": \"stroke\", \"enabled\": \"maybe\"}"),
         "effects[0].enabled: expected true or false (or 'yes', 'no'), got 'maybe'"},
        {With("{\"effect\": \"drop-shadow\", \"blend-mode\": \"normal\"}"),
         "effects[0]: 'blend-mode' is not offered by drop-shadow (the shadow is always laid behind the image"},
        {With("{\"effect\": \"gradient-fill\", \"suppress-ramp\": true}"),
         "effects[0]: 'suppress-ramp' is not offered by gradient-fill (the library always builds the ramp"},
        {With("{\"effect\": \"gradient-fill\", \"angle\": 200}"), "effects[0].angle: 200 is outside -180..180"},
        {With("{\"effect\": \"drop-shadow\", \"angle\": \"up\"}"), "effects[0].angle: expected a number, got 'up'"},
        {With("{\"effect\": \"bevel\", \"altitude\": 90.5}"), "effects[0].altitude: 90.5 is outside 0..90"},
        {With("{\"effect\": \"pattern-fill\", \"pattern\": \"\"}"), "effects[0].pattern: expected a non-empty text, got ''"},
        {With("{\"effect\": \"pattern-fill\", \"scale\": 0}"), "effects[0].scale: 0 is outside 1..1000"},
        {With("{\"effect\": \"inner-shadow\", \"distance\": 0}"), "effects[0].distance: 0 is outside 1..250"},
        {With("{\"effect\": \"bevel\", \"depth\": -1}"), "effects[0].depth: -1 is outside 0..1000"},
    };
    for (const auto& [text, message] : cases) {
        const std::string got = Refusal(text);
        // Just the beginning is compared, so the long lists of names in some messages can be cut
        // short in the table. A message shorter than the expected text still fails, as substr then
        // returns less.
        EXPECT_EQ(got.substr(0, message.size()), message) << text;
    }
}

TEST(StyleDocument, AcceptedFormsAndDefaults) {
    // Loose spellings on purpose: capitals in names, 4.0 for an integer, a number for the blend
    // mode and a text for a switch. The reads below must give back one canonical form of each, and
    // defaults for what is not set.
    StylePtr s = Parse(With("{\"effect\": \"Stroke\", \"size\": 4.0, \"blend-mode\": 3, \"color\": \"rgb(1, 2, 3)\","
                            " \"invert-stroke\": \"yes\", \"position\": \"CENTER\"}"));
    char text[64];
    int32_t n = 0;
    // The lambda writes into the shared text and n, and returns a copy, so a later read does not
    // change an earlier result.
    auto get = [&](const char* name) {
        EXPECT_EQ(VXS_GetOption(s.get(), 0, name, text, 64, &n), 0) << name;
        return std::string(text);
    };
    EXPECT_EQ(get("effect"), "stroke");
    EXPECT_EQ(get("size"), "4");
    EXPECT_EQ(get("blend-mode"), "multiply");
    EXPECT_EQ(get("color"), "#010203");
    EXPECT_EQ(get("invert-stroke"), "yes");
    EXPECT_EQ(get("position"), "center");
    EXPECT_EQ(get("opacity"), "100");
    EXPECT_EQ(get("enabled"), "yes");
    // Index -1 addresses the style itself rather than one of its effects.
    EXPECT_EQ(VXS_GetOption(s.get(), -1, "opacity", text, 64, &n), 0);
    EXPECT_EQ(std::string(text), "100");
    // An unknown option name is a document error, while an index past the last effect, in the next
    // check, gives status 1.
    EXPECT_EQ(VXS_GetOption(s.get(), 0, "sise", text, 64, &n), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_EQ(VXS_GetOption(s.get(), 1, "size", text, 64, &n), 1);
    // Three bytes are too few for the six letters of the contour's name. The call fails, yet n
    // must hold the length without the terminator, so that a caller can allocate n + 1 and ask
    // again.
    EXPECT_EQ(VXS_GetOption(s.get(), 0, "contour", text, 3, &n), 1);
    EXPECT_EQ(n, 6);
    char msg[256];
    // A refused set reports the same place and wording as a refused document, with the text value
    // shown in quotes when it is no number.
    EXPECT_EQ(VXS_SetOption(s.get(), 0, "size", "300", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_STREQ(msg, "effects[0].size: 300 is outside 1..250");
    EXPECT_EQ(VXS_SetOption(s.get(), 0, "size", "x", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_STREQ(msg, "effects[0].size: expected an integer, got 'x'");
    EXPECT_EQ(VXS_SetOption(s.get(), 3, "size", "3", msg, 256), 1);
    EXPECT_EQ(VXS_SetOption(s.get(), -1, "order", "sideways", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    // A key that is no option of the style must be refused here too, not silently stored.
    EXPECT_EQ(VXS_SetOption(s.get(), -1, "pad", "3", msg, 256), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_EQ(VXS_AddEffect(s.get(), "lens-flare", nullptr, msg, 256), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_EQ(get("size"), "4");  // unchanged by the refusals
}

TEST(StyleDocument, WritingIsCanonicalAndTheRoundTripExact) {
    // The angle 45.25 has an exact binary value, so the text can be compared literally. The
    // disabled bevel checks that a switch turned off is written out and not dropped.
    StylePtr s = Parse(With("{\"effect\": \"drop-shadow\", \"angle\": 45.25}, {\"effect\": \"bevel\", \"enabled\": false}"));
    const std::string text = Write(s.get());
    EXPECT_NE(text.find("\"angle\": 45.25"), std::string::npos) << text;
    EXPECT_NE(text.find("\"enabled\": false"), std::string::npos);
    // The version key must come first, indented by two spaces; the 24 characters run up to and
    // including the line break after it.
    EXPECT_EQ(text.substr(0, 24), "{\n  \"tessary-style\": 1,\n");
    StylePtr again = Parse(text);
    EXPECT_EQ(Write(again.get()), text);
    // Compares the models as well, which catches a value that is lost on the way but leaves both
    // texts alike.
    EXPECT_TRUE(s->data == again->data);
}

// Random contour points IN:OUT[c],... with increasing inputs.
std::string RandomPoints(std::mt19937& Rng) {
    std::string out;
    // The first input is 0..39 and each step adds 1..60, so inputs rise strictly and the second is
    // at most 99.
    int in = static_cast<int>(Rng() % 40);
    const int count = 2 + static_cast<int>(Rng() % 6);
    // Wide steps can pass 255 before the count is reached: 39, 99, 159, 219 and then 279, which
    // ends the loop with four points.
    for (int k = 0; k < count && in <= 255; ++k, in += 1 + static_cast<int>(Rng() % 60)) {
        // About one point in four gets the c mark.
        out += (out.empty() ? "" : ",") + std::to_string(in) + ":" + std::to_string(Rng() % 256) + (Rng() % 4 ? "" : "c");
        if (k == 0 && in + 61 > 255) in = 193;  // room for a second point
    }
    if (out.find(',') == std::string::npos) out += ",255:0";
    return out;
}

// Random stops: as text POS:#RRGGBB[@OPACITY][~MID],... or as the object
// form with colour and opacity stops apart (fractional positions too).
std::string RandomStops(std::mt19937& Rng, bool Object) {
    // One to five stops. Their positions are drawn independently, so they may come out of order or
    // coincide, and the setter has to accept that.
    const int count = 1 + static_cast<int>(Rng() % 5);
    // Thousandths from 0 to 100 inclusive: a draw of 35500 gives 35.5. The JSON writer prints the
    // shortest text that reads back as the same double, so the position loses nothing here.
    auto position = [&] { return nlohmann::json((Rng() % 100001) / 1000.0).dump(); };
    auto colour = [&] {
        char c[8];
        // Eight bytes hold the hash, six hex digits and the terminator.
        std::snprintf(c, 8, "#%06x", static_cast<unsigned>(Rng() & 0xffffff));
        return std::string(c);
    };
    std::string out;
    if (!Object) {
        for (int k = 0; k < count; ++k) {
            out += (out.empty() ? "" : ",") + position() + ":";
            if (Rng() % 4) out += colour();
            // A stop needs a colour or an opacity. If no colour was added the text still ends in a
            // colon, and that forces the opacity; otherwise it is added half the time.
            if (Rng() % 2 || out.back() == ':') out += "@" + std::to_string(Rng() % 101);
            // Midpoints stay within 1..99, so neither end of the interval is ever asked for.
            if (Rng() % 3 == 0) out += "~" + std::to_string(1 + Rng() % 99);
        }
        return out;
    }
    nlohmann::json g = nlohmann::json::object(), colours = nlohmann::json::array(), opacities = nlohmann::json::array();
    for (int k = 0; k < count; ++k) colours.push_back({{"position", (Rng() % 10001) / 100.0}, {"color", colour()}});
    // The bound is drawn again before each pass, so the list ends up with 0 to 3 stops, short
    // lists being the likelier ones.
    for (int k = 0; k < static_cast<int>(Rng() % 4); ++k)
        opacities.push_back({{"position", (Rng() % 101)}, {"opacity", (Rng() % 1001) / 10.0}, {"midpoint", 1 + Rng() % 99}});
    g["colour-stops"] = colours;
    // The key is left out when there are no opacity stops, so the form without it gets tested as
    // well.
    if (!opacities.empty()) g["opacity-stops"] = opacities;
    return g.dump();
}

// Random styles built through VXS_SetOption: write, parse, write again.
TEST(StyleDocument, RandomStylesRoundTrip) {
    // The seed is fixed, so a failing round comes back when the test is run again.
    std::mt19937 rng(42);
    const nlohmann::json describe = nlohmann::json::parse(VXS_DescribeEffects());
    for (int round = 0; round < 200; ++round) {
        VXS_Style* raw = nullptr;
        ASSERT_EQ(VXS_NewStyle(&raw), 0);
        // The handle goes to its owner before the checks below, since a failing ASSERT returns
        // from the test at once.
        StylePtr s(raw);
        char msg[256];
        if (rng() % 2) ASSERT_EQ(VXS_SetOption(raw, -1, "order", "listed", msg, 256), 0);
        // Quotes and a two-byte UTF-8 letter in the name make the writer escape the one and
        // preserve the other.
        const std::string name = "style \"" + std::to_string(round) + "\" \xc3\xa9";
        if (rng() % 2) ASSERT_EQ(VXS_SetOption(raw, -1, "name", name.c_str(), msg, 256), 0);
        ASSERT_EQ(VXS_SetOption(raw, -1, "fill-opacity", std::to_string(rng() % 101).c_str(), msg, 256), 0);
        ASSERT_EQ(VXS_SetOption(raw, -1, "opacity", std::to_string(rng() % 101).c_str(), msg, 256), 0);
        const int count = static_cast<int>(rng() % 6);
        for (int k = 0; k < count; ++k) {
            // Effects are drawn with repetition, so a style may hold the same kind several times,
            // or no effect at all when count is 0.
            const nlohmann::json& e = describe["effects"][rng() % describe["effects"].size()];
            int32_t index = -1;
            ASSERT_EQ(VXS_AddEffect(raw, e["name"].get<std::string>().c_str(), &index, msg, 256), 0);
            nlohmann::json settable = e["options"];
            // Aliases come after the options, so an alias is set last and replaces what its own
            // option was given before.
            for (const nlohmann::json& a : e["aliases"]) settable.push_back(a);
            for (const nlohmann::json& o : settable) {
                // About half the options are left alone, so that defaults and set values occur
                // side by side.
                if (rng() % 2) continue;
                // This name is the option's and hides the style's name declared outside the loop.
                const std::string kind = o["kind"], name = o["name"];
                std::string value;
                if (kind == "integer") {
                    const int64_t lo = o["min"], hi = o["max"];
                    // The span counts both ends: for 1..250 the remainder is taken by 250 and
                    // gives 0..249, so both limits can occur.
                    value = std::to_string(lo + static_cast<int64_t>(rng() % static_cast<uint32_t>(hi - lo + 1)));
                } else if (kind == "number") {
                    const double lo = o["min"], hi = o["max"];
                    // The largest draw is 99999, so dividing by 99999.0 lets the value reach the
                    // upper limit itself.
                    value = nlohmann::json(lo + (hi - lo) * (rng() % 100000) / 99999.0).dump();
                } else if (kind == "switch") {
                    value = rng() % 2 ? "yes" : "no";
                } else if (kind == "color") {
                    char c[8];
                    std::snprintf(c, 8, "#%06x", static_cast<unsigned>(rng() & 0xffffff));
                    value = c;
                } else if (kind == "pattern") {
                    // A plain path with a letter outside ASCII, or a name marked with @, to cover
                    // both spellings of a pattern.
                    value = rng() % 2 ? "@tiles" : "tiles/π.png";
                } else if (kind == "contour-points" || (kind == "contour" && rng() % 2)) {
                    // Contours land here half the time; the other half falls through to the last
                    // branch and picks a name.
                    value = RandomPoints(rng);
                } else if (kind == "gradient" && rng() % 3) {
                    value = RandomStops(rng, rng() % 2 == 0);
                } else if (kind == "gradient" || kind == "gradient-preset") {  // a preset by name, or none where offered
                    const nlohmann::json& presets = describe["names"]["preset"];
                    // The text none is tried just where the option lists names of its own; a
                    // gradient-preset always gets a real preset.
                    value = kind == "gradient" && o.contains("names") && rng() % 2 ? "none"
                                                                                    : presets[rng() % presets.size()]["name"];
                } else {
                    // What is left are the kinds that choose from a list, so an option of a new
                    // kind must come with names or get a branch above.
                    value = o["names"][rng() % o["names"].size()];
                }
                ASSERT_EQ(VXS_SetOption(raw, index, name.c_str(), value.c_str(), msg, 256), 0) << name << " " << value << ": " << msg;
            }
        }
        const std::string text = Write(raw);
        StylePtr parsed = Parse(text);
        ASSERT_TRUE(parsed);
        // Model first, then text: the first finds values changed by writing or reading, the second
        // finds a writer that is not stable.
        EXPECT_TRUE(parsed->data == raw->data) << text;
        EXPECT_EQ(Write(parsed.get()), text);
    }
}

TEST(StyleDocument, Colors) {
    uint8_t rgba[4];
    char msg[256];
    // The second argument says whether an alpha is allowed. Results and messages go into the
    // shared rgba and msg, so each check must follow its own call directly.
    auto parse = [&](const char* t, int alpha) { return VXS_ParseColor(t, alpha, rgba, msg, 256); };
    auto is = [&](int r, int g, int b, int a) { return rgba[0] == r && rgba[1] == g && rgba[2] == b && rgba[3] == a; };
    // Short forms double each digit, so a becomes aa, and a colour without alpha comes out opaque.
    ASSERT_EQ(parse("#abc", 0), 0);
    EXPECT_TRUE(is(0xaa, 0xbb, 0xcc, 255));
    ASSERT_EQ(parse("#A0B1C2", 0), 0);
    EXPECT_TRUE(is(0xa0, 0xb1, 0xc2, 255));
    ASSERT_EQ(parse("#a0b1c280", 1), 0);
    EXPECT_TRUE(is(0xa0, 0xb1, 0xc2, 0x80));
    ASSERT_EQ(parse("#1234", 1), 0);
    EXPECT_TRUE(is(0x11, 0x22, 0x33, 0x44));
    ASSERT_EQ(parse("rgb( 10,20 , 30)", 0), 0);
    EXPECT_TRUE(is(10, 20, 30, 255));
    ASSERT_EQ(parse("RebeccaPurple", 0), 0);
    EXPECT_TRUE(is(0x66, 0x33, 0x99, 255));
    ASSERT_EQ(parse("lightgoldenrodyellow", 0), 0);
    EXPECT_TRUE(is(0xfa, 0xfa, 0xd2, 255));
    ASSERT_EQ(parse("transparent", 1), 0);
    EXPECT_TRUE(is(0, 0, 0, 0));
    // The list is parsed with alpha not allowed, so it also holds forms that are fine otherwise:
    // transparent, #1234 and #11223344.
    const char* bad[] = {"", "#", "#12", "#12345", "#1234567", "#ggg", "rgb(1,2)", "rgb(1,2,3,4)", "rgb(1,2,256)",
                         "rgb(-1,2,3)", "rgb(a,b,c)", "reddish", "transparent", "#1234", "#11223344", "rgb(1,2,3"};
    for (const char* t : bad) {
        // A marker value: the refusal must leave the output untouched, not half filled with the
        // numbers read before the error.
        rgba[0] = 77;
        EXPECT_EQ(parse(t, 0), VXS_STATUS_BAD_DOCUMENT) << t;
        EXPECT_EQ(rgba[0], 77) << t;
        EXPECT_GT(std::strlen(msg), 5u) << t;
    }
    // Parsed once more because msg still holds the message of the last entry in the loop.
    EXPECT_EQ(parse("rgb(1,2,256)", 0), VXS_STATUS_BAD_DOCUMENT);
    EXPECT_STREQ(msg, "'rgb(1,2,256)': 256 is outside 0..255");
    // A null argument has a status of its own, apart from a bad document.
    EXPECT_EQ(VXS_ParseColor(nullptr, 0, rgba, msg, 256), 3);
    EXPECT_EQ(VXS_ParseColor("red", 0, nullptr, msg, 256), 3);
}

TEST(StyleDocument, PresetsParseRoundTripAndAreListed) {
    int count = 0;
    for (int32_t i = 0; VXS_PresetName(i); ++i, ++count) {
        VXS_Style* s = nullptr;
        char msg[256];
        ASSERT_EQ(VXS_LoadPreset(VXS_PresetName(i), &s, msg, 256), 0) << msg;
        StylePtr owned(s);
        const std::string text = Write(s);
        // The parsed style is a temporary that lives until the whole expression ends, long enough
        // for Write to read it.
        EXPECT_EQ(Write(Parse(text).get()), text);
    }
    EXPECT_GE(count, 10);
    EXPECT_EQ(VXS_PresetName(-1), nullptr);
    VXS_Style* s = nullptr;
    char msg[512];
    // Capitals and an underscore in a preset name must be accepted by the lookup.
    EXPECT_EQ(VXS_LoadPreset("Soft_Shadow", &s, msg, 512), 0);
    VXS_FreeStyle(s);
    // Cleared after the free, so that the check below tells whether the refused load left a null
    // handle.
    s = nullptr;
    EXPECT_EQ(VXS_LoadPreset("lava", &s, msg, 512), VXS_STATUS_BAD_DOCUMENT);
    // The 36 characters end inside the first preset listed, which pins the start of the list and
    // not its whole content.
    EXPECT_EQ(std::string(msg).substr(0, 36), "'lava' is not a preset (embossed-but");
    EXPECT_EQ(s, nullptr);
}

TEST(StyleDocument, DescriptionListsEveryEffectAndOption) {
    const nlohmann::json d = nlohmann::json::parse(VXS_DescribeEffects());
    std::vector<std::string> names;
    for (const auto& e : d["effects"]) {
        names.push_back(e["name"]);
        for (const auto& o : e["options"]) {
            EXPECT_TRUE(o.contains("meaning") && !o["meaning"].get<std::string>().empty()) << o.dump();
            EXPECT_TRUE(o.contains("default")) << o.dump();
            // The random round trip reads these limits to draw its values, so a numeric option
            // without them would break that test as well.
            if (o["kind"] == "integer" || o["kind"] == "number") EXPECT_TRUE(o.contains("min") && o.contains("max"));
            EXPECT_EQ(o["meaning"].get<std::string>().find("only 1"), std::string::npos);
        }
    }
    // The order is part of the check, because the lines below address effects by position: 1 is
    // drop-shadow, 2 outer-glow, 6 stroke and 7 gradient-fill.
    EXPECT_EQ(names, (std::vector<std::string>{"color-fill", "drop-shadow", "outer-glow", "inner-shadow", "inner-glow",
                                               "gloss", "stroke", "gradient-fill", "pattern-fill", "bevel"}));
    EXPECT_EQ(d["effects"][1]["not-offered"][0]["name"], "blend-mode");
    EXPECT_EQ(d["effects"][2]["not-offered"][0]["name"], "blend-mode");
    EXPECT_EQ(d["effects"][7]["not-offered"][0]["name"], "suppress-ramp");
    // The aliases, each naming the option it sets; the options a style holds beyond the effect's function.
    for (const auto& e : d["effects"]) {
        for (const auto& a : e["aliases"]) {
            bool found = false;
            // An alias must point at an option of the same effect; one that exists on another
            // effect does not count.
            for (const auto& o : e["options"]) found = found || o["name"] == a["sets"];
            EXPECT_TRUE(found) << a.dump();
        }
        const bool glow = e["name"] == "outer-glow" || e["name"] == "inner-glow";
        // A missing flag counts as false, so the two glows must carry it and the other effects
        // must not set it to true.
        EXPECT_EQ(e.value("style-only", false), glow) << e["name"];
    }
    EXPECT_EQ(d["effects"][7]["aliases"][0]["name"], "preset");
    EXPECT_EQ(d["effects"][6]["aliases"][0]["name"], "contour-points");
    // Checked in both directions: a stroke option in this list must be flagged, and one outside it
    // must not be. A new option for stroke fills therefore has to be added here too.
    for (const auto& o : d["effects"][6]["options"])
        EXPECT_EQ(o.value("style-only", false), o["name"] == "fill-type" || o["name"] == "gradient" || o["name"] == "angle" ||
                                                    o["name"] == "scale" || o["name"] == "reverse" || o["name"] == "gradient-style" ||
                                                    o["name"] == "offset-x" || o["name"] == "offset-y" || o["name"] == "align-with-layer" ||
                                                    o["name"] == "dither" || o["name"] == "pattern" || o["name"] == "pattern-scale" ||
                                                    o["name"] == "phase-x" || o["name"] == "phase-y")
            << o["name"];
    // Matches the numbers 0..22 that the refusal of blend mode 23 names.
    EXPECT_EQ(d["names"]["blend-mode"].size(), 23u);
    EXPECT_GE(d["presets"].size(), 10u);
}

}  // namespace
}  // namespace tessary::style::test
