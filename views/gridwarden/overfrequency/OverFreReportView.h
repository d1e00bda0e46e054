#pragma once

// The over-frequency test's result table: one row per frequency step with the measured and the specified
// power, the deviation and whether it stayed within 10 % of PEMax. Filled from each prompt record; emptied
// at every start (ClearReportCells). User-interface thread only.

#include "compat/ui/ReportControl.h"

struct OverFrePromptInfo;

class OverFreReportView : public compat::ui::ReportControl {
public:
    explicit OverFreReportView(QWidget* parent = nullptr);

    // Writes the rows of the steps evaluated so far; rows of later steps keep their cells.
    void FillRows(const OverFrePromptInfo* info);

private:
    void BuildTable();
};
