/*
 * Lays out the trace table and moves values both ways between its cells and the implementation
 * pane. BuildRows makes the cells and keeps pointers to them in m_rows, through which later fills
 * and reads reach them; FillSources, FillPositions and ReadSourcesAndPositions therefore return
 * early until m_built is set. A combo entry carries its place in the list as its value, and for
 * sources the pane turns that place into the module's number. After a label or zoom edit the cell
 * is rewritten from what the module holds.
 */
#include "views/Spectrapane/FftControlView.h"

#include "compat/ui/COneRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordItemEdit.h"
#include "views/Spectrapane/SpectraInvokeView.h"

#include <cstdio>

namespace spectrapane {

using namespace compat::ui;

namespace {

constexpr COLORREF kGridColour = 0xE9C1A2; // RGB(162, 193, 233)
const char* const kPositionNames[] = {"分屏一", "分屏二", "分屏三", "分屏四"};

QString ZoomText(double zoom)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", zoom);
    return QString::fromLatin1(text);
}

} // namespace

CFFTControlView::CFFTControlView(CSpectraInvokeView* pane, QWidget* parent)
    : ReportControl(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("FFTControlView"));
}

void CFFTControlView::BuildRows()
{
    // The pane posts this call on each Attach; without the test a second one would add the columns
    // and rows again.
    if (m_built)
        return;
    // Set before the fills at the end, which return early while it is false.
    m_built = true;
    AddColumn(QStringLiteral("显示"), 30);
    AddColumn(QStringLiteral("项"), 85);
    AddColumn(QStringLiteral("标签"), 65);
    AddColumn(QStringLiteral("FFT源"), 65);
    AddColumn(QStringLiteral("位置"), 65);
    AddColumn(QStringLiteral("放大"), 65);
    SetTreeColumn(1);
    SetGridColor(kGridColour);
    setSelectionMode(QAbstractItemView::NoSelection);
    auto* group = AddRecord(std::make_unique<COneRow>(-1));
    group->AddText({});
    group->AddText(QStringLiteral("FFT项目"));
    CFftCfgInvoker& invoker = m_pane->Invoker();
    for (int t = 0; t < kTraces; ++t) {
        auto* row = group->AddChildRecord(std::make_unique<COneRow>(t));
        Row& cells = m_rows[static_cast<std::size_t>(t)];
        cells.shown = row->AddCheck(kShown, this, invoker.GetOfTrace(CFftCfgInvoker::kShown, t) != 0);
        cells.name = row->AddText(QStringLiteral("FFT%1").arg(t + 1));
        cells.label = row->AddEdit(kLabel, this, QString::fromStdString(m_pane->TraceLabel(t)));
        cells.source = row->AddCombo(kSource, this);
        cells.position = row->AddCombo(kPosition, this);
        double zoom = 1;
        invoker.GetIndexedReal(t, zoom);
        cells.zoom = row->AddEdit(kZoom, this, ZoomText(zoom));
    }
    group->setExpanded(true);
    SetAllowEdit(true);
    // The lists get their entries before the selections are read: ReadSourcesAndPositions tests
    // each graph against m_positions, which FillPositions sets.
    FillSources();
    FillPositions(m_pane->GraphCount());
    ReadSourcesAndPositions();
    Populate();
}

// An equal count returns early; the first fill passes because m_positions starts at 0. The
// entries' values are graph numbers from 0. Nothing is selected here, which is why RefillPositions
// reads the settings afterwards.
void CFFTControlView::FillPositions(int count)
{
    if (!m_built || count == m_positions)
        return;
    m_positions = count;
    for (Row& cells : m_rows) {
        cells.position->ClearComboItems();
        for (int g = 0; g < count && g < 4; ++g)
            cells.position->AddComboItem(QString::fromUtf8(kPositionNames[g]), g);
        cells.position->ShowComboButton();
    }
    Populate();
}

void CFFTControlView::RefillPositions(int count)
{
    FillPositions(count);
    ReadSourcesAndPositions();
}

void CFFTControlView::FillSources()
{
    if (!m_built)
        return;
    const std::vector<CSpectraInvokeView::SourceEntry> sources = m_pane->SourceList();
    for (Row& cells : m_rows) {
        cells.source->ClearComboItems();
        for (std::size_t k = 0; k < sources.size(); ++k)
            cells.source->AddComboItem(QString::fromStdString(sources[k].name), static_cast<int>(k));
        cells.source->ShowComboButton();
    }
    Populate();
}

void CFFTControlView::ReadSourcesAndPositions()
{
    if (!m_built)
        return;
    for (int t = 0; t < kTraces; ++t) {
        Row& cells = m_rows[static_cast<std::size_t>(t)];
        // The module's number becomes a place in the list; -1, for a source of an element that is
        // left out, leaves the cell's selection as it was.
        const int position =
            m_pane->SourcePositionOf(m_pane->Invoker().GetOfTrace(CFftCfgInvoker::kSource, t));
        if (position >= 0)
            cells.source->SetSelectedValue(position);
        const int graph = m_pane->Invoker().GetOfTrace(CFftCfgInvoker::kGraph, t);
        // With one screen m_positions is 1, so a trace the module keeps on graph 3 has no entry to
        // select.
        if (graph >= 0 && graph < m_positions)
            cells.position->SetSelectedValue(graph);
    }
    Populate();
}

void CFFTControlView::readZoom(int trace)
{
    double zoom = 1;
    if (m_pane->Invoker().GetIndexedReal(trace, zoom))
        m_rows[static_cast<std::size_t>(trace)].zoom->SetCaption(ZoomText(zoom));
}

void CFFTControlView::OnCheckChanged(const ItemChangeInfo& info)
{
    if (info.kind == kShown && info.row >= 0 && info.row < kTraces)
        m_pane->ChangeTrace(info.row, kShown, info.value != 0 ? 1 : 0);
}

// A source's value is its place in the list. ChangeTrace translates it only when the setting
// passed equals CFftCfgInvoker::kSource, so the two kSource codes must agree.
void CFFTControlView::OnComboChanged(const ItemChangeInfo& info)
{
    if (info.row < 0 || info.row >= kTraces)
        return;
    if (info.kind == kPosition)
        m_pane->ChangeTrace(info.row, kPosition, info.value);
    else if (info.kind == kSource)
        m_pane->ChangeTrace(info.row, kSource, info.value);
}

bool CFFTControlView::OnTextChanged(const TextChangeInfo& info)
{
    if (info.row < 0 || info.row >= kTraces)
        return false;
    if (info.kind == kLabel) {
        // The cell shows what the module kept: an empty label names the trace, a long one is cut.
        m_pane->ChangeLabel(info.row, info.text.toStdString());
        m_rows[static_cast<std::size_t>(info.row)].label->SetCaption(
            QString::fromStdString(m_pane->TraceLabel(info.row)));
        return true;
    }
    if (info.kind != kZoom)
        return false;
    bool ok = false;
    const double zoom = info.text.trimmed().toDouble(&ok);
    if (!ok || !m_pane->ChangeZoom(info.row, zoom)) {
        readZoom(info.row);
        return false;
    }
    readZoom(info.row);
    return true;
}

} // namespace spectrapane
