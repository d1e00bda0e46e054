/*
 * Draws the curve list of a ride-through test as traces on one chart and keeps the pane's own copy
 * of the result's time marks. A concrete pane creates its rows once in its constructor. BindCurves
 * then ties each curve it draws to a row and a trace, and ReloadAllCurves gives the traces their
 * points. After a drag or a zoom, RefreshVisibleCurves loads the sampled curves again through
 * LoadWindow, since their stores hold only the neighbourhood of the visible range. Both take
 * m_lock, which also guards the curves and stores while a worker fills them. The bindings join
 * three things by id: the curve in the caller's list, the trace in its row and the store it draws.
 */
#include "views/lvrt/testviews/BaseWaveView.h"

#include "views/lvrt/testviews/CurveKinds.h"

#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "report/snapshot/Stillframe.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace lvrt {

namespace {

constexpr int kChartId = 0x3260;
constexpr COLORREF kWhite = RGB(255, 255, 255);

} // namespace

// The store object is created once and refilled in place on later calls, so a trace that already
// holds the pointer refers to the new points. Without a provider, or with a sample interval of
// zero or less, the store ends empty and 0 is returned. The caller holds the pane's lock, because
// the provider and the store are shared with the worker.
int LoadWindow(WaveShowItem& curve, double xMin, double xMax, IGetWaveData* provider, int budget)
{
    if (!curve.full)
        curve.full = std::make_shared<CVectorWaveData>();
    CVectorWaveData& store = *curve.full;
    store.Clear();
    const double dt = curve.sampleInterval;
    int written = 0;
    if (dt > 0 && provider) {
        const double width = xMax - xMin;
        // The extra half width on each side lets a short pan show points before the reload. The
        // left end stops at 0 because sample indices are unsigned: 1..2 s loads 0.5..2.5 s, but
        // 0..2 s loads 0..3 s.
        const double from = std::max(0.0, xMin - width / 2);
        const double to = xMax + width / 2;
        const int count = static_cast<int>((to - from) / dt);
        const int half = budget / 2;
        const long long first = static_cast<long long>(from / dt);
        // Each bucket costs two points, so the limit is half the budget. With dt 0.0001 the range
        // 0.5..2.5 s has about 20000 samples against 2000, so the step is about 10.
        if (count > half) {
            // Min/max pairs per bucket: the outline of every sample, at most `budget` points.
            store.Reserve(static_cast<std::size_t>(budget));
            const long long last = static_cast<long long>(to / dt);
            const double step = static_cast<float>(count) / static_cast<float>(half);
            double s = static_cast<double>(first);
            // A bucket covers s to e inclusive and the next one starts at e + 1, so a step of 10
            // takes 11 samples: 5000..5010, then 5011..5021. The 20000 samples thus give about
            // 1820 pairs, which stays inside the budget of 4000 points.
            while (written + 2 <= budget) {
                double e = s + step;
                if (e >= static_cast<double>(last))
                    e = static_cast<double>(last - 1);
                // With a fractional step, s can land beyond the last sample once e has been
                // clamped. There is nothing left to read then.
                if (e < s)
                    break;
                double lo = 0, hi = 0;
                const auto a = static_cast<uint32_t>(std::llround(s));
                const auto b = static_cast<uint32_t>(std::llround(e));
                const bool ok = provider->GetMinMax(curve, a, b, &lo, &hi);
                // A refused bucket with both values near zero is taken as no data and ends the
                // curve. A refused bucket that still brought values is drawn, and the loop ends
                // after it.
                if (!ok && std::fabs(lo) < 0.00001 && std::fabs(hi) < 0.00001)
                    break;
                const double t = std::llround(e) * dt;
                store.Append({hi, t, 1});
                // The minimum sits a tenth of a sample after the maximum, so x keeps rising
                // through the store and the pair draws as a nearly vertical stroke. GetCurveLabel
                // searches the store by x and relies on that order.
                store.Append({lo, t + dt / 10, 1});
                written += 2;
                if (!ok || e >= static_cast<double>(last - 1))
                    break;
                s = e + 1;
            }
        } else {
            store.Reserve(static_cast<std::size_t>(half));
            // Reads up to half the budget whatever the count is, so a narrow range gets samples
            // beyond its right end too. The first index the provider refuses ends the loop, which
            // is how the end of the recording is met.
            for (int i = 0; i < half; ++i) {
                double v = 0;
                if (!provider->GetSample(curve, static_cast<uint32_t>(first + i), &v))
                    break;
                store.Append({v, static_cast<double>(first + i) * dt, 1});
                ++written;
            }
        }
    }
    store.Truncate(static_cast<std::size_t>(store.GetCount()));
    curve.pointCount = store.GetCount();
    return curve.pointCount;
}

