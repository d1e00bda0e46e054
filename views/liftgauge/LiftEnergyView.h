#pragma once

// The lift energy-efficiency view (CLiftEnergyView): one open view on an analyser of the QW760 family. Its
// pages stand in one stack (the wizard host, the trend chart, the result table) with the splash picture
// beneath them until the wizard is first opened. Finishing the wizard with typed values evaluates at once
// behind the wait dialog: LiftEvaluationThread rates the lift and writes the certificates, and its worker
// posts its four stages to the dialog's thread, where the view fills the result table.
//
// Each of the two measurements (the run, the standby) is one run of the test bench (testkit::TestRun over
// the lift standard): the run's session holds the analyser in the lift mode and its capture records the
// updates, which the view takes into the energy data and the trend as they are announced. The settings
// the runs and the rating read are the standard's record; the wizard edits its own copy, which the view
// takes when the wizard finishes, a measurement starts or the rating begins.
//
// The run, attached to the device, holds the device's listeners: a lost link fails the measurement's run
// and the view, hearing that on the user-interface thread, says so. The evaluation thread rates copies of
// the settings and the figures taken as it starts and writes the certificates while the modal wait dialog
// keeps the user away from them; it reads no window and reports by its worker's posted calls only.
// Everything else runs on the user-interface thread.

#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/kit/test/TestRun.h"
#include "views/liftgauge/LiftDialogs.h"
#include "views/liftgauge/LiftStandard.h"
#include "views/liftgauge/core/Certificates.h"
#include "views/liftgauge/core/LiftEvaluation.h"
#include "views/liftgauge/core/QWControl.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

class IDevice;
class QStackedWidget;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace views {
class ProgressWorker;
}

namespace liftgauge {

// The wait dialog's four stages as window messages, for a job that reports to a window of its own.
enum LiftMessage : unsigned {
    WM_LIFT_EVAL_STEP = 1028,
    WM_LIFT_CERT_STAGE = 1029,
    WM_LIFT_TABLE_STAGE = 1030,
    WM_LIFT_EVAL_DONE = 1031,
};

class CLiftEnergyView final : public IAnalysis, public IToolbar {
public:
    static constexpr const wchar_t* kName = L"电梯能效视图";
    static constexpr int kViewMode = 6;

    explicit CLiftEnergyView(Certificates::Paths paths = Certificates::InstalledPaths());
    ~CLiftEnergyView();
    CLiftEnergyView(const CLiftEnergyView&) = delete;
    CLiftEnergyView& operator=(const CLiftEnergyView&) = delete;

    // IAnalysis
    bool QueryInterface(int id, void** out) override;
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override;
    void Activate(int) override {}
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int force, int reserved) override;
    void SetSource(void* source) override;
    void Start() override {}
    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    // For the tests and the demo.
    int Page() const { return m_page; }
    int EvaluationMode() const { return m_evaluationMode; }
    bool TableReady() const { return m_tableReady; }
    bool ShowsSplash() const { return m_showSplash; }
    bool RunningTest() const { return m_runningTest; }
    bool StandbyTest() const { return m_standbyTest; }
    void SetTestFlags(bool running, bool standby);
    const CLiftEEAnalysis& Analysis() const { return m_analysis; }
    const Certificates& GetCertificates() const { return m_certificates; }
    CBackGroundDlg* Background() const { return m_background; }
    CTableView* Table() const { return m_table; }
    CWaitDlg* WaitDialog() const { return m_waitDlg; }
    chart::IWaveRow* EnergyRow() const { return m_energyRow; }
    chart::IWaveRow* PowerRow() const { return m_powerRow; }
    chart::IChartform* Chart() const { return m_chartform; }
    CQWControl& Control() { return m_control; }
    bool RunDone() const { return m_runDone; }
    bool StandbyDone() const { return m_standbyDone; }
    testkit::TestRun* Run() const { return m_run.get(); }
    const LIFT_TEST_SETTINGS& Settings() const { return m_standard.Settings().Get(); }

private:
    class Window;
    void OnLinkLost();
    // The wizard's Finish: typed values are rated at once, measured ones start the measurement page.
    void OnEvaluate();
    void OnPrepare();
    void ShowOnly(QWidget* page);
    void OpenWizard();
    void RunEvaluation();
    void EvaluationJob(const views::ProgressWorker& worker, LIFT_TEST_SETTINGS settings,
                       CLiftEEAnalysis analysis);
    void BuildResultTable();
    void PrepareMeasurement();
    void ShowTrendChart();
    void WithdrawFromDevice();
    bool Confirm(const wchar_t* text, const wchar_t* caption);
    bool StartTest(const wchar_t* caption);
    // Ends the measurement whose flags these are: the integration ended, the flags set, then the run
    // stopped (its session stops the view).
    void StopTest(std::atomic<bool>& measuring, bool& done);
    void StampStartTime();
    // The updates the capture recorded since the last call: each one's sample into the energy data of the
    // measurement that runs and onto its trend.
    void OnNewPoint();
    void DataAnalysis();
    double SamplePeriod();
    // The wizard's copy of the settings (before the wizard exists, the view's own), and its taking into
    // the record.
    LIFT_TEST_SETTINGS& Edited();
    void TakeEdited();

    IDevice* m_device = nullptr;
    bool m_supported = false;
    int m_elementCount = 0;
    bool m_showSplash = true;
    std::atomic<bool> m_runningTest{false};
    std::atomic<bool> m_standbyTest{false};
    int m_evaluationMode = 0;
    int m_page = 0;
    bool m_measureReady = false;
    bool m_runDone = false;
    bool m_standbyDone = false;
    bool m_tableReady = false;

    CLiftEEAnalysis m_analysis;
    Certificates m_certificates;
    CEnergyData m_energyData;
    LIFT_TEST_SETTINGS m_fallback; // before the wizard exists

    Window* m_window = nullptr;
    QPointer<QWidget> m_windowAlive;
    QStackedWidget* m_stack = nullptr;
    CBackGroundDlg* m_background = nullptr;
    QWidget* m_chart = nullptr;
    chart::IChartform* m_chartform = nullptr;
    chart::IWaveRow* m_energyRow = nullptr;
    chart::IWaveRow* m_powerRow = nullptr;
    int m_energyTrace = -1, m_runPowerTrace = -1, m_standbyPowerTrace = -1;
    CQWControl m_control;
    LiftStandard m_standard{m_control};
    // Made with the window; goes before the standard it runs.
    std::unique_ptr<testkit::TestRun> m_run;
    CTableView* m_table = nullptr;
    CWaitDlg* m_waitDlg = nullptr;
};

} // namespace liftgauge
