/*
 * Draws the channels of the layout into a chart with one row per screen, up to four. BuildRows
 * makes the rows, LoadData fills them with channels and samples, and Refresh runs LoadData and
 * then redraws. Update stores the latest data and refreshes, so a later change of layout can be
 * drawn again from the same data. While loading, m_keys records which channel each chart id stands
 * for, and LabelText reads it back when a label needs its text. Create must come first, since
 * building and refreshing do nothing without a chart.
 */
#include "views/Tracepane/WaveformDisplay.h"
#include "views/kit/wave/WaveLabels.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"

#include <QWidget>

#include <algorithm>
#include <cwchar>
#include <cfloat>
#include <string>

namespace tracepane {

namespace {

// The index is 0-based and the name 1-based: motor, index 1, kind 1 gives "Torque2".
std::wstring ChannelName(bool motor, int index, int kind)
{
    const wchar_t* names[2][2] = {{L"U", L"I"}, {L"Speed", L"Torque"}};
    return names[motor ? 1 : 0][kind] + std::to_wstring(index + 1);
}

} // namespace

CWaveformDisplay::CWaveformDisplay(const WaveformLayout& layout) : m_layout(layout) {}

CWaveformDisplay::~CWaveformDisplay()
{
    // The rows' labels stop asking this display before it goes.
    for (chart::IWaveRow* row : m_rows)
        if (row)
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->ClearEventListener();
    // The rows still on the chart are released with it, so they aren't deleted one by one here.
    if (m_chart)
        DeleteChartform(m_chart);
}

// Called with the screen number that BuildRows stored in the listener. Channel ids are looked up
// per screen, because each row hands out its own. For an id that isn't in the map, the second line
// is a bare "y = " without a value.
void CWaveformDisplay::LabelText(int screen, int kind, const chart::LabelValues& values,
                                 chart::LabelText* text) const
{
    const auto put = [text](int line, const std::wstring& value) {
        // wcsncpy writes no terminator when the text fills all 99 characters, so the next line
        // sets it.
        std::wcsncpy(text->lines[line], value.c_str(), 99);
        text->lines[line][99] = 0;
    };
    if (kind == chart::LABEL_DOT) {
        const auto& keys = m_keys[static_cast<std::size_t>(std::clamp(screen, 0, 3))];
        const auto found = keys.find(values.dot.channel);
        const auto [element, which] = found != keys.end() ? found->second : std::pair<int, int>{0, 0};
        const auto lines = WavePointText(element, which, values.dot.x, values.dot.y);
        put(0, lines[0]);
        put(1, found != keys.end() ? lines[1] : L"y = ");
        text->lineCount = 2;
    } else if (kind == chart::LABEL_RANGE) {
        const auto lines = WaveCursorText(values.range.first, values.range.second);
        for (int i = 0; i < 3; ++i)
            put(i, lines[static_cast<std::size_t>(i)]);
        text->lineCount = 3;
    }
}

// Works once: a second call finds the chart and returns false. The rows are built last because
// they need the chart's window.
bool CWaveformDisplay::Create(QWidget* parent)
{
    if (m_chart)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    QWidget* window = m_chart->Create(parent, 4042, L"", 1);
    if (window)
        window->setObjectName(QStringLiteral("WaveformChart"));
    m_chart->SetXLabelFormat(1);
    m_chart->SetBackColor(0);
    m_chart->SetAxisFlags(1, 2);
    m_chart->SetXRange(0, 0.1);
    BuildRows();
    return true;
}

QWidget* CWaveformDisplay::Window() const
{
    return m_chart ? m_chart->GetHwnd() : nullptr;
}

// Null for a screen out of range and also for a slot without a row, so callers must check it.
chart::IWaveRow* CWaveformDisplay::Row(int screen) const
{
    return screen >= 0 && screen < 4 ? m_rows[static_cast<std::size_t>(screen)] : nullptr;
}

// Dropping both data sets means that a refresh before the next Update lays out the channels
// without points. The fitted ranges are kept.
void CWaveformDisplay::PrepareRun()
{
    m_sample.reset();
    m_motor.reset();
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->ClearAllData();
    if (m_chart)
        m_chart->Redraw();
}

// Takes over the shared data and refits the amplitudes; the time axis is reset only with autoTime
// on. m_redraws counts these updates, not the other refreshes.
void CWaveformDisplay::Update(std::shared_ptr<const QWMotorData> motor,
                              std::shared_ptr<const QWSampleData> sample)
{
    m_motor = std::move(motor);
    m_sample = std::move(sample);
    Refresh(m_layout.autoTime, true);
    ++m_redraws;
}

// Replaces all rows and gives the new ones the current legend, draw style and grid settings. They
// hold no channels until the next LoadData.
void CWaveformDisplay::BuildRows()
{
    if (!m_chart)
        return;
    // Rows taken off the chart are no longer the chart's to release.
    m_chart->RemoveAllRows();
    // Taken by reference, so that setting row to null empties the slot itself and no deleted row
    // stays reachable.
    for (chart::IWaveRow*& row : m_rows)
        if (row) {
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->ClearEventListener();
            DeleteChartRow(row);
            row = nullptr;
        }
    for (int n = 0; n < m_screens; ++n) {
        auto* row = chart::ToWaveRow(CreateChartRow(L"波形视图", m_chart->GetHwnd(), 0, L"", 0.0, 1));
        // A row that can't be made leaves its slot null, and the other methods skip it.
        if (!row)
            continue;
        row->ShowLegend(m_labels ? 1 : 0);
        row->SetDrawStyle(m_pointMode == 0 ? 1 : 0);
        // A click pins a dot with its channel's value; the cursors' label gives their distance.
        Labels& listener = m_listeners[static_cast<std::size_t>(n)];
        listener.display = this;
        listener.screen = n;
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_DOT);
            labels->SetEventListener(&listener);
        }
        m_chart->AddRow(row);
        m_rows[static_cast<std::size_t>(n)] = row;
    }
    m_chart->SetMode(m_grid ? 0 : 2);
}

