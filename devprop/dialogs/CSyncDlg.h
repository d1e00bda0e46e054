#pragma once

// The synchronisation source dialog ("同步源设置"): per element or for all elements, the input signal the
// measurement period follows, sent at once.

#include "devprop/dialogs/DialogCommon.h"

#include <QDialog>

class QLabel;

namespace devprop {

class CSyncDlg : public QDialog {
public:
    CSyncDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

private:
    void ShowSource(int element);
    void OnElementChosen();
    void OnSourceChosen(int position);

    IDevice* m_device;
    device::IDevController* m_controller;
    Installed m_installed{};
    QComboBox* m_elements = nullptr;
    QComboBox* m_sources = nullptr; // item data: the source code
    QLabel* m_current = nullptr;
};

} // namespace devprop
