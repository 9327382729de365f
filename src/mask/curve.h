// Contour tables: 256 levels mapped through a natural cubic spline.
#pragma once

#include <cstdint>

namespace tessary {

// A control point of a contour, input and output level.
struct CurvePoint {
    int32_t X;
    int32_t Y;
};

// Fills CurveTable (256 bytes) from Count >= 2 control points with strictly
// increasing inputs. Returns false, with the table untouched, when its scratch
// cannot be had.
bool BuildCurveTable(const CurvePoint* Points, int32_t Count, uint8_t* CurveTable);

}  // namespace tessary
