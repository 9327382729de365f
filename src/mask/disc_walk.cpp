#include "mask/disc_walk.h"

namespace tessary::disc {

namespace {

// Estimated work of one walk: window steps plus output taps.
double WalkCost(int64_t Columns, int64_t Rows, int64_t R) {
    const int64_t across = R < Columns - 1 ? R : Columns - 1, down = R < Rows - 1 ? R : Rows - 1;
    const double pitch = static_cast<double>((Columns + 2 * across + 15) & ~int64_t{15});
    const double grouped = static_cast<double>((Columns + 15) & ~int64_t{15});
    return static_cast<double>(Rows) * (pitch * static_cast<double>(down + 1) +
                                        grouped * static_cast<double>(2 * across + 1));
}

}  // namespace

Walk ChooseWalk(const uint8_t* Src, uint8_t* Dest, int32_t Width, int32_t Height, int32_t Stride, int32_t Radius) {
    // A narrow image walked along its rows would step a window as tall as the
    // disc for every few pixels; its transpose pays that once per long row.
    const bool transposed = 2 * WalkCost(Height, Width, Radius) < WalkCost(Width, Height, Radius);
    Walk w{Src, Dest, Stride, transposed, transposed ? Height : Width, transposed ? Width : Height, 0, 0};
    w.Across = Radius < w.Columns - 1 ? Radius : w.Columns - 1;
    w.Down = Radius < w.Rows - 1 ? Radius : w.Rows - 1;
    return w;
}

void LoadRow(const Walk& W, int32_t Row, uint8_t* Out) {
    if (W.Make) {
        W.Make(W.MakeContext, Row, Out);
        return;
    }
    if (W.SavedAt && (Row < W.OwnFirst || Row >= W.OwnEnd)) {
        std::memcpy(Out, W.Saved + static_cast<ptrdiff_t>(W.SavedAt[Row]) * W.Columns,
                    static_cast<std::size_t>(W.Columns));
        return;
    }
    if (!W.Transposed) {
        std::memcpy(Out, W.Src + Row * W.Stride, static_cast<std::size_t>(W.Columns));
        return;
    }
    const uint8_t* in = W.Src + Row;
    for (int32_t i = 0; i < W.Columns; ++i) Out[i] = in[i * W.Stride];
}

void StoreColumn(const Walk& W, int32_t Row, int32_t From, const uint8_t* In, int32_t Count) {
    uint8_t* out = W.Dest + Row + From * W.Stride;
    for (int32_t i = 0; i < Count; ++i) out[i * W.Stride] = In[i];
}

}  // namespace tessary::disc
