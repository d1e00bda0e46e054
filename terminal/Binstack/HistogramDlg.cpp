/*
 * Shows per-order values as bars in up to three stacked bands, each with an optional list of its
 * largest values and an optional cursor read-out. Frames come in through TakeFrame, which copies
 * them under m_frameLock and queues Redraw; Redraw later draws from that copy on the widget's own
 * thread. Keys run through DispatchKey to rowHandler, which changes the page, toggles a list or
 * opens a settings dialog, and OnSettingChanged then brings labels, graphs, lists and cursors into
 * line with m_settings. ShowDisplay has to make the window before frames, posted settings or
 * record changes have any effect. The small class at the end forwards the host's calls to the
 * widget as long as it exists.
 */
#include "terminal/Binstack/HistogramDlg.h"

#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"
#include "terminal/Binstack/HistoConfigDlg.h"
#include "terminal/Binstack/HistogramData.h"
#include "terminal/HostWindow.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Trace colours (0x00BBGGRR) and the second colour of every trace.
constexpr COLORREF kTraceColours[] = {0x4195FC, 0x0DF2A8, 0xE3DE06};
constexpr COLORREF kSecondColour = 0xE6E6E6;

// What rowHandler does when a row's key is pressed; DispatchKey reports kNoHandler rows as not
// handled.
enum Handler { kNoHandler, kBack, kPage, kFunctionDlg, kElementDlg, kToggleList, kDialog };

// One menu row. On the page of row 23 the rows must stay in groups of three per trace, in trace
// order, because the trace is found as page index / 3.
struct MenuRow {
    // Also the index into m_labels, so it must stay below kRowCount.
    int id;
    // Looked up by localise; an empty key keeps the built-in label.
    const char* textKey;
    const char* label;
    // The soft key's place on its page, and also its digit key: DispatchKey matches position p to
    // key 49 + p.
    int position;
    int flags;
    // Id of the row whose page shows this one; -1 for a row that is on no other row's page.
    int parent;
    Handler handler;
    int dialog; // the dialog kind of kDialog rows
};

// The menu rows by id; the ids in between are empty rows.
constexpr MenuRow kRows[] = {
    {0, "", "", 0, 0, -1, kBack, 0},
    {1, "Element", "element", 0, 0, -1, kNoHandler, 0},
    {23, "Item", "Item", 0, 2, -1, kPage, 0},
    {24, "Format", "Format", 0, 2, -1, kPage, 0},
    {61, "Cursor", "Cursor", 0, 2, -1, kPage, 0},
    {63, "Function1", "Function1", 0, 1, 23, kFunctionDlg, 2},
    {64, "Element1", "Element1", 1, 1, 23, kElementDlg, 3},
    {65, "ShowList1", "ShowList1", 2, 0, 23, kToggleList, 0},
    {66, "Function2", "Function2", 3, 1, 23, kFunctionDlg, 2},
    {67, "Element2", "Element2", 4, 1, 23, kElementDlg, 3},
    {68, "ShowList2", "ShowList2", 5, 0, 23, kToggleList, 0},
    {69, "Function3", "Function3", 6, 1, 23, kFunctionDlg, 2},
    {70, "Element3", "Element3", 7, 1, 23, kElementDlg, 3},
    {71, "ShowList3", "ShowList3", 8, 0, 23, kToggleList, 0},
    {72, "BarFormat", "Format ", 0, 1, 24, kDialog, 4},
    {73, "StartOrder", "Start Order", 1, 1, 24, kDialog, 5},
    {74, "EndOrder", "End Order", 2, 1, 24, kDialog, 6},
    {75, "FftVerticalScale", "FftVerticalScale", 3, 1, 24, kDialog, 11},
    {76, "BarCursor", "Bar Cursor", 0, 1, 61, kDialog, 7},
    {77, "BarC1", "Bar C1 +", 1, 1, 61, kDialog, 8},
    {78, "BarC2", "Bar C2 \xc3\x97", 2, 1, 61, kDialog, 9},
};
// One more than the highest id in kRows (78), as labels are indexed by id; a row with a higher id
// needs a larger count here.
constexpr int kRowCount = 79;

