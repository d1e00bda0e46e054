// The graph frame's legend layout and its curves' texts, on the offscreen platform: the frame is never
// shown (the offscreen platform has no OpenGL), so only what is laid out and measured is looked at.
#include "terminal/CursorWnd.h"
#include "terminal/glgraph/TrendGraphGL.h"
#include "terminal/glgraph/WaveGraphGL.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/TextInk.h"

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

// The frame's texts (legends, time labels) are as large as the 21-pixel cell their font is given by.
TEST(GraphLayout, TextIsSizedByItsCell)
{
    CTrendGraphGL frame;
    const std::string text = "Hg 0123456789";
    DibSection bitmap;
    ASSERT_EQ(bitmap.Create(256, 64, 32), 1);
    frame.Library().DrawTextToBitmap(bitmap, 4, 4, 0xFFFFFF, text);
    const QRect ink = support::InkBox(bitmap.Image(), bitmap.Image().rect(), support::Bright);
    const QSizeF want = support::ExpectedInk(QString::fromStdString(text), QStringLiteral("Arial"), 21);
    EXPECT_NEAR(ink.height(), want.height(), 1.0);
    EXPECT_NEAR(ink.width(), want.width(), 2.0);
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

// A logarithmic trace spans four decades below its top: with a top of 100 V, 0.01 V at the bottom, 1 V
// halfway, 10 V three quarters up; what lies below the bottom (0 V too) stands at the bottom.
TEST(WaveTraceScale, ALogarithmicTraceSpansFourDecadesBelowItsTop)
{
    CWaveGraphGL frame;
    CWaveSingleGraphGL* trace = frame.Trace();
    trace->SetYRange(100, 0);
    trace->SetLogarithmic(true);
    double top = 0, bottom = 0;
    ASSERT_TRUE(trace->LogarithmicScale(top, bottom));
    EXPECT_DOUBLE_EQ(top, 100);
    EXPECT_DOUBLE_EQ(bottom, 0.01);
    const struct {
        double value, height;
    } cases[] = {{100, 400}, {10, 300}, {1, 200}, {0.1, 100}, {0.01, 0}, {0.001, 0}, {0, 0}, {1000, 400}};
    for (const auto& c : cases)
        EXPECT_NEAR(trace->MapY(c.value, 0, 400), c.height, 1e-9) << c.value << " V";
}

// A frame 400 samples wide over 400 pixel columns: one stored sample a column, sample k standing for the
// X interval (k, k + 1], the newest at the right edge.
TEST(TrendCursors, ACursorReadsTheSampleUnderIt)
{
    CTrendGraphGL frame;
    frame.resize(402, 302);
    frame.SetXMin(0);
    frame.SetXMax(400);
    CTrendSingleGraphGL* trend = frame.AddTrend();
    ASSERT_EQ(trend->Store().Limit(), 400u);
    CCursorWnd readout;
    double value = -1;
    EXPECT_FALSE(trend->GetCursorValueA(&value)) << "no cursor A yet";
    readout.SetSourceA(trend);
    struct Case {
        unsigned samples; // appended: 0, 1, 2, ...
        double position;
        bool found;
        double sample;
    };
    const Case cases[] = {
        {400, 400, true, 399}, {400, 399.5, true, 399}, {400, 250.7, true, 250}, {400, 100, true, 99},
        {400, 1, true, 0},     {400, 0, false, 0},      {400, -5, false, 0},     {400, 401, false, 0},
        {500, 400, true, 499}, {500, 200, true, 299},   {500, 0.5, true, 100},   {120, 400, true, 119},
        {120, 281, true, 0},   {120, 280, false, 0},
    };
    for (const Case& c : cases) {
        trend->Reset();
        std::vector<double> samples(c.samples);
        for (unsigned k = 0; k < c.samples; ++k)
            samples[k] = k;
        ASSERT_EQ(trend->Append(samples.data(), c.samples), 1);
        readout.SetPositionA(c.position);
        value = -1;
        EXPECT_EQ(trend->GetCursorValueA(&value), c.found) << c.samples << " samples at " << c.position;
        if (c.found) {
            EXPECT_EQ(value, c.sample) << c.samples << " samples at " << c.position;
        }
    }
    EXPECT_FALSE(trend->GetCursorValueA(nullptr));
    EXPECT_FALSE(trend->GetCursorValueB(&value)) << "cursor B is not linked";
    readout.SetSourceB(trend);
    readout.SetPositionB(400);
    EXPECT_TRUE(trend->GetCursorValueB(&value));
    frame.RemoveAllTrends();
    EXPECT_FALSE(trend->GetCursorValueA(&value)) << "a detached curve has no X span";
    delete trend;
    EXPECT_EQ(readout.GetSourceA(), nullptr) << "a curve that goes tells its read-out";
    EXPECT_EQ(readout.GetSourceB(), nullptr);
    readout.SetPositionA(3);
}

TEST(TrendCursors, AFrameThatGoesTakesItsCurvesOffTheReadout)
{
    CCursorWnd readout;
    {
        CTrendGraphGL frame;
        readout.SetSourceA(frame.AddTrend());
        readout.SetSourceB(frame.AddTrend());
    }
    EXPECT_EQ(readout.GetSourceA(), nullptr);
    EXPECT_EQ(readout.GetSourceB(), nullptr);
    readout.SetPositionA(1);
    readout.SetCursorsVisible(0);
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