// Replaces the text of channel labels only; for another kind it returns before touching the text,
// so the chart's own stays. The row index comes from Bind and must be the row's index in the pane,
// because GetCurveLabel looks the trace up by row and trace id.
void CRowLabelEventListener::FormatText(int kind, int, int channel, chart::LabelValues values,
                                        chart::LabelText* text, int)
{
    if (kind != chart::LABEL_CHANNEL || !m_owner || !text)
        return;
    const std::wstring label = m_owner->GetCurveLabel(m_row, channel, values.channelX);
    std::wcsncpy(text->lines[0], label.c_str(), 99);
    // wcsncpy writes no terminator when the label fills all 99 characters, so it is set here.
    text->lines[0][99] = 0;
    text->lineCount = 1;
}

BaseWaveView::BaseWaveView(QWidget* parent) : QWidget(parent)
{
    // Each listener gets its fixed row index before a row exists. CreateChart attaches listener n
    // to row n, which keeps the two in step.
    for (int r = 0; r < kMaxRows; ++r)
        m_labelListeners[static_cast<std::size_t>(r)].Bind(this, r);
}

BaseWaveView::~BaseWaveView()
{
    for (int r = 0; r < m_rowCount; ++r)
        if (chart::IWaveRow* row = m_rows[static_cast<std::size_t>(r)]) {
            // The rows, their labels and the chart hold plain pointers to this pane and its
            // listeners. They are detached first so that nothing calls back into a half-destroyed
            // object while the chart is deleted.
            row->ClearEventSink();
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->ClearEventListener();
        }
    if (m_chart) {
        m_chart->ClearEventSink();
        DeleteChartform(m_chart); // the chart releases its rows
    }
}

chart::ILabelEventListener* BaseWaveView::LabelListener(int index)
{
    return index >= 0 && index < kMaxRows ? &m_labelListeners[static_cast<std::size_t>(index)] : nullptr;
}

chart::IWaveRow* BaseWaveView::Row(int index) const
{
    return index >= 0 && index < m_rowCount ? m_rows[static_cast<std::size_t>(index)] : nullptr;
}

// Called once from a concrete pane's constructor; without a chart the pane stays empty and the
// other methods return early or do nothing. The position in the list becomes the row index that
// BindCurves uses, so the two must be changed together.
void BaseWaveView::CreateChart(const std::vector<std::pair<std::wstring, std::wstring>>& rows)
{
    m_chart = CreateChartform();
    if (!m_chart)
        return;
    m_chartWindow = m_chart->Create(this, kChartId, L"", 1);
    m_chart->SetBackColor(0);
    m_chart->SetXRange(0, 20);
    m_chart->SetXLabelFormat(1);
    m_chart->ShowCursors(1);
    m_chart->SetCursorColors(kWhite, kWhite);
    for (const auto& [name, unit] : rows) {
        if (m_rowCount >= kMaxRows)
            break;
        chart::IWaveRow* row =
            chart::ToWaveRow(CreateChartRow(name.c_str(), m_chartWindow, 0, unit.c_str(), 0.0, 0));
        if (!row)
            continue;
        m_chart->AddRow(row);
        row->SetEventSink(this);
        // A double click on the row pins a channel label, its lines the curves' names and values there.
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_CHANNEL);
            labels->SetLabelsClosable(1);
            // m_rowCount is still the index of the row being added here; it is raised only when
            // the row is stored below.
            labels->SetEventListener(&m_labelListeners[static_cast<std::size_t>(m_rowCount)]);
        }
        m_rows[static_cast<std::size_t>(m_rowCount++)] = row;
    }
    m_chart->SetEventSink(this);
    m_chart->SetXSpanLimits(0.00001, 30);
    if (m_chartWindow) {
        m_chartWindow->setGeometry(rect());
        m_chartWindow->show();
    }
    m_chart->Redraw();
}

void BaseWaveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_chartWindow)
        m_chartWindow->setGeometry(rect());
}

// The pane keeps the pointer to the caller's list, not a copy, so the list must outlive the
// binding or be bound again. A null list is allowed: the reloads then do nothing.
void BaseWaveView::ResetBindings(std::vector<WaveShowItem>* curves)
{
    for (int r = 0; r < m_rowCount; ++r)
        m_rows[static_cast<std::size_t>(r)]->RemoveAllChannels();
    m_bindings.clear();
    m_curves = curves;
}

// An index without a row, or a trace the row refuses, leaves no binding, and later calls for that
// curve id do nothing. The binding has no store until SetTraceData gives it one. Adding bindings
// can move the vector, so a pointer from FindBinding must not be kept across this call.
void BaseWaveView::Bind(const WaveShowItem& curve, int row, const std::wstring& traceName)
{
    chart::IWaveRow* r = Row(row);
    if (!r)
        return;
    const int trace = r->AddChannel(traceName.c_str(), curve.colour, 0.0, -1.0);
    if (trace >= 0)
        m_bindings.push_back({curve.id, r, trace, curve.shown, nullptr});
}

const CurveBinding* BaseWaveView::FindBinding(int curveId) const
{
    for (const CurveBinding& b : m_bindings)
        if (b.curveId == curveId)
            return &b;
    return nullptr;
}

WaveShowItem* BaseWaveView::FindCurve(int curveId)
{
    if (!m_curves)
        return nullptr;
    for (WaveShowItem& c : *m_curves)
        if (c.id == curveId)
            return &c;
    return nullptr;
}

void BaseWaveView::Redraw()
{
    if (m_chart)
        m_chart->Redraw();
}

// Updates the trace and the curve list together, then works out the row's range, axis and
// visibility from the traces still shown. A curve this pane did not bind is ignored.
void BaseWaveView::SetCurveShown(int curveId, bool shown)
{
    const CurveBinding* b = FindBinding(curveId);
    if (!b)
        return;
    chart::IWaveRow* row = b->row;
    row->SetChannelVisible(b->traceId, shown ? 1 : 0);
    if (WaveShowItem* c = FindCurve(curveId))
        c->shown = shown ? 1 : 0;
    if (shown) {
        // The row's range must hold the others too: fitted to this trace alone, a DC voltage at 650 V put
        // U1+ beside it out of sight.
        if (m_autoFitY && !m_fitDeferred)
            FitRow(row);
        // The row's axis follows the trace shown last; when a trace is hidden, it passes to the
        // first one still visible.
        row->SetAxisChannel(1, b->traceId);
    }
    int firstVisible = -1;
    for (int k = 0; k < row->GetChannelCount(); ++k)
        if (row->IsChannelVisibleAt(static_cast<unsigned>(k))) {
            firstVisible = row->GetChannelId(k);
            break;
        }
    if (!shown && firstVisible >= 0) {
        if (m_autoFitY && !m_fitDeferred)
            FitRow(row);
        row->SetAxisChannel(1, firstVisible);
    }
    // A row is shown exactly while one of its traces is.
    row->SetVisible(firstVisible >= 0 ? 1 : 0);
    Redraw();
}