// Gives null for the ids between the rows, such as 30, so a key code can be tried as an id without
// a check beforehand.
const MenuRow* RowById(int id)
{
    for (const MenuRow& r : kRows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// The cut to 32 bits wraps after about 49.7 days; TakeFrame subtracts unsigned values, so its
// interval stays right across the wrap.
std::uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The item's label without its leading and trailing digits ("U1" is "U").
std::string BareName(std::string name)
{
    // "3U12" becomes "3U" here and "U" below. A name of digits alone is emptied here, and the rest
    // then yields an empty string.
    while (!name.empty() && name.back() >= '0' && name.back() <= '9')
        name.pop_back();
    std::size_t lead = 0;
    while (lead < name.size() && name[lead] >= '0' && name[lead] <= '9')
        ++lead;
    return name.substr(lead);
}

} // namespace

// The host table is dereferenced at once, so it must not be null. The record and its counts are
// stored before loadSettings, which reads both. No window is placed in the host yet; ShowDisplay
// does that.
CHistogramDlg::CHistogramDlg(int id, const DisplayHostTable* host, const QwInfo* record)
    : m_table(*host), m_host(FirstNineEntries(host)), m_mode(id), m_clock(&SteadyTicks)
{
    // Qt then leaves the background alone, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Works on the member copy of the table, which stays in place as long as this object does.
    m_texts = std::make_unique<CStrResManager>(&m_table, nullptr, 0);
    m_labels.assign(kRowCount, std::string());
    for (const MenuRow& r : kRows)
        m_labels[static_cast<std::size_t>(r.id)] = r.label;
    registerCommands();
    m_record.Assign(record);
    m_counts = CountsOf(record);
    loadSettings();
}

CHistogramDlg::~CHistogramDlg()
{
    // The dialog holds the addresses of m_settings and m_defaults, so it goes while they still
    // exist; the base class deletes child widgets only after the members are gone.
    delete m_dialog.data();
    std::scoped_lock lock(m_frameLock);
    m_taken.Clear();
}

// Loads the current and the default settings against the same order limits and counts. Without a
// record the limits are 0 and kMaxOrder.
void CHistogramDlg::loadSettings()
{
    const QwInfo* r = m_record.record();
    const std::int32_t lowest = r ? r->get(qwinfo::hrm_min_order) : 0;
    const std::int32_t highest = r ? r->get(qwinfo::hrm_max_order) : HistogramSettings::kMaxOrder;
    const auto mode = static_cast<std::uint32_t>(m_mode);
    m_settings.Load(m_table.currentSettings, mode, lowest, highest, m_counts);
    m_defaults.Load(m_table.defaultSettings, mode, lowest, highest, m_counts);
}

std::string CHistogramDlg::TextByName(const char* name)
{
    return m_texts->TextByName(name);
}

// Queues work for the widget's thread. It runs from the event loop even when posted from that same
// thread, so a caller that holds m_frameLock has left it before a posted Redraw takes it.
void CHistogramDlg::post(std::function<void()> work)
{
    QPointer<CHistogramDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, work = std::move(work)] {
            // The work captures a plain this, so it is dropped once the widget is gone.
            if (self)
                work();
        },
        Qt::QueuedConnection);
}

void CHistogramDlg::postRedraw()
{
    post([this] { Redraw(); });
}

// A return of 1 means queued, not yet applied; 0 means there is no window to update.
int CHistogramDlg::PostSetting(int setting, int trace)
{
    if (!m_windowMade)
        return 0;
    post([this, setting, trace] { OnSettingChanged(setting, trace); });
    return 1;
}

// Reading and writing codes come in pairs 256 apart: 4 reads the format and 260 sets it. The
// handlers refer to m_settings itself, so they see values loaded after registration.
void CHistogramDlg::registerCommands()
{
    HistogramSettings& s = m_settings;
    using I = std::int32_t;
    Register<I()>(m_commands, 1, -1, -1, [&s] { return static_cast<I>(s.CurrentTrace()); });
    // A trace outside 0 .. 2 reads as 0, and the call still returns 1.
    Register<int(I, I&)>(m_commands, 2, -1, -1, [&s](I t, I& v) {
        v = t >= 0 && t <= 2 ? s.Trace(static_cast<std::uint32_t>(t)).item.code : 0;
        return 1;
    });
    Register<int(I, I&)>(m_commands, 3, -1, -1, [&s](I t, I& v) {
        v = t >= 0 && t <= 2 ? s.Trace(static_cast<std::uint32_t>(t)).item.element : 0;
        return 1;
    });
    Register<I()>(m_commands, 4, -1, -1, [&s] { return s.Format(); });
    Register<I()>(m_commands, 5, -1, -1, [&s] { return s.StartOrder(); });
    Register<I()>(m_commands, 6, -1, -1, [&s] { return s.EndOrder(); });
    Register<bool()>(m_commands, 7, -1, -1, [&s] { return s.ShowCursor(); });
    Register<I()>(m_commands, 8, -1, -1, [&s] { return s.BarCursor1(); });
    Register<I()>(m_commands, 9, -1, -1, [&s] { return s.BarCursor2(); });
    Register<int(I)>(m_commands, 257, 1, -1,
                     [&s](I v) { return s.SetCurrentTrace(static_cast<std::uint32_t>(v)) ? 1 : 0; });
    Register<int(I, I)>(m_commands, 258, 2, -1, [&s](I t, I code) {
        return s.SetItemFunction(static_cast<std::uint32_t>(t), code) ? 1 : 0;
    });
    Register<int(I, I)>(m_commands, 259, 3, -1, [&s](I t, I element) {
        return s.SetItemElement(static_cast<std::uint32_t>(t), element) ? 1 : 0;
    });
    Register<int(I)>(m_commands, 260, 4, -1, [&s](I v) { return s.SetFormat(v) ? 1 : 0; });
    Register<int(I)>(m_commands, 261, 5, -1, [&s](I v) { return s.SetStartOrder(v) ? 1 : 0; });
    Register<int(I)>(m_commands, 262, 6, -1, [&s](I v) { return s.SetEndOrder(v) ? 1 : 0; });
    Register<int(bool)>(m_commands, 263, 7, -1, [&s](bool v) { return s.SetShowCursor(v) ? 1 : 0; });
    Register<int(I)>(m_commands, 264, 8, -1, [&s](I v) { return s.SetBarCursor1(v) ? 1 : 0; });
    Register<int(I)>(m_commands, 265, 9, -1, [&s](I v) { return s.SetBarCursor2(v) ? 1 : 0; });
    // Codes 0 and 256 both queue OnSettingChanged for the setting in the first argument. A number
    // outside 0 .. 9 becomes 0, and the second argument is ignored.
    for (std::uint32_t apply : {0u, 256u})
        Register<int(I, I)>(m_commands, apply, -1, -1,
                            [this](I n, I) { return PostSetting(n >= 0 && n < 10 ? n : 0, 0); });
}

