/*
 * Turns measurement frames into trend lines on up to kMaxScreens charts, with one trace per trend.
 * A frame is first copied by CopyFrame, then parsed and sampled by ProcessFrame, which also moves
 * the y ranges, the captions and the visible time window. Settings come in through ChangeSetting,
 * which attaches, detaches or restyles the traces and charts, and they are loaded and saved with
 * the object's life. BuildScreens has to run before anything can be drawn, since it supplies the
 * panes that charts are created in. The code shares two conventions: a traceId of -1 means a trend
 * without a chart channel, and kNoSmallest means it has no sample since its extremes were last
 * reset.
 */
#include "views/Driftline/TrendEngine.h"

#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "data/Qw75Catalogue.h"
#include "data/Qw75ItemValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trend {

namespace {

// An item without harmonic order. ProcessFrame passes -1 as the order for such a row, and the
// caption leaves out the bracketed number.
constexpr TrendItemRow Plain(int function, const wchar_t* name)
{
    return {function, false, 0, 0, name};
}
// An item that takes a harmonic order from 0 to kMaxOrder. Several names occur in both forms, such
// as "P" as function 9 and as ordered function 16, so the name alone does not identify an item.
constexpr TrendItemRow Ordered(int function, const wchar_t* name)
{
    return {function, true, 0, kMaxOrder, name};
}

// Widens char by char, despite the name. That is right for the plain ASCII that the number formats
// here produce; multi-byte text would come out as one wide character per byte.
std::wstring Narrow(const char* text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// The chart row's draw style for a point mode: mode 0 ("线") joins the samples with lines (style 1), mode 1
// ("点") marks each sample with a dot (style 0).
int DrawStyleOf(int pointMode)
{
    return pointMode == 0 ? 1 : 0;
}

// ChangeSetting takes its entry and trace pointers from this test and leaves them null for other
// codes, so a case that uses them needs its code listed here. The first test is a range and relies
// on the order of the setting codes.
bool IsPerTrend(int code)
{
    return (code >= kEnabled && code <= kColour) || code == kScreen || code == kUpperChecked ||
           code == kLowerChecked;
}

} // namespace

// The settings store the row number, not the function number, so moving a row changes what a
// stored trend measures. The two differ: row 6 is Uac, function 120.
const std::array<TrendItemRow, kItemRows>& TrendItemTable()
{
    // Built once, at the first call, and shared by later callers through the reference.
    static const std::array<TrendItemRow, kItemRows> table = [] {
        std::array<TrendItemRow, kItemRows> t{
            Plain(1, L"Urms"),     Plain(2, L"Irms"),     Plain(3, L"Umn"),     Plain(4, L"Imn"),
            Plain(5, L"Udc"),      Plain(6, L"Idc"),      Plain(120, L"Uac"),   Plain(121, L"Iac"),
            Plain(7, L"Urmn"),     Plain(8, L"Irmn"),     Plain(9, L"P"),       Plain(10, L"S"),
            Plain(11, L"Q"),       Plain(12, L"λ"),       Plain(13, L"φ"),      Ordered(14, L"U"),
            Ordered(15, L"I"),     Ordered(16, L"P"),     Ordered(17, L"S"),    Ordered(18, L"Q"),
            Ordered(19, L"λ"),     Ordered(20, L"φ"),     Ordered(21, L"φU"),   Ordered(22, L"φI"),
            Plain(23, L"FreqU"),   Plain(24, L"FreqI"),   Ordered(25, L"Z"),    Ordered(26, L"Rs"),
            Ordered(27, L"Xs"),    Ordered(28, L"Rp"),    Ordered(29, L"Xp"),   Ordered(30, L"Uhdf"),
            Ordered(31, L"Ihdf"),  Ordered(32, L"Phdf"),  Ordered(124, L"WP"),  Ordered(125, L"WP+"),
            Ordered(126, L"WP-"),  Ordered(129, L"WQ"),   Ordered(128, L"WS"),  Ordered(127, L"q"),
            Plain(33, L"Uthd"),    Plain(34, L"Ithd"),    Plain(35, L"Pthd"),   Plain(36, L"Uthf"),
            Plain(37, L"Ithf"),    Plain(38, L"Utif"),    Plain(39, L"Itif"),   Plain(40, L"hvf"),
            Plain(41, L"hcf"),     Plain(122, L"Urf"),    Plain(123, L"Irf"),   Plain(42, L"U+peak"),
            Plain(43, L"U-peak"),  Plain(44, L"I+peak"),  Plain(45, L"I-peak"), Plain(46, L"CfU"),
            Plain(47, L"CfI"),     Plain(98, L"Uff"),     Plain(99, L"Iff"),    Plain(48, L"Pc"),
            Plain(49, L"Time"),    Plain(50, L"WP"),      Plain(51, L"WP+"),    Plain(52, L"WP-"),
            Plain(53, L"q"),       Plain(54, L"q+"),      Plain(55, L"q-"),     Plain(56, L"WS"),
            Plain(57, L"WQ"),      Plain(108, L"Pdc"),    Plain(109, L"Pdc+"),  Plain(110, L"Pdc-"),
            Plain(143, L"ηMPPTS"), Plain(144, L"ηMPPTD"), Plain(142, L"Pmpp"),  Plain(58, L"η1"),
            Plain(59, L"η2"),      Plain(60, L"η3"),      Plain(61, L"η4"),     Plain(62, L"η5"),
            Plain(63, L"η6"),      Plain(64, L"△U1"),     Plain(65, L"△U2"),    Plain(66, L"△U3"),
            Plain(67, L"△U∑"),     Plain(118, L"△I"),     Plain(113, L"ΔP1"),   Plain(114, L"ΔP2"),
            Plain(115, L"ΔP3"),    Plain(119, L"△P∑"),    Plain(145, L"△Q1"),   Plain(146, L"△Q2"),
            Plain(147, L"△Q3"),    Plain(148, L"△λ1"),    Plain(149, L"△λ2"),   Plain(150, L"△λ3"),
            Plain(68, L"φUi-Uj"),  Plain(69, L"φUi-Uk"),  Plain(70, L"φUi-Ii"), Plain(71, L"φUi-Ij"),
            Plain(72, L"φUi-Ik"),  Plain(75, L"SyncSp"),  Plain(76, L"Slip"),   Plain(77, L"Pm"),
        };
        static const wchar_t* const forces[20] = {L"F1",  L"F2",  L"F3",  L"F4",  L"F5",  L"F6",  L"F7",
                                                  L"F8",  L"F9",  L"F10", L"F11", L"F12", L"F13", L"F14",
                                                  L"F15", L"F16", L"F17", L"F18", L"F19", L"F20"};
        // The list above fills rows 0 to 103. The forces follow from row 104: k = 0 puts F1 with
        // function 78 there, and k = 19 puts F20 with function 97 in row 123.
        for (int k = 0; k < 20; ++k)
            t[104 + k] = Plain(78 + k, forces[k]);
        t[124] = Plain(73, L"Speed");
        t[125] = Plain(74, L"Torque");
        return t;
    }();
    return table;
}

// Width of the time axis in seconds. An index outside the table gives 0, which callers take as
// "leave the axis alone".
double TimeBaseSpan(int timeBase)
{
    static constexpr double spans[kTimeBaseCount] = {15, 75, 150, 300, 750, 7500, 37500};
    return timeBase >= 0 && timeBase < kTimeBaseCount ? spans[timeBase] : 0;
}

// Fixed notation up to ten characters, sign and point included, exponent notation beyond.
// 12345.6789 is exactly ten long and stays; 123456.789 would be "123456.7890", eleven long, and
// becomes "1.2346e+05". A number too long for the buffer is cut but still counts as over ten, so
// it is rewritten too.
std::wstring FormatTrendNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    if (std::char_traits<char>::length(text) > 10)
        std::snprintf(text, sizeof text, "%.4e", value);
    return Narrow(text);
}

