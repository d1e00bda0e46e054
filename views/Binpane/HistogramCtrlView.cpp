/*
 * Builds a table of three trace rows once and turns edits in it into calls on the implementation
 * pane. The lists work with positions in kFunctions while the module works with codes, so values
 * are translated on the way in and out. BuildRows has to run before the other methods, since it
 * fills the cell pointers in m_rows that they use.
 */
#include "views/Binpane/HistogramCtrlView.h"

#include "base/records/QwInfo.h"
#include "compat/ui/COneRow.h"
#include "compat/ui/CPropertyItemCombo.h"
#include "compat/ui/CRecordItemCheck.h"
#include "views/Binpane/HistoInvokeView.h"

#include "app/device/IDevController.h"

namespace binpane {

using namespace compat::ui;

namespace {

// A COLORREF keeps red in its low byte: 0xA2 is 162, 0xC1 is 193 and 0xE9 is 233.
constexpr COLORREF kGridColour = 0xE9C1A2; // RGB(162, 193, 233)

QString FunctionName(int code)
{
    const int at = FunctionPosition(code);
    return at < 0 ? QString() : QString::fromUtf8(kFunctions[at].name);
}

} // namespace

// Searched rather than computed, because the codes have a gap: 22 is at position 8, 25 at position
// 9, and 23 gives -1.
int FunctionPosition(int code)
{
    for (std::size_t k = 0; k < std::size(kFunctions); ++k)
        if (kFunctions[k].code == code)
            return static_cast<int>(k);
    return -1;
}

HistogramCtrlView::HistogramCtrlView(CHistoInvokeView* pane, QWidget* parent)
    : ReportControl(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("HistogramCtrlView"));
}

void HistogramCtrlView::BuildRows()
{
    // Both Attach and Show queue this call; a second run would add the columns and rows again.
    if (m_built)
        return;
    m_built = true;
    AddColumn(QStringLiteral("显示"), 30);
    AddColumn(QStringLiteral("项"), 80);
    AddColumn(QStringLiteral("测试项"), 45);
    AddColumn(QStringLiteral("单元"), 45);
    SetTreeColumn(1);
    SetGridColor(kGridColour);
    setSelectionMode(QAbstractItemView::NoSelection);
    CHistogramCfgInvoker& invoker = m_pane->Invoker();
    const int format = invoker.GetFormat();
    for (int j = 0; j < 3; ++j) {
        const int code = invoker.GetFunction(j);
        auto* row = AddRecord(std::make_unique<COneRow>(j));
        Row& cells = m_rows[static_cast<std::size_t>(j)];
        // The format is the number of traces shown: 2 ticks rows 0 and 1.
        cells.show = row->AddCheck(kShow, this, j < format);
        // The first trace can't be unticked, so the format written from here is at least 1.
        if (j == 0)
            cells.show->SetEditable(false);
        cells.name = row->AddText(QStringLiteral("柱状图 ") + FunctionName(code));
        cells.function = row->AddCombo(kFunction, this);
        for (std::size_t k = 0; k < std::size(kFunctions); ++k)
            cells.function->AddComboItem(QString::fromUtf8(kFunctions[k].name), static_cast<int>(k));
        cells.function->ShowComboButton();
        cells.element = row->AddCombo(kElement, this);
    }
    for (int j = 0; j < 3; ++j) {
        const int at = FunctionPosition(invoker.GetFunction(j));
        // A code that isn't offered leaves the list without a selection.
        if (at >= 0)
            m_rows[static_cast<std::size_t>(j)].function->SetSelectedValue(at);
    }
    // The upper bound keeps a format above 3 from indexing past the rows; the ticks set at
    // creation then stand.
    for (int j = format - 1; j >= 0 && j < 3; --j)
        m_rows[static_cast<std::size_t>(j)].show->SetChecked(true);
    SetAllowEdit(true);
    Populate();
}

void HistogramCtrlView::FillElements(bool connected)
{
    if (!m_built)
        return;
    const QwInfo* record = m_pane->LastRecord();
    // Without a record there are no elements, and the lists end up empty.
    const std::uint32_t elements = record ? record->channel() : 0;
    std::array<unsigned char, CHistoInvokeView::kMaxElements> installed{};
    // Starts with every element installed, so all are listed when there is no connection or
    // controller to ask.
    installed.fill(1);
    if (connected && m_pane->Controller())
        for (std::uint32_t i = 0; i < elements && i < installed.size(); ++i)
            m_pane->Controller()->GetElementInstalled(static_cast<int>(i), &installed[i]);
    for (Row& cells : m_rows) {
        cells.element->ClearComboItems();
        for (std::uint32_t i = 0; i < elements && i < installed.size(); ++i)
            if (installed[i] == 1)
                cells.element->AddComboItem(QStringLiteral("单元%1").arg(i + 1), static_cast<int>(i));
        cells.element->ShowComboButton();
    }
    for (int i = 0; i < 3; ++i) {
        const int e = m_pane->Invoker().GetElement(i);
        CPropertyItemCombo* list = m_rows[static_cast<std::size_t>(i)].element;
        if (e >= 0 && e < static_cast<int>(list->GetEntries().size()))
            list->SetSelectedValue(e);
    }
    Populate();
}

// The row must be 0 to 2, as it isn't checked here.
void HistogramCtrlView::SetFunctionText(int row, int code)
{
    m_rows[static_cast<std::size_t>(row)].name->SetCaption(QStringLiteral("柱状图 ") + FunctionName(code));
    Populate();
}

void HistogramCtrlView::OnCheckChanged(const ItemChangeInfo& info)
{
    if (info.kind != kShow)
        return;
    // The ticks stay a run from the top. Changing the second row clears the third, and changing
    // the third ticks the second, so the format is 1, 2 or 3.
    if (info.row == 1) {
        m_rows[2].show->SetChecked(false);
        m_pane->ShowTraces(info.value ? 2 : 1);
    } else if (info.row == 2) {
        m_rows[1].show->SetChecked(true);
        m_pane->ShowTraces(info.value ? 3 : 2);
    }
    Populate();
}

void HistogramCtrlView::OnComboChanged(const ItemChangeInfo& info)
{
    if (info.row < 0 || info.row > 2)
        return;
    // The value is a position, checked before it indexes kFunctions: 1 becomes code 15, "I".
    if (info.kind == kFunction && info.value >= 0 && info.value < static_cast<int>(std::size(kFunctions))) {
        m_pane->ChooseFunction(info.row, kFunctions[info.value].code);
        // The caption uses the code read back from the module, so it names what the module holds.
        SetFunctionText(info.row, m_pane->Invoker().GetFunction(info.row));
    } else if (info.kind == kElement) {
        m_pane->ChooseElement(info.row, info.value);
    }
}

} // namespace binpane
