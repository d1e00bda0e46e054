/*
 * Draws the FFT spectra of one recorded frame as up to eight channels on the four rows of a chart.
 * CFFTChartGraph wraps the chart and its rows; CHarmControl decides what each entry draws, how it
 * is named and how it is scaled. Both work on one FftWaveConfig, whose entries keep the channel
 * ids the rows hand out. The calls build on each other: CreateGraph, CreateConfigList to fill the
 * choices, ResetChannels to make the channels, then LoadFrame to decode on a worker and post the
 * points back. Wording a point label also moves the y axis to that point's channel.
 */
#include "views/Tabulon_Qw75/ReportCharts.h"

#include "app/device/CQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "base/bytes/Codec.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "chart/IWaveData.h"
#include "data/CQwDataContainer.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75UpdateData.h"
#include "views/kit/report/Dialogs.h"
#include "views/kit/report/core/Qw75Reader.h"
#include "views/Tabulon_Qw75/ChartLists.h"
#include "views/Tabulon_Qw75/ReportChartParts.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace tabulon75 {

using namespace parts;

namespace layout = device::layout;

// ---- CFFTChartGraph ----

CFFTChartGraph::~CFFTChartGraph()
{
    // The rows hold this object as their event sink, so they are detached before the chart is
    // released; a late event would otherwise reach an object that is being destroyed.
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->ClearEventSink();
    ReleaseChart(m_chart, {m_rows[0], m_rows[1], m_rows[2], m_rows[3]});
}

// Gives null for a screen outside 0 to 3 and for a row that could not be made. The methods below
// test the result, so an entry with such a screen is skipped without an error.
chart::IWaveRow* CFFTChartGraph::Row(int screen) const
{
    return screen >= 0 && screen < 4 ? m_rows[static_cast<size_t>(screen)] : nullptr;
}

// Builds the chart once: a later call finds m_chart set and returns, while a failed
// CreateChartform leaves it null so that the next call tries again.
void CFFTChartGraph::Create(QWidget* parent, QWidget* menuOwner, chart::ILabelEventListener* labels)
{
    if (m_chart)
        return;
    m_chart = CreateChartform();
    if (!m_chart)
        return;
    m_window = m_chart->Create(parent, 4042, L"", 1);
    m_menuOwner = menuOwner;
    if (parent)
        Resize(parent->width(), parent->height());
    for (chart::IWaveRow*& row : m_rows) {
        row = NewRow(L"FFT视图", m_window, 0.0, true, labels, 0);
        if (!row)
            continue;
        // Row events come back through this sink, which is how OnRightUp gets to show the menu.
        row->SetEventSink(this);
        m_chart->AddRow(row);
    }
    m_chart->SetBackColor(0);
    m_chart->SetXLabelFormat(2);
    m_chart->SetXRange(-1000, 50000);
    if (m_window)
        m_window->show();
}

// Stores the id the row gives out in the entry, and the later calls for points, captions and
// ranges address the channel by that id. Without a row the entry keeps its old id, so
// ResetChannels sets it to -1 beforehand.
void CFFTChartGraph::AddChannel(FftWaveConfig& config, int entry)
{
    if (entry < 0 || entry >= 8)
        return;
    FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen))
        e.channel = row->AddChannel(e.caption.c_str(), e.colour, 0, -1);
}

// Passes no x: the row places the samples by their order and its x step, so the step has to fit
// the recording. At 24.4140625 Hz a step, the third sample stands at 48.828125 Hz.
void CFFTChartGraph::AddPoint(FftWaveConfig& config, int entry, double y)
{
    if (entry < 0 || entry >= 8)
        return;
    const FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen))
        row->AddSample(e.channel, y, 0, true, false);
}

void CFFTChartGraph::ShowScreen(int screen, bool show)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetVisible(show ? 1 : 0);
}

// The step belongs to the whole row, so entries that share a screen share it too, and the last one
// set counts.
void CFFTChartGraph::SetXStep(FftWaveConfig& config, int entry, double step)
{
    if (entry >= 0 && entry < 8)
        if (chart::IWaveRow* row = Row(config.entries[static_cast<size_t>(entry)].screen))
            row->SetXStep(step);
}

void CFFTChartGraph::SetXSpanLimits(double min, double max)
{
    // An empty span is ignored: a recording with a rate of 0 would ask for 0 to 0 and leaves the
    // limits as they are.
    if (m_window && max > min)
        m_chart->SetXSpanLimits(min, max);
}