// Returns the y line first, then the x line. The unit is appended to y as given, while x is taken
// in seconds and gets its own prefix.
std::array<std::wstring, 2> CursorLabelText(double x, double y, const std::wstring& unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", y);
    std::wstring yText = L"y = " + Narrow(text) + unit;
    static const wchar_t* const prefixes[4] = {L"", L"m", L"u", L"n"};
    int steps = 0;
    // Scales x up until it reaches 0.1 or the prefixes run out: 0.05 becomes "50.00ms" and 0.00005
    // takes two steps to "50.00us". Zero never reaches 0.1, so the step limit is what ends the
    // loop, at "0.00ns".
    while (x < 0.1 && steps < 3) {
        x *= 1000;
        ++steps;
    }
    std::snprintf(text, sizeof text, "%.2f", x);
    return {yText, L"x = " + Narrow(text) + prefixes[steps] + L"s"};
}

CQwSubdisplay::CQwSubdisplay(std::string settingsPath) : m_path(std::move(settingsPath))
{
    m_s = LoadTrendSettings(m_path);
}

CQwSubdisplay::~CQwSubdisplay()
{
    for (int n = 0; n < m_s.screenCount; ++n)
        if (m_charts[n])
            DeleteChartform(m_charts[n]);
    // The ids belong to the charts just deleted. AttachTrace takes any id but -1 for a live
    // channel, so they must not go into the saved settings.
    for (auto& t : m_s.traces)
        t.traceId = -1;
    SaveTrendSettings(m_path, m_s);
}

