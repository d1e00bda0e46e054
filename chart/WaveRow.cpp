/*
 * Keeps the channels of a row and serves calls that name them by id. An id stays with its channel
 * while its index drops when a lower channel is removed, so calls go through indexOf, and the
 * channel vector, the id tables and the tracker's entries must change together. A sample goes into
 * the channel's store first and its y then into the tracker, which can set the range of all
 * channels through its callback. A frozen row refuses to add, remove or clear channels but still
 * takes samples.
 */
#include "chart/WaveRow.h"

#include "chart/LabelKinds.h"
#include "chart/Painting.h"
#include "chart/RowSupport.h"
#include "chart/VectorWaveData.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>

namespace chart {

namespace {

Q_LOGGING_CATEGORY(waveLog, "plotsmith.wave", QtWarningMsg)

// At most three digits of a width or precision: the text goes into a small buffer anyway, and a width
// in the billions would keep every paint busy padding it.
const wchar_t* skipDigits(const wchar_t* p, bool& tooLong)
{
    const wchar_t* start = p;
    while (*p >= L'0' && *p <= L'9')
        ++p;
    // The flag is only raised, not lowered, so a short precision cannot excuse a long width:
    // %1234.2f stays refused.
    tooLong = tooLong || p - start > 3;
    return p;
}

// A hot point format is applied to two doubles (x, then y): only floating conversions of a double may
// appear (no long double), so that a format cannot read an argument of another type.
bool isTwoDoubleFormat(const wchar_t* format)
{
    int conversions = 0;
    bool tooLong = false;
    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
            continue;
        while (*p && std::wcschr(L"-+ #0", *p))
            ++p;
        // A star is neither a digit nor an accepted conversion, so %*f is refused; it would take
        // an int from the arguments.
        p = skipDigits(p, tooLong);
        if (*p == L'.')
            p = skipDigits(p + 1, tooLong);
        // One l changes nothing for a floating conversion. A second l, or the L of long double,
        // reaches the test below and is refused.
        if (*p == L'l')
            ++p;
        // The end of the text needs its own test because wcschr also finds the terminator of the
        // set. Without it a format ending in a lone % would pass, and the loop would step past the
        // terminator.
        if (tooLong || !*p || !std::wcschr(L"eEfFgGaA", *p))
            return false;
        ++conversions;
    }
    // Fewer than two conversions are fine, since surplus arguments are ignored; a third would read
    // one that was not passed.
    return conversions <= 2;
}

} // namespace

// The tracker's callback keeps this row's address. A range reported through it replaces the range
// of every channel, including one set singly by SetChannelRange.
CWaveRow::CWaveRow(const wchar_t* name, QWidget* chartWindow, const wchar_t* unit, double xStep,
                   int cursorsEnabled)
    : m_chartWindow(chartWindow), m_cursorsEnabled(cursorsEnabled), m_xStep(xStep),
      m_tracker(10, [this](double lo, double hi) { SetAllChannelsRange(lo, hi); })
{
    detail::copyText(m_title, 260, name);
    detail::copyText(m_unit, 100, unit);
}

// Tries the last pair found, then the index after it, then a walk of the id list or, in a larger
// row, the map. An unknown id gives -1 and leaves the cache as it was.
int CWaveRow::indexOf(int id)
{
    // An empty cache also has id -1, so the index test is what keeps a query for id -1 from
    // matching it.
    if (id == m_cacheId && m_cacheIndex >= 0 && m_cacheIndex < int(m_channels.size()))
        return m_cacheIndex;
    // A caller that goes over its channels in turn asks next for the channel after the last one.
    const int next = m_cacheIndex + 1;
    // With an empty cache next is 0, so the first query for the first channel is answered here
    // too.
    if (next >= 0 && next < int(m_idAt.size()) && next < int(m_channels.size()) &&
        m_idAt[std::size_t(next)] == id) {
        m_cacheId = id;
        m_cacheIndex = next;
        return next;
    }
    // A live trend asks for each of its traces in turn at every frame, so the one-entry cache misses
    // on nearly every first call of a trace: the ids of a row of a few channels lie in one or two cache
    // lines, and a walk over them is quicker than the tree's pointer chase.
    if (m_idAt.size() <= kWalkedIds) {
        const auto at = std::find(m_idAt.begin(), m_idAt.end(), id);
        if (at == m_idAt.end())
            return -1;
        m_cacheId = id;
        m_cacheIndex = int(at - m_idAt.begin());
        return m_cacheIndex;
    }
    const auto it = m_ids.left.find(id);
    if (it == m_ids.left.end() || it->second < 0 || it->second >= int(m_channels.size()))
        return -1;
    m_cacheId = id;
    m_cacheIndex = it->second;
    return it->second;
}

