/*
 * Plots recorded values over time as trend series on a set of stacked chart screens. The settings
 * hold one list of entries for each kind of recording and a slot for each trend, which ties the
 * trend to its screen, its series handle and its place in a linked list by order of adding. A
 * reader must be bound and the screens created before Start can plot. Start then adds a series for
 * each checked trend and runs the analysis on a worker. The sink queues the points back to
 * AddTrendPoints, which tracks the extremes that captions and automatic scaling use afterwards.
 */
#include "views/kit/report/TrendDisplay.h"

#include "base/records/QwInfo.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/progress/ProgressRun.h"

#include <QMetaObject>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <thread>

namespace tabulon {

namespace winmsg = compat::winmsg;

namespace {

std::wstring Format(const wchar_t* format, double value)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, value);
    return text;
}

// Cuts the text to 99 characters. The explicit terminator is needed because wcsncpy writes none
// when the source fills the whole length.
void Copy(const std::wstring& from, wchar_t (&to)[100])
{
    std::wcsncpy(to, from.c_str(), 99);
    to[99] = 0;
}

// The run's reports reach the dialog and the model as queued calls; the worker touches no widget and no
// row. For an IEC harmonic recording the closing report is a send: the worker waits until the dialog has
// taken it.
class DialogTrendSink final : public TrendRunSink {
public:
    // The worker and the observer are held by reference, so both must outlive the sink.
    DialogTrendSink(const views::ProgressWorker& worker, CAnalysisProg* dialog, CPMDriftline* model,
                    bool sendLast, const std::function<void(uint32_t)>& observer)
        : m_worker(worker), m_dialog(dialog), m_model(model), m_sendLast(sendLast), m_observer(observer)
    {
    }
    void Started(uint32_t frames) override
    {
        // The dialog pointer is captured by value instead of this: a queued call may run after the
        // sink, a local of the worker's function, has gone.
        m_worker.Post([d = m_dialog, frames]() { d->Total(static_cast<int>(frames)); });
    }
    void Frame() override
    {
        m_worker.Post([d = m_dialog]() { d->Step(); });
        ++m_frames;
        // The observer is called directly on the worker thread, not queued, with the number of
        // frames done so far, starting at 1.
        if (m_observer)
            m_observer(m_frames);
    }
    void Points(std::vector<TrendPoint> points, const std::array<std::wstring, kTrendCount>& units) override
    {
        // The points move into the queued call, so the worker keeps no share in them, and the
        // model's entries and rows are changed only where the queued call runs.
        m_worker.Post([m = m_model, p = std::move(points), units]() { m->AddTrendPoints(p, units); });
    }
    void Finished() override
    {
        if (m_sendLast)
            m_worker.Send([d = m_dialog]() { d->Finished(); });
        else
            m_worker.Post([d = m_dialog]() { d->Finished(); });
    }
    void Stopped() override
    {
        m_worker.Post([d = m_dialog]() { d->Stopped(); });
    }

private:
    const views::ProgressWorker& m_worker;
    CAnalysisProg* m_dialog;
    CPMDriftline* m_model;
    bool m_sendLast;
    const std::function<void(uint32_t)>& m_observer;
    uint32_t m_frames = 0;
};

} // namespace

// Builds every pane at once and leaves the panes and the area hidden; callers decide how many to
// show. The panes are children of the area and go with it, so the pointers in the caller's array
// are valid only as long as the area lives.
QWidget* MakeTrendScreens(QWidget* parent, TrendPanes& panes)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("TrendScreens"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (size_t n = 0; n < panes.size(); ++n) {
        panes[n] = new QWidget(area);
        panes[n]->setObjectName(QStringLiteral("SubDriftline%1").arg(n + 1));
        panes[n]->hide();
        layout->addWidget(panes[n]);
    }
    area->hide();
    return area;
}

// The array is captured by reference and read at each call, so it may be filled later but must
// outlive the returned function. An index outside the array gives null, on which CreateTrendScreen
// makes no chart.
std::function<QWidget*(int)> TrendPaneProvider(const TrendPanes& panes)
{
    return [&panes](int n) { return n >= 0 && n < static_cast<int>(panes.size()) ? panes[n] : nullptr; };
}

// Only shows panes and never hides one, so lowering the count needs LayoutTrendPanes.
void ShowTrendPanes(const TrendPanes& panes, int count)
{
    for (int n = 0; n < count && n < static_cast<int>(panes.size()); ++n)
        panes[n]->show();
}

// Sets every pane both ways: a count of 2 shows panes 0 and 1 and hides the rest, which then take
// no room in the layout.
void LayoutTrendPanes(const TrendPanes& panes, int count)
{
    for (int n = 0; n < static_cast<int>(panes.size()); ++n)
        panes[n]->setVisible(n < count);
}

// Gives the whole width of the x axis in seconds: index 0 is 15 s, or 1 s a division, and index 3
// is 300 s, or 20 s a division. An index outside the table gives 0, which callers take as a
// refusal.
double TrendTimeSpan(int timeBase)
{
    // Fifteen divisions; the last is a fixed 1,500,000 s.
    static constexpr double spans[kTimeBaseCount] = {15, 75, 150, 300, 750, 7500, 1500000};
    return timeBase >= 0 && timeBase < kTimeBaseCount ? spans[timeBase] : 0;
}

// The y line comes first and the unit follows the number without a space, as in "y = 1.5000V" and
// "x = 2.00s".
std::array<std::wstring, 2> TrendCursorText(double x, double y, const std::wstring& unit)
{
    return {L"y = " + Format(L"%.4f", y) + unit, L"x = " + Format(L"%.2f", x) + L"s"};
}