// Keeps a copy, so the caller's buffer need not outlive the call. Null or empty data leaves the
// previous frame in place, and the result is 1 either way.
int CQwSubdisplay::CopyFrame(const void* data, int size)
{
    if (size > 0 && data) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_frame.assign(p, p + size);
    }
    return 1;
}

// Falls back to 7 without device information or when the reported count lies outside 1 to 7.
// Element numbers from this count upwards stand for the sigma groups, so the count also decides
// how a stored element is read.
int CQwSubdisplay::ElementCount() const
{
    if (!m_info)
        return 7;
    const auto n = records::get(m_info->GetGeneralInfo(), device::layout::general::kChannel);
    return n >= 1 && n <= 7 ? static_cast<int>(n) : 7;
}

// The information object is borrowed: it is kept as a pointer and not deleted here. Passing null
// detaches it and drops the remembered layout, but the limits and tables set for the last device
// stay.
void CQwSubdisplay::AttachInfo(IQwInfo* info)
{
    // Set before anything else, because ElementCount below reads the channel count through it.
    m_info = info;
    // The next frame is parsed anew and every item resolved again: the limits, groups and flag tables
    // change here.
    m_layout.Forget();
    if (!info)
        return;
    const auto elements = static_cast<uint32_t>(ElementCount());
    m_data.SetLimits(data::Qw75FrameLimitsFor(*info));
    data::CreateLowSignalTables(m_update, elements);
    data::BuildSigmaGroups(*info, m_update, elements);
}

// Both callbacks are kept, since a later rise in the screen count creates charts through them
// again. The charts come before the traces because AttachTrace needs a row to add its channel to.
void CQwSubdisplay::BuildScreens(std::function<QWidget*(int)> panes, std::function<unsigned()> rate)
{
    m_panes = std::move(panes);
    m_rate = std::move(rate);
    for (int n = 0; n < m_s.screenCount; ++n)
        CreateScreen(n);
    for (int t = 0; t < kTrendCount; ++t)
        AttachTrace(t);
    RedrawAll();
}

// Does nothing for a screen that already has its chart or before the panes are known, so a
// repeated call is harmless. The present display settings are applied here, as a chart created
// later has missed the earlier changes.
void CQwSubdisplay::CreateScreen(int n)
{
    if (n < 0 || n >= kMaxScreens || m_charts[n] || !m_panes)
        return;
    const unsigned rate = Rate();
    chart::IChartform* c = CreateChartform();
    if (!c)
        return;
    QWidget* window = c->Create(m_panes(n), 0, L"", 1);
    c->SetXLabelFormat(1);
    c->SetBackColor(0);
    c->SetAxisFlags(0, 2);
    const double span = TimeBaseSpan(m_s.timeBase);
    if (span > 0)
        c->SetXRange(0, span);
    // The rate is divided by 1000 here and in ProcessFrame alike, so the row's sample spacing and
    // the elapsed time use the same unit: 50 gives 0.05 s.
    chart::IWaveRow* row = chart::ToWaveRow(CreateChartRow(L"", window, 0, L"", rate / 1000.0, 0));
    if (row) {
        row->ShowLegend(m_s.showLabels);
        row->SetDrawStyle(DrawStyleOf(m_s.pointMode));
        c->AddRow(row);
    }
    // Stored before ApplyGraticule, which finds the chart through this array. Without a row the
    // chart still stands, and trends assigned to it stay untraced.
    m_charts[n] = c;
    m_rows[n] = row;
    ApplyGraticule(n);
    c->SetAxisFlags(m_s.scaleValues, 1);
}

void CQwSubdisplay::ApplyGraticule(int n)
{
    // Maps the setting to the chart's mode: 0 stays 0, while 1 and 2 change places.
    static constexpr int modes[3] = {0, 2, 1};
    if (m_charts[n] && m_s.graticule >= 0 && m_s.graticule <= 2)
        m_charts[n]->SetMode(modes[m_s.graticule]);
}

void CQwSubdisplay::RedrawAll()
{
    for (int n = 0; n < m_s.screenCount; ++n)
        if (m_charts[n])
            m_charts[n]->Redraw();
}

// Empty when the catalogue has no such function or gives it no unit. The stored item is used as an
// index unchecked, so it must be a valid table row; ChangeSetting refuses others.
std::wstring CQwSubdisplay::ItemUnit(int trend) const
{
    const auto* f = data::FindQw75Function(TrendItemTable()[m_s.trends[trend].item].function);
    return f && f->unit ? std::wstring(f->unit) : std::wstring();
}