int CHistogramDlg::Command(int code, void* data, std::uint32_t* size)
{
    return m_commands.ExecCmd(static_cast<std::uint32_t>(code), data, size);
}

void CHistogramDlg::moveToRecord(const QwInfo* record)
{
    setGeometry(static_cast<int>(record->get(qwinfo::client_x)),
                static_cast<int>(record->get(qwinfo::client_y)),
                static_cast<int>(record->get(qwinfo::client_width)),
                static_cast<int>(record->get(qwinfo::client_height)));
}

// Integer division: a height of 500 with three bands gives 166, and the two rows left over at the
// bottom show only the black background.
int CHistogramDlg::BandHeight() const
{
    return height() / m_settings.Bands();
}

// Passes the trace's name, unit and prefix mode to its graph; a band without a graph is skipped.
// The logarithmic state depends on the scale and the item code only, so callers that changed just
// the element pass withLog as false.
void CHistogramDlg::configureTrace(int i, bool withLog)
{
    glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(i)];
    if (!graph)
        return;
    glgraph::CWaveSingleGraphGL* trace = graph->Trace();
    HistogramTrace& t = m_settings.Trace(static_cast<std::uint32_t>(i));
    std::string name, unit;
    FormatItemLabel(t.item, m_counts, &name, &unit);
    trace->SetName(name.c_str());
    trace->SetUnit(unit.c_str());
    if (withLog) {
        // Logarithmic bars need both the scale setting and an item code of 14 .. 18; with the same
        // setting, code 20 stays linear.
        const bool log = m_settings.Scale() == 1 && t.item.code >= 14 && t.item.code <= 18;
        if (trace->SetLogarithmic(log))
            trace->SetYRange(trace->Upper(), trace->Lower());
    }
    // Prefixes are for real units only: "V" turns them on, while an empty unit, degrees and
    // percent turn them off.
    trace->SetPrefixMode(!(unit.empty() || unit == "°" || unit == "%") ? 1 : 0);
    graph->update();
}

// Keeps the graphs that exist, makes the absent ones and removes those beyond the band count. It
// can therefore run again after each format change; layoutBands must follow to give kept graphs
// their new size.
void CHistogramDlg::createGraphs()
{
    const int n = m_settings.Bands();
    const int h = BandHeight();
    for (int i = 0; i < 3; ++i) {
        auto& slot = m_graphs[static_cast<std::size_t>(i)];
        HistogramTrace& t = m_settings.Trace(static_cast<std::uint32_t>(i));
        if (i >= n) {
            delete slot.data();
            // This plain pointer led into the graph just deleted, so it has to be cleared by hand,
            // unlike the slot.
            t.graph = nullptr;
            continue;
        }
        if (!slot) {
            auto* graph = new glgraph::CWaveGraphGL(this);
            graph->setObjectName(QStringLiteral("HistogramGraph%1").arg(i + 1));
            // list is 0 or 1 and serves as a factor, so a trace without a list gets the full
            // width.
            graph->setGeometry(0, i * h, width() - kListWidth * t.list, h);
            graph->SetTopRangeLabels(true);
            graph->SetVisibleRange(t.end, t.start);
            glgraph::CWaveSingleGraphGL* trace = graph->Trace();
            trace->SetColour(kTraceColours[i]);
            trace->SetSecondColour(kSecondColour);
            trace->SetDrawMode(glgraph::CWaveSingleGraphGL::kBars);
            // No range until Redraw works one out from a frame.
            trace->SetYRange(0, 0);
            graph->show();
            slot = graph;
        }
        t.graph = slot->Trace();
        configureTrace(i, true);
    }
}

// Removes all lists first, so those beyond a reduced band count do not stay behind.
void CHistogramDlg::createCharts()
{
    for (auto& chart : m_charts)
        delete chart.data();
    for (int i = 0; i < m_settings.Bands(); ++i)
        recreateChart(i);
}

// Leaves the slot empty when the trace's list is off or its band is not shown. A new list has
// neither place nor values: layoutBands and a redraw have to follow.
void CHistogramDlg::recreateChart(int t)
{
    if (t < 0 || t > 2)
        return;
    auto& chart = m_charts[static_cast<std::size_t>(t)];
    delete chart.data();
    if (!m_settings.Trace(static_cast<std::uint32_t>(t)).list || t >= m_settings.Bands())
        return;
    auto* made = new CHarmNumChart(this);
    made->setObjectName(QStringLiteral("HistogramList%1").arg(t + 1));
    made->show();
    chart = made;
}

