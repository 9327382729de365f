// The same call through the library built with SSE2 groups and through the
// one built with their plain scalar statement: the same status and the same
// bytes. Both are loaded at run time, each with its own copy of the code.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "scenario.h"

namespace {

using tessary::scenario::Api;

Api Load(const char* Path) {
    void* lib = dlopen(Path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "cannot load %s: %s\n", Path, dlerror());
        std::exit(1);
    }
    Api api{};
    const auto get = [&](auto& Slot, const char* Name) {
        Slot = reinterpret_cast<std::remove_reference_t<decltype(Slot)>>(dlsym(lib, Name));
        if (!Slot) {
            std::fprintf(stderr, "%s has no %s\n", Path, Name);
            std::exit(1);
        }
    };
    get(api.GetCurveTable, "VX_GetCurveTable");
    get(api.Stroke, "VX_Stroke");
    get(api.DropShadow, "VX_DropShadow");
    get(api.FillWithPattern, "VX_FillWithPattern");
    get(api.InnerShadow, "VX_InnerShadow");
    get(api.Gloss, "VX_Gloss");
    get(api.FillWithGradient, "VX_FillWithGradient");
    get(api.FillWithColor, "VX_FillWithColor");
    get(api.BevelAndEmboss, "VX_BevelAndEmboss");
    get(api.GetAlphaChannel, "VX_GetAlphaChannel");
    return api;
}

struct Libraries {
    Api sse2 = Load(TESSARY_SSE2_LIBRARY);
    Api scalar = Load(TESSARY_SCALAR_LIBRARY);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace tessary::scenario;
    static const Libraries libs;  // loaded once for the whole run
    const Call call = Decode(Data, Size);
    if (UsesDissolve(call)) return 0;  // its table changes with the second
    const Outcome a = Run(libs.sse2, call), b = Run(libs.scalar, call);
    if (a.status != b.status || a.output != b.output) {
        std::fprintf(stderr, "%s: SSE2 gave status %d, scalar %d%s\n", Describe(call).c_str(), a.status, b.status,
                     a.status == b.status ? ", other bytes" : "");
        std::abort();
    }
    return 0;
}
