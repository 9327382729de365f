// The taps of the disc filter's output rows: the half-heights of the
// digital disc in the walked orientation, the leading taps the grouped
// kernels take first, and the runs of taps with their deepest rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mask/disc_filter.h"

namespace tessary::disc {

// Entries (ptrdiff_t) the tap table of a disc Across columns to each side
// takes: the offsets, the runs' deepest rows and leading taps, the leading
// taps, and every offset in the order the narrow discs take them.
int64_t TapStorage(int32_t Across);

// The tap table of a disc of Radius reaching Across columns and Down window
// rows, walked as W is (Transposed), window rows Pitch bytes apart, in
// Storage (TapStorage(Across) entries).
DiscTaps BuildTaps(ptrdiff_t* Storage, int64_t Radius, int32_t Across, int32_t Down, bool Transposed, ptrdiff_t Pitch);

}  // namespace tessary::disc
