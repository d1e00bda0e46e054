#include "views/lvrt/testviews/BaseMainTestView.h"

#include "views/lvrt/analysis/LvrtAnalyzer.h"
#include "views/lvrt/analysis/LvrtDataSet.h"
#include "views/lvrt/analysis/Qw75FileSet.h"
#include "views/lvrt/online/OnlineAnalystControl.h"
#include "views/lvrt/settings/SettingDlg.h"
#include "views/lvrt/settings/SettingView.h"
#include "views/lvrt/settings/TestProgressView.h"

#include "app/device/CQwInfo.h"
#include "app/sdk/IDevice.h"
#include "compat/winmsg/Messages.h"
#include "app/shell/sdk/IToolbar.h"
#include "base/TextConvert.h"
#include "data/Qw75FileLoad.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

namespace lvrt {

namespace wm = compat::winmsg;

constexpr wm::UINT_PTR kRecordingTimer = 1;
constexpr const wchar_t* kRequester = L"低电压穿越测试";

namespace {

bool EndsWith(const std::string& s, const char* suffix)
{
    const std::size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n)
        return false;
    std::string tail = s.substr(s.size() - n);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == suffix;
}

// The dip of a data set judged with these settings; the reactive response is reckoned from the dip's
// start in a light-load test and from the end of the time before the drop otherwise.
RideThroughResult JudgeDip(CLVRTDataSet& dataSet, const TestSettings& settings, int lightLoad)
{
    RideThroughResult r = dataSet.AnalyzeDip(settings.ratedVoltage, settings.dropVoltage,
                                             settings.reactiveCurrent, settings.ratedPower);
    r.QRespondStart = lightLoad ? r.StartLowTime : r.BeforeDropEnd;
    return r;
}

constexpr const wchar_t* kParseFailedText = L"加载文件失败,文件异常或可用进程空间不足!";

} // namespace

CBaseMainTestView::CBaseMainTestView(WaveSplitPane::Test test)
    : m_test(test), m_online(std::make_unique<COnlineAnalystControl>()),
      m_fileInfo(std::make_unique<CQwInfo>()),
      m_run(std::make_unique<testkit::TestRun>(static_cast<testkit::ITestStandard&>(*this)))
{
    m_progress.showPercent = 1;
    QObject::connect(m_run.get(), &testkit::TestRun::stateChanged, this,
                     [this](testkit::TestState state) { RunStateChanged(state); });
}

std::wstring CBaseMainTestView::Name() const
{
    return kRequester;
}

void CBaseMainTestView::EndParse()
{
    m_run->Cancel();
    if (m_analyzer)
        m_analyzer->CancelParse();
    // The parse ends at the cancel; it only posts to the window, so the wait needs no serving of sends.
    m_run->WaitForEvaluation();
    m_analyzer.reset();
}

CBaseMainTestView::~CBaseMainTestView()
{
    // An export still writing reads the cache, which goes with the wave pane after this body.
    EndExport();
    // A parse still running ends first: it reads the panes' curves and the cache.
    EndParse();
    KillTestThread();
    if (m_downloadThread.joinable())
        wm::JoinServingSends([this] { m_downloadThread.join(); });
    m_online->ResetProgressCallback();
}

int CBaseMainTestView::OnViewCreated()
{
    // The report options and the preview live as long as the view; the preview's document window is made
    // when a report is first shown.
    m_reportConfig = std::make_unique<CReportConfig>(this, GetHwnd());
    m_preview = std::make_unique<CSummaryPreView>();
    m_reportWindow = &m_preview->Document();
    m_wavePane = new WaveSplitPane(m_test, this);
    m_wavePane->setObjectName(QStringLiteral("WaveSplitPane"));
    m_progressWindow = new TestProgressView(this);
    m_progressWindow->hide();
    m_settingsPane = new CSettingView(this);
    m_settingsPane->settingsDialog()->SetViewWindow(GetHwnd());
    m_settingsPane->settingsDialog()->LoadSettings(&m_settings);
    m_snapshot = m_settings;
    m_wavePane->BuildCurveList(0, m_settings.dcElement);
    m_paneFlags[0] = 1;
    ShowPanes(1, 0, 0, 0);
    m_reportWindow->Init(kReportTemplateName);
    return 1;
}

void CBaseMainTestView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowPanes(m_paneFlags[0], m_paneFlags[1], m_paneFlags[2], m_paneFlags[3]);
}

void CBaseMainTestView::ShowPanes(int settings, int wave, int report, int progress)
{
    if (m_wavePane && m_wavePane->isVisible() && !wave && m_adjustMode) {
        m_resultsAdjusted = true;
        m_wavePane->Wave()->ReadAdjustedTimes(m_adjustMode);
        m_adjustMode = 0;
    }
    m_paneFlags[0] = settings, m_paneFlags[1] = wave, m_paneFlags[2] = report, m_paneFlags[3] = progress;
    const QRect area = rect();
    const std::pair<QWidget*, int> panes[] = {
        {m_wavePane, wave}, {m_settingsPane, settings}, {m_progressWindow, progress}};
    QWidget* front = nullptr;
    for (auto [pane, shown] : panes)
        if (pane && shown) {
            pane->setGeometry(area);
            pane->show();
            pane->raise();
            if (!front)
                front = pane;
        }
    // A pane that hides with the keyboard focus (the form's 应用, the curve list) hands it to the pane shown
    // in its place. Left on a hidden widget, the focus would go, the next time the main window is activated
    // (a box closed, say), to the widget after it in the main window's order, which may lie in another
    // view's tab: that tab would come to the front, and the test would run behind it.
    const QWidget* focus = window()->focusWidget();
    for (auto [pane, shown] : panes)
        if (pane && !shown) {
            if (front && focus && pane->isAncestorOf(focus)) {
                front->setFocus(Qt::OtherFocusReason);
                focus = nullptr;
            }
            pane->hide();
        }
}