// Places whatever graphs, lists and read-outs exist, so it runs after they are made. In a window
// 900 high, two bands of 450 carry the list over the graph, while three bands of 300 set it beside
// the graph.
void CHistogramDlg::layoutBands()
{
    const int n = m_settings.Bands();
    const int h = BandHeight();
    // Tall bands carry their list over the graph's right edge; short ones beside it.
    const bool over = h >= 301;
    for (int i = 0; i < 3; ++i) {
        auto& graph = m_graphs[static_cast<std::size_t>(i)];
        auto& chart = m_charts[static_cast<std::size_t>(i)];
        if (i >= n) {
            if (chart)
                chart->hide();
            continue;
        }
        const int w = kListWidth * m_settings.Trace(static_cast<std::uint32_t>(i)).list;
        if (graph) {
            graph->setGeometry(0, i * h, width() - (over ? 0 : w), h);
            // Comes after the graph's own geometry, from which cursorRect works.
            if (CLogCursorWnd* readout = m_cursorWnds[static_cast<std::size_t>(i)])
                readout->setGeometry(cursorRect(i));
        }
        if (chart) {
            chart->SetBorder(!over);
            // Over the graph, the list starts 30 below the band's top and ends 6 above its bottom:
            // a band of 450 gives a height of 414.
            chart->setGeometry(width() - w, i * h + (over ? 30 : 0), w, over ? h - 36 : h);
            chart->ResetScroll();
            chart->show();
            // In tall bands the list overlaps the graph and must lie above it to be seen.
            chart->raise();
            chart->update();
        }
    }
}

// A text that is not found or is empty leaves the label as it was. Keys already on screen change
// only when their page or label is next sent.
void CHistogramDlg::localise()
{
    for (const MenuRow& r : kRows) {
        if (!*r.textKey)
            continue;
        std::string text;
        if (m_texts->LookupText(r.textKey, &text) && !text.empty())
            m_labels[static_cast<std::size_t>(r.id)] = text.substr(0, 99);
    }
}

// The first successful call puts the widget into the host's window; later calls reuse it and
// rebuild what HideDisplay removed. It returns 0 without a record or host window, and as
// m_windowMade is then still false, a later call tries again.
int CHistogramDlg::ShowDisplay(const QwInfo* record)
{
    if (!record)
        return 0;
    m_record.Assign(record);
    {
        // TakeFrame reads the counts under this lock while it copies a frame.
        std::scoped_lock lock(m_frameLock);
        m_counts = CountsOf(record);
    }
    loadSettings();
    DisplayModeRecord mode;
    CallRequest(m_host.Request, displayrequest::kMode, &mode);
    if (m_windowMade) {
        moveToRecord(record);
        show();
        m_visible = true;
        createGraphs();
        createCharts();
        showBarCursors();
        layoutBands();
        return 1;
    }
    QWidget* parent = terminal::FindHostWindow(record->get(qwinfo::main_wnd_handle));
    if (!parent)
        return 0;
    // Must precede moveToRecord, as the position is relative to the parent. Changing the parent
    // also hides a Qt widget, hence the show() further down.
    setParent(parent);
    moveToRecord(record);
    m_windowMade = true;
    createGraphs();
    createCharts();
    showBarCursors();
    layoutBands();
    show();
    // From here on TakeFrame accepts frames, so the graphs have to be ready.
    m_visible = true;
    localise();
    return 1;
}

// Removes the dialog, read-outs and lists but keeps the graphs and the window. With m_visible
// false new frames are refused, and a Redraw still in the queue stops at its isHidden test.
int CHistogramDlg::HideDisplay()
{
    CloseConfigDialog();
    destroyBarCursors(0);
    for (auto& chart : m_charts)
        delete chart.data();
    m_visible = false;
    hide();
    return 1;
}

// Returns 0 when the frame's turn was taken and 1 when it was skipped. Skipped frames are not
// kept; the next one after the interval is used instead.
int CHistogramDlg::TakeFrame(const QW_DATA_HDR* header, const QW_DATA_EX* extended)
{
    // While Redraw is at work the frame is skipped rather than made to wait for the lock.
    if (!m_visible || m_drawing)
        return 1;
    const std::uint32_t now = m_clock();
    // The first frame passes whatever the clock says. The unsigned difference holds across a wrap:
    // now 5 and last 4294967290 give 11.
    if (m_frameTaken && now - m_lastFrame < kFrameInterval)
        return 1;
    m_lastFrame = now;
    m_frameTaken = true;
    {
        std::scoped_lock lock(m_frameLock);
        // If the copy fails, m_haveFrame is false and the next Redraw only clears the traces.
        m_haveFrame = m_taken.Take(header, extended, m_counts);
    }
    postRedraw();
    return 0;
}

