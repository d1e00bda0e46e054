#pragma once

// A number cell: shows its value in a printf format ("%.4lf" unless set) and, when editable, opens a line
// edit over the cell on a click. A committed text becomes the value as its leading decimal number reads
// (0 when it has none), whatever the process locale; the control then reports the change
// (ReportControl::SetValueChangedHandler). An edit left with escape changes nothing.

#include "compat/ui/ReportControl.h"

#include <string>

namespace compat::ui {

class COMPAT_UI_EXPORT CRecordItemNumber : public ReportRecordItem {
public:
    explicit CRecordItemNumber(double value, std::string format = "%.4lf");

    double GetValue() const { return m_value; }
    void SetValue(double value);
    QString GetCaption() const override;

    void OnClick(const ReportClickArgs& click) override;
    QWidget* CreateEditor(QWidget* parent) override;
    void CommitEditor(QWidget* editor) override;

    // The leading decimal number of a text, 0 without one.
    static double ParseNumber(const QString& text);

private:
    double m_value;
    std::string m_format;
};

} // namespace compat::ui
