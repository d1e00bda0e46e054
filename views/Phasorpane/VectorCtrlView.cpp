/*
 * Builds the report's two groups of rows and turns ticks and edits in it into calls on the
 * implementation pane. Rows are numbered across both groups as 3 * diagram + k, and the row and
 * kind that come with a change are all the handlers need to find the cell. A scaling edit makes a
 * round trip: OnTextChanged hands it to the pane, which writes it and answers through ShowScaling
 * with what the module reports.
 */
#include "views/Phasorpane/VectorCtrlView.h"

#include "compat/ui/COneRow.h"
#include "compat/ui/CRecordItemCheck.h"
#include "compat/ui/CRecordItemEdit.h"
#include "compat/ui/CRecordPropertyGroup.h"
#include "views/Phasorpane/VectorInvokeView.h"

namespace phasorpane {

using namespace compat::ui;

namespace {

constexpr COLORREF kGridColour = 0xE9C1A2;

// Two decimals with a point in any locale, so 2.5 reads "2.50" and toFloat in OnTextChanged can
// parse the caption again.
QString ScaleText(float value)
{
    return QString::asprintf("%.2f", static_cast<double>(value));
}

} // namespace

VectorCtrlView::VectorCtrlView(CVectorInvokeView* pane, QWidget* parent) : ReportControl(parent), m_pane(pane)
{
    setObjectName(QStringLiteral("VectorCtrlView"));
    AddColumn(QStringLiteral("显示"), 30);
    AddColumn(QStringLiteral("向量项"), 85);
    AddColumn(QStringLiteral("电流缩放"), 65);
    AddColumn(QStringLiteral("电压缩放"), 65);
    AddColumn(QStringLiteral("缩放同步"), 65);
    SetTreeColumn(1);
    SetGridColor(kGridColour);
    setSelectionMode(QAbstractItemView::NoSelection);

    const QString captions[] = {QStringLiteral("向量1"), QStringLiteral("向量2")};
    const QString groups[] = {QStringLiteral("∑A"), QStringLiteral("∑B"), QStringLiteral("∑C")};
    for (int d = 0; d < 2; ++d) {
        auto* group = AddRecord(std::make_unique<CRecordPropertyGroup>(captions[d], true, true, this,
                                                                       d == 0 ? kFirstGroup : kSecondGroup));
        if (d == 0)
            group->GetCheck()->SetEditable(false);
        m_groups[static_cast<std::size_t>(d)] = group;
        for (int k = 0; k < 3; ++k) {
            const int r = 3 * d + k;
            auto* row = group->AddChildRecord(std::make_unique<COneRow>(r));
            Row& cells = m_rows[static_cast<std::size_t>(r)];
            // The rows' ticks choose one group each: they are not the group tick's children.
            cells.show = row->AddCheck(kShow, this, k == 0);
            row->AddText(groups[k]);
            // The captions stay "1.0" until the first ShowScaling for the diagram replaces them
            // with the module's values.
            cells.current = row->AddEdit(kCurrentScale, this, QStringLiteral("1.0"));
            cells.voltage = row->AddEdit(kVoltageScale, this, QStringLiteral("1.0"));
            cells.sync = row->AddCheck(kSync, this, false);
        }
    }
    SetAllowEdit(true);
    expandAll();
}

void VectorCtrlView::ShowScaling(int diagram, float voltage, float current)
{
    // A scaling belongs to the diagram, not to one group, so its three rows show the same pair:
    // diagram 1 fills rows 3 to 5.
    for (int k = 0; k < 3; ++k) {
        Row& cells = m_rows[static_cast<std::size_t>(3 * diagram + k)];
        cells.voltage->SetCaption(ScaleText(voltage));
        cells.current->SetCaption(ScaleText(current));
    }
}

void VectorCtrlView::OnCheckChanged(const ItemChangeInfo& info)
{
    switch (info.kind) {
    case kFirstGroup:
        // The first diagram is always shown.
        m_groups[0]->GetCheck()->SetChecked(true);
        break;
    case kSecondGroup:
        m_pane->ShowSecondDiagram(info.value != 0);
        break;
    case kShow: {
        if (info.row < 0 || info.row >= kRows)
            return;
        // Row 4 gives first = 3, so rows 3 to 5 are set and only 4 ends ticked. The new tick value
        // is not looked at: unticking the chosen row ticks it again.
        const int first = info.row - info.row % 3;
        for (int r = first; r < first + 3; ++r)
            m_rows[static_cast<std::size_t>(r)].show->SetChecked(r == info.row);
        m_pane->SelectGroupRow(info.row);
        break;
    }
    // A sync tick writes no setting; it takes effect when OnTextChanged reads it at the next edit.
    default:
        m_pane->ArmRefresh();
        break;
    }
    Populate();
}

bool VectorCtrlView::OnTextChanged(const TextChangeInfo& info)
{
    if (info.row < 0 || info.row >= kRows)
        return false;
    bool number = false;
    const float value = info.text.trimmed().toFloat(&number);
    // Refused before anything is written, so captions and module keep their values.
    if (!number)
        return false;
    const Row& cells = m_rows[static_cast<std::size_t>(info.row)];
    const bool current = info.kind == kCurrentScale;
    const bool synchronised = cells.sync->IsChecked();
    if (synchronised)
        (current ? cells.voltage : cells.current)->SetCaption(info.text);
    m_pane->SetScaling(info.row, current, value, synchronised);
    return true;
}

} // namespace phasorpane
