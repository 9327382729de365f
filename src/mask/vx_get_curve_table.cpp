#include "tessary.h"

// Not built yet: writes nothing, as for a preset it does not know.
extern "C" void VX_CALL VX_GetCurveTable(int32_t, uint8_t*) {}
