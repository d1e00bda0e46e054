// The numeric view on a QW750 device connected to the simulator: after 开始 the general table shows each
// installed element's values and the wiring groups' sums, unticking an item moves the later rows up and
// ticking it puts it back, a frame that finds the window still busy is dropped at once, and frames stop
// reaching the tables after 停止.
#include "app/device/Qw750Device.h"
#include "app/device/tests/AnalyserBench.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "views/Readout2/MainView.h"
#include "views/Readout2/tests/ViewWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <chrono>
#include <functional>
#include <sstream>
#include <future>
#include <thread>

using namespace readout2;
using namespace std::chrono_literals;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("Readout2LiveTests"));

struct Bench : devtest::AnalyserBench<device::Qw750Device> {
    Bench() : AnalyserBench({"--model", "QW750"}, L"QW750-IP:127.0.0.1", L"QW750") {}
};

using support::PumpUntil;

using readout2test::View;

// A number followed by its unit ("229.87 V"): the number, or -1 for any other text.
double Number(const std::wstring& text, const std::wstring& unit)
{
    const auto space = text.rfind(L' ');
    if (space == std::wstring::npos || text.substr(space + 1) != unit)
        return -1;
    try {
        return std::stod(text.substr(0, space));
    } catch (...) {
        return -1;
    }
}

} // namespace

TEST(NumericView, ShowsEachElementAndWiringGroupAndMovesRowsWithTheTree)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    COrvixNumericView& pane = v.Pane();
    // The first paint shows 常规 and 其他.
    ASSERT_TRUE(PumpUntil([&] { return pane.Stack().size() == 2; }));
    CViewListDlg* general = pane.FindTable(L"常规");
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return general->Elements() == 7; })) << "no layout from the device";
    ASSERT_EQ(general->columnCount() >= 11, true);
    EXPECT_EQ(general->horizontalHeaderItem(1)->text(), "单元1");
    EXPECT_EQ(general->horizontalHeaderItem(8)->text(), "常规(接线组)");
    EXPECT_EQ(general->horizontalHeaderItem(9)->text(), "∑A");
    EXPECT_EQ(general->horizontalHeaderItem(10)->text(), "∑B");

    v.Command(COrvixNumericView::kStart);
    ASSERT_TRUE(pane.IsRunning());
    // Row 2 is Urms: every element's supply voltage (the simulator's about 230 V) with its unit, and ΣA's
    // mean of its three elements.
    ASSERT_TRUE(PumpUntil([&] { return Number(general->CellText(2, 1), L"V") > 0; }))
        << "element 1 Urms: " << QString::fromStdWString(general->CellText(2, 1)).toStdString();
    for (int k = 1; k <= 7; ++k) {
        const double urms = Number(general->CellText(2, k), L"V");
        EXPECT_GT(urms, 150) << "element " << k;
        EXPECT_LT(urms, 300) << "element " << k;
    }
    EXPECT_EQ(general->CellText(2, 0), L"Urms");
    EXPECT_EQ(general->CellText(3, 0), L"Irms");
    EXPECT_GT(Number(general->CellText(3, 1), L"A"), 0);
    // Row 11 of the group column is ∑Urms.
    EXPECT_EQ(general->CellText(11, 8), L"∑Urms");
    EXPECT_GT(Number(general->CellText(11, 9), L"V"), 150);
    EXPECT_GT(Number(general->CellText(11, 10), L"V"), 150);

    // Unticking Urms (tree index 12) moves Irms and every later row one up; ticking it puts it back.
    QTreeWidgetItem* urms = v.Tree().Record(12);
    ASSERT_NE(urms, nullptr);
    urms->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(general->CellText(2, 0), L"Irms");
    EXPECT_EQ(general->CellText(50, 0), L"Pmpp");
    EXPECT_EQ(general->CellText(51, 0), L"");
    ASSERT_TRUE(PumpUntil([&] { return Number(general->CellText(2, 1), L"A") > 0; }));
    urms->setCheckState(0, Qt::Checked);
    EXPECT_EQ(general->CellText(2, 0), L"Urms");
    EXPECT_EQ(general->CellText(3, 0), L"Irms");
    EXPECT_EQ(general->CellText(51, 0), L"Pmpp");
    ASSERT_TRUE(PumpUntil([&] { return Number(general->CellText(2, 1), L"V") > 0; }));

    // Another view goes on reading past this one's stop.
    ASSERT_TRUE(bench.device.StartView(L"other", 0, true));
    v.Command(COrvixNumericView::kStop);
    EXPECT_FALSE(pane.IsRunning());
    const auto shown = pane.FramesShown();
    // The device keeps delivering to its other views; this one no longer takes any.
    const std::vector<std::uint8_t> frame(64, 0);
    pane.OnData(frame.data(), static_cast<int>(frame.size()));
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.FramesShown(), shown);
    // The view's own request for the connection ended with its run: once the other requester lets go,
    // the connection closes, though the other view still reads.
    EXPECT_TRUE(bench.device.IsConnected());
    EXPECT_TRUE(bench.device.Disconnect(L"view"));
    EXPECT_FALSE(bench.device.IsConnected());
}