// Keeps the width of the present range but starts it a fiftieth left of zero, so that the line at
// 0 Hz does not stick to the edge. A width of 50000 gives -1000 to 50000, the range Create starts
// with.
void CFFTChartGraph::ResetXRange()
{
    if (!m_chart)
        return;
    double a = 0, b = 0;
    m_chart->GetXRange(&a, &b);
    const double w = std::fabs(b - a);
    m_chart->SetXRange(-0.02 * w, w);
}

void CFFTChartGraph::SetChannelCaption(FftWaveConfig& config, int entry, const std::wstring& text)
{
    if (entry < 0 || entry >= 8)
        return;
    const FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen)) {
        row->SetChannelName(e.channel, text.c_str());
        row->ShowLegend(config.legend ? 1 : 0);
    }
}

void CFFTChartGraph::ClearChannels()
{
    for (chart::IWaveRow* row : m_rows)
        if (row)
            row->RemoveAllChannels();
}

void CFFTChartGraph::Resize(int width, int height)
{
    if (m_window) {
        m_window->setGeometry(0, 0, width, height);
        m_window->update();
    }
}

// Takes the maximum before the minimum, while the row wants them the other way round; swapping the
// arguments at a call would turn the axis over. The draw mode is set again here from m_bars, so a
// channel made after a switch to bars follows it.
void CFFTChartGraph::SetChannelYRange(FftWaveConfig& config, int entry, double max, double min)
{
    if (!m_window || entry < 0 || entry >= 8)
        return;
    const FftWaveEntry& e = config.entries[static_cast<size_t>(entry)];
    if (chart::IWaveRow* row = Row(e.screen)) {
        row->SetChannelRange(e.channel, min, max);
        row->SetDrawMode(m_bars ? 1 : 0);
    }
}

void CFFTChartGraph::SetBarMode(bool bars)
{
    // Remembered as well as applied, because the context menu's check marks and SetChannelYRange
    // read it later.
    m_bars = bars;
    for (chart::IWaveRow* row : m_rows)
        if (row) {
            row->SetDrawMode(bars ? 1 : 0);
            row->Redraw();
        }
}

void CFFTChartGraph::ShowYAxis(bool show)
{
    if (m_chart)
        m_chart->SetAxisFlags(show ? 1 : 0, 2);
}

void CFFTChartGraph::SetYUnit(int screen, const std::wstring& unit)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetUnit(unit.c_str());
}

void CFFTChartGraph::SetAxisColor(int screen, uint32_t colour)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetAxisColor(colour);
}

void CFFTChartGraph::SetAxisChannel(int screen, bool on, int id)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetAxisChannel(on ? 1 : 0, id);
}

void CFFTChartGraph::SetScreenTitle(int screen, const std::wstring& title)
{
    if (chart::IWaveRow* row = Row(screen))
        row->SetTitle(title.c_str());
}

// Builds a new menu per call, so the check marks show the style in use at that moment. The caller
// owns it through the pointer although m_menuOwner is its Qt parent; deleting it first is fine, as
// Qt then takes it off the parent's children.
std::unique_ptr<QMenu> CFFTChartGraph::MakeContextMenu() const
{
    auto menu = std::make_unique<QMenu>(m_menuOwner);
    menu->setObjectName(QStringLiteral("6024"));
    QAction* curves = menu->addAction(QStringLiteral("曲线(&W)"));
    curves->setObjectName(QStringLiteral("32779"));
    curves->setCheckable(true);
    curves->setChecked(!m_bars);
    QAction* bars = menu->addAction(QStringLiteral("棒状图(&B)"));
    bars->setObjectName(QStringLiteral("32778"));
    bars->setCheckable(true);
    bars->setChecked(m_bars);
    // The actions capture a copy of the handler and not this object, so a triggered action does
    // not read the graph's members to find it.
    const std::function<void(int)> handler = m_menuHandler;
    QObject::connect(curves, &QAction::triggered, menu.get(), [handler]() {
        if (handler)
            handler(32779);
    });
    QObject::connect(bars, &QAction::triggered, menu.get(), [handler]() {
        if (handler)
            handler(32778);
    });
    return menu;
}

void CFFTChartGraph::OnRightUp(const chart::POINT* point)
{
    if (!m_chart || !m_window || !point)
        return;
    const std::unique_ptr<QMenu> menu = MakeContextMenu();
    // exec blocks until the menu closes, so the pointer may free it on return. The point is
    // relative to the chart window and has to be mapped to the screen.
    menu->exec(m_window->mapToGlobal(QPoint(point->x, point->y)));
}

