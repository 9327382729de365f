// Any bytes become a call of one of the ten entry points with buffers of
// their exact size; the call must keep every rule a host relies on.
#include <cstdio>
#include <cstdlib>

#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace tessary::scenario;
    const Call call = Decode(Data, Size);
    const std::string broken = CheckCall(LinkedApi(), call);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s: %s\n", Describe(call).c_str(), broken.c_str());
        std::abort();
    }
    return 0;
}