// Fills a cursor label's lines from the model. A dot label also makes its series the selected one
// of the screen, so formatting it changes the title, unit and axis; a channel label only reads.
void CLabelEventListener::FormatText(int kind, int, int channel, chart::LabelValues values,
                                     chart::LabelText* text, int)
{
    if (!m_model || !text)
        return;
    if (kind == chart::LABEL_DOT) {
        // Stays empty when no trend owns this series on this screen, and the value is then shown
        // without a unit.
        std::wstring unit;
        m_model->FindTrendUnit(values.dot.channel, m_screen, unit);
        const auto lines = TrendCursorText(values.dot.x, values.dot.y, unit);
        Copy(lines[0], text->lines[0]);
        Copy(lines[1], text->lines[1]);
        text->lineCount = 2;
        m_model->SelectTrendSeries(m_screen, values.dot.channel);
    } else if (kind == chart::LABEL_CHANNEL) {
        // The series' sample nearest the label's x; a gap shows no label.
        text->lineCount = 0;
        chart::IWaveRow* row = m_model->Row(m_screen);
        double sx = 0, sy = 0;
        if (!row || !row->GetNearestSample(channel, values.channelX, &sx, &sy) || std::isnan(sy))
            return;
        // The unit of the trend that owns this series on this screen.
        std::wstring unit;
        m_model->FindTrendUnit(channel, m_screen, unit);
        const auto lines = TrendCursorText(values.channelX, sy, unit);
        Copy(lines[0], text->lines[0]);
        Copy(lines[1], text->lines[1]);
        text->lineCount = 2;
        std::array<std::wstring, 2> frame;
        // The frame is looked up by the sample's own time sx, not by the label's x, which may lie
        // between two samples. Without frame lines the label keeps its two lines.
        if (m_model->TrendFrameLines(sx, frame)) {
            Copy(frame[0], text->lines[2]);
            Copy(frame[1], text->lines[3]);
            text->lineCount = 4;
        }
    }
}

// The settings are read through m_path, so m_path has to be declared before m_s in the class:
// members are initialised in the order of declaration.
CPMDriftline::CPMDriftline(std::string settingsPath)
    : m_path(std::move(settingsPath)), m_s(LoadOfflineTrendSettings(m_path))
{
}

// Takes the settings as given and does not read the file, but the destructor still writes them to
// the path. An empty path keeps them from being saved.
CPMDriftline::CPMDriftline(std::string settingsPath, const OfflineTrendSettings& settings,
                           const TrendModelOptions& options)
    : m_path(std::move(settingsPath)), m_s(settings), m_options(options)
{
}

CPMDriftline::~CPMDriftline()
{
    // Removing a screen changes nothing in m_s, so the settings go to the save below just as the
    // session left them.
    for (int n = 0; n < kMaxTrendScreens; ++n)
        RemoveTrendScreen(n);
    // A file that cannot be written keeps the earlier one whole.
    if (!m_path.empty())
        SaveOfflineTrendSettings(m_path, m_s);
}

// Falls back to the normal entries when the recording's kind has none, so the reference is valid
// even without a recording. Callers that must tell that case apart use EntriesOf and test for
// null.
std::array<OfflineTrendEntry, kTrendCount>& CPMDriftline::Entries()
{
    if (const auto* entries = EntriesOf(GetTrendDataKind()))
        return *const_cast<std::array<OfflineTrendEntry, kTrendCount>*>(entries);
    return m_s.normal;
}

int CPMDriftline::TrendItemCount(int kind) const
{
    return kind == 2 ? kIecTrendItems : kNormalTrendItems;
}

// The highest order allowed is itself valid, whereas TrendItemCount is one past the last valid
// item; SetKindProperty checks the two accordingly.
int CPMDriftline::TrendMaxOrder(int kind) const
{
    return kind == 2 ? kMaxIecTrendOrder : kMaxNormalTrendOrder;
}

// Null stands for a kind without trends, and most callers take it as the sign to do nothing.
const std::array<OfflineTrendEntry, kTrendCount>* CPMDriftline::EntriesOf(int kind) const
{
    return kind == 1 ? &m_s.normal : kind == 2 ? &m_s.iec : nullptr;
}

// The index is not checked here and must be a valid trend. The result is null for a trend without
// a screen (-1) and for a screen whose row was not created.
chart::IWaveRow* CPMDriftline::RowOf(int index) const
{
    const OfflineTrendSlot& slot = m_s.trendSlots[index];
    return slot.screen >= 0 && slot.screen < kMaxTrendScreens ? m_rows[slot.screen] : nullptr;
}

void CPMDriftline::CreateDriftlinePanes()
{
    for (int n = 0; n < m_s.screenCount; ++n)
        CreateTrendScreen(n);
}

// Does nothing for a screen that already has a chart, so it may be called again. Without a pane or
// a chart the screen stays empty, and a trend placed on it gets no series.
void CPMDriftline::CreateTrendScreen(int n)
{
    if (n < 0 || n >= kMaxTrendScreens || m_charts[n] || !m_panes)
        return;
    QWidget* pane = m_panes(n);
    chart::IChartform* c = pane ? CreateChartform() : nullptr;
    if (!c)
        return;
    QWidget* window = c->Create(pane, 0, L"", 1);
    // Stored before the calls below because SetTrendTimeSpan and ApplyGrid find the chart through
    // this array and skip a null one.
    m_charts[n] = c;
    c->SetXLabelFormat(1);
    SetTrendTimeSpan(n, m_s.timeBase);
    // No x step: every point carries its frame's time, so that a frame without a value leaves its place
    // empty instead of pulling the later frames one step earlier.
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(L"", window, 0, L"", 0.0, 0));
    if (row) {
        if (chart::ILabelManager* labels = row->GetLabelManager()) {
            labels->SetAddMode(LabelMode());
            labels->SetEventListener(&m_listeners[n]);
        }
        row->ShowLegend(m_s.labels);
        // The stored choice and the chart's draw style run in opposite order: fill 0 is style 1
        // and fill 1 is style 0. The kTrendFill case must use the same mapping.
        row->SetDrawStyle(m_s.fill == 0 ? 1 : 0);
        m_listeners[n].Bind(this, n);
        c->AddRow(row);
    }
    m_rows[n] = row;
    ApplyGrid(n);
    c->SetAxisFlags(m_s.scaleValues ? 1 : 0, 1);
    StyleTrendScreen(*c, row);
    if (window)
        window->show();
}

