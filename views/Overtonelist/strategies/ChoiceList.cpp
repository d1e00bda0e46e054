/*
 * Builds the check list that chooses which series a display shows, and writes the user's choices
 * back into the view's settings. Create makes one record per row from the shape and sets the cells
 * from the settings; later, check and combo notifications arrive with a row and a column code and
 * are stored through the pointers that the shape's bind returns. A change then posts a refresh to
 * the view's task queue instead of drawing directly. The element combos are filled apart from the
 * rest, because the available elements are asked for again after a connect.
 */
#include "views/Overtonelist/strategies/ChoiceList.h"

#include "compat/ui/ReportControl.h"
#include "data/Qw75Catalogue.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"

#include <QHeaderView>

namespace overtonelist {

namespace {

// The cells' type codes: their columns.
enum : int { kCheckColumn = 0, kCaptionColumn = 1, kTestColumn = 2, kElementColumn = 3 };
// A COLORREF holds blue in its high byte, so this is red 0xA2, green 0xC1 and blue 0xE9, a light
// blue.
constexpr COLORREF kGridColour = 0xE9C1A2;

} // namespace

// An entry without a name gives an empty string just as a missing entry does, so callers can join
// the result to other text unchecked.
QString FunctionName(int id)
{
    const data::Qw75FunctionRow* row = data::FindQw75Function(id);
    return row && row->name ? QString::fromWCharArray(row->name) : QString();
}

QString FunctionUnit(int id)
{
    const data::Qw75FunctionRow* row = data::FindQw75Function(id);
    return row && row->unit ? QString::fromWCharArray(row->unit) : QString();
}

void StyleChoiceControl(compat::ui::ReportControl& control, bool editable)
{
    control.SetAllowEdit(editable);
    control.setSelectionMode(QAbstractItemView::NoSelection);
    // With stretching off and the sections fixed, the columns keep the widths given to AddColumn
    // whatever the width of the pane.
    control.header()->setStretchLastSection(false);
    control.header()->setSectionResizeMode(QHeaderView::Fixed);
    control.SetGridColor(kGridColour);
}

ChoiceList::ChoiceList(CHarmContainerView& view, ChoiceListShape shape)
    : ILogic(view), m_shape(std::move(shape))
{
}

// A numbered caption depends on the row alone: row 0 of "谐波项%1" gives "谐波项1". Without one the
// caption follows the bound item, so it has to be asked for again when that item changes.
QString ChoiceList::CaptionOf(int row) const
{
    if (!m_shape.rowCaption.isEmpty())
        return m_shape.rowCaption.arg(row + 1);
    const ChoiceBinding b = m_shape.bind(m_view.Settings(), row);
    QString caption = FunctionName(*b.itemId);
    // Item 19 is captioned by its name alone; other items get their unit in brackets.
    if (*b.itemId != 19)
        caption += QStringLiteral("[%1]").arg(FunctionUnit(*b.itemId));
    return caption;
}

bool ChoiceList::Create(QWidget* parent)
{
    m_control = new compat::ui::ReportControl(parent);
    m_control->AddColumn(QStringLiteral("全选"), 40);
    m_control->AddColumn(m_shape.treeCaption, 120, Qt::AlignCenter);
    m_control->AddColumn(QStringLiteral("测试项"), 65, Qt::AlignCenter);
    m_control->AddColumn(QStringLiteral("单元/组"), 65, Qt::AlignCenter);
    m_control->SetTreeColumn(kCaptionColumn);
    StyleChoiceControl(*m_control, true);
    m_rows.clear();
    for (int i = 0; i < m_shape.rows; ++i) {
        auto record = std::make_unique<compat::ui::ReportRecord>();
        Row row;
        row.check =
            record->AddItem(std::make_unique<CtrlControl::CRecordItemCheck>(nullptr, this, kCheckColumn, i));
        row.caption = record->AddItem(std::make_unique<compat::ui::ReportRecordItem>(CaptionOf(i)));
        row.caption->SetEditable(false);
        row.test = record->AddItem(std::make_unique<CtrlControl::CPropertyItemCombo>(kTestColumn, i, this));
        row.element =
            record->AddItem(std::make_unique<CtrlControl::CPropertyItemCombo>(kElementColumn, i, this));
        const ChoiceBinding b = m_shape.bind(m_view.Settings(), i);
        row.check->SetChecked(*b.enabled);
        // The test item's entries carry their positions; the row's item id is looked up by position.
        for (std::size_t k = 0; k < m_shape.testItems.size(); ++k)
            row.test->AddComboItem(m_shape.testItems[k].first, static_cast<int>(k));
        row.test->ShowComboButton();
        // With the entries U = 14 and I = 15, a bound id of 15 selects position 1. An id that no
        // entry carries leaves position 0 selected.
        int selected = 0;
        for (std::size_t k = 0; k < m_shape.testItems.size(); ++k)
            if (m_shape.testItems[k].second == *b.itemId)
                selected = static_cast<int>(k);
        row.test->SetSelectedValue(selected);
        // Moving the unique_ptr does not move the record or its cells, so the plain pointers
        // collected in row stay usable afterwards.
        m_control->AddRecord(std::move(record));
        m_rows.push_back(row);
    }
    m_control->Populate();
    // Has to follow the loop, because it walks m_rows; the element combos have no entries until
    // this call.
    RebuildElementCombos();
    m_control->show();
    return true;
}

void ChoiceList::Move(QRect rect)
{
    if (m_control)
        m_control->setGeometry(rect);
}

void ChoiceList::OnConnect(bool connected)
{
    if (connected)
        m_view.Tasks().Post([this] { RebuildElementCombos(); });
}

void ChoiceList::RebuildElementCombos()
{
    CHarmonicModlue& module = m_view.Module();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        CtrlControl::CPropertyItemCombo& combo = *m_rows[i].element;
        // The selection is read before the entries are cleared, so that it can be looked for among
        // the new ones.
        const int remembered = combo.GetSelectedValue();
        const int n = module.GetElementCount();
        combo.ClearComboItems();
        // The text counts from 1 and the value from 0. Absent elements leave gaps: with only
        // elements 0 and 2 available, "单元3" has the value 2 at position 1, so the lookup below
        // goes by value and not by position.
        for (int e = 0; e < n; ++e)
            if (module.IsElementAvailable(e))
                combo.AddComboItem(QStringLiteral("单元%1").arg(e + 1), e);
        combo.ShowComboButton();
        int at = 0;
        if (CtrlControl::FindConstraintIndex(combo, remembered, &at) && remembered >= 0) {
            combo.SetSelectedValue(remembered);
        } else {
            // The remembered element is gone or was never chosen. The first offered one is also
            // written to the settings, so that the combo and the display agree.
            const int first = CtrlControl::GetConstraintData(0, combo);
            combo.SetSelectedValue(first);
            *m_shape.bind(m_view.Settings(), static_cast<int>(i)).element = first;
        }
    }
    m_view.Tasks().PostRefresh(false, false);
    // Before Create there is no control and m_rows is empty, so an early connect only posts the
    // refresh.
    if (m_control)
        m_control->Populate();
}

