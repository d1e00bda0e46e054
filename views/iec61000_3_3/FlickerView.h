#pragma once

// The IEC 61000-3-3 flicker test view (COrvixFlickerView): one open view of an analyser in one of two
// modes fixed at creation, a new test (mode 0) or the stored results (mode 1). It prepares the analyser
// through the settings dialog and the test control, runs the test from its initialisation to the verdict,
// judges dc, dmax, d(t), Pst and Plt per period and unit, shows the number views, and saves and reopens
// .f33 result files. Only one flicker view of the process tests a given analyser at a time.
//
// Threads: OnData and the device's event callbacks run on the device's threads. They read the running
// flags and elapsed time (atomics), query the analyser's state through the test control, add the update
// to the data store (which locks itself) and reach the window thread only through the queued signals of
// FlickerMessages; the end of a test is always finished on the window thread. Everything else runs there.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class IDevice;

namespace glimmer33 {

class COrvixFlickerTest;
class CResultViewManager;
class CSetDlg;
class CDataList;

// The view's messages between its threads and its window, as signals with the messages' names (queued
// into the window thread when emitted elsewhere).
class FlickerMessages : public QObject {
    Q_OBJECT
signals:
    void startTest();
    void updataInit(unsigned seconds);
    void updataView(int periodTime);
    void networkOffline();
    // The data path saw the last period end (or the dmax test's last switching): the window thread
    // finishes the test.
    void finishTest();
};

enum class ViewMode { newTest = 0, history = 1 };
enum Marker { MARK_IDLE = 0, MARK_NEW_TEST = 1200, MARK_HISTORY = 1210 };
enum PaneState { PANE_NONE = 0, PANE_SETTINGS = 1, PANE_RESULTS = 2, PANE_TEST_LIST = 3 };

class COrvixFlickerView final : public IAnalysis, public IToolbar, public IQwDisplay {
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
    // IQwDisplay
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended, int, int,
                int) override;
    void Hide() override { m_elapsedMs = -1; }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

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
    const FlickerSettings& TestSettings() const { return m_settings; }
    const std::string& LastVerdict() const { return m_lastVerdict; }

private:
    void EnterNewTestMode();
    void EnterHistoryMode();
    void HideAllPanes();
    void ShowPane(PaneState pane);
    void ShowTestList();
    bool SetUpInstrument();
    void FinishTest();
    void ShowResult(int verdict);
    void Layout();
    std::array<uint8_t, kMaxUnits> UnitFlags() const { return m_settings.units; }

    class Window;
    const ViewMode m_mode;
    const int64_t m_creationKey; // the view's key in the device reservation map
    IDevice* m_device = nullptr;
    std::string m_subscriptions[2];
    FlickerSettings m_settings = FlickerSettings::Defaults();
    FlickerDataStore m_store;
    FlickerEvaluation m_eval;
    std::array<uint8_t, kMaxUnits> m_installedUnits{};
    int m_unitCount = 6;

    std::atomic<bool> m_running{false};
    std::atomic<int> m_elapsedMs{-1};
    std::atomic<int> m_lastCount{0};
    std::atomic<bool> m_finishing{false};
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
