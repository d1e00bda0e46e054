#pragma once

// The common part of the two ride-through test views: the settings pane, the wave layout (chart and curve
// list) and the progress window, laid out one at a time; the test run; the ribbon's commands and their
// states.
//
// The run is a test run of the bench (testkit::TestRun) with the view as its standard. The instrument
// records the test on its own storage, so the run takes no frames from the device: online, the recording
// is set up on the view's test worker (the instrument's storage set-up is a sequence of exchanges the
// window must not wait for), the run then records (running, on the run's clock) until the recording timer
// finds the test's duration reached or the user stops, waits in stopping while the download thread fetches
// the recorded files, and evaluates them; offline, the run only evaluates the files loaded in the settings
// form. The evaluation parses the files into a data set and judges its dip on the run's worker.
//
// Threads: everything on the user-interface thread except the test worker (the recording's set-up), the
// download thread and the run's evaluation, which parses with the wave pane's lock held and posts its
// progress to the view's window, so that windows are touched on the user-interface thread only. The cache
// file is made on the user-interface thread before the evaluation starts: a failure is asked there and the
// view stays idle. A stopped or closed view cancels the evaluation and waits for it before the cache goes.
// The raw-wave export asks for its file on the user-interface thread and writes it on a worker of its own,
// which reads the cache under the wave pane's lock a block at a time and posts its percent (1142) and its
// end; closing the view cancels that worker and waits for it before the cache goes.

#include "views/lvrt/analysis/LvrtRecords.h"
#include "views/kit/test/TestRun.h"
#include "views/kit/testview/TestViewBase.h"
#include "views/lvrt/testviews/ReportView.h"
#include "views/lvrt/testviews/WaveSplitPane.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CQwInfo;

namespace lvrt {

class CLVRTAnalyzer;
class CLVRTDataSet;
class COnlineAnalystControl;
class CSettingView;
class TestProgressView;

// The view's own window messages; the settings form's (1136, 1137, 1141, 1146, 1149) are its own.
enum TestViewMessage : compat::winmsg::UINT {
    kMsgCurveShown = 1127,
    kMsgDeviceLost = 1129,
    kMsgParseProgress = 1132,
    kMsgWorkerStarted = 1140,
    kMsgExportProgress = 1142,
    kMsgReportProgress = 1145,
    kMsgReportPreview = 1147,
    kMsgReportExport = 1148,
    kMsgSaveFiles = 1150,
    kMsgDownloadProgress = 1135,
    kMsgRecordingStarted = 1153, // ours: the instrument records
    kMsgRecordingFailed = 1154,  // ours: wParam an owned error text of the online control
    kMsgDownloaded = 1155,       // ours: the download thread ended; wParam 1 success, 0 failure
    kMsgExportEnded = 1156,      // ours: the export's worker ended; wParam a RawWaveWritten, lParam its run
};

// Our text when a recording holds more samples than a region of the wave cache.
inline constexpr const wchar_t* kRecordingTooLongText =
    L"测试数据过长，超出波形缓存容量！请在Config/App.ini的[LVRT] CacheMiB中加大缓存后重新测试。";

// What the run's evaluation gives the view: the parsed data set and the judged dip.
struct RideThroughRun final : testkit::TestResult {
    std::shared_ptr<CLVRTDataSet> dataSet;
    RideThroughResult result;
};

class CBaseMainTestView : public CTestViewBase, public IPercent, private testkit::ITestStandard {
public:
    explicit CBaseMainTestView(WaveSplitPane::Test test);
    ~CBaseMainTestView() override;

    int OnViewCreated() override;
    int UpdateCommandState(shell::CommandUpdate* update, IToolbarCallback* host) override;
    void OnToolbarCommand(int id, const void* notify, int extra) override;
    void Start() override {}
    int OnData(int, int) override { return 0; }
    int QueryClose() override;
    void StopTest() override;
    int TestThreadMain() override;
    void OnDeviceEvent(int event) override;
    void OnDeviceChanged() override;
    compat::winmsg::LRESULT OnMessage(compat::winmsg::UINT message, compat::winmsg::WPARAM wParam,
                                      compat::winmsg::LPARAM lParam) override;

    // The raw-wave export's worker tells its percent: posted as 1142 when it changed (lParam: the run).
    void SetPercent(int percent) override;

    // The ribbon group 10101's caption: "空载测试" or "负载测试".
    virtual const wchar_t* TestCaption() const = 0;

