#pragma once

// The asymmetry test's result table: the five one-minute means of S1, S2 and S3 with their differences
// and unbalance, and, after the fifth minute, the two maxima: the largest unbalance of the minute means
// and the largest unbalance of single frames (the one the verdict uses). User-interface thread only.

#include "compat/ui/ReportControl.h"

struct AsymmetryPromptInfo;

class AsymmetryReportView : public compat::ui::ReportControl {
public:
    explicit AsymmetryReportView(QWidget* parent = nullptr);

    void FillRows(const AsymmetryPromptInfo* info);

private:
    void BuildTable();
    void HighlightRow(int row);
};