int CBaseMainTestView::UpdateCommandState(shell::CommandUpdate* update, IToolbarCallback* host)
{
    if (host)
        if (QWidget* group = host->FindGroup(10101))
            if (auto* caption = group->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (caption->text() != QString::fromWCharArray(TestCaption()))
                    caption->setText(QString::fromWCharArray(TestCaption()));
    if (!update)
        return 0;
    const bool idle = m_testStatus == 0, running = m_testStatus == 1, paused = m_testStatus == 2;
    const bool exporting = m_flowFlags[3] != 0;
    const bool waveVisible = m_wavePane && m_wavePane->isVisible();
    BaseWaveView* wave = m_wavePane ? m_wavePane->Wave() : nullptr;
    const bool lines = wave && wave->IntervalLinesVisible();
    switch (update->id) {
    case 1100:
        update->Enable((idle || paused) && !exporting);
        break;
    case 1101:
        update->Enable(running);
        break;
    case 1102:
        update->Enable(!idle && !m_flowFlags[1] && !m_flowFlags[2] &&
                       std::chrono::steady_clock::now() - m_startTime > std::chrono::milliseconds(2000));
        break;
    case 1103:
        update->Enable(!m_paneFlags[1] && !running && !exporting);
        break;
    case 1104: {
        const QWidget* report = m_reportWindow ? m_reportWindow->GetSafeHwnd() : nullptr;
        const bool progress = m_progressWindow && m_progressWindow->isVisible();
        update->Enable(!m_reportWindow || (!(report && report->isVisible()) && !progress));
        break;
    }
    case 1105:
        update->Enable(m_reportWindow && m_reportWindow->GetSafeHwnd() &&
                       m_reportWindow->GetSafeHwnd()->isVisible());
        break;
    case 1106:
        update->SetCheck(wave && wave->GridVisible());
        update->Enable(waveVisible);
        break;
    case 1107:
        update->SetCheck(wave && wave->AutoFitY());
        update->Enable(waveVisible);
        break;
    case 1108:
        update->SetCheck(!m_listHidden);
        update->Enable(waveVisible);
        break;
    case 1110:
        update->SetCheck(wave && wave->LineMode() == 1);
        update->Enable(waveVisible);
        break;
    case 1111:
        update->SetCheck(wave && wave->LineMode() == 0);
        update->Enable(waveVisible);
        break;
    case 1112:
        update->SetCheck(m_testMode == 1);
        update->Enable(idle && !exporting);
        break;
    case 1113:
        update->SetCheck(m_testMode == 0);
        update->Enable(idle && !exporting);
        break;
    case 1114:
        update->Enable(idle && !exporting);
        break;
    case 1115:
        update->SetCheck(lines);
        update->Enable(waveVisible);
        break;
    case 1116:
        update->Enable(lines && waveVisible);
        break;
    case 1117:
        update->Enable(lines && !m_flowFlags[0] && waveVisible);
        break;
    case 1118:
        update->Enable(waveVisible && !exporting);
        break;
    case 1119:
        update->Enable(waveVisible);
        break;
    case 1120:
    case 1121:
    case 1122:
    case 1123: {
        static constexpr int kModes[] = {1, 2, 4, 3};
        update->SetCheck(m_adjustMode == kModes[update->id - 1120]);
        update->Enable(waveVisible);
        break;
    }
    case 1124:
        update->Enable(waveVisible && !exporting && m_testMode == 1);
        break;
    default:
        break;
    }
    return 0;
}

void CBaseMainTestView::OnToolbarCommand(int id, const void*, int)
{
    BaseWaveView* wave = m_wavePane ? m_wavePane->Wave() : nullptr;
    switch (id) {
    case 1100:
        // The export reads the cache that a new test would make anew.
        if (m_flowFlags[3])
            break;
        if (m_reportConfig)
            m_reportConfig->GetCoverInfo(&m_reportHeader);
        if (m_testStatus == 0)
            StartTest();
        else if (m_testStatus == 2)
            m_testStatus = 1;
        PublishStatus(m_testStatus, 0, 0);
        m_startTime = std::chrono::steady_clock::now();
        break;
    case 1102:
        StopTest();
        break;
    case 1103:
        ShowPanes(0, 1, 0, 0);
        break;
    case 1104:
        ReportCommand();
        break;
    case 1105:
        if (m_reportWindow)
            m_reportWindow->Export();
        break;
    case 1106:
        if (wave)
            wave->SetGridVisible(!wave->GridVisible());
        break;
    case 1107:
        if (wave)
            wave->SetAutoFitY(!wave->AutoFitY());
        break;
    case 1108:
        if (m_wavePane) {
            m_listHidden = !m_listHidden;
            m_wavePane->List()->setVisible(!m_listHidden);
        }
        break;
    case 1110:
        if (wave)
            wave->SetLineMode(1);
        break;
    case 1111:
        if (wave)
            wave->SetLineMode(0);
        break;
    case 1112:
        m_testMode = 1;
        wm::PostMessage(GetHwnd(), kMsgTestMode, 1, 0);
        break;
    case 1113:
        m_testMode = 0;
        wm::PostMessage(GetHwnd(), kMsgTestMode, 0, 0);
        break;
    case 1114:
        m_snapshot = m_settings;
        ShowPanes(1, 0, 0, 0);
        break;
    case 1115:
        if (wave)
            wave->ShowIntervalLines(!wave->IntervalLinesVisible());
        break;
    case 1116:
        if (wave)
            wave->CentreIntervalLines();
        break;
    case 1117:
        if (wave && !m_flowFlags[0] && !m_flowFlags[3]) {
            double a = 0, b = 0;
            wave->CursorPositions(&a, &b);
            if (b < a)
                std::swap(a, b);
            m_flowFlags[0] = 1;
            // The statistics are worked out here: the list posts its cells to itself.
            m_wavePane->List()->UpdateStatistics(a, b);
            m_flowFlags[0] = 0;
        }
        break;
    case 1118:
        StartExport();
        break;
    case 1119:
        if (wave)
            wave->CaptureScreen();
        break;
    case 1120:
        Adjust(1);
        break;
    case 1121:
        Adjust(2);
        break;
    case 1122:
        Adjust(4);
        break;
    case 1123:
        Adjust(3);
        break;
    case 1124:
        wm::PostMessage(GetHwnd(), kMsgSaveFiles, 0, 0);
        break;
    default:
        break;
    }
}

void CBaseMainTestView::StartExport()
{
    if (!m_wavePane || m_flowFlags[3])
        return;
    m_progress.caption = L"原始电压波形准备导出";
    m_progress.statusText = L"    请选择导出路径";
    m_progress.percent = 0;
    m_progress.showPercent = 1;
    ShowProgress(m_progress, m_progressWindow);
    ShowPanes(0, 0, 0, 1);
    // Set before the questions, so that nothing starts a test or a second export while they are up.
    m_flowFlags[3] = 1;
    // A file dialog and message boxes exist on this thread only: the worker gets a file ready to write.
    std::optional<RawWaveTarget> target = m_wavePane->Cache().AskRawWaveTarget(L"原始电压电流波形.csv");
    if (!target) {
        m_flowFlags[3] = 0;
        ShowPanes(0, 1, 0, 0);
        return;
    }
    m_exportCancel = false;
    m_lastExportPercent = -1;
    const int run = ++m_exportRun;
    const wm::HWND window = GetHwnd();
    m_exportThread = std::thread([this, window, run, file = std::move(*target)]() mutable {
        const RawWaveWritten end =
            m_wavePane->Cache().WriteRawWave(std::move(file), this, &m_wavePane->Lock(), &m_exportCancel);
        // A cancelled export ends where it was cancelled: the view has moved on.
        if (end != RawWaveWritten::Cancelled)
            wm::PostMessage(window, kMsgExportEnded, static_cast<wm::WPARAM>(end), run);
    });
}

void CBaseMainTestView::SetPercent(int percent)
{
    // Every hundred lines tell their percent: only a new one is worth a message.
    if (percent == m_lastExportPercent)
        return;
    m_lastExportPercent = percent;
    wm::PostMessage(GetHwnd(), kMsgExportProgress, static_cast<wm::WPARAM>(percent), m_exportRun);
}

void CBaseMainTestView::ExportEnded(int end)
{
    // Its last act was this post.
    if (m_exportThread.joinable())
        wm::JoinServingSends([this] { m_exportThread.join(); });
    m_flowFlags[3] = 0;
    if (end == static_cast<int>(RawWaveWritten::Done))
        wm::MessageBox(nullptr, L"导出完毕！", L"提示", wm::MB_OK);
    else if (end == static_cast<int>(RawWaveWritten::WriteFailed))
        wm::MessageBox(nullptr, kWriteFailedText, L"提示", wm::MB_OK);
    ShowPanes(0, 1, 0, 0);
}

void CBaseMainTestView::EndExport()
{
    if (m_exportThread.joinable()) {
        m_exportCancel = true;
        wm::JoinServingSends([this] { m_exportThread.join(); });
    }
    m_flowFlags[3] = 0;
}

void CBaseMainTestView::Adjust(int mode)
{
    BaseWaveView* wave = m_wavePane ? m_wavePane->Wave() : nullptr;
    if (!wave)
        return;
    m_resultsAdjusted = true;
    wave->ReadAdjustedTimes(m_adjustMode);
    if (m_adjustMode == mode) {
        m_adjustMode = 0;
    } else {
        m_adjustMode = mode;
        wave->SetAdjustMode(mode);
    }
}

void CBaseMainTestView::StartTest()
{
    std::error_code ec;
    if (!std::filesystem::is_directory(m_settings.dataDirPath, ec)) {
        wm::MessageBox(GetHwnd(), L"测试数据缓存路径不存在。请重新设置！", L"操作提示", wm::MB_OK);
        return;
    }
    if (m_testMode == 1) {
        if (!m_device)
            return;
        if (m_settings.groupCount > 1) {
            wm::MessageBox(GetHwnd(), L"仅支持一个接线组测试。请重新设置！", L"操作提示", wm::MB_OK);
            return;
        }
        if (m_settings.groupCount == 0) {
            wm::MessageBox(GetHwnd(), L"需要有3P4W或者3V3A的接线组！", L"操作提示", wm::MB_OK);
            return;
        }
        // A test that ended gave the instrument back: the next one takes it again, as choosing 在线测试
        // did, and does not start without it.
        if (!m_deviceHeld && (SwitchMode(1) == 0 || !m_deviceHeld))
            return;
        m_onlinePhase = 0;
        if (m_reportWindow)
            m_reportWindow->ResetForNewTest();
        m_reportCurrent = false;
        m_progress.caption = L"在线测试进行中... ...";
        m_progress.statusText = L"QW数据采集存储中";
        m_progress.percent = 0;
        m_progress.elapsedSeconds = 0;
        m_progress.autoStopSeconds = m_settings.autoStopSeconds;
        m_progress.showPercent = 0;
        ShowProgress(m_progress, m_progressWindow);
        m_downloadFailureShown = false;
        m_tick = 0;
        ShowPanes(0, 0, 0, 1);
        KillTestThread();
        m_testStatus = 1;
        StartTestThread();
        return;
    }
    m_progress.caption = L"离线测试准备中... ... ";
    if (m_reportWindow)
        m_reportWindow->ResetForNewTest();
    m_reportCurrent = false;
    m_progress.statusText = L"请打开qwd文件......";
    m_progress.percent = 0;
    m_progress.elapsedSeconds = 0;
    m_progress.showPercent = 1;
    ShowProgress(m_progress, m_progressWindow);
    ShowPanes(0, 0, 0, 1);
    if (m_files.empty()) {
        wm::MessageBox(GetHwnd(), L"请先在设置页面加载数据之后再启动测试！", L"提示", wm::MB_OK);
        ShowPanes(1, 0, 0, 0);
        return;
    }
    if (StartParse())
        m_testStatus = 1;
}

bool CBaseMainTestView::StartParse()
{
    // The cache is made here, on the user-interface thread, so that its failure is asked here and the view
    // goes back to idle.
    if (!m_wavePane->CreateCache(m_settings.dataDirPath)) {
        wm::MessageBox(GetHwnd(), L"创建临时文件失败。", L"操作提示", wm::MB_OK);
        m_run->Fail(L"创建临时文件失败。");
        m_testStatus = 0;
        ShowPanes(1, 0, 0, 0);
        return false;
    }
    KillTestThread(); // the recording's set-up has ended; its thread is joined
    m_resultsAdjusted = false;
    m_parsing = true;
    // Online the run waits in stopping for the download; offline it only evaluates.
    bool started = true;
    if (m_run->State() == testkit::TestState::stopping)
        m_run->Fetched();
    else
        started = m_run->StartEvaluation();
    if (!started) {
        m_parsing = false;
        m_testStatus = 0;
        ShowPanes(0, 1, 0, 0);
    }
    return started;
}

int CBaseMainTestView::TestThreadMain()
{
    // The online recording's set-up: the instrument's storage, then its recording; the run starts when the
    // instrument records.
    m_online->Init(m_device, m_deviceInfo, m_settings.dcElement);
    std::wstring error;
    const std::string folder = m_settings.dataDirPath;
    if (m_online->StartStorage(std::wstring(folder.begin(), folder.end()), error))
        wm::PostMessage(GetHwnd(), kMsgRecordingStarted, 0, 0);
    else
        wm::PostOwned(GetHwnd(), kMsgRecordingFailed, std::make_unique<std::wstring>(error));
    return 0;
}

testkit::Evaluation CBaseMainTestView::MakeEvaluation(testkit::FrameList)
{
    // Copies of what the parse reads: the form may change the view's settings and files meanwhile. The
    // device information is the device's or the import's, both alive as long as the view. The run has an
    // analyzer of its own: another view's test never sets up, parses in or cancels the one this run parses
    // with; the view keeps it to cancel the parse.
    m_analyzer = std::make_shared<CLVRTAnalyzer>();
    return [this, window = GetHwnd(), files = m_files, settings = m_settings,
            lightLoad = m_snapshot.lightLoad, info = m_deviceInfo, parser = m_analyzer](
               const std::atomic<bool>& cancelled) -> std::shared_ptr<const testkit::TestResult> {
        {
            std::scoped_lock lock(m_progressLock);
            m_parseProgress = 0;
        }
        wm::PostMessage(window, kMsgWorkerStarted, 0, 0);
        CLVRTAnalyzer& analyzer = *parser;
        const bool csv = !files.empty() && EndsWith(files.front(), ".csv");
        if (csv)
            analyzer.SetSettings(settings);
        else if (!analyzer.Prepare(info, 1, settings))
            throw testkit::EvaluationRefused(L"数据导入失败!");
        std::shared_ptr<CLVRTDataSet> set = analyzer.CreateDataSet(L"TEST1");
        std::wstring refusal;
        bool parsed = false, tooLong = false;
        {
            std::scoped_lock lock(m_wavePane->Lock());
            // A stop that came before the parse began: the parse would not hear it.
            if (cancelled)
                return nullptr;
            m_wavePane->PrepareDataSet(*set);
            parsed = analyzer.ParseFiles(
                *set, files, -1,
                [&](const double* progress) {
                    if (cancelled)
                        analyzer.CancelParse();
                    {
                        std::scoped_lock progressLock(m_progressLock);
                        m_parseProgress = progress ? *progress : 0;
                    }
                    wm::PostMessage(window, kMsgParseProgress, 0, 0);
                },
                [&refusal](const std::wstring& text) { refusal = text; });
            tooLong = m_wavePane->Access().CacheRefused();
            if (parsed && !tooLong)
                m_wavePane->TakeDataSet(*set);
        }
        // A stopped parse ends quietly: the stop has reset the view.
        if (cancelled)
            return nullptr;
        if (tooLong)
            throw testkit::EvaluationRefused(kRecordingTooLongText);
        if (!parsed)
            throw testkit::EvaluationRefused(refusal.empty() ? kParseFailedText : refusal);
        auto run = std::make_shared<RideThroughRun>();
        run->result = JudgeDip(*set, settings, lightLoad);
        run->dataSet = std::move(set);
        return run;
    };
}

void CBaseMainTestView::RunStateChanged(testkit::TestState state)
{
    // An ended run's analyzer has nothing more to cancel; its sample windows go with the evaluation. An
    // ended online test needs the instrument no more: other views and tools (终端配置) may have it.
    if (state == testkit::TestState::done || state == testkit::TestState::failed ||
        state == testkit::TestState::cancelled) {
        m_analyzer.reset();
        if (m_testMode == 1)
            ReleaseDevice();
    }
    switch (state) {
    case testkit::TestState::stopping:
        // The recording ended, by its duration or by the stop: what was recorded is downloaded.
        if (m_testMode == 1 && m_onlinePhase == 0)
            StartDownload();
        break;
    case testkit::TestState::done:
        if (m_parsing)
            ParseDone();
        break;
    case testkit::TestState::failed:
        // The view's own ends have told the user already; an evaluation's failure is told here.
        if (m_parsing)
            ParseFailed(m_run->FailureText());
        break;
    default:
        break;
    }
}

void CBaseMainTestView::ParseDone()
{
    auto run = std::dynamic_pointer_cast<const RideThroughRun>(m_run->Result());
    m_parsing = false;
    if (!run)
        return;
    m_dataSet = run->dataSet;
    m_result = run->result;
    m_wavePane->Wave()->SetResult(m_result);
    m_wavePane->ReloadCurves();
    m_reportCurrent = false;
    wm::PostMessage(GetHwnd(), kMsgReportProgress, 100, 0);
    // What the recording does not show is said once, one finding a line.
    if (const std::wstring findings = LvrtFindings(m_result); !findings.empty())
        wm::MessageBox(GetHwnd(), findings, L"提示", wm::MB_OK);
}

void CBaseMainTestView::ComputeResult()
{
    if (m_dataSet)
        m_result = JudgeDip(*m_dataSet, m_settings, m_snapshot.lightLoad);
}

void CBaseMainTestView::ParseFailed(const std::wstring& text)
{
    m_parsing = false;
    ShowPanes(0, 1, 0, 0);
    m_testStatus = 0;
    m_dataSet.reset();
    m_files.clear();
    wm::MessageBox(GetHwnd(), text, L"加载提示", wm::MB_OK);
}

void CBaseMainTestView::StopTest()
{
    if (m_importBusy)
        return;
    if (m_testMode == 1 && m_testStatus == 1 && m_run->State() == testkit::TestState::running) {
        // Cut short: what was recorded so far is downloaded and parsed as usual.
        m_run->Stop();
        return;
    }
    if (m_parsing) {
        EndParse();
        m_parsing = false;
        m_testStatus = 0;
        m_dataSet.reset();
        m_files.clear();
        m_wavePane->Cache().Close();
        ShowPanes(0, 1, 0, 0);
        return;
    }
    KillTestThread();
}

int CBaseMainTestView::QueryClose()
{
    if (m_progressWindow && m_progressWindow->isVisible() &&
        wm::MessageBox(GetHwnd(), L"测试正在进行中，是否停止", L"提示", wm::MB_YESNO) == wm::IDNO)
        return 0;
    if (m_recording)
        wm::KillTimer(GetHwnd(), kRecordingTimer);
    m_recording = false;
    if (m_settingsPane)
        m_settingsPane->settingsDialog()->SetOfflineMode();
    m_online->StopAndResetStorage();
    ReleaseDevice();
    m_testStatus = 0;
    m_testMode = 0;
    EndExport(); // before the cache closes
    EndParse();
    KillTestThread();
    m_parsing = false;
    m_dataSet.reset();
    m_files.clear();
    if (m_wavePane)
        m_wavePane->Cache().Close();
    ShowPanes(1, 0, 0, 0);
    return 1;
}

void CBaseMainTestView::OnDeviceEvent(int event)
{
    if (event == 8 && m_testStatus != 0)
        wm::PostMessage(GetHwnd(), kMsgDeviceLost, 0, 0);
}

void CBaseMainTestView::OnDeviceChanged()
{
    if (m_settingsPane)
        m_settingsPane->settingsDialog()->SetDevice(m_elementCount, m_controller, m_device);
}

int CBaseMainTestView::Import()
{
    m_importBusy = 1;
    wm::FileQuestion question;
    question.owner = GetHwnd();
    question.kind = wm::FileQuestionKind::OpenFiles;
    question.defaultSuffix = L"qwd";
    question.name = L"LvrtImport";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    m_importBusy = 0;
    if (chosen.empty())
        return 0;
    m_files.clear();
    for (const std::wstring& path : chosen)
        m_files.push_back(Utility::wstringToString(path));
    // A raw-wave recording carries no device information; record files name their instrument.
    if (EndsWith(m_files.front(), ".csv"))
        return 1;
    data::CFileLoad_75 loader;
    loader.SetFileName(m_files.front());
    IQwInfo* info = loader.Open() == 1 ? ReadFileDeviceInfo(loader, *m_fileInfo) : nullptr;
    if (!info) {
        // The chosen paths stay: the user sees what was refused and may start again.
        wm::MessageBox(GetHwnd(), L"数据导入失败!", L"出错提示", wm::MB_OK | wm::MB_ICONINFORMATION);
        return 0;
    }
    // The files must form one recording of the instrument the test runs on; offline without a device,
    // of the instrument the first file names.
    tabulon::ReaderRef<QW75_multi_file_reader> check(new QW75_multi_file_reader);
    if (const int code = check->Open(m_files, m_deviceInfo ? m_deviceInfo : info);
        code != tabulon::kReaderOk) {
        wm::MessageBox(GetHwnd(), Utility::stringToWstring(OpenResultText(code)), L"出错提示",
                       wm::MB_OK | wm::MB_ICONINFORMATION);
        return 0;
    }
    m_deviceInfo = info;
    return 1;
}

void CBaseMainTestView::RecordingTick()
{
    // The recording ends on the first tick at or past its duration, so that the progress has shown the
    // whole duration before the download begins; the run's clock counts it.
    bool due = false;
    {
        std::scoped_lock lock(m_progressLock);
        const int n = m_tick;
        std::wstring dots;
        for (int k = 0; k < n; ++k) {
            dots += L'.';
            if (k == 2)
                dots += L' ';
        }
        m_progress.caption = L"在线测试进行中... ... ";
        m_progress.statusText = L"QW数据采集存储中" + dots;
        m_progress.elapsedSeconds = m_run->ElapsedMs() / 1000.0;
        m_tick = n + 1 > 6 ? 0 : n + 1;
        m_progress.percent = 20 * m_tick - 20;
        m_progress.showPercent = 0;
        m_progress.autoStopSeconds = m_settings.autoStopSeconds;
        ShowProgress(m_progress, m_progressWindow);
        due = m_progress.elapsedSeconds >= m_progress.autoStopSeconds;
    }
    if (due)
        m_run->Stop();
}

void CBaseMainTestView::StartDownload()
{
    if (m_recording)
        wm::KillTimer(GetHwnd(), kRecordingTimer);
    m_recording = false;
    m_onlinePhase = 1;
    m_flowFlags[1] = 1;
    m_downloadProgress = 0;
    const wm::HWND window = GetHwnd();
    m_online->SetProgressCallback(
        std::make_shared<COnlineAnalystControl::ProgressCallback>([this, window](const double* fraction) {
            m_downloadProgress = fraction ? *fraction : -1.0;
            wm::PostMessage(window, kMsgDownloadProgress, 0, 0);
        }));
    m_progress.caption = L"在线测试进行中... ...";
    m_progress.statusText = L"数据文件下载中... ...";
    m_progress.percent = 0;
    m_progress.showPercent = 1;
    ShowProgress(m_progress, m_progressWindow);
    if (m_downloadThread.joinable())
        m_downloadThread.join();
    m_flowFlags[2] = 1;
    m_downloadThread = std::thread([this, window] {
        std::wstring error;
        const bool ok = m_online->StopAndDownload(error);
        m_downloadError = error;
        // The view parses once, when the whole download has ended.
        wm::PostMessage(window, kMsgDownloaded, ok ? 1 : 0, 0);
    });
}

void CBaseMainTestView::ResetOnline()
{
    if (m_settingsPane)
        m_settingsPane->settingsDialog()->SetOfflineMode();
    m_online->StopAndResetStorage();
    ReleaseDevice();
    ShowPanes(1, 0, 0, 0);
    m_testStatus = 0;
    m_testMode = 0;
    m_flowFlags[2] = 0;
}

void CBaseMainTestView::ReleaseDevice()
{
    if (m_device) {
        m_device->StopView(kRequester, 0);
        m_device->Disconnect(kRequester);
    }
    m_deviceHeld = false;
}

void CBaseMainTestView::DownloadEnded(bool ok, const std::wstring& error)
{
    if (m_downloadThread.joinable())
        m_downloadThread.join();
    m_online->ResetProgressCallback();
    m_flowFlags[1] = 0;
    m_flowFlags[2] = 0;
    // The run waits in stopping for this download; one that ended meanwhile was the view's reset (a
    // confirmed close), and then nothing is evaluated. A link lost meanwhile changed only the state: the
    // instrument recorded on its own storage, and the download tells whether the recording can be had.
    if (m_run->State() != testkit::TestState::stopping) {
        m_run->Cancel();
        return;
    }
    // A file that never arrived whole leaves the recording incomplete: the files that came are not parsed
    // as if they were the test.
    const bool incomplete = ok && !m_online->FailedNames().empty();
    if (!ok || m_downloadProgress < 0 || incomplete) {
        const bool shown = m_downloadFailureShown;
        m_downloadFailureShown = true;
        const std::wstring text = ok ? std::wstring(L"下载文件异常，终止测试！") : error;
        m_run->Fail(text);
        ResetOnline();
        if (!shown)
            wm::MessageBox(GetHwnd(), text, ok ? L"提示" : L"错误", wm::MB_OK);
        return;
    }
    m_onlinePhase = 2;
    m_progress.caption = L"在线测试进行中... ...";
    m_progress.statusText = L"数据解析计算中... ...";
    m_progress.showPercent = 1;
    ShowProgress(m_progress, m_progressWindow);
    m_files.clear();
    for (const std::wstring& f : m_online->LocalFiles())
        m_files.push_back(Utility::wstringToString(f));
    if (m_files.empty()) {
        // Nothing was recorded: nothing to evaluate, and nothing to tell.
        m_run->Fail(std::wstring());
        m_testStatus = 0;
        ShowPanes(0, 1, 0, 0);
        return;
    }
    StartParse();
}

int CBaseMainTestView::SwitchMode(int online)
{
    if (online != 1 || !m_device) {
        m_testMode = 0;
        return 1;
    }
    m_testMode = 1;
    if (!m_device->IsConnected() && !m_device->Connect(kRequester)) {
        m_testMode = 0;
        if (m_settingsPane)
            m_settingsPane->settingsDialog()->SetOfflineMode();
    }
    if (!m_device->IsConnected())
        return 1;
    if (!m_device->StartView(kRequester, 1, false)) {
        m_testMode = 0;
        m_deviceHeld = false;
        wm::MessageBox(GetHwnd(), L"切换到常规模式波形重新连接，或者手动将QW切换到常规模式", L"错误",
                       wm::MB_OK);
        return 0;
    }
    // From here the device lists the view, in one mode or the other, until it is released.
    m_deviceHeld = true;
    if (!m_device->StartView(kRequester, 0, false)) {
        m_testMode = 0;
        return 0;
    }
    m_testMode = 1;
    OnDeviceChanged();
    return 1;
}

int CBaseMainTestView::SaveTestFiles()
{
    wm::FileQuestion question;
    question.owner = GetHwnd();
    question.kind = wm::FileQuestionKind::SaveFile;
    question.filter = L"QW数据文件 (*.qwd)";
    question.confirmOverwrite = false;
    question.name = L"LvrtSaveTestFiles";
    const std::vector<std::wstring> chosen = wm::AskFiles(question);
    if (chosen.empty())
        return 1;
    const std::filesystem::path path(chosen.front());
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        wm::MessageBox(GetHwnd(), L"文件已存在", L"错误", wm::MB_OK);
        return 1;
    }
    std::filesystem::create_directories(path, ec);
    m_online->SaveData(path.wstring(), path.filename().wstring());
    return 1;
}