// ---- CHarmControl ----

FftWaveConfig::FftWaveConfig()
{
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].caption = L"FFT" + std::to_wstring(i + 1);
        entries[i].colour = kFftPalette[i];
    }
    // -1 means that the row has no source yet; FillChannelChoices then starts it on the choice of
    // its own position.
    selected.fill(-1);
}

// Words the label of a point and leaves other kinds untouched. A channel without a source gets an
// empty value after "y = ", and an x of 48.828125 is shown as 48.83Hz.
void CFFTLabelSetter::FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int)
{
    if (kind != chart::LABEL_DOT || !m_owner || !text)
        return;
    std::wstring value;
    if (!m_owner->FormatChannelValue(values.dot.channel, value, values.dot.y))
        value.clear();
    SetLine(text, 0, L"y = " + value);
    SetLine(text, 1, Format(L"x = %.2fHz", values.dot.x));
    text->lineCount = 2;
    // A side effect of the wording: the y axis, its unit and the row title change to the channel
    // the label belongs to.
    m_owner->SelectAxisChannel(values.dot.channel);
}

CHarmControl::CHarmControl()
{
    m_labels.SetOwner(this);
}

CHarmControl::~CHarmControl()
{
    // The rows were given the address of m_labels, so the graph goes first, while the label setter
    // still exists, whatever the order of the members.
    m_graph.reset();
}

// The pane carries the chart, while the view is the parent of the context menu and is later handed
// to the analysis in LoadFrame. The handler captures this object, which owns the graph that stores
// it.
void CHarmControl::CreateGraph(QWidget* pane, QWidget* view)
{
    if (m_graph)
        return;
    m_view = view;
    m_graph = std::make_unique<CFFTChartGraph>();
    m_graph->Create(pane, view, &m_labels);
    m_graph->SetMenuHandler([this](int command) {
        if (m_graph)
            m_graph->SetBarMode(command == 32778);
    });
}

// Makes the list on the first call but refills the source choices on each one, so calling it again
// with another recording brings an existing list up to date.
CFFTWaveConfigList* CHarmControl::CreateConfigList(QWidget* parent, Qw75FrameSource* source)
{
    if (!m_list) {
        m_list = new CFFTWaveConfigList(parent);
        m_list->setObjectName(QStringLiteral("59648"));
        m_list->SetOwner(this);
        m_list->SetupList();
    }
    FillScreenChoices();
    FillChannelChoices(source);
    return m_list;
}

void CHarmControl::FillScreenChoices()
{
    // The rows are dealt out once. Without a graph listReady stays unset and the next call tries
    // again; after that, screens picked later are not put back to 0.
    if (!m_graph || m_config.listReady == 1)
        return;
    for (int i = 0; i < 4; ++i)
        m_graph->ShowScreen(i, i < 1);
    for (FftWaveEntry& e : m_config.entries)
        e.screen = 0;
    m_config.listReady = 1;
    if (m_list)
        m_list->RefreshScreens();
}

// Counts for the source last given to ResetChannels or LoadFrame, not the one the choices were
// filled from. Before either call it is 0.
int CHarmControl::ElementCount() const
{
    return m_source ? ElementCountOf(m_source->Info()) : 0;
}

