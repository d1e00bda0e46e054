#include "views/PMTabulon/TrendModel.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/winmsg/WinMsg.h"
#include "views/PMTabulon/TrendCfgList.h"
#include "views/PMTabulon/core/PmCsvParser.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/TrendDisplay.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <thread>

namespace pmtabulon {

namespace winmsg = compat::winmsg;

namespace {

constexpr int kTrends = trend::kTrendCount;
constexpr int kScreens = trend::kMaxScreens;
// Frames per batch of points handed to the user-interface thread.
constexpr uint32_t kBatchFrames = 200;

std::wstring Wide(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())).toStdWString();
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Copy(const std::string& utf8, wchar_t (&to)[100])
{
    std::wcsncpy(to, Wide(utf8).c_str(), 99);
    to[99] = 0;
}

} // namespace

void CLabelEventListener::FormatText(int kind, int, int channel, chart::LabelValues values,
                                     chart::LabelText* text, int)
{
    if (!m_model || !text)
        return;
    if (kind == chart::LABEL_DOT) {
        std::string unit;
        m_model->FindUnit(m_screen, values.dot.channel, unit);
        Copy("y = " + Format("%.4f", values.dot.y) + unit, text->lines[0]);
        Copy("x = " + Format("%.2f", values.dot.x) + "s", text->lines[1]);
        text->lineCount = 2;
        m_model->UpdateAxisLabel(m_screen, values.dot.channel);
    } else if (kind == chart::LABEL_CHANNEL) {
        text->lineCount = 0;
        chart::IWaveRow* row = m_model->Row(m_screen);
        double sx = 0, sy = 0;
        if (!row || !row->GetNearestSample(channel, values.channelX, &sx, &sy) || std::isnan(sy))
            return;
        // The unit of the trend that owns this series on this screen.
        std::string unit;
        m_model->FindUnit(m_screen, channel, unit);
        Copy("y = " + Format("%.4f", sy) + unit, text->lines[0]);
        Copy("x = " + Format("%.2f", values.channelX) + "s", text->lines[1]);
        text->lineCount = 2;
        std::string sequence, time;
        if (m_model->GetFrameText(sx, sequence, time)) {
            Copy("帧序列:" + sequence, text->lines[2]);
            Copy("帧时间:" + time, text->lines[3]);
            text->lineCount = 4;
        }
    }
}

TrendModel::TrendModel(std::string settingsPath)
    : m_path(std::move(settingsPath)), m_s(LoadPmTrendSettings(m_path))
{
    for (int n = 0; n < kScreens; ++n)
        m_listeners[n].Bind(this, n);
    // A series lives only while the charts draw; a trend placed in an earlier session is placed anew.
    for (auto& a : m_s.traces)
        a.traceId = -1;
}

TrendModel::~TrendModel()
{
    for (int n = kScreens - 1; n >= 0; --n)
        DropScreen(n);
    Save();
}

void TrendModel::Save() const
{
    // A file that cannot be written keeps the earlier one whole.
    SavePmTrendSettings(m_path, m_s);
}

chart::IWaveRow* TrendModel::RowOf(int t) const
{
    const int s = m_s.traces[t].screen;
    return s >= 0 && s < kScreens ? m_rows[s] : nullptr;
}

void TrendModel::Attach(CPMCsvFileParaser* source)
{
    m_source = source;
    for (int n = 0; n < m_s.screenCount; ++n)
        CreateScreen(n);
    for (int t = 0; t < kTrends; ++t)
        if (m_s.trends[t].enabled)
            CreateSeries(t);
    RedrawAll();
}

void TrendModel::ResetForRecording()
{
    // Every trend starts over on its first element.
    for (auto& e : m_s.trends)
        e.element = 0;
    RebuildSeries(false);
    for (int n = 0; n < kScreens; ++n)
        UpdateAxisLabel(n, -1);
    RedrawAll();
}

