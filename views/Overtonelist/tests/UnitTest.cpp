// The harmonic list view's parts without an instrument: the data items over a frame written here, the
// IEC 61000-3-2 limits, the check cells' parent and child rules, the order combo boxes of the sub-group
// list, the task queue's and the worker's order and locking, and the view modes of the graph manager.
#include "data/CQwDataContainer.h"
#include "tests/support/OffscreenQt.h"
#include "views/Overtonelist/CellTable.h"
#include "views/Overtonelist/GraphMgr.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/MetaData.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"
#include "views/Overtonelist/Worker.h"
#include "compat/winmsg/WinMsg.h"
#include "chart/IChartRow.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "views/Overtonelist/FrameLayouts.h"
#include "views/Overtonelist/strategies/ChartViews.h"
#include "views/Overtonelist/strategies/GroupLogic.h"
#include "views/Overtonelist/strategies/IecListView.h"
#include "views/Overtonelist/strategies/ListItems.h"
#include "views/Overtonelist/strategies/SubgroupView.h"
#include "views/Overtonelist/tests/Fixtures.h"

#include <gtest/gtest.h>

#include <QSplitter>
#include <QWidget>

#include <cmath>
#include <condition_variable>
#include <future>
#include <thread>

using namespace overtonelist;
using namespace std::chrono_literals;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OvertonelistTests"));

// Element 0 has three harmonic sub-group rows, two interharmonic rows, two phase rows and the harmonic
// index record (the power factor at its tenth double); element 1, last in the frame, has one sub-group row
// but claims four.
struct IecFrame {
    IecFrame()
    {
        test::FrameWriter w;
        w.Section(0);
        w.Table(17, {{0.1, 0.2, 0.3, 0.4}, {230.0, 5.0, 100.0, 100.0}, {1.0, 0.5, 0.4, 10.0}}, 3);
        w.Table(18, {{0.01, 0.02, 0, 0}, {0.03, 0.04, 0, 0}}, 2);
        w.Table(19, {{1.0, 2.0, 3.0, 4.0}, {1000.0, 400.0, 1100.0, 20.0}}, 2);
        std::vector<double> stat(14, 0.0);
        for (int k = 0; k < 9; ++k)
            stat[static_cast<std::size_t>(k)] = 10.0 + k;
        stat[9] = 0.9;
        w.Record(15, stat);
        w.Section(1);
        w.Table(17, {{231.0, 6.0, 100.0, 100.0}}, 4);
        bytes = w.Bytes();
        EXPECT_TRUE(container.Parse(bytes::Bytes(bytes.data(), bytes.size())));
        data = container.GetData<data::CQwIECHarmonicData>();
    }
    std::vector<uint8_t> bytes;
    data::CQwDataContainer container;
    const data::CQwIECHarmonicData* data = nullptr;
};

MetaPtr Item(int kind, int element, int itemId)
{
    auto item = MakeDataItem(kind);
    item->element = element;
    item->itemId = itemId;
    return item;
}

} // namespace

TEST(DataItems, ListsAndLookUpsByKind)
{
    const MetaList normal = MakeDataItems(0);
    ASSERT_EQ(normal.size(), 2u);
    EXPECT_EQ(normal[0]->kind, 0);
    EXPECT_EQ(normal[1]->kind, 1);
    EXPECT_EQ(normal[0]->element, 0);
    EXPECT_EQ(normal[0]->itemId, 14);
    EXPECT_EQ(MakeDataItems(2).size(), 1u);
    EXPECT_EQ(MakeDataItems(3).size(), 2u);
    EXPECT_TRUE(MakeDataItems(5).empty());
    // A kind the list lacks answers its last item; an empty list answers nothing.
    EXPECT_EQ(FindItem(normal, 4), normal[1]);
    EXPECT_EQ(FindItem({}, 0), nullptr);
    // Every call makes new items.
    EXPECT_NE(MakeDataItems(0)[0], normal[0]);
}

