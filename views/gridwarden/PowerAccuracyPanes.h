#pragma once

// The panes of the active-power accuracy test: the status dialog (control ids as object names) in its
// pane, the power chart and the result table. User-interface thread only; the prompt and status records
// are copied and drawn from the copy after a posted message.

#include "views/gridwarden/TestPanes.h"
#include "views/gridwarden/core/PowerAccuracyDataProcess.h"
#include "views/gridwarden/core/PowerAccuracyLimits.h"
#include "views/kit/testview/TestStatusPublisher.h"

#include "compat/winmsg/WinMsg.h"

#include <QTableView>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart
namespace compat::winmsg {
class QtWindow;
}

namespace gridwarden {

// Status dialog 1009: PEmax and its set points, the channel or group, the live status of the test.
class CProgressDlg final : public QWidget, public IUpdatePromptMsg, public IUpdateTestStatus {
public:
    static constexpr compat::winmsg::UINT kPromptReady = 1125;

    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Where 1126 goes when PEmax is set.
    void SetTestViewWindow(compat::winmsg::HWND view) { m_testView = view; }
    // The settings file ("Config", "MaxPower", default "3.5"); read now.
    void LoadSettings(const std::string& path);

    // Button 1010.
    void OnSetMaxPower();
    // List 1021.
    void OnChannelChange();

    void UpdateTestStatus(const TestStatusInfo* status) override;
    void UpdatePowerAccuracy(const PowerAccuracyPromptInfo* info) override;

    double maxPower() const { return m_maxPower; }
    const std::array<double, kAccuracySteps>& setPoints() const { return m_setPoints; }
    double maxDeviation() const { return m_maxDeviation; }
    bool groupSelected() const { return m_group; }
    int selection() const { return m_selection; }
    float currentMinutes() const { return m_minutes; }

private:
    void ApplyMaxPower(double maxPower);
    void ShowPrompt();
    QLineEdit* AddValueRow(int id, const QString& label, const QString& unit, bool readOnly);

    std::unique_ptr<compat::winmsg::QtWindow> m_window;
    compat::winmsg::HWND m_testView = nullptr;
    std::string m_settingsPath;
    double m_maxPower = 3.5;
    std::array<double, kAccuracySteps> m_setPoints{};
    double m_maxDeviation = 0;
    bool m_group = false;
    int m_selection = 0;
    bool m_listFilled = false;
    float m_minutes = -2.0f;
    PowerAccuracyPromptInfo m_prompt;

    QLineEdit* m_maxPowerEdit = nullptr;
    QPushButton* m_setButton = nullptr;
    QComboBox* m_channels = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_statText = nullptr;
    QLineEdit* m_minutesEdit = nullptr;
    QLineEdit* m_power = nullptr;
    QLineEdit* m_deviation = nullptr;
    QLineEdit* m_permitted = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_percent = nullptr;
    std::array<QLineEdit*, kAccuracySteps> m_setPointEdits{};
};

// The status pane: the dialog kept centred on the pane's own background.
class PowerAccuracyTestStatusView final : public QWidget {
public:
    explicit PowerAccuracyTestStatusView(QWidget* parent = nullptr);
    CProgressDlg* Dialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    CProgressDlg* m_dialog;
};

// The power chart: set point (magenta), upper limit in each judged minute (red) and the measured power
// (green) against the test's seconds.
class CPowerWaveView final : public QWidget {
public:
    enum Curve : int { kSetPoint = 0, kLimit = 1, kMeasured = 2 };

    explicit CPowerWaveView(QWidget* parent = nullptr);
    ~CPowerWaveView() override;

    void DrawSetPointCurve(double maxPower);
    void DrawLimitCurve(double maxPower);
    void ResetCurves();
    void ShowCurve(int curve, bool shown);
    void AddMeasuredPoint(double seconds, double power);
    void Redraw();

    chart::IWaveRow* Row() const { return m_row; }
    int Trace(int curve) const;
    QWidget* ChartWindow() const { return m_chartWindow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rescale();

    chart::IChartform* m_chart = nullptr;
    QWidget* m_chartWindow = nullptr;
    chart::IWaveRow* m_row = nullptr;
    std::array<int, 3> m_traces{-1, -1, -1};
    std::array<bool, 3> m_visible{true, true, true};
    double m_maxPower = 100;
    WaveLabelEventListener m_labels;
};

// The result table: set points, one-minute means, largest deviations and verdicts of the ten steps.
class CPowerReportView final : public QTableView {
public:
    explicit CPowerReportView(QWidget* parent = nullptr);

    void SetSetPoints(const std::vector<double>& points);
    void SetMeans(const std::vector<double>& means);
    void SetDeviations(const std::vector<double>& deviations, double permitted);
    void ClearResults();
    ResultTableModel& Model() { return *m_model; }

private:
    ResultTableModel* m_model;
    std::vector<double> m_setPoints;
};

} // namespace gridwarden