// Matches the row's visible traces to their bindings by row and trace id together, and joins the
// extents of their stores. If no visible trace has points, or the extent is not finite, the range
// stays as it was.
void BaseWaveView::FitRow(chart::IWaveRow* row)
{
    double lo = 0, hi = 0;
    bool any = false;
    for (int k = 0; k < row->GetChannelCount(); ++k) {
        if (!row->IsChannelVisibleAt(static_cast<unsigned>(k)))
            continue;
        const int id = row->GetChannelId(k);
        for (const CurveBinding& b : m_bindings) {
            if (b.row != row || b.traceId != id)
                continue;
            // A trace without points has no extent (its store answers -1) and must not pull the range.
            if (b.data && b.data->GetCount() > 0) {
                const double a = b.data->GetMinY(), z = b.data->GetMaxY();
                lo = any ? std::min(lo, a) : a;
                hi = any ? std::max(hi, z) : z;
                any = true;
            }
            break;
        }
    }
    if (!any || !std::isfinite(lo) || !std::isfinite(hi))
        return;
    // A tenth of the extent above and below, as the chart's own fit leaves; a flat extent gets 10.
    double margin = (hi - lo) / 10;
    if (margin == 0)
        margin = 10;
    // Hidden traces get the range too, so that all traces of the row keep one scale.
    for (int k = 0; k < row->GetChannelCount(); ++k)
        row->SetChannelRange(row->GetChannelId(k), lo - margin, hi + margin);
}

// The row and the binding must change together: FitRow and GetCurveLabel read the binding's store,
// while the chart draws the row's.
void BaseWaveView::SetTraceData(int curveId, const chart::WaveDataPtr& data)
{
    for (CurveBinding& b : m_bindings)
        if (b.curveId == curveId) {
            b.row->SetChannelData(b.traceId, data);
            b.data = data;
            return;
        }
}

void BaseWaveView::SetCurveColor(int curveId, COLORREF colour)
{
    const CurveBinding* b = FindBinding(curveId);
    if (!b)
        return;
    b->row->SetChannelColor(b->traceId, colour);
    b->row->SetAxisChannel(1, b->traceId);
    if (WaveShowItem* c = FindCurve(curveId))
        c->colour = colour;
    Redraw();
}

// Chooses between envelope and samples by the visible width: 20 s shows the envelope, 3 s loads
// samples. The DC voltage curve takes its samples at every width. A curve without an envelope
// keeps the store its trace had. The caller holds m_lock.
void BaseWaveView::LoadSampled(WaveShowItem& curve, const CurveBinding& binding, double xMin, double xMax)
{
    if (xMax - xMin > kEnvelopeSpan && curve.kind != kKindDcVoltageWave) {
        if (curve.envelope)
            SetTraceData(binding.curveId, curve.envelope);
        return;
    }
    LoadWindow(curve, xMin, xMax, m_provider);
    SetTraceData(binding.curveId, curve.full);
}

// Hands every bound curve its points, fits the rows and sets the time range. m_lock is not
// recursive, so the caller must not hold it, and nothing called from here may enter
// RefreshVisibleCurves.
void BaseWaveView::ReloadAllCurves()
{
    if (!m_chart || !m_curves)
        return;
    std::scoped_lock lock(m_lock);
    const std::vector<CurveBinding> bindings = m_bindings;
    // SetCurveShown would otherwise fit the row again for each curve, with part of the stores
    // still old. The flag must be cleared before the method ends, or later changes of visibility
    // would no longer fit their row.
    m_fitDeferred = 1;
    for (const CurveBinding& b : bindings) {
        WaveShowItem* c = FindCurve(b.curveId);
        if (!c || IsSampledKind(c->kind))
            continue;
        SetTraceData(c->id, c->full);
        SetCurveShown(c->id, c->shown != 0);
    }
    double lo = 0, hi = 0;
    m_chart->GetXRange(&lo, &hi);
    for (const CurveBinding& b : bindings) {
        WaveShowItem* c = FindCurve(b.curveId);
        if (!c || !IsSampledKind(c->kind))
            continue;
        LoadSampled(*c, b, lo, hi);
        SetCurveShown(c->id, c->shown != 0);
    }
    m_fitDeferred = 0;
    if (m_autoFitY)
        for (int r = 0; r < m_rowCount; ++r)
            FitRow(m_rows[static_cast<std::size_t>(r)]);
    // Opens a tenth of the width to the left: 0..20 becomes -2..20. The wider ranges become 30 s
    // from lo, the largest span CreateChart allows: 0..28 would need 30.8 and becomes 0..30. The
    // samples loaded above reach half a width past both ends, so neither change needs another
    // load.
    const double m = lo - (hi - lo) / 10;
    if (hi - m < 29)
        m_chart->SetXRange(m, hi);
    else
        m_chart->SetXRange(lo, lo + 30);
    m_chart->SetCursorPositions(0.25 * (hi - lo), 0.75 * (hi - lo));
    Redraw();
}

