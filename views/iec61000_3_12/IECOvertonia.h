#pragma once

// The IEC 61000-3-12 harmonic emission test view (CIECOvertonia): one open view of the analyser family in
// one of three modes, fixed at creation: a new test, the saved tests (history) or their comparison. It sets
// the analyser up through the settings dialog, runs a test (the 10-second preparation, then one frame per
// 250 ms update until the test duration or a stop), judges every recorded unit behind the wait dialog,
// shows the result views and saves and reopens ".ihd_3_12" files. Built on the 3-2 test's framework: its
// result-view manager and chart base, its instrument page and its dialogs.
//
// Threads: OnData runs on the device's acquisition thread and touches only the running flag, the elapsed
// time (both atomic) and the test record's frame list (behind the record's lock); it posts 1025 per
// update and 1026 at the end of the duration, and the device is stopped on the user-interface thread. A
// stop clears the running flag under the capture lock OnData holds throughout. The evaluation runs on the
// wait dialog's thread while the user-interface thread waits in that modal dialog, and posts 1027 and 1029
// to 1031; updates still queued (1025) leave the analysed frames alone. The device's event callback only
// posts 1032.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/Overtonia/framework/BaseChart.h"
#include "views/iec61000_3_12/ResultViews.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class IDevice;
class QScrollArea;

namespace compat::winmsg {
class QtWindow;
}

namespace overtonia {
class CExportOption;
class COrvixTestIECHarmonic;
class CWaitDlg;
} // namespace overtonia

namespace iec312 {

class CSetDlg;
class CFileList;

enum class ViewMode { newTest = 0, history = 1, compare = 2 };

class CIECOvertonia final : public IAnalysis, public IToolbar, public IQwDisplay {
public:
    static constexpr const wchar_t* kRequester = L"IEC61000-3-12谐波测试";

    explicit CIECOvertonia(ViewMode mode);
    ~CIECOvertonia();
    CIECOvertonia(const CIECOvertonia&) = delete;
    CIECOvertonia& operator=(const CIECOvertonia&) = delete;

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

    // Reads a test-data file and evaluates it (the browser's "分析" and "加载其他测试").
    void LoadTestFile(const std::string& path);

    // For the tests and the demo.
    bool Running() const { return m_running; }
    bool Analysed() const { return m_analysed; }
    const Evaluators& GetEvaluators() const { return m_evaluators; }
    const CHarmonicTestFile& Record() const { return m_record; }
    TestSettings& LiveSettings();
    overtonia::CChartViewManager* Manager() const { return m_manager.get(); }
    CSetDlg* SettingsDialog() const { return m_setDlg; }
    const std::string& LastVerdict() const { return m_lastVerdict; }
    // The report dialog of command 401 (made on its first use).
    overtonia::CExportOption* ReportDialog() const { return m_export.get(); }

private:
    long OnMessage(unsigned message, std::uintptr_t wParam);
    void Evaluate(int testTimeMs);
    void EvaluationJob();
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
    void Rescan();
    void Report();
    void ExportComparison();
    std::unique_ptr<overtonia::CExportOption> MakeReportDialog();
    std::string AnalysisKey();
    const std::array<int32_t, 7>& UnitFlags() const;

    class Window;
    const ViewMode m_mode;
    IDevice* m_device = nullptr;
    bool m_supported = false;
    int m_unitCount = 0;
    std::string m_subscription;
    Evaluators m_evaluators;
    CHarmonicTestFile m_record;
    overtonia::FrameList m_frames; // the frames of the last evaluation, which the views read
    ViewData m_viewData{&m_evaluators, &m_frames};
    TestFileIndex m_index;
    TestSettings m_fallbackSettings; // before the settings dialog exists

    std::mutex m_captureLock;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_elapsed{0};
    std::atomic<int> m_totalMs{0};
    int m_intervalMs = 250;
    bool m_analysed = false;
    bool m_setUp = false;
    bool m_guide = false;
    bool m_lostInLeadIn = false;
    std::array<bool, 8> m_toggles{};
    std::string m_lastVerdict;
    int m_analyses = 0;

    Window* m_window = nullptr;
    QPointer<QWidget> m_windowAlive;
    QScrollArea* m_area = nullptr;
    std::unique_ptr<compat::winmsg::QtWindow> m_messages;
    void* m_hwnd = nullptr;
    CSetDlg* m_setDlg = nullptr;
    CFileList* m_browser = nullptr;
    overtonia::COrvixTestIECHarmonic* m_leadIn = nullptr;
    overtonia::CWaitDlg* m_wait = nullptr;
    std::unique_ptr<overtonia::CChartViewManager> m_manager;
    std::unique_ptr<overtonia::CExportOption> m_export;
};

} // namespace iec312
