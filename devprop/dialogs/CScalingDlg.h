#pragma once

// The scaling and sensor-ratio dialog ("传感器设置"): per element, the PT and CT scaling factors with their
// switches, and the current-sensor ratio in mV/A, each sent at once and read back.

#include "devprop/dialogs/DialogCommon.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace devprop {

class CScalingDlg : public QDialog {
public:
    CScalingDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

    // A typed factor or ratio the instrument can take: a non-empty decimal text above 0 (an empty edit
    // and a 0 would scale every reading to nothing).
    static std::optional<double> TypedFactor(const QString& text);

private:
    enum Kind { PT = 0, CT = 1, SF = 2 };
    struct Row {
        QCheckBox* state = nullptr;
        QLabel* current = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* apply = nullptr;
    };

    void ShowScaling(Kind kind);
    void ShowRatio();
    void OnApply(Kind kind);
    void OnApplyRatio();
    void OnState(Kind kind, bool on);

    IDevice* m_device;
    device::IDevController* m_controller;
    Installed m_installed{};
    int m_scalingElement = 0;
    int m_ratioElement = 0;
    QComboBox* m_scalingList = nullptr;
    QComboBox* m_ratioList = nullptr;
    Row m_rows[3];
    QLabel* m_ratioLabel = nullptr;
    QLineEdit* m_ratioEdit = nullptr;
};

} // namespace devprop
