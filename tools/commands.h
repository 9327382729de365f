// The tool's commands. Each takes the arguments after its name, prints to
// stdout, and throws UsageError or RunError with a one-line message.
#pragma once

#include <string>
#include <vector>

namespace tessary::cli {

void RunApply(const std::vector<std::string>& Args);
void RunStyle(const std::vector<std::string>& Args);
void RunBatch(const std::vector<std::string>& Args);
void RunDemo(const std::vector<std::string>& Args);
void RunList(const std::vector<std::string>& Args);

// Help for the whole tool, or for the effects Args names.
void RunHelp(const std::vector<std::string>& Args);

// Prints "tessary VERSION", the project's version.
void RunVersion(const std::vector<std::string>& Args);
std::string VersionText();

// The usage lines, shared by the help texts.
std::string Usage();

// The help of the style, batch and demo commands.
std::string StyleUsage();
std::string BatchUsage();
std::string DemoUsage();

}  // namespace tessary::cli
