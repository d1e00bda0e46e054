#pragma once

// The integration sheet ("积分相关设置"): its control page starts, stops and resets the integration, for
// all elements together or element by element, and shows its state; its setting page edits the mode,
// auto-zero, timer, reserved times, charge current mode, energy sign convention and MPPT per element.

#include "devprop/sheets/SheetFrame.h"

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

namespace devprop {

// The integration commands one press sends for all elements together, from the instrument's common
// state (0 error, 1 reset, 2 running, 3 stopped, 4 ready, 5 time up). Start restarts: a run already
// going or stopped is reset first.
enum class IntegCommand { Start, Stop, Reset };
std::vector<IntegCommand> CommonCommands(IntegCommand press, int state);

class CIntegControlPage : public SheetPage {
public:
    CIntegControlPage();
    void Init() override;

private:
    void ShowIndependent();
    void ShowState(int position);
    void OnElementChosen(int position);
    void OnPress(IntegCommand press);
    bool PassGuard();
    void PressCommon(IntegCommand press);
    void PressEach(IntegCommand press);

    int m_element = 0; // position in the element list, -1 for all elements
    int m_common = 1;  // 1 while independent element control is off
    Installed m_installed{};
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_reset = nullptr;
    QRadioButton* m_independentOn = nullptr;
    QRadioButton* m_independentOff = nullptr;
    QComboBox* m_elements = nullptr;
    QLabel* m_state = nullptr;
};

class CIntegSettingPage : public SheetPage {
public:
    CIntegSettingPage();
    void Init() override;

private:
    using DateEdits = std::array<QLineEdit*, 6>;
    int FirstElement(const QComboBox* list) const;
    void ShowMode();
    void ShowAutoZero();
    void ShowTimer();
    void ShowRealTime(bool start);
    void ShowPerElement(QComboBox* elements, QComboBox* values, bool qmode);
    void ShowMppt();
    void OnApplyTimer();
    void OnApplyRealTime(bool start);
    void OnPerElementChosen(QComboBox* elements, QComboBox* values, bool qmode);
    void OnMpptMode(bool set);
    void OnApplyMppt();
    // The first edit failing the check gets the box and the focus.
    bool ReadEdits(const std::vector<QLineEdit*>& edits, std::vector<int>& values);

    Installed m_installed{};
    QComboBox* m_mode = nullptr;
    QRadioButton* m_autoZeroOff = nullptr;
    QRadioButton* m_autoZeroOn = nullptr;
    QComboBox* m_timerElements = nullptr;
    QLabel* m_timerLabel = nullptr;
    std::array<QLineEdit*, 3> m_timer{};
    QComboBox* m_realTimeElements = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    DateEdits m_startEdits{};
    DateEdits m_endEdits{};
    QComboBox* m_qElements = nullptr;
    QComboBox* m_qMode = nullptr;
    QComboBox* m_wpElements = nullptr;
    QComboBox* m_wpType = nullptr;
    QComboBox* m_mpptElements = nullptr;
    QLabel* m_mpptLabel = nullptr;
    QRadioButton* m_mpptAuto = nullptr;
    QRadioButton* m_mpptSet = nullptr;
    QLineEdit* m_mpptValue = nullptr;
    QPushButton* m_mpptApply = nullptr;
};

class CIntegDlg : public SettingsSheet {
public:
    explicit CIntegDlg(QWidget* parent = nullptr);
    void InitPages();
};

} // namespace devprop
