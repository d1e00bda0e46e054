#pragma once

// The power meters' integration dialog ("积分设置"): a mode (standard or repeat) and a timer, handed back
// to the opening window, which sends them itself.

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace devprop {

class CIntegSet : public QDialog {
public:
    CIntegSet(int mode, int hours, int minutes, int seconds, QWidget* parent = nullptr);

    // After OK.
    int Mode() const { return m_mode; }
    int Hours() const { return m_hours; }
    int Minutes() const { return m_minutes; }
    int Seconds() const { return m_seconds; }

private:
    void TakeFields();

    int m_mode, m_hours, m_minutes, m_seconds;
    QComboBox* m_modeList = nullptr;
    QLineEdit* m_hoursEdit = nullptr;
    QLineEdit* m_minutesEdit = nullptr;
    QLineEdit* m_secondsEdit = nullptr;
};

} // namespace devprop
