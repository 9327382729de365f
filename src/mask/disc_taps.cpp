#include "mask/disc_taps.h"

#include <cmath>
#include <initializer_list>

#include "arithmetic.h"

namespace tessary {

void FillTapRuns(const ptrdiff_t* Offsets, int32_t Across, ptrdiff_t Pitch, const ptrdiff_t* Leading,
                 int32_t LeadingCount, ptrdiff_t* SpanRows, ptrdiff_t* RunLeading) {
    for (int64_t s = 0; s < TapSpans(Across); ++s) {
        ptrdiff_t deepest = 0;
        for (int64_t k = s * kTapSpan; k < (s + 1) * kTapSpan && k <= 2 * int64_t{Across}; ++k) {
            const ptrdiff_t row = (Offsets[k] - static_cast<ptrdiff_t>(k)) / Pitch;
            if (row > deepest) deepest = row;
        }
        SpanRows[s] = deepest * Pitch;
        RunLeading[s] = 0;
    }
    for (int32_t i = 0; i < LeadingCount; ++i)
        RunLeading[Leading[i] / kTapSpan] |= ptrdiff_t{1} << (Leading[i] % kTapSpan);
}

namespace disc {

namespace {

// Half-height of the digital disc of radius R at column offset Dx (|Dx| <=
// R): the root in single precision of R^2 - Dx^2 taken in 64 bits, so a huge
// radius cannot overflow (it equals the 32-bit form wherever that fits).
int64_t DiscHalfHeight(int64_t R, int64_t Dx) {
    const float root = std::sqrt(static_cast<float>(R * R - Dx * Dx));
    const int64_t h = static_cast<int64_t>(root + kHalfBelow);
    return h > R ? R : h;  // only reachable where float loses whole units
}

// The leading taps of the grouped kernels (their columns into Order; returns
// how many): the extreme does not depend on the order, but the saturation
// checks fire sooner when the first taps look every way. A level near a
// large shape is reached by the taps whose direction from the centre is near
// the shape's, so they go out at every eighth of a half turn (straight down,
// the diagonals, across both ways, between).
int32_t LeadingTaps(int64_t Across, ptrdiff_t* Order) {
    constexpr int kDirections = 9;
    constexpr double kStep = 3.14159265358979323846 / (kDirections - 1);
    int32_t n = 0;
    for (const int d : {4, 0, 8, 2, 6, 1, 3, 5, 7}) {
        const int64_t k = Across + std::llround(static_cast<double>(Across) * std::cos(d * kStep));
        bool taken = false;
        for (int32_t i = 0; i < n; ++i) taken = taken || Order[i] == k;
        if (!taken) Order[n++] = static_cast<ptrdiff_t>(k);
    }
    return n;
}
constexpr int32_t kMostLeadingTaps = 9;

}  // namespace

int64_t TapStorage(int32_t Across) {
    return 2 * int64_t{Across} + 1 + 2 * TapSpans(Across) + kMostLeadingTaps + 2 * int64_t{Across} + 1;
}

DiscTaps BuildTaps(ptrdiff_t* Storage, int64_t Radius, int32_t Across, int32_t Down, bool Transposed, ptrdiff_t Pitch) {
    const int64_t across = Across, down = Down;
    // Half-heights of the disc in the walked orientation, limited to the
    // window rows that can differ.
    ptrdiff_t* offsets = Storage;
    for (int64_t k = 0; k <= 2 * across; ++k) {
        const int64_t a = k < across ? across - k : k - across;
        int64_t h = 0;
        if (!Transposed) {
            h = DiscHalfHeight(Radius, a);
        } else {
            // Farthest row offset whose half-height still reaches column a.
            while (h < down && DiscHalfHeight(Radius, h + 1) >= a) ++h;
        }
        if (h > down) h = down;
        offsets[k] = static_cast<ptrdiff_t>(h * Pitch + k);
    }
    ptrdiff_t* spanRows = offsets + 2 * across + 1;
    ptrdiff_t* runLeading = spanRows + TapSpans(across);
    ptrdiff_t* leading = runLeading + TapSpans(across);
    const int32_t leadingCount = LeadingTaps(across, leading);
    FillTapRuns(offsets, Across, Pitch, leading, leadingCount, spanRows, runLeading);
    // Every offset in the leading taps' order, then from the centre out.
    ptrdiff_t* ordered = leading + kMostLeadingTaps;
    int64_t n = 0;
    for (int32_t i = 0; i < leadingCount; ++i) ordered[n++] = offsets[leading[i]];
    for (int64_t i = 0; i <= 2 * across; ++i) {
        const int64_t k = i % 2 == 0 ? across + i / 2 : across - (i + 1) / 2;
        bool taken = false;
        for (int32_t l = 0; l < leadingCount; ++l) taken = taken || leading[l] == k;
        if (!taken) ordered[n++] = offsets[k];
    }
    return DiscTaps{offsets, spanRows, runLeading, leading, ordered, leadingCount, Across, Down,
                    static_cast<ptrdiff_t>(down * Pitch)};
}

}  // namespace disc
}  // namespace tessary