// With rescaleY false the channels are added again but no new range is fitted, and m_fitted keeps
// its earlier values.
void CWaveformDisplay::LoadData(bool rescaleY)
{
    // Every channel is laid out again: its screen, colour and shown flag may have changed.
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->RemoveAllChannels();
    for (auto& keys : m_keys)
        keys.clear();
    const auto place = [&](const WaveformChannel& c, bool motor, int index, int kind) {
        if (!c.shown)
            return;
        chart::IWaveRow* row = Row(std::clamp(c.screen, 0, m_screens - 1));
        if (!row)
            return;
        // The range stays inverted, 0 to -1, unless a power channel has a fixed range from the
        // layout.
        double lo = 0, hi = -1;
        if (!motor && !m_layout.autoAmplitude) {
            const auto& r = m_layout.ranges[static_cast<std::size_t>(index)][static_cast<std::size_t>(kind)];
            lo = r[0], hi = r[1];
        }
        const int id = row->AddChannel(ChannelName(motor, index, kind).c_str(), c.colour, lo, hi);
        if (id < 0)
            return;
        // The same clamp as for the row keeps the id in the map of the screen it is drawn on.
        // Motor channels are stored as element 7, one past the power elements 0 to 6, whatever
        // their card.
        m_keys[static_cast<std::size_t>(std::clamp(c.screen, 0, m_screens - 1))][id] = {motor ? 7 : index,
                                                                                        kind};
        const ISampleData* data = motor ? static_cast<const ISampleData*>(m_motor.get()) : m_sample.get();
        // The limits start inverted, so a channel without points fails the most >= least test and
        // is not scaled.
        double most = -DBL_MAX, least = DBL_MAX;
        if (data)
            data->VisitPoints(
                index, kind,
                [&](double y, double x, bool) {
                    row->AddSample(id, y, x, true, false);
                    most = std::max(most, y), least = std::min(least, y);
                },
                0.0);
        // Motor channels have no ranges in the layout, so they are fitted even with autoAmplitude
        // off. The margin is a twentieth of the span: -10 to 10 becomes -11 to 11. A flat line at
        // 5 has no span and gets 4 to 6.
        if (rescaleY && (motor || m_layout.autoAmplitude) && most >= least) {
            const double margin = most > least ? (most - least) / 20 : 1;
            row->SetChannelRange(id, least - margin, most + margin);
            if (!motor)
                m_fitted[static_cast<std::size_t>(index)][static_cast<std::size_t>(kind)] = {
                    true, static_cast<float>(least - margin), static_cast<float>(most + margin)};
        }
    };
    // With no available callback set, all seven elements count as available.
    for (int e = 0; e < 7; ++e)
        if (!m_layout.available || m_layout.available(e))
            for (int k = 0; k < 2; ++k)
                place(m_layout.power[static_cast<std::size_t>(e)][static_cast<std::size_t>(k)], false, e, k);
    for (int c = 0; c < std::min(m_layout.motorCards, 7); ++c)
        for (int k = 0; k < 2; ++k)
            place(m_layout.motor[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)], true, c, k);
}

// The time axis moves only if asked to and if the sample covers a positive span; otherwise the
// range on screen stays.
void CWaveformDisplay::Refresh(bool resetX, bool rescaleY)
{
    if (!m_chart)
        return;
    LoadData(rescaleY);
    if (resetX && m_sample && m_sample->GetEndTime() > m_sample->GetStartTime())
        m_chart->SetXRange(m_sample->GetStartTime(), m_sample->GetEndTime());
    m_chart->Redraw();
}

// An unchanged count returns early and keeps the rows with their data. A new count leaves empty
// rows, so a Refresh has to follow.
void CWaveformDisplay::SetScreenCount(int count)
{
    count = std::clamp(count, 1, 4);
    if (count == m_screens)
        return;
    m_screens = count;
    BuildRows();
}

// The setting is stored as well as applied, so that BuildRows can give it to rows made later.
void CWaveformDisplay::ShowLabels(bool on)
{
    m_labels = on;
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->ShowLegend(on ? 1 : 0);
}

void CWaveformDisplay::ShowGrid(bool on)
{
    m_grid = on;
    if (m_chart)
        m_chart->SetMode(on ? 0 : 2);
}

void CWaveformDisplay::SetPointMode(int mode)
{
    m_pointMode = mode;
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->SetDrawStyle(mode == 0 ? 1 : 0);
}

// Gives the range last fitted for a power channel, margin included. On false, lo and hi are left
// untouched.
bool CWaveformDisplay::FittedRange(int element, int kind, float& lo, float& hi) const
{
    if (element < 0 || element >= 7 || kind < 0 || kind > 1)
        return false;
    const Fit& f = m_fitted[static_cast<std::size_t>(element)][static_cast<std::size_t>(kind)];
    if (!f.valid)
        return false;
    lo = f.lo, hi = f.hi;
    return true;
}

// The chart's axis is in seconds: the initial 0 to 0.1 is returned as 0 to 100.
bool CWaveformDisplay::XRangeMs(double& lo, double& hi) const
{
    if (!m_chart)
        return false;
    m_chart->GetXRange(&lo, &hi);
    lo *= 1000, hi *= 1000;
    return true;
}

} // namespace tracepane
