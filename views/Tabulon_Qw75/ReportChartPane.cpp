/*
 * Loads frames of a recording into the channels of one chart row and manages that chart's life,
 * next to small row and text helpers for the report charts. A worker parses the frames and makes
 * the points, and posts them to Append, the only place where loaded samples reach the row. Both
 * ways of loading share RunFrameLoad and differ in who waits: one returns when all is appended,
 * the other returns at once and calls back at the end. Posted calls use the pane and its row, so a
 * running load has to be stopped before the chart is deleted.
 */
#include "views/Tabulon_Qw75/ReportChartPane.h"

#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "views/Tabulon_Qw75/ReportChartParts.h"
#include "views/Tabulon_Qw75/ReportCharts.h"
#include "views/kit/progress/ProgressRun.h"
#include "views/kit/report/Dialogs.h"

#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cwchar>

namespace tabulon75 {

namespace parts {

std::wstring Format(const wchar_t* format, double v)
{
    wchar_t text[128];
    std::swprintf(text, 128, format, v);
    return text;
}

// At most 99 characters are kept. wcsncpy writes no terminator when the value is that long or
// longer, so the last place is set to 0 by hand.
void SetLine(chart::LabelText* text, int line, const std::wstring& value)
{
    std::wcsncpy(text->lines[line], value.c_str(), 99);
    text->lines[line][99] = 0;
}

// True also for the last frame. With frames 3, 4, 6 there is no gap after 3, but one after 4 and
// one after 6.
bool GapAfter(const std::vector<int>& frames, size_t i)
{
    return !(i + 1 < frames.size() && frames[i + 1] == frames[i] + 1);
}

// Returns null when the row cannot be made. The listener is only borrowed, so it has to be let go
// through ReleaseChart before it dies.
chart::IWaveRow* NewRow(const wchar_t* name, QWidget* window, double xStep, bool multiple,
                        chart::ILabelEventListener* listener, int option, const wchar_t* unit)
{
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(name, window, 0, unit, xStep, option));
    if (row) {
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(chart::LABEL_DOT);
            labels->SetMultipleDots(multiple ? 1 : 0);
            labels->SetEventListener(listener);
        }
        row->EnableCursors(0);
    }
    return row;
}

// Listeners are cleared while the rows still exist, since deleting the chart comes last; null rows
// and a null chart are skipped.
void ReleaseChart(chart::IChartform* chart, std::initializer_list<chart::IWaveRow*> rows)
{
    for (chart::IWaveRow* row : rows)
        if (row)
            if (chart::ILabelManager* labels = row->GetLabelManager())
                labels->ClearEventListener();
    if (chart)
        DeleteChartform(chart);
}

void SizeToParent(QWidget* window, QWidget* parent)
{
    if (window && parent) {
        window->setGeometry(parent->rect());
        window->show();
    }
}

// Extents that are not usable, or a channel whose range cannot be read, give the plain range 0 to
// 1. Otherwise the current range goes into the fit together with the extents. Note the order of
// the arguments, maximum before minimum.
void FitRange(chart::IWaveRow* row, int id, double maximum, double minimum)
{
    double lo = 0, hi = 0;
    if (!row || id < 0)
        return;
    if (!IsUsable(maximum) || !IsUsable(minimum) || !row->GetChannelRange(id, &lo, &hi)) {
        row->SetChannelRange(id, 0, 1);
        return;
    }
    const auto [a, b] = FitChannelRange(maximum, minimum, lo, hi);
    row->SetChannelRange(id, a, b);
}

// Row 7 holds the motor's speed and torque; the other values of i are voltage and current pairs,
// with j choosing the first or second. WaveUnit must follow the same split.
std::wstring WaveLetter(int i, int j)
{
    if (i == 7)
        return j == 0 ? L"Speed" : L"Torque";
    return j == 0 ? L"U" : L"I";
}

std::wstring WaveUnit(int i, int j)
{
    if (i == 7)
        return j == 0 ? L"rpm" : L"Nm";
    return j == 0 ? L"V" : L"A";
}

} // namespace parts

namespace {

// The worker's side of a load, both ways: hand gets each job's points (null ones are not handed), step
// counts each job handed; a cancellable load stops between jobs once cancel is set (false).
template <class Hand, class Step>
bool RunFrameLoad(Qw75FrameSource& source, const std::vector<int>& frames, size_t jobs,
                  const std::function<bool(const parts::ParsedFrame&)>& carries,
                  const std::function<parts::Points(const parts::ParsedFrame&, int, size_t)>& points,
                  const std::atomic<bool>& cancel, bool cancellable, Hand&& hand, Step&& step)
{
    // Each frame is parsed once and serves all its jobs. Skipped frames and null points take no
    // step, so the count can end below frames x jobs. A load that is not cancellable ignores the
    // flag altogether.
    for (const int f : frames) {
        if (cancellable && cancel)
            return false;
        const parts::ParsedFrame parsed(source, f);
        if (!carries(parsed))
            continue;
        for (size_t job = 0; job < jobs; ++job) {
            if (cancellable && cancel)
                return false;
            parts::Points made = points(parsed, f, job);
            if (!made)
                continue;
            hand(job, std::move(made));
            step();
        }
    }
    return true;
}

} // namespace

// The span starts inverted so that the first point sets both ends: points at x = 2 and x = 5 give
// (2, 5).
ReportChartPane::ReportChartPane(Qw75ChartTables& tables) : m_tables(tables), m_loadedX(DBL_MAX, -DBL_MAX) {}

ReportChartPane::~ReportChartPane()
{
    // Must come first: calls still queued would otherwise append to a row that is being deleted.
    StopLoad();
    parts::ReleaseChart(m_chart, {m_row});
}

