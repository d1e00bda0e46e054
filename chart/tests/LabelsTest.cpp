/*
 * Drives the label manager with synthetic mouse events against a fake row, then checks which
 * labels exist, what values they hold and where their boxes land. The fixture turns pixel
 * positions into the event data the manager takes, the fake row answers its queries from plain
 * fields, and the listener logs the events that the tests compare. Tests that need box positions
 * or a recheck against changed data draw first, because drawing brings those up to date. Each test
 * builds its own fixture, so no labels carry over.
 */
#include "chart/LabelKinds.h"
#include "chart/LabelManager.h"
#include "chart/tests/QtApp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace chart::test {
namespace {

// One channel (id 0) whose curve is y = x over 0..10, drawn over 0..10 in both axes.
struct FakeRow : ILabelHost {
    int redraws = 0;
    bool hitAvailable = true;
    DotValues hit{0, RGB(255, 0, 0), 4, 4};
    bool channelPresent = true;
    // Changing this stands for new data: at slope 2 the curve at x = 3 is 6, so a dot stored at
    // (3, 3) no longer lies on it.
    double slope = 1;
    void RedrawRow() override { ++redraws; }
    int GetDrawStyle() override { return 1; }
    // Ignores the pointer and reports the preset hit, so a test chooses the snapped point by
    // setting hit before it clicks. On a miss, out is left untouched.
    int HitTest(const MouseInfo&, DotValues* out, int) override
    {
        if (hitAvailable)
            *out = hit;
        return hitAvailable;
    }
    void CollectChannelValues(double x, std::vector<ChannelValue>& out) override
    {
        // Clearing first keeps values of an earlier call from staying in the list, so an x outside
        // 0..10 yields an empty list.
        out.clear();
        if (channelPresent && x >= 0 && x <= 10)
            out.push_back({0, slope * x, RGB(255, 0, 0)});
    }
    int GetChannelRange(int id, double* lo, double* hi) override
    {
        if (id != 0 || !channelPresent)
            return 0;
        *lo = 0, *hi = 10;
        return 1;
    }
    int IsPointOnChannel(int id, double x, double y) override
    {
        // The tolerance absorbs rounding in slope * x, which could otherwise put a point of the
        // curve off it.
        return id == 0 && channelPresent && x >= 0 && x <= 10 && std::fabs(slope * x - y) < 1e-6;
    }
    int IsChannelPresent(int id) override { return id == 0 && channelPresent; }
    COLORREF GetChannelColor(int id) override { return id == 0 ? RGB(255, 0, 0) : 0xFFFFFF; }
};

struct Listener : ILabelEventListener {
    std::vector<std::string> events;
    int allowRemoval = 1;
    std::vector<int> reasons;
    void EditValues(int kind, int, double* values, int, int flag) override
    {
        events.push_back("edit" + std::to_string(kind) + ":" + std::to_string(flag));
        // The edited value goes back through the same array; the double click test later finds 7.5
        // as the channel label's x.
        values[0] = 7.5;
    }
    void FormatText(int kind, int, int, LabelValues, LabelText* text, int reason) override
    {
        reasons.push_back(reason);
        if (kind == LABEL_THRESHOLD) {
            std::wcscpy(text->lines[0], L"custom");
            text->lineCount = 12; // more than ten: ten are shown
        }
    }
    void OnLabelAdded(int kind, int id) override
    {
        events.push_back("added" + std::to_string(kind) + ":" + std::to_string(id));
    }
    // Logs the request before answering, so a refused removal still shows up in events.
    int OnLabelRemoving(int kind, int id) override
    {
        events.push_back("removing" + std::to_string(kind) + ":" + std::to_string(id));
        return allowRemoval;
    }
};

// The plot is 200 x 200 pixels for 0..10 on both axes: 20 pixels per unit.
struct LabelFixture {
    FakeRow row;
    // Takes row in its initialiser, so row has to stay declared above it: members are constructed
    // in declaration order.
    CLabelManager manager{row};
    Listener listener;
    MouseInfo mouse;
    QImage image{220, 220, QImage::Format_ARGB32};

    // A new QImage has undefined pixels until it is filled.
    LabelFixture() { image.fill(Qt::black); }

