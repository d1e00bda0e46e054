// The graph frame's legend layout and its curves' texts, on the offscreen platform: the frame is never
// shown (the offscreen platform has no OpenGL), so only what is laid out and measured is looked at.
#include "terminal/glgraph/TrendGraphGL.h"
#include "terminal/glgraph/WaveGraphGL.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace glgraph {
namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("GlGraphLayoutTests"));

TEST(GraphLayout, TheEleventhCurveStartsASecondColumn)
{
    CTrendGraphGL frame;
    ASSERT_EQ(frame.RowsPerColumn(), 10u);
    std::vector<CTrendSingleGraphGL*> trends;
    for (int i = 0; i < 11; ++i) {
        CTrendSingleGraphGL* t = frame.AddTrend();
        ASSERT_NE(t, nullptr);
        t->SetName(("T" + std::to_string(i + 1)).c_str());
        t->SetUnit(i == 4 ? "kVA" : "V"); // the widest value text in the middle of the column
        trends.push_back(t);
    }
    int widestRight = 0;
    for (int i = 0; i < 10; ++i) {
        // One below the other, 2 pixels apart, all at the column's left edge.
        EXPECT_EQ(trends[static_cast<std::size_t>(i)]->TopName().left(), 3) << i;
        if (i > 0) {
            EXPECT_EQ(trends[static_cast<std::size_t>(i)]->TopName().top(),
                      trends[static_cast<std::size_t>(i - 1)]->TopName().bottom() + 1 + 2);
        }
        widestRight = std::max(widestRight, trends[static_cast<std::size_t>(i)]->TopValue().right() + 1);
    }
    EXPECT_EQ(trends[10]->TopName().left(), widestRight + 10);
    EXPECT_EQ(trends[10]->TopName().top(), 3);
    // The values of a column share their left edge: after the column's widest name.
    EXPECT_EQ(trends[0]->TopValue().left(), trends[9]->TopValue().left());
    frame.RemoveAllTrends();
    for (CTrendSingleGraphGL* t : trends)
        delete t;
}

TEST(GraphLayout, LegendRowsFollowTheHeight)
{
    CTrendGraphGL frame;
    frame.SetLegendRows(5);
    EXPECT_EQ(frame.ComputeRowsPerColumn(40), 1u) << "below 50 pixels one row";
    EXPECT_EQ(frame.ComputeRowsPerColumn(2000), 5u) << "at most the legend rows";
}

TEST(GraphLayout, RangeNameAndValueTexts)
{
    CTrendGraphGL frame;
    CTrendSingleGraphGL* t = frame.AddTrend();
    t->SetRange(0.0005, -0.0008);
    EXPECT_EQ(t->Upper(), 0.0);
    EXPECT_EQ(t->Lower(), 0.0);
    t->SetName("T1_U1[V]");
    frame.SetLegendDirty(0);
    EXPECT_EQ(t->SetName("T1_U1[V]"), 0);
    EXPECT_EQ(frame.LegendDirty(), 0) << "an unchanged name lays nothing out";
    t->SetUnit("V");
    EXPECT_EQ(t->GetValueText(true), "------ V (No Data)");
    t->SetFixedScale(1);
    EXPECT_EQ(t->GetValueText(true), "0.0V") << "a fixed scale shows its value";
    t->SetValid(0);
    EXPECT_EQ(t->GetValueText(false), "InValid");
}

} // namespace
} // namespace glgraph

namespace glgraph {
namespace {

TEST(GraphLayout, RangeLabelLeavesTheNameLineWhenItWouldRunIntoTheScale)
{
    struct Case {
        int right, labelsEnd, rangeWidth;
        bool onNameLine;
    };
    // A 472-pixel plot edge with "FFT1 U1  1.000 KV" ending at 200 and "0 - 300" 70 wide; the same texts in
    // a graph a quarter as wide; a label that would end 16 pixels short of the texts exactly.
    const Case cases[] = {
        {472, 200, 70, true}, {230, 200, 70, false}, {290, 200, 70, true}, {289, 200, 70, false}};
    for (const Case& c : cases) {
        const RangeLabelPlace place = PlaceRangeLabel(c.right, c.labelsEnd, c.rangeWidth);
        EXPECT_EQ(place.onNameLine, c.onNameLine) << c.right;
        EXPECT_EQ(place.x, c.right - c.rangeWidth - 4) << "right-aligned either way";
    }
}

} // namespace
} // namespace glgraph