// The pointer leads into m_channels and is good only until a channel is added or removed.
WaveChannel* CWaveRow::channel(int id)
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &m_channels[std::size_t(i)];
}

// Counts on from the largest id in use. With ids 0, 1 and 2, removing 1 makes the next id 3, but
// removing 2 makes it 2 again. Gaps are searched from 0 only once INT_MAX is taken.
int CWaveRow::NextChannelId() const
{
    if (m_ids.empty())
        return 0;
    const int largest = m_ids.left.rbegin()->first;
    if (largest < INT_MAX)
        return largest + 1;
    int id = 0;
    while (m_ids.left.find(id) != m_ids.left.end())
        ++id;
    return id;
}

void CWaveRow::RemoveChannelIndex(int index)
{
    // The removed pair must go before the renumbering. Removing index 1 of three turns index 2
    // into 1, and a pair still holding 1 would make the bimap reject that insert.
    m_ids.right.erase(index);
    boost::bimap<int, int> renumbered;
    for (const auto& entry : m_ids.left)
        renumbered.insert({entry.first, entry.second > index ? entry.second - 1 : entry.second});
    m_ids.swap(renumbered);
    m_idAt.erase(m_idAt.begin() + index);
    m_channels.erase(m_channels.begin() + index);
    m_tracker.RemoveEntry(index);
    // The channel above has moved into the freed index, so a cached pair could now lead to the
    // wrong channel.
    m_cacheId = m_cacheIndex = -1;
    // Indexes of the removed channel and above moved: the top channel and the hot point follow them.
    if (m_topChannelOn && m_topChannel == index)
        m_topChannelOn = false, m_topChannel = -1;
    else if (m_topChannelOn && m_topChannel > index)
        --m_topChannel;
    if (m_hotPoint.present && m_hotPoint.channel == index)
        m_hotPoint = HotPoint{};
    else if (m_hotPoint.present && m_hotPoint.channel > index)
        --m_hotPoint.channel;
}

// A step smaller than 1e-8 in size counts as none, while a negative step counts as set.
bool CWaveRow::xStepSet() const
{
    return std::fabs(m_xStep) >= 1e-8;
}

// Gives the value range of the first channel. With no channels it writes nothing, so a caller must
// preset both variables.
void CWaveRow::GetXRange(double* lo, double* hi)
{
    if (!m_channels.empty())
        GetChannelRange(GetChannelId(0), lo, hi);
}

void CWaveRow::Redraw()
{
    detail::sendToChart(m_chartWindow, WM_CHART_ROW_CHANGED, this);
}

void CWaveRow::SetMode(int mode)
{
    m_mode = mode;
    Redraw();
}

// The first sink stays until ClearEventSink; an attempt to replace it returns 0 and changes
// nothing.
int CWaveRow::SetEventSink(IChartEventSink* sink)
{
    if (m_sink)
        return 0;
    m_sink = sink;
    return 1;
}

void CWaveRow::SetFrozen(int frozen)
{
    m_frozen = frozen;
    if (!frozen)
        return;
    // Marks where each channel's data ended at the moment of freezing. A channel without samples
    // gets -DBL_MAX, which no x lies below. Freezing again takes new marks, and unfreezing leaves
    // the old ones in place.
    for (WaveChannel& ch : m_channels) {
        const int n = count(ch);
        ch.freezeX = n > 0 ? ch.data->GetAt(unsigned(n - 1)).x : -DBL_MAX;
    }
}

void CWaveRow::SetCursors(double a, double b)
{
    m_cursorA = RowCursor{a, 1};
    m_cursorB = RowCursor{b, 1};
    Redraw();
}

void CWaveRow::EnableCursors(int enable)
{
    m_cursorsEnabled = enable;
    Redraw();
}

// The length is only tested; the copy below goes by its own bound of 99.
int CWaveRow::SetRangeText(const wchar_t* text, unsigned length)
{
    if (!text || length >= 100)
        return 0;
    detail::copyText(m_rangeText, 99, text);
    return 1;
}