void TrendModel::CreateScreen(int n)
{
    if (n < 0 || n >= kScreens || m_charts[n] || !m_panes)
        return;
    QWidget* pane = m_panes(n);
    chart::IChartform* c = pane ? CreateChartform() : nullptr;
    if (!c)
        return;
    QWidget* window = c->Create(pane, 0, L"", 1);
    m_charts[n] = c;
    c->SetXLabelFormat(1);
    c->SetBackColor(m_colours.background);
    c->SetAxisColor(m_colours.rulerTicks);
    c->SetReserveColor(m_colours.rulerArea);
    c->SetGridColor(m_colours.grid);
    c->SetAxisFlags(0, 2);
    c->SetAxisFlags(m_s.scaleValues, 1);
    const double span = tabulon::TrendTimeSpan(m_s.timeBase);
    if (span > 0)
        c->SetXRange(0, span);
    // No x step: every point carries its frame's time, so that a frame without a value leaves its place
    // empty instead of pulling the later frames one step earlier.
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(L"", window, 0, L"", 0.0, 0));
    if (row) {
        row->SetGridColor(m_colours.grid);
        row->SetAxisColor(m_colours.rulerTicks);
        row->ShowLegend(m_s.showLabels);
        row->SetDrawStyle(m_s.pointMode == 0 ? 1 : 0);
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(m_s.followTime ? chart::LABEL_CHANNEL : chart::LABEL_DOT);
            labels->SetEventListener(&m_listeners[n]);
        }
        c->AddRow(row);
    }
    m_rows[n] = row;
    ApplyScaleMode(n);
    if (window)
        window->show();
}

void TrendModel::DropScreen(int n)
{
    if (m_charts[n] && m_rows[n]) {
        if (chart::ILabelManager* labels = m_rows[n]->GetLabelManager())
            labels->ClearEventListener();
        m_charts[n]->RemoveRow(m_rows[n]);
        DeleteChartRow(m_rows[n]);
    }
    if (m_charts[n])
        DeleteChartform(m_charts[n]);
    m_charts[n] = nullptr;
    m_rows[n] = nullptr;
    m_selected[n] = 0;
}

void TrendModel::ApplyScaleMode(int n)
{
    static constexpr int modes[3] = {0, 2, 1};
    if (m_charts[n] && m_s.graticule >= 0 && m_s.graticule <= 2)
        m_charts[n]->SetMode(modes[m_s.graticule]);
}

void TrendModel::RedrawAll()
{
    for (chart::IChartform* c : m_charts)
        if (c)
            c->Redraw();
}

void TrendModel::CreateSeries(int t)
{
    trend::TraceAssignment& a = m_s.traces[t];
    if (a.traceId >= 0)
        return;
    // A trend still on the chain from an earlier session leaves it first, so that it stays one chain.
    if (a.serial >= 0) {
        const int screen = a.screen;
        RemoveSeries(t);
        a.screen = screen;
    }
    if (a.screen < 0 || a.screen >= m_s.screenCount)
        a.screen = t % m_s.screenCount;
    chart::IWaveRow* row = m_rows[a.screen];
    if (!row)
        return;
    const int id = row->AddChannel(L"", m_s.trends[t].colour, 0.0, -1.0);
    if (id < 0)
        return;
    const trend::TraceAssignment& head = m_s.traces[m_s.lastTraced];
    a.serial = head.serial + 1;
    a.previous = a.serial > 0 ? m_s.lastTraced : -1;
    a.traceId = id;
    m_s.lastTraced = t;
    UpdateCaption(t);
}