TEST(DataItems, ReadTheValueTheirIdSelectsOnlyFromRowsTheBlockHolds)
{
    IecFrame f;
    ASSERT_NE(f.data, nullptr);
    struct Case {
        int kind, element, itemId, row;
        bool read;
        double value;
    };
    const Case cases[] = {
        {0, 0, 14, 1, true, 230.0},  {0, 0, 15, 2, true, 0.5},   {5, 0, 15, 1, true, 5.0},
        {1, 0, 14, 1, true, 0.03},   {1, 0, 15, 1, true, 0.04},  {0, 1, 14, 1, false, 0}, // claimed, not held
        {2, 0, 16, 1, true, 1000.0}, {2, 0, 18, 1, true, 400.0}, {2, 0, 17, 1, true, 1100.0},
        {2, 0, 20, 1, true, 20.0},   {2, 0, 19, 1, true, 0.0}, // an id the layout lacks reads 0
        {3, 0, 222, 0, true, 10.0},  {3, 0, 230, 0, true, 18.0}, {3, 1, 222, 0, false, 0}, // no record
        {4, 0, 231, 0, false, 0},    {0, 1, 14, 0, true, 231.0}, {0, 2, 14, 0, false, 0},  // no section
        {6, 0, 14, 0, false, 0},
    };
    for (const Case& c : cases) {
        double value = -1;
        const bool read = GetItemValue(c.row, f.data, Item(c.kind, c.element, c.itemId), &value);
        EXPECT_EQ(read, c.read) << "kind " << c.kind << " element " << c.element << " id " << c.itemId;
        if (c.read) {
            EXPECT_DOUBLE_EQ(value, c.value) << "kind " << c.kind << " id " << c.itemId;
        }
    }
    // Counts: the block's rows, bounded by what its bytes hold; 1 for the index records, present or not.
    EXPECT_EQ(GetItemCount(f.data, Item(0, 0, 14)), 3u);
    EXPECT_EQ(GetItemCount(f.data, Item(1, 0, 14)), 2u);
    EXPECT_EQ(GetItemCount(f.data, Item(2, 0, 16)), 2u);
    EXPECT_EQ(GetItemCount(f.data, Item(3, 1, 222)), 1u);
    EXPECT_EQ(GetItemCount(f.data, Item(0, 1, 14)), 1u);
    EXPECT_EQ(GetItemCount(f.data, Item(1, 1, 14)), 0u);
    EXPECT_EQ(GetItemCount(nullptr, Item(0, 0, 14)), 0u);
    double lambda = 0;
    EXPECT_TRUE(GetLambda(f.data, 0, &lambda));
    EXPECT_DOUBLE_EQ(lambda, 0.9);
}

TEST(IecLimits, FollowTheStandardsTablesForEachClass)
{
    const double none = std::nan("");
    struct Case {
        int cls, order;
        double lambda, limit;
    };
    const Case cases[] = {
        {0, 1, 1, none},  {0, 2, 1, 1.08},    {0, 3, 1, 2.3},   {0, 5, 1, 1.14},    {0, 13, 1, 0.21},
        {0, 15, 1, 0.15}, {0, 39, 1, 0.0577}, {0, 8, 1, 0.23},  {0, 40, 1, 0.046},  {1, 3, 1, 3.45},
        {1, 7, 1, 1.155}, {1, 21, 1, 0.1607}, {1, 6, 1, 0.45},  {1, 10, 1, 0.276},  {2, 3, 0.9, 27.0},
        {2, 3, 0.0, 0.0}, {2, 5, 0.9, 10.0},  {2, 11, 1, 3.0},  {2, 39, 1, 3.0},    {2, 2, 1, 2.0},
        {2, 4, 1, none},  {2, 40, 1, none},   {3, 3, 1, 2.3},   {3, 19, 1, 0.1184}, {3, 2, 1, none},
        {3, 8, 1, none},  {0, 0, 1, none},    {0, 41, 1, none}, {4, 3, 1, none},
    };
    for (const Case& c : cases) {
        const double limit = IecLimit(c.cls, c.order, c.lambda);
        if (std::isnan(c.limit)) {
            EXPECT_TRUE(std::isnan(limit)) << "class " << c.cls << " order " << c.order;
        } else {
            EXPECT_NEAR(limit, c.limit, 1e-9) << "class " << c.cls << " order " << c.order;
        }
    }
}

