#pragma once

// The configuration panes' item lists. ItemTree draws a tree of ItemListNode as report records (display
// check, caption, filter check, minimum, maximum) and hands every click on a check and every edited limit
// to the model behind it, which saves the configuration at once; then it shows the nodes' state again
// (relatives of the clicked row, swapped limits). Nobody else is told: the analysis reads the configuration
// when it next runs. The numeric report view's CConfigList (control 4005) for a normal recording and
// CIECConfigList (control 4044) for an IEC harmonic one are ItemTrees over ItemListModel; the power-meter
// report's list is one over its own model.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/kit/report/core/ItemListModel.h"

#include <array>
#include <unordered_map>

namespace tabulon {

class ItemTree : public compat::ui::ReportControl {
public:
    // The record showing a node, or null.
    compat::ui::ReportRecord* RecordOf(const ItemListNode* node) const;

protected:
    // The display column is that wide against the others' 80, 60, 72 and 72 when the pane shares its width.
    ItemTree(const QString& name, int displayWidth, QWidget* parent);

    // Columns, paint manager and grid; once, after the control is made.
    void SetupTree();
    // Shows the tree below root (the root record alone expanded).
    void ShowTree(ItemListNode& root);

    // A click on a node's check (the cell has toggled itself) and an edited limit (column 3 or 4): the
    // model applies them, then the tree shows the nodes' state again.
    virtual void ClickNode(ItemListNode& node, int tag) = 0;
    virtual void SetNodeLimit(ItemListNode& row, int column, double value) = 0;

    void resizeEvent(QResizeEvent* event) override;

private:
    void AddRecords(compat::ui::ReportRecord* record, ItemListNode& node);
    void ShowState();
    void OnCheck(const compat::ui::ReportRecord* record, int tag);
    void OnValueChanged(compat::ui::ReportRecordItem& item);

    std::array<int, 5> m_widths;
    std::unordered_map<const compat::ui::ReportRecord*, ItemListNode*> m_nodes;
};

class ItemList : public ItemTree {
public:
    ItemList(int kind, QWidget* parent);

    // Columns, paint manager and grid; once, after the control is made.
    void InitList() { SetupTree(); }
    // Rebuilds the tree from the configuration (nothing for the normal list without both pointers).
    void FillList(ItemConfiguration* config, const QwInfo* info);
    // The QW750 report's lists: the tree of the recording's shape (nothing without both pointers); a
    // category record with nothing below it is hidden.
    void FillList(ItemConfiguration* config, const RecordingShape* shape);
    bool SaveToConfig() { return m_model.SaveToConfig(); }
    const ItemListModel& Model() const { return m_model; }

private:
    void ClickNode(ItemListNode& node, int tag) override { m_model.Click(node, tag); }
    void SetNodeLimit(ItemListNode& row, int column, double value) override
    {
        m_model.SetLimit(row, column, value);
    }

    ItemListModel m_model;
};

class CConfigList final : public ItemList {
public:
    explicit CConfigList(QWidget* parent) : ItemList(ItemListModel::kNormalList, parent) {}
};

class CIECConfigList final : public ItemList {
public:
    explicit CIECConfigList(QWidget* parent) : ItemList(ItemListModel::kIecList, parent) {}
};

} // namespace tabulon
