// The tool's commands. Each takes the arguments after its name, prints to
// stdout, and throws UsageError or RunError with a one-line message.
#pragma once

#include <string>
#include <vector>

namespace tessary::cli {

void RunApply(const std::vector<std::string>& Args);
void RunDemo(const std::vector<std::string>& Args);
void RunList(const std::vector<std::string>& Args);

// Help for the whole tool, or for one effect when Args names one.
void RunHelp(const std::vector<std::string>& Args);

// The first line of the usage, shared by the help texts.
std::string Usage();

}  // namespace tessary::cli