// Runs after a pan or a zoom and leaves the vertical ranges alone. Point curves are passed over
// because their trace already has the whole store. It takes m_lock, so a caller that holds Lock()
// would block itself. SetTraceData changes bindings in place and adds none, which keeps this loop
// valid.
void BaseWaveView::RefreshVisibleCurves()
{
    if (!m_chart || !m_curves)
        return;
    std::scoped_lock lock(m_lock);
    double lo = 0, hi = 0;
    m_chart->GetXRange(&lo, &hi);
    for (const CurveBinding& b : m_bindings) {
        WaveShowItem* c = FindCurve(b.curveId);
        if (!c || !IsSampledKind(c->kind) || !b.row->IsVisible())
            continue;
        const bool inside = c->startTime > lo && c->endTime < hi;
        const bool outside = c->endTime < lo || c->startTime > hi;
        if (inside || outside)
            continue;
        LoadSampled(*c, b, lo, hi);
    }
    Redraw();
}

void BaseWaveView::OnLeftUp(const chart::POINT*)
{
    // OnDrag sets the flag, so a plain click does not read the samples again.
    if (m_panned) {
        m_panned = 0;
        RefreshVisibleCurves();
    }
}

void BaseWaveView::SetLineMode(int mode)
{
    if (mode == m_lineMode)
        return;
    m_lineMode = mode;
    for (int r = 0; r < m_rowCount; ++r)
        m_rows[static_cast<std::size_t>(r)]->SetDrawMode(mode);
    Redraw();
}

void BaseWaveView::SetGridVisible(bool visible)
{
    m_gridVisible = visible ? 1 : 0;
    for (int r = 0; r < m_rowCount; ++r)
        m_rows[static_cast<std::size_t>(r)]->SetDrawStyle(visible ? 0 : 2);
    Redraw();
}

void BaseWaveView::ShowIntervalLines(bool visible)
{
    m_intervalLinesVisible = visible ? 1 : 0;
    if (!m_chart)
        return;
    m_chart->ShowCursors(visible ? 1 : 0);
    if (visible) {
        double lo = 0, hi = 0;
        m_chart->GetXRange(&lo, &hi);
        m_chart->SetCursorPositions(0.25 * (hi - lo), 0.75 * (hi - lo));
    }
    Redraw();
}

// Sets the lines a quarter of the span either side of the middle of the visible range: 4..8 s
// gives 5 and 7.
void BaseWaveView::CentreIntervalLines()
{
    if (!m_chart)
        return;
    double lo = 0, hi = 0;
    m_chart->GetXRange(&lo, &hi);
    const double centre = (lo + hi) / 2, span = hi - lo;
    m_chart->SetCursorPositions(centre - span / 4, centre + span / 4);
    Redraw();
}

void BaseWaveView::SetAdjustMode(int mode)
{
    if (!m_chart)
        return;
    m_intervalLinesVisible = mode != 0 ? 1 : 0;
    m_chart->ShowCursors(1);
    const RideThroughResult& r = m_result;
    switch (mode) {
    case 1:
        m_chart->SetCursorPositions(r.StartLowTime, r.EndLowTime);
        break;
    case 2:
        m_chart->SetCursorPositions(r.QRespondStart, r.QRespondEnd);
        break;
    // Modes 2 and 3 share QRespondEnd: the end of the response is also the start of the injection
    // window. Moving that line in one mode therefore moves the mark of the other.
    case 3:
        m_chart->SetCursorPositions(r.QRespondEnd, r.IQWindowEnd);
        break;
    case 4:
        m_chart->SetCursorPositions(r.PRestoreStart, r.PRestoreEnd);
        break;
    default: {
        double lo = 0, hi = 0;
        m_chart->GetXRange(&lo, &hi);
        m_chart->SetCursorPositions(0.25 * (hi - lo), 0.75 * (hi - lo));
    }
    }
    if (mode == 0)
        m_chart->ShowCursors(0);
    Redraw();
}

