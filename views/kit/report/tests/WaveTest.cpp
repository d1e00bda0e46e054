// The waveform and IEC power-spectrum panes of the numeric report view on recordings of the fixture
// script, offscreen: the texts of labels and cursors, the x ranges, the frames picked, progress totals and
// the points drawn. Writes the build folder's screenshots/report-wave.png and report-spectrum.png.
#include "views/kit/report/ReportWaveform.h"
#include "views/kit/report/WaveLists.h"

#include "base/ProgramFolder.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CReportRows.h"
#include "views/kit/report/core/tests/RecordingFixture.h"
#include "views/kit/wave/SampleData.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>

using namespace tabulon;
namespace fs = std::filesystem;
namespace ui = compat::ui;

namespace {

// A recording and the lower panes as the view lays them out: the waveform pane, and its item list beside
// it once added.
struct Recording {
    explicit Recording(const std::string& options, uint32_t elements = 4)
    {
        reader = QwReaderRef(new QW_multi_file_reader);
        const QwInfo info = AnalyserInfo(elements);
        EXPECT_EQ(reader->Open(MakeRecording(folder, "rec", 1, options), &info), kReaderOk);
        window.resize(1200, 320);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new QWidget(&window);
        layout->addWidget(pane, 7);
        window.show();
    }
    void AddList(QWidget* list)
    {
        static_cast<QHBoxLayout*>(window.layout())->addWidget(list, 3);
        QApplication::processEvents();
    }
    const QwInfo* Info() const { return reader->GetFileInfo(); }
    TempFolder folder;
    QwReaderRef reader;
    QWidget window;
    QWidget* pane;
};

std::pair<double, double> XRange(chart::IChartform* chart)
{
    double lo = 0, hi = 0;
    chart->GetXRange(&lo, &hi);
    return {lo, hi};
}

// A click of the left button on a row's check glyph (column 0) or on its colour swatch (column 2).
void Click(ui::ReportControl& list, const ui::ReportRecord* row, int column)
{
    const QRect cell = list.GetCellRect(row, column);
    ASSERT_FALSE(cell.isEmpty()) << column;
    const QPoint at =
        column == 0 ? QPoint(cell.left() + WaveItemList::kIndent + 6, cell.top() + 9) : cell.center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
}

QStringList Captions(const WaveItemList& list)
{
    QStringList out;
    for (const ui::CChannelRecord* row : list.ItemRows())
        out << row->GetItem(1)->GetCaption();
    return out;
}

QStringList Ticked(const WaveItemList& list)
{
    QStringList out;
    for (const ui::CChannelRecord* row : list.ItemRows())
        if (row->GetCheck()->IsChecked())
            out << row->GetItem(1)->GetCaption();
    return out;
}

bool Visible(chart::IWaveRow* row, int id)
{
    for (int i = 0; i < row->GetChannelCount(); ++i)
        if (row->GetChannelId(i) == id)
            return row->IsChannelVisibleAt(static_cast<unsigned>(i)) != 0;
    return false;
}

void Shoot(QWidget& pane, const char* name)
{
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);
    QApplication::processEvents();
    EXPECT_TRUE(pane.grab().save(QString::fromStdString((shots / name).string())));
}

} // namespace