// Gives an enabled trend its chart channel and puts it at the end of the chain of traced trends,
// which runs from lastTraced backwards through the previous links. A disabled or already traced
// trend is left as it is.
void CQwSubdisplay::AttachTrace(int trend)
{
    TrendEntry& e = m_s.trends[trend];
    TraceAssignment& a = m_s.traces[trend];
    if (!e.enabled || a.traceId != -1)
        return;
    // A trend without a screen is dealt one in turn: with 4 screens, trend 5 goes to screen 1. The
    // choice is kept, even if that screen turns out to have no row.
    if (a.screen == -1)
        a.screen = trend % m_s.screenCount;
    chart::IWaveRow* row = m_rows[a.screen];
    if (!row)
        return;
    const int serial = m_s.traces[m_s.lastTraced].serial + 1;
    a.serial = serial;
    a.traceId = row->AddChannel(L"", e.colour, 0.0, -1.0);
    // Needs the traceId set just above; UpdateCaption returns without writing a name when it is
    // -1.
    UpdateCaption(trend, ItemUnit(trend));
    if (serial > 0)
        a.previous = m_s.lastTraced;
    m_s.lastTraced = trend;
}

// Removes the channel, takes the trend out of the chain and forgets its extremes. The screen
// assignment stays, so a following AttachTrace returns to the same screen unless the caller
// changes it.
void CQwSubdisplay::DetachTrace(int trend)
{
    TraceAssignment& a = m_s.traces[trend];
    if (a.traceId == -1)
        return;
    if (m_rows[a.screen])
        m_rows[a.screen]->RemoveChannel(a.traceId);
    a.traceId = -1;
    if (m_s.lastTraced == trend) {
        m_s.lastTraced = a.previous == -1 ? 0 : a.previous;
    } else {
        // Every trend traced after this one moves one serial down; the one that followed it takes its place.
        int t = m_s.lastTraced;
        // Walks from the newest trace back, so each serial is copied from its predecessor before
        // that one is changed. With T1 to T4 at serials 0 to 3, detaching T2 gives T4 the 2 of T3,
        // then T3 the 1 of T2 and a link to T1. The guard ends the walk if the links should form a
        // loop.
        for (int guard = 0; guard < kTrendCount && t >= 0 && t != trend; ++guard) {
            TraceAssignment& visited = m_s.traces[t];
            const int prev = visited.previous;
            if (prev == trend) {
                visited.serial = a.serial;
                visited.previous = a.previous;
                break;
            }
            if (prev >= 0)
                visited.serial = m_s.traces[prev].serial;
            t = prev;
        }
    }
    m_s.trends[trend].smallest = kNoSmallest;
    m_s.trends[trend].largest = kNoLargest;
    // Cleared last, because the walk above hands this serial to the trend that followed.
    a.serial = -1;
}

// Attaches the traced trends again in trend order, which also renumbers their serials in that
// order. A trend that was traced but switched off loses its hidden channel here, since AttachTrace
// skips it; switching it on attaches it anew.
void CQwSubdisplay::RedealTraces(bool resetScreens)
{
    std::array<bool, kTrendCount> traced{};
    for (int t = 0; t < kTrendCount; ++t)
        traced[t] = m_s.traces[t].traceId != -1;
    for (int t = kTrendCount - 1; t >= 0; --t)
        DetachTrace(t);
    if (resetScreens)
        for (auto& a : m_s.traces)
            a.screen = -1;
    for (int t = 0; t < kTrendCount; ++t)
        if (traced[t])
            AttachTrace(t);
}

// g is the zero-based index of the choice, so g = 3 means four screens. An index out of range or
// equal to the present one changes nothing.
void CQwSubdisplay::ChangeScreenCount(int g)
{
    if (g < 0 || g >= kMaxScreens || g == m_s.screenIndex)
        return;
    const int count = g + 1;
    // Traces on dropped rows go with them; the re-deal below attaches them anew.
    std::array<bool, kTrendCount> traced{};
    // Noted first, because detaching clears the ids that tell which trends were traced.
    for (int t = 0; t < kTrendCount; ++t)
        traced[t] = m_s.traces[t].traceId != -1;
    // Detached while the old rows still exist: DetachTrace removes each channel through its row,
    // which the next loop may delete.
    for (int t = kTrendCount - 1; t >= 0; --t)
        DetachTrace(t);
    for (int n = m_s.screenCount - 1; n >= count; --n) {
        if (m_charts[n])
            DeleteChartform(m_charts[n]);
        m_charts[n] = nullptr;
        m_rows[n] = nullptr;
    }
    const int old = m_s.screenCount;
    m_s.screenCount = count;
    m_s.screenIndex = g;
    for (int n = old; n < count; ++n)
        CreateScreen(n);
    // Each window goes back to the start but keeps its width: 30 to 45 becomes 0 to 15.
    for (int n = 0; n < count; ++n)
        if (m_charts[n]) {
            double lo = 0, hi = 0;
            m_charts[n]->GetXRange(&lo, &hi);
            m_charts[n]->SetXRange(0, hi - lo);
        }
    // Forgets the old assignments, which may name screens that are gone, so that AttachTrace deals
    // the trends out over the new count.
    for (auto& a : m_s.traces)
        a.screen = -1;
    for (int t = 0; t < kTrendCount; ++t)
        if (traced[t])
            AttachTrace(t);
}