TEST(IecLimits, ThePowerFactorAndTheTextsOfValuesThatAreNotNumbers)
{
    IecFrame f;
    EXPECT_DOUBLE_EQ(LambdaFactor(nullptr, 0), 1.0);
    EXPECT_DOUBLE_EQ(LambdaFactor(f.data, 0), 0.9);
    EXPECT_DOUBLE_EQ(LambdaFactor(f.data, 1), 0.0);
    EXPECT_EQ(IecValueText(IecLimit(2, 3, LambdaFactor(nullptr, 0))), QStringLiteral("30.0000"));
    EXPECT_EQ(IecValueText(1.23456), QStringLiteral("1.2346"));
    // No limit, the invalid marker, and the margin against a 0 limit: no number to show.
    for (double x : {std::nan(""), 9.91e37, (1.0 - 2.0 / 0.0) * 100.0, 2.0 / 0.0})
        EXPECT_EQ(IecValueText(x), QStringLiteral("------")) << x;
}

namespace {

// Records every report of the check cells, in order.
struct CheckLog final : CtrlControl::ICheckChangedNotify {
    void OnCheckChanged(const CtrlControl::NotifyRecord& r) override { reports.push_back({r.row, r.value}); }
    std::vector<std::pair<int, int>> reports;
};

void Click(CtrlControl::CRecordItemCheck& cell)
{
    const QRect box(0, 0, 40, 20);
    cell.OnClick({cell.GlyphRect(box).center(), box});
}

} // namespace

TEST(CheckItems, ParentsFollowTheirChildrenAndChildrenTheirParent)
{
    // Row 0 the parent of rows 1 and 2; row 3 a child of row 2.
    CheckLog log;
    CtrlControl::CRecordItemCheck parent(nullptr, &log, 0, 0);
    CtrlControl::CRecordItemCheck a(&parent, &log, 0, 1);
    CtrlControl::CRecordItemCheck b(&parent, &log, 0, 2);
    CtrlControl::CRecordItemCheck grandchild(&b, &log, 0, 3);
    CtrlControl::CRecordItemCheck alone(nullptr, &log, 0, 4);

    struct Step {
        CtrlControl::CRecordItemCheck* cell;
        std::vector<std::pair<int, int>> reports; // in order, the clicked cell first
        std::array<bool, 4> after;                // parent, a, b, grandchild
    };
    const Step steps[] = {
        // One of two checked siblings unchecked: the parent stays.
        {&a, {{1, 0}}, {true, false, true, true}},
        // The second unchecked (and its child with it): the parent follows.
        {&b, {{2, 0}, {0, 0}, {3, 0}}, {false, false, false, false}},
        // A grandchild checked checks every ancestor.
        {&grandchild, {{3, 1}, {2, 1}, {0, 1}}, {true, false, true, true}},
        // The parent unchecked sets the whole subtree, depth first.
        {&parent, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {false, false, false, false}},
        // A cell without relatives reports itself only.
        {&alone, {{4, 0}}, {false, false, false, false}},
    };
    for (const Step& step : steps) {
        log.reports.clear();
        Click(*step.cell);
        EXPECT_EQ(log.reports, step.reports) << "row " << step.cell->GetInfo().row;
        const std::array<bool, 4> states = {parent.IsChecked(), a.IsChecked(), b.IsChecked(),
                                            grandchild.IsChecked()};
        EXPECT_EQ(states, step.after) << "row " << step.cell->GetInfo().row;
    }
}

