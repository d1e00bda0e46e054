#include "views/PMTabulon/TrendModel.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "views/PMTabulon/TrendCfgList.h"
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/kit/report/TrendRibbon.h"

#include <QString>

#include <cmath>
#include <cstdio>

namespace pmtabulon {

namespace {

constexpr int kTrends = trend::kTrendCount;

std::wstring Wide(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())).toStdWString();
}

// The one table of what the settings file's record and the model's settings name alike: the file's
// trends are the model's normal entries (the model has no IEC harmonic kind), its assignments the slots.
// copy(model field, file field) runs once per pair, either way.
template <class Model, class File, class Copy> void EachSettingsField(Model& m, File& f, Copy copy)
{
    copy(m.selectAll, f.allOn);
    copy(m.selectNone, f.allOff);
    for (int t = 0; t < kTrends; ++t) {
        auto& e = m.normal[t];
        auto& fe = f.trends[t];
        copy(e.shown, fe.enabled);
        copy(e.element, fe.element);
        copy(e.item, fe.item);
        copy(e.order, fe.order);
        copy(e.largest, fe.largest);
        copy(e.smallest, fe.smallest);
        copy(e.colour, fe.colour);
        copy(e.lower, fe.lower);
        copy(e.upper, fe.upper);
        auto& slot = m.trendSlots[t];
        auto& a = f.traces[t];
        copy(slot.rank, a.serial);
        copy(slot.screen, a.screen);
        copy(slot.series, a.traceId);
        copy(slot.previous, a.previous);
    }
    copy(m.autoScale, f.autoScale);
    copy(m.screenChoice, f.screenIndex);
    copy(m.timeBase, f.timeBase);
    copy(m.fill, f.pointMode);
    copy(m.grid, f.graticule);
    copy(m.labels, f.showLabels);
    copy(m.scaleValues, f.scaleValues);
    copy(m.autoWaveform, f.followTime);
    copy(m.newest, f.lastTraced);
    copy(m.screenCount, f.screenCount);
}

tabulon::OfflineTrendSettings ModelSettingsOf(const trend::TrendSettings& file)
{
    tabulon::OfflineTrendSettings s;
    EachSettingsField(s, file, [](auto& model, const auto& stored) { model = stored; });
    // A series lives only while the charts draw; a trend placed in an earlier session is placed anew.
    for (auto& slot : s.trendSlots)
        slot.series = -1;
    return s;
}

trend::TrendSettings FileSettingsOf(const tabulon::OfflineTrendSettings& s)
{
    trend::TrendSettings file;
    EachSettingsField(s, file, [](const auto& model, auto& stored) { stored = model; });
    return file;
}

tabulon::TrendModelOptions PmTrendOptions()
{
    tabulon::TrendModelOptions o;
    o.labelModeProperty = true;
    o.axisInTrendColour = true;
    o.redrawEveryChange = true;
    o.reapplyUnchanged = true;
    o.layoutRestartsX = false;
    o.orderRefreshesCaption = false;
    o.clearLabelsWithSeries = true;
    return o;
}

// Walks every frame of the recording from the first: each trend one point per frame read, NaN where the
// frame holds no value for it (a gap), at the frame's place in time; a frame that cannot be read gives no
// points but keeps its place.
bool RunPmTrend(CPMCsvFileParaser& source, const std::vector<tabulon::TrendRunEntry>& entries,
                const std::atomic<bool>& cancel, tabulon::TrendRunSink& sink)
{
    source.Rewind();
    const uint32_t frames = source.GetFrameCount();
    const double step = source.FrameInterval() / 1000.0;
    sink.Started(frames);
    // The items' units are fixed: the points carry none.
    const std::array<std::wstring, tabulon::kTrendCount> units{};
    tabulon::TrendBatches batches(sink, units);
    bool finished = true;
    for (uint32_t k = 0; k < frames; ++k) {
        if (cancel) {
            finished = false;
            break;
        }
        if (const Utility::SmartPtr<qw40::MeasureData> frame = source.GetNextFrame()) {
            for (const tabulon::TrendRunEntry& e : entries) {
                double value = 0;
                const bool valid = PmTrendValue(*frame, e.element, e.item, e.order, value);
                batches.Add({e.trend, valid ? value : std::nan(""), k * step});
            }
        }
        batches.FrameDone(k);
    }
    batches.HandRest();
    return batches.End(finished);
}

} // namespace

// The base keeps no file of its own: this model reads and writes the power meter's.
TrendModel::TrendModel(std::string settingsPath)
    : CPMDriftline(std::string(), ModelSettingsOf(LoadPmTrendSettings(settingsPath)), PmTrendOptions()),
      m_path(std::move(settingsPath))
{
}

TrendModel::~TrendModel()
{
    for (int n = trend::kMaxScreens - 1; n >= 0; --n)
        RemoveTrendScreen(n);
    Save();
}

void TrendModel::Save() const
{
    // A file that cannot be written keeps the earlier one whole.
    SavePmTrendSettings(m_path, Settings());
}

trend::TrendSettings TrendModel::Settings() const
{
    return FileSettingsOf(CPMDriftline::Settings());
}

void TrendModel::Attach(CPMCsvFileParaser* source)
{
    m_source = source;
    CreateDriftlinePanes();
    for (int t = 0; t < kTrends; ++t)
        if (Entry(t).shown)
            AddTrendSeries(t, Entry(t).colour);
    RedrawAll();
}