void ChoiceList::OnCheckChanged(const CtrlControl::NotifyRecord& record)
{
    if (record.row < 0 || record.row >= m_shape.rows)
        return;
    *m_shape.bind(m_view.Settings(), record.row).enabled = record.value != 0;
    m_view.Tasks().PostRefresh(false, m_shape.repopulateOnCheck);
}

void ChoiceList::OnComboChanged(const CtrlControl::NotifyRecord& record)
{
    if (record.row < 0 || record.row >= m_shape.rows)
        return;
    const ChoiceBinding b = m_shape.bind(m_view.Settings(), record.row);
    const Row& row = m_rows[static_cast<std::size_t>(record.row)];
    if (record.kind == kTestColumn) {
        // The test cell reports the position of its entry, which is translated to an item id here;
        // the element cell reports the element index itself, which is stored unchanged.
        const int entry = record.value;
        if (entry >= 0 && entry < static_cast<int>(m_shape.testItems.size()))
            *b.itemId = m_shape.testItems[static_cast<std::size_t>(entry)].second;
        // Only a caption made from the item's name goes stale when the item changes.
        if (m_shape.rowCaption.isEmpty())
            row.caption->SetCaption(CaptionOf(record.row));
    } else if (record.kind == kElementColumn) {
        *b.element = record.value;
    }
    m_view.Tasks().PostRefresh(false, false);
    if (m_shape.refreshAllOnCombo)
        m_view.Tasks().PostRefreshAll();
}

} // namespace overtonelist