TEST(ComboItems, MapBetweenEntryPositionsAndValues)
{
    CtrlControl::CPropertyItemCombo combo(3, 0, nullptr);
    combo.AddComboItem(QStringLiteral("单元1"), 0);
    combo.AddComboItem(QStringLiteral("单元3"), 2);
    EXPECT_EQ(CtrlControl::GetConstraintData(1, combo), 2);
    EXPECT_EQ(CtrlControl::GetConstraintData(2, combo), -1);
    EXPECT_EQ(CtrlControl::GetConstraintData(-1, combo), -1);
    int at = -1;
    EXPECT_TRUE(CtrlControl::FindConstraintIndex(combo, 2, &at));
    EXPECT_EQ(at, 1);
    EXPECT_FALSE(CtrlControl::FindConstraintIndex(combo, 1, &at));
    // No selection shows an empty cell.
    combo.SetSelectedValue(-1);
    EXPECT_TRUE(combo.GetCaption().isEmpty());
}

TEST(OrderCombos, KeepTheEndOrderAboveTheStartOrder)
{
    auto ribbon = test::LoadRibbon();
    ASSERT_TRUE(ribbon);
    test::Callbacks callbacks(*ribbon);
    CHarmContainerView view;
    NormalGroupToolBar bar(view);
    QComboBox* start = callbacks.Combo(103);
    QComboBox* end = callbacks.Combo(104);
    ASSERT_TRUE(start && end);
    EXPECT_FALSE(bar.OnUpdate(103, callbacks.FindControl(103), &callbacks));
    EXPECT_FALSE(bar.OnUpdate(104, callbacks.FindControl(104), &callbacks));
    ASSERT_EQ(start->count(), 500);
    ASSERT_EQ(end->count(), 500);
    EXPECT_EQ(end->currentText(), QStringLiteral("500"));
    HarmViewSettings& s = view.Settings();

    struct Step {
        int combo;
        QString pick;
        int startOrder, endOrder;
        int endEntries;
        QString endShown;
    };
    const Step steps[] = {
        {104, QStringLiteral("40"), 0, 40, 500, QStringLiteral("40")},
        // A start below the end keeps the end.
        {103, QStringLiteral("10"), 10, 40, 490, QStringLiteral("40")},
        // A start at or above the end moves the end to start + 1, the end list's first entry.
        {103, QStringLiteral("40"), 40, 41, 460, QStringLiteral("41")},
        {103, QStringLiteral("499"), 499, 500, 1, QStringLiteral("500")},
    };
    for (const Step& step : steps) {
        QComboBox* combo = step.combo == 103 ? start : end;
        combo->setCurrentIndex(combo->findText(step.pick));
        EXPECT_TRUE(bar.OnCommand(step.combo, callbacks.FindControl(step.combo), &callbacks));
        EXPECT_EQ(s.startOrder, step.startOrder) << step.pick.toStdString();
        EXPECT_EQ(s.endOrder, step.endOrder) << step.pick.toStdString();
        EXPECT_EQ(end->count(), step.endEntries) << step.pick.toStdString();
        EXPECT_EQ(end->currentText(), step.endShown) << step.pick.toStdString();
    }
    // Updates fill the lists once only.
    bar.OnUpdate(104, callbacks.FindControl(104), &callbacks);
    EXPECT_EQ(end->count(), 1);
}

TEST(TaskQueue, RunsNewestFirstAndTakesUpWhatARunningTaskPosts)
{
    CHarmContainerView view;
    ViewTaskQueue& tasks = view.Tasks();
    std::vector<char> ran;
    tasks.Post([&] { ran.push_back('A'); });
    tasks.Post([&] {
        ran.push_back('B');
        tasks.Post([&] { ran.push_back('C'); });
    });
    tasks.RunPending();
    EXPECT_EQ(ran, (std::vector<char>{'B', 'C', 'A'}));
}