void TrendModel::ResetForRecording()
{
    // Every trend starts over on its first element.
    for (auto& e : MutableSettings().normal)
        e.element = 0;
    RebuildTrendSeries(false);
    for (int n = 0; n < trend::kMaxScreens; ++n)
        SelectTrendSeries(n, -1);
    RedrawAll();
}

bool TrendModel::Start(QWidget* parent)
{
    if (!m_source)
        return false;
    RemoveAllTrendSeries();
    return CPMDriftline::Start(parent);
}

bool TrendModel::PlanTrendRun(tabulon::TrendRunPlan& plan) const
{
    if (!m_source)
        return false;
    plan.frames = m_source->GetFrameCount();
    plan.secondsPerFrame = m_source->FrameInterval() / 1000.0;
    // The closing report waits until the dialog has taken it.
    plan.sendLast = true;
    plan.run = [source = m_source](const std::vector<tabulon::TrendRunEntry>& entries,
                                   const std::atomic<bool>& cancel, tabulon::TrendRunSink& sink) {
        // The frame's per-element rows are in the order of the element choices.
        std::vector<tabulon::TrendRunEntry> placed = entries;
        for (tabulon::TrendRunEntry& e : placed)
            e.element = ElementPositionOf(source->ModelType(), e.element);
        return RunPmTrend(*source, placed, cancel, sink);
    };
    return true;
}

void TrendModel::OnCommand(int id, int choice)
{
    if (id == 609) {
        ClearTrends();
        return;
    }
    if (id < 601 || id > 608)
        return;
    SetTrendProperty(tabulon::TrendPropertyOf(id), 0, choice);
    if (id == 601 && m_list)
        m_list->FillScreenCombos(ScreenCount());
}

bool TrendModel::ConfigureColours(QWidget* parent)
{
    CWndColorDlg dialog(parent, m_colours);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SetViewColours(dialog.Colours());
    return true;
}

void TrendModel::SetViewColours(const TrendViewColours& colours)
{
    m_colours = colours;
    for (int n = 0; n < trend::kMaxScreens; ++n) {
        chart::IChartform* c = Chart(n);
        if (!c)
            continue;
        c->SetBackColor(m_colours.background);
        c->SetGridColor(m_colours.grid);
        c->SetReserveColor(m_colours.rulerArea);
        c->SetAxisColor(m_colours.rulerTicks);
        if (Row(n))
            Row(n)->SetGridColor(m_colours.grid);
    }
    RedrawAll();
}

void TrendModel::StyleTrendScreen(chart::IChartform& chart, chart::IWaveRow* row)
{
    chart.SetBackColor(m_colours.background);
    chart.SetAxisColor(m_colours.rulerTicks);
    chart.SetReserveColor(m_colours.rulerArea);
    chart.SetGridColor(m_colours.grid);
    // The y axis band shows once a trend is selected.
    chart.SetAxisFlags(0, 2);
    if (row) {
        row->SetGridColor(m_colours.grid);
        row->SetAxisColor(m_colours.rulerTicks);
    }
}

int TrendModel::TrendItemCount(int) const
{
    return kPmTrendItems;
}

int TrendModel::TrendMaxOrder(int) const
{
    return kPmTrendOrders - 1;
}

std::wstring TrendModel::ElementText(int index) const
{
    return Wide(ElementCaption(Entry(index).element));
}

std::wstring TrendModel::ItemText(int index) const
{
    return Wide(PmTrendItems()[static_cast<size_t>(Entry(index).item)].key);
}

std::wstring TrendModel::OrderText(int index) const
{
    const tabulon::OfflineTrendEntry& e = Entry(index);
    return IsHarmonicTrendItem(e.item) ? L"(" + std::to_wstring(e.order + 1) + L")" : L"";
}

std::wstring TrendModel::TrendUnit(int index) const
{
    return Wide(PmTrendItems()[static_cast<size_t>(Entry(index).item)].unit);
}

int TrendModel::ElementChoice(int element) const
{
    return m_source ? ElementPositionOf(m_source->ModelType(), element) : 0;
}

bool TrendModel::ElementOfChoice(int choice, int& element) const
{
    if (!m_source || choice < 0 || choice >= 4)
        return false;
    element = StoredElementOf(m_source->ModelType(), choice);
    return true;
}

bool TrendModel::TrendFrameLines(double x, std::array<std::wstring, 2>& lines) const
{
    if (!m_source)
        return false;
    const double step = m_source->FrameInterval() / 1000.0;
    if (std::fabs(step) < 1e-6 || x < 0)
        return false;
    // Half a step of slack: a sample's x is a multiple of the step, read back as a double.
    const auto k = static_cast<uint32_t>(x / step + 1e-6);
    if (k >= m_source->GetFrameCount())
        return false;
    if (!m_source->GetFrameAt(k))
        return false;
    const QwFrameTime& at = m_source->FrameTime();
    char text[96];
    std::snprintf(text, sizeof text, "%u-%u-%u  %.2u:%.2u:%.2u:%.3u", at.year, at.month, at.day, at.hour,
                  at.minute, at.second, at.milliseconds);
    lines = {L"帧序列:" + std::to_wstring(k + 1), L"帧时间:" + Wide(text)};
    return true;
}

} // namespace pmtabulon