wm::LRESULT CBaseMainTestView::OnMessage(wm::UINT message, wm::WPARAM wParam, wm::LPARAM lParam)
{
    switch (message) {
    case kMsgDeviceLost:
        // Only the state: the instrument records on its own storage whatever becomes of the link, and the
        // download tells whether the recording can still be had.
        m_testStatus = 0;
        return 0;
    // Steps a stopped worker posted before it ended change nothing any more.
    case kMsgWorkerStarted:
        if (m_parsing)
            ShowPanes(0, 0, 0, 1);
        return 0;
    case kMsgParseProgress: {
        if (!m_parsing)
            return 0;
        std::scoped_lock lock(m_progressLock);
        m_progress.percent = static_cast<int>(m_parseProgress * 100);
        if (m_testMode == 0) {
            m_progress.caption = L"离线测试正在进行中... ... ";
            m_progress.statusText = L"数据解析计算中......";
            m_progress.showPercent = 1;
        }
        ShowProgress(m_progress, m_progressWindow);
        return 0;
    }
    case kMsgReportProgress:
        if (m_paneFlags[3] && wParam < 100) {
            TestProgressInfo status = m_progress;
            status.caption = m_testMode == 1 ? L"在线测试正在进行中... ... " : L"离线测试正在进行中... ... ";
            status.statusText = L"正在生成报表... ...";
            status.percent = static_cast<int>(wParam);
            status.showPercent = 1;
            ShowProgress(status, m_progressWindow);
        }
        if (wParam >= 100) {
            ShowPanes(0, 1, 0, 0);
            m_testStatus = 0;
        }
        return 1;
    case kMsgSettingsApplied: {
        if (m_reportConfig)
            m_reportConfig->GetCoverInfo(&m_reportHeader);
        const bool changed = m_settings.ratedVoltage != m_snapshot.ratedVoltage ||
                             m_settings.ratedPower != m_snapshot.ratedPower ||
                             m_settings.reactiveCurrent != m_snapshot.reactiveCurrent ||
                             m_settings.dropVoltage != m_snapshot.dropVoltage ||
                             m_settings.lightLoad != m_snapshot.lightLoad;
        if (changed && m_dataSet) {
            ComputeResult();
            m_wavePane->Wave()->SetResult(m_result);
            // The result changed: the next report is built from it.
            m_reportCurrent = false;
        }
        ShowPanes(0, 1, 0, 0);
        return 0;
    }
    case kMsgSettingsCancelled:
        ShowPanes(0, 1, 0, 0);
        return 0;
    case kMsgTestMode:
        return SwitchMode(static_cast<int>(wParam));
    case kMsgSaveFiles:
        return SaveTestFiles();
    case kMsgReportPreview:
        return PreviewReport();
    case kMsgReportExport:
        return ExportReport();
    case kMsgRecordingStarted: {
        KillTestThread();
        // The instrument records: the run records until the recording timer or the stop ends it, then waits
        // for the download.
        m_settings.autoStopSeconds = std::clamp(m_settings.autoStopSeconds, 5, 59);
        testkit::TestRun::Timing timing;
        timing.fetchAfterStop = true;
        m_run->StartOnRecorder(timing);
        m_startTime = std::chrono::steady_clock::now();
        m_recording = true;
        wm::SetTimer(GetHwnd(), kRecordingTimer, 300);
        return 0;
    }
    case kMsgRecordingFailed: {
        KillTestThread();
        auto text = wm::TakePosted<std::wstring>(wParam);
        // The recording never started: the test has ended before its run, and gives the instrument back.
        ReleaseDevice();
        m_flowFlags[2] = 0;
        m_testStatus = 0;
        m_dataSet.reset();
        m_files.clear();
        ShowPanes(1, 0, 0, 0);
        wm::MessageBox(GetHwnd(), text ? *text : std::wstring(), L"", wm::MB_OK);
        return 0;
    }
    case wm::WM_TIMER:
        if (wParam == kRecordingTimer && m_recording)
            RecordingTick();
        return 0;
    case kMsgDownloadProgress: {
        const double fraction = m_downloadProgress;
        TestProgressInfo status = m_progress;
        status.percent = static_cast<int>(fraction * 100);
        status.caption = L"在线测试进行中... ...";
        status.statusText = L"数据文件下载中... ...";
        status.showPercent = 1;
        if (fraction >= 0 && m_onlinePhase == 1)
            ShowProgress(status, m_progressWindow);
        return 0;
    }
    case kMsgDownloaded:
        DownloadEnded(wParam == 1, m_downloadError);
        return 0;
    // An export's messages count only while that export runs: a cancelled one's late posts are dropped.
    case kMsgExportProgress:
        if (m_flowFlags[3] && lParam == m_exportRun && m_exportThread.joinable()) {
            TestProgressInfo status = m_progress;
            status.caption = L"原始电压波形导出中... ...";
            status.statusText = L"         正在导出... ...";
            status.percent = static_cast<int>(wParam);
            status.showPercent = 1;
            ShowProgress(status, m_progressWindow);
        }
        return 0;
    case kMsgExportEnded:
        if (m_flowFlags[3] && lParam == m_exportRun && m_exportThread.joinable())
            ExportEnded(static_cast<int>(wParam));
        return 0;

    case kMsgLoadFiles:
        return Import();
    default:
        return 0;
    }
}