void CPMDriftline::StyleTrendScreen(chart::IChartform& chart, chart::IWaveRow*)
{
    chart.SetBackColor(0);
}

// The stored automatic waveform setting counts only when the options enable the label mode
// property; otherwise labels are dot labels whatever is stored.
int CPMDriftline::LabelMode() const
{
    return m_options.labelModeProperty && m_s.autoWaveform ? chart::LABEL_CHANNEL : chart::LABEL_DOT;
}

// Elements are stored from zero, so choice 0 is element 1. A refused choice leaves the output
// untouched.
bool CPMDriftline::ElementOfChoice(int choice, int& element) const
{
    // Elements 1 to 16 and the groups after them.
    if (choice < 0 || choice > 15)
        return false;
    element = choice;
    return true;
}

// Takes the screen down from the inside out: the listener is detached, the row leaves the chart
// and is deleted, then the chart goes. The slots keep their handles, so a caller that goes on
// using the model must remove the series first, while RowOf still finds the row.
void CPMDriftline::RemoveTrendScreen(int n)
{
    if (n < 0 || n >= kMaxTrendScreens)
        return;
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

// Applies the span to the chart but does not store the choice; the property setter does that after
// all screens have been set.
void CPMDriftline::SetTrendTimeSpan(int n, int timeBase)
{
    const double span = TrendTimeSpan(timeBase);
    if (n >= 0 && n < kMaxTrendScreens && m_charts[n] && span > 0)
        m_charts[n]->SetXRange(0, span);
}

void CPMDriftline::ApplyGrid(int n)
{
    // Grid choices 1 and 2 are swapped against the chart's modes: choice 1 sets mode 2 and choice
    // 2 sets mode 1.
    static constexpr int modes[3] = {0, 2, 1};
    if (m_charts[n] && m_s.grid >= 0 && m_s.grid <= 2)
        m_charts[n]->SetMode(modes[m_s.grid]);
}

void CPMDriftline::RedrawAll()
{
    for (chart::IChartform* c : m_charts)
        if (c)
            c->Redraw();
}

// Moves each chart back to time zero and keeps its width: a range of 30 to 45 s becomes 0 to 15 s.
void CPMDriftline::RestartXRanges()
{
    for (chart::IChartform* c : m_charts) {
        if (!c)
            continue;
        double lo = 0, hi = 0;
        c->GetXRange(&lo, &hi);
        c->SetXRange(0, hi - lo);
    }
}

// The model holds a reader reference of its own. The file information comes from that same reader,
// so the two are replaced together and both are null without a recording.
void CPMDriftline::BindTrendSource(QW_multi_file_reader* reader)
{
    m_source = QwReaderRef(reader);
    m_info = reader ? reader->GetFileInfo() : nullptr;
}

double CPMDriftline::GetTrendProperty(int id, int index) const
{
    const auto* entries = EntriesOf(GetTrendDataKind());
    // Relies on the per-entry identifiers lying together between kTrendShown and kTrendColour.
    // Such a property reads as 0 without a recording or with an index out of range.
    const bool perEntry = id >= kTrendShown && id <= kTrendColour;
    if (perEntry && (!entries || index < 0 || index >= kTrendCount))
        return 0;
    switch (id) {
    case kTrendShown:
        return (*entries)[index].shown;
    case kTrendElement:
        return ElementChoice((*entries)[index].element);
    case kTrendItem:
        return (*entries)[index].item;
    case kTrendOrder:
        return (*entries)[index].order;
    case kTrendUpper:
        return (*entries)[index].upper;
    case kTrendLower:
        return (*entries)[index].lower;
    case kTrendColour:
        return (*entries)[index].colour;
    case kTrendScreens:
        return m_s.screenChoice;
    case kTrendTimeBase:
        return m_s.timeBase;
    case kTrendFill:
        return m_s.fill;
    case kTrendGrid:
        return m_s.grid;
    case kTrendLabels:
        return m_s.labels;
    case kTrendScaleValues:
        return m_s.scaleValues;
    case kTrendAutoScale:
        return m_s.autoScale;
    case kTrendSelectAll:
        return m_s.selectAll;
    case kTrendSelectNone:
        return m_s.selectNone;
    case kTrendScreen:
        // A trend not yet placed reads as -1, while an index out of range reads as 0, the same as
        // the first screen.
        return index >= 0 && index < kTrendCount ? m_s.trendSlots[index].screen : 0;
    case kTrendAutoWaveform:
        return m_s.autoWaveform;
    default:
        return 0;
    }
}

// Changes are dropped until a recording with trend entries is present. This check also meets the
// precondition of SetKindProperty, which uses the entries without testing for null.
void CPMDriftline::SetTrendProperty(int id, int index, double value)
{
    const int kind = GetTrendDataKind();
    if (!HasTrendRecording() || !EntriesOf(kind))
        return;
    SetKindProperty(kind, id, index, value);
}

// The series is hidden, not removed: its handle and points stay, so showing the trend again needs
// no new run. All labels of the row go, including those of other trends on the screen.
void CPMDriftline::HideSeries(int index)
{
    const int handle = m_s.trendSlots[index].series;
    chart::IWaveRow* row = RowOf(index);
    if (handle < 0 || !row)
        return;
    row->SetChannelVisible(handle, 0);
    if (chart::ILabelManager* labels = row->GetLabelManager())
        labels->RemoveAllLabels();
}

// Checks, stores and applies one setting; the kind must be 1 or 2. A refused or unchanged value
// mostly returns at once. Only a changed element, item or order leaves the switch by break and
// reaches the reset of the extremes at the end; every other case returns.
void CPMDriftline::SetKindProperty(int kind, int id, int index, double value)
{
    auto& entries = *const_cast<std::array<OfflineTrendEntry, kTrendCount>*>(EntriesOf(kind));
    const int v = static_cast<int>(value);
    const bool perEntry = (id >= kTrendShown && id <= kTrendColour) || id == kTrendScreen;
    if (perEntry && (index < 0 || index >= kTrendCount))
        return;
    // Null for settings of the whole display and for kTrendScreen, which changes the slot and not
    // the entry.
    OfflineTrendEntry* e = perEntry && id != kTrendScreen ? &entries[index] : nullptr;
    switch (id) {
    case kTrendShown:
        if ((v ? 1 : 0) == e->shown)
            return;
        e->shown = v ? 1 : 0;
        if (e->shown) {
            // A series that was only hidden comes back with its points. Otherwise a new series is
            // added, which stays empty until a run fills it.
            if (m_s.trendSlots[index].series >= 0 && RowOf(index)) {
                RowOf(index)->SetChannelVisible(m_s.trendSlots[index].series, 1);
            } else {
                AddTrendSeries(index, e->colour);
                if (const auto* row = RowOf(index); row && m_charts[m_s.trendSlots[index].screen])
                    m_charts[m_s.trendSlots[index].screen]->Redraw();
            }
        } else {
            HideSeries(index);
        }
        if (m_options.redrawEveryChange)
            RedrawAll();
        return;
    case kTrendElement:
    case kTrendItem:
    case kTrendOrder: {
        // The three settings share one path: the new value is compared, checked against its limit
        // and only then stored, so a refused value leaves the entry as it was.
        int& field = id == kTrendElement ? e->element : id == kTrendItem ? e->item : e->order;
        int stored = v;
        if (id == kTrendElement && !ElementOfChoice(v, stored))
            return;
        if (stored == field)
            return;
        if (id == kTrendItem && (v < 0 || v >= TrendItemCount(kind)))
            return;
        if (id == kTrendOrder && (v < 0 || v > TrendMaxOrder(kind)))
            return;
        field = stored;
        // The extremes found so far belong to the former quantity, so they are marked to be
        // cleared after the switch.
        m_resetExtremes = 1;
        if (id != kTrendOrder || m_options.orderRefreshesCaption)
            UpdateTrendCaption(index);
        break;
    }
    case kTrendUpper:
    case kTrendLower: {
        double& bound = id == kTrendUpper ? e->upper : e->lower;
        // While automatic scaling is on the range follows the extremes, so typed bounds are
        // refused. Infinite and NaN bounds are refused as well.
        if (value == bound || m_s.autoScale || !std::isfinite(value))
            return;
        bound = value;
        if (chart::IWaveRow* row = RowOf(index); row && m_s.trendSlots[index].series >= 0)
            row->SetChannelRange(m_s.trendSlots[index].series, e->lower, e->upper);
        return;
    }
    case kTrendColour: {
        const auto colour = static_cast<uint32_t>(value);
        if (colour == e->colour || colour == 0 || value < 0 || value > 0xFFFFFF)
            return;
        e->colour = colour;
        if (chart::IWaveRow* row = RowOf(index); row && m_s.trendSlots[index].series >= 0) {
            row->SetChannelColor(m_s.trendSlots[index].series, colour);
            // The axis follows the colour only when this trend's series is the one selected on its
            // screen.
            if (m_options.axisInTrendColour &&
                m_selected[m_s.trendSlots[index].screen] == m_s.trendSlots[index].series)
                row->SetAxisColor(colour);
        }
        RedrawAll();
        return;
    }
    case kTrendScreens: {
        // The choice counts from zero: a value of 2 means three screens.
        if (v == m_s.screenChoice || v < 0 || v >= kMaxTrendScreens)
            return;
        // The series of the dropped screens go with their rows; the rebuild below adds them anew.
        std::array<bool, kTrendCount> shown{};
        for (int t = 0; t < kTrendCount; ++t)
            shown[t] = entries[t].shown != 0;
        RemoveAllTrendSeries();
        // Going from four screens to two (v = 1) removes screens 3 and 2 here and creates none
        // below. Going from one to three (v = 2) removes none and creates screens 1 and 2.
        for (int n = m_s.screenCount - 1; n > v; --n)
            RemoveTrendScreen(n);
        const int old = m_s.screenCount;
        m_s.screenCount = v + 1;
        m_s.screenChoice = v;
        for (int n = old; n < m_s.screenCount; ++n)
            CreateTrendScreen(n);
        if (m_options.layoutRestartsX)
            RestartXRanges();
        // Forgetting the screens makes AddTrendSeries spread the trends anew. This has to follow
        // the removal of the series, which finds each row through the slot's screen.
        for (auto& slot : m_s.trendSlots)
            slot.screen = -1;
        for (int t = 0; t < kTrendCount; ++t)
            if (shown[t])
                AddTrendSeries(t, entries[t].colour);
        RedrawAll();
        return;
    }
    case kTrendTimeBase:
        // A span of 0 marks an index outside the table. The same time base is applied again only
        // where the options ask for it, which restores the full range after the axis was moved.
        if ((v == m_s.timeBase && !m_options.reapplyUnchanged) || TrendTimeSpan(v) <= 0)
            return;
        for (int n = 0; n < kMaxTrendScreens; ++n)
            SetTrendTimeSpan(n, v);
        m_s.timeBase = v;
        return;
    case kTrendFill:
        if (v != 0 && v != 1)
            return;
        for (chart::IWaveRow* row : m_rows)
            if (row)
                row->SetDrawStyle(v == 0 ? 1 : 0);
        m_s.fill = v;
        RedrawAll();
        return;
    case kTrendGrid:
        if (v < 0 || v > 2)
            return;
        m_s.grid = v;
        for (int n = 0; n < kMaxTrendScreens; ++n)
            ApplyGrid(n);
        RedrawAll();
        return;
    case kTrendLabels:
        m_s.labels = v ? 1 : 0;
        for (chart::IWaveRow* row : m_rows)
            if (row)
                row->ShowLegend(m_s.labels);
        RedrawAll();
        return;
    case kTrendScaleValues:
        m_s.scaleValues = v ? 1 : 0;
        for (chart::IChartform* c : m_charts)
            if (c)
                c->SetAxisFlags(m_s.scaleValues, 1);
        if (m_options.redrawEveryChange)
            RedrawAll();
        return;
    case kTrendAutoScale:
        if ((v ? 1 : 0) == m_s.autoScale && !m_options.reapplyUnchanged)
            return;
        m_s.autoScale = v ? 1 : 0;
        for (int t = 0; t < kTrendCount; ++t) {
            chart::IWaveRow* row = RowOf(t);
            if (m_s.trendSlots[t].series < 0 || !row)
                continue;
            // Automatic scaling takes the range from the extremes, and switching it off restores
            // the stored bounds. The caption follows because its min and max come from the same
            // source.
            if (m_s.autoScale)
                FitTrendYRange(t);
            else
                row->SetChannelRange(m_s.trendSlots[t].series, entries[t].lower, entries[t].upper);
            UpdateTrendCaption(t);
        }
        RedrawAll();
        return;
    case kTrendSelectAll:
        // Selecting all clears the select-none flag, and the reverse in the next case. Switching
        // either flag off only stores it and leaves the trends as they are.
        if (v) {
            for (auto& entry : entries)
                entry.shown = 1;
            ShowAllTrendSeries();
            m_s.selectNone = 0;
        }
        m_s.selectAll = v;
        RedrawAll();
        return;
    case kTrendSelectNone:
        if (v) {
            for (int t = 0; t < kTrendCount; ++t) {
                entries[t].shown = 0;
                HideSeries(t);
            }
            m_s.selectAll = 0;
        }
        m_s.selectNone = v;
        RedrawAll();
        return;
    case kTrendScreen:
        if (v == m_s.trendSlots[index].screen || v < 0 || v >= m_s.screenCount)
            return;
        // The series must go while the slot still names the old screen, since its row is found
        // through it. The trend's points are not carried over to the new screen.
        RemoveTrendSeries(index);
        m_s.trendSlots[index].screen = v;
        if (entries[index].shown)
            AddTrendSeries(index, entries[index].colour);
        RedrawAll();
        return;
    case kTrendAutoWaveform:
        if ((v ? 1 : 0) == m_s.autoWaveform)
            return;
        m_s.autoWaveform = v ? 1 : 0;
        if (m_options.labelModeProperty)
            for (chart::IWaveRow* row : m_rows)
                if (chart::ILabelManager* labels = row ? row->GetLabelManager() : nullptr)
                    labels->SetAddMode(LabelMode());
        return;
    case kTrendRebuild:
        for (chart::IWaveRow* row : m_rows)
            if (row)
                row->RemoveAllChannels();
        // The rows have just dropped all their channels, so the handles are dead. Clearing them
        // first keeps the rebuild from removing a channel by an old handle, while the ranks stay
        // so that the slots can still be unlinked.
        for (auto& slot : m_s.trendSlots)
            slot.series = -1;
        RebuildTrendSeries(false);
        RestartXRanges();
        RedrawAll();
        return;
    default:
        return;
    }
    // Reached only after a changed element, item or order, so e is not null here.
    if (m_resetExtremes) {
        m_resetExtremes = 0;
        e->largest = kNoLargest;
        e->smallest = kNoSmallest;
        RedrawAll();
    }
}

// Gives a trend an empty series on its screen and puts it at the head of the list of added trends.
// A trend that already has a series is left alone, and without a row or a handle the slot stays
// out of the list.
void CPMDriftline::AddTrendSeries(int index, uint32_t colour)
{
    if (index < 0 || index >= kTrendCount || m_s.trendSlots[index].series >= 0)
        return;
    // A trend still linked from an earlier session (or screen) leaves the list before it is added again,
    // so that the list stays one chain.
    UnlinkSlot(index);
    OfflineTrendSlot& slot = m_s.trendSlots[index];
    // A valid screen is kept, so a trend returns to where it was. Otherwise the index decides:
    // with two screens, trend index 3 goes to screen 1.
    if (slot.screen < 0 || slot.screen >= m_s.screenCount)
        slot.screen = index % m_s.screenCount;
    chart::IWaveRow* row = m_rows[slot.screen];
    if (!row)
        return;
    const int handle = row->AddChannel(L"", colour, 0.0, -1.0);
    if (handle < 0)
        return;
    // In an empty list newest is 0 and that slot's rank is -1, so the first trend gets rank 0 and
    // no previous one. The next gets rank 1 and links back to the first.
    const OfflineTrendSlot& newest = m_s.trendSlots[m_s.newest];
    slot.rank = newest.rank + 1;
    slot.series = handle;
    slot.previous = slot.rank > 0 ? m_s.newest : -1;
    m_s.newest = index;
    UpdateTrendCaption(index);
}

// Takes a trend out of the list, which runs from the newest back through the previous links with
// ranks falling to 0. With A, B, C, D at ranks 0 to 3, removing B moves D to rank 2, then gives C
// rank 1 and a link to A.
void CPMDriftline::UnlinkSlot(int index)
{
    OfflineTrendSlot& slot = m_s.trendSlots[index];
    if (slot.rank < 0)
        return;
    if (m_s.newest == index) {
        // An emptied list goes back to index 0, whose rank of -1 lets AddTrendSeries start again
        // at rank 0.
        m_s.newest = slot.previous == -1 ? 0 : slot.previous;
    } else {
        // Every trend added after this one moves one rank down; the one that followed it takes its link.
        int t = m_s.newest;
        // The guard ends the walk after kTrendCount steps, so damaged links that form a ring
        // cannot hang it.
        for (int guard = 0; guard < kTrendCount && t >= 0 && t != index && m_s.trendSlots[t].rank > 0;
             ++guard) {
            OfflineTrendSlot& visited = m_s.trendSlots[t];
            const int previous = visited.previous;
            if (previous == index) {
                visited.rank = slot.rank;
                visited.previous = slot.previous;
                break;
            }
            if (previous >= 0)
                visited.rank = m_s.trendSlots[previous].rank;
            t = previous;
        }
    }
    slot.rank = -1;
    slot.previous = -1;
}

// The slot keeps its screen, so adding the trend again puts it back there. The extremes are
// cleared because they described the points that go with the series.
void CPMDriftline::RemoveTrendSeries(int index)
{
    if (index < 0 || index >= kTrendCount)
        return;
    OfflineTrendSlot& slot = m_s.trendSlots[index];
    // Only this trend's series goes: the points of the other trends of its screen stay.
    if (chart::IWaveRow* row = RowOf(index); row && slot.series >= 0)
        row->RemoveChannel(slot.series);
    slot.series = -1;
    UnlinkSlot(index);
    if (auto* entries =
            const_cast<std::array<OfflineTrendEntry, kTrendCount>*>(EntriesOf(GetTrendDataKind()))) {
        (*entries)[index].largest = kNoLargest;
        (*entries)[index].smallest = kNoSmallest;
    }
}

void CPMDriftline::RemoveAllTrendSeries()
{
    for (int t = kTrendCount - 1; t >= 0; --t)
        RemoveTrendSeries(t);
    if (m_options.clearLabelsWithSeries)
        for (chart::IWaveRow* row : m_rows)
            if (chart::ILabelManager* labels = row ? row->GetLabelManager() : nullptr)
                labels->RemoveAllLabels();
}

// Does not look at the shown flags; the caller sets them beforehand.
void CPMDriftline::ShowAllTrendSeries()
{
    const auto& entries = Entries();
    for (int t = 0; t < kTrendCount; ++t) {
        if (m_s.trendSlots[t].series < 0)
            AddTrendSeries(t, entries[t].colour);
        else if (chart::IWaveRow* row = RowOf(t))
            row->SetChannelVisible(m_s.trendSlots[t].series, 1);
    }
}

// Starts all checked trends afresh with empty series and cleared extremes. It returns how many
// really got a series, so a checked trend whose screen has no row does not count.
int CPMDriftline::ShowCheckedTrends()
{
    const auto* entries = EntriesOf(GetTrendDataKind());
    RemoveAllTrendSeries();
    if (!entries)
        return 0;
    int added = 0;
    for (int t = 0; t < kTrendCount; ++t) {
        if (!(*entries)[t].shown)
            continue;
        AddTrendSeries(t, (*entries)[t].colour);
        if (m_s.trendSlots[t].series >= 0)
            ++added;
    }
    return added;
}

// Replaces the series of the shown trends with empty ones. With reassign the trends are spread
// over the screens by index again; without it each keeps its screen.
void CPMDriftline::RebuildTrendSeries(bool reassign)
{
    const auto* entries = EntriesOf(GetTrendDataKind());
    if (!entries)
        return;
    std::array<bool, kTrendCount> shown{};
    for (int t = 0; t < kTrendCount; ++t)
        shown[t] = (*entries)[t].shown == 1;
    RemoveAllTrendSeries();
    if (reassign)
        for (auto& slot : m_s.trendSlots)
            slot.screen = -1;
    for (int t = 0; t < kTrendCount; ++t)
        if (shown[t])
            AddTrendSeries(t, (*entries)[t].colour);
}

void CPMDriftline::FitTrendYRange(int index)
{
    const auto* entries = EntriesOf(GetTrendDataKind());
    chart::IWaveRow* row = RowOf(index);
    if (!entries || !row || m_s.trendSlots[index].series < 0)
        return;
    const double hi = (*entries)[index].largest, lo = (*entries)[index].smallest;
    // Leaves a margin of one hundredth of the span at each end: extremes 0 and 100 give -1 to 101.
    // A flat trend has no span to show, so it gets 1 on each side: a constant 5 gives 4 to 6.
    if (lo == hi || std::fabs(hi - lo) < ExtremesTolerance())
        row->SetChannelRange(m_s.trendSlots[index].series, lo - 1, hi + 1);
    else
        row->SetChannelRange(m_s.trendSlots[index].series, 1.01 * lo - 0.01 * hi, 1.01 * hi - 0.01 * lo);
}

std::wstring CPMDriftline::ElementText(int index) const
{
    const int kind = GetTrendDataKind();
    const auto* entries = EntriesOf(kind);
    if (!entries)
        return {};
    const int e = (*entries)[index].element;
    const int channels = m_info ? static_cast<int>(m_info->get(qwinfo::channel)) : 6;
    // With six channels, element 5 reads "6", element 6 reads "ΣA" and element 7 "ΣB". An IEC
    // recording has no groups, so it shows the number alone; without file information six channels
    // are assumed.
    if (kind == 2 || e + 1 <= channels)
        return std::to_wstring(e + 1);
    return std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + (e - channels));
}

