// The offline trend on recordings of the fixture script, offscreen: the run behind the progress dialog,
// its time base and points, the screens and the list of drawn trends, captions and cursor texts, and the
// settings file the model leaves behind (read by python's struct module). Writes the build folder's
// screenshots/report-trend.png.
#include "views/kit/report/TrendDisplay.h"
#include "views/kit/report/TrendList.h"

#include "base/ProgramFolder.h"
#include "base/catalogue/ElementGroups.h"
#include "base/catalogue/FuncItem.h"
#include "base/records/QwInfo.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "compat/ui/Ribbon.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/kit/report/tests/CancelFromRun.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

using namespace tabulon;
namespace fs = std::filesystem;
namespace winmsg = compat::winmsg;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ReportkitTrendTests"));

// The trend area: four panes stacked, as the view lays them out.
struct Area {
    Area()
    {
        window.resize(900, 600);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (auto*& pane : panes) {
            pane = new QWidget(&window);
            layout->addWidget(pane);
        }
        window.show();
    }
    QWidget window;
    std::array<QWidget*, kMaxTrendScreens> panes{};
};

struct Rig {
    explicit Rig(const std::string& options, uint32_t elements = 4)
    {
        winmsg::SetAsker([this](const winmsg::Question& q) {
            boxes.push_back(q.text);
            return 1;
        });
        reader = QwReaderRef(new QW_multi_file_reader);
        const QwInfo info = AnalyserInfo(elements);
        EXPECT_EQ(reader->Open(MakeRecording(folder, "rec", 1, options), &info), kReaderOk);
        Build();
    }
    ~Rig() { winmsg::SetAsker({}); }
    void Build()
    {
        model = std::make_unique<CPMDriftline>(settings);
        model->SetPaneProvider([this](int n) { return area.panes[static_cast<size_t>(n)]; });
        model->CreateDriftlinePanes();
        model->BindTrendSource(reader.get());
    }
    // The points of trend t: (x, y) pairs.
    std::vector<std::pair<double, double>> Points(int t) const
    {
        std::vector<std::pair<double, double>> out;
        const OfflineTrendSlot& slot = model->Settings().trendSlots[t];
        chart::IWaveRow* row = slot.screen >= 0 ? model->Row(slot.screen) : nullptr;
        if (!row || slot.series < 0)
            return out;
        for (int i = 0; i < row->GetSampleCount(slot.series); ++i) {
            double x = 0, y = 0;
            row->GetSample(slot.series, static_cast<unsigned>(i), &x, &y);
            out.emplace_back(x, y);
        }
        return out;
    }
    std::pair<double, double> XRange(int screen) const
    {
        double lo = 0, hi = 0;
        model->Chart(screen)->GetXRange(&lo, &hi);
        return {lo, hi};
    }

    TempFolder folder;
    std::string settings = folder.path("Config/Current/offline_qw_trend");
    Area area;
    QwReaderRef reader;
    std::unique_ptr<CPMDriftline> model;
    std::vector<std::wstring> boxes;
};

fs::path Shots()
{
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    return shots;
}

} // namespace

TEST(OfflineTrend, TrendOneIsDrawnInRedOverTheRecordingInBaseUnits)
{
    // Urms of every element is 200 + 10 (k % 10) V.
    Rig rig("--frames 12 --interval-ms 1000");
    ASSERT_TRUE(rig.model->Start(nullptr));
    EXPECT_TRUE(rig.boxes.empty());
    const auto points = rig.Points(0);
    ASSERT_EQ(points.size(), 12u);
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_DOUBLE_EQ(points[k].first, static_cast<double>(k)) << k;
        EXPECT_NEAR(points[k].second, 200.0 + 10.0 * (k % 10), 1e-3) << k;
    }
    EXPECT_EQ(rig.XRange(0), std::make_pair(0.0, 17.0)); // 12 + 5 frames of 1 s
    EXPECT_EQ(rig.model->Caption(0), L"T1 Urms1 min:200.0000V max:290.0000V");
    EXPECT_EQ(rig.model->Title(0), L"T1  Urms1");
    EXPECT_EQ(rig.model->Row(0)->GetChannelColor(rig.model->Settings().trendSlots[0].series), 0x0000FFu);
    // Auto scale: 1 % of the span beyond either extreme.
    double lo = 0, hi = 0;
    rig.model->Row(0)->GetChannelRange(rig.model->Settings().trendSlots[0].series, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, 199.1);
    EXPECT_DOUBLE_EQ(hi, 290.9);

    for (int n = 1; n < kMaxTrendScreens; ++n)
        rig.area.panes[static_cast<size_t>(n)]->hide();
    rig.area.window.resize(1000, 500);
    QApplication::processEvents();
    EXPECT_TRUE(rig.area.window.grab().save(QString::fromStdString((Shots() / "report-trend.png").string())));
}