void TrendModel::RemoveSeries(int t)
{
    trend::TraceAssignment& a = m_s.traces[t];
    // Only this trend's series and points go: the other trends of its screen keep theirs.
    if (chart::IWaveRow* row = RowOf(t); row && a.traceId >= 0)
        row->RemoveChannel(a.traceId);
    a.traceId = -1;
    if (a.serial >= 0) {
        if (m_s.lastTraced == t) {
            m_s.lastTraced = a.previous < 0 ? 0 : a.previous;
        } else {
            // Every trend created after t moves down one position; the one right after t takes t's link.
            int k = m_s.lastTraced;
            for (int guard = 0; guard < kTrends && k >= 0 && k != t; ++guard) {
                trend::TraceAssignment& v = m_s.traces[k];
                if (v.previous == t) {
                    v.serial = a.serial;
                    v.previous = a.previous;
                    break;
                }
                v.serial -= 1;
                k = v.previous;
            }
        }
    }
    a.serial = -1;
    a.previous = -1;
    m_s.trends[t].largest = trend::kNoLargest;
    m_s.trends[t].smallest = trend::kNoSmallest;
}

void TrendModel::RemoveAllSeries()
{
    for (int t = kTrends - 1; t >= 0; --t)
        RemoveSeries(t);
    for (chart::IWaveRow* row : m_rows)
        if (row)
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->RemoveAllLabels();
}

void TrendModel::RebuildSeries(bool reassign)
{
    std::array<bool, kTrends> shown{};
    for (int t = 0; t < kTrends; ++t)
        shown[t] = m_s.trends[t].enabled != 0;
    RemoveAllSeries();
    if (reassign)
        for (auto& a : m_s.traces)
            a.screen = -1;
    for (int t = 0; t < kTrends; ++t)
        if (shown[t])
            CreateSeries(t);
}

void TrendModel::ShowAllSeries()
{
    for (int t = 0; t < kTrends; ++t) {
        if (m_s.traces[t].traceId < 0)
            CreateSeries(t);
        else if (chart::IWaveRow* row = RowOf(t))
            row->SetChannelVisible(m_s.traces[t].traceId, 1);
    }
}

void TrendModel::HideSeries(int t)
{
    chart::IWaveRow* row = RowOf(t);
    if (!row || m_s.traces[t].traceId < 0)
        return;
    row->SetChannelVisible(m_s.traces[t].traceId, 0);
    if (chart::ILabelManager* labels = row->GetLabelManager())
        labels->RemoveAllLabels();
}

void TrendModel::FitSeriesRange(int t)
{
    chart::IWaveRow* row = RowOf(t);
    if (!m_s.autoScale || !row || m_s.traces[t].traceId < 0)
        return;
    const double lo = m_s.trends[t].smallest, hi = m_s.trends[t].largest;
    if (lo == hi)
        row->SetChannelRange(m_s.traces[t].traceId, lo - 1, hi + 1);
    else
        row->SetChannelRange(m_s.traces[t].traceId, lo - 0.01 * (hi - lo), hi + 0.01 * (hi - lo));
}

std::string TrendModel::NameText(int t) const
{
    const trend::TrendEntry& e = m_s.trends[t];
    std::string text = PmTrendItems()[static_cast<size_t>(e.item)].key + ElementCaption(e.element);
    if (IsHarmonicTrendItem(e.item))
        text += "(" + std::to_string(e.order + 1) + ")";
    return text;
}

void TrendModel::UpdateCaption(int t)
{
    chart::IWaveRow* row = RowOf(t);
    if (!row || m_s.traces[t].traceId < 0)
        return;
    const trend::TrendEntry& e = m_s.trends[t];
    const std::string unit = PmTrendItems()[static_cast<size_t>(e.item)].unit;
    std::string text = "T" + std::to_string(t + 1) + " " + NameText(t);
    if (m_s.autoScale && e.smallest == trend::kNoSmallest) {
        text += " min:--- max:---";
    } else {
        const double lo = m_s.autoScale ? e.smallest : e.lower;
        const double hi = m_s.autoScale ? e.largest : e.upper;
        text += " min:" + Format("%.4f", lo) + unit + " max:" + Format("%.4f", hi) + unit;
    }
    row->SetChannelName(m_s.traces[t].traceId, Wide(text).c_str());
    row->ShowLegend(m_s.showLabels);
}

