#pragma once

// The filter dialog ("滤波设置"): per element or for all elements, the line filter (a fixed one or a typed
// frequency of 100 Hz to 100 kHz) and the frequency filter, each for voltage and current, sent at once. Its
// rules for typed frequencies and the instrument's answers are FilterRules.h's.

#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/FilterGroups.h"
#include "devprop/dialogs/FilterRules.h"

#include <QDialog>

#include <string>

namespace devprop {

class CFilterDlg : public QDialog {
public:
    CFilterDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

private:
    static constexpr int kCustom = kTypedLineFilterRow;

    using LineRow = FilterLineRow;
    using FreqRow = FilterFreqRow;

    void ShowLine(LineRow& row, int element);
    void ShowFreq(FreqRow& row, int element);
    void OnLineElement();
    void OnFreqElement();
    void OnLineChosen(LineRow& row);
    void OnFreqChosen(FreqRow& row);
    // Whether all installed elements answer the query of the stem alike.
    bool AllAlike(const char* stem);

    IDevice* m_device;
    device::IDevController* m_controller;
    Installed m_installed{};
    FilterGroups m_groups;
};

} // namespace devprop