TEST(TaskQueue, APosterNeverWaitsForARunningTask)
{
    CHarmContainerView view;
    ViewTaskQueue& tasks = view.Tasks();
    // The task waits until another thread has posted: a drain that held the lock while it ran would keep
    // that poster waiting, and the task would wait in vain.
    std::promise<void> posted;
    bool seen = false;
    tasks.Post([&] {
        std::thread poster([&] {
            tasks.Post([] {});
            posted.set_value();
        });
        seen = posted.get_future().wait_for(5s) == std::future_status::ready;
        poster.join();
    });
    tasks.RunPending();
    EXPECT_TRUE(seen);
}

TEST(Worker, RunsNewestFirstAndAPosterNeverWaitsForARunningJob)
{
    Worker* worker = new Worker;
    worker->AddRef();
    Utility::ThreadControl control = worker->start(0);
    std::mutex lock;
    std::vector<int> ran;
    std::promise<void> posted, done;
    worker->Post([&] {
        // Three jobs posted while the worker is busy: they run newest first after this one.
        std::thread poster([&] {
            for (int n = 1; n <= 3; ++n)
                worker->Post([&, n] {
                    std::scoped_lock guard(lock);
                    ran.push_back(n);
                    if (ran.size() == 3)
                        done.set_value();
                });
            posted.set_value();
        });
        EXPECT_EQ(posted.get_future().wait_for(5s), std::future_status::ready);
        poster.join();
    });
    EXPECT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    worker->Post(worker->Stop());
    control.join();
    worker->Release();
    EXPECT_EQ(ran, (std::vector<int>{3, 2, 1}));
}

TEST(GraphMgr, ShowsTheCurrentModesGroupAndFrameOnly)
{
    QWidget host;
    host.resize(800, 500);
    CHarmContainerView view;
    view.Create(&host);
    GraphMgr& graphs = *view.Graphs();
    struct Case {
        int mode;
        int frame;
        int shownGroup; // -1 none
    };
    const Case cases[] = {{4, 0, 4}, {3, 1, -1}, {0, 0, 0}, {1, 1, -1}, {2, 0, 2}, {5, 0, 5}, {6, 0, 6}};
    for (const Case& c : cases) {
        graphs.Update(c.mode, false);
        EXPECT_EQ(graphs.Frames().Current(), c.frame) << c.mode;
        EXPECT_TRUE(graphs.Frames().Get(c.frame)->Frame()->isVisibleTo(&host)) << c.mode;
        EXPECT_FALSE(graphs.Frames().Get(1 - c.frame)->Frame()->isVisibleTo(&host)) << c.mode;
        for (int mode : {0, 2, 4, 5, 6}) {
            auto group = std::static_pointer_cast<GroupLogic>(graphs.GroupOf(mode));
            const std::map<int, int> kDataKinds = {{0, 0}, {2, 0}, {4, 2}, {5, 3}, {6, 5}};
            EXPECT_EQ(group->dataKind, kDataKinds.at(mode)) << mode;
            EXPECT_EQ(group->Split().Frame()->isVisibleTo(&host), mode == c.shownGroup)
                << c.mode << " " << mode;
        }
    }
}

TEST(CanClose, AStoppedViewClosesWithoutAsking)
{
    int asked = 0;
    auto previous = compat::winmsg::SetAsker([&](const compat::winmsg::Question&) { return ++asked, 1; });
    CHarmContainerView view;
    EXPECT_EQ(view.CanClose(0, 0), 1);
    EXPECT_EQ(asked, 0);
    compat::winmsg::SetAsker(previous);
}

TEST(FrameLayouts, SplitTheirPanesByTheirSharesOnEveryMove)
{
    QWidget host;
    host.resize(800, 600);
    CHalfSplitWindow half;
    half.Create(&host);
    half.Move(0, 0, 400, 300);
    EXPECT_EQ(half.Splitter()->sizes().value(0), 300);
    MultiFrame multi;
    multi.Create(&host);
    multi.Move(0, 0, 500, 300);
    const auto panes = multi.GetPanes();
    ASSERT_EQ(panes.size(), 3u);
    // The left column (top and bottom pane) takes two fifths, its top pane half the height.
    EXPECT_EQ(panes[0]->width(), 200);
    EXPECT_EQ(panes[0]->height(), 150);
    EXPECT_EQ(panes[2]->y(), 150 + static_cast<QSplitter*>(panes[0]->parentWidget())->handleWidth());
}