// Draws each band from the copied frame: it limits the orders to those in the record, sets the
// range and the samples, fills the list, and refreshes the graphs once all bands are done. It
// holds m_frameLock so that the copy cannot change meanwhile.
int CHistogramDlg::Redraw()
{
    // Hidden by the host (not merely under a window not shown yet).
    if (!m_windowMade || isHidden())
        return 1;
    // Makes TakeFrame skip frames until drawing ends, so each way out below must reset it.
    m_drawing = true;
    const int n = m_settings.Bands();
    for (int i = 0; i < n; ++i)
        if (m_graphs[static_cast<std::size_t>(i)])
            m_graphs[static_cast<std::size_t>(i)]->ClearTraceLayer();
    std::scoped_lock lock(m_frameLock);
    if (!m_haveFrame) {
        m_drawing = false;
        return 0;
    }
    const QW_DATA_HDR& header = m_taken.Header();
    const QW_DATA_EX& extended = m_taken.Extended();
    for (int i = 0; i < n; ++i) {
        const HistogramTrace t = m_settings.Trace(static_cast<std::uint32_t>(i));
        glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(i)];
        CHarmNumChart* chart = m_charts[static_cast<std::size_t>(i)];
        if (!graph)
            continue;
        glgraph::CWaveSingleGraphGL* trace = graph->Trace();
        const auto entries = static_cast<std::int32_t>(histogram::OrderEntries(extended, t.item.element));
        // The record has nothing for this element, so old bars and list values are removed instead
        // of left standing.
        if (entries == 0) {
            trace->SetSamples(0, nullptr, 0);
            trace->SetYRange(0, 0);
            if (chart) {
                chart->SetValues({}, "");
                chart->update();
            }
            continue;
        }
        // With 40 entries the last order is 39: a range of 1 .. 50 is shown as 1 .. 39, and a
        // start of 45 shows 0 .. 0. The settings themselves stay unchanged.
        if (t.start > entries - 1)
            graph->SetVisibleRange(0, 0);
        else
            graph->SetVisibleRange(std::min(t.end, entries - 1), t.start);
        const std::vector<double> values = histogram::ExtractOrderValues(header, t, extended);
        const auto range = histogram::VerticalRange(m_record.record(), t.item, m_counts.channels, values);
        trace->SetYRange(range.first, range.second);
        // The first sample belongs to order t.start, which is passed along so that the bars stand
        // at their true orders.
        trace->SetSamples(values.size(), values.data(), t.start);
        if (chart && !values.empty()) {
            std::string name, unit;
            FormatItemLabel(t.item, m_counts, &name, &unit);
            chart->SetTitle(name);
            chart->SetValues(histogram::TopTen(values, t.start, t.item.code), unit);
            chart->update();
        }
    }
    for (int i = 0; i < n; ++i)
        if (m_graphs[static_cast<std::size_t>(i)])
            m_graphs[static_cast<std::size_t>(i)]->Refresh();
    m_drawing = false;
    // Runs with m_frameLock still held.
    if (m_redrawObserver)
        m_redrawObserver();
    return 0;
}

// May be called repeatedly: bands without a graph or with a visible read-out are passed over, and
// a hidden read-out is set up again rather than made anew.
void CHistogramDlg::showBarCursors()
{
    if (!m_settings.ShowCursor())
        return;
    for (int i = 0; i < m_settings.Bands(); ++i) {
        glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(i)];
        auto& slot = m_cursorWnds[static_cast<std::size_t>(i)];
        if (!graph || (slot && slot->isVisible()))
            continue;
        if (!slot) {
            slot = new CLogCursorWnd(this);
            slot->setObjectName(QStringLiteral("HistogramCursor%1").arg(i + 1));
        }
        CLogCursorWnd& readout = *slot;
        // Trace 1's read-out carries the orders; the others show their values only, under the same
        // cursors.
        readout.ShowXLines(i == 0);
        readout.ShowDeltaLines(false);
        readout.SetXMode(CCursorWnd::kWhole);
        readout.Create(cursorRect(i), this);
        readout.raise();
        // Both cursors read the same trace and differ only in their order.
        readout.SetSourceA(graph->Trace());
        readout.SetSourceB(graph->Trace());
        readout.SetPositionA(m_settings.BarCursor1());
        readout.SetPositionB(m_settings.BarCursor2());
        readout.SetXUnitA("order");
        readout.SetXUnitB("order");
        readout.SetYUnitA(graph->Trace()->GetUnit().c_str());
        readout.SetYUnitB(graph->Trace()->GetUnit().c_str());
        graph->update();
    }
}

// Removes the read-outs from index from upward: 0 removes all, and the new band count removes just
// those whose band is gone.
void CHistogramDlg::destroyBarCursors(int from)
{
    for (int i = std::max(0, from); i < 3; ++i)
        delete m_cursorWnds[static_cast<std::size_t>(i)].data();
}

QRect CHistogramDlg::cursorRect(int band) const
{
    const glgraph::CWaveGraphGL* graph = m_graphs[static_cast<std::size_t>(band)];
    if (!graph)
        return {};
    const int h = BandHeight();
    const int w = kListWidth * m_settings.Trace(static_cast<std::uint32_t>(band)).list;
    const QRect g = graph->geometry();
    // g.right() + 1 is the first column past the graph. For a graph 800 wide at 0, the read-out
    // spans 550 to 785, leaving 15 free. In tall bands the list lies over the graph, so its width
    // comes off too; in short ones the graph is already narrower.
    return QRect(g.right() + 1 - 250 - (h > 300 ? w : 0), g.top() + 5, 235, g.height() - 10);
}

// Does nothing for a row that is not on the open page. The place in m_page, not the id, goes to
// LabelValue, which derives the trace from it.
void CHistogramDlg::refreshLabel(int row)
{
    for (std::size_t p = 0; p < m_page.size(); ++p) {
        if (m_page[p] != row)
            continue;
        // Never null, as m_page holds only ids that ShowMenuPage took from kRows.
        const MenuRow* r = RowById(row);
        std::string label = m_labels[static_cast<std::size_t>(row)];
        const std::string value = LabelValue(static_cast<int>(p), row);
        if (!value.empty())
            label += "\n(" + value + ")";
        if (m_host.SetSoftKey)
            m_host.SetSoftKey(r->position, label.c_str(), r->flags);
    }
}