// The counterpart of SetAdjustMode: the mode must be the one the lines were placed for, or their
// positions go into the wrong marks. Only the pane's copy changes, and Result() gives it out. The
// positions are stored in the order the chart returns them, without sorting.
bool BaseWaveView::ReadAdjustedTimes(int mode)
{
    if (!m_chart)
        return true;
    double a = 0, b = 0;
    m_chart->GetCursorPositions(&a, &b);
    RideThroughResult& r = m_result;
    switch (mode) {
    case 1:
        r.StartLowTime = a, r.EndLowTime = b;
        break;
    case 2:
        r.QRespondStart = a, r.QRespondEnd = b;
        break;
    case 3:
        r.QRespondEnd = a, r.IQWindowEnd = b;
        break;
    case 4:
        r.PRestoreStart = a, r.PRestoreEnd = b;
        // The duration is derived from the two marks and must follow them: lines at 1.2 and 1.9
        // give 0.7.
        r.PRestoreTime = r.PRestoreEnd - r.PRestoreStart;
        break;
    default:
        break;
    }
    return true;
}

// Draws through the live chart, so the range and the cursors stay as set here after it returns. An
// empty path, cursors out of order or an empty range is refused before anything changes. It takes
// m_lock through RefreshVisibleCurves, so the caller must not hold it.
bool BaseWaveView::SaveChartPicture(const std::wstring& path, double cursorA, double cursorB, double from,
                                    double to)
{
    if (path.empty() || cursorB <= cursorA || to <= from || !m_chart || !m_chartWindow)
        return false;
    const double w = to - from;
    // The picture shows half the width more on each side: 1..2 s is drawn as 0.5..2.5 s.
    m_chart->SetXRange(from - w / 2, to + w / 2);
    m_chart->SetCursorPositions(cursorA, cursorB);
    RefreshVisibleCurves();
    Redraw();
    const QSize size = m_chartWindow->size();
    // A window that has not been laid out has no size; the picture is then 800 by 600.
    QImage image(size.isEmpty() ? QSize(800, 600) : size, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The block ends the painter before the image is saved, since a painter must not be active
        // on an image that is used elsewhere.
        QPainter painter(&image);
        m_chart->DrawTo(&painter, 0, 0, image.width(), image.height());
    }
    const QString file = QString::fromStdWString(path);
    QFile::remove(file);
    return image.save(file);
}

void BaseWaveView::CursorPositions(double* a, double* b) const
{
    *a = *b = 0;
    if (m_chart)
        m_chart->GetCursorPositions(a, b);
}

int BaseWaveView::CaptureScreen()
{
    report::ISnapShoter* snapper = GetStillframeer();
    if (!snapper || !m_chartWindow)
        return 0;
    snapper->SetTarget(m_chartWindow);
    // The chart is black: a light dimming and a dark blue frame keep the cut visible.
    snapper->SetAlpha(0.3);
    snapper->SetColor(RGB(40, 40, 160));
    snapper->Snap();
    m_screenshotTaken = 1;
    // Tells that the tool ran, not that the user saved a cut. The pane does not reset
    // m_screenshotTaken.
    return 1;
}