std::wstring CPMDriftline::ItemText(int index) const
{
    const int kind = GetTrendDataKind();
    const auto* entries = EntriesOf(kind);
    if (!entries)
        return {};
    const int item = (*entries)[index].item;
    if (kind == 2)
        return IecTrendItems()[item].name;
    std::wstring name = NormalTrendItems()[item].name;
    // The empty brackets are cut from the name because OrderText adds the order in brackets after
    // the element.
    if (NormalTrendItems()[item].hasOrder)
        if (const size_t at = name.find(L"()"); at != std::wstring::npos)
            name.erase(at, 2);
    return name;
}

std::wstring CPMDriftline::OrderText(int index) const
{
    const int kind = GetTrendDataKind();
    const auto* entries = EntriesOf(kind);
    if (!entries)
        return {};
    const OfflineTrendEntry& e = (*entries)[index];
    const bool hasOrder = kind == 2 ? IecTrendItems()[e.item].hasOrder : NormalTrendItems()[e.item].hasOrder;
    return hasOrder ? L"(" + std::to_wstring(e.order) + L")" : L"";
}

// Builds the legend text: trend number from 1, item, element, order, then min and max. Trend index
// 0 on element 0 with order 3 begins "T1 ", followed by the item and "1(3)". The limits are the
// extremes under automatic scaling and the stored bounds otherwise.
void CPMDriftline::UpdateTrendCaption(int index)
{
    chart::IWaveRow* row = RowOf(index);
    const auto* entries = EntriesOf(GetTrendDataKind());
    if (!row || m_s.trendSlots[index].series < 0 || !entries)
        return;
    const OfflineTrendEntry& e = (*entries)[index];
    const std::wstring unit = TrendUnit(index);
    std::wstring text =
        L"T" + std::to_wstring(index + 1) + L" " + ItemText(index) + ElementText(index) + OrderText(index);
    // Without any point the smallest value still holds its starting mark, which must not be
    // printed as a number.
    if (m_s.autoScale && e.smallest == kNoSmallest) {
        text += NoPointCaption();
    } else {
        const double lo = m_s.autoScale ? e.smallest : e.lower;
        const double hi = m_s.autoScale ? e.largest : e.upper;
        text += L" min:" + Format(L"%.4f", lo) + unit + L" max:" + Format(L"%.4f", hi) + unit;
    }
    row->SetChannelName(m_s.trendSlots[index].series, text.c_str());
    row->ShowLegend(m_s.labels);
}