// Brings the screen into line with a setting that has already changed in m_settings. Only kList
// uses the trace argument; kFunction and kElement work on the current trace, which must be
// selected beforehand. Returns 1 when no dialog is open, else 0.
int CHistogramDlg::OnSettingChanged(int setting, int trace)
{
    const auto labels = [this](std::initializer_list<int> rows) {
        for (int row : rows)
            refreshLabel(row);
    };
    // Held to the end, which is why redraws are posted here and not called directly.
    std::scoped_lock lock(m_frameLock);
    const int n = m_settings.Bands();
    switch (setting) {
    case kFunction:
        labels({63, 66, 69});
        configureTrace(static_cast<int>(m_settings.CurrentTrace()), true);
        postRedraw();
        break;
    case kElement:
        labels({64, 67, 70});
        configureTrace(static_cast<int>(m_settings.CurrentTrace()), false);
        postRedraw();
        break;
    case kFormat: {
        labels({72, 65, 68, 71});
        // An open dialog is hidden while the bands are rebuilt and shown again afterwards.
        const bool dialogShown = m_dialog && m_dialog->isVisible();
        if (dialogShown)
            m_dialog->hide();
        createGraphs();
        createCharts();
        if (m_settings.ShowCursor()) {
            // Going from three bands to two removes only the third read-out; showBarCursors then
            // adds any that a larger format needs.
            destroyBarCursors(n);
            showBarCursors();
        }
        layoutBands();
        postRedraw();
        if (dialogShown)
            m_dialog->show();
        break;
    }
    case kStart:
    case kEnd:
        labels({73, 74});
        // Shows the range as set; the Redraw that follows limits it to the orders the record
        // holds.
        for (int i = 0; i < n; ++i)
            if (m_graphs[static_cast<std::size_t>(i)])
                m_graphs[static_cast<std::size_t>(i)]->SetVisibleRange(
                    m_settings.Trace(static_cast<std::uint32_t>(i)).end,
                    m_settings.Trace(static_cast<std::uint32_t>(i)).start);
        postRedraw();
        break;
    case kShowCursor:
        labels({76});
        if (m_settings.ShowCursor()) {
            showBarCursors();
            layoutBands();
        } else {
            destroyBarCursors(0);
        }
        postRedraw();
        break;
    case kBarC1:
    case kBarC2:
        labels({77, 78});
        for (int i = 0; i < n; ++i)
            if (CLogCursorWnd* readout = m_cursorWnds[static_cast<std::size_t>(i)]) {
                if (setting == kBarC1)
                    readout->SetPositionA(m_settings.BarCursor1());
                else
                    readout->SetPositionB(m_settings.BarCursor2());
            }
        postRedraw();
        break;
    case kList:
        labels({65, 68, 71});
        recreateChart(trace);
        layoutBands();
        postRedraw();
        break;
    case kScale:
        labels({75});
        for (int i = 0; i < n; ++i)
            configureTrace(i, true);
        postRedraw();
        break;
    default:
        break;
    }
    return m_dialog ? 0 : 1;
}

// Copies the default values, saves them, then applies the settings one by one as if each had been
// changed by hand.
int CHistogramDlg::ResetToDefaults()
{
    if (!m_settings.Loaded())
        loadSettings();
    m_settings.TakeValues(m_defaults);
    m_settings.Save();
    for (int s = kCurrent; s <= kBarC2; ++s)
        OnSettingChanged(s, 0);
    return 1;
}

std::string CHistogramDlg::LabelValue(int pageIndex, int row)
{
    // Three rows per trace: index 4 is trace 1, the second one. Rows of the other pages do not use
    // the trace.
    const auto t = static_cast<std::uint32_t>(pageIndex / 3);
    const HistogramTrace& trace = m_settings.Trace(t);
    char text[160];
    switch (row) {
    case 63:
    case 66:
    case 69: {
        std::string name, unit;
        FormatItemLabel(trace.item, m_counts, &name, &unit);
        return BareName(name);
    }
    case 64:
    case 67:
    case 70:
        // Elements count from 0 inside and from 1 on screen.
        std::snprintf(text, sizeof text, "%s %d", TextByName("MElement").c_str(), trace.item.element + 1);
        return text;
    case 65:
    case 68:
    case 71:
        return TextByName(trace.list ? "On" : "Off");
    case 72: {
        static constexpr const char* kNames[] = {"Single", "Dual", "Triad"};
        const int f = m_settings.Format();
        // A format outside 1 .. 3 gives an empty value, and the callers then leave out the
        // bracketed line.
        return f >= 1 && f <= 3 ? TextByName(kNames[f - 1]) : std::string();
    }
    case 73:
        return std::to_string(m_settings.StartOrder());
    case 74:
        return std::to_string(m_settings.EndOrder());
    case 75:
        return TextByName(m_settings.Scale() == 0 ? "SpeculaLiner" : "SpeculaLog");
    case 76:
        return TextByName(m_settings.ShowCursor() ? "On" : "Off");
    case 77:
    case 78:
        std::snprintf(text, sizeof text, "%d order",
                      row == 77 ? m_settings.BarCursor1() : m_settings.BarCursor2());
        return text;
    default:
        return {};
    }
}