void CWaveRow::RemoveAllChannels()
{
    if (m_frozen)
        return;
    // Stores are shared, so clearing them also empties them for anyone else who holds one.
    // RemoveChannel differs: it only lets go of the store.
    for (WaveChannel& ch : m_channels)
        if (ch.data)
            ch.data->Clear();
    m_channels.clear();
    m_ids.clear();
    m_idAt.clear();
    m_tracker.RemoveEntry(-1);
    m_hotPoint = HotPoint{};
    m_topChannelOn = false;
    labelsDirty();
    m_cacheId = m_cacheIndex = -1;
    Redraw();
}

// Only the samples go. Channels keep their ids, names, colours and ranges.
void CWaveRow::ClearAllData()
{
    if (m_frozen)
        return;
    for (WaveChannel& ch : m_channels)
        if (ch.data)
            ch.data->Clear();
    m_tracker.Reset(-1);
    m_hotPoint = HotPoint{};
    labelsDirty();
    Redraw();
}

int CWaveRow::SetChannelColor(int id, COLORREF colour)
{
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    ch->colour = colour;
    labelsDirty();
    return 1;
}

COLORREF CWaveRow::GetChannelColor(int id)
{
    WaveChannel* ch = channel(id);
    return ch ? ch->colour : 0xFFFFFF;
}

void CWaveRow::SetUnit(const wchar_t* unit)
{
    detail::copyText(m_unit, 100, unit);
}

wchar_t* CWaveRow::GetUnit(wchar_t* buffer, unsigned size)
{
    // This row asks for one character more than the terminator, as its callers size their buffers.
    return detail::copyIfFits(buffer, size, m_unit, 2);
}

void CWaveRow::HideCursors()
{
    m_cursorA = RowCursor{};
    m_cursorB = RowCursor{};
    Redraw();
}

wchar_t* CWaveRow::GetChannelName(int id, wchar_t* buffer, unsigned size)
{
    WaveChannel* ch = channel(id);
    return ch ? detail::copyIfFits(buffer, size, ch->name) : nullptr;
}

int CWaveRow::SetChannelName(int id, const wchar_t* name)
{
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    detail::copyText(ch->name, 260, name);
    Redraw();
    return 1;
}

// Also serves as the tracker's callback. A reversed range is dropped without notice, while equal
// ends are accepted.
void CWaveRow::SetAllChannelsRange(double lo, double hi)
{
    if (hi < lo)
        return;
    for (WaveChannel& ch : m_channels)
        ch.lo = lo, ch.hi = hi;
    Redraw();
}

void CWaveRow::ShowLegend(int show)
{
    m_legend = show;
    Redraw();
}

void CWaveRow::SetTitle(const wchar_t* title)
{
    detail::copyText(m_title, 260, title);
}

void CWaveRow::SetVisible(int visible)
{
    m_visible = visible ? 1 : 0;
    detail::sendToChart(m_chartWindow, WM_CHART_RELAYOUT, this);
}

// Asks for no repaint, unlike SetAllChannelsRange, so the new range shows when the row is next
// drawn.
int CWaveRow::SetChannelRange(int id, double lo, double hi)
{
    WaveChannel* ch = channel(id);
    if (!ch || hi < lo)
        return 0;
    ch->lo = lo, ch->hi = hi;
    return 1;
}

int CWaveRow::GetChannelRange(int id, double* lo, double* hi)
{
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    if (lo)
        *lo = ch->lo;
    if (hi)
        *hi = ch->hi;
    return 1;
}

double CWaveRow::GetChannelDuration(int id)
{
    WaveChannel* ch = channel(id);
    const int n = ch ? count(*ch) : 0;
    if (n < 2)
        return 0;
    if (ch->own)
        return ch->own->GetAt(unsigned(n - 1)).x - ch->own->GetAt(0).x;
    return ch->data->GetAt(unsigned(n - 1)).x - ch->data->GetAt(0).x;
}

// The value none is also a floor: with none at 5, a longest channel of 3 still gives 5. A negative
// none therefore tells an answer of no samples from a duration of 0.
double CWaveRow::GetLongestDuration(const int* ids, int count, double none)
{
    double longest = none;
    for (int i = 0; i < count; ++i) {
        WaveChannel* ch = channel(ids[i]);
        // The parameter count hides the member function of that name, hence this->.
        const int n = ch ? this->count(*ch) : 0;
        if (n <= 0)
            continue;
        // A single sample lasts 0, as GetChannelDuration says.
        double d = 0;
        if (n >= 2)
            d = ch->own ? ch->own->GetAt(unsigned(n - 1)).x - ch->own->GetAt(0).x
                        : ch->data->GetAt(unsigned(n - 1)).x - ch->data->GetAt(0).x;
        longest = std::max(longest, d);
    }
    return longest;
}

