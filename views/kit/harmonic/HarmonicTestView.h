#pragma once

// The harmonic emission test views' shared body (CHarmonicTestView): one open view of the analyser family in
// one of three modes, fixed at creation: a new test, the saved tests (history) or their comparison. It sets
// the analyser up through its settings dialog, runs a test on the test bench (a testkit::TestRun whose
// standard is the harmonic test: the 10-second lead-in, then one frame per 250 ms update until the test time
// or a stop, both counted in the analyser's updates), has every enabled unit judged behind the wait dialog,
// shows the result views, and saves and reopens test-data files. What a standard judges, how its settings,
// record and files are kept and how its report is written are the derived view's.
//
// Threads: the host registered the view as the device's display; OnFrame and OnData run on the device's
// acquisition thread and only hand the frame to the run's capture, which decides under its own lock whether
// the frame is the lead-in's, recorded or past the test's end. The evaluation runs on the run's worker while
// the user-interface thread waits in the modal wait dialog; the frames it reads are taken from the capture
// before it starts, and no frame reaches them after. The device's disconnection only posts to the window.
// Everything else runs on the user-interface thread.

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "views/kit/harmonic/BaseChart.h"
#include "views/kit/test/TestRun.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class IDevice;
class QScrollArea;

namespace overtonia {

class CExportOption;
class COrvixTestIECHarmonic;
class CWaitDlg;
class ISummaryDocument;

enum class ViewMode { newTest = 0, history = 1, compare = 2 };

// What tells one standard's view from another's where the flow is the same.
struct HarmonicViewTraits {
    const wchar_t* requester;  // the name the view connects and starts the analyser's mode under
    const char* windowName;    // the window's object name
    const char* fileSuffix;    // the test-data files' extension
    unsigned emptySaveIcon;    // the icon of "当前无数据可以保存！"
    bool stopOnCancelledStart; // whether cancelling the start tip leaves the analyser's harmonic mode
};

class CHarmonicTestView : public IAnalysis, public IToolbar, public IQwDisplay {
public:
    CHarmonicTestView(ViewMode mode, const HarmonicViewTraits& traits);
    virtual ~CHarmonicTestView();
    CHarmonicTestView(const CHarmonicTestView&) = delete;
    CHarmonicTestView& operator=(const CHarmonicTestView&) = delete;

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
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override;

    // Reads a test-data file and evaluates it (the browser's "分析").
    void LoadTestFile(const std::string& path);

    // For the tests and the demo.
    // In the lead-in or recording.
    bool Running() const;
    bool Analysed() const { return m_analysed; }
    // The updates' time since the start, the lead-in's included.
    int ElapsedMs() const;
    CChartViewManager* Manager() const { return m_manager.get(); }
    // The last result tip's verdict.
    const std::string& LastVerdict() const { return m_lastVerdict; }
    // The report dialog of command 401 (made on its first use).
    CExportOption* ReportDialog() const { return m_export.get(); }
    // What the units' reports are made from: the evaluation and its settings.
    std::string AnalysisKey();

protected:
    // The settings the view runs on: the dialog's once it exists.
    virtual const std::array<int32_t, 7>& UnitFlags() const = 0;
    virtual int EnabledUnitCount() = 0;
    virtual int TestTimeS() = 0;
    virtual int64_t StartTime() = 0;
    virtual void SetStartTime(int64_t seconds) = 0;
    virtual void SetModelName(const std::string& model) = 0;
    virtual const void* SettingsData() = 0;
    virtual std::string EncodedSettings() = 0;
    // The settings dialog: made on the first set-up; the inputs it sends the analyser at the start (what
    // the analyser refused, empty when it took them all).
    virtual QWidget* SettingsWidget() const = 0;
    virtual void MakeSettingsDialog() = 0;
    virtual std::string ApplyToAnalyser() = 0;
    // The test record; a recorded frame reaches it on the user-interface thread.
    virtual void RecordFrame(const QW_DATA_EX& extended) = 0;
    virtual FrameList RecordFrames() = 0;
    virtual size_t RecordFrameCount() = 0;
    virtual void ClearRecord() = 0;
    virtual int WriteRecord(const std::string& path) = 0;
    // Reads a file into the record and the settings; false leaves both as they were.
    virtual bool ReadRecord(const std::string& path, int* testTimeMs) = 0;
    // The saved tests.
    virtual std::string TestFolderPath() = 0;
    virtual void RescanFiles() = 0;
    virtual const void* FileListData() = 0;
    virtual QWidget* MakeBrowser() = 0;
    virtual void FillBrowser() = 0;
    virtual QWidget* BrowserWidget() const = 0;
    // The evaluation of m_frames over a test time: made ready on the window thread (the settings' test
    // time, the evaluators), its job run on the test run's worker, giving one verdict per judged unit (any
    // failed unit fails the test).
    virtual testkit::Evaluation MakeUnitsEvaluation(int testTimeMs) = 0;
    virtual void CreateEvaluationViews() = 0;
    virtual std::unique_ptr<CChartViewManager> MakeManager(QScrollArea* area) = 0;
    // The report.
    virtual std::unique_ptr<ISummaryDocument> MakeUnitReport(int unit, const std::string& folder,
                                                             const std::string& stamp) = 0;
    virtual size_t ReportUnitCount() = 0;
    // The host table at attachment, before the comparison hears of the files.
    virtual void OnAttach(const void*) {}