// Sends the rows whose parent is id and records them in m_page, where DispatchKey and refreshLabel
// look them up. max limits the number of rows, 0 meaning no limit; an open dialog is closed first.
int CHistogramDlg::ShowMenuPage(int id, int max)
{
    CloseConfigDialog();
    m_page.clear();
    if (m_host.SetSoftKey)
        m_host.SetSoftKey(-1, "", 0);
    const std::string title = id >= 0 && id < kRowCount ? m_labels[static_cast<std::size_t>(id)] : "";
    CallRequest(m_host.Request, displayrequest::kMenuTitle, const_cast<char*>(title.c_str()));
    for (const MenuRow& r : kRows) {
        if (r.parent != id)
            continue;
        // Relies on table order: two bands give max 6, which keeps rows 63 .. 68 and leaves out
        // the third trace.
        if (max > 0 && static_cast<int>(m_page.size()) >= max)
            break;
        std::string label = m_labels[static_cast<std::size_t>(r.id)];
        const std::string value = LabelValue(static_cast<int>(m_page.size()), r.id);
        if (!value.empty())
            label += "\n(" + value + ")";
        if (m_host.SetSoftKey)
            m_host.SetSoftKey(r.position, label.c_str(), r.flags);
        m_page.push_back(r.id);
    }
    return 2;
}

int CHistogramDlg::rowHandler(int row, int pageIndex)
{
    const MenuRow* r = RowById(row);
    if (!r)
        return terminal::kKeyNotHandled;
    switch (r->handler) {
    case kBack: {
        // An open dialog gets the back key first, and the menu page stays. The result tells the
        // caller whether the dialog closed.
        if (m_dialog) {
            BackInConfigDialog();
            return m_dialog ? terminal::kKeyHandled : terminal::kKeyHandledClearedSoftKeys;
        }
        if (m_page.empty())
            return terminal::kKeyNotHandled;
        // The parent of the page's first row is the page itself. Pages such as 23, which have no
        // page above them, leave the key to the caller.
        const MenuRow* first = RowById(m_page.front());
        if (!first || first->parent == -1)
            return terminal::kKeyNotHandled;
        const MenuRow* parent = RowById(first->parent);
        if (!parent || parent->parent == -1)
            return terminal::kKeyNotHandled;
        ShowMenuPage(parent->parent, 0);
        return terminal::kKeyHandled;
    }
    case kPage:
        ShowMenuPage(row, row == 23 ? m_settings.Bands() * 3 : 0);
        return terminal::kKeyHandled;
    case kFunctionDlg:
    case kElementDlg:
        // Selected before the dialog opens, since function and element changes are applied to the
        // current trace.
        if (pageIndex / 3 <= 2)
            m_settings.SetCurrentTrace(static_cast<std::uint32_t>(pageIndex / 3));
        return OpenConfigDialog(r->dialog, pageIndex);
    case kToggleList: {
        HistogramTrace& t = m_settings.Trace(static_cast<std::uint32_t>(pageIndex / 3));
        // Must stay 0 or 1, because it is multiplied by the list width.
        t.list = t.list ? 0 : 1;
        OnSettingChanged(kList, pageIndex / 3);
        CloseConfigDialog();
        return terminal::kKeyHandled;
    }
    case kDialog:
        return OpenConfigDialog(r->dialog, pageIndex);
    default:
        return terminal::kKeyNotHandled;
    }
}

// Tries the key in a fixed order: digit on the open page, row id, activate or leave, then the
// dialog or the lists. Codes 49 .. 57 never reach the row id test.
int CHistogramDlg::DispatchKey(int key)
{
    // On the page of row 23 with two or more bands, key 52 means position 3, which is Function2 at
    // index 3 and so trace 1.
    if (key >= 49 && key <= 57) {
        for (std::size_t p = 0; p < m_page.size(); ++p) {
            const MenuRow* r = RowById(m_page[p]);
            if (r && r->position == key - 49)
                return r->handler == kNoHandler ? terminal::kKeyNotHandled
                                                : rowHandler(r->id, static_cast<int>(p));
        }
        return terminal::kKeyNotHandled;
    }
    // Stops at 62 because rows from 63 up need their page index to find the trace, and here that
    // index is just 0.
    if (key >= 0 && key <= 62) {
        const MenuRow* r = RowById(key);
        if (r && r->handler != kNoHandler)
            return rowHandler(key, 0);
    }
    if (key == terminal::kKeyActivate) {
        m_page.clear();
        showBarCursors();
        if (m_host.SetSoftKey)
            m_host.SetSoftKey(-1, "", 0);
        CallRequest(m_host.Request, displayrequest::kSoftKeysCleared, nullptr);
        return terminal::kKeyHandledClearedSoftKeys;
    }
    if (key == terminal::kKeyLeave) {
        m_page.clear();
        if (m_dialog) {
            // Posted, so the dialog is deleted from the event loop and not in the middle of this
            // key call.
            post([this] { CloseConfigDialog(); });
            return terminal::kKeyHandledClearedSoftKeys;
        }
        return terminal::kKeyNotHandled;
    }
    if (m_dialog)
        return m_dialog->OnKey(key);
    // Each list sees the key, but their results are dropped and the key still counts as not
    // handled.
    for (auto& chart : m_charts)
        if (chart)
            chart->OnKey(key);
    return terminal::kKeyNotHandled;
}

