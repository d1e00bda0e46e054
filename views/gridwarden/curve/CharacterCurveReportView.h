#pragma once

// The characteristic-curve test's result table: row 0 carries the column captions (the control's own
// header is hidden), row n shows result row n - 1 of the prompt record. Records are only ever added: the
// table grows with the rows and a start only empties its texts. User-interface thread only.

#include "compat/ui/ReportControl.h"

struct CurvePromptInfo;

class CharacterCurveReportView : public compat::ui::ReportControl {
public:
    static constexpr int kColumns = 11;

    explicit CharacterCurveReportView(QWidget* parent = nullptr);

    // Rewrites the complete rows of the record, appending records as needed.
    void FillRows(const CurvePromptInfo* info, double maxPower);
    // Empties every cell from row 1 on; the records stay.
    void ClearRows();

private:
    void BuildTable();
    void AppendRecord(int row);
};