    // Builds the event data for a pixel position; y is counted up from the plot's bottom edge
    // because pixels grow downwards. For (60, 110), x is (60 - 10) * 0.05 = 2.5 and y is (210 -
    // 110) * 0.05 = 5. The result points at the shared mouse member, so the next call also changes
    // what an earlier result shows.
    _InfoEx at(int px, int py, POINT press)
    {
        mouse.point = {px, py};
        mouse.xPerPixel = 10.0 / 200;
        mouse.x = (px - 10) * mouse.xPerPixel;
        mouse.rowRect = RECT{10, 10, 210, 210};
        mouse.overRow = 1;
        _InfoEx info;
        info.mouse = &mouse;
        info.yPerPixel = 10.0 / 200;
        info.y = (210 - py) * info.yPerPixel;
        info.pressPoint = press;
        return info;
    }
    // Press point and release position are the same pixel, so the manager sees a click without
    // movement.
    void click(int px, int py)
    {
        manager.OnLButtonDown(at(px, py, {px, py}));
        manager.OnLButtonUp(at(px, py, {px, py}));
    }
    void draw()
    {
        // The painter ends with this function, so a test can read pixels from the image
        // afterwards.
        QPainter p(&image);
        DrawInfo d;
        d.hdc = &p;
        d.plot = RECT{10, 10, 210, 210};
        d.xMin = 0, d.xMax = 10, d.yMin = 0, d.yMax = 10;
        manager.Draw(d);
    }
};

TEST(LabelManager, KindsIdsAndReplacement)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    const DotValues dot{0, 0, 1, 1};
    // Valid kinds run from 1 to 5; the values just outside both ends are refused with -1.
    EXPECT_EQ(f.manager.AddLabel(0, &dot, 0), -1);
    EXPECT_EQ(f.manager.AddLabel(6, &dot, 0), -1);
    EXPECT_EQ(f.manager.AddLabel(LABEL_DOT, &dot, 0), 0);
    // A second dot while multiple dots is off replaces the first, which the listener hears of.
    EXPECT_EQ(f.manager.AddLabel(LABEL_DOT, &dot, 0), 0);
    // Neither AddLabel call logged an added event, unlike labels made with the mouse; just the
    // replacement shows.
    EXPECT_EQ(f.listener.events, (std::vector<std::string>{"removing1:0"}));
    const RangeValues range{3, 1};
    EXPECT_EQ(f.manager.AddLabel(LABEL_RANGE, &range, 0), 0);
    EXPECT_EQ(f.manager.AddLabel(LABEL_RANGE, &range, 0), 0);
    LabelValues v;
    f.manager.GetLabel(LABEL_RANGE, 0)->GetValues(&v);
    // The edges were given as 3 and 1 and come back in ascending order.
    EXPECT_EQ(v.range.first, 1);
    EXPECT_EQ(v.range.second, 3);

    // Ids are one more than the largest present.
    const double y = 5;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.manager.AddLabel(LABEL_THRESHOLD, &y, 0), i);
    EXPECT_EQ(f.manager.RemoveLabel(LABEL_THRESHOLD, 2), 1);
    EXPECT_EQ(f.manager.AddLabel(LABEL_THRESHOLD, &y, 0), 2);
    // This leaves ids 1 and 2, so the next one is 3: a gap is not refilled. Removing the largest
    // id above did free 2 for reuse.
    EXPECT_EQ(f.manager.RemoveLabel(LABEL_THRESHOLD, 0), 1);
    EXPECT_EQ(f.manager.AddLabel(LABEL_THRESHOLD, &y, 0), 3);
    EXPECT_EQ(f.manager.RemoveLabel(LABEL_THRESHOLD, 0), 0);
    EXPECT_EQ(f.manager.GetLabel(LABEL_THRESHOLD, 0), nullptr);
    EXPECT_EQ(f.manager.GetLabel(9, 0), nullptr);
    int tag = 0;
    EXPECT_EQ(f.manager.SetLabelTag(LABEL_THRESHOLD, 3, 42), 1);
    EXPECT_EQ(f.manager.GetLabelTag(LABEL_THRESHOLD, 3, &tag), 1);
    EXPECT_EQ(tag, 42);
    EXPECT_EQ(f.manager.GetLabelTag(LABEL_THRESHOLD, 0, &tag), 0);
    // A listener's text with more than ten lines shows ten.
    const LabelTextBox& box = static_cast<ThresholdLabel*>(f.manager.GetLabel(LABEL_THRESHOLD, 3))->box();
    // Nothing has been drawn yet, so the listener's text reaches the box before any drawing.
    EXPECT_EQ(box.lineCount, 10);
    EXPECT_STREQ(box.lines[0], L"custom");
    f.manager.SetEventListener(nullptr); // ignored
    EXPECT_EQ(f.manager.listener(), &f.listener);
    f.manager.ClearEventListener();
    EXPECT_EQ(f.manager.listener(), nullptr);
}