std::wstring CPMDriftline::Caption(int index) const
{
    chart::IWaveRow* row = RowOf(index);
    if (!row || m_s.trendSlots[index].series < 0)
        return {};
    wchar_t name[260] = {};
    row->GetChannelName(m_s.trendSlots[index].series, name, 260);
    return name;
}

std::wstring CPMDriftline::Title(int screen) const
{
    if (screen < 0 || screen >= kMaxTrendScreens || !m_rows[screen])
        return {};
    const wchar_t* title = m_rows[screen]->GetTitle();
    return title ? title : L"";
}

// Makes a series the selected one of its screen and gives the screen its title, unit and axis
// colour. A handle that no trend owns there, such as -1, clears them instead and returns false.
bool CPMDriftline::SelectTrendSeries(int screen, int handle)
{
    if (screen < 0 || screen >= kMaxTrendScreens || !m_charts[screen] || !m_rows[screen])
        return false;
    chart::IWaveRow* row = m_rows[screen];
    m_charts[screen]->SetAxisFlags(1, 2);
    const auto* entries = EntriesOf(GetTrendDataKind());
    for (int t = 0; t < kTrendCount; ++t) {
        if (m_s.trendSlots[t].screen != screen || m_s.trendSlots[t].series != handle || handle < 0)
            continue;
        m_selected[screen] = handle;
        row->SetUnit(TrendUnit(t).c_str());
        const std::wstring title =
            entries ? L"T" + std::to_wstring(t + 1) + L"  " + ItemText(t) + ElementText(t) + OrderText(t)
                    : std::wstring();
        row->SetTitle(title.c_str());
        if (m_options.axisInTrendColour && entries)
            row->SetAxisColor((*entries)[t].colour);
        row->SetChannelSelected(handle, 1);
        return true;
    }
    row->SetTitle(L"");
    row->SetUnit(L"");
    // The remembered series may have been removed since it was selected, so the row is asked
    // before it is touched.
    if (m_selected[screen] >= 0 && row->HasChannel(m_selected[screen]))
        row->SetChannelSelected(m_selected[screen], 0);
    m_selected[screen] = 0;
    if (m_options.axisInTrendColour)
        row->SetAxisColor(0xFFFFFF);
    return false;
}

