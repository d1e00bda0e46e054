#pragma once

// The configuration pane's item list (control 4039): the item configuration as a tree of report records
// (show check, caption, range check, minimum, maximum) over PmConfigListModel. Every click on a check and
// every edited limit goes to the model, which saves the configuration at once; then the list shows the
// model's state again (the relatives of the clicked row, the limit as stored). The analysis reads the
// configuration when it next runs.
//
// User-interface thread only.

#include "compat/ui/ReportControl.h"
#include "views/PMTabulon/core/PmConfigList.h"

#include <unordered_map>

namespace pmtabulon {

class CConfigList final : public compat::ui::ReportControl {
public:
    explicit CConfigList(QWidget* parent);

    // Columns, paint manager and grid; once, after the control is made.
    void SetupColumns();
    // Rebuilds the tree of the configuration over a recording of that many elements and Σ groups (no
    // groups before a load).
    void Rebuild(PMDisplayConfig* config, int elements, int groups);
    const PmConfigListModel& Model() const { return m_model; }

    // The record showing a node, or null.
    compat::ui::ReportRecord* RecordOf(const PmConfigListModel::Node* node) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddRecords(compat::ui::ReportRecord* record, PmConfigListModel::Node& node);
    void ShowState();
    void OnCheck(const compat::ui::ReportRecord* record, int tag);
    void OnValueChanged(compat::ui::ReportRecordItem& item);

    PmConfigListModel m_model;
    std::unordered_map<const compat::ui::ReportRecord*, PmConfigListModel::Node*> m_nodes;
};

} // namespace pmtabulon