// A frame whose Urms1 is 1500 V in the 1000 V range: its value text takes the prefix k while its neighbours'
// (300 V range) take none, and the trend still plots the value in volts, with no jump of 1000 (the
// caption's extremes too).
TEST(OfflineTrend, AFrameWhoseTextTakesAnotherPrefixIsPlottedInBaseUnits)
{
    Rig rig("--frames 6 --spike 3:1500 --u-range-of-frame 3:1000");
    const QwInfo* info = rig.reader->GetFileInfo();
    UPDATE_DATA_EX groups;
    UpdateElementGroup(*info, groups, info->get(qwinfo::channel));
    FuncItem item;
    item.SetElementLayout(static_cast<int>(info->get(qwinfo::channel)), 0);
    std::vector<std::wstring> prefixes;
    for (uint32_t k = 2; k <= 4; ++k) {
        const QW_FRAME* frame = rig.reader->GetFrame(k);
        ASSERT_NE(frame, nullptr);
        std::wstring value, prefix;
        item.GetItemValue(frame->hdr, frame->data, frame->ex, info, &groups, NormalTrendItems()[0].function,
                          0, -1, value, prefix);
        prefixes.push_back(prefix);
    }
    ASSERT_NE(prefixes[1], prefixes[0]) << "the fixture's frame 3 should change the prefix";
    EXPECT_EQ(prefixes[2], prefixes[0]);

    ASSERT_TRUE(rig.model->Start(nullptr));
    const auto points = rig.Points(0);
    ASSERT_EQ(points.size(), 6u);
    const double expected[6] = {200, 210, 220, 1500, 240, 250};
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_NEAR(points[k].second, expected[k], 1e-3) << k;
    EXPECT_EQ(rig.model->Caption(0), L"T1 Urms1 min:200.0000V max:1500.0000V");
}

// The recording names the unit of some items itself (here the motor's speed, 1500 + k in frame k): the
// caption, the title's row and the cursor label carry that unit, not the catalogue's.
TEST(OfflineTrend, AnItemWhoseUnitTheRecordingNamesCarriesThatUnit)
{
    Rig rig("--frames 3 --motor --speed-unit r/min");
    rig.model->SetTrendProperty(kTrendItem, 0, 102); // Speed
    ASSERT_TRUE(rig.model->Start(nullptr));
    EXPECT_EQ(rig.model->Caption(0), L"T1 Speed1 min:1500.0000r/min max:1502.0000r/min");
    std::wstring unit;
    ASSERT_TRUE(rig.model->FindTrendUnit(rig.model->Settings().trendSlots[0].series, 0, unit));
    EXPECT_EQ(unit, L"r/min");
}

// Cancelled after 50 of 120 frames: every drawn trend keeps exactly the points of those frames, the
// captions carry their extremes (the spike of frame 80 was never reached), and Start returns only after
// the worker has ended: nothing arrives afterwards and the reader is rewound.
TEST(OfflineTrend, ACancelPartWayKeepsTheWalkedFramesWholeAndEndsTheWorker)
{
    Rig rig("--frames 120 --spike 80:400");
    rig.model->SetTrendProperty(kTrendShown, 1, 1); // Irms1
    uint32_t walked = 0;
    rig.model->SetFrameObserver([&](uint32_t frames) {
        walked = frames;
        if (frames != 50)
            return;
        // The run waits here until the dialog's cancel button has been pressed.
        tabulon_tests::CancelFromRun(QStringLiteral("4003"));
    });
    EXPECT_FALSE(rig.model->Start(nullptr));
    EXPECT_EQ(walked, 50u);
    for (int t : {0, 1}) {
        const auto points = rig.Points(t);
        ASSERT_EQ(points.size(), 50u) << t;
        EXPECT_DOUBLE_EQ(points.back().first, 49.0) << t;
    }
    EXPECT_EQ(rig.model->Caption(0), L"T1 Urms1 min:200.0000V max:290.0000V");
    EXPECT_EQ(rig.model->Caption(1), L"T2 Irms1 min:1.0000A max:1.4000A");
    QApplication::processEvents();
    EXPECT_EQ(rig.Points(0).size(), 50u);
    EXPECT_EQ(walked, 50u);
    int left = 0;
    while (rig.reader->NextFrame() && left <= 120)
        ++left;
    EXPECT_EQ(left, 120);
}