// Estimates the index under x from the spacing of the first two points and corrects it by a search
// where the store is not evenly spaced. The answer is the curve's name with a value, or with NA
// when there is no binding, fewer than two points, or no point for x.
std::wstring BaseWaveView::GetCurveLabel(int row, int traceId, double x)
{
    std::wstring name;
    const CurveBinding* binding = nullptr;
    if (row >= 0 && row < kMaxRows)
        for (const CurveBinding& b : m_bindings)
            if (b.row == m_rows[static_cast<std::size_t>(row)] && b.traceId == traceId) {
                binding = &b;
                if (WaveShowItem* c = FindCurve(b.curveId))
                    name = c->name;
                break;
            }
    if (!binding)
        return name + L"NA";
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!binding->row->GetSample(traceId, 0, &x0, &y0) || !binding->row->GetSample(traceId, 1, &x1, &y1))
        return name + L"NA";
    wchar_t text[128];
    // Two first points at the same x are taken as a maximum and minimum pair, and the label gives
    // these two values whatever x is.
    if (std::fabs(x1 - x0) <= 1e-8) {
        std::swprintf(text, 128, L"-Max: %lf -Min: %lf", y0, y1);
        return name + text;
    }
    const double step = x1 - x0;
    // In a store of min/max pairs the step is only a tenth of a sample, so the estimate runs far
    // ahead and the search below decides. With dt 0.0001, 11 samples per bucket and a first point
    // at 0.001, x = 0.01 estimates about 900; the search finds index 17, the minimum of the bucket
    // ending at 0.0098.
    int i = static_cast<int>((x - x0) / step);
    // A value that could not be measured (no voltage to split the current against) leaves no sample: past
    // such a gap the samples are no longer one step apart, so the point under x is the last one at or
    // before it, and there is none inside the gap (after the sample the trace breaks at) or past the end.
    if (const chart::WaveDataPtr& data = binding->data; data && i > 0) {
        const int n = data->GetCount();
        if (i >= n || data->GetAt(static_cast<unsigned>(i)).x > x ||
            (i + 1 < n && data->GetAt(static_cast<unsigned>(i + 1)).x <= x)) {
            i = data->UpperBound(0, static_cast<unsigned>(n), x) - 1;
            if (i < 0)
                return name + L"NA";
            const chart::WaveSample at = data->GetAt(static_cast<unsigned>(i));
            if ((!at.valid || i == n - 1) && x - at.x >= step)
                return name + L"NA";
        }
    }
    double xi = 0, yi = 0;
    // The cast cuts toward zero, so an x less than one step before the first point still reads
    // point 0. Further left the index is negative and the label says NA.
    if (i < 0 || !binding->row->GetSample(traceId, static_cast<unsigned>(i), &xi, &yi))
        return name + L"NA";
    std::swprintf(text, 128, L": %lf", yi);
    return name + text;
}

NoLoadWaveView::NoLoadWaveView(QWidget* parent) : BaseWaveView(parent)
{
    setObjectName(QStringLiteral("NoLoadWaveView"));
    CreateChart({{L"三相电压", L"V"}, {L"电压有效值", L"V"}});
}

// A curve of another kind gets no trace, so showing or colouring it here has no effect. The old
// traces are removed even when the list is null.
void NoLoadWaveView::BindCurves(std::vector<WaveShowItem>* curves)
{
    ResetBindings(curves);
    if (!curves)
        return;
    for (const WaveShowItem& c : *curves) {
        if (c.kind == kKindVoltageWave)
            Bind(c, 0, c.name);
        else if (c.kind == 1 || c.kind == 3)
            Bind(c, 1, c.name);
    }
}

LoadWaveView::LoadWaveView(QWidget* parent) : BaseWaveView(parent)
{
    setObjectName(QStringLiteral("LoadWaveView"));
    CreateChart({{L"三相电压", L"V"},
                 {L"电压有效值", L"V"},
                 {L"三相电流", L"A"},
                 {L"电流有效值", L"A"},
                 {L"功率", L""},
                 {L"其它值", L""}});
    // Row() gives null when fewer than six rows could be created.
    if (chart::IWaveRow* other = Row(5))
        other->SetVisible(0);
}

void LoadWaveView::BindCurves(std::vector<WaveShowItem>* curves)
{
    ResetBindings(curves);
    if (!curves)
        return;
    for (const WaveShowItem& c : *curves) {
        // loadRow counts from 1, and zero or less means the load pane does not draw the kind: 1
        // goes to row 0, the phase voltages. Bind refuses a number beyond the last row.
        const int row = CurveKind(c.kind).loadRow;
        if (row > 0)
            Bind(c, row - 1, LoadTraceName(c));
    }
}

} // namespace lvrt