void TrendModel::UpdateAxisLabel(int s, int series)
{
    if (s < 0 || s >= kScreens || !m_charts[s] || !m_rows[s])
        return;
    chart::IWaveRow* row = m_rows[s];
    m_charts[s]->SetAxisFlags(1, 2);
    for (int t = 0; t < kTrends; ++t) {
        if (m_s.traces[t].screen != s || m_s.traces[t].traceId != series || series < 0)
            continue;
        m_selected[s] = series;
        row->SetUnit(Wide(PmTrendItems()[static_cast<size_t>(m_s.trends[t].item)].unit).c_str());
        row->SetTitle(Wide("T" + std::to_string(t + 1) + "  " + NameText(t)).c_str());
        row->SetAxisColor(m_s.trends[t].colour);
        row->SetChannelSelected(series, 1);
        return;
    }
    row->SetTitle(L"");
    row->SetUnit(L"");
    if (row->HasChannel(m_selected[s]))
        row->SetChannelSelected(m_selected[s], 0);
    m_selected[s] = 0;
    row->SetAxisColor(0xFFFFFF);
}

bool TrendModel::FindUnit(int screen, int series, std::string& unit) const
{
    for (int t = 0; t < kTrends; ++t)
        if (m_s.traces[t].screen == screen && m_s.traces[t].traceId == series && series >= 0) {
            unit = PmTrendItems()[static_cast<size_t>(m_s.trends[t].item)].unit;
            return true;
        }
    return false;
}

bool TrendModel::GetFrameText(double x, std::string& sequence, std::string& time) const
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
    sequence = std::to_string(k + 1);
    time = text;
    return true;
}

std::wstring TrendModel::Caption(int t) const
{
    chart::IWaveRow* row = RowOf(t);
    if (!row || m_s.traces[t].traceId < 0)
        return {};
    wchar_t name[260] = {};
    row->GetChannelName(m_s.traces[t].traceId, name, 260);
    return name;
}

std::wstring TrendModel::Title(int s) const
{
    if (s < 0 || s >= kScreens || !m_rows[s])
        return {};
    const wchar_t* title = m_rows[s]->GetTitle();
    return title ? title : L"";
}

double TrendModel::GetProperty(int t, int id) const
{
    const bool perTrend = (id >= kPmShown && id <= kPmColour) || id == kPmScreen;
    if (perTrend && (t < 0 || t >= kTrends))
        return 0;
    switch (id) {
    case kPmShown:
        return m_s.trends[t].enabled;
    case kPmElement:
        return m_source ? ElementPositionOf(m_source->ModelType(), m_s.trends[t].element) : 0;
    case kPmItem:
        return m_s.trends[t].item;
    case kPmOrder:
        return m_s.trends[t].order;
    case kPmUpper:
        return m_s.trends[t].upper;
    case kPmLower:
        return m_s.trends[t].lower;
    case kPmColour:
        return m_s.trends[t].colour;
    case kPmScreenLayout:
        return m_s.screenIndex;
    case kPmTimePerDiv:
        return m_s.timeBase;
    case kPmFillMode:
        return m_s.pointMode;
    case kPmScaleMode:
        return m_s.graticule;
    case kPmShowLabels:
        return m_s.showLabels;
    case kPmScaleValues:
        return m_s.scaleValues;
    case kPmAutoScale:
        return m_s.autoScale;
    case kPmShowAll:
        return m_s.allOn;
    case kPmHideAll:
        return m_s.allOff;
    case kPmScreen:
        return m_s.traces[t].screen;
    case kPmMarkerType:
        return m_s.followTime;
    default:
        return 0;
    }
}

