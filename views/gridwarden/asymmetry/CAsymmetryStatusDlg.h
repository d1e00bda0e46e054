#pragma once

// The asymmetry test's status dialog (template 1013): the elements read as S1, S2 and S3, the values of
// the last frame with their differences, the largest unbalance, the progress and, at 100 %, the verdict.
// It observes the data process's prompt record (copied, shown from a queued call) and the view's status.
//
// User-interface thread only.

#include "views/gridwarden/core/AsymmetryPromptInfo.h"
#include "views/gridwarden/SettingsCopy.h"
#include "views/gridwarden/core/AsymmetrySettings.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/kit/testview/TestStatusPublisher.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class CAsymmetryStatusDlg : public QDialog,
                            public IUpdatePromptMsg,
                            public IUpdateTestStatus,
                            public gridwarden::SettingsCopy<AsymmetrySettings> {
public:
    // The unit fails when its largest per-frame unbalance is above this (VA); the limit itself passes.
    static constexpr double kUnbalanceLimit = 4600.0;

    explicit CAsymmetryStatusDlg(QWidget* parent = nullptr);
    ~CAsymmetryStatusDlg() override;

    // The user chose an element for S1, S2 or S3 (n = 0, 1, 2).
    void OnSelChange(int n);
    void OnSelChangeS1() { OnSelChange(0); }
    void OnSelChangeS2() { OnSelChange(1); }
    void OnSelChangeS3() { OnSelChange(2); }

    void UpdateAsymmetry(const AsymmetryPromptInfo* info) override;
    void UpdateTestStatus(const TestStatusInfo* status) override;

private:
    void OnPromptReady();

    AsymmetryPromptInfo m_info;
    QComboBox* m_elements[3];
    QLineEdit* m_s[3];
    QLineEdit* m_diff[3];
    QLineEdit* m_maxUnbalance;
    QProgressBar* m_progress;
    QLabel* m_percent;
    QLabel* m_status;
    bool m_elementsFilled = false;
};
