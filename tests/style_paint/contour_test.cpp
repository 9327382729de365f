// Contours from points: the curve passes through its points, a monotone set
// stays monotone, corners straighten both their segments, and bad points and
// texts are refused with the place named.
#include <gtest/gtest.h>

#include <random>

#include "paint.h"

namespace tessary::paint {
namespace {

// Tests the way from contour points to a 256-entry table, and from text to points. RandomPoints
// supplies valid sets for the property tests, which build a table from each and check it at the
// points, between neighbouring points and beyond the ends. Fixed sets then pin exact values for
// straight lines and corners, and the last tests cover the parser and the messages for refused
// input. The random engines have fixed seeds, so a trial number in a failure message leads back to
// the same points.
ContourPoints RandomPoints(std::mt19937& Rng, bool Monotone, bool Rising) {
    std::uniform_int_distribution<int> count(2, 9), level(0, 255), coin(0, 3);
    std::vector<int> ins;
    const int n = count(Rng);
    // Draws again on a repeated input, because BuildContourTable wants inputs that strictly
    // increase. At most 9 of 256 values are needed, so the loop ends quickly.
    while (static_cast<int>(ins.size()) < n) {
        const int v = level(Rng);
        if (std::find(ins.begin(), ins.end(), v) == ins.end()) ins.push_back(v);
    }
    std::sort(ins.begin(), ins.end());
    std::vector<int> outs(n);
    for (int& o : outs) o = level(Rng);
    if (Monotone) {
        // Sorting the outputs on their own is enough, as they are paired by position with inputs
        // already in rising order. Equal outputs may remain, which gives flat stretches.
        std::sort(outs.begin(), outs.end());
        if (!Rising) std::reverse(outs.begin(), outs.end());
    }
    ContourPoints p;
    // The coin runs from 0 to 3, so about one point in four is a corner.
    for (int i = 0; i < n; ++i) p.Points.push_back({ins[i], outs[i], coin(Rng) == 0});
    return p;
}

TEST(ContourPoints, PassesThroughEveryPointAndHoldsItsEnds) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        const ContourPoints p = RandomPoints(rng, false, true);
        ContourTable t{};
        ASSERT_EQ(BuildContourTable(p, t), VX_STATUS_OK);
        for (const ContourPoint& q : p.Points) EXPECT_EQ(t[q.In], q.Out) << "trial " << trial;
        // Below the first input the table holds the first point's output, and from the last input
        // on it holds the last one's. Points at 40 and 200 thus fix entries 0-39 and 200-255.
        for (int k = 0; k < p.Points.front().In; ++k) EXPECT_EQ(t[k], p.Points.front().Out);
        for (int k = p.Points.back().In; k < 256; ++k) EXPECT_EQ(t[k], p.Points.back().Out);
    }
}

TEST(ContourPoints, MonotonePointsGiveAMonotoneTable) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 400; ++trial) {
        const bool rising = trial % 2 == 0;
        const ContourPoints p = RandomPoints(rng, true, rising);
        ContourTable t{};
        ASSERT_EQ(BuildContourTable(p, t), VX_STATUS_OK);
        for (int k = 1; k < 256; ++k) {
            // Equal neighbours are allowed in both directions, since the ends are flat and outputs
            // may repeat.
            if (rising)
                ASSERT_GE(t[k], t[k - 1]) << "trial " << trial << " at " << k;
            else
                ASSERT_LE(t[k], t[k - 1]) << "trial " << trial << " at " << k;
        }
    }
}

// Each segment stays between its two ends, corner or not, so a smooth peak
// tops out at its point and nowhere overshoots.
TEST(ContourPoints, SegmentsStayBetweenTheirEnds) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        const ContourPoints p = RandomPoints(rng, false, true);
        ContourTable t{};
        ASSERT_EQ(BuildContourTable(p, t), VX_STATUS_OK);
        for (std::size_t i = 0; i + 1 < p.Points.size(); ++i) {
            const int lo = std::min(p.Points[i].Out, p.Points[i + 1].Out);
            const int hi = std::max(p.Points[i].Out, p.Points[i + 1].Out);
            // Both end points are included, so an inner point is checked against the bounds of
            // each segment it joins.
            for (int k = p.Points[i].In; k <= p.Points[i + 1].In; ++k) {
                EXPECT_GE(t[k], lo);
                EXPECT_LE(t[k], hi);
            }
        }
    }
}