// A negative id asks for the smallest first x over all channels that have samples. The answer 0
// can mean no samples or a real x of 0, so check the count where that matters.
double CWaveRow::GetFirstX(int id)
{
    if (id >= 0) {
        WaveChannel* ch = channel(id);
        return ch && count(*ch) > 0 ? ch->data->GetAt(0).x : 0;
    }
    double x = DBL_MAX;
    bool any = false;
    for (WaveChannel& ch : m_channels)
        if (count(ch) > 0)
            x = std::min(x, ch.data->GetAt(0).x), any = true;
    return any ? x : 0;
}

double CWaveRow::GetLastX(int id)
{
    if (id >= 0) {
        WaveChannel* ch = channel(id);
        const int n = ch ? count(*ch) : 0;
        return n > 0 ? ch->data->GetAt(unsigned(n - 1)).x : 0;
    }
    // Starting from the lowest double lets a row whose x values are all negative still report its
    // true largest one.
    double x = -DBL_MAX;
    bool any = false;
    for (WaveChannel& ch : m_channels) {
        const int n = count(ch);
        if (n > 0)
            x = std::max(x, ch.data->GetAt(unsigned(n - 1)).x), any = true;
    }
    return any ? x : 0;
}

int CWaveRow::AddSample(int id, double y, double x, bool valid, bool redraw)
{
    const int index = indexOf(id);
    if (index < 0)
        return 0;
    WaveChannel& ch = m_channels[std::size_t(index)];
    if (!ch.data)
        return 0;
    const auto append = [&](auto& store) {
        const int n = store.GetCount();
        // With a step set, the caller's x counts only for the first sample. A first x of 10 and a
        // step of 0.5 put the next two at 10.5 and 11, whatever x is passed.
        if (xStepSet() && n > 0)
            x = store.GetAt(unsigned(n - 1)).x + m_xStep;
        try {
            store.Append(WaveSample{y, x, std::uint8_t(valid ? 1 : 0)});
        } catch (...) {
            return false; // out of memory: the sample is not stored, and nothing leaves the library
        }
        return true;
    };
    if (!(ch.own ? append(*ch.own) : append(*ch.data)))
        return 0;
    // Comes after the append, so a sample that could not be stored does not widen the extents.
    // Samples marked invalid count here as well.
    m_tracker.Extend(index, y);
    if (!m_frozen)
        labelsDirty();
    if (redraw)
        Redraw();
    return 1;
}

int CWaveRow::GetSample(int id, unsigned index, double* x, double* y)
{
    WaveChannel* ch = channel(id);
    if (!ch || index >= unsigned(count(*ch)))
        return 0;
    const WaveSample s = ch->data->GetAt(index);
    if (x)
        *x = s.x;
    if (y)
        *y = s.y;
    return 1;
}

int CWaveRow::GetSampleCount(int id)
{
    WaveChannel* ch = channel(id);
    return ch ? count(*ch) : 0;
}

int CWaveRow::AddChannel(const wchar_t* name, COLORREF colour, double lo, double hi)
{
    if (m_frozen)
        return -1;
    WaveChannel ch;
    // Unless lo is below hi, the new channel takes over the range of the first one, or in an empty
    // row keeps the default of -100 to 100.
    if (lo < hi)
        ch.lo = lo, ch.hi = hi;
    else if (!m_channels.empty())
        ch.lo = m_channels.front().lo, ch.hi = m_channels.front().hi;
    ch.colour = colour;
    detail::copyText(ch.name, 260, name);
    const int id = NextChannelId();
    try {
        m_idAt.reserve(m_idAt.size() + 1); // so that the push below cannot throw
        ch.data = MakeVectorWaveData();
        // Moving the channel into the vector moves the shared pointer, not the store it holds, so
        // this address stays good.
        ch.own = static_cast<VectorWaveData*>(ch.data.get());
        m_channels.push_back(std::move(ch));
        try {
            m_tracker.AddEntry(RangeTracker::kEmpty);
            m_ids.insert({id, int(m_channels.size()) - 1});
            m_idAt.push_back(id);
        } catch (...) {
            // Before AddEntry the tracker has one entry fewer than there are channels. Equal
            // counts therefore mean that the entry was added and must be taken back with the
            // channel.
            if (m_tracker.count() == int(m_channels.size()))
                m_tracker.RemoveEntry(m_tracker.count() - 1);
            m_channels.pop_back();
            return -1;
        }
    } catch (...) {
        return -1; // out of memory: no channel
    }
    labelsDirty();
    return id;
}