void TrendModel::SetProperty(int id, int t, double value)
{
    const int v = static_cast<int>(value);
    const bool perTrend = (id >= kPmShown && id <= kPmColour) || id == kPmScreen;
    if (perTrend && (t < 0 || t >= kTrends))
        return;
    trend::TrendEntry* e = perTrend ? &m_s.trends[t] : nullptr;
    switch (id) {
    case kPmShown:
        if ((v ? 1 : 0) == e->enabled)
            return;
        e->enabled = v ? 1 : 0;
        if (e->enabled) {
            if (m_s.traces[t].traceId >= 0 && RowOf(t)) {
                RowOf(t)->SetChannelVisible(m_s.traces[t].traceId, 1);
            } else {
                CreateSeries(t);
            }
        } else {
            HideSeries(t);
        }
        RedrawAll();
        return;
    case kPmElement: {
        if (!m_source || v < 0 || v >= 4)
            return;
        const int stored = StoredElementOf(m_source->ModelType(), v);
        if (stored == e->element)
            return;
        e->element = stored;
        m_rangesStale = true;
        UpdateCaption(t);
        break;
    }
    case kPmItem:
        if (v == e->item || v < 0 || v >= kPmTrendItems)
            return;
        e->item = v;
        m_rangesStale = true;
        UpdateCaption(t);
        break;
    case kPmOrder:
        if (v == e->order || v < 0 || v >= kPmTrendOrders)
            return;
        e->order = v;
        m_rangesStale = true;
        break;
    case kPmUpper:
    case kPmLower: {
        double& bound = id == kPmUpper ? e->upper : e->lower;
        if (value == bound || m_s.autoScale || !std::isfinite(value))
            return;
        bound = value;
        if (chart::IWaveRow* row = RowOf(t); row && m_s.traces[t].traceId >= 0)
            row->SetChannelRange(m_s.traces[t].traceId, e->lower, e->upper);
        return;
    }
    case kPmColour: {
        const auto colour = static_cast<uint32_t>(value);
        // Black cannot be told from the background: it is not taken.
        if (colour == e->colour || colour == 0 || value < 0 || value > 0xFFFFFF)
            return;
        e->colour = colour;
        if (chart::IWaveRow* row = RowOf(t); row && m_s.traces[t].traceId >= 0) {
            row->SetChannelColor(m_s.traces[t].traceId, colour);
            if (m_selected[m_s.traces[t].screen] == m_s.traces[t].traceId)
                row->SetAxisColor(colour);
        }
        RedrawAll();
        return;
    }
    case kPmScreenLayout: {
        if (v == m_s.screenCount - 1 || v < 0 || v >= kScreens)
            return;
        std::array<bool, kTrends> shown{};
        for (int k = 0; k < kTrends; ++k)
            shown[k] = m_s.trends[k].enabled != 0;
        RemoveAllSeries();
        for (int n = m_s.screenCount - 1; n > v; --n)
            DropScreen(n);
        const int old = m_s.screenCount;
        m_s.screenCount = v + 1;
        m_s.screenIndex = v;
        for (int n = old; n < m_s.screenCount; ++n)
            CreateScreen(n);
        // Every trend goes to its index mod the screen count.
        for (auto& a : m_s.traces)
            a.screen = -1;
        for (int k = 0; k < kTrends; ++k)
            if (shown[k])
                CreateSeries(k);
        RedrawAll();
        return;
    }
    case kPmTimePerDiv: {
        const double span = tabulon::TrendTimeSpan(v);
        if (span <= 0)
            return;
        for (chart::IChartform* c : m_charts)
            if (c)
                c->SetXRange(0, span);
        m_s.timeBase = v;
        return;
    }
    case kPmFillMode:
        if (v != 0 && v != 1)
            return;
        for (chart::IWaveRow* row : m_rows)
            if (row)
                row->SetDrawStyle(v == 0 ? 1 : 0);
        m_s.pointMode = v;
        RedrawAll();
        return;
    case kPmScaleMode:
        if (v < 0 || v > 2)
            return;
        m_s.graticule = v;
        for (int n = 0; n < kScreens; ++n)
            ApplyScaleMode(n);
        RedrawAll();
        return;
    case kPmShowLabels:
        m_s.showLabels = v ? 1 : 0;
        for (chart::IWaveRow* row : m_rows)
            if (row)
                row->ShowLegend(m_s.showLabels);
        RedrawAll();
        return;
    case kPmScaleValues:
        m_s.scaleValues = v ? 1 : 0;
        for (chart::IChartform* c : m_charts)
            if (c)
                c->SetAxisFlags(m_s.scaleValues, 1);
        RedrawAll();
        return;
    case kPmAutoScale:
        m_s.autoScale = v ? 1 : 0;
        for (int k = 0; k < kTrends; ++k) {
            chart::IWaveRow* row = RowOf(k);
            if (m_s.traces[k].traceId < 0 || !row)
                continue;
            if (m_s.autoScale)
                FitSeriesRange(k);
            else
                row->SetChannelRange(m_s.traces[k].traceId, m_s.trends[k].lower, m_s.trends[k].upper);
            UpdateCaption(k);
        }
        RedrawAll();
        return;
    case kPmShowAll:
        if (v) {
            ShowAllSeries();
            for (auto& entry : m_s.trends)
                entry.enabled = 1;
            m_s.allOff = 0;
        }
        m_s.allOn = v;
        RedrawAll();
        return;
    case kPmHideAll:
        if (v) {
            for (int k = 0; k < kTrends; ++k) {
                m_s.trends[k].enabled = 0;
                HideSeries(k);
            }
            m_s.allOn = 0;
        }
        m_s.allOff = v;
        RedrawAll();
        return;
    case kPmScreen:
        if (v == m_s.traces[t].screen || v < 0 || v >= m_s.screenCount)
            return;
        RemoveSeries(t);
        m_s.traces[t].screen = v;
        if (e->enabled)
            CreateSeries(t);
        RedrawAll();
        return;
    case kPmMarkerType:
        if ((v ? 1 : 0) == m_s.followTime)
            return;
        m_s.followTime = v ? 1 : 0;
        for (chart::IWaveRow* row : m_rows)
            if (row)
                if (chart::ILabelManager* labels = row->GetLabelManager())
                    labels->SetAddMode(m_s.followTime ? chart::LABEL_CHANNEL : chart::LABEL_DOT);
        return;
    default:
        return;
    }
    if (m_rangesStale) {
        m_rangesStale = false;
        e->largest = trend::kNoLargest;
        e->smallest = trend::kNoSmallest;
        RedrawAll();
    }
}