// Asking again for the same kind at the same index keeps the open dialog; the same kind at another
// index, such as Function2 after Function1, replaces it.
int CHistogramDlg::OpenConfigDialog(int kind, int index)
{
    if (m_dialog && m_dialog->GetKind() == kind && m_dialog->GetPageIndex() == index)
        return terminal::kKeyHandled;
    CloseConfigDialog();
    CHistoConfigDlg* dialog = CreateHistoConfigDlg(kind, this);
    if (!dialog)
        return terminal::kKeyNotHandled;
    RECT key{};
    if (m_host.GetSoftKeyRect)
        m_host.GetSoftKeyRect(index, &key);
    dialog->SetSettings(&m_settings, &m_defaults);
    dialog->SetOwner(this);
    dialog->SetRecord(m_record.record(), m_counts);
    dialog->SetPageIndex(index);
    dialog->InitDialog();
    // The key's rectangle is in screen coordinates and is converted to this widget's. If the host
    // has no GetSoftKeyRect, it stays empty.
    const QPoint topLeft = mapFromGlobal(QPoint(key.left, key.top));
    dialog->ShowCallout(QRect(topLeft, QSize(key.right - key.left, key.bottom - key.top)));
    dialog->show();
    dialog->raise();
    m_dialog = dialog;
    return terminal::kKeyHandled;
}

int CHistogramDlg::BackInConfigDialog()
{
    if (!m_dialog)
        return 0;
    m_dialog->OnKey(terminal::kKeyBack);
    // A dialog may answer the back key by hiding itself; it is then deleted here, so that a set
    // m_dialog means one still in use.
    if (m_dialog && !m_dialog->isVisible())
        CloseConfigDialog();
    return 0;
}

// Returns 1 when nothing was open and 0 when a dialog was deleted. Deleting it also empties the
// guarded pointer.
int CHistogramDlg::CloseConfigDialog()
{
    if (!m_dialog)
        return 1;
    delete m_dialog.data();
    return 0;
}

// Updates the stored record first, then reacts to the code: 0 moves the window, 9 reloads the
// texts and the listed ones redraw. Other codes change only the record, and m_counts stays as
// ShowDisplay set it.
void CHistogramDlg::ApplyChange(const void* data, int code)
{
    if (!m_windowMade || !m_record.record())
        return;
    m_record.Update(data, static_cast<std::uint32_t>(code));
    std::scoped_lock lock(m_frameLock);
    switch (code) {
    case 0:
        moveToRecord(m_record.record());
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 20:
    case 21:
    case 46:
    case CQwInfoWrapper::kBulkDevice:
        postRedraw();
        break;
    case 9:
        localise();
        break;
    default:
        break;
    }
}

// layoutBands waits until the window is made, as resizing can happen before that.
void CHistogramDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_windowMade)
        layoutBands();
}

void CHistogramDlg::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

// m_guard is initialised from m_dialog, so m_dialog must be declared first. Once shown, the widget
// is a child of the host's window and may be deleted with it; m_guard then turns null.
CHistogramSubDisplayImpl::CHistogramSubDisplayImpl(int id, const DisplayHostTable* host, const QwInfo* record)
    : m_dialog(new CHistogramDlg(id, host, record)), m_guard(m_dialog)
{
}

CHistogramSubDisplayImpl::~CHistogramSubDisplayImpl()
{
    // Does nothing if the host's window has already deleted the widget.
    delete m_guard.data();
}

// Returns 1 only when the widget is gone; a ShowDisplay that fails still gives 0.
int CHistogramSubDisplayImpl::Show(const QwInfo* record)
{
    if (!m_guard)
        return 1;
    m_guard->ShowDisplay(record);
    return 0;
}

// Without a header or extended record the frame is refused with 1, the same value TakeFrame gives
// for a skipped frame.
int CHistogramSubDisplayImpl::OnData(const QW_DATA_HDR* header, const QW_DATA*, const QW_DATA_EX* extended)
{
    return m_dialog && header && extended ? m_dialog->TakeFrame(header, extended) : 1;
}

int CHistogramSubDisplayImpl::Hide()
{
    if (m_guard)
        m_guard->HideDisplay();
    return 1;
}

int CHistogramSubDisplayImpl::OnKey(int key)
{
    return m_guard ? m_guard->DispatchKey(key) : terminal::kKeyNotHandled;
}

void CHistogramSubDisplayImpl::OnChange(int code, const void* data)
{
    if (m_guard)
        m_guard->ApplyChange(data, code);
}

int CHistogramSubDisplayImpl::OnEvent(int, int code, void* data, std::uint32_t* size)
{
    return m_guard ? m_guard->Command(code, data, size) : 0;
}

// The record is not used: the call puts all settings back to their defaults.
int CHistogramSubDisplayImpl::SetRecord(const QwInfo*)
{
    return m_guard ? m_guard->ResetToDefaults() : 0;
}
