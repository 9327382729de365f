// Where a style comes from on the command line (--style FILE|PRESET): a
// style document, "-" for one on standard input, or a preset's name; the
// pattern files a document names are read relative to its folder and
// attached to the style.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace tessary::cli {

struct LoadedStyle {
    StyleHandle style;
    std::string shown;                      // the document's path or "preset NAME", for messages
    std::vector<std::string> patternFiles;  // the files attached, as read
    std::vector<uint8_t> patternBytes;      // their contents one after the other (for the batch digest)
};

// Throws UsageError for an unknown preset or a name that is neither, and
// RunError (with the document's name and the library's place) for a
// document refused or a pattern file that cannot be read.
LoadedStyle LoadStyle(const std::string& Source, uint64_t MaxPixels);

}  // namespace tessary::cli