// Numbers sources in one sequence: elements are 0 to n - 1 and wiring group k is n + k. With four
// element slots, two of them installed, and one group, the list has 2 * 4 + 2 = 10 choices and the
// group is element 4. A null source leaves the old choices in place.
void CHarmControl::FillChannelChoices(Qw75FrameSource* source)
{
    if (!source)
        return;
    const IQwInfo& info = source->Info();
    const int n = ElementCountOf(info);
    std::vector<FftChoice> choices;
    for (int e = 0; e < n; ++e)
        if (ElementPresent(info, e))
            for (int function : {14, 15, 16, 18})
                choices.push_back({false, e, function});
    data::Qw75UpdateData update;
    data::BuildSigmaGroups(info, update, static_cast<uint32_t>(n));
    // Groups are offered with the two power functions alone, as ChannelFullScale and LoadFrame
    // have no group value for 14 and 15.
    for (size_t k = 0; k < update.groups.size(); ++k)
        for (int function : {16, 18})
            choices.push_back({false, n + static_cast<int>(k), function});
    // A cell offers at most 40 choices.
    if (choices.size() > 40)
        choices.resize(40);
    // Each row keeps the source it had (element and function) where the new recording offers it, else the
    // first choice of its element, else the first; a row that had none yet starts on the choice of its own
    // position, so that the eight rows begin on eight different sources.
    for (size_t r = 0; r < 8; ++r) {
        const int had = m_config.selected[r];
        const bool known = had >= 0 && static_cast<size_t>(had) < m_config.choices.size();
        // A new row beyond the end of a short list falls back to the first choice: with six
        // choices, rows 6 and 7 both start on choice 0.
        int pick = known || r >= choices.size() ? 0 : static_cast<int>(r);
        if (known) {
            const FftChoice previous = m_config.choices[static_cast<size_t>(had)];
            int sameElement = -1;
            for (size_t c = 0; c < choices.size(); ++c) {
                if (choices[c].element == previous.element && choices[c].function == previous.function) {
                    pick = static_cast<int>(c);
                    // -2 marks an exact match, so that the fallback after the loop does not
                    // replace the pick with the element's first choice.
                    sameElement = -2;
                    break;
                }
                if (choices[c].element == previous.element && sameElement == -1)
                    sameElement = static_cast<int>(c);
            }
            if (sameElement >= 0)
                pick = sameElement;
        }
        m_config.selected[r] = choices.empty() ? -1 : pick;
    }
    // The old list has to stay until here, because the loop looks up each row's previous source
    // through its old index. From now on the indices in selected refer to the new list.
    m_config.choices = std::move(choices);
    if (m_list)
        m_list->RefreshSources(source);
}

// Looks up what an entry draws. Both outputs are written on success alone, and a selection of -1
// or one past the list counts as no source.
bool CHarmControl::EntrySource(int entry, int& function, int& element) const
{
    if (entry < 0 || entry >= 8)
        return false;
    const int c = m_config.selected[static_cast<size_t>(entry)];
    if (c < 0 || static_cast<size_t>(c) >= m_config.choices.size())
        return false;
    function = m_config.choices[static_cast<size_t>(c)].function;
    element = m_config.choices[static_cast<size_t>(c)].element;
    return true;
}

// Makes the channels anew for a recording; LoadFrame appends to them, so without this call first a
// second frame's points would follow those of the frame before.
void CHarmControl::ResetChannels(Qw75FrameSource* source)
{
    if (!source || !m_graph)
        return;
    m_graph->ClearChannels();
    // Has to be set before the loop, since UpdateChannelCaption returns at once without a source.
    m_source = source;
    const auto points = records::get(source->Info().GetMeasureInfo(), layout::measure::kFftPoints);
    const auto rate = records::get(source->Info().GetMeasureInfo(), layout::measure::kFftRate);
    // The distance between two lines: 100000 / 4096 gives 24.4140625 Hz. With no points the step
    // is 1, which avoids a division by zero.
    m_xStep = points == 0 ? 1.0 : static_cast<double>(rate) / static_cast<double>(points);
    m_graph->SetXSpanLimits(0, rate);
    m_graph->ResetXRange();
    for (int i = 0; i < 8; ++i) {
        FftWaveEntry& e = m_config.entries[static_cast<size_t>(i)];
        // Hidden entries keep -1, so an id from the earlier set of channels can no longer match
        // them in SelectAxisChannel or FormatChannelValue.
        e.channel = -1;
        if (!e.shown)
            continue;
        // The channel comes before its caption, as the caption is set through the id stored here.
        m_graph->AddChannel(m_config, i);
        int function = 0, element = 0;
        if (EntrySource(i, function, element)) {
            UpdateChannelCaption(function, i, element);
            m_graph->SetXStep(m_config, i, m_xStep);
        }
    }
}

// The limits in the caption come from the measuring ranges and not from the loaded points, so they
// can be named before a frame is read: "FFT1 U1 min:0.00V max:600.00V".
void CHarmControl::UpdateChannelCaption(int function, int entry, int element)
{
    if (!m_graph || !m_source)
        return;
    const int n = ElementCount();
    // Elements are shown counting from 1 and groups by letter: with n = 4, element 0 reads "1" and
    // element 4 reads "∑A".
    const std::wstring elementText = element < n
                                         ? std::to_wstring(element + 1)
                                         : std::wstring(L"∑") + static_cast<wchar_t>(L'A' + element - n);
    m_graph->SetChannelCaption(m_config, entry,
                               FftCaption(m_config.entries[static_cast<size_t>(entry)].caption, function,
                                          elementText, ChannelFullScale(element, function)));
}

