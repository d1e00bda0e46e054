#pragma once

// The harmonic emission test view (COrvixOvertonia): one open view of the analyser family in one of three
// modes, fixed at creation: a new test, the stored tests (history) or their comparison. It sets the
// analyser up through the settings dialog, runs a test (the 10-second lead-in, then one frame per 250 ms
// update until the test time or a stop), judges every order of every enabled unit in an analysis job
// behind the wait dialog, shows the result views, and saves and reopens test-data files.
//
// Threads: OnData runs on the device's acquisition thread and touches only the running flag, the elapsed
// time (both atomic) and the test record's frame list (behind the record's lock); it posts 1025 per frame
// and 1026 at the end of the test time, and the device is stopped on the user-interface thread. A stop
// clears the running flag under the capture lock OnData holds throughout, so no update is half captured
// after it. The analysis job runs on the wait dialog's thread while the user-interface thread waits in
// that modal dialog; it posts 1027 and 1029 to 1031, and the updates still queued for the window (1025)
// leave the analysed frames alone. The device's event callback only posts 1032. Everything else runs on
// the user-interface thread.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/Overtonia/core/HarmonicLimitTable.h"
#include "views/Overtonia/core/HarmonicTestFile.h"
#include "views/Overtonia/framework/BaseChart.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class IDevice;
class QScrollArea;
class QTimer;

namespace compat::winmsg {
class QtWindow;
}

namespace overtonia {

class CExportOption;
class CFileBrower;
class COrvixTestIECHarmonic;
class CSetDlg;
class CWaitDlg;

enum class ViewMode { newTest = 0, history = 1, compare = 2 };

class COrvixOvertonia final : public IAnalysis, public IToolbar, public IQwDisplay {
public:
    static constexpr const wchar_t* kRequester = L"IEC谐波视图";

    explicit COrvixOvertonia(ViewMode mode);
    ~COrvixOvertonia();
    COrvixOvertonia(const COrvixOvertonia&) = delete;
    COrvixOvertonia& operator=(const COrvixOvertonia&) = delete;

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
    int Attach(const void* hostTable, QwInfo* info) override;
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR* header, const QW_DATA* samples, const QW_DATA_EX* extended, int, int,
                int) override;
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    // Reads a test-data file and analyses it (the browser's "分析").
    void LoadTestFile(const std::string& path);
    // Refills the list from the test folder.
    void LoadTestFileList(TestFileList& list) const;

    // For the tests and the demo.
    bool Running() const { return m_running; }
    bool Analysed() const { return m_analysed; }
    int ElapsedMs() const { return m_elapsed; }
    const Evaluators& GetEvaluators() const { return m_evaluators; }
    const CHarmonicTestFile& Record() const { return m_record; }
    HarmonicTestSettings& LiveSettings();
    CChartViewManager* Manager() const { return m_manager.get(); }
    CSetDlg* SettingsDialog() const { return m_setDlg; }
    CFileBrower* Browser() const { return m_browser; }
    const HarmonicLimitTable& Limits() const { return m_limits; }
    // The last result tip's verdict.
    const std::string& LastVerdict() const { return m_lastVerdict; }
    // The report dialog of command 401 (made on its first use).
    CExportOption* ReportDialog() const { return m_export.get(); }
    // What the units' summaries are made from: the analysis and its settings.
    std::string AnalysisKey();
    // The units' summary template: the program folder's, unless a test names another.
    static std::string SummaryTemplate();
    void SetSummaryTemplate(std::string path) { m_summaryTemplate = std::move(path); }
    const std::string& SummaryTemplatePath() const { return m_summaryTemplate; }

private:
    long OnMessage(unsigned message, std::uintptr_t wParam);
    void StartAnalysis(int durationMs);
    void AnalysisJob();
    void SetUp();
    void StartTest();
    bool ConfirmStart();
    void BeginTest();
    void StopTest();
    void Save();
    void NetworkLoss();
    void StopDevice();
    void EndCapture();
    void HideChildren();
    void ToggleView(int command);
    void Layout();
    void Report();
    void ExportComparison();
    std::unique_ptr<CExportOption> MakeReportDialog();
    const std::array<int32_t, 7>& UnitFlags() const;

    class Window;
    const ViewMode m_mode;
    IDevice* m_device = nullptr;
    bool m_supported = false;
    int m_unitCount = 0;
    std::string m_subscription;
    HarmonicLimitTable m_limits;
    Evaluators m_evaluators;
    CHarmonicTestFile m_record;
    FrameList m_frames; // the frames of the last analysis, which the views read
    TestFileList m_fileList;
    HarmonicTestSettings m_fallbackSettings; // before the settings dialog exists

    std::mutex m_captureLock; // held by OnData throughout, and by a stop that clears the running flag
    std::atomic<bool> m_running{false};
    std::atomic<int> m_elapsed{0};
    std::atomic<int> m_totalMs{0};
    int m_intervalMs = 250;
    bool m_analysed = false;
    bool m_setUp = false;
    bool m_guide = false;
    bool m_lostInLeadIn = false;
    bool m_leadInStalled = false;
    std::array<bool, 8> m_toggles{};
    std::string m_lastVerdict;
    int m_analyses = 0; // analyses started, so that the report knows a new one
    std::string m_summaryTemplate = SummaryTemplate();

    Window* m_window = nullptr;
    QPointer<QWidget> m_windowAlive;
    QScrollArea* m_area = nullptr;
    std::unique_ptr<compat::winmsg::QtWindow> m_messages;
    void* m_hwnd = nullptr;
    CSetDlg* m_setDlg = nullptr;
    CFileBrower* m_browser = nullptr;
    COrvixTestIECHarmonic* m_leadIn = nullptr;
    QTimer* m_leadInStall = nullptr;
    CWaitDlg* m_wait = nullptr;
    std::unique_ptr<CChartViewManager> m_manager;
    std::unique_ptr<CExportOption> m_export;
};

} // namespace overtonia
