#pragma once

// The filter dialog ("滤波设置"): per element or for all elements, the line filter (a fixed one or a typed
// frequency of 100 Hz to 100 kHz) and the frequency filter, each for voltage and current, sent at once. Its
// rules for typed frequencies and the instrument's answers are FilterRules.h's.

#include "devprop/dialogs/DialogCommon.h"
#include "devprop/dialogs/FilterRules.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace devprop {

class CFilterDlg : public QDialog {
public:
    CFilterDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

private:
    static constexpr int kCustom = kTypedLineFilterRow;

    struct LineRow {
        bool current;
        QLabel* label = nullptr;
        QComboBox* list = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* apply = nullptr;
    };
    struct FreqRow {
        bool current;
        QLabel* label = nullptr;
        QComboBox* list = nullptr;
    };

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
    QComboBox* m_lineElements = nullptr;
    QComboBox* m_freqElements = nullptr;
    LineRow m_lineRows[2] = {{false}, {true}};
    FreqRow m_freqRows[2] = {{false}, {true}};
};

} // namespace devprop