void TrendModel::OnCommand(int id, int choice)
{
    static constexpr int properties[8] = {kPmScreenLayout, kPmTimePerDiv,  kPmFillMode,  kPmScaleMode,
                                          kPmShowLabels,   kPmScaleValues, kPmAutoScale, kPmMarkerType};
    if (id == 609) {
        RebuildSeries(false);
        for (chart::IChartform* c : m_charts) {
            if (!c)
                continue;
            double lo = 0, hi = 0;
            c->GetXRange(&lo, &hi);
            c->SetXRange(0, hi - lo);
        }
        RedrawAll();
        return;
    }
    if (id < 601 || id > 608)
        return;
    SetProperty(properties[id - 601], 0, choice);
    if (id == 601 && m_list)
        m_list->UpdateScreenOptions(m_s.screenCount);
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
    for (int n = 0; n < kScreens; ++n) {
        chart::IChartform* c = m_charts[n];
        if (!c)
            continue;
        c->SetBackColor(m_colours.background);
        c->SetGridColor(m_colours.grid);
        c->SetReserveColor(m_colours.rulerArea);
        c->SetAxisColor(m_colours.rulerTicks);
        if (m_rows[n])
            m_rows[n]->SetGridColor(m_colours.grid);
    }
    RedrawAll();
}