// How a table fits its pane: every visible column (the wiring groups' columns included) lies inside the
// table, the columns fill it, and no value or caption is elided. The table is as wide as the pane, or
// wider where its columns need it, and then the pane scrolls across it to its right edge. Empty when all is
// well, else what does not fit.
std::string Misfits(const CViewListDlg& table)
{
    std::ostringstream out;
    int elided = 0;
    const QWidget* stack = table.parentWidget();
    const QWidget* area = stack->parentWidget(); // the scroll area's viewport
    const auto* scroll = dynamic_cast<const QAbstractScrollArea*>(area->parentWidget());
    const int inner = table.viewport()->width();
    if (table.x() < 0 || table.x() + table.width() > stack->width())
        out << "the table spans " << table.x() << ".." << table.x() + table.width() << " of a stack of "
            << stack->width() << "; ";
    if (table.width() < area->width())
        out << "the table is " << table.width() << " px wide in a pane of " << area->width() << "; ";
    if (table.x() + table.width() > area->width()) {
        const QScrollBar* bar = scroll ? scroll->horizontalScrollBar() : nullptr;
        if (!bar || !bar->isVisible() || bar->maximum() + area->width() < table.x() + table.width())
            out << "the table ends at " << table.x() + table.width() << " of a pane of " << area->width()
                << " that does not scroll to it; ";
    }
    int used = 0;
    // Qt elides a cell's text to the column less its grid line and the focus frame's margin on each side.
    const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
    const int grid = table.showGrid() ? 1 : 0;
    const QFontMetrics cells(table.font()), captions(table.horizontalHeader()->font());
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.isColumnHidden(c))
            continue;
        const int width = table.columnWidth(c);
        const int right = table.columnViewportPosition(c) + width;
        used += width;
        if (right > inner)
            out << "column " << c << " ends at " << right << " of " << inner << "; ";
        if (const QTableWidgetItem* head = table.horizontalHeaderItem(c);
            head && captions.horizontalAdvance(head->text()) + margin > width && ++elided <= 3)
            out << "caption " << head->text().toStdString() << " elided in " << width << " px; ";
        for (int r = 0; r < table.rowCount(); ++r) {
            const QString text = QString::fromStdWString(table.CellText(r, c));
            if (!text.isEmpty() && cells.elidedText(text, Qt::ElideRight, width - grid - margin) != text &&
                ++elided <= 3)
                out << "cell " << r << "," << c << " " << text.toStdString() << " elided in " << width
                    << " px; ";
        }
    }
    // The columns fill the table: at most one pixel per column is left over.
    int visible = 0;
    for (int c = 0; c < table.columnCount(); ++c)
        visible += table.isColumnHidden(c) ? 0 : 1;
    if (inner - used > visible)
        out << "the columns take " << used << " px of " << inner << "; ";
    if (elided > 3)
        out << elided << " texts elided in all";
    return out.str();
}