namespace {

double ElementFullScale(const IQwInfo& info, int element, int function)
{
    const auto record = info.GetElementInfo(element);
    const double u = records::get(record, layout::element::kVoltageRange);
    const double i = records::get(record, layout::element::kCurrentRange);
    const bool ext = records::get(record, layout::element::kExtSensor) != 0;
    const double extRange = records::get(record, layout::element::kExtSensorRange);
    const double extRatio = records::get(record, layout::element::kExtSensorRatio);
    const bool vtOn = records::get(record, layout::element::kVoltageScaleOn) != 0;
    const bool ctOn = records::get(record, layout::element::kCurrentScaleOn) != 0;
    const double vt = records::get(record, layout::element::kVoltageScale);
    const double ct = records::get(record, layout::element::kCurrentScale);
    const double sf = records::get(record, layout::element::kPowerScale);
    switch (function) {
    case 14:
        return vtOn ? u * vt : u;
    case 15: {
        // With an external sensor its range times its ratio stands in for the current range, and
        // the current scale is applied on top of either.
        const double range = ext ? extRange * extRatio : i;
        return ctOn ? range * ct : range;
    }
    case 16:
    case 18:
        // Both power functions share one full scale: ranges of 600 V and 5 A without scaling give
        // 3000.
        return vtOn || ctOn ? u * i * sf : u * i;
    default:
        return 0;
    }
}

} // namespace

// An element's full scale comes from its own ranges, a group's is the sum over its installed
// members: two elements of 3000 W give 6000 W. A group has none for voltage or current, and 0 is
// returned then, as it is without a source.
double CHarmControl::ChannelFullScale(int element, int function) const
{
    if (!m_source)
        return 0;
    const IQwInfo& info = m_source->Info();
    const int n = ElementCount();
    if (element < n)
        return ElementFullScale(info, element, function);
    if (function != 16 && function != 18)
        return 0;
    data::Qw75UpdateData update;
    data::BuildSigmaGroups(info, update, static_cast<uint32_t>(n));
    const size_t k = static_cast<size_t>(element - n);
    // The groups are built anew from the recording, so a group number kept from another one may
    // lie past the end.
    if (k >= update.groups.size())
        return 0;
    double sum = 0;
    // A group may reach over an element that is not installed: it adds nothing.
    for (int32_t e = update.groups[k].first; e <= update.groups[k].last && e < n; ++e)
        if (ElementPresent(info, e))
            sum += ElementFullScale(info, e, function);
    return sum;
}

// Returns false when no entry is shown; true means that the load was started and the axes were
// set, not that points were found.
bool CHarmControl::LoadFrame(Qw75FrameSource* source, int frame)
{
    m_frame = frame;
    m_source = source;
    int shown = 0;
    for (const FftWaveEntry& e : m_config.entries)
        shown += e.shown ? 1 : 0;
    if (shown == 0)
        return false;
    const uint32_t points =
        source ? records::get(source->Info().GetMeasureInfo(), layout::measure::kFftPoints) : 0;
    // The expected progress steps: one for each full 2000 points but at least one, times the shown
    // entries. 4096 points and eight entries give 8 * 2 = 16.
    const int total = source && m_graph ? shown * static_cast<int>(std::max<uint32_t>(points / 2000, 1)) : 0;
    m_lastTotal = total;
    const int n = ElementCount();
    // Every entry's source is read here, on this thread; the worker only decodes.
    struct Job {
        int entry, function, element;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 8; ++i) {
        int function = 0, element = 0;
        if (m_config.entries[static_cast<size_t>(i)].shown && EntrySource(i, function, element))
            jobs.push_back({i, function, element});
    }
    // The lambda borrows jobs, n, source and frame by reference, so they must stay valid until the
    // worker has ended; letting this call return earlier would break it.
    tabulon::RunBehindAnalysis(
        m_view, total, true, [&](const std::atomic<bool>& cancel, const tabulon::AnalysisReports& reports) {
            const ParsedFrame parsed(*source, frame);
            const auto* fft = parsed.Get<data::CQwFFTData>();
            // A frame that holds no FFT data ends the work quietly and leaves the channels without
            // points.
            if (!fft)
                return true;
            for (const Job& job : jobs) {
                if (cancel)
                    return false;
                // Undoes the numbering of FillChannelChoices: with n = 4, element 4 becomes group
                // 0.
                const bool sum = job.element >= n;
                const uint32_t index = static_cast<uint32_t>(sum ? job.element - n : job.element);
                records::Array<float> values;
                switch (job.function) {
                case 14:
                    // A group has no voltage or current spectrum, so its values stay empty and no
                    // point is drawn.
                    values = sum ? values : fft->GetElementSpectrum(index, 0);
                    break;
                case 15:
                    values = sum ? values : fft->GetElementSpectrum(index, 1);
                    break;
                case 16:
                    values = sum ? fft->GetGroupSpectrum(index, 0) : fft->GetElementSpectrum(index, 2);
                    break;
                case 18:
                    values = sum ? fft->GetGroupSpectrum(index, 1) : fft->GetElementSpectrum(index, 3);
                    break;
                default:
                    break;
                }
                // Shared, because the posted function may run after this pass of the loop has
                // ended and needs the values then.
                auto points = std::make_shared<std::vector<double>>();
                points->reserve(values.size());
                for (size_t v = 0; v < values.size(); ++v)
                    points->push_back(PlotValue(values.value(v)));
                // Adding points touches the chart and the config, so it is posted instead of being
                // done by the worker. The graph is tested when the function runs.
                reports.Post([this, entry = job.entry, points]() {
                    if (!m_graph)
                        return;
                    for (const double y : *points)
                        m_graph->AddPoint(m_config, entry, y);
                });
                for (size_t v = 0; v < points->size(); ++v)
                    if (v % 1000 == 0 || v + 1 == points->size())
                        reports.Step();
            }
            return true;
        });
    ApplyYRanges();
    // The axis goes to the first entry that has a channel. If none has one, 0 is passed, matches
    // no entry, and SelectAxisChannel returns false.
    int first = 0;
    for (const FftWaveEntry& e : m_config.entries)
        if (e.channel >= 0) {
            first = e.channel;
            break;
        }
    SelectAxisChannel(first);
    return true;
}