void CBaseMainTestView::ReportCommand()
{
    if (!m_reportConfig || !m_preview)
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_reportConfig->move(screen->availableGeometry().center() - m_reportConfig->rect().center());
    // A fresh parse is as new to the report as an adjustment: without this the first report of a test
    // would show the empty template (or the previous test's document).
    if (m_resultsAdjusted || !m_reportCurrent) {
        BuildReport();
        m_resultsAdjusted = false;
    }
    if (m_reportWindow && m_reportWindow->GetSafeHwnd())
        m_reportWindow->ReshowPreview();
    else
        m_reportWindow = m_preview->GetReportWindow();
    m_headerSnapshot = m_reportHeader;
    m_reportConfig->RunModal();
}

int CBaseMainTestView::PreviewReport()
{
    m_reportConfig->GetCoverInfo(&m_reportHeader);
    if (!SameCover(m_reportHeader, m_headerSnapshot)) {
        m_preview->Document().CloseWindow();
        m_reportWindow = &m_preview->Document();
        RebuildReport();
        m_reportWindow->ShowPreview(m_preview.get());
        m_reportWindow->ReshowPreview();
    }
    m_preview->resize(1024, 768);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_preview->move(screen->availableGeometry().center() - m_preview->rect().center());
    m_preview->show();
    return 1;
}