    // The panes: settings, wave, report (not built yet), progress; 1 shown.
    void ShowPanes(int settings, int wave, int report, int progress);
    const int* PaneFlags() const { return m_paneFlags; }
    WaveSplitPane* WavePane() const { return m_wavePane; }
    CSettingView* SettingsPane() const { return m_settingsPane; }
    TestProgressView* ProgressWindow() const { return m_progressWindow; }
    const std::vector<std::string>& Files() const { return m_files; }
    const RideThroughResult& Result() const { return m_result; }
    int AdjustMode() const { return m_adjustMode; }
    bool Parsing() const { return m_parsing; }
    const testkit::TestRun& Run() const { return *m_run; }
    bool Exporting() const { return m_flowFlags[3] != 0; }
    CReportConfig* ReportOptions() const { return m_reportConfig.get(); }
    CSummaryPreView* ReportPreview() const { return m_preview.get(); }
    CDocReportView* ReportWindow() const { return m_reportWindow; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Cancels the run's evaluation and the parse, and waits for both: the evaluation reads the wave
    // pane's curves and the cache.
    void EndParse();

private:
    // The bench's standard: the run registers as the ride-through test in mode 0; the instrument records
    // on its own storage, so nothing is applied through the bench and no frame is evaluated.
    std::wstring Name() const override;
    int Mode() const override { return 0; }
    bool Apply(IDevice&, std::wstring&) override { return true; }
    // The parse of the files loaded or downloaded, over copies of the files and the settings.
    testkit::Evaluation MakeEvaluation(testkit::FrameList frames) override;
    void RunStateChanged(testkit::TestState state);
    void ParseDone();

    void StartTest();
    int Import();
    void ComputeResult();
    void ParseFailed(const std::wstring& text);
    void Adjust(int mode);
    // The online test: the recording timer, the download and its end, the reset after a failure.
    void RecordingTick();
    void StartDownload();
    void DownloadEnded(bool ok, const std::wstring& error);
    void ResetOnline();
    bool StartParse();
    // Online (1): takes the instrument for the test, its link and its view in the normal mode; 0 when the
    // device refused the mode. Offline: the test needs no instrument.
    int SwitchMode(int online);
    // Gives the instrument back (its view and the link the test asked for); the next online start takes it
    // again.
    void ReleaseDevice();
    int SaveTestFiles();
    // The raw-wave export (1118): the questions here, the writing on m_exportThread; EndExport cancels a
    // running one and waits for it.
    void StartExport();
    void ExportEnded(int end);
    void EndExport();
    // The report: the command, the preview and export requests of the options, and the two builds.
    void ReportCommand();
    int PreviewReport();
    int ExportReport();
    void BuildReport();
    void RebuildReport();
    void ReportPictures();
    void ReferenceValues(RideThroughResult& r);

    WaveSplitPane::Test m_test;
    CSettingView* m_settingsPane = nullptr;
    WaveSplitPane* m_wavePane = nullptr;
    TestProgressView* m_progressWindow = nullptr;
    int m_paneFlags[4] = {};
    std::vector<std::string> m_files;
    std::shared_ptr<CLVRTDataSet> m_dataSet;
    // The analyzer of the run being evaluated (window thread); the evaluation holds it too.
    std::shared_ptr<CLVRTAnalyzer> m_analyzer;
    RideThroughResult m_result;
    TestSettings m_snapshot;
    std::mutex m_progressLock;
    double m_parseProgress = 0;
    bool m_parsing = false;
    int m_importBusy = 0;
    int m_adjustMode = 0;
    bool m_resultsAdjusted = false;
    bool m_listHidden = false;
    std::unique_ptr<COnlineAnalystControl> m_online;
    std::unique_ptr<CQwInfo> m_fileInfo; // the device information an offline import read from its files
    int m_onlinePhase = 0;               // 0 recording, 1 downloading, 2 parsing
    bool m_deviceHeld = false;           // the device lists the view (SwitchMode) until ReleaseDevice
    bool m_recording = false;
    int m_tick = 0;
    std::thread m_downloadThread;
    std::atomic<double> m_downloadProgress{0};
    std::wstring m_downloadError;
    bool m_downloadFailureShown = false;
    std::chrono::steady_clock::time_point m_startTime;
    std::thread m_exportThread;
    std::atomic<bool> m_exportCancel{false};
    // Set on the user-interface thread before each export's worker starts, read by that worker only.
    int m_exportRun = 0;
    int m_lastExportPercent = -1;
    std::unique_ptr<CSummaryPreView> m_preview;
    std::unique_ptr<CReportConfig> m_reportConfig;
    CDocReportView* m_reportWindow = nullptr;
    ReportCoverInfo m_reportHeader;
    ReportCoverInfo m_headerSnapshot;
    bool m_reportCurrent = false; // the document holds the present result
    // Last: its evaluation reads the members above, and its end waits for the evaluation.
    std::unique_ptr<testkit::TestRun> m_run;
};

// The no-load test: the three phase voltages, their full- and half-cycle RMS values.
class NoLoadTestView final : public CBaseMainTestView {
public:
    NoLoadTestView() : CBaseMainTestView(WaveSplitPane::Test::NoLoad) {}
    ~NoLoadTestView() override;
    const wchar_t* TestCaption() const override { return L"空载测试"; }
};

// The load test: voltages, currents, powers, the positive sequence and the totals.
class LoadTestView final : public CBaseMainTestView {
public:
    LoadTestView() : CBaseMainTestView(WaveSplitPane::Test::Load) {}
    ~LoadTestView() override;
    const wchar_t* TestCaption() const override { return L"负载测试"; }
};

} // namespace lvrt
