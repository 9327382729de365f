// Contours from points: straight segments at corner points, otherwise the
// monotone cubic Hermite curve; sampled into the 256-entry table.
#include <cmath>
#include <cstdlib>

#include "paint.h"
#include "planes.h"
#include "text.h"

namespace tessary::paint {

// Turns contour points into a 256-entry lookup table, one output byte per input level. Points
// given as text pass through ParseContourPoints, which applies the shared point check;
// BuildContourTable runs the same check again, so points filled in directly obey the same rules.
// It then gets a slope for each point and samples each segment as a straight line or a cubic. Both
// routes work on a local copy and write the caller's result only on success.
ContourTable IdentityContour() {
    ContourTable t{};
    for (int k = 0; k < 256; ++k) t[k] = static_cast<uint8_t>(k);
    return t;
}

namespace {

bool Fail(std::string* Error, const std::string& Text) {
    if (Error) *Error = Text;
    return false;
}

bool CheckPoints(const ContourPoints& P, std::string* Error) {
    const auto& pts = P.Points;
    if (pts.size() < 2) return Fail(Error, "a contour needs at least two points, got " + std::to_string(pts.size()));
    if (pts.size() > 256) return Fail(Error, "a contour has at most 256 points, got " + std::to_string(pts.size()));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const std::string place = "point " + std::to_string(i + 1);
        if (pts[i].In < 0 || pts[i].In > 255)
            return Fail(Error, place + ": input " + std::to_string(pts[i].In) + " is outside 0..255");
        if (pts[i].Out < 0 || pts[i].Out > 255)
            return Fail(Error, place + ": output " + std::to_string(pts[i].Out) + " is outside 0..255");
        if (i > 0 && pts[i].In <= pts[i - 1].In)
            return Fail(Error, place + ": input " + std::to_string(pts[i].In) + " does not follow " +
                                   std::to_string(pts[i - 1].In) + " (inputs must increase)");
    }
    return true;
}

// Tangents of the shape-preserving rule (header text).
std::vector<double> Tangents(const std::vector<ContourPoint>& pts) {
    const std::size_t n = pts.size();
    std::vector<double> h(n - 1), d(n - 1), m(n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = static_cast<double>(pts[i + 1].In - pts[i].In);
        d[i] = static_cast<double>(pts[i + 1].Out - pts[i].Out) / h[i];
    }
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double d0 = d[i - 1], d1 = d[i];
        // A flat or turning point gets slope 0, so the curve does not overshoot it. This also
        // keeps zero out of the divisions below, and slopes of one sign cannot cancel in their
        // sum.
        if (d0 == 0.0 || d1 == 0.0 || (d0 < 0.0) != (d1 < 0.0)) {
            m[i] = 0.0;
            continue;
        }
        const double w0 = 2.0 * h[i] + h[i - 1], w1 = h[i] + 2.0 * h[i - 1];
        // A weighted harmonic mean, which leans towards the gentler slope. With equal widths of
        // 100 and slopes 0.5 and 2, both weights are 300 and the result is 600 / (600 + 150) =
        // 0.8, not the plain average 1.25.
        m[i] = (w0 + w1) / (w0 / d0 + w1 / d1);
    }
    return m;
}

}  // namespace

VX_Status BuildContourTable(const ContourPoints& Points, ContourTable& Table, std::string* Error) {
    if (!CheckPoints(Points, Error)) return VX_STATUS_INVALID_PARAMETER;
    const auto& pts = Points.Points;
    const std::vector<double> m = Tangents(pts);
    ContourTable out{};
    for (int k = 0; k < pts.front().In; ++k) out[k] = static_cast<uint8_t>(pts.front().Out);
    // Starts at the last point itself, because the segment loop writes each segment's left end but
    // not its right.
    for (int k = pts.back().In; k < 256; ++k) out[k] = static_cast<uint8_t>(pts.back().Out);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const ContourPoint& a = pts[i];
        const ContourPoint& b = pts[i + 1];
        const double h = static_cast<double>(b.In - a.In);
        const double y0 = a.Out, y1 = b.Out;
        const double lo = y0 < y1 ? y0 : y1, hi = y0 < y1 ? y1 : y0;
        const bool straight = a.Corner || b.Corner;  // a corner makes both its segments straight
        out[a.In] = static_cast<uint8_t>(a.Out);
        for (int k = a.In + 1; k < b.In; ++k) {
            if (straight) {  // exactly, in integers: (2 (y0 w + (y1 - y0)(k - In0)) + w) / (2 w)
                const int32_t w = b.In - a.In;
                const int32_t num = a.Out * w + (b.Out - a.Out) * (k - a.In);
                // Rounds to nearest with halves up; num is never negative, so the division rounds
                // down. From 10:20 to 13:10 at k = 11, w is 3 and num is 50, giving 103 / 6 = 17.
                out[k] = static_cast<uint8_t>((2 * num + w) / (2 * w));
                continue;
            }
            const double t = static_cast<double>(k - a.In) / h;
            const double t2 = t * t, t3 = t2 * t;
            const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0, h10 = t3 - 2.0 * t2 + t;
            const double h01 = -2.0 * t3 + 3.0 * t2, h11 = t3 - t2;
            // The slopes are per input level while t runs from 0 to 1 across the segment, hence
            // the factor h.
            double v = h00 * y0 + h10 * h * m[i] + h01 * y1 + h11 * h * m[i + 1];
            // The slopes already keep the curve between the two outputs; the clamp catches
            // floating-point error before the value becomes a byte.
            if (v < lo) v = lo;
            if (v > hi) v = hi;
            out[k] = static_cast<uint8_t>(detail::TruncateToInt(std::floor(v + 0.5)));
        }
    }
    Table = out;
    return VX_STATUS_OK;
}

bool ParseContourPoints(std::string_view Text, ContourPoints* Points, std::string* Error) {
    ContourPoints parsed;
    const std::vector<std::string_view> items = text::Split(Text, ',');
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string place = "point " + std::to_string(i + 1) + " ('" + std::string(text::Trim(items[i])) + "')";
        std::string_view item = text::Trim(items[i]);
        ContourPoint p;
        if (!item.empty() && (item.back() == 'c' || item.back() == 'C')) {
            p.Corner = true;
            // Trimmed again, so a space before the corner mark is accepted, as in "128:200 c".
            item = text::Trim(item.substr(0, item.size() - 1));
        }
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return Fail(Error, place + ": expected IN:OUT");
        if (!text::ParseInt(text::Trim(item.substr(0, colon)), &p.In))
            return Fail(Error, place + ": the input is not a whole number");
        if (!text::ParseInt(text::Trim(item.substr(colon + 1)), &p.Out))
            return Fail(Error, place + ": the output is not a whole number");
        parsed.Points.push_back(p);
    }
    // Ranges and order are checked once the whole list is read, so a malformed later item is
    // reported before an out-of-range earlier one.
    if (!CheckPoints(parsed, Error)) return false;
    if (Points) *Points = std::move(parsed);
    return true;
}

}  // namespace tessary::paint