TEST(ReportWaveform, LabelValueAndCursorTexts)
{
    struct Label {
        int element, kind;
        double max, min;
        const wchar_t* text;
    } const labels[] = {
        {1, 1, 0.0456, 0.0123, L"I2 min:12.30mA max:45.60mA"},
        {7, 0, 1502.5, 1480, L"Speed min:1480.00rpm max:1502.50rpm"},
        {7, 1, -DBL_MAX, -DBL_MAX, L"Torque min:-- max:--"},
        {0, 0, -DBL_MAX, -DBL_MAX, L"U1 min:-- max:--"},
        {2, 0, 1500, -20, L"U3 min:-0.02kV max:1.50kV"},
        {0, 0, 15, 0, L"U1 min:0.00V max:15.00V"},
    };
    for (const Label& l : labels)
        EXPECT_EQ(WaveItemLabel(l.element, l.kind, l.max, l.min), l.text) << l.element << " " << l.kind;
    EXPECT_EQ(WaveItemValue(0, 0, 12.345), L"12.35V");
    EXPECT_EQ(WaveItemValue(0, 1, 0.05), L"50.00mA");
    EXPECT_EQ(WavePointText(0, 0, 0.00002, 2)[0], L"x = 20.00us");
    const auto cursors = WaveCursorText(0.00002, 0.00005);
    EXPECT_EQ(cursors[0], L"左:20.00us");
    EXPECT_EQ(cursors[1], L"右:50.00us");
    EXPECT_EQ(cursors[2], L"距离:30.00us");

    EXPECT_EQ(IecItemValue(0, 0), L"0.0000W");
    EXPECT_EQ(IecItemValue(2, 0), L"0.0000VA");
    EXPECT_EQ(IecItemValue(0, 0.05), L"50.0000mW");
    EXPECT_EQ(IecItemValue(0, 1500), L"1.5000kW");
    EXPECT_EQ(IecItemValue(1, 0.25), L"0.2500Var");
    EXPECT_EQ(IecItemValue(3, -12.3456), L"-12.35°");
    EXPECT_EQ(IecItemLabel(0, 2, -DBL_MAX, DBL_MAX), L"S1 min:---- max:----");

    // The y range: kept within half and one and a half half-spans beyond the data, else min - g .. max + g.
    struct Fit {
        double max, min, lo, hi;
        bool iec;
        std::pair<double, double> range;
    } const fits[] = {
        {10, 0, -7, 17, false, {-7, 17}}, // g = 5: hi in 12.5 .. 17.5, lo in -7.5 .. -2.5
        {10, 0, -1, 17, false, {-5, 15}}, // lo too close
        {10, 0, -7, 18, false, {-5, 15}}, // hi too far
        {3, 3, 0, 0, false, {1, 5}},      // a flat item gets g = 2
        {3, 3 - 1e-7, 0, 0, true, {1 - 1e-7, 5}},
        {-DBL_MAX, DBL_MAX, -5, 5, false, {0, 1}},
    };
    for (const Fit& f : fits) {
        const auto got = FitItemRange(f.max, f.min, f.lo, f.hi, f.iec);
        EXPECT_DOUBLE_EQ(got.first, f.range.first) << f.max << " " << f.lo << " " << f.hi;
        EXPECT_DOUBLE_EQ(got.second, f.range.second) << f.max << " " << f.lo << " " << f.hi;
    }
}

TEST(ReportWaveform, FramesThreeFourAndSevenShowTheirSamplesOnTheirTimeSlices)
{
    Recording rec("--frames 8 --interval-ms 1000");
    WaveItemTables items;
    PrepareWaveDefaults(items, rec.reader->GetFileInfo(), false);
    CWaveformDisplay display(items);
    ASSERT_TRUE(display.Create(rec.pane));
    display.SetInfo(rec.reader->GetFileInfo());
    display.Clear();
    EXPECT_EQ(XRange(display.Chart()), std::make_pair(-0.02, 1.02));
    display.ResetAxes(2, 5, 0.5);
    const auto r = XRange(display.Chart());
    EXPECT_DOUBLE_EQ(r.first, 0.97);
    EXPECT_DOUBLE_EQ(r.second, 2.53);

    // Frames 3, 4 and 7 (indices 2, 3, 6), U1 and I1 shown by default.
    display.ResetAxes(2, 7, 1.0);
    display.ShowFrames({2, 3, 6}, rec.reader.get(), 1.0);
    EXPECT_EQ(display.LastTotal(), 6);
    chart::IWaveRow* row = display.Row();
    const int u = display.Series(0, 0);
    ASSERT_GE(u, 0);
    // 64 samples a frame: 32 pairs, each two points at one x, the first one step (1/32 s) after the start.
    ASSERT_EQ(row->GetSampleCount(u), 3 * 64);
    double x = 0, y = 0;
    row->GetSample(u, 0, &x, &y);
    EXPECT_DOUBLE_EQ(x, 2 + 1.0 / 32);
    row->GetSample(u, 64, &x, &y);
    EXPECT_DOUBLE_EQ(x, 3 + 1.0 / 32);
    row->GetSample(u, 128, &x, &y);
    EXPECT_DOUBLE_EQ(x, 6 + 1.0 / 32);
    row->GetSample(u, 191, &x, &y);
    EXPECT_DOUBLE_EQ(x, 7.0);
    // U of element 1 runs 0 .. 15 V, I 0 .. 0.875 A (the script's samples).
    EXPECT_EQ(display.Label(0, 0), L"U1 min:0.00V max:15.00V");
    EXPECT_EQ(display.Label(0, 1), L"I1 min:0.00A max:0.88A");
    EXPECT_EQ(std::wstring(row->GetTitle()), L"U1");
    // The item list beside it: the four elements' U and I, U1 and I1 ticked, each in its colour.
    auto* list = new CWaveConfigList(items, &rec.window);
    list->InitItemListColumns();
    list->SetDisplay(&display);
    list->LoadItems(rec.reader.get());
    rec.AddList(list);
    EXPECT_EQ(Ticked(*list), QStringList({"U1", "I1"}));
    Shoot(rec.window, "report-wave.png");

    // Ticking U2 draws it over the three frames in one item run; clearing it only hides it.
    items.wave[2].shown = true;
    display.SetItemsVisible({{1, 0}}, true);
    EXPECT_EQ(display.LastTotal(), 3);
    EXPECT_EQ(row->GetSampleCount(display.Series(1, 0)), 3 * 64);
    // With nothing shown no dialog runs and nothing is drawn.
    WaveItemTables none;
    none.wave[0].shown = none.wave[1].shown = false;
    CWaveformDisplay empty(none);
    ASSERT_TRUE(empty.Create(rec.pane));
    empty.SetInfo(rec.reader->GetFileInfo());
    empty.ShowFrames({1}, rec.reader.get(), 1.0);
    EXPECT_EQ(empty.LastTotal(), 0);
    EXPECT_EQ(empty.Row()->GetChannelCount(), 0);
}