int CBaseMainTestView::ExportReport()
{
    m_reportConfig->GetCoverInfo(&m_reportHeader);
    if (!SameCover(m_reportHeader, m_headerSnapshot)) {
        m_preview->Document().CloseWindow();
        m_reportWindow = &m_preview->Document();
        RebuildReport();
        m_reportWindow->ShowPreview(m_preview.get());
    }
    m_reportWindow->Export();
    return 1;
}

void CBaseMainTestView::ReportPictures()
{
    BaseWaveView* wave = m_wavePane ? m_wavePane->Wave() : nullptr;
    if (!wave || !m_reportWindow)
        return;
    const RideThroughResult& r = m_result;
    const std::wstring qr = Utility::stringToWstring(m_reportWindow->GetReactiveResponsePicturePath());
    const std::wstring rt2 = Utility::stringToWstring(m_reportWindow->GetPowerRecoveryPicturePath());
    const std::wstring rt = Utility::stringToWstring(m_reportWindow->GetRideThroughPicturePath());
    // A picture this build cannot draw must not leave the previous build's in its place.
    std::error_code ec;
    for (const std::wstring& path : {qr, rt2, rt})
        std::filesystem::remove(std::filesystem::path(path), ec);
    wave->SaveChartPicture(qr, r.QRespondStart, r.QRespondEnd, r.StartLowTime, r.EndLowTime);
    wave->SaveChartPicture(rt2, r.PRestoreStart, r.PRestoreEnd, r.PRestoreStart, r.PRestoreEnd);
    wave->SaveChartPicture(rt, r.StartLowTime, r.EndLowTime, r.StartLowTime, r.EndLowTime);
}