TEST(IecBars, ARowWithoutValuesKeepsItsRange)
{
    // Element 0 has its sub-groups; element 3 none.
    test::FrameWriter w;
    w.Section(0);
    w.Table(17, {{0.1, 0.2, 0, 0}, {230.0, 5.0, 100, 100}, {3.0, 1.0, 1, 20}}, 3);
    QWidget host;
    host.resize(800, 600);
    CHarmContainerView view;
    view.Create(&host);
    view.Settings().barItems[1].element = 3;
    view.Module().TakeFrame(w.Bytes());
    auto group = std::static_pointer_cast<GroupLogic>(view.Graphs()->GroupOf(6));
    auto bars = std::static_pointer_cast<IHarmDispLogic>(group->Display()->Logic());
    bars->OnData({}, false);
    double low = 0, high = 0;
    bars->Row(0)->GetXRange(&low, &high);
    EXPECT_DOUBLE_EQ(high, 1.5 * 230.0);
    EXPECT_DOUBLE_EQ(low, -1.5 * 230.0);
    bars->Row(1)->GetXRange(&low, &high);
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high)) << low << " " << high;
}

namespace {

// One element's current sub-groups of orders 0 to 3 and its power factor 0.9.
std::vector<uint8_t> IecListFrame(double fundamental, double third = 0.75)
{
    test::FrameWriter w;
    w.Section(0);
    w.Table(17, {{0, 0, 0, 0}, {230.0, fundamental, 100, 100}, {0, 0.1, 0, 0}, {6.9, third, 3, 15}}, 4);
    std::vector<double> stat(14, 0.0);
    stat[9] = 0.9;
    w.Record(15, stat);
    return w.Bytes();
}

} // namespace

TEST(IecList, ShowsValuesLimitsAndMarginsOfTheChosenClass)
{
    QWidget host;
    host.resize(1000, 600);
    CHarmContainerView view;
    view.Create(&host);
    HarmViewSettings& s = view.Settings();
    s.iecItems[0].itemId = 15;
    auto group = std::static_pointer_cast<GroupLogic>(view.Graphs()->GroupOf(2));
    auto list = std::static_pointer_cast<IIECDispLogic>(group->Display()->Logic());
    CellTable& cells = *list->Report().Model();
    struct Case {
        int deviceClass;
        double fundamental;
        int order;
        QString value, limit, margin;
    };
    const Case cases[] = {
        // Class A in amperes: order 3's limit 2.3 A, the margin (1 - 0.75 / 2.3) x 100.
        {0, 5.0, 3, QStringLiteral("0.7500 A"), QStringLiteral("2.3000"), QStringLiteral("67.3913")},
        {0, 5.0, 2, QStringLiteral("0.1000 A"), QStringLiteral("1.0800"), QStringLiteral("90.7407")},
        {0, 5.0, 1, QStringLiteral("5.0000 A"), QStringLiteral("------"), QStringLiteral("------")},
        // Class C in per cent of the fundamental: order 3's limit 30 x 0.9.
        {2, 5.0, 3, QStringLiteral("15.0000 A"), QStringLiteral("27.0000"), QStringLiteral("44.4444")},
        {2, 5.0, 4, QStringLiteral("------"), QStringLiteral("------"), QStringLiteral("------")},
        // A fundamental of 0 gives no per cent value and no margin.
        {2, 0.0, 3, QStringLiteral("------"), QStringLiteral("27.0000"), QStringLiteral("------")},
    };
    for (const Case& c : cases) {
        s.deviceClass = c.deviceClass;
        view.Module().TakeFrame(IecListFrame(c.fundamental));
        list->Refresh();
        list->OnData(MakeDataItems(0), false);
        const int row = c.order - 1;
        EXPECT_EQ(cells.Cell(row, 1), c.value) << c.deviceClass << " order " << c.order;
        EXPECT_EQ(cells.Cell(row, 2), c.limit) << c.deviceClass << " order " << c.order;
        EXPECT_EQ(cells.Cell(row, 3), c.margin) << c.deviceClass << " order " << c.order;
    }
    // Voltage items have no limit and no margin.
    EXPECT_EQ(cells.Cell(2, 6), QStringLiteral("------"));
    EXPECT_EQ(cells.Cell(2, 7), QStringLiteral("------"));
}