// A filling cancelled before it reached its items leaves them without a series, as items never drawn:
// U1 cleared and ticked again is drawn over both picked frames by the item run.
TEST(ReportWaveform, ItemsACancelledFillingNeverReachedAreDrawnWhenTickedAgain)
{
    Recording rec("--frames 4 --interval-ms 1000");
    WaveItemTables items;
    PrepareWaveDefaults(items, rec.Info(), false);
    CWaveformDisplay display(items);
    ASSERT_TRUE(display.Create(rec.pane));
    display.SetInfo(rec.Info());
    display.ResetAxes(1, 3, 1.0);
    // Cancel is pressed as soon as the dialog is up, before its worker starts.
    bool pressed = false;
    QTimer::singleShot(0, [&pressed]() {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
        pressed = true;
    });
    display.ShowFrames({1, 2}, rec.reader.get(), 1.0);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(display.Series(0, 0), -1);
    EXPECT_EQ(display.Row()->GetChannelCount(), 0);

    display.SetItemsVisible({{0, 0}}, false);
    display.SetItemsVisible({{0, 0}}, true);
    ASSERT_GE(display.Series(0, 0), 0);
    EXPECT_EQ(display.Row()->GetSampleCount(display.Series(0, 0)), 2 * 64);
    EXPECT_EQ(display.Label(0, 0), L"U1 min:0.00V max:15.00V");
}

TEST(ReportWaveform, AnIecRecordingShowsItsPowerSpectra)
{
    Recording rec("--frames 3 --mode 131");
    WaveItemTables items;
    PrepareIecDefaults(items, rec.reader->GetFileInfo());
    EXPECT_EQ(items.iec[20].colour, kWaveItemColours[4]); // P6 takes colour 20 mod 16
    CIECPowerWaveDisplay display(items);
    ASSERT_TRUE(display.Create(rec.pane));
    display.SetInfo(rec.reader->GetFileInfo());
    display.ResetAxes(0, 1);
    auto r = XRange(display.Chart());
    EXPECT_DOUBLE_EQ(r.first, -20.48);
    EXPECT_DOUBLE_EQ(r.second, 1044.48);
    display.ResetAxes(3, 5);
    r = XRange(display.Chart());
    EXPECT_DOUBLE_EQ(r.first, 3031.04);
    EXPECT_DOUBLE_EQ(r.second, 5160.96);

    display.ResetAxes(0, 3);
    display.ShowFrames({0, 1, 2}, rec.reader.get());
    EXPECT_EQ(display.LastTotal(), 4 * 3); // element 1's four items over three frames
    chart::IWaveRow* row = display.Row();
    const int p = display.Series(0, 0);
    ASSERT_GE(p, 0);
    ASSERT_EQ(row->GetSampleCount(p), 3 * 51);
    double x = 0, y = 0;
    row->GetSample(p, 51 + 7, &x, &y); // frame 1, order 7: P = 10 * 0 + 7 W
    EXPECT_DOUBLE_EQ(x, 1024 + 7);
    EXPECT_DOUBLE_EQ(y, 7);
    wchar_t name[200] = {};
    row->GetChannelName(p, name, 200);
    EXPECT_EQ(std::wstring(name), L"P1 min:0.0000W max:50.0000W");
    auto* list = new CIECPowerWaveCfgList(items, &rec.window);
    list->InitItemListColumns();
    list->SetDisplay(&display);
    list->LoadItems(rec.Info());
    rec.AddList(list);
    Shoot(rec.window, "report-spectrum.png");
}

