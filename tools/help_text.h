// Help texts: options in plain words from the library's table, wrapped to
// the terminal's width.
#pragma once

#include <string>
#include <vector>

#include "catalogue.h"

namespace tessary::cli {

// The width help is wrapped to: COLUMNS when it holds a number, else the
// width of the terminal on standard output, else 80 (never below 40).
int HelpWidth();

// Text wrapped to Width at spaces, each line after the first indented by
// Indent spaces; '\n' in Text starts a new paragraph at that indent.
std::string Wrap(const std::string& Text, int Width, int Indent = 0);

// Option rows: "  --name PLACEHOLDER" then the words, wrapped in a column.
struct HelpRow {
    std::string left;
    std::string words;
};
std::string Rows(const std::vector<HelpRow>& Rows, int Width);

// "INT", "NUMBER", "COLOR", "NAME", "yes|no", "FILE|@tiles", "TEXT".
std::string Placeholder(const OptionInfo& O);

// What the option does, its range, unit, names and default, in words:
// "how far the shadow is moved away from the light; 0 to 250 pixels
// (default 5)". RangeDots writes the range as "0..250" (the form the web
// helpers read ranges from).
std::string OptionWords(const OptionInfo& O, bool RangeDots = false);

}  // namespace tessary::cli