TEST(ContourPoints, CornersMakeBothTheirSegmentsStraight) {
    // 0:0, 100:200c, 255:50 -- both segments are the rounded lines.
    ContourPoints p{{{0, 0, false}, {100, 200, true}, {255, 50, false}}};
    ContourTable t{};
    ASSERT_EQ(BuildContourTable(p, t), VX_STATUS_OK);
    // Adding half the divisor before dividing rounds to the nearest integer. Here the line is
    // simply 2k, so entry 37 is 14900 / 200 = 74.
    for (int k = 0; k <= 100; ++k) EXPECT_EQ(t[k], (2 * (200 * k) + 100) / 200) << k;
    // The falling line from 200 to 50 over 155 steps, kept in integers. At k = 150 it is 23500 /
    // 155, about 151.6, and 47155 / 310 gives 152.
    for (int k = 100; k <= 255; ++k) EXPECT_EQ(t[k], (2 * (200 * 155 - 150 * (k - 100)) + 155) / 310) << k;
    // The same points without the corner: a smooth peak, above the lines
    // between the points and flat at the top.
    p.Points[1].Corner = false;
    ContourTable smooth{};
    ASSERT_EQ(BuildContourTable(p, smooth), VX_STATUS_OK);
    EXPECT_GT(smooth[90], t[90]);
    EXPECT_GT(smooth[110], t[110]);
    // The straight line has 198 at 99, so at least 199 there shows the curve levelling off towards
    // its peak of 200.
    EXPECT_GE(smooth[99], 199);
    EXPECT_GE(smooth[101], 199);
}

TEST(ContourPoints, TwoPointsAreTheLine) {
    ContourTable t{};
    ASSERT_EQ(BuildContourTable({{{0, 0, false}, {255, 255, false}}}, t), VX_STATUS_OK);
    EXPECT_EQ(t, IdentityContour());
    ASSERT_EQ(BuildContourTable({{{0, 255, false}, {255, 0, false}}}, t), VX_STATUS_OK);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(t[k], 255 - k);
}

TEST(ContourPoints, ParsesTextWithCornersAndBlanks) {
    ContourPoints p;
    std::string error;
    ASSERT_TRUE(ParseContourPoints(" 0:0, 128 : 255c ,255:0", &p, &error)) << error;
    ASSERT_EQ(p.Points.size(), 3u);
    EXPECT_EQ(p.Points[1].In, 128);
    EXPECT_EQ(p.Points[1].Out, 255);
    EXPECT_TRUE(p.Points[1].Corner);
    EXPECT_FALSE(p.Points[0].Corner);
    EXPECT_FALSE(p.Points[2].Corner);
}

TEST(ContourPoints, RefusesBadPointsNamingThePlace) {
    // Messages number the points from 1 and quote the text where a point cannot be read. An empty
    // text counts as one empty point, so it fails on its form and not on the number of points.
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"0:0", "a contour needs at least two points, got 1"},
        {"0:0,x:5", "point 2 ('x:5'): the input is not a whole number"},
        {"0:0,5:2.5", "point 2 ('5:2.5'): the output is not a whole number"},
        {"0:0,10", "point 2 ('10'): expected IN:OUT"},
        {"0:0,0:5", "point 2: input 0 does not follow 0 (inputs must increase)"},
        {"0:0,300:5", "point 2: input 300 is outside 0..255"},
        {"0:0,100:-1", "point 2: output -1 is outside 0..255"},
        {"", "point 1 (''): expected IN:OUT"},
    };
    for (const auto& c : cases) {
        // Starts with one point already in place, so the size check below can tell an untouched
        // output from one that was cleared or partly filled.
        ContourPoints p{{{1, 2, false}}};
        std::string error;
        EXPECT_FALSE(ParseContourPoints(c.Text, &p, &error)) << c.Text;
        EXPECT_EQ(error, c.Message) << c.Text;
        EXPECT_EQ(p.Points.size(), 1u) << "the output is left alone";
    }
    // Begins as the identity so that a write made before the points are refused would show.
    ContourTable t = IdentityContour();
    std::string error;
    EXPECT_EQ(BuildContourTable({{{10, 0, false}, {5, 3, false}}}, t, &error), VX_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(error, "point 2: input 5 does not follow 10 (inputs must increase)");
    EXPECT_EQ(t, IdentityContour()) << "a refused table is untouched";
}

}  // namespace
}  // namespace tessary::paint