    void Ask(const wchar_t* text, const wchar_t* caption, unsigned type);
    // Lets go of the device (no update, event or running mode is left after it) and destroys the windows.
    // Every derived view calls it first in its destructor: an update or a result view reaching a
    // half-destroyed view would read its record or evaluation after they are gone.
    void Shutdown();

    const ViewMode m_mode;
    const HarmonicViewTraits m_traits;
    IDevice* m_device = nullptr;
    int m_unitCount = 0;
    FrameList m_frames; // the frames of the last evaluation, which the views read
    QWidget* m_window = nullptr;
    std::unique_ptr<CChartViewManager> m_manager;

private:
    class Standard;
    bool ApplySettings(std::wstring& error);
    testkit::Evaluation EvaluateFrames();
    void OnRunState(testkit::TestState state);
    void OnLeadInFrame(qint64 ms);
    void OnFramesArrived();
    void TakeFrames();
    void ShowEvaluation();
    void ShowEvaluationSteps();
    void SetUp();
    void StartTest();
    void RunLeadIn();
    void BeginTest();
    void StopTest();
    void Save();
    void NetworkLoss();
    void HideChildren();
    void ToggleView(int command);
    void Layout();
    void Report();
    void ExportComparison();
    std::unique_ptr<CExportOption> MakeReportDialog();

    class Window;
    bool m_supported = false;
    std::string m_subscription;

    std::unique_ptr<Standard> m_standard;
    std::unique_ptr<testkit::TestRun> m_run;
    // The receiver of the run's and the device's news: gone with the view's shutdown, so none reaches a
    // view being destroyed.
    std::shared_ptr<QObject> m_news;
    bool m_analysed = false;
    bool m_setUp = false;
    bool m_guide = false;
    bool m_lostInLeadIn = false;
    // The evaluation found no frame to judge.
    bool m_noFrames = false;
    // The test time of a test-data file being evaluated; -1 for a test just run, whose time is its frames'.
    int m_fileTestTimeMs = -1;
    std::array<bool, 8> m_toggles{};
    std::string m_lastVerdict;
    int m_analyses = 0;      // evaluations started, so that the report knows a new one
    int m_shownAnalysis = 0; // the evaluation the wait dialog showed last

    QPointer<QWidget> m_windowAlive;
    QScrollArea* m_area = nullptr;
    COrvixTestIECHarmonic* m_leadIn = nullptr;
    CWaitDlg* m_wait = nullptr;
    std::unique_ptr<CExportOption> m_export;
};

} // namespace overtonia