int CWaveRow::RemoveChannel(int id)
{
    if (m_frozen)
        return 0;
    const int index = indexOf(id);
    if (index < 0)
        return 0;
    RemoveChannelIndex(index);
    Redraw();
    labelsDirty();
    return 1;
}

void CWaveRow::ShowHotPoint(int show)
{
    m_hotPointDisplay = show;
    Redraw();
}

int CWaveRow::GetHotPoint(double* x, double* y)
{
    if (!m_hotPoint.present)
        return 0;
    if (x)
        *x = m_hotPoint.x;
    if (y)
        *y = m_hotPoint.y;
    return 1;
}

int CWaveRow::SetHotPointFormat(const wchar_t* format, int length)
{
    if (!format || length >= 100 || length < 0)
        return 0;
    wchar_t copy[100];
    detail::copyText(copy, 99, format);
    // The bounded copy is tested rather than the caller's text, because cutting a format short
    // could split a conversion. A refused format leaves the present one in force.
    if (!isTwoDoubleFormat(copy))
        return 0;
    std::wmemcpy(m_hotPointFormat, copy, 100);
    return 1;
}

int CWaveRow::SetChannelVisible(int id, int visible)
{
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    ch->visible = visible;
    labelsDirty();
    Redraw();
    return 1;
}

// Samples already stored keep their x; the step acts from the next append on.
void CWaveRow::SetXStep(double step)
{
    m_xStep = step;
    labelsDirty();
}

int CWaveRow::GetXStep(double* step)
{
    if (!xStepSet())
        return 0;
    if (step)
        *step = m_xStep;
    return 1;
}

// Widths below 1 are raised to 1, and a negative id sets every channel.
int CWaveRow::SetChannelLineWidth(int id, int width)
{
    if (width <= 0)
        width = 1;
    if (id < 0) {
        for (WaveChannel& ch : m_channels)
            ch.lineWidth = width;
    } else {
        WaveChannel* ch = channel(id);
        if (!ch)
            return 0;
        ch->lineWidth = width;
    }
    Redraw();
    return 1;
}

int CWaveRow::GetChannelLineWidth(int id, int* width)
{
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    if (width)
        *width = ch->lineWidth;
    return 1;
}

// Writes the flags on the channels and not the list m_selected. With a negative id it sets all
// flags and returns without a repaint, which is left to the caller.
int CWaveRow::SetChannelSelected(int id, int selected)
{
    if (id < 0) {
        for (WaveChannel& ch : m_channels)
            ch.selected = selected;
        return 1;
    }
    WaveChannel* ch = channel(id);
    if (!ch)
        return 0;
    ch->selected = selected;
    Redraw();
    return 1;
}

int CWaveRow::IsChannelSelected(int id)
{
    WaveChannel* ch = channel(id);
    return ch && ch->selected ? 1 : 0;
}

int CWaveRow::GetChannelId(int index)
{
    if (index < 0 || index >= int(m_channels.size()))
        return -1;
    const auto it = m_ids.right.find(index);
    return it == m_ids.right.end() ? -1 : it->second;
}

int CWaveRow::SetChannelData(int id, WaveDataPtr data)
{
    const int index = indexOf(id);
    if (index < 0)
        return 0;
    WaveChannel& ch = m_channels[std::size_t(index)];
    ch.data = std::move(data);
    // The pointer still refers to the old store, which may be gone by now. From here on the
    // samples are reached through the interface, even if the new store is of the library's own
    // type.
    ch.own = nullptr;
    // Without the reset the extents would span the old data as well as the new.
    m_tracker.Reset(index);
    if (ch.data) {
        m_tracker.Extend(index, ch.data->GetMinY());
        m_tracker.Extend(index, ch.data->GetMaxY());
    }
    labelsDirty();
    qCDebug(waveLog, "RowAddr:%p WaveIndex:%d WaveSize:%d", static_cast<void*>(this), index, count(ch));
    return 1;
}