TEST(LabelManager, ClicksAddDotsOnlyWithoutMovement)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    f.manager.SetAddMode(LABEL_DOT);
    f.manager.OnLButtonDown(f.at(50, 50, {50, 50}));
    // One pixel away from the press point is enough to stop this from counting as a click.
    f.manager.OnLButtonUp(f.at(51, 50, {50, 50}));
    EXPECT_EQ(f.manager.GetLabel(LABEL_DOT, 0), nullptr);
    f.click(50, 50);
    ASSERT_NE(f.manager.GetLabel(LABEL_DOT, 0), nullptr);
    EXPECT_EQ(f.listener.events.back(), "added1:0");
    f.row.hitAvailable = false;
    f.click(150, 150);
    // The count stays at 1: a miss neither adds a dot nor replaces the present one, which would
    // have logged a removal.
    EXPECT_EQ(f.listener.events.size(), 1u);
}

TEST(LabelManager, TwoPointLabelFollowsTheLastTwoClicks)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    f.manager.SetAddMode(LABEL_TWO_POINT);
    f.row.hit = DotValues{0, RGB(255, 0, 0), 2, 2};
    f.click(50, 170);
    EXPECT_EQ(f.listener.events, (std::vector<std::string>{"added5:0"}));
    LabelValues v;
    f.manager.GetLabel(LABEL_TWO_POINT, 0)->GetValues(&v);
    // After one click the label exists with its first point alone; secondValid tells readers not
    // to use the second.
    EXPECT_EQ(v.twoPoint.secondValid, 0);
    f.row.hit = DotValues{0, RGB(255, 0, 0), 6, 6};
    f.click(130, 90);
    f.row.hit = DotValues{0, RGB(255, 0, 0), 8, 8};
    f.click(170, 50);
    // Three clicks log one added event, since later clicks update label 0 in place. Once both
    // points are set, the older one drops out: clicks at 2, 6 and 8 leave 6 and 8.
    EXPECT_EQ(f.listener.events.size(), 1u);
    f.manager.GetLabel(LABEL_TWO_POINT, 0)->GetValues(&v);
    EXPECT_EQ(v.twoPoint.first.x, 6);
    EXPECT_EQ(v.twoPoint.second.x, 8);
    EXPECT_EQ(v.twoPoint.secondValid, 1);
    f.draw();
}

TEST(LabelManager, CloseBoxClickHonoursTheListener)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    const DotValues dot{0, RGB(255, 0, 0), 5, 5};
    f.manager.AddLabel(LABEL_DOT, &dot, 0);
    f.draw(); // places the box right of the dot at (100, 100)
    auto* label = static_cast<DotLabel*>(f.manager.GetLabel(LABEL_DOT, 0));
    // Read after drawing, which positions the box. Six pixels in from the corner then lands well
    // inside the close button.
    const RECT close = label->box().closeBox;
    const int cx = close.left + 6, cy = close.top + 6;
    f.listener.allowRemoval = 0;
    f.manager.OnMouseMove(f.at(cx, cy, {0, 0}));
    f.click(cx, cy);
    EXPECT_NE(f.manager.GetLabel(LABEL_DOT, 0), nullptr);
    // The listener is asked before the label goes, and its 0 keeps the label.
    EXPECT_EQ(f.listener.events.back(), "removing1:0");
    // Refused: the label received no release, so its close stays armed; a fresh click now removes it.
    f.listener.allowRemoval = 1;
    f.click(cx, cy);
    EXPECT_EQ(f.manager.GetLabel(LABEL_DOT, 0), nullptr);
}

TEST(LabelManager, DotsLeaveWhenTheirPointLeavesTheCurve)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    f.manager.SetMultipleDots(1);
    const DotValues on{0, 0, 3, 3}, alsoOn{0, 0, 5, 5};
    f.manager.AddLabel(LABEL_DOT, &on, 0);
    f.manager.AddLabel(LABEL_DOT, &alsoOn, 0);
    f.row.slope = 1.0;
    // Makes the next draw recheck the dots; with the slope unchanged, both must survive it.
    f.manager.Invalidate();
    f.draw();
    EXPECT_NE(f.manager.GetLabel(LABEL_DOT, 1), nullptr);
    f.row.slope = 2.0; // the data changed: neither point is on the curve any more
    f.manager.Invalidate();
    f.draw();
    EXPECT_EQ(f.manager.GetLabel(LABEL_DOT, 0), nullptr);
    EXPECT_EQ(f.manager.GetLabel(LABEL_DOT, 1), nullptr);
    // Dots dropped because of new data are reported like other removals, here in order of their
    // ids.
    EXPECT_EQ(f.listener.events, (std::vector<std::string>{"removing1:0", "removing1:1"}));
}