// Escape and the dialog's close box ask the run to stop as its cancel button does, and the dialog waits for
// the worker's answer: the walked frames keep their points (they arrive after the press), and the closing
// report of an IEC run, which the worker sends and waits on, still finds the dialog.
TEST(OfflineTrend, EscapeOrTheCloseBoxStopsTheRunAsTheCancelButtonDoes)
{
    struct Case {
        const char* options;
        bool escape; // else the close box
    };
    for (const Case c :
         {Case{"--frames 120", true}, Case{"--frames 120", false}, Case{"--frames 120 --mode 131", true}}) {
        SCOPED_TRACE(std::string(c.options) + (c.escape ? " escape" : " close"));
        Rig rig(c.options);
        bool stillUp = false;
        rig.model->SetFrameObserver([&](uint32_t frames) {
            if (frames != 50)
                return;
            QMetaObject::invokeMethod(
                qApp,
                [&]() {
                    QWidget* dialog = QApplication::activeModalWidget();
                    ASSERT_NE(dialog, nullptr);
                    if (c.escape)
                        QTest::keyClick(dialog, Qt::Key_Escape);
                    else
                        dialog->close();
                    stillUp = dialog->isVisible();
                },
                Qt::BlockingQueuedConnection);
        });
        EXPECT_FALSE(rig.model->Start(nullptr));
        EXPECT_TRUE(stillUp);
        EXPECT_EQ(rig.Points(0).size(), 50u);
    }
}

// The trend group of the view's ribbon: the label "分屏设置:" (127) before the screen choice 601 and its
// four entries.
TEST(OfflineTrend, TheScreenChoiceOfTheRibbonHasItsLabel)
{
    compat::ui::RibbonBar ribbon;
    std::string error;
    QFile layout(QStringLiteral(TABULON_RIBBON));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ribbon.LoadLayout(layout.readAll().toStdString(), &error)) << error;
    ASSERT_EQ(ribbon.TabCount(), 1);
    compat::ui::RibbonGroup* group = ribbon.Tab(0)->FindGroup(6);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Caption(), QStringLiteral("显示格式"));
    const auto& controls = group->Controls();
    ASSERT_GE(controls.size(), 2u);
    EXPECT_EQ(controls[0]->Id(), 127);
    EXPECT_EQ(controls[0]->Kind(), compat::ui::ControlKind::Label);
    auto* label = qobject_cast<QLabel*>(controls[0]->Widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("分屏设置:"));
    EXPECT_EQ(controls[1]->Id(), 601);
    QComboBox* screens = controls[1]->ComboBox();
    ASSERT_NE(screens, nullptr);
    ASSERT_EQ(screens->count(), 4);
    EXPECT_EQ(screens->itemText(0), QStringLiteral("一分屏"));
    EXPECT_EQ(screens->itemText(3), QStringLiteral("四分屏"));
    EXPECT_EQ(screens->toolTip(), QStringLiteral("分屏设置"));
}

TEST(OfflineTrend, AnIecRecordingAdvancesByAFifthOfASecondAndTheLastReportIsASend)
{
    Rig rig("--frames 100 --mode 131");
    // HrmU of element 1 at order 3: 100 * 0 + 3 V in every frame.
    rig.model->SetTrendProperty(kTrendOrder, 0, 3);
    ASSERT_TRUE(rig.model->Start(nullptr));
    EXPECT_EQ(rig.XRange(0), std::make_pair(0.0, 21.0));
    const auto points = rig.Points(0);
    ASSERT_EQ(points.size(), 100u);
    EXPECT_DOUBLE_EQ(points[1].first, 0.2);
    EXPECT_NEAR(points[99].first, 19.8, 1e-9);
    EXPECT_DOUBLE_EQ(points[50].second, 3.0);
    EXPECT_EQ(rig.model->Caption(0), L"T1 HrmU1(3) min:3.0000V max:3.0000V");
}

