/*
 * Turns the library's option descriptions into help text that fits the terminal. OptionWords
 * builds the sentence for an option and Placeholder names its value; Rows sets such texts beside
 * the option names and uses Wrap to break them, with HelpWidth supplying a width. Widths are
 * counted in bytes, so a character of several bytes takes more room than it shows.
 */
#include "help_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

namespace tessary::cli {

namespace {

std::string NumberText(double V) {
    // Whole values print without a decimal point, 250 as "250". The bound keeps the cast within
    // int64_t; a value such as 2.5 goes on and loses its trailing zeros, "2.500000" becoming
    // "2.5".
    if (std::floor(V) == V && std::fabs(V) < 1e15) return std::to_string(static_cast<int64_t>(V));
    std::string t = std::to_string(V);
    while (t.ends_with('0')) t.pop_back();
    return t;
}

}  // namespace

int HelpWidth() {
    int width = 0;
    // atoi gives 0 for text without a leading number, which moves on to the terminal query.
    if (const char* columns = std::getenv("COLUMNS")) width = std::atoi(columns);
    if (width <= 0) {
        struct winsize size {};
        if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) width = size.ws_col;
    }
    if (width <= 0) width = 80;
    return std::max(width, 40);
}

std::string Wrap(const std::string& Text, int Width, int Indent) {
    std::string out;
    std::size_t start = 0;
    bool firstLine = true;
    // The test is <= so that empty text still yields one line; Rows needs that to print an option
    // without words.
    while (start <= Text.size()) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string::npos) end = Text.size();
        const std::string paragraph = Text.substr(start, end - start);
        std::string line = firstLine ? "" : std::string(static_cast<std::size_t>(Indent), ' ');
        int used = firstLine ? 0 : Indent;
        bool empty = true;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            std::size_t next = paragraph.find(' ', at);
            if (next == std::string::npos) next = paragraph.size();
            const std::string word = paragraph.substr(at, next - at);
            at = next + 1;
            if (word.empty()) continue;
            const int need = static_cast<int>(word.size()) + (empty ? 0 : 1);
            // A word longer than Width stays whole on its own line. With Width 10 and Indent 2,
            // "alpha beta gamma" fills 5 + 5 = 10 and stays, then "gamma" moves to a new line that
            // starts at 2.
            if (!empty && used + need > Width) {
                out += line + "\n";
                line = std::string(static_cast<std::size_t>(Indent), ' ');
                used = Indent;
                empty = true;
            }
            line += (empty ? "" : " ") + word;
            // Counted again instead of using need, because a break just above removes the leading
            // space.
            used += static_cast<int>(word.size()) + (empty ? 0 : 1);
            empty = false;
        }
        out += line + "\n";
        firstLine = false;
        start = end + 1;
    }
    return out;
}

std::string Rows(const std::vector<HelpRow>& Rows, int Width) {
    std::size_t column = 0;
    for (const HelpRow& r : Rows) column = std::max(column, r.left.size() + 2);
    // A narrow terminal, or a long option, puts the words under the option.
    const std::size_t cap = static_cast<std::size_t>(std::max(16, std::min(34, Width / 2)));
    // At width 80 the cap is 34, at width 40 it is 20.
    column = std::min(column, cap);
    std::string out;
    const int room = std::max(20, Width - static_cast<int>(column));
    for (const HelpRow& r : Rows) {
        std::string left = r.left;
        // Keeps at least one space before the words: in a column of 34, 33 characters fit and 34
        // get their own line.
        if (left.size() + 1 > column) {
            out += left + "\n";
            left.clear();
        }
        left.resize(column, ' ');
        const std::string words = Wrap(r.words, room);
        std::size_t start = 0;
        for (bool first = true; start < words.size(); first = false) {
            const std::size_t end = words.find('\n', start);
            out += (first ? left : std::string(column, ' ')) + words.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    return out;
}

std::string Placeholder(const OptionInfo& O) {
    switch (O.kind) {
        case ValueKind::Integer: return "INT";
        case ValueKind::Number: return "NUMBER";
        case ValueKind::Switch: return "yes|no";
        case ValueKind::Color: return "COLOR";
        case ValueKind::Named: return "NAME";
        case ValueKind::Pattern: return "FILE|@tiles";
        case ValueKind::Text: return "TEXT";
    }
    return "VALUE";
}

std::string OptionWords(const OptionInfo& O, bool RangeDots) {
    std::string out = O.meaning;
    if (O.ranged) {
        out += "; " + NumberText(O.min) + (RangeDots ? ".." : " to ") + NumberText(O.max) +
               (O.unit.empty() ? "" : " " + O.unit);
    } else if (!O.unit.empty()) {
        out += "; in " + O.unit;
    }
    if (O.kind == ValueKind::Named) {
        if (O.names.size() > 8) {
            out += "; one of the " + std::to_string(O.names.size()) + " names tessary list shows, or its number";
        } else {
            std::vector<std::string> names;
            for (const NameEntry& n : O.names) names.push_back(n.name);
            out += ": " + JoinOr(names);
        }
    }
    if (O.kind == ValueKind::Color && (O.name == "color" || O.name.ends_with("-color"))) {
        // Removes "color" but keeps the hyphen: "highlight-color" gives --highlight-red, and plain
        // "color" gives --red.
        const std::string base = O.name.substr(0, O.name.size() - 5);
        out += "; or one level at a time with --" + base + "red, --" + base + "green, --" + base + "blue (0 to 255)";
    }
    out += " (default " + (O.fallback.empty() ? std::string("none") : O.fallback) + ")";
    return out;
}

}  // namespace tessary::cli