int CWaveRow::ReplaceChannelData(int id, WaveDataPtr data)
{
    const int ok = SetChannelData(id, std::move(data));
    if (ok)
        Redraw();
    return ok;
}

// Needed after samples were put straight into a shared store, since only those passing through
// AddSample reach the tracker. A negative id covers all channels.
int CWaveRow::RecalcExtents(int id)
{
    auto recalc = [this](int index) {
        WaveChannel& ch = m_channels[std::size_t(index)];
        m_tracker.Reset(index);
        if (ch.data) {
            m_tracker.Extend(index, ch.data->GetMinY());
            m_tracker.Extend(index, ch.data->GetMaxY());
        }
    };
    if (id < 0) {
        for (int i = 0; i < int(m_channels.size()); ++i)
            recalc(i);
        return 1;
    }
    const int index = indexOf(id);
    if (index < 0)
        return 0;
    recalc(index);
    return 1;
}

void CWaveRow::SetSelectMode(unsigned mode)
{
    m_selectMode = mode;
    if (mode == 0 && !m_selected.empty()) {
        m_selected.clear();
        SetChannelSelected(-1, 0);
    } else if (mode == 1 && m_selected.size() > 1) {
        // Copied out before the list is rewritten. A selection of 4, 2, 7 becomes just 4: all
        // flags are cleared, then that of channel 4 is set again.
        const int keep = m_selected.front();
        m_selected.assign(1, keep);
        SetChannelSelected(-1, 0);
        if (WaveChannel* ch = channel(keep))
            ch->selected = 1;
    }
    Redraw();
}

// The result is the full number selected even if max is smaller, so a call with null ids tells how
// much room is needed.
int CWaveRow::GetSelectedChannels(int* ids, int max)
{
    for (int i = 0; ids && i < max && i < int(m_selected.size()); ++i)
        ids[i] = m_selected[std::size_t(i)];
    return int(m_selected.size());
}

void CWaveRow::SetDrawStyle(int style)
{
    m_drawStyle = style;
    Redraw();
}

void CWaveRow::SetChannelVisibleAt(unsigned index, int visible)
{
    if (index >= m_channels.size())
        return;
    m_channels[index].visible = visible;
    Redraw();
}

int CWaveRow::IsChannelVisibleAt(unsigned index)
{
    return index < m_channels.size() ? m_channels[index].visible : 0;
}

void CWaveRow::SetTopChannel(int index)
{
    m_topChannelOn = true;
    m_topChannel = index;
    Redraw();
}

void CWaveRow::ClearTopChannel()
{
    m_topChannelOn = false;
    m_topChannel = -1;
    Redraw();
}

int CWaveRow::AddLabel(int kind, const void* params)
{
    const int number = m_labels.AddLabel(kind, params, 0);
    // The listener hears only of labels that were really added; a negative number means there is
    // none to report.
    if (number >= 0 && m_labels.listener())
        m_labels.listener()->OnLabelAdded(kind, number);
    return number;
}

int CWaveRow::RemoveLabel(int kind, int id)
{
    // The listener is asked before the removal and can forbid it by returning zero.
    if (m_labels.listener() && !m_labels.listener()->OnLabelRemoving(kind, id))
        return 0;
    return m_labels.RemoveLabel(kind, id);
}

int CWaveRow::GetChannelLabelX(int kind, int id, double* x)
{
    ILabel* label = m_labels.GetLabel(kind, id);
    if (!label || label->GetKind() != LABEL_CHANNEL)
        return 0;
    LabelValues v;
    label->GetValues(&v);
    if (x)
        *x = v.channelX;
    return 1;
}

void CWaveRow::SetChannelLabelX(int kind, int id, double x)
{
    ILabel* label = m_labels.GetLabel(kind, id);
    if (!label || label->GetKind() != LABEL_CHANNEL)
        return;
    // The cast is valid only because the test above lets no other kind of label through.
    static_cast<ChannelLabel*>(label)->SetX(x);
    Redraw();
}

void CWaveRow::SetDrawMode(int mode)
{
    m_drawMode = mode;
    Redraw();
}

// The id is stored even when enable is 0, and the result merely repeats enable, so it does not
// tell whether such a channel exists.
int CWaveRow::SetAxisChannel(int enable, int id)
{
    m_axisChannelOn = enable;
    m_axisChannel = id;
    return enable ? 1 : 0;
}

} // namespace chart