void CBaseMainTestView::ReferenceValues(RideThroughResult& r)
{
    constexpr double kMissing = -99999999.0;
    if (r.BeforeDropEnd == 0 && r.AfterDropStart == 0 && r.StartLowTime == 0 && r.EndLowTime == 0) {
        r.BeforeDropUdc = r.AfterDropUdc = r.BetweenUdc = kMissing;
        return;
    }
    r.BeforeDropUdc = r.AfterDropUdc = r.BetweenUdc = kMissing;
    const WaveShowItem* dc = nullptr;
    for (const WaveShowItem& c : m_wavePane->Curves())
        if (c.kind == 7)
            dc = &c;
    if (!dc)
        return;
    std::scoped_lock lock(m_wavePane->Lock());
    auto at = [&](double t, double& out) {
        double v = 0;
        if (dc->sampleInterval > 0 && t >= 0 &&
            m_wavePane->Access().GetSample(*dc, static_cast<uint32_t>(t / dc->sampleInterval), &v))
            out = v;
    };
    at(r.BeforeDropEnd, r.BeforeDropUdc);
    if (LvrtFigureExists(r, LvrtNeeds::AfterWindow))
        at(r.AfterDropStart, r.AfterDropUdc);
    const WaveStatistics between = m_wavePane->Access().GetMeasure(dc->id, r.StartLowTime, r.EndLowTime);
    if (between.valid)
        r.BetweenUdc = between.mean;
}

