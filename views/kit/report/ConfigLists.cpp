/*
 * Shows a tree of ItemListNode as report records and keeps the two in step. ShowTree builds the
 * records and fills m_nodes, the map from record to node. Check clicks and limit edits look their
 * node up there, pass it on through ClickNode or SetNodeLimit, and ShowState then rewrites the
 * cells from the nodes. SetupTree comes first, as it makes the columns and installs the value
 * handler. The map holds plain pointers, so the nodes must outlive the records shown for them.
 */
#include "views/kit/report/ConfigLists.h"

#include "compat/ui/CCheckRecordItem.h"
#include "compat/ui/CGroupRecord.h"
#include "compat/ui/CRecordItemNumber.h"
#include "compat/ui/CReportPaintManager.h"

#include <QHeaderView>

namespace tabulon {

namespace ui = compat::ui;

namespace {

constexpr int kIndent = 4;
constexpr COLORREF kShade = RGB(227, 239, 255);
constexpr COLORREF kGrid = RGB(162, 193, 233);

// The display check sits in cell 0; any other tag reads cell 2. The cast is unchecked, so group
// records must carry check cells at these places just as item rows do.
ui::CCheckRecordItem* CheckOf(const ui::ReportRecord* record, int tag)
{
    return static_cast<ui::CCheckRecordItem*>(record->GetItem(tag == kDisplayCheck ? 0 : 2));
}

} // namespace

ItemTree::ItemTree(const QString& name, int displayWidth, QWidget* parent)
    : ui::ReportControl(parent), m_widths{displayWidth, 80, 60, 72, 72}
{
    setObjectName(name);
}

void ItemTree::SetupTree()
{
    SetAllowEdit(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The columns stay as built: neither moved nor sorted by the user.
    header()->setSectionsMovable(false);
    setSortingEnabled(false);
    auto paint = std::make_unique<ui::CReportPaintManager>(std::vector<int>{0, 2}, kIndent, false, false);
    SetPaintManager(std::move(paint));
    SetGridColor(kGrid);
    // The tree's indentation lies inside the display column: a narrow step keeps the checks of the rows
    // (four levels down) inside its width.
    setIndentation(12);
    clear();
    AddColumn(QStringLiteral("显示"), m_widths[0]);
    AddColumn(QStringLiteral("数据项"), m_widths[1], Qt::AlignHCenter);
    AddColumn(QStringLiteral("条件过滤"), m_widths[2], Qt::AlignHCenter);
    AddColumn(QStringLiteral("最小值"), m_widths[3], Qt::AlignHCenter);
    AddColumn(QStringLiteral("最大值"), m_widths[4], Qt::AlignHCenter);
    SetTreeColumn(0);
    // The columns share the pane's width in the proportions of their widths (resizeEvent).
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetValueChangedHandler([this](ui::ReportRecordItem& item) { OnValueChanged(item); });
}

// Integer division rounds each share down and the last column takes the rest, so the widths add up
// to the viewport. With a display width of 100 the total is 384, and a 500 pixel viewport is split
// into 130, 104, 78, 93 and 95.
void ItemTree::resizeEvent(QResizeEvent* event)
{
    ui::ReportControl::resizeEvent(event);
    // Before SetupTree has added the five columns there is nothing to share out.
    if (columnCount() != static_cast<int>(m_widths.size()))
        return;
    int total = 0;
    for (const int width : m_widths)
        total += width;
    const int available = viewport()->width();
    int used = 0;
    for (int c = 0; c < columnCount(); ++c) {
        const int width = c + 1 == columnCount() ? available - used : m_widths[c] * available / total;
        setColumnWidth(c, width);
        used += width;
    }
}

// The map is keyed by record, so the search for a node walks its entries. The const_cast undoes
// only the const of the key type: AddRecords stored non-const records.
ui::ReportRecord* ItemTree::RecordOf(const ItemListNode* node) const
{
    for (const auto& [record, shown] : m_nodes)
        if (shown == node)
            return const_cast<ui::ReportRecord*>(record);
    return nullptr;
}

void ItemTree::ShowTree(ItemListNode& root)
{
    // Emptied together with the records, as its keys would otherwise point at removed ones.
    m_nodes.clear();
    RemoveAllRecords();
    auto* top = AddRecord(std::make_unique<ui::CGroupRecord>(QString::fromStdString(root.caption), kIndent));
    AddRecords(top, root);
    top->setExpanded(true); // only the root: the user opens what he needs
    ShowState();
    Populate();
}

// Enters the record in the map, then recurses into the children, so a whole subtree is registered
// by one call. The caller has already attached the record.
void ItemTree::AddRecords(ui::ReportRecord* record, ItemListNode& node)
{
    m_nodes[record] = &node;
    if (node.shaded)
        record->SetBackgroundColor(kShade);
    for (int tag : {kDisplayCheck, kFilterCheck})
        CheckOf(record, tag)->SetClickCallback([this, record](ui::CCheckRecordItem&, int clicked) {
            OnCheck(record, clicked);
        });
    for (const auto& child : node.children) {
        ui::ReportRecord* shown;
        if (child->level == ItemListNode::Level::Item) {
            // The order of the five AddItem calls fixes the cell indices: CheckOf reads 0 and 2,
            // ShowState and OnValueChanged use 3 and 4.
            auto row = std::make_unique<ui::ReportRecord>();
            row->AddItem(std::make_unique<ui::CCheckRecordItem>(kDisplayCheck, kIndent));
            row->AddItem(std::make_unique<ui::ReportRecordItem>(QString::fromStdString(child->caption)))
                ->SetEditable(false);
            row->AddItem(std::make_unique<ui::CCheckRecordItem>(kFilterCheck, kIndent));
            row->AddItem(std::make_unique<ui::CRecordItemNumber>(child->min));
            row->AddItem(std::make_unique<ui::CRecordItemNumber>(child->max));
            shown = record->AddChildRecord(std::move(row));
        } else {
            shown = record->AddChildRecord(
                std::make_unique<ui::CGroupRecord>(QString::fromStdString(child->caption), kIndent));
        }
        AddRecords(shown, *child);
        shown->setHidden(child->hidden);
    }
}

void ItemTree::ShowState()
{
    for (const auto& [record, node] : m_nodes) {
        CheckOf(record, kDisplayCheck)->SetChecked(node->checked[kDisplayCheck]);
        CheckOf(record, kFilterCheck)->SetChecked(node->checked[kFilterCheck]);
        // Only item rows are given number cells, so this test must guard the two casts.
        if (node->level == ItemListNode::Level::Item) {
            static_cast<ui::CRecordItemNumber*>(record->GetItem(3))->SetValue(node->min);
            static_cast<ui::CRecordItemNumber*>(record->GetItem(4))->SetValue(node->max);
        }
    }
}

void ItemTree::OnCheck(const ui::ReportRecord* record, int tag)
{
    const auto found = m_nodes.find(record);
    if (found == m_nodes.end())
        return;
    // The cell has toggled itself; the model toggles the node and applies the list's rules to the rest.
    ClickNode(*found->second, tag);
    ShowState();
}

void ItemTree::OnValueChanged(ui::ReportRecordItem& item)
{
    const auto found = m_nodes.find(item.GetRecord());
    // Letting only cells 3 and 4 through also makes the cast to CRecordItemNumber below valid.
    if (found == m_nodes.end() || (item.GetIndex() != 3 && item.GetIndex() != 4))
        return;
    SetNodeLimit(*found->second, item.GetIndex(), static_cast<ui::CRecordItemNumber&>(item).GetValue());
    ShowState();
}

// The base is built before m_model, so the object name is chosen from kind and not from the model.
ItemList::ItemList(int kind, QWidget* parent)
    : ItemTree(kind == ItemListModel::kNormalList ? QStringLiteral("4005") : QStringLiteral("4044"), 100,
               parent),
      m_model(kind)
{
}

void ItemList::FillList(ItemConfiguration* config, const QwInfo* info)
{
    // When Fill returns false, the records and the map stay as they were.
    if (m_model.Fill(config, info))
        ShowTree(*m_model.root());
}

void ItemList::FillList(ItemConfiguration* config, const RecordingShape* shape)
{
    if (m_model.Fill(config, shape))
        ShowTree(*m_model.root());
}

} // namespace tabulon
