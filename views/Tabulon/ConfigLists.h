#pragma once

// The configuration pane's item lists: CConfigList (control 4005) for a normal recording and
// CIECConfigList (control 4044) for an IEC harmonic one. Each shows its ItemListModel as a tree of report
// records (display check, caption, filter check, minimum, maximum) and hands every click on a check and
// every edited limit to the model, which saves the configuration at once; then it shows the model's state
// again (relatives of the clicked row, swapped limits). Nobody else is told: the analysis reads the
// configuration when it next runs.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/Tabulon/core/ItemListModel.h"

#include <unordered_map>

namespace tabulon {

class ItemList : public compat::ui::ReportControl {
public:
    ItemList(int kind, QWidget* parent);

    // Columns, paint manager and grid; once, after the control is made.
    void InitList();
    // Rebuilds the tree from the configuration (nothing for the normal list without both pointers).
    void FillList(ItemConfiguration* config, const QwInfo* info);
    // The QW750 report's lists: the tree of the recording's shape (nothing without both pointers); a
    // category record with nothing below it is hidden.
    void FillList(ItemConfiguration* config, const RecordingShape* shape);
    bool SaveToConfig() { return m_model.SaveToConfig(); }
    const ItemListModel& Model() const { return m_model; }

    // The record showing a node, or null.
    compat::ui::ReportRecord* RecordOf(const ItemListNode* node) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    void AddRecords(compat::ui::ReportRecord* record, ItemListNode& node);
    void ShowState();
    void OnCheck(const compat::ui::ReportRecord* record, int tag);
    void OnValueChanged(compat::ui::ReportRecordItem& item);

    ItemListModel m_model;
    std::unordered_map<const compat::ui::ReportRecord*, ItemListNode*> m_nodes;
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