// The waveform list of a first recording whose element 1 is not installed, with motor samples: the items
// of elements 2 and 3 and the motor, U2 and I2 ticked; a second recording (four elements, no motor) shows
// only what the first one left ticked, and the motor's flags are cleared.
TEST(ReportWaveform, TheWaveformListOffersTheInstalledItemsAndKeepsTheChoiceForTheNextRecording)
{
    Recording first("--frames 2 --elements 3 --absent 1 --motor", 3);
    WaveItemTables items;
    CWaveConfigList list(items, nullptr);
    list.InitItemListColumns();
    list.LoadItems(nullptr);
    EXPECT_EQ(list.Group(), nullptr);
    list.LoadItems(first.reader.get());
    EXPECT_EQ(Captions(list), QStringList({"U2", "I2", "U3", "I3", "速度", "扭矩"}));
    EXPECT_EQ(Ticked(list), QStringList({"U2", "I2"}));
    EXPECT_TRUE(list.Group()->GetCheck()->IsChecked());
    EXPECT_FALSE(items.wave[0].shown || items.wave[1].shown || items.wave[14].shown);
    // Each item's colour: U3 is item 4, RGB(255, 128, 0); 扭矩 item 15, RGB(0, 255, 128).
    EXPECT_EQ(list.FindRow(2, 0)->GetColor(), RGB(255, 128, 0));
    EXPECT_EQ(list.FindRow(7, 1)->GetColor(), RGB(0, 255, 128));
    EXPECT_TRUE(list.FindRow(7, 1)->GetColorItem()->IsColorVisible());
    EXPECT_FALSE(list.Group()->GetColorItem()->IsColorVisible());
    // The group row and every second item row are shaded.
    EXPECT_EQ(list.Group()->GetBackgroundColor(), RGB(162, 193, 233));
    EXPECT_FALSE(list.FindRow(1, 0)->GetBackgroundColor());
    EXPECT_EQ(list.FindRow(1, 1)->GetBackgroundColor(), RGB(227, 239, 255));

    items.wave[14].shown = true; // as if the user had ticked 速度
    Recording second("--frames 2");
    list.LoadItems(second.reader.get());
    EXPECT_EQ(Captions(list), QStringList({"U1", "I1", "U2", "I2", "U3", "I3", "U4", "I4"}));
    EXPECT_EQ(Ticked(list), QStringList({"U2", "I2"}));
    EXPECT_FALSE(items.wave[14].shown);
}

// Ticks and swatches of the list reach the waveform display: the group row hides or draws every item in
// one call (one progress run for the items not drawn yet), a row its own item; a chosen colour recolours
// the row, the item and its series, a cancelled choice nothing.
TEST(ReportWaveform, TheListsChecksAndSwatchesReachTheDisplay)
{
    Recording rec("--frames 3 --motor");
    WaveItemTables items;
    CWaveformDisplay display(items);
    ASSERT_TRUE(display.Create(rec.pane));
    display.SetInfo(rec.Info());
    display.Clear();
    auto* list = new CWaveConfigList(items, &rec.window);
    list->InitItemListColumns();
    list->SetDisplay(&display);
    list->LoadItems(rec.reader.get());
    rec.AddList(list);
    ASSERT_EQ(list->ItemRows().size(), 10u);
    display.ResetAxes(0, 2, 1.0);
    display.ShowFrames({0, 1}, rec.reader.get(), 1.0);
    ASSERT_EQ(display.LastTotal(), 2 * 2);
    chart::IWaveRow* row = display.Row();
    const int u1 = display.Series(0, 0);

    Click(*list, list->Group(), 0);
    EXPECT_FALSE(list->Group()->GetCheck()->IsChecked());
    EXPECT_TRUE(Ticked(*list).isEmpty());
    for (const WaveItemEntry& entry : items.wave)
        EXPECT_FALSE(entry.shown);
    EXPECT_FALSE(Visible(row, u1));
    EXPECT_EQ(display.LastTotal(), 2 * 2); // hiding runs nothing

    Click(*list, list->Group(), 0);
    EXPECT_EQ(Ticked(*list).size(), 10);
    EXPECT_EQ(display.LastTotal(), 8 * 2); // U2 .. I4, speed and torque over the two frames
    EXPECT_TRUE(Visible(row, u1));
    ASSERT_GE(display.Series(7, 1), 0);
    EXPECT_EQ(row->GetSampleCount(display.Series(7, 1)), 2 * 64);

    Click(*list, list->FindRow(2, 1), 0); // I3
    EXPECT_FALSE(items.wave[5].shown);
    EXPECT_FALSE(Visible(row, display.Series(2, 1)));
    EXPECT_TRUE(list->Group()->GetCheck()->IsChecked());
    Click(*list, list->FindRow(2, 1), 0);
    EXPECT_TRUE(items.wave[5].shown);
    EXPECT_TRUE(Visible(row, display.Series(2, 1)));
    EXPECT_EQ(display.LastTotal(), 8 * 2); // drawn already

    std::vector<COLORREF> asked;
    std::optional<COLORREF> answer = RGB(18, 52, 86);
    list->SetColorChooser([&](COLORREF current, QWidget*) {
        asked.push_back(current);
        return answer;
    });
    Click(*list, list->FindRow(1, 0), 2); // U2's swatch
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], RGB(0, 0, 255));
    EXPECT_EQ(items.wave[2].colour, RGB(18, 52, 86));
    EXPECT_EQ(list->FindRow(1, 0)->GetColor(), RGB(18, 52, 86));
    EXPECT_EQ(row->GetChannelColor(display.Series(1, 0)), RGB(18, 52, 86));
    answer.reset();
    Click(*list, list->FindRow(7, 0), 2); // 速度's swatch, cancelled
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(items.wave[14].colour, RGB(255, 0, 128));
    EXPECT_EQ(row->GetChannelColor(display.Series(7, 0)), RGB(255, 0, 128));
}