TEST(IecList, AValueTheInstrumentMarksInvalidHasNoValueAndNoMargin)
{
    QWidget host;
    host.resize(1000, 600);
    CHarmContainerView view;
    view.Create(&host);
    HarmViewSettings& s = view.Settings();
    s.iecItems[0].itemId = 15;
    auto group = std::static_pointer_cast<GroupLogic>(view.Graphs()->GroupOf(2));
    auto list = std::static_pointer_cast<IIECDispLogic>(group->Display()->Logic());
    CellTable& cells = *list->Report().Model();
    constexpr double kInvalid = 9.91e37; // the instrument's "not measured"
    struct Case {
        int deviceClass;
        double fundamental, third;
        int order;
        QString value, margin;
    };
    const Case cases[] = {
        // Class A: the marker is no current 4.3e39 times over the 2.3 A limit.
        {0, 5.0, kInvalid, 3, QStringLiteral("------"), QStringLiteral("------")},
        // Class C: the marker is no per cent of the fundamental, and a marked fundamental makes no per cent.
        {2, 5.0, kInvalid, 3, QStringLiteral("------"), QStringLiteral("------")},
        {2, kInvalid, 0.75, 3, QStringLiteral("------"), QStringLiteral("------")},
        {2, kInvalid, 0.75, 2, QStringLiteral("------"), QStringLiteral("------")},
        // The orders beside it keep their values: 0.1 A of 5 A is 2 per cent against a limit of 2.
        {2, 5.0, kInvalid, 2, QStringLiteral("2.0000 A"), QStringLiteral("0.0000")},
    };
    for (const Case& c : cases) {
        s.deviceClass = c.deviceClass;
        view.Module().TakeFrame(IecListFrame(c.fundamental, c.third));
        list->Refresh();
        list->OnData(MakeDataItems(0), false);
        EXPECT_EQ(cells.Cell(c.order - 1, 1), c.value) << c.deviceClass << " order " << c.order;
        EXPECT_EQ(cells.Cell(c.order - 1, 3), c.margin) << c.deviceClass << " order " << c.order;
    }
}

TEST(PowerSpectrum, AChannelOfOneValueAllAlongIsStillDrawn)
{
    // Element 1's spectrum lines: no active power at all, 500 var reactive power on every line.
    test::FrameWriter w;
    w.Section(0);
    w.Table(19, std::vector<std::array<double, 4>>(40, {0.0, 500.0, 0.0, 0.0}), 40);
    QWidget host;
    host.resize(1000, 600);
    CHarmContainerView view;
    view.Create(&host);
    HarmViewSettings& s = view.Settings();
    s.mode = 4;
    for (SpectrumItem& item : s.spectrumItems)
        item.enabled = false;
    view.Module().TakeFrame(w.Bytes());
    host.show();
    auto group = std::static_pointer_cast<GroupLogic>(view.Graphs()->GroupOf(4));
    auto spectrum = std::static_pointer_cast<PowerSpectrum>(group->Display()->Logic());
    // Each curve alone (a flat line lies in the middle of its range, where another would cover it); the
    // first item's colour is 0x0000FF.
    for (int itemId : {16, 18}) {
        s.spectrumItems[0].itemId = itemId;
        s.spectrumItems[0].enabled = true;
        view.Module().Refresh(true, false);
        const QImage image = spectrum->Chart()->GetHwnd()->grab().toImage();
        int drawn = 0; // below the legend
        for (int y = image.height() / 5; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_GT(drawn, image.width() / 2) << "item " << itemId;
    }
}