// The view at its first open on a running analyser fits its columns to its pane once the pane has its
// room, after a reconnect too, and when the pane grows; hiding the wiring groups' columns gives their
// room to the others.
TEST(NumericView, ColumnsFitThePaneAndShowEveryValueWhole)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    // A view opens small and is then given its room, here LiveViewDemo's window of 1100 x 700.
    View v(bench.device, {600, 500});
    COrvixNumericView& pane = v.Pane();
    ASSERT_TRUE(PumpUntil([&] { return pane.Stack().size() == 2; }));
    v.Resize({1100, 700});
    CViewListDlg* general = pane.FindTable(L"常规");
    CViewListDlg* other = pane.FindTable(L"其他");
    ASSERT_NE(general, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return general->Elements() == 7; }));
    v.Command(COrvixNumericView::kStart);
    ASSERT_TRUE(PumpUntil([&] { return Number(general->CellText(2, 7), L"V") > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return Number(general->CellText(11, 10), L"V") > 0; }));
    EXPECT_EQ(Misfits(*general), "");
    EXPECT_EQ(Misfits(*other), "");

    // The device goes and comes back: the tables lay themselves out again.
    v.Command(COrvixNumericView::kStop);
    ASSERT_TRUE(bench.device.Disconnect(L"view"));
    ASSERT_FALSE(bench.device.IsConnected());
    QCoreApplication::processEvents();
    ASSERT_TRUE(bench.device.Connect(L"view"));
    v.Command(COrvixNumericView::kStart);
    ASSERT_TRUE(pane.IsRunning());
    const auto shown = pane.FramesShown();
    ASSERT_TRUE(PumpUntil([&] { return pane.FramesShown() > shown + 2; }));
    ASSERT_GT(Number(general->CellText(11, 10), L"V"), 0);
    EXPECT_EQ(Misfits(*general), "");
    EXPECT_EQ(Misfits(*other), "");

    // A wider window: the columns grow with it.
    const int before = general->columnWidth(1);
    v.Resize({1500, 900});
    ASSERT_TRUE(PumpUntil([&] { return general->columnWidth(1) > before; }));
    EXPECT_EQ(Misfits(*general), "");

    // Without the wiring groups' columns the element columns share the table.
    QTreeWidgetItem* groups = v.Tree().Record(-994);
    ASSERT_NE(groups, nullptr);
    groups->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(general->isColumnHidden(9));
    EXPECT_EQ(Misfits(*general), "");
    v.Command(COrvixNumericView::kStop);
}

// The view as the main window holds it at 1600 x 1000 beside the device list and the device panel
// (1048 x 826): the general table's seven elements and three groups need more than the pane's width, so
// every column keeps what its texts need (P, S, Q and the groups' values whole) and the pane scrolls to the
// last group; a wider window gives the room back to the pane.
TEST(NumericView, BesideBothSidePanelsEveryValueIsWholeAndThePaneScrollsToTheLastGroup)
{
    // Every row shown: the item lists are the plug-in's, kept from the tests before in this process.
    for (auto* list : {&ItemLists().element, &ItemLists().group})
        for (NumericItem& item : *list)
            item.shown = true;
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    View v(bench.device, {1048, 826});
    COrvixNumericView& pane = v.Pane();
    ASSERT_TRUE(PumpUntil([&] { return pane.Stack().size() == 2; }));
    CViewListDlg* general = pane.FindTable(L"常规");
    CViewListDlg* other = pane.FindTable(L"其他");
    ASSERT_NE(general, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return general->Elements() == 7 && general->Groups() == 3; }));
    pane.ToggleTable(L"谐波", 300);
    CViewListDlg* harmonic = pane.FindTable(L"谐波");
    ASSERT_NE(harmonic, nullptr);
    v.Command(COrvixNumericView::kStart);
    // Row 34 is Q, row 21 of the group column ∑Q.
    ASSERT_TRUE(PumpUntil([&] {
        return Number(general->CellText(34, 7), L"kvar") > 0 &&
               Number(general->CellText(21, 10), L"kvar") > 0;
    })) << QString::fromStdWString(general->CellText(34, 7)).toStdString();
    const auto shown = pane.FramesShown();
    ASSERT_TRUE(PumpUntil([&] { return pane.FramesShown() > shown + 2; }));
    EXPECT_GT(general->width(), general->parentWidget()->parentWidget()->width()) << "the table was squeezed";
    for (CViewListDlg* table : {general, other, harmonic})
        EXPECT_EQ(Misfits(*table), "") << QString::fromStdWString(table->Name()).toStdString();

    v.Resize({2400, 900});
    ASSERT_TRUE(
        PumpUntil([&] { return general->width() == general->parentWidget()->parentWidget()->width(); }));
    for (CViewListDlg* table : {general, other, harmonic})
        EXPECT_EQ(Misfits(*table), "") << QString::fromStdWString(table->Name()).toStdString();
    v.Command(COrvixNumericView::kStop);
}

