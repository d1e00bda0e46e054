/*
 * Builds the rows of a curve list and carries the user's ticks and colour choices back to the
 * owner. Group calls keep a stack whose last entry is the parent of the next curve. A curve's
 * index in m_entries is given to its row, so a notification can be turned back into a curve id.
 * Statistics take two steps: a worker stores results under the lock and posts a message, whose
 * handler copies them and writes the cells. Entries and groups hold plain pointers to records
 * owned by the list, so they are cleared together with the records.
 */
#include "views/kit/testview/WaveShowControlView.h"

#include "compat/ui/COneRow.h"
#include "compat/ui/CRecordColorItem.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QAbstractItemView>

#include <cstdio>

namespace lvrt {

using namespace compat::ui;
namespace wm = compat::winmsg;

namespace {

constexpr COLORREF kGridColour = RGB(162, 194, 233);
constexpr int kCurveRowKind = 0;

// Five decimals, rounded: 3.123456789 gives "3.12346". A text longer than the buffer is cut, not
// overrun.
QString FormatValue(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    return QString::fromLatin1(text);
}

} // namespace

CWaveShowControlView::CWaveShowControlView(QWidget* parent) : ReportControl(parent)
{
    setObjectName(QStringLiteral("WaveShowControlView"));
    AddColumn(QStringLiteral("显示"), 30);
    AddColumn(QStringLiteral("项"), 145);
    AddColumn(QStringLiteral("颜色"), 30);
    AddColumn(QStringLiteral("最大值"), 65);
    AddColumn(QStringLiteral("最小值"), 65);
    AddColumn(QStringLiteral("均值"), 65);
    SetTreeColumn(kName);
    SetGridColor(kGridColour);
    setSelectionMode(QAbstractItemView::NoSelection);
    SetAllowEdit(true);
    // The posted message moves the cell writing off the measurement worker. The handler captures
    // this, so the window must not outlive the list.
    m_window =
        std::make_unique<wm::QtWindow>([this](wm::UINT message, wm::WPARAM, wm::LPARAM) -> wm::LRESULT {
            if (message == kStatisticsReady)
                ShowStatistics();
            return 0;
        });
}

CWaveShowControlView::~CWaveShowControlView() = default;

void CWaveShowControlView::ClearCurves()
{
    RemoveAllRecords();
    m_entries.clear();
    m_groups.clear();
    m_colours.clear();
    // The null bottom entry stands for the top level. AddCurve and AddSubGroup call back() without
    // testing for an empty stack, so this entry has to stay.
    m_groupStack.assign(1, nullptr);
    m_currentGroup = nullptr;
    std::scoped_lock lock(m_statisticsLock);
    m_statistics.clear();
}

CRecordPropertyGroup* CWaveShowControlView::NewGroup(const QString& caption, bool withCheck, bool state,
                                                     CRecordPropertyGroup* parent)
{
    auto record = std::make_unique<CRecordPropertyGroup>(caption, withCheck, state, this);
    CRecordPropertyGroup* group =
        parent ? parent->AddChildRecord(std::move(record)) : AddRecord(std::move(record));
    // The group's box reports its own index, by which its rows are found again.
    if (group->GetCheck())
        group->GetCheck()->SetTarget(kGroupCheckKind, static_cast<int>(m_groups.size()), this);
    // Pushed after SetTarget, because the size before the push is this group's index, 0 for the
    // first. A group without a box takes an index too, which keeps the numbering aligned.
    m_groups.push_back(group);
    group->setExpanded(true);
    return group;
}

void CWaveShowControlView::BeginGroup(const QString& caption, bool withCheck, bool state)
{
    m_currentGroup = NewGroup(caption, withCheck, state, nullptr);
    m_groupStack.push_back(m_currentGroup);
}

void CWaveShowControlView::AddSubGroup(const QString& caption, bool state)
{
    CRecordPropertyGroup* top = m_groupStack.back();
    if (top) {
        m_currentGroup = NewGroup(caption, true, state, top);
        m_groupStack.push_back(m_currentGroup);
    } else {
        m_currentGroup = NewGroup(caption, false, state, nullptr);
    }
}

void CWaveShowControlView::EndGroup()
{
    // A surplus EndGroup is ignored, so the null entry survives unbalanced calls.
    if (m_groupStack.size() > 1)
        m_groupStack.pop_back();
}

void CWaveShowControlView::AddCurve(int curveId, const QString& name, bool state, COLORREF colour)
{
    // Black is RGB(0, 0, 0), which is also 0, so it gets a table colour as well.
    if (colour == 0)
        colour = RandomCurveColour();
    CRecordPropertyGroup* group = m_groupStack.back();
    const int index = static_cast<int>(m_entries.size());
    auto record = std::make_unique<COneRow>(index);
    COneRow* row = group ? group->AddChildRecord(std::move(record)) : AddRecord(std::move(record));
    Entry entry;
    entry.row = row;
    entry.curveId = curveId;
    entry.check = row->AddCheck(kCurveRowKind, this, state, group ? group->GetCheck() : nullptr);
    row->AddText(name);
    entry.colour = row->AddColor(kColour, this, colour);
    // Adds the three empty cells in column order, so that ShowStatistics can address them by
    // kMaximum, kMinimum and kMean.
    for (int c = kMaximum; c <= kMean; ++c)
        row->AddText(QString());
    m_entries.push_back(entry);
    m_colours[curveId] = colour;
    {
        std::scoped_lock lock(m_statisticsLock);
        // The new slot has valid 0, so the row stays blank until a measurement fills it.
        m_statistics.resize(m_entries.size());
    }
    Populate();
}

COLORREF CWaveShowControlView::CurveColour(int curveId) const
{
    auto it = m_colours.find(curveId);
    return it == m_colours.end() ? 0 : it->second;
}

COneRow* CWaveShowControlView::CurveRow(int curveId) const
{
    for (const Entry& e : m_entries)
        if (e.curveId == curveId)
            return e.row;
    return nullptr;
}

void CWaveShowControlView::OnCheckChanged(const ItemChangeInfo& info)
{
    if (info.kind == kGroupCheckKind) {
        if (info.row < 0 || info.row >= static_cast<int>(m_groups.size()))
            return;
        // The kit has ticked the group's rows already; each of them is switched.
        const CRecordPropertyGroup* group = m_groups[static_cast<std::size_t>(info.row)];
        // Each direct child is matched to its entry by record address, which yields the curve id
        // the owner needs.
        for (int c = 0; c < group->childCount(); ++c)
            for (Entry& e : m_entries)
                if (e.row == group->GetChildRecord(c)) {
                    e.check->SetChecked(info.value != 0);
                    if (m_owner)
                        m_owner->OnCurveShown(e.curveId, info.value != 0);
                }
        viewport()->update();
        return;
    }
    if (info.row < 0 || info.row >= static_cast<int>(m_entries.size()))
        return;
    if (m_owner)
        m_owner->OnCurveShown(m_entries[static_cast<std::size_t>(info.row)].curveId, info.value != 0);
}

void CWaveShowControlView::OnColorChanged(const ItemChangeInfo& info)
{
    if (info.row < 0 || info.row >= static_cast<int>(m_entries.size()))
        return;
    const Entry& e = m_entries[static_cast<std::size_t>(info.row)];
    // Keeps the red, green and blue bytes and clears the top one.
    const auto colour = static_cast<COLORREF>(info.value) & 0xFFFFFF;
    m_colours[e.curveId] = colour;
    if (m_owner)
        m_owner->OnCurveColourChanged(e.curveId, colour);
}

void CWaveShowControlView::UpdateStatistics(double t1, double t2)
{
    // Computed without the lock, which is then held just for the move. Without a source the
    // results keep valid 0 and the cells are blanked.
    std::vector<WaveStatistics> results(m_entries.size());
    for (std::size_t k = 0; k < m_entries.size(); ++k)
        if (m_measureSource)
            results[k] = m_measureSource->GetMeasure(m_entries[k].curveId, t1, t2);
    {
        std::scoped_lock lock(m_statisticsLock);
        m_statistics = std::move(results);
    }
    // Posted once the results are stored, so the handler finds this set or a newer one.
    wm::PostMessage(m_window->hwnd(), kStatisticsReady, 0, 0);
}

void CWaveShowControlView::ShowStatistics()
{
    std::vector<WaveStatistics> results;
    {
        std::scoped_lock lock(m_statisticsLock);
        results = m_statistics;
    }
    // Bounded by both sizes, since the stored results may differ in number from the rows when the
    // message arrives.
    for (std::size_t k = 0; k < m_entries.size() && k < results.size(); ++k) {
        const WaveStatistics& s = results[k];
        COneRow* row = m_entries[k].row;
        row->GetItem(kMaximum)->SetCaption(s.valid ? FormatValue(s.maximum) : QString());
        row->GetItem(kMinimum)->SetCaption(s.valid ? FormatValue(s.minimum) : QString());
        row->GetItem(kMean)->SetCaption(s.valid ? FormatValue(s.mean) : QString());
    }
    viewport()->update();
}

} // namespace lvrt
