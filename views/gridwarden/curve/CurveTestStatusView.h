#pragma once

// The top-left pane of the characteristic-curve test: hosts its settings and status dialog, which it
// creates with itself and which lives as long as the pane. The test view reads the settings through it.

#include <QWidget>

class CCurveTestStatusDlg;

class CurveTestStatusView : public QWidget {
public:
    explicit CurveTestStatusView(QWidget* parent = nullptr);
    CCurveTestStatusDlg* dialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CCurveTestStatusDlg* m_dialog;
};