TEST(OfflineTrend, WithoutFramesOrShownTrendsTheRunIsRefusedWithItsText)
{
    Rig rig("--frames 3");
    rig.model->SetTrendProperty(kTrendShown, 0, 0);
    EXPECT_FALSE(rig.model->Start(nullptr));
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0], L"请选择显示至少一项数据趋势!");
}

TEST(OfflineTrend, FourScreensAndBackPutEveryTrendOnScreenOneAndKeepTheSpans)
{
    Rig rig("--frames 4");
    rig.model->SetTrendProperty(kTrendSelectAll, 0, 1);
    rig.model->SetTrendProperty(kTrendScreens, 0, 3);
    ASSERT_EQ(rig.model->ScreenCount(), 4);
    for (int t = 0; t < kTrendCount; ++t)
        EXPECT_EQ(rig.model->Settings().trendSlots[t].screen, t % 4) << t;
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(rig.XRange(n), std::make_pair(0.0, 150.0)) << n; // 10 s/div
    ASSERT_TRUE(rig.model->Start(nullptr));
    EXPECT_EQ(rig.Points(5).size(), 4u);
    EXPECT_EQ(rig.model->Row(1)->GetChannelCount(), 4);

    rig.model->SetTrendProperty(kTrendScreens, 0, 0);
    EXPECT_EQ(rig.model->ScreenCount(), 1);
    EXPECT_EQ(rig.model->Chart(1), nullptr);
    EXPECT_EQ(rig.model->Row(0)->GetChannelCount(), 16);
    for (int t = 0; t < kTrendCount; ++t)
        EXPECT_EQ(rig.model->Settings().trendSlots[t].screen, 0) << t;
    EXPECT_EQ(rig.XRange(0), std::make_pair(0.0, 9.0)); // the run's span (4 + 5 frames) from 0
    EXPECT_TRUE(IsTrendSlotChain(rig.model->Settings()));
    // The same count again changes nothing.
    const auto before = EncodeOfflineTrendSettings(rig.model->Settings());
    rig.model->SetTrendProperty(kTrendScreens, 0, 0);
    EXPECT_EQ(EncodeOfflineTrendSettings(rig.model->Settings()), before);
}

// A report that sets the model's options (the power meter's trend does).
class OptionedDriftline final : public CPMDriftline {
public:
    OptionedDriftline(const std::string& settings, const TrendModelOptions& options)
        : CPMDriftline(std::string(), LoadOfflineTrendSettings(settings), options)
    {
    }
};

// The same run with the numeric report view's defaults and with the options on: the y axis of a screen in
// the colour of the trend it names (white once it names none), the time base chosen again bringing back
// its span after the run set the recording's.
TEST(OfflineTrend, TheModelsOptionsChangeOnlyWhatTheyName)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "options" : "defaults");
        Rig rig("--frames 12 --interval-ms 1000");
        TrendModelOptions options;
        options.axisInTrendColour = on;
        options.reapplyUnchanged = on;
        rig.model = std::make_unique<OptionedDriftline>(rig.settings, options);
        rig.model->SetPaneProvider([&rig](int n) { return rig.area.panes[static_cast<size_t>(n)]; });
        rig.model->CreateDriftlinePanes();
        rig.model->BindTrendSource(rig.reader.get());
        const COLORREF unnamed = rig.model->Row(0)->GetAxisColor();
        ASSERT_TRUE(rig.model->Start(nullptr));
        EXPECT_EQ(rig.model->Title(0), L"T1  Urms1");
        EXPECT_EQ(rig.model->Row(0)->GetAxisColor(), on ? 0x0000FFu : unnamed);
        rig.model->SelectTrendSeries(0, -1);
        EXPECT_EQ(rig.model->Row(0)->GetAxisColor(), on ? 0xFFFFFFu : unnamed);
        EXPECT_EQ(rig.XRange(0), std::make_pair(0.0, 17.0));
        rig.model->SetTrendProperty(kTrendTimeBase, 0, rig.model->Settings().timeBase);
        EXPECT_EQ(rig.XRange(0), std::make_pair(0.0, on ? 150.0 : 17.0));
    }
}