// Screen and handle are matched together, as the same handle may occur in the rows of several
// screens. The unit is left untouched when no trend matches.
bool CPMDriftline::FindTrendUnit(int handle, int screen, std::wstring& unit) const
{
    for (int t = 0; t < kTrendCount; ++t) {
        if (m_s.trendSlots[t].screen == screen && m_s.trendSlots[t].series == handle && handle >= 0) {
            unit = TrendUnit(t);
            return true;
        }
    }
    return false;
}

void CPMDriftline::ClearTrends()
{
    RebuildTrendSeries(false);
    RestartXRanges();
    RedrawAll();
}

// The handle -1 matches no trend, so each screen loses its title and unit. The entries keep their
// shown flags for the next run.
void CPMDriftline::ResetForRecording()
{
    RemoveAllTrendSeries();
    for (int n = 0; n < kMaxTrendScreens; ++n)
        SelectTrendSeries(n, -1);
}

void CPMDriftline::AddTrendPoints(const std::vector<TrendPoint>& points,
                                  const std::array<std::wstring, kTrendCount>& units)
{
    auto* entries = const_cast<std::array<OfflineTrendEntry, kTrendCount>*>(EntriesOf(GetTrendDataKind()));
    if (!entries)
        return;
    // A batch that does not know a trend's unit leaves the one already stored.
    for (int t = 0; t < kTrendCount; ++t)
        if (!units[t].empty())
            m_units[t] = units[t];
    for (const TrendPoint& p : points) {
        if (p.trend < 0 || p.trend >= kTrendCount)
            continue;
        const OfflineTrendSlot& slot = m_s.trendSlots[p.trend];
        chart::IWaveRow* row = RowOf(p.trend);
        // Points that arrive for a trend without a series are dropped.
        if (slot.series < 0 || !row)
            continue;
        if (std::isnan(p.y)) {
            // A frame without a value breaks the line: the last point is repeated as the end of its run.
            const int n = row->GetSampleCount(slot.series);
            double x = 0, y = 0;
            // The repeated point leaves the extremes alone, and a gap before the first point adds
            // nothing.
            if (n > 0 && row->GetSample(slot.series, static_cast<unsigned>(n - 1), &x, &y))
                row->AddSample(slot.series, y, x, false, false);
            continue;
        }
        OfflineTrendEntry& e = (*entries)[p.trend];
        // Two separate tests, not an else: the first point has to replace both starting marks.
        if (p.y > e.largest)
            e.largest = p.y;
        if (p.y < e.smallest)
            e.smallest = p.y;
        row->AddSample(slot.series, p.y, p.x, true, false);
    }
    if (m_options.redrawEveryChange)
        RedrawAll();
}