TEST(LabelManager, DoubleClicksCreateThresholdAndChannelLabels)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    f.manager.SetAddMode(LABEL_THRESHOLD);
    EXPECT_EQ(f.manager.OnLButtonDblClk(f.at(60, 110, {60, 110})), 1);
    ASSERT_NE(f.manager.GetLabel(LABEL_THRESHOLD, 0), nullptr);
    LabelValues v;
    f.manager.GetLabel(LABEL_THRESHOLD, 0)->GetValues(&v);
    // Pixel 110 lies 100 pixels above the plot's bottom, and 100 * 0.05 = 5.
    EXPECT_DOUBLE_EQ(v.thresholdY, 5);
    // Dragging the line: the pointer's y in the first channel's scale.
    f.manager.OnLButtonDown(f.at(60, 110, {60, 110}));
    EXPECT_EQ(f.manager.IsCaptured(), 1);
    EXPECT_EQ(f.manager.GetCursorKind(f.at(60, 110, {60, 110})), 1);
    // The drag ends at pixel 70, which is (210 - 70) * 0.05 = 7.
    EXPECT_EQ(f.manager.OnMouseMove(f.at(60, 70, {60, 110})), 1);
    f.manager.OnLButtonUp(f.at(60, 70, {60, 110}));
    f.manager.GetLabel(LABEL_THRESHOLD, 0)->GetValues(&v);
    EXPECT_DOUBLE_EQ(v.thresholdY, 7);

    f.manager.SetAddMode(LABEL_CHANNEL);
    // Pixel 90 is (90 - 10) * 0.05 = 4, the x of the new label.
    EXPECT_EQ(f.manager.OnLButtonDblClk(f.at(90, 150, {90, 150})), 1);
    auto* channel = static_cast<ChannelLabel*>(f.manager.GetLabel(LABEL_CHANNEL, 0));
    ASSERT_NE(channel, nullptr);
    f.draw();
    EXPECT_EQ(channel->valueCount(), 1);
    // Outside the samples the label shows its line and no boxes.
    channel->SetX(12);
    f.draw();
    // The curve ends at 10, so the row returns no value for x = 12.
    EXPECT_EQ(channel->valueCount(), 0);
    // A double click near the line edits its x through the listener.
    channel->SetX(4);
    // The line at x = 4 is drawn at pixel 10 + 4 * 20 = 90, right under the pointer. Although the
    // add mode is still the channel kind, the click edits this label and adds no second one.
    EXPECT_EQ(f.manager.OnLButtonDblClk(f.at(90, 30, {90, 30})), 1);
    f.manager.GetLabel(LABEL_CHANNEL, 0)->GetValues(&v);
    EXPECT_EQ(v.channelX, 7.5);
    EXPECT_EQ(f.manager.GetLabel(LABEL_CHANNEL, 1), nullptr);
}

TEST(LabelManager, RightDragCreatesARangeThatFollowsThePointer)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetEventListener(&f.listener);
    f.manager.SetAddMode(LABEL_RANGE);
    f.manager.OnRButtonDown(f.at(50, 100, {0, 0}));
    // The press was at x = 2. By this move the range exists, but the pointer has not left the
    // press position and the call returns 0.
    EXPECT_EQ(f.manager.OnMouseMove(f.at(50, 100, {0, 0})), 0);
    EXPECT_EQ(f.listener.events, (std::vector<std::string>{"added2:0"}));
    EXPECT_EQ(f.manager.OnMouseMove(f.at(30, 100, {0, 0})), 1);
    f.manager.OnRButtonUp(f.at(30, 100, {0, 0}));
    // With the button released the range no longer follows: pixel 150 is x = 7, which must not
    // appear in the values below.
    EXPECT_EQ(f.manager.OnMouseMove(f.at(150, 100, {0, 0})), 0);
    LabelValues v;
    f.manager.GetLabel(LABEL_RANGE, 0)->GetValues(&v);
    // The right edge was dragged across the left one: left is still the smaller x.
    EXPECT_DOUBLE_EQ(v.range.first, 1);
    EXPECT_DOUBLE_EQ(v.range.second, 2);
    f.draw();
}