TEST(OfflineTrend, MovingOneTrendToAnotherScreenKeepsTheOthersPoints)
{
    Rig rig("--frames 5");
    rig.model->SetTrendProperty(kTrendScreens, 0, 1);
    for (int t : {1, 2, 4})
        rig.model->SetTrendProperty(kTrendShown, t, 1);
    ASSERT_TRUE(rig.model->Start(nullptr));
    ASSERT_EQ(rig.model->Settings().trendSlots[2].screen, 0);
    ASSERT_EQ(rig.Points(0).size(), 5u);
    rig.model->SetTrendProperty(kTrendScreen, 2, 1);
    EXPECT_EQ(rig.model->Settings().trendSlots[2].screen, 1);
    EXPECT_EQ(rig.Points(0).size(), 5u);
    EXPECT_EQ(rig.Points(4).size(), 5u);
    EXPECT_EQ(rig.Points(2).size(), 0u);
    EXPECT_TRUE(IsTrendSlotChain(rig.model->Settings()));
    // 清空趋势 empties every series and keeps the shown trends.
    rig.model->ClearTrends();
    for (int t : {0, 1, 2, 4}) {
        EXPECT_GE(rig.model->Settings().trendSlots[t].series, 0) << t;
        EXPECT_EQ(rig.Points(t).size(), 0u) << t;
    }
}

TEST(OfflineTrend, CaptionsAndCursorTexts)
{
    Rig rig("--frames 2 --elements 6", 6);
    // Trend 3 on U() at order 5, element 1; before any frame "min:--- max:---".
    rig.model->SetTrendProperty(kTrendItem, 2, 13);
    rig.model->SetTrendProperty(kTrendOrder, 2, 5);
    rig.model->SetTrendProperty(kTrendShown, 2, 1);
    EXPECT_EQ(rig.model->Caption(2), L"T3 U1(5) min:--- max:---");
    // Element index 7 of six channels is the second wiring group.
    rig.model->SetTrendProperty(kTrendElement, 2, 7);
    EXPECT_EQ(rig.model->Caption(2), L"T3 UΣB(5) min:--- max:---");
    // Auto scale off shows the manual bounds; while it is on, the bounds do not change.
    rig.model->SetTrendProperty(kTrendUpper, 2, 50);
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendUpper, 2), 100.0);
    rig.model->SetTrendProperty(kTrendAutoScale, 0, 0);
    rig.model->SetTrendProperty(kTrendUpper, 2, 50);
    rig.model->SetTrendProperty(kTrendLower, 2, -2.5);
    rig.model->UpdateTrendCaption(2);
    EXPECT_EQ(rig.model->Caption(2), L"T3 UΣB(5) min:-2.5000 max:50.0000");
    // Black and an IEC item past the table are refused.
    rig.model->SetTrendProperty(kTrendColour, 2, 0);
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendColour, 2), 0xFF0000);

    const auto label = TrendCursorText(3.2, 12.345678, L"V");
    EXPECT_EQ(label[0], L"y = 12.3457V");
    EXPECT_EQ(label[1], L"x = 3.20s");
    EXPECT_EQ(TrendTimeSpan(6), 1500000.0);
    EXPECT_EQ(TrendTimeSpan(7), 0.0);
}