TEST(NumericView, AFrameFindingTheWindowBusyIsDroppedAtOnce)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    COrvixNumericView& pane = v.Pane();
    v.Command(COrvixNumericView::kStart);
    ASSERT_TRUE(pane.IsRunning());
    // Frames from another thread while this (the window's) thread serves nothing: the first waits for the
    // window, every later one returns at once and is counted; a thread that were held up would not end
    // before the window served its events.
    std::atomic<bool> done{false};
    const std::vector<std::uint8_t> frame(64, 1);
    const auto before = pane.DroppedFrames();
    std::promise<void> returned;
    auto allReturned = returned.get_future();
    std::thread acquisition([&] {
        for (int i = 0; i < 5; ++i)
            pane.OnData(frame.data(), static_cast<int>(frame.size()));
        done = true;
        returned.set_value();
    });
    // Well under the one second that a waiting hand-off would hold each of the four later frames.
    EXPECT_EQ(allReturned.wait_for(900ms), std::future_status::ready) << "the acquisition thread was held up";
    acquisition.join();
    EXPECT_TRUE(done.load());
    EXPECT_GE(pane.DroppedFrames() - before, 4u);
    // Once the window has caught up the next frame is taken.
    const auto shown = pane.FramesShown();
    ASSERT_TRUE(PumpUntil([&] { return pane.FramesShown() > shown + 1; }));
    v.Command(COrvixNumericView::kStop);
}

TEST(TerminalStorage, NamesRunsOfDifferentSecondsApart)
{
    // Unpadded, 2026-1-11 01:01:01 and 2026-11-1 01:01:01 would both be "2026111111".
    struct Case {
        int y, mo, d, h, mi, s;
        const wchar_t* name;
    } const cases[] = {{2026, 1, 11, 1, 1, 1, L"20260111010101"},
                       {2026, 11, 1, 1, 1, 1, L"20261101010101"},
                       {2026, 12, 31, 23, 59, 59, L"20261231235959"},
                       {999, 1, 1, 0, 0, 0, L"09990101000000"}};
    for (const Case& c : cases)
        EXPECT_EQ(views::TerminalStorage::MakeFileName(c.y, c.mo, c.d, c.h, c.mi, c.s), c.name);
}

TEST(TerminalStorage, TheViewSetsTheInstrumentsStorageUpStartsItAndResetsItAtTheStop)
{
    Bench bench;
    ASSERT_TRUE(bench.Connect());
    View v(bench.device);
    COrvixNumericView& pane = v.Pane();
    v.Command(COrvixNumericView::kTerminalStorage);
    ASSERT_TRUE(pane.TerminalStorageWanted());
    v.Command(COrvixNumericView::kStart);
    ASSERT_TRUE(pane.IsRunning());
    EXPECT_TRUE(pane.StorageStarted()) << "boxes: " << bench.Boxes().size();
    const std::wstring name = pane.Storage().GetFileName();
    ASSERT_EQ(name.size(), 14u);
    // What the instrument now holds, asked on the link as the instrument answers it.
    EXPECT_EQ(bench.Ask(":STORe:FILE:NAME?"), std::string(name.begin(), name.end()));
    EXPECT_EQ(bench.Ask(":STORe:FILE:LIMit?"), "SIZE");
    EXPECT_EQ(bench.Ask(":STORe:FILE:SIZE?"), "50");
    EXPECT_EQ(bench.Ask(":STORe:FILE:TYPE?"), "FLOAT");
    EXPECT_EQ(bench.Ask(":STORe:AUTO?"), "1");
    EXPECT_EQ(bench.Ask(":STORe:NUMeric:MOTor:ALL?"), "1");
    // 停止 resets the storage and offers the download, which finds no folder chosen here.
    v.Command(COrvixNumericView::kStop);
    EXPECT_FALSE(pane.IsRunning());
    EXPECT_FALSE(pane.StorageStarted());
    EXPECT_EQ(bench.Boxes(), std::vector<std::wstring>{L"是否下载终端数据?"});
}
