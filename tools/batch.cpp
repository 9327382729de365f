#include "commands.h"
#include "error.h"
namespace tessary::cli {
void RunBatch(const std::vector<std::string>&) { throw UsageError("batch: not yet"); }
std::string BatchUsage() { return ""; }
}
