/*
 * Checks the layout and state rules of three chart helpers: static texts placed in a grid of nine
 * cells, a text box with a close button, and a tracker that proposes a new range through a
 * callback. The tests read rectangles, flags and recorded ranges instead of pixels; the one
 * drawing call just has to run through.
 */
#include "chart/LabelTextBox.h"
#include "chart/RangeTracker.h"
#include "chart/StaticTextManager.h"
#include "chart/tests/QtApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace chart::test {
namespace {

StaticTextLines lines(std::initializer_list<const wchar_t*> texts)
{
    StaticTextLines t;
    // wcsncpy adds no terminator to a text of 99 or more characters; the longest one used here has
    // 90.
    for (const wchar_t* s : texts)
        std::wcsncpy(t.lines[t.lineCount++], s, 99);
    return t;
}

TEST(StaticTexts, PositionNineMeansEveryItem)
{
    ensureApp();
    CStaticTextManager m;
    m.SetColor(9, RGB(1, 2, 3));
    for (int p = 0; p < 9; ++p)
        EXPECT_EQ(m.GetColor(p), RGB(1, 2, 3));
    m.SetColor(4, RGB(9, 9, 9));
    // Changing item 4 alone does not alter the colour reported for 9.
    EXPECT_EQ(m.GetColor(9), RGB(1, 2, 3));
    EXPECT_EQ(m.GetFontSize(7), 14);
    EXPECT_EQ(m.GetAlignment(0), 3);
}

TEST(StaticTexts, CellsAndGrowth)
{
    ensureApp();
    CStaticTextManager m;
    const RECT plot{0, 0, 640, 400};
    // A fresh manager draws nothing.
    for (int p = 0; p < 9; ++p)
        EXPECT_TRUE(m.LineRects(p, plot).empty());
    EXPECT_EQ(CStaticTextManager::CellRect(0, plot), (RECT{10, 10, 210, 130}));
    // Cells are 200 x 120 and numbered row by row; the last one ends 10 pixels inside the plot, at
    // 640 - 10 = 630 and 400 - 10 = 390.
    EXPECT_EQ(CStaticTextManager::CellRect(8, plot), (RECT{430, 270, 630, 390}));

    // A right-column item wider than its cell grows to the left, never past the cell's right edge.
    std::wstring wide(90, L'W');
    m.SetText(lines({wide.c_str()}), 2);
    const RECT cell2 = CStaticTextManager::CellRect(2, plot);
    const auto r2 = m.LineRects(2, plot);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].left() + r2[0].width(), cell2.right);
    EXPECT_LT(r2[0].left(), cell2.left);

    // Three lines in the bottom row end exactly at the cell bottom.
    m.SetText(lines({L"a", L"b", L"c"}), 7);
    const RECT cell7 = CStaticTextManager::CellRect(7, plot);
    const auto r7 = m.LineRects(7, plot);
    ASSERT_EQ(r7.size(), 3u);
    EXPECT_NEAR(r7[2].top() + r7[2].height(), cell7.bottom, 1);
    m.SetVisible(7, 0);
    EXPECT_TRUE(m.LineRects(7, plot).empty());

    QImage img(640, 400, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m.Draw(plot, &p);
}

TEST(LabelTextBox, LinesSizeAndCloseClick)
{
    ensureApp();
    LabelTextBox box;
    box.Init();
    EXPECT_EQ(box.panel(), (RECT{10, 10, 14, 14}));
    EXPECT_EQ(box.closeBox, (RECT{14, 10, 27, 23}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(box.AddLine(L"line"), 1);
    EXPECT_EQ(box.AddLine(L"eleventh"), 0);
    EXPECT_EQ(box.lineCount, 10);
    EXPECT_EQ(box.AddLine(nullptr), 0);

    // Both points are computed after the lines went in, so they match the box's present size.
    const POINT onClose{box.closeBox.left + 5, box.closeBox.top + 5};
    const POINT inPanel{box.left + 2, box.bottom - 2};
    EXPECT_EQ(box.HitHover(inPanel), 1);
    // The result tells whether the hovered part changed: a move within the panel gives 0, while
    // entering it or going on to the close button gives 1.
    EXPECT_EQ(box.HitHover({inPanel.x + 1, inPanel.y}), 0);
    EXPECT_EQ(box.HitHover(onClose), 1);
    EXPECT_EQ(box.hover, 2);

    box.Press(onClose);
    // Letting go elsewhere cancels the close; press and release must both hit the button.
    box.Release({500, 500});
    EXPECT_EQ(box.closed, 0);
    box.Press(onClose);
    box.Release(onClose);
    EXPECT_EQ(box.closed, 1);
}

TEST(RangeTracker, BandAndMargins)
{
    std::vector<std::pair<double, double>> applied;
    auto record = [&](double a, double b) { applied.emplace_back(a, b); };
    RangeTracker bars(8, record);
    // The margin is the data's span divided by the tracker's number: 80 / 8 = 10, so 0..80 asks
    // for -10..90. The second check already shows that range and calls nothing.
    bars.Check(-100, 100, 0, 80);
    bars.Check(-10, 90, 0, 80);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(-10.0, 90.0));

    applied.clear();
    RangeTracker chart(50, record);
    // A single value has no span to take a margin from, so the shown span of 100 is kept and
    // centred on 10.
    chart.Check(0, 100, 10, 10);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(-40.0, 60.0));
    chart.Check(-40, 60, 10, 10);
    EXPECT_EQ(applied.size(), 1u);

    applied.clear();
    RangeTracker rows(10, record);
    rows.Check(0, 1, 1, 0); // no entries: nothing
    rows.AddEntry(RangeTracker::kEmpty);
    rows.AddEntry(RangeTracker::kEmpty);
    rows.Check(0, 1, 1, 0); // all entries empty: nothing
    EXPECT_TRUE(applied.empty());
    rows.Extend(0, 3);
    EXPECT_EQ(rows.entry(0), std::make_pair(3.0, 3.0));
    rows.Extend(0, -1);
    EXPECT_EQ(rows.entry(0), std::make_pair(-1.0, 3.0));
    rows.Extend(5, 7);  // out of range: nothing
    rows.Extend(-1, 7); // negative: nothing
    // Entry 1 is still empty and does not count. Entry 0 spans -1..3, so the margin is 4 / 10 =
    // 0.4.
    rows.Check(0, 1, 1, 0);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_DOUBLE_EQ(applied[0].first, -1.4);
    EXPECT_DOUBLE_EQ(applied[0].second, 3.4);
    rows.RemoveEntry(9);
    EXPECT_EQ(rows.count(), 2);
    // -1 removes all entries, whereas 9, past the end, removed none.
    rows.RemoveEntry(-1);
    EXPECT_EQ(rows.count(), 0);
}

} // namespace
} // namespace chart::test