void TrendModel::AddPoints(const std::vector<PmTrendPoint>& points)
{
    for (const PmTrendPoint& p : points) {
        if (p.trend < 0 || p.trend >= kTrends)
            continue;
        const int id = m_s.traces[p.trend].traceId;
        chart::IWaveRow* row = RowOf(p.trend);
        if (id < 0 || !row)
            continue;
        if (std::isnan(p.y)) {
            // A frame without a value breaks the line: the last point is repeated as the end of its run.
            const int n = row->GetSampleCount(id);
            double x = 0, y = 0;
            if (n > 0 && row->GetSample(id, static_cast<unsigned>(n - 1), &x, &y))
                row->AddSample(id, y, x, false, false);
            continue;
        }
        trend::TrendEntry& e = m_s.trends[p.trend];
        e.largest = std::max(e.largest, p.y);
        e.smallest = std::min(e.smallest, p.y);
        row->AddSample(id, p.y, p.x, true, false);
    }
    RedrawAll();
}

bool TrendModel::Start(QWidget* parent)
{
    if (!m_source)
        return false;
    RemoveAllSeries();
    const uint32_t frames = m_source->GetFrameCount();
    if (frames == 0) {
        winmsg::MessageBox(nullptr, L"数据文件中无数据可显示!", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    int shown = 0;
    for (int t = 0; t < kTrends; ++t)
        if (m_s.trends[t].enabled) {
            CreateSeries(t);
            shown += m_s.traces[t].traceId >= 0 ? 1 : 0;
        }
    if (shown == 0) {
        winmsg::MessageBox(nullptr, L"请选择显示至少一项数据趋势!", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    const double step = m_source->FrameInterval() / 1000.0;
    for (chart::IChartform* c : m_charts)
        if (c)
            c->SetXRange(0, m_source->FrameInterval() * (frames + 5.0) / 1000.0);

    struct Run {
        int trend, position, item, order;
    };
    std::vector<Run> runs;
    for (int t = 0; t < kTrends; ++t)
        if (m_s.traces[t].traceId >= 0)
            runs.push_back({t, ElementPositionOf(m_source->ModelType(), m_s.trends[t].element),
                            m_s.trends[t].item, m_s.trends[t].order});

    CPMCsvFileParaser* source = m_source;
    // The worker reads the recording and builds points; it touches no widget and no row. Its batches are
    // queued behind the steps already posted and before the end: the dialog closes only after every batch
    // reached the rows.
    const int result = tabulon::RunBehindAnalysis(
        parent, static_cast<int>(frames), true,
        [&, source, frames, step](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
            auto hand = [this, &reports](std::vector<PmTrendPoint>& batch) {
                reports.Post([this, b = std::move(batch)]() { AddPoints(b); });
                batch.clear();
            };
            source->Rewind();
            std::vector<PmTrendPoint> batch;
            bool finished = true;
            for (uint32_t k = 0; k < frames; ++k) {
                if (cancel) {
                    finished = false;
                    break;
                }
                const Utility::SmartPtr<qw40::MeasureData> frame = source->GetNextFrame();
                if (frame) {
                    for (const Run& r : runs) {
                        double value = 0;
                        const bool valid = PmTrendValue(*frame, r.position, r.item, r.order, value);
                        batch.push_back({r.trend, valid ? value : std::nan(""), k * step});
                    }
                }
                if ((k + 1) % kBatchFrames == 0)
                    hand(batch);
                reports.Step();
                if (m_frameObserver)
                    m_frameObserver(k + 1);
            }
            hand(batch);
            return finished;
        });
    for (int t = 0; t < kTrends; ++t) {
        if (m_s.traces[t].traceId < 0)
            continue;
        UpdateCaption(t);
        FitSeriesRange(t);
    }
    for (int n = 0; n < kScreens; ++n)
        UpdateAxisLabel(n, 0);
    RedrawAll();
    return result == QDialog::Accepted;
}

} // namespace pmtabulon
