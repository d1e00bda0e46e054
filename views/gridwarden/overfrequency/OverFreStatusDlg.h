#pragma once

// The over-frequency test's status and settings dialog (template 1018): the channel, PEMax with its
// settings file, the seven frequency-step boxes the operator ticks after each change of the grid
// frequency, and the live values of the last frame. It observes the view's test status and the data
// process's prompt record; the record is copied and shown from a queued call, never from the pointer.
//
// User-interface thread only.

#include "views/gridwarden/core/OverFrePromptInfo.h"
#include "views/gridwarden/SettingsCopy.h"
#include "views/gridwarden/core/OverFreSettings.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/kit/testview/TestStatusPublisher.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class OverFreStatusDlg : public QDialog,
                         public IUpdateTestStatus,
                         public IUpdatePromptMsg,
                         public gridwarden::SettingsCopy<OverFreSettings> {
public:
    static constexpr int kSteps = 7;

    explicit OverFreStatusDlg(QWidget* parent = nullptr);
    ~OverFreStatusDlg() override;

    // The file that keeps PEMax: Config/OverFrequency.ini of the data folder (the folder made when missing).
    static std::string SettingsPath();

    // Sets the seven boxes for step k: earlier ones off and disabled, k ticked and disabled, only the next
    // one enabled. Nothing for k >= 7.
    void UpdateStepButtons(int k);
    // The operator ticked the box of step k (1 to 6; 0 returns to step 0 without a check).
    void OnStepClicked(int k);
    void OnSelChangeChannel();
    void OnSetMaxPower();

    void UpdateTestStatus(const TestStatusInfo* status) override;
    void UpdateOverFrequency(const OverFrePromptInfo* info) override;

private:
    // Shows the copied record (the posted redraw).
    void OnPromptReady();

    QComboBox* m_channel;
    QCheckBox* m_steps[kSteps];
    QLineEdit* m_maxPower;
    QPushButton* m_setButton;
    QLineEdit* m_frequency;
    QLineEdit* m_measured;
    QLineEdit* m_target;
    QLineEdit* m_deviation;
    QLabel* m_status;
    OverFrePromptInfo m_info;
    std::string m_settingsPath;
    double m_maxPowerValue = 0;
    int m_testState = 0;
    bool m_channelsFilled = false;
};