// Sets the channel's y range from the entered limits or, with auto scale on, from the extremes
// seen so far. widenEqual is false for ranges that follow samples or plain limit edits, and true
// for the auto-scale switch and the checked limits.
void CQwSubdisplay::ApplyYRange(int trend, bool widenEqual)
{
    const TrendEntry& e = m_s.trends[trend];
    const TraceAssignment& a = m_s.traces[trend];
    if (a.traceId == -1 || !m_rows[a.screen])
        return;
    double lo = e.lower, hi = e.upper;
    if (m_s.autoScale) {
        // No sample yet, so there is nothing to scale to and the channel keeps the range it has.
        if (e.smallest == kNoSmallest)
            return;
        lo = e.smallest, hi = e.largest;
        if (!widenEqual) {
            if (lo == hi)
                lo -= 1, hi += 1;
            else
                lo = 1.01 * e.smallest - 0.01 * e.largest, hi = 1.01 * e.largest - 0.01 * e.smallest;
        }
    }
    // Keeps the range from being empty when both ends are equal: limits of 5 and 5 give 1 to 9.
    if (widenEqual && lo == hi)
        lo -= 4, hi += 4;
    m_rows[a.screen]->SetChannelRange(a.traceId, lo, hi);
}

std::wstring CQwSubdisplay::Caption(int trend) const
{
    const TraceAssignment& a = m_s.traces[trend];
    if (a.traceId == -1 || !m_rows[a.screen])
        return {};
    wchar_t name[260] = {};
    m_rows[a.screen]->GetChannelName(a.traceId, name, 260);
    return name;
}

// Collects what the caption's text and its place depend on. A new input to the caption belongs
// here and in CaptionCurrent, or ProcessFrame will not notice its change.
CQwSubdisplay::CaptionKey CQwSubdisplay::KeyOf(int trend) const
{
    const TrendEntry& e = m_s.trends[trend];
    const TraceAssignment& a = m_s.traces[trend];
    return {a.traceId,     a.screen, e.item,  e.element,  e.order,
            m_s.autoScale, e.lower,  e.upper, e.smallest, e.largest};
}

// Lets ProcessFrame skip building and setting the text when a sample changed nothing in it, the
// usual case once the extremes settle.
bool CQwSubdisplay::CaptionCurrent(int trend) const
{
    const TrendEntry& e = m_s.trends[trend];
    const TraceAssignment& a = m_s.traces[trend];
    const CaptionKey& k = m_captions[trend];
    return k.traceId == a.traceId && k.screen == a.screen && k.item == e.item && k.element == e.element &&
           k.order == e.order && k.autoScale == m_s.autoScale && k.lower == e.lower && k.upper == e.upper &&
           k.smallest == e.smallest && k.largest == e.largest;
}

// Writes the trace's legend text. Trend 0 on row 15 with element 0 and order 3 starts "T1 U1(3)",
// followed by the lower and upper value. An empty given unit is looked up in the catalogue.
void CQwSubdisplay::UpdateCaption(int trend, const std::wstring& given)
{
    // Recorded even if there is no channel to name: attaching gives the trend another traceId, so
    // the key is out of date again by then.
    m_captions[trend] = KeyOf(trend);
    const TrendEntry& e = m_s.trends[trend];
    const TraceAssignment& a = m_s.traces[trend];
    if (a.traceId == -1 || !m_rows[a.screen])
        return;
    const TrendItemRow& item = TrendItemTable()[e.item];
    const std::wstring unit = given.empty() ? ItemUnit(trend) : given;
    const std::wstring order = item.hasOrder ? L"(" + std::to_wstring(e.order) + L")" : L"";
    const int elements = ElementCount();
    std::wstring element;
    // Indexes past the last element are the sigma groups: with 4 elements, 3 reads "4", 4 reads
    // "ΣA" and 5 reads "ΣB".
    if (e.element >= elements)
        element = std::wstring(L"Σ") + static_cast<wchar_t>(L'A' + (e.element - elements));
    else
        element = std::to_wstring(e.element + 1);
    std::wstring text = L"T" + std::to_wstring(trend + 1) + L" " + item.name + element + order;
    if (m_s.autoScale && e.smallest == kNoSmallest) {
        text += L" --- ---";
    } else {
        const double lo = m_s.autoScale ? e.smallest : e.lower;
        const double hi = m_s.autoScale ? e.largest : e.upper;
        text += L" " + FormatTrendNumber(lo) + unit + L" " + FormatTrendNumber(hi) + unit;
    }
    // Caption reads the name back into 260 characters, one of them the terminator.
    if (text.size() > 259)
        text.resize(259);
    m_rows[a.screen]->SetChannelName(a.traceId, text.c_str());
    m_rows[a.screen]->ShowLegend(m_s.showLabels);
}