void ReportChartPane::Append(size_t job, const parts::Points& points, const FrameLoad& load)
{
    // The span counts every point handed over, drawn or not.
    for (const parts::Point& p : *points) {
        m_loadedX.first = std::min(m_loadedX.first, p.x);
        m_loadedX.second = std::max(m_loadedX.second, p.x);
    }
    // The channel is looked up when the points arrive, not when the load starts. An id below 0
    // drops the points after they have counted for the span.
    const ChannelTarget target = load.target(job);
    if (target.id < 0 || !m_row)
        return;
    // A value that is not usable still goes to the row as a sample, but does not widen the
    // extents, which would spoil the y range fitted from them.
    for (const parts::Point& p : *points) {
        if (IsUsable(p.y)) {
            *target.maximum = std::max(*target.maximum, p.y);
            *target.minimum = std::min(*target.minimum, p.y);
        }
        m_row->AddSample(target.id, p.y, p.x, p.join, false);
    }
}

void ReportChartPane::LoadBehindDialog(const FrameLoad& load, bool cancellable)
{
    m_loadedX = {DBL_MAX, -DBL_MAX};
    const int total = static_cast<int>(load.jobs * load.frames.size());
    Qw75FrameSource* source = m_source;
    if (!source)
        return;
    // The posted calls hold load by reference, which works because this call returns only after
    // they have run.
    tabulon::RunBehindAnalysis(m_window, total, cancellable,
                               [&](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
                                   return RunFrameLoad(
                                       *source, load.frames, load.jobs, load.carries, load.points, cancel,
                                       cancellable,
                                       [&](size_t job, parts::Points points) {
                                           reports.Post([this, &load, job, points = std::move(points)]() {
                                               Append(job, points, load);
                                           });
                                       },
                                       [&]() { reports.Step(); });
                               });
}

void ReportChartPane::LoadInBackground(const FrameLoad& load, std::function<void()> loaded)
{
    // A running load is stopped even when the new one cannot start for want of a window or source.
    // In that case the span of the earlier load stays as it was.
    StopLoad();
    Qw75FrameSource* source = m_source;
    if (!m_window || !source)
        return;
    m_loadedX = {DBL_MAX, -DBL_MAX};
    // The worker and the calls it posts share their copy of the load.
    auto kept = std::make_shared<const FrameLoad>(load);
    m_run = std::make_unique<views::ProgressRun>(static_cast<QObject&>(*m_window));
    // The worker uses its own copy of the source pointer, so clearing m_source does not affect it,
    // but the source itself must outlive the run.
    m_run->Begin(
        [this, kept, source](const views::ProgressWorker& worker) {
            return RunFrameLoad(
                *source, kept->frames, kept->jobs, kept->carries, kept->points, worker.CancelFlag(), true,
                [&](size_t job, parts::Points points) {
                    worker.Post(
                        [this, kept, job, points = std::move(points)]() { Append(job, points, *kept); });
                },
                []() {});
        },
        [loaded = std::move(loaded)](const views::ProgressOutcome& end) {
            // A cancelled or failed run does not call loaded, so the steps after a load are not
            // taken over partial data.
            if (end.end == views::ProgressEnd::Finished && loaded)
                loaded();
        });
}

void ReportChartPane::StopLoad()
{
    // The run's receiver of queued calls goes with it, and with it every call still waiting.
    m_run.reset();
}

// The run object is kept, unlike in StopLoad, so calls already posted can still reach Append.
void ReportChartPane::JoinLoad()
{
    if (m_run)
        m_run->Join();
}

// Nothing is redrawn here; a caller that uses this instead of ShowLoad has to redraw the chart
// itself.
void ReportChartPane::ApplyLoad()
{
    ApplyYRanges();
    FitXRange();
    UpdateCaptions();
}

void ReportChartPane::ShowLoad()
{
    ApplyLoad();
    SelectAxisChannel(FirstChannel());
    if (m_chart)
        m_chart->Redraw();
}

// True means that the chart exists, not that the row does: if the row cannot be made, m_row stays
// null and Row() returns null.
bool ReportChartPane::CreatePane(QWidget* parent, int controlId, int xLabelFormat, const wchar_t* rowName,
                                 const wchar_t* unit, double rowXStep, chart::ILabelEventListener* labels)
{
    if (m_chart || !parent)
        return false;
    m_chart = CreateChartform();
    if (!m_chart)
        return false;
    m_window = m_chart->Create(parent, controlId, L"", 1);
    m_chart->SetXLabelFormat(xLabelFormat);
    m_chart->SetBackColor(0);
    m_row = parts::NewRow(rowName, m_window, rowXStep, false, labels, 1, unit);
    if (m_row) {
        // Append gives every sample its own x, so the row does not need to advance x by itself.
        m_row->SetXStep(0);
        m_chart->AddRow(m_row);
    }
    return true;
}

void ReportChartPane::RemoveAllChannels()
{
    if (m_row) {
        m_row->RemoveAllChannels();
        m_row->Redraw();
    }
    // Without a source, later loads return at once until a display sets a new one.
    m_source = nullptr;
}

// Needs an existing row. Old ids are removed before new ones are handed out, and a channel that is
// not shown keeps -1, the id for which Append drops points.
void ReportChartPane::RenewChannels(std::span<FlickerChannel> channels)
{
    m_row->ClearAllData();
    if (chart::ILabelManager* labels = m_row->GetLabelManager())
        labels->RemoveAllLabels();
    for (FlickerChannel& c : channels) {
        if (c.id >= 0)
            m_row->RemoveChannel(c.id);
        c.id = -1;
        if (c.shown)
            c.id = m_row->AddChannel(c.caption.c_str(), c.colour, 0, -1);
    }
}

} // namespace tabulon75
