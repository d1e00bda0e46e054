#pragma once

// The settings and status pane of the characteristic-curve test (dialog 1016): the operator edits the
// curve's points, PEMax, the tolerance of Q, the jump threshold and the source (channel or wiring group);
// the dialog keeps them in Config/CurveTest.ini and holds the live settings that the test reads. While a
// test runs it shows the status text, the settling progress and the latest P, Q, S and lambda, and locks
// its inputs.
//
// The list of points shows them in the curve's own order (ascending P/PEMax), so "删除" removes the point
// its selected entry shows.
//
// Threads: the user-interface thread only. The controls keep their ids as object names.

#include "views/gridwarden/SettingsCopy.h"
#include "views/gridwarden/core/CharacterCurve.h"
#include "views/gridwarden/core/CurveTestRecords.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/gridwarden/core/TestStatusInfo.h"
#include "views/kit/testview/TestStatusPublisher.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class CCurveTestStatusDlg : public QDialog,
                            public IUpdatePromptMsg,
                            public IUpdateTestStatus,
                            public ICharacterCurveUpdateNotify,
                            public gridwarden::SettingsCopy<CurveTestSettings> {
public:
    static constexpr unsigned kTemplateId = 1016;
    static constexpr unsigned kMsgPromptReady = 1125;

    // Reads the settings file (creating the Config folder when missing), fills the curve (the file's points
    // or the default curve, written straight back) and joins the curve's observers.
    explicit CCurveTestStatusDlg(QWidget* parent = nullptr);
    ~CCurveTestStatusDlg() override;

    // settings(): the live settings; the test takes the jump threshold at its start and the rest at every
    // frame.
    const std::vector<CurvePoint>& points() const { return m_points; }
    const std::string& iniPath() const { return m_iniPath; }
    const CurvePromptInfo& prompt() const { return m_prompt; }

    // The default curve (also "默认").
    void SetDefaultPoints();
    void OnAddPoint();
    void OnDeletePoint();
    void OnClearPoints();
    void OnApply();
    void OnCustomHop();
    void OnSelChangeChannel();
    // The latest prompt copy into the controls (what the posted 1125 runs).
    void OnPromptReady();

    void UpdateCurve(const CurvePromptInfo* info) override;
    void UpdateTestStatus(const TestStatusInfo* status) override;
    // Saves the curve's points to the settings file.
    void OnCharacterCurveUpdate() override;

private:
    void BuildControls();
    void InitialiseFromFile();
    std::string ReadText(const char* section, const char* key, const char* def) const;
    void WriteText(const char* section, const char* key, const std::string& value) const;
    // The edit values from the controls, as the standard exchange does; false (after its message) when an
    // edit holds no number.
    bool TakeEditValues();
    // The edit values into the controls.
    void ShowEditValues();
    void AddPointEntry(const CurvePoint& point);
    void RebuildList();
    void SortAndSetPoints();
    void SetInputsEnabled(bool enabled);

    std::vector<CurvePoint> m_points;
    double m_pointX = 0;
    double m_pointY = 0;
    double m_maxPowerValue = 19000;
    double m_qDeviationValue = 0;
    double m_hopValue = 0;
    std::string m_iniPath;
    CurvePromptInfo m_prompt;
    int m_channelsFilled = 0;

    QLineEdit* m_editX = nullptr;
    QLineEdit* m_editY = nullptr;
    QLineEdit* m_editMaxPower = nullptr;
    QLineEdit* m_editHop = nullptr;
    QLineEdit* m_editQDeviation = nullptr;
    QLineEdit* m_editP = nullptr;
    QLineEdit* m_editQ = nullptr;
    QLineEdit* m_editS = nullptr;
    QLineEdit* m_editLambda = nullptr;
    QListWidget* m_list = nullptr;
    QComboBox* m_combo = nullptr;
    QCheckBox* m_custom = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_progress = nullptr;
    std::vector<QWidget*> m_inputs; // the controls a running test disables, 1088 apart
};