bool CQwSubdisplay::ReadItemValue(int trend, const data::Qw75FrameContext& frame, int function, int element,
                                  int order, int elements, double& value, const wchar_t*& unit)
{
    // The item is resolved against the frame's layout once, and read from its records at every frame of
    // that layout.
    data::Qw75ItemPlan& plan = m_plans[static_cast<size_t>(trend)];
    uint64_t& resolvedFor = m_planLayouts[static_cast<size_t>(trend)];
    const data::Qw75ItemRecord& had = plan.item;
    // The plan is tied to the layout's generation as well as to the request, because a new layout
    // can move the records while the trend still asks for the same item.
    if (resolvedFor != m_layout.generation() || had.function != function || had.index != element ||
        had.order != order || had.ranges.elementCount != elements) {
        plan = data::ResolveQw75Item(data::MakeQw75Item(function, element, order, elements), frame, m_update);
        resolvedFor = m_layout.generation();
        const auto* f = data::FindQw75Function(function);
        m_planUnits[static_cast<size_t>(trend)] = f && f->unit ? f->unit : L"";
    }
    // The number itself, in the function's own unit: the shown text is rounded and carries a prefix.
    const data::Qw75ItemValue v = data::ReadQw75Item(plan, frame, m_update);
    // An over-range reading still counts as a sample; with any other status the trend gets no
    // point for this frame.
    if (v.status != data::kQw75Value && v.status != data::kQw75OverRange)
        return false;
    unit = m_planUnits[static_cast<size_t>(trend)];
    value = v.value;
    // An infinite value would stay in the extremes and spoil the auto scale for good, so only
    // finite ones are passed on.
    return std::isfinite(value);
}

// Works on the frame last copied. A frame that cannot be parsed adds no samples and leaves the
// elapsed time as it was, whereas in a parsed frame a trend without a value just misses its point
// while time moves on.
void CQwSubdisplay::ProcessFrame()
{
    const bytes::Bytes buffer(m_frame.data(), m_frame.size());
    if (m_layout.Same(buffer, m_data.limits())) {
        // The blocks lie where the last frame's did: its parse reads this frame's values.
        m_data.frameValue = bytes::readAt<uint32_t>(buffer, 0).value_or(0);
    } else {
        m_data.Reset();
        if (m_frame.empty() || !m_data.Parse(buffer)) {
            // The remembered layout goes as well, so the next frame is parsed in full.
            m_layout.Forget();
            m_data.Reset();
            return;
        }
        m_layout.Take(buffer, m_data.limits());
    }
    // The frame-wide blocks every trend's item reads, asked once; the low-signal flags come from the same
    // element records. The flags of every element are refreshed, not only those the traced items read: a
    // frame without status or normal data leaves them as the last frame set them, and a trend that turns
    // to another element on such a frame reads that element's flags of that frame.
    const data::Qw75FrameContext frame = data::MakeQw75FrameContext(m_data, m_info);
    const int elements = ElementCount();
    data::UpdateLowSignalMasks(frame, data::Qw75ItemRecord{}, &m_update);
    const double dt = Rate() / 1000.0;
    // Each screen's row is told of its new samples once, after all its traces took theirs.
    std::array<bool, kMaxScreens> added{};
    for (int t = 0; t < kTrendCount; ++t) {
        TrendEntry& e = m_s.trends[t];
        const TraceAssignment& a = m_s.traces[t];
        // The test is for a channel, not for the enabled flag: a trend switched off after it was
        // traced goes on collecting samples while hidden.
        if (a.traceId == -1 || e.element == -1 || !m_rows[a.screen])
            continue;
        const TrendItemRow& item = TrendItemTable()[e.item];
        double value = 0;
        const wchar_t* unit = L"";
        if (!ReadItemValue(t, frame, item.function, e.element, item.hasOrder ? e.order : -1, elements, value,
                           unit))
            continue;
        // The unit is the catalogue's own text: the same pointer is the same unit, copied once.
        if (unit != m_unitTexts[t]) {
            m_units[t] = unit;
            m_unitTexts[t] = unit;
        }
        if (value > e.largest)
            e.largest = value;
        if (value < e.smallest)
            e.smallest = value;
        // Checked after the extremes are updated, since they are part of the caption and of its
        // key.
        if (!CaptionCurrent(t))
            UpdateCaption(t, m_units[t]);
        ApplyYRange(t, false);
        m_rows[a.screen]->AddSample(a.traceId, value, m_elapsed, true, false);
        added[static_cast<std::size_t>(a.screen)] = true;
    }
    for (int n = 0; n < kMaxScreens; ++n)
        if (added[static_cast<std::size_t>(n)] && m_rows[n])
            m_rows[n]->Redraw();
    // Advanced after the samples, so all traces of a frame share one x and the first frame lies at
    // 0. It runs on with followTime off too.
    m_elapsed += dt;
    if (!m_s.followTime)
        return;
    for (int n = 0; n < m_s.screenCount; ++n) {
        if (!m_charts[n] || !m_rows[n])
            continue;
        // The longest trace of the screen, asked of the row in one call: each trace's duration is its
        // last x less its first, and a trace without samples has none.
        std::array<int, kTrendCount> ids{};
        int traced = 0;
        for (int t = 0; t < kTrendCount; ++t) {
            const TraceAssignment& a = m_s.traces[t];
            if (a.screen == n && a.traceId != -1)
                ids[static_cast<std::size_t>(traced++)] = a.traceId;
        }
        const double span = m_rows[n]->GetLongestDuration(ids.data(), traced, kNoLargest);
        double lo = 0, hi = 0;
        m_charts[n]->GetXRange(&lo, &hi);
        // Turns the page by one full width once the longest trace passes the right edge: a window
        // of 0 to 15 becomes 15 to 30. It moves one page per frame at most.
        if (hi < span)
            m_charts[n]->SetXRange(hi, 2 * hi - lo);
    }
}

