#pragma once

// The update-rate dialog ("更新率设置"): one of the eleven fixed rates or a custom rate in milliseconds,
// sent at once and shown as the instrument then reports it, by the rules of RateRules.h.

#include "devprop/dialogs/RateRules.h"

#include <QDialog>

class IDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace device {
class IDevController;
}

namespace devprop {

class CUpdateRateDlg : public QDialog {
public:
    CUpdateRateDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

private:
    static constexpr int kCustom = kCustomRateRow;

    void Refresh(bool matchTable);
    void OnRateChosen(int position);
    void OnApply();

    IDevice* m_device;
    device::IDevController* m_controller;
    QLabel* m_current = nullptr;
    QComboBox* m_rates = nullptr;
    QLineEdit* m_custom = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace devprop