// The IEC list of six elements: P, Q, S and Phi of each, element 1's ticked; P6 in colour 20 mod 16,
// RGB(255, 128, 0); ticking the group row draws the other twenty items in one run.
TEST(ReportWaveform, TheIecListOffersFourItemsAnElementAndTicksThemAll)
{
    Recording rec("--frames 2 --mode 131 --elements 6", 6);
    WaveItemTables items;
    CIECPowerWaveDisplay display(items);
    ASSERT_TRUE(display.Create(rec.pane));
    display.SetInfo(rec.Info());
    auto* list = new CIECPowerWaveCfgList(items, &rec.window);
    list->InitItemListColumns();
    list->SetDisplay(&display);
    list->LoadItems(rec.Info());
    rec.AddList(list);
    ASSERT_EQ(list->ItemRows().size(), 24u);
    EXPECT_EQ(Captions(*list).mid(20), QStringList({"P6", "Q6", "S6", "Phi6"}));
    EXPECT_EQ(Ticked(*list), QStringList({"P1", "Q1", "S1", "Phi1"}));
    EXPECT_EQ(list->FindRow(5, 0)->GetColor(), RGB(255, 128, 0));
    display.ResetAxes(0, 2);
    display.ShowFrames({0, 1}, rec.reader.get());
    EXPECT_EQ(display.LastTotal(), 4 * 2);

    Click(*list, list->Group(), 0); // clears all
    Click(*list, list->Group(), 0); // ticks all
    EXPECT_EQ(Ticked(*list).size(), 24);
    EXPECT_EQ(display.LastTotal(), 20 * 2);
    EXPECT_EQ(display.Row()->GetSampleCount(display.Series(5, 3)), 2 * 51);
}

// The recorded frame's samples as the waveform pane visits them: two samples to an x, the first one step
// after the frame's start, the last pair of the frame ending the line unless the next frame follows.
TEST(ReportWaveform, PairsOfSamplesByCount)
{
    struct Case {
        int samples;
        bool gapAfter;
        std::vector<bool> joins; // per drawn point
    } const cases[] = {
        {1, true, {}},
        {3, true, {true, true}},
        {4, true, {true, true, false, false}},
        {6, true, {true, true, true, true, false, false}},
        {6, false, {true, true, true, true, true, true}},
        {7, true, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        tracepane::SamplePairs pairs;
        for (int k = 0; k < c.samples; ++k) {
            pairs.push_back(static_cast<float>(k));      // U
            pairs.push_back(static_cast<float>(-k) / 2); // I
        }
        tracepane::QWSampleData data(1, {pairs});
        // Frame 3 of a 0.5 s interval: 1.5 .. 2.0 s.
        tracepane::SetSampleTimeSpan(data, 2000, 1500, c.gapAfter);
        std::vector<std::tuple<double, double, bool>> points;
        data.VisitPoints(
            0, 0, [&](double y, double x, bool join) { points.emplace_back(y, x, join); }, 0.0);
        ASSERT_EQ(points.size(), c.joins.size()) << c.samples;
        const double step = 0.5 / c.samples * 2;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(std::get<0>(points[i]), static_cast<double>(i)) << c.samples;
            EXPECT_DOUBLE_EQ(std::get<1>(points[i]), 1.5 + step * static_cast<double>(i / 2 + 1))
                << c.samples;
            EXPECT_EQ(std::get<2>(points[i]), c.joins[i]) << c.samples << " " << i;
        }
    }
}