// Matches screen and id together, as ids are handed out by each screen's row. The unit is the one
// noted with the trend's samples; on false, the caller's string is untouched.
bool CQwSubdisplay::FindTraceUnit(int trace, int screen, std::wstring& unit) const
{
    for (int t = 0; t < kTrendCount; ++t)
        if (m_s.traces[t].screen == screen && m_s.traces[t].traceId == trace) {
            unit = m_units[t];
            return true;
        }
    return false;
}

// The trend is clamped, so common settings such as the time base can be read with any trend
// number, -1 included. Unknown codes and kClear, which stores nothing, read as 0.
double CQwSubdisplay::ReadSetting(int trend, int code) const
{
    const TrendEntry& e = m_s.trends[std::clamp(trend, 0, kTrendCount - 1)];
    switch (code) {
    case kEnabled:
        return e.enabled;
    case kElement:
        return e.element;
    case kItem:
        return e.item;
    case kOrder:
        return e.order;
    case kUpper:
    case kUpperChecked:
        return e.upper;
    case kLower:
    case kLowerChecked:
        return e.lower;
    case kColour:
        return e.colour;
    case kScreenIndex:
        return m_s.screenIndex;
    case kTimeBase:
        return m_s.timeBase;
    case kPointMode:
        return m_s.pointMode;
    case kGraticule:
        return m_s.graticule;
    case kShowLabels:
        return m_s.showLabels;
    case kScaleValues:
        return m_s.scaleValues;
    case kAutoScale:
        return m_s.autoScale;
    case kAllOn:
        return m_s.allOn;
    case kAllOff:
        return m_s.allOff;
    case kScreen:
        return m_s.traces[std::clamp(trend, 0, kTrendCount - 1)].screen;
    case kFollowTime:
        return m_s.followTime;
    default:
        return 0;
    }
}