TEST(OfflineTrend, TheViewLeavesItsSettingsForPythonToRead)
{
    Rig rig("--frames 2");
    rig.model->SetTrendProperty(kTrendScreens, 0, 2);
    rig.model->SetTrendProperty(kTrendShown, 6, 1);
    rig.model->SetTrendProperty(kTrendFill, 0, 1);
    rig.model.reset();
    ASSERT_EQ(fs::file_size(rig.settings), kOfflineTrendFileSize);
    std::map<std::string, std::string> fields;
    const std::string command =
        std::string("/usr/bin/python3 ") + TABULON_TREND_FILE + " read " + rig.settings;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        text.pop_back();
        fields[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(fields["screenChoice"], "2");
    EXPECT_EQ(fields["screenCount"], "3");
    EXPECT_EQ(fields["fill"], "1");
    EXPECT_EQ(fields["n6.shown"], "1");
    EXPECT_EQ(fields["n6.colour"], std::to_string(0x004080));
    EXPECT_EQ(fields["s6.screen"], "0"); // 6 mod 3
    EXPECT_EQ(fields["newest"], "6");
    EXPECT_EQ(fields["s6.rank"], "1");
    EXPECT_EQ(fields["s6.previous"], "0");
    // And it loads back into a new model.
    rig.Build();
    EXPECT_EQ(rig.model->ScreenCount(), 3);
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendShown, 6), 1.0);
}

TEST(OfflineTrend, TheTrendListFillsFromTheModelAndHandsEveryEditToIt)
{
    {
        CTrendCfgList bare(nullptr);
        bare.LoadTrendItems(1);
        EXPECT_EQ(bare.GetRecordCount(), 1);
        EXPECT_FALSE(bare.Group()->GetCheck()->IsChecked());
    }
    Rig rig("--frames 2");
    rig.model->SetTrendProperty(kTrendScreens, 0, 1); // two screens; trend 5 (hidden) has none
    ASSERT_EQ(rig.model->GetTrendProperty(kTrendScreen, 5), -1.0);
    CTrendCfgList list(nullptr);
    list.SetTrendModel(rig.model.get());
    list.LoadTrendItems(1);
    ASSERT_EQ(list.Group()->childCount(), 16);
    EXPECT_TRUE(list.GetRow(0).shown->IsChecked());
    EXPECT_FALSE(list.GetRow(1).shown->IsChecked());
    EXPECT_TRUE(list.Group()->GetCheck()->IsChecked());
    EXPECT_EQ(list.GetRow(3).item->GetEntries().size(), 133u);
    EXPECT_EQ(list.GetRow(3).item->GetSelectedValue(), 3);
    // Four elements and the wiring groups of the recording.
    EXPECT_EQ(list.GetRow(0).element->GetEntries().front().text, QStringLiteral("单元1"));
    EXPECT_EQ(list.GetRow(5).screen->GetSelectedValue(), 1);
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendScreen, 5), 1.0);
    // Urms has no orders; U() has 0 .. 128.
    EXPECT_TRUE(list.GetRow(0).order->GetEntries().empty());
    EXPECT_EQ(list.GetRow(13).order->GetEntries().size(), 129u);

    // The group row: cleared hides every trend, ticked shows them all.
    list.OnCheckChanged({0, compat::ui::kGroupCheckKind, 0});
    for (int t = 0; t < kTrendCount; ++t) {
        EXPECT_FALSE(list.GetRow(t).shown->IsChecked()) << t;
        EXPECT_EQ(rig.model->GetTrendProperty(kTrendShown, t), 0.0) << t;
    }
    list.OnCheckChanged({1, compat::ui::kGroupCheckKind, 0});
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendShown, 15), 1.0);
    list.GetRow(2).item->SetSelectedValue(14); // the cell takes the choice before it reports it
    list.OnComboChanged({14, 3, 2});
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendItem, 2), 14.0);
    EXPECT_EQ(list.GetRow(2).order->GetEntries().size(), 129u);
    list.OnColorChanged({0x123456, 1, 2});
    EXPECT_EQ(rig.model->GetTrendProperty(kTrendColour, 2), 0x123456);
}

TEST(OfflineTrend, AnIecRecordingsTrendListOffersItsItemsAndNoWiringGroups)
{
    Rig rig("--frames 2 --mode 131");
    CTrendCfgList list(nullptr);
    list.SetTrendModel(rig.model.get());
    list.LoadTrendItems(2);
    EXPECT_EQ(list.GetRow(0).item->GetEntries().size(), 25u);
    EXPECT_EQ(list.GetRow(0).element->GetEntries().size(), 4u);
    EXPECT_EQ(list.GetRow(9).order->GetEntries().size(), 0u); // item 9 (thdInd) has no order
    EXPECT_EQ(list.GetRow(2).order->GetEntries().size(), 257u);
}
