#pragma once

// The filter dialog ("滤波设置"): per element or for all elements, the line filter (a fixed one or a typed
// frequency of 100 Hz to 100 kHz) and the frequency filter, each for voltage and current, sent at once.

#include "devprop/dialogs/DialogCommon.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace devprop {

class CFilterDlg : public QDialog {
public:
    CFilterDlg(IDevice* device, device::IDevController* controller, QWidget* parent = nullptr);

    // The typed line-filter frequencies the instrument takes, in hertz.
    static constexpr int kMinLineHz = 100;
    static constexpr int kMaxLineHz = 100000;
    // The typed frequency when it is a whole number the instrument takes: it becomes a command's argument,
    // so nothing else may pass.
    static std::optional<int> TypedLineFrequency(const QString& text);
    // The frequency in hertz of the instrument's answer for a typed line filter (its leading number, in
    // kilohertz), to 100 Hz.
    static int LineFrequencyOfReply(const std::string& reply);

private:
    static constexpr int kCustom = 3; // the position of "100Hz-100kHz" in the line-filter lists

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
