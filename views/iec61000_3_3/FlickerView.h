#pragma once

// The IEC 61000-3-3 flicker test view (COrvixFlickerView): one open view of an analyser in one of two
// modes fixed at creation, a new test (mode 0) or the stored results (mode 1). It prepares the analyser
// through the settings dialog and the test control, runs the test from its initialisation to the verdict,
// judges dc, dmax, d(t), Pst and Plt per period and unit, shows the number views, and saves and reopens
// .f33 result files. Only one flicker view of the process tests a given analyser at a time.
//
// A test is one run of the test bench (testkit::TestRun over the flicker standard): the run's session
// holds the analyser in the flicker mode and its capture records the updates; the view takes the updates
// that belong to the test into the data store as the capture announces them, and the run's worker judges
// them once the periods are complete.
//
// Threads: the window thread only; the capture records on the device's thread and the evaluation runs on
// the run's worker.

#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/iec61000_3_3/FlickerStandard.h"
#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"
#include "views/kit/test/TestRun.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class IDevice;

namespace glimmer33 {

class COrvixFlickerTest;
class CResultViewManager;
class CSetDlg;
class CDataList;

// The settings pane's start, queued so that the pane's click has returned before the test starts.
class FlickerMessages : public QObject {
    Q_OBJECT
signals:
    void startTest();
};

enum class ViewMode { newTest = 0, history = 1 };
enum Marker { MARK_IDLE = 0, MARK_NEW_TEST = 1200, MARK_HISTORY = 1210 };
enum PaneState { PANE_NONE = 0, PANE_SETTINGS = 1, PANE_RESULTS = 2, PANE_TEST_LIST = 3 };

class COrvixFlickerView final : public IAnalysis, public IToolbar {
public:
    explicit COrvixFlickerView(ViewMode mode);
    ~COrvixFlickerView();
    COrvixFlickerView(const COrvixFlickerView&) = delete;
    COrvixFlickerView& operator=(const COrvixFlickerView&) = delete;

    // IAnalysis
    bool QueryInterface(int id, void** out) override;
    void Release() override;
    QWidget* Create(QWidget* parent) override;
    QWidget* GetHwnd() override;
    void Activate(int on) override;
    QWidget* GetSideWindow() override { return nullptr; }
    int CanClose(int force, int reserved) override;
    void SetSource(void* source) override;
    void Start() override {}
    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;
    void OnShow(IToolbarCallback*) override {}

    void PrepareSettings();
    void StartTest();
    void StopTest();
    void StartNextManualPeriod();
    // Saves the finished test under the name asked; the path, or empty when nothing was saved.
    std::string SaveTest();
    bool LoadResultFile(const std::string& path);
    void ToggleResultView(int command);
    // 报表 (1203, after a test) and the loaded file's report (1212): the report options, modal.
    void OpenReportOptions();

    // The folder result files are saved in and listed from.
    static std::string DataFolder();
    // The name a result file gets: ".f33" added unless the name ends in it; empty for a name that is empty
    // or would leave the folder.
    static std::string ResultFileName(const std::string& name);

    // For the tests and the demo.
    bool Running() const { return m_running; }
    bool Started() const { return m_started; }
    FlickerDataStore& Store() { return m_store; }
    FlickerEvaluation& Evaluation() { return m_eval; }
    CResultViewManager* Manager() const { return m_manager.get(); }
    CSetDlg* SettingsDialog() const { return m_setDlg; }
    CDataList* DataList() const { return m_dataList; }
    // The index of the result-file list: IEC61000/IEC61000-3-3/DataList.xml in the configuration folder
    // (installed with the program; the list never makes it).
    static std::string DataListIndex();
    const FlickerSettings& TestSettings() const { return m_standard.Settings().Get(); }
    testkit::TestRun* Run() const { return m_run.get(); }
    const std::string& LastVerdict() const { return m_lastVerdict; }

private:
    void EnterNewTestMode();
    void EnterHistoryMode();
    void HideAllPanes();
    void ShowPane(PaneState pane);
    void ShowTestList();
    bool SetUpInstrument();
    // The updates the capture announced: the initialisation's steps, then the test's frames into the store,
    // until the periods are complete.
    void TakeFrames();
    void OnRunState(testkit::TestState state);
    void FinishTest();
    // After 停止: the completed periods judged, the views' final tables, the report and the save offered.
    void FinishStoppedTest();
    // The judged test's frames, curves, verdict and units to the result views, and its save offered.
    void ShowJudgedTest();
    void ShowResult(const std::string& verdict);
    void Layout();
    const FlickerSettings& Settings() const { return m_standard.Settings().Get(); }
    std::array<uint8_t, kMaxUnits> UnitFlags() const { return Settings().units; }

    class Window;
    const ViewMode m_mode;
    const int64_t m_creationKey; // the view's key in the device reservation map
    IDevice* m_device = nullptr;
    FlickerDataStore m_store;
    FlickerEvaluation m_eval;
    FlickerStandard m_standard{m_store};
    // Made with the window; goes before the standard and the store it reads.
    std::unique_ptr<testkit::TestRun> m_run;
    std::array<uint8_t, kMaxUnits> m_installedUnits{};
    int m_unitCount = 6;

    bool m_running = false;
    int m_elapsedMs = -1;
    int m_lastCount = 0;
    bool m_finishing = false;
    bool m_started = false;
    bool m_manualActive = false;
    bool m_reportReady = false;
    bool m_saveReady = false;
    bool m_fileLoaded = false;
    bool m_showGuide = false;
    int m_marker = MARK_IDLE;
    PaneState m_pane = PANE_NONE;
    std::string m_lastVerdict;
    QAction* m_ribbonSave = nullptr;

    Window* m_window = nullptr;
    QPointer<QWidget> m_windowAlive;
    FlickerMessages m_messages;
    CSetDlg* m_setDlg = nullptr;
    CDataList* m_dataList = nullptr;
    COrvixFlickerTest* m_test = nullptr;
    std::unique_ptr<CResultViewManager> m_manager;
};

} // namespace glimmer33