// Sets each range from the full scale and not from the data, so frames of one recording can be
// compared by eye: 600 gives 0 to 600.
void CHarmControl::ApplyYRanges()
{
    if (!m_graph)
        return;
    for (int i = 0; i < 8; ++i) {
        int function = 0, element = 0;
        if (!EntrySource(i, function, element))
            continue;
        const double m = ChannelFullScale(element, function);
        double lo = 0, hi = 1;
        if (IsUsable(m) && std::fabs(m) >= 1e-6)
            lo = 0, hi = m;
        else if (IsUsable(m))
            lo = -1, hi = m + 1;
        m_graph->SetChannelYRange(m_config, i, hi, lo);
    }
}

// Finds the entry by its channel id and turns its row's unit, axis colour and title to it. Returns
// false, with nothing changed, for an unknown id or an entry without a source.
bool CHarmControl::SelectAxisChannel(int id)
{
    if (!m_graph || !m_source)
        return false;
    for (int i = 0; i < 8; ++i) {
        const FftWaveEntry& e = m_config.entries[static_cast<size_t>(i)];
        // Hidden entries carry -1 as their id, so a negative id must not be allowed to match one
        // of them.
        if (e.channel != id || id < 0)
            continue;
        int function = 0, element = 0;
        if (!EntrySource(i, function, element))
            return false;
        const int n = ElementCount();
        const std::wstring elementText = element < n
                                             ? std::to_wstring(element + 1)
                                             : std::wstring(L"∑") + static_cast<wchar_t>(L'A' + element - n);
        m_graph->ShowYAxis(true);
        m_graph->SetYUnit(e.screen, std::wstring(data::GetQw75FunctionSI(function)));
        m_graph->SetAxisColor(e.screen, e.colour);
        m_graph->SetAxisChannel(e.screen, true, id);
        // The channels share their lines: the one whose axis shows is drawn over the others.
        if (chart::IWaveRow* row = m_graph->Row(e.screen))
            row->SetTopChannel(id);
        m_graph->SetScreenTitle(
            e.screen, e.caption + L"  " + std::wstring(data::GetQw75FunctionName(function)) + elementText);
        return true;
    }
    return false;
}

// The unit follows from the entry's function, so 0.05 on a voltage channel reads "50.0000mV". On
// false the text is left as it was, and FormatText clears it.
bool CHarmControl::FormatChannelValue(int id, std::wstring& text, double value) const
{
    for (int i = 0; i < 8; ++i) {
        if (m_config.entries[static_cast<size_t>(i)].channel != id || id < 0)
            continue;
        int function = 0, element = 0;
        if (!EntrySource(i, function, element))
            return false;
        text = FftValueText(value, std::wstring(data::GetQw75FunctionSI(function)));
        return true;
    }
    return false;
}

} // namespace tabulon75