// The one entry for edits. Per-trend codes with a trend out of range are dropped, and refused
// values return without changing the setting.
void CQwSubdisplay::ChangeSetting(int trend, int code, double value)
{
    if (IsPerTrend(code) && (trend < 0 || trend >= kTrendCount))
        return;
    const int v = static_cast<int>(value);
    // For these codes an unchanged value ends the call, which spares a trace from being detached,
    // and so losing its samples, for nothing. The codes left out, such as kAllOn, run each time.
    const bool unchangedSkips = (code >= kEnabled && code <= kTimeBase) || code == kAutoScale ||
                                code == kScreen || code == kUpperChecked || code == kLowerChecked;
    if (unchangedSkips && ReadSetting(trend, code) == value)
        return;
    TrendEntry* e = IsPerTrend(code) ? &m_s.trends[trend] : nullptr;
    TraceAssignment* a = IsPerTrend(code) ? &m_s.traces[trend] : nullptr;
    switch (code) {
    case kEnabled:
        e->enabled = v ? 1 : 0;
        // A traced trend is only hidden or shown, so its channel survives being switched off; an
        // untraced one gets its channel when first switched on.
        if (a->traceId != -1) {
            if (m_rows[a->screen])
                m_rows[a->screen]->SetChannelVisible(a->traceId, e->enabled);
        } else {
            AttachTrace(trend);
        }
        break;
    case kElement:
    case kItem:
        if (code == kItem && (v < 0 || v >= kItemRows))
            return;
        m_dirty = true;
        (code == kElement ? e->element : e->item) = v;
        // The old samples belong to another quantity, so the trend starts over in a new channel at
        // the end of the chain.
        DetachTrace(trend);
        AttachTrace(trend);
        UpdateCaption(trend, ItemUnit(trend));
        break;
    case kOrder:
        if (v < 0 || v > kMaxOrder)
            return;
        m_dirty = true;
        e->order = v;
        UpdateCaption(trend, ItemUnit(trend));
        break;
    case kUpper:
    case kLower:
        // With auto scale on the range follows the samples, so a plain limit is refused. The
        // checked codes below do store theirs, for use once auto scale is off.
        if (m_s.autoScale)
            return;
        (code == kUpper ? e->upper : e->lower) = value;
        ApplyYRange(trend, false);
        break;
    case kColour:
        // A colour of 0 is refused and the old one stays.
        if (v == 0)
            return;
        e->colour = static_cast<uint32_t>(v);
        if (a->traceId != -1 && m_rows[a->screen]) {
            m_rows[a->screen]->SetChannelColor(a->traceId, e->colour);
            m_charts[a->screen]->Redraw();
        }
        break;
    case kScreenIndex:
        ChangeScreenCount(v);
        break;
    case kTimeBase:
        if (TimeBaseSpan(v) > 0) {
            for (int n = 0; n < m_s.screenCount; ++n)
                if (m_charts[n])
                    m_charts[n]->SetXRange(0, TimeBaseSpan(v));
            m_s.timeBase = v;
        }
        break;
    case kPointMode:
        m_s.pointMode = v;
        for (auto* row : m_rows)
            if (row)
                row->SetDrawStyle(DrawStyleOf(v));
        break;
    case kGraticule:
        m_s.graticule = v;
        for (int n = 0; n < m_s.screenCount; ++n)
            ApplyGraticule(n);
        break;
    case kShowLabels:
        m_s.showLabels = v;
        for (auto* row : m_rows)
            if (row)
                row->ShowLegend(v);
        break;
    case kScaleValues:
        m_s.scaleValues = v;
        for (auto* c : m_charts)
            if (c)
                c->SetAxisFlags(v, 1);
        break;
    case kAutoScale:
        m_s.autoScale = v ? 1 : 0;
        // The setting is common to all trends, so each range and caption is redone; those without
        // a channel drop out inside the two calls.
        for (int t = 0; t < kTrendCount; ++t) {
            ApplyYRange(t, true);
            UpdateCaption(t, ItemUnit(t));
        }
        break;
    case kAllOn:
    case kAllOff:
        if (v) {
            // Goes through the single switch for each trend, so those already in the wanted state
            // are skipped. Afterwards the opposite flag is cleared, as both cannot hold at once.
            for (int t = 0; t < kTrendCount; ++t)
                ChangeSetting(t, kEnabled, code == kAllOn ? 1 : 0);
            (code == kAllOn ? m_s.allOff : m_s.allOn) = 0;
        }
        (code == kAllOn ? m_s.allOn : m_s.allOff) = v;
        break;
    case kScreen:
        if (v < 0 || v >= m_s.screenCount)
            return;
        {
            // Read before DetachTrace clears the id. The new screen is set only after detaching,
            // because the channel must be removed from the row of the old one.
            const bool traced = a->traceId != -1;
            DetachTrace(trend);
            a->screen = v;
            if (traced)
                AttachTrace(trend);
        }
        break;
    case kFollowTime:
        m_s.followTime = v;
        break;
    case kClear:
        for (auto* row : m_rows)
            if (row)
                row->ClearAllData();
        // Detaching also resets the extremes, so auto scale starts afresh together with the
        // emptied rows. The screens stay as assigned.
        RedealTraces(false);
        for (int n = 0; n < m_s.screenCount; ++n)
            if (m_charts[n]) {
                double lo = 0, hi = 0;
                m_charts[n]->GetXRange(&lo, &hi);
                m_charts[n]->SetXRange(0, hi - lo);
            }
        // Goes with the windows moved back to 0 above: the next samples start at the left edge.
        m_elapsed = 0;
        break;
    case kUpperChecked:
    case kLowerChecked:
        // Needed ahead of the order test: every comparison with NaN is false, so NaN would pass it
        // and be stored.
        if (!std::isfinite(value))
            return;
        // Equal limits are allowed; ApplyYRange then widens them for display while the stored
        // values stay equal.
        if (code == kUpperChecked ? (value < e->lower) : (value > e->upper))
            return;
        (code == kUpperChecked ? e->upper : e->lower) = value;
        ApplyYRange(trend, true);
        UpdateCaption(trend, ItemUnit(trend));
        break;
    default:
        return;
    }
    // Set when the element, item or order changed. The extremes describe what was measured before,
    // and without this reset they would stretch the new auto-scale range.
    if (m_dirty) {
        m_dirty = false;
        if (e) {
            e->smallest = kNoSmallest;
            e->largest = kNoLargest;
        }
        RedrawAll();
    }
}

} // namespace trend
