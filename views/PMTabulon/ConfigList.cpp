/*
 * Shows the item configuration as a tree of check and number cells and passes every edit to the
 * model. Rebuild fills the model, makes a record for each node and keeps the pair in m_nodes,
 * which leads the handlers from a record to its node. A click or an edited limit goes through
 * OnCheck or OnValueChanged into the model, and ShowState then copies the model into the cells.
 * SetupColumns comes before the first Rebuild, since it clears the control and adds the columns.
 */
#include "views/PMTabulon/ConfigList.h"

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CGroupRecord.h"
#include "compat/ui/CRecordItemNumber.h"
#include "compat/ui/CReportPaintManager.h"

#include <QHeaderView>

#include <iterator>

namespace pmtabulon {

namespace ui = compat::ui;
using Node = PmConfigListModel::Node;

namespace {

constexpr int kCheckOffset = 4;
constexpr COLORREF kShade = RGB(227, 239, 255);
constexpr COLORREF kGrid = RGB(162, 193, 233);
// The columns' shares of the pane's width: the limits get a little more than the others' 60 so that a
// limit such as 211.7500 shows whole in a pane of 300 pixels.
constexpr int kWidths[] = {80, 80, 60, 72, 72};

// Tag 0 is the show check in column 0, any other tag the range check in column 2. The cast is
// unchecked, so both columns must hold a CCheckRecordItem in group records as well as in rows.
ui::CCheckRecordItem* CheckOf(const ui::ReportRecord* record, int tag)
{
    return static_cast<ui::CCheckRecordItem*>(record->GetItem(tag == 0 ? 0 : 2));
}

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

CConfigList::CConfigList(QWidget* parent) : ui::ReportControl(parent)
{
    setObjectName(QStringLiteral("4039"));
}

void CConfigList::SetupColumns()
{
    SetAllowEdit(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    header()->setSectionsMovable(false);
    setSortingEnabled(false);
    SetPaintManager(
        std::make_unique<ui::CReportPaintManager>(std::vector<int>{0, 2}, kCheckOffset, false, false));
    SetGridColor(kGrid);
    // The tree's indentation lies inside the show column: a narrow step keeps the checks of the rows
    // (three levels down) inside its width.
    setIndentation(12);
    clear();
    AddColumn(QStringLiteral("显示"), kWidths[0]);
    AddColumn(QStringLiteral("数据项"), kWidths[1], Qt::AlignHCenter);
    AddColumn(QStringLiteral("条件过滤"), kWidths[2], Qt::AlignHCenter);
    AddColumn(QStringLiteral("最小值"), kWidths[3], Qt::AlignHCenter);
    AddColumn(QStringLiteral("最大值"), kWidths[4], Qt::AlignHCenter);
    SetTreeColumn(0);
    // The columns share the pane's width in the proportions of their widths (resizeEvent).
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetValueChangedHandler([this](ui::ReportRecordItem& item) { OnValueChanged(item); });
}

void CConfigList::resizeEvent(QResizeEvent* event)
{
    ui::ReportControl::resizeEvent(event);
    // A resize can arrive before SetupColumns has added the five columns; the widths are then left
    // alone.
    if (columnCount() != static_cast<int>(std::size(kWidths)))
        return;
    int total = 0;
    for (const int width : kWidths)
        total += width;
    const int available = viewport()->width();
    int used = 0;
    for (int c = 0; c < columnCount(); ++c) {
        // The last column takes what the integer division leaves over, so the columns fill the
        // pane exactly. At 300 pixels and a total of 364 the first four get 65, 65, 49 and 59, and
        // the last gets 300 - 238 = 62.
        const int width = c + 1 == columnCount() ? available - used : kWidths[c] * available / total;
        setColumnWidth(c, width);
        used += width;
    }
}

ui::ReportRecord* CConfigList::RecordOf(const Node* node) const
{
    for (const auto& [record, shown] : m_nodes)
        if (shown == node)
            return const_cast<ui::ReportRecord*>(record);
    return nullptr;
}

void CConfigList::Rebuild(PMDisplayConfig* config, int elements, int groups)
{
    m_model.Fill(config, elements, groups);
    // The map holds raw pointers to records and nodes, so it is emptied before the records go and
    // filled again by AddRecords.
    m_nodes.clear();
    RemoveAllRecords();
    Node& root = *m_model.root();
    auto* top = AddRecord(std::make_unique<ui::CGroupRecord>(Text(root.caption), kCheckOffset));
    AddRecords(top, root);
    top->setExpanded(true);
    ShowState();
    Populate();
}

void CConfigList::AddRecords(ui::ReportRecord* record, Node& node)
{
    m_nodes[record] = &node;
    if (node.shaded)
        record->SetBackgroundColor(kShade);
    // The callback keeps the record, not the node: OnCheck looks the node up and ignores a record
    // that is not in m_nodes.
    for (int tag : {0, 1})
        CheckOf(record, tag)->SetClickCallback([this, record](ui::CCheckRecordItem&, int clicked) {
            OnCheck(record, clicked);
        });
    for (const auto& child : node.children) {
        ui::ReportRecord* shown;
        if (child->level == Node::Level::Item) {
            auto row = std::make_unique<ui::ReportRecord>();
            // The order of the AddItem calls fixes the column indices: checks at 0 and 2, limits
            // at 3 and 4. CheckOf, ShowState and OnValueChanged cast by these indices.
            row->AddItem(std::make_unique<ui::CCheckRecordItem>(0, kCheckOffset));
            row->AddItem(std::make_unique<ui::ReportRecordItem>(Text(child->caption)))->SetEditable(false);
            row->AddItem(std::make_unique<ui::CCheckRecordItem>(1, kCheckOffset));
            row->AddItem(std::make_unique<ui::CRecordItemNumber>(child->min));
            row->AddItem(std::make_unique<ui::CRecordItemNumber>(child->max));
            shown = record->AddChildRecord(std::move(row));
        } else {
            shown = record->AddChildRecord(
                std::make_unique<ui::CGroupRecord>(Text(child->caption), kCheckOffset));
        }
        AddRecords(shown, *child);
    }
}

void CConfigList::ShowState()
{
    for (const auto& [record, node] : m_nodes) {
        CheckOf(record, 0)->SetChecked(node->checked[0]);
        CheckOf(record, 1)->SetChecked(node->checked[1]);
        // Number cells are added at 3 and 4 for item rows only, so the casts must not be reached
        // for a group.
        if (node->level == Node::Level::Item) {
            static_cast<ui::CRecordItemNumber*>(record->GetItem(3))->SetValue(node->min);
            static_cast<ui::CRecordItemNumber*>(record->GetItem(4))->SetValue(node->max);
        }
    }
}

void CConfigList::OnCheck(const ui::ReportRecord* record, int tag)
{
    const auto found = m_nodes.find(record);
    if (found == m_nodes.end())
        return;
    // The cell has toggled itself; the model toggles the node and applies the list's rules to the rest.
    m_model.Click(*found->second, tag);
    ShowState();
}

void CConfigList::OnValueChanged(ui::ReportRecordItem& item)
{
    const auto found = m_nodes.find(item.GetRecord());
    // The test for columns 3 and 4 is also what makes the cast to CRecordItemNumber below valid.
    if (found == m_nodes.end() || (item.GetIndex() != 3 && item.GetIndex() != 4))
        return;
    m_model.SetLimit(*found->second, item.GetIndex(), static_cast<ui::CRecordItemNumber&>(item).GetValue());
    ShowState();
}

} // namespace pmtabulon
