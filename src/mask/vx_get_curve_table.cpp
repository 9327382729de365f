// The eight built-in contours, each a list of control points joined by the
// one spline routine.
#include <cstddef>

#include "float_env.h"
#include "curve.h"
#include "tessary.h"

namespace tessary {
namespace {

// Fills a caller's curve table from one of a fixed set of control-point lists, picked by index. Of
// pairs each array with its length at compile time, kPresets holds the pairs in index order, and
// VX_GetCurveTable checks the index and the pointer before it hands the chosen pair to
// BuildCurveTable.
struct Preset {
    const CurvePoint* Points;
    int32_t Count;
};

constexpr CurvePoint kLinear[] = {{0, 0}, {255, 255}};
constexpr CurvePoint kPeak[] = {{0, 0}, {127, 255}, {255, 0}};
constexpr CurvePoint kValley[] = {{0, 255}, {127, 0}, {255, 255}};
constexpr CurvePoint kLateRise[] = {{0, 63}, {94, 73}, {150, 114}, {178, 178}, {191, 254}, {254, 254}};
constexpr CurvePoint kDip[] = {{0, 0}, {5, 124}, {79, 178}, {130, 254}, {254, 254}};
constexpr CurvePoint kSShape[] = {{0, 0},     {33, 7},    {63, 38},   {96, 102}, {127, 165},
                                  {158, 209}, {191, 234}, {221, 247}, {254, 254}};
constexpr CurvePoint kFastRise[] = {{0, 0}, {28, 71}, {86, 165}, {193, 239}, {254, 254}};
constexpr CurvePoint kWave[] = {{0, 0},    {33, 109}, {63, 237}, {96, 239}, {127, 137},
                                {158, 33}, {191, 5},  {221, 99}, {254, 254}};

template <std::size_t N>
constexpr Preset Of(const CurvePoint (&Points)[N]) {
    return {Points, static_cast<int32_t>(N)};
}

// The position here is the public Preset number: 0 is kLinear, 7 is kWave. Reordering changes what
// callers get, and a new entry also needs the bound in VX_GetCurveTable raised.
constexpr Preset kPresets[] = {Of(kLinear),  Of(kPeak),   Of(kValley),   Of(kLateRise),
                               Of(kDip),     Of(kSShape), Of(kFastRise), Of(kWave)};

}  // namespace
}  // namespace tessary

extern "C" void VX_CALL VX_GetCurveTable(int32_t Preset, uint8_t* CurveTable) {
    const tessary::DefaultFloatEnv floatEnv;  // round to nearest for the call, the host's mode after it
    using namespace tessary;
    if (Preset < 0 || Preset > 7) return;
    if (CurveTable == nullptr) return;
    BuildCurveTable(kPresets[Preset].Points, kPresets[Preset].Count, CurveTable);
}