bool CPMDriftline::PlanTrendRun(TrendRunPlan& plan) const
{
    if (!m_info || !m_source)
        return false;
    plan.frames = m_source->GetFrameCount();
    plan.secondsPerFrame = TrendSecondsPerFrame(m_info);
    // For an IEC harmonic recording the closing report is a send.
    plan.sendLast = GetTrendDataKind() == 2;
    // The closure holds its own reader reference and a copy of the units setting, so the run does
    // not read the model from the worker thread.
    plan.run = [reader = m_source, units = m_trendUnits](
                   const std::vector<TrendRunEntry>& entries, const std::atomic<bool>& cancel,
                   TrendRunSink& sink) { return RunTrendAnalysis(*reader, entries, cancel, sink, units); };
    return true;
}

// Runs the analysis for the checked trends and returns only when the dialog has closed; true means
// the dialog was accepted. Without a recording, frames or a checked trend it returns false before
// any dialog opens.
bool CPMDriftline::Start(QWidget* parent)
{
    TrendRunPlan plan;
    if (!PlanTrendRun(plan))
        return false;
    const uint32_t count = plan.frames;
    if (count == 0) {
        winmsg::MessageBox(nullptr, L"数据文件中无数据可显示!", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    // Called for its effect as well as its count: it removes the series of the former run and adds
    // empty ones for this run.
    if (ShowCheckedTrends() == 0) {
        winmsg::MessageBox(nullptr, L"请选择显示至少一项数据趋势!", L"提示",
                           winmsg::MB_OK | winmsg::MB_ICONINFORMATION);
        return false;
    }
    // TrendSpanSeconds takes the frame time in milliseconds: 0.05 s a frame is passed as 50.
    const double msPerFrame = plan.secondsPerFrame * 1000;
    for (chart::IChartform* c : m_charts)
        if (c)
            c->SetXRange(0, TrendSpanSeconds(count, msPerFrame));
    // AddTrendPoints never overwrites a unit with an empty one, so units of the former run would
    // otherwise stay.
    for (auto& unit : m_units)
        unit.clear();

    const auto& entries = Entries();
    // The worker gets copies of the entries, taken before it starts, and only for trends that have
    // a series to receive points.
    std::vector<TrendRunEntry> run;
    for (int t = 0; t < kTrendCount; ++t)
        if (m_s.trendSlots[t].series >= 0)
            run.push_back({t, entries[t].element, entries[t].item, entries[t].order});

    CAnalysisProg progress(parent);
    views::ProgressRun runner(progress);
    progress.SetActions({}, [&runner]() { runner.Cancel(); });
    // The trend run reports its own end (the last report a send where the plan says so); a run that threw
    // closes the dialog as stopped.
    const views::ProgressOutcome outcome = runner.Exec(
        [&](const views::ProgressWorker& worker) {
            DialogTrendSink sink(worker, &progress, this, plan.sendLast, m_frameObserver);
            return plan.run(run, worker.CancelFlag(), sink);
        },
        [&progress](const views::ProgressOutcome& end) {
            if (end.end == views::ProgressEnd::Failed)
                progress.Stopped();
        });
    const int result = outcome.dialogResult;

    // Captions and ranges wait for the end of the run because the extremes are complete only then.
    // This also happens after a stopped run, whose points so far stay on the charts.
    for (int t = 0; t < kTrendCount; ++t) {
        if (m_s.trendSlots[t].series < 0)
            continue;
        UpdateTrendCaption(t);
        if (m_s.autoScale)
            FitTrendYRange(t);
    }
    // Selects the series with handle 0 on each screen; a screen where no trend has that handle is
    // cleared instead.
    for (int n = 0; n < kMaxTrendScreens; ++n)
        SelectTrendSeries(n, 0);
    RedrawAll();
    return result == QDialog::Accepted;
}

} // namespace tabulon
