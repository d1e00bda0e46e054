#pragma once

// The integration settings dialog: an integration mode ("标准" or "循环") and an integration time in
// hours, minutes and seconds, kept in four public values that the caller sets before and reads after the
// modal run. It talks to no device. User-interface thread.

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace online {

class CIntegSet : public QDialog {
    Q_OBJECT
public:
    explicit CIntegSet(QWidget* parent = nullptr);

    int minutes = 0;
    int seconds = 0;
    int hours = 0;
    int mode = 0;

    // The modal run: shows the values, and on "确定" takes them back.
    int exec() override;
    // Shows the four values in the controls (the dialog's opening).
    void ShowValues();

private:
    // Reads the edits, limits the one that changed to its range and writes every value back.
    void OnEditChanged(QLineEdit* edit);
    bool TakeValues();

    QComboBox* m_mode = nullptr;
    QLineEdit* m_hours = nullptr;
    QLineEdit* m_minutes = nullptr;
    QLineEdit* m_seconds = nullptr;
    bool m_writing = false;
};

} // namespace online