TEST(LabelManager, LabelRemovedDuringAPressLivesUntilTheRelease)
{
    ensureApp();
    LabelFixture f;
    const double y = 5;
    f.manager.AddLabel(LABEL_THRESHOLD, &y, 0);
    f.manager.OnLButtonDown(f.at(60, 110, {60, 110}));
    EXPECT_EQ(f.manager.IsCaptured(), 1);
    // Removal succeeds in the middle of the press, yet the captured label must stay alive, because
    // the move and the release below still go to it.
    EXPECT_EQ(f.manager.RemoveLabel(LABEL_THRESHOLD, 0), 1);
    EXPECT_EQ(f.manager.OnMouseMove(f.at(60, 90, {60, 110})), 1);
    f.manager.OnLButtonUp(f.at(60, 90, {60, 110}));
    EXPECT_EQ(f.manager.IsCaptured(), 0);
}

TEST(LabelPlacement, BoxesBesideTheirPointsAndLines)
{
    ensureApp();
    LabelFixture f;
    f.manager.SetMultipleDots(1);
    // Plot 10..210 for 0..10: x 5 lies at pixel 110.
    const DotValues middle{0, RGB(255, 0, 0), 5, 5}, nearRight{0, RGB(255, 0, 0), 9.5, 9.5};
    f.manager.AddLabel(LABEL_DOT, &middle, 0);
    f.manager.AddLabel(LABEL_DOT, &nearRight, 0);
    const double y = 5;
    f.manager.AddLabel(LABEL_THRESHOLD, &y, 0);
    const double x = 9.6;
    f.manager.AddLabel(LABEL_CHANNEL, &x, 0);
    f.draw();
    const LabelTextBox& a = static_cast<DotLabel*>(f.manager.GetLabel(LABEL_DOT, 0))->box();
    // The dot is at pixel 110 and the box starts 10 pixels to its right.
    EXPECT_EQ(a.left, 120);
    // The box is centred on the dot's height and the half pixel of an odd height is cut off: a
    // height of 17 would give 101.5, so 101.
    EXPECT_EQ(a.top, int(110 - a.height() * 0.5));
    // Too close to the right edge: the box goes left of the dot.
    const LabelTextBox& b = static_cast<DotLabel*>(f.manager.GetLabel(LABEL_DOT, 1))->box();
    // x 9.5 lies at pixel 10 + 9.5 * 20 = 200, and the same gap of 10 is kept on the left side.
    EXPECT_EQ(b.left, 200 - 10 - b.width());
    // The threshold's box sits 5 pixels above its line, centred on the plot.
    const LabelTextBox& t = static_cast<ThresholdLabel*>(f.manager.GetLabel(LABEL_THRESHOLD, 0))->box();
    EXPECT_EQ(t.top, 110 - 5 - t.height());
    EXPECT_EQ(t.left, int(110 - t.width() * 0.5));
    // The channel cursor's boxes do not fit right of it, so they move to its left.
    auto* channel = static_cast<ChannelLabel*>(f.manager.GetLabel(LABEL_CHANNEL, 0));
    ASSERT_EQ(channel->valueCount(), 1);
    // x 9.6 lies at pixel 10 + 9.6 * 20 = 202.
    EXPECT_EQ(channel->box(0).left, int(202 - 10 - channel->box(0).width()));
    // The dot itself is drawn in the channel's colour at its point.
    EXPECT_EQ(f.image.pixel(199, 20), qRgb(255, 0, 0));
}

TEST(LabelPlacement, ClosingOneBoxClosesTheChannelLabel)
{
    ensureApp();
    LabelFixture f;
    const double x = 3;
    f.manager.AddLabel(LABEL_CHANNEL, &x, 0);
    f.draw();
    auto* channel = static_cast<ChannelLabel*>(f.manager.GetLabel(LABEL_CHANNEL, 0));
    const RECT close = channel->box(0).closeBox;
    // No listener is attached here, so the removal goes ahead without anyone being asked.
    f.click(close.left + 6, close.top + 6);
    EXPECT_EQ(f.manager.GetLabel(LABEL_CHANNEL, 0), nullptr);
}

} // namespace
} // namespace chart::test