void CBaseMainTestView::BuildReport()
{
    if (!m_dataSet || !m_preview)
        return;
    m_preview->Document().CloseWindow();
    m_reportWindow = &m_preview->Document();
    BaseWaveView* wave = m_wavePane ? m_wavePane->Wave() : nullptr;
    {
        // The report prints the evaluation of the marks, as the user adjusted them or as the parse found
        // them: the automatic search reckons the recovery speed and the disturbance's duration otherwise.
        RideThroughResult r = wave ? wave->Result() : m_result;
        m_dataSet->Evaluate(r);
        m_result = r;
    }
    ReportPictures();
    RideThroughResult r = m_result;
    ReferenceValues(r);
    r.IQRespond = m_settings.reactiveCurrent;
    m_reportCurrent = m_reportWindow->Generate(GetHwnd(), m_reportHeader, r);
    m_reportWindow->ShowPreview(m_preview.get());
}

void CBaseMainTestView::RebuildReport()
{
    if (!m_dataSet || !m_reportWindow)
        return;
    ReportPictures();
    RideThroughResult r = m_result;
    ReferenceValues(r);
    r.IQRespond = m_settings.reactiveCurrent;
    m_reportCurrent = m_reportWindow->Generate(GetHwnd(), m_reportHeader, r);
    // Previewing again without a change shows this document.
    m_headerSnapshot = m_reportHeader;
}

// The worker reads the concrete view's curves: it ends before that part goes.
NoLoadTestView::~NoLoadTestView()
{
    EndParse();
    KillTestThread();
}

LoadTestView::~LoadTestView()
{
    EndParse();
    KillTestThread();
}

} // namespace lvrt
