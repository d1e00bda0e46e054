#pragma once

// The configuration pane's item list (control 4039): the item configuration as the numeric report view's
// item tree (show check, caption, range check, minimum, maximum) over PmConfigListModel. Every click on a
// check and every edited limit goes to the model, which saves the configuration at once; then the list
// shows the model's state again (the relatives of the clicked row, the limit as stored). The analysis reads
// the configuration when it next runs.
//
// User-interface thread only.

#include "views/PMTabulon/core/PmConfigList.h"
#include "views/kit/report/ConfigLists.h"

namespace pmtabulon {

class CConfigList final : public tabulon::ItemTree {
public:
    // The show column is narrower than the numeric report view's: the limits get a little more of the
    // width, so that a limit such as 211.7500 shows whole in a pane of 300 pixels.
    explicit CConfigList(QWidget* parent) : tabulon::ItemTree(QStringLiteral("4039"), 80, parent) {}

    // Columns, paint manager and grid; once, after the control is made.
    void SetupColumns() { SetupTree(); }
    // Rebuilds the tree of the configuration over a recording of that many elements and Σ groups (no
    // groups before a load).
    void Rebuild(PMDisplayConfig* config, int elements, int groups)
    {
        m_model.Fill(config, elements, groups);
        ShowTree(*m_model.root());
    }
    const PmConfigListModel& Model() const { return m_model; }

private:
    void ClickNode(PmConfigListModel::Node& node, int tag) override { m_model.Click(node, tag); }
    void SetNodeLimit(PmConfigListModel::Node& row, int column, double value) override
    {
        m_model.SetLimit(row, column, value);
    }

    PmConfigListModel m_model;
};

} // namespace pmtabulon
