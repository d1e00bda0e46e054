#include "views/kit/harmonic/HarmonicTestView.h"
#include "views/kit/harmonic/core/TestRecord.h"

#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ReportExport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace overtonia {
namespace {

namespace wm = compat::winmsg;
using namespace std::chrono_literals;

// The analyser's harmonic mode, the one its view runs in for a test.
constexpr int kHarmonicMode = 12;
// The test's time is counted in the analyser's updates, one every 250 ms: a 10000 ms lead-in whose frames
// are not kept, then the test time.
constexpr int kFrameMs = 250;
constexpr int kLeadInMs = 10000;
// Twenty update periods without an update end the lead-in: an analyser that sends none (a link that came
// back without its view mode, say) would hold it open for good.
constexpr auto kLeadInStall = 5000ms;
constexpr const wchar_t* kNoUpdatesText = L"分析仪没有发来测量数据，测试未开始！";
constexpr const wchar_t* kLinkLostText = L"网络已断开!";
constexpr const wchar_t* kLossCaption = L"IEC61000-3-2分析";
constexpr int kToggleViews[8] = {view_id::realTime,  view_id::table,         view_id::average,
                                 view_id::linearMax, view_id::normalisedMax, view_id::singleHarmonic,
                                 view_id::thc,       view_id::pohc};
const wchar_t* const kModels[] = {L"QW760", L"QW760mini", L"QW720", L"QW730", L"QW720mini", L"QW770"};

} // namespace

// The view's window: draws the guide picture while the view has nothing else to show, and lays its
// children out when it is resized.
class CHarmonicTestView::Window : public QWidget {
public:
    Window(CHarmonicTestView& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        m_guide.load(
            QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/Guide1.png")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_view.m_guide || m_guide.isNull())
            return;
        QPainter painter(this);
        painter.drawPixmap((width() - m_guide.width()) / 2, (height() - m_guide.height()) / 2, m_guide);
    }
    void resizeEvent(QResizeEvent*) override { m_view.Layout(); }

private:
    CHarmonicTestView& m_view;
    QPixmap m_guide;
};

// The harmonic test as the bench's standard: it runs under the view's requester in the harmonic mode, its
// settings reach the analyser after the start tip, and its evaluation is the derived view's.
class CHarmonicTestView::Standard final : public testkit::ITestStandard {
public:
    explicit Standard(CHarmonicTestView& view) : m_view(view) {}
    std::wstring Name() const override { return m_view.m_traits.requester; }
    int Mode() const override { return kHarmonicMode; }
    bool Apply(IDevice&, std::wstring& error) override { return m_view.ApplySettings(error); }
    testkit::Evaluation MakeEvaluation(testkit::FrameList) override { return m_view.EvaluateFrames(); }

private:
    CHarmonicTestView& m_view;
};

CHarmonicTestView::CHarmonicTestView(ViewMode mode, const HarmonicViewTraits& traits)
    : m_mode(mode), m_traits(traits), m_standard(std::make_unique<Standard>(*this)),
      m_run(std::make_unique<testkit::TestRun>(*m_standard)), m_news(std::make_unique<QObject>())
{
    m_guide = mode == ViewMode::newTest;
    testkit::TestRun::Policy policy;
    // The host registered the view as the device's display; the view hears its link itself, and the
    // analyser's reading stopping is no end of the test.
    policy.hostDisplay = true;
    policy.disconnectionFails = false;
    policy.readingStoppedFails = false;
    policy.abandonedStartKeepsView = !traits.stopOnCancelledStart;
    m_run->SetPolicy(policy);
    QObject::connect(m_run.get(), &testkit::TestRun::stateChanged, m_news.get(),
                     [this](testkit::TestState state) { OnRunState(state); });
    QObject::connect(m_run.get(), &testkit::TestRun::leadInFrame, m_news.get(),
                     [this](qint64 ms) { OnLeadInFrame(ms); });
    QObject::connect(&m_run->capture(), &testkit::Capture::framesArrived, m_news.get(),
                     [this] { OnFramesArrived(); });
}

CHarmonicTestView::~CHarmonicTestView()
{
    Shutdown();
}

void CHarmonicTestView::Shutdown()
{
    if (m_device && !m_subscription.empty())
        m_device->Unsubscribe(m_subscription);
    m_subscription.clear();
    m_news.reset();
    // The run's end stops the analyser's view; the evaluation reads the derived view's record and
    // evaluators, so it has ended before they go.
    const bool running = Running();
    m_run->Cancel();
    if (running && m_device)
        m_device->Disconnect(m_traits.requester);
    m_run->WaitForEvaluation();
    if (m_device)
        m_device->RemoveDisplay(static_cast<IQwDisplay*>(this));
    m_device = nullptr;
    // The result views and the report read the derived view's evaluation: they go before it does.
    m_export.reset();
    m_manager.reset();
    // The host may have destroyed the frame, and this window with it, before releasing the view.
    if (m_windowAlive)
        delete m_window;
    m_window = nullptr;
}

void CHarmonicTestView::Ask(const wchar_t* text, const wchar_t* caption, unsigned type)
{
    wm::MessageBox(nullptr, text, caption, type);
}

bool CHarmonicTestView::QueryInterface(int id, void** out)
{
    void* part = nullptr;
    if (id == IID_DISPLAY)
        part = static_cast<IQwDisplay*>(this);
    else if (id == IID_VIEW || id == IID_ANALYSIS)
        part = static_cast<IAnalysis*>(this);
    else if (id == IID_TOOLBAR)
        part = static_cast<IToolbar*>(this);
    if (out)
        *out = part;
    return part != nullptr;
}

void CHarmonicTestView::Release()
{
    delete this;
}

QWidget* CHarmonicTestView::GetHwnd()
{
    return m_window;
}

QWidget* CHarmonicTestView::Create(QWidget* parent)
{
    m_window = new Window(*this, parent);
    m_windowAlive = m_window;
    m_window->setObjectName(QString::fromUtf8(m_traits.windowName));
    m_area = new QScrollArea(m_window);
    m_area->setObjectName(QStringLiteral("59648"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidget(new QWidget);
    m_area->setWidgetResizable(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_manager = MakeManager(m_area);
    if (m_mode != ViewMode::newTest) {
        RescanFiles();
        if (m_mode == ViewMode::compare) {
            m_manager->ShowView(view_id::repeat);
            m_manager->NotifyViews(notify::fileList, FileListData());
        }
        if (m_mode == ViewMode::history)
            MakeBrowser()->show();
    }
    if (parent)
        m_window->resize(parent->size());
    Layout();
    // A child made after its parent is shown stays hidden until told.
    m_window->show();
    return m_window;
}

void CHarmonicTestView::Layout()
{
    if (!m_window)
        return;
    const QRect all(QPoint(0, 0), m_window->size());
    m_area->setGeometry(all);
    if (QWidget* settings = SettingsWidget())
        settings->setGeometry(all);
    if (QWidget* browser = BrowserWidget())
        browser->setGeometry(all);
    if (m_manager)
        m_manager->LayoutViews();
}

void CHarmonicTestView::Activate(int on)
{
    if (!on || m_mode == ViewMode::newTest)
        return;
    RescanFiles();
    if (m_mode == ViewMode::history && BrowserWidget())
        FillBrowser();
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(notify::fileList, FileListData());
}

int CHarmonicTestView::CanClose(int force, int)
{
    if (force)
        return 0;
    if (Running()) {
        const std::wstring text = std::wstring(m_traits.requester) + L"正在运行，确定关闭?";
        if (wm::MessageBox(nullptr, text.c_str(), L"提示", wm::MB_OKCANCEL) == wm::IDCANCEL)
            return 2;
    }
    // A run's end stops the analyser's view; without one the view leaves the harmonic mode here.
    const bool active = m_run->Active();
    m_run->Cancel();
    if (m_device) {
        if (!active)
            m_device->StopView(m_traits.requester, kHarmonicMode);
        m_device->Disconnect(m_traits.requester);
    }
    return 0;
}

void CHarmonicTestView::SetSource(void* source)
{
    m_device = static_cast<IDevice*>(source);
    if (!m_device)
        return;
    const std::wstring model = m_device->GetModel();
    m_supported = std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
    if (!m_supported)
        return;
    SetModelName(QString::fromStdWString(model.substr(0, 15)).toStdString());
    Utility::SmartPtr<Utility::MemBuffer> info(new Utility::MemBuffer);
    Utility::MemBuffer* buffer = info.get();
    if (m_device->GetInfoData(0, &buffer, 0) == 0 && buffer && buffer->GetSize() >= 4) {
        std::int32_t count = 0;
        std::memcpy(&count, buffer->GetBuffer(), 4);
        m_unitCount = std::clamp(count, 0, kMaxUnits);
    }
    // The device's thread: only post, and only a weak reference to the view's receiver, which the window
    // thread checks: a call that arrives after the view's shutdown finds it gone.
    std::weak_ptr<QObject> news = m_news;
    m_subscription = m_device->Subscribe(DevEvent::Disconnected, [this, news](void*) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, news] {
                if (news.lock())
                    NetworkLoss();
            },
            Qt::QueuedConnection);
    });
}

int CHarmonicTestView::Attach(const void* hostTable, QwInfo*)
{
    OnAttach(hostTable);
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(notify::fileList, FileListData());
    return 1;
}

void CHarmonicTestView::OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame)
{
    m_run->capture().OnFrame(frame);
}

void CHarmonicTestView::OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX* extended, int, int, int)
{
    // An update handed over as records (the frame-less way in): the test keeps only its extended part.
    if (!extended)
        return;
    static const auto header = std::make_shared<const QW_DATA_HDR>();
    static const auto samples = std::make_shared<const QW_DATA>();
    m_run->capture().OnFrame(
        QwLiveFrame::Make(header, samples, std::make_shared<const QW_DATA_EX>(*extended)));
}

bool CHarmonicTestView::Running() const
{
    const testkit::TestState state = m_run->State();
    return state == testkit::TestState::leadIn || state == testkit::TestState::running;
}

int CHarmonicTestView::ElapsedMs() const
{
    return static_cast<int>(m_run->capture().CountedMs());
}

void CHarmonicTestView::TakeFrames()
{
    for (const auto& frame : m_run->capture().Take())
        RecordFrame(frame->Extended());
}

void CHarmonicTestView::OnLeadInFrame(qint64 ms)
{
    m_frames = RecordFrames();
    m_manager->NotifyViews(notify::frames, &m_frames);
    // Each lead-in update advances the dialog with its own time, so that it sees the last one.
    if (m_leadIn)
        m_leadIn->Advance(static_cast<int>(ms));
}

void CHarmonicTestView::OnFramesArrived()
{
    TakeFrames();
    m_frames = RecordFrames();
    m_manager->NotifyViews(notify::frames, &m_frames);
    m_manager->NotifyViews(notify::frameCount, reinterpret_cast<const void*>(m_frames.size()));
    m_manager->NotifyViews(notify::elapsed,
                           reinterpret_cast<const void*>(static_cast<intptr_t>(m_run->ElapsedMs())));
}

void CHarmonicTestView::OnRunState(testkit::TestState state)
{
    switch (state) {
    case testkit::TestState::evaluating:
        // The end of the test time stops the run by itself: the wait dialog opens once the run's own call
        // has returned. A stop of the view's own shows it at once, and this finds it shown.
        QMetaObject::invokeMethod(
            m_news.get(), [this] { ShowEvaluation(); }, Qt::QueuedConnection);
        break;
    case testkit::TestState::done:
        if (m_wait)
            QMetaObject::invokeMethod(
                m_news.get(), [this] { ShowEvaluationSteps(); }, Qt::QueuedConnection);
        break;
    case testkit::TestState::failed:
    case testkit::TestState::cancelled:
        if (m_wait)
            m_wait->reject();
        if (m_leadIn && m_run->FailureText() == kNoUpdatesText)
            m_leadIn->reject();
        break;
    default:
        break;
    }
}

void CHarmonicTestView::NetworkLoss()
{
    const testkit::TestState state = m_run->State();
    if (state == testkit::TestState::leadIn) {
        m_lostInLeadIn = m_leadIn != nullptr;
        if (m_leadIn)
            m_leadIn->Advance(kLeadInMs); // the lead-in's end tells the user
        m_run->Fail(kLinkLostText);
        if (!m_lostInLeadIn)
            Ask(kLinkLostText, kLossCaption, wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (state != testkit::TestState::running)
        return;
    // Nothing is recorded while the user answers; what was recorded stays for the analysis. The analyser's
    // view stays registered on the device, whose link may come back.
    m_run->Pause();
    m_run->KeepView();
    // The test time is what was recorded after the lead-in, as for a stop: the reports and the file list
    // show it as the test's duration.
    if (wm::MessageBox(nullptr, L"网络已断开,是否分析当前数据？", kLossCaption,
                       wm::MB_YESNO | wm::MB_ICONQUESTION) == wm::IDYES) {
        m_analysed = true;
        m_run->Stop();
        ShowEvaluation();
    } else {
        m_run->Cancel();
    }
}

testkit::Evaluation CHarmonicTestView::EvaluateFrames()
{
    // The frames not yet taken: the capture has stopped, so these are the last.
    TakeFrames();
    m_frames = RecordFrames();
    m_noFrames = m_frames.empty();
    if (m_noFrames)
        return {};
    ++m_analyses;
    return MakeUnitsEvaluation(m_fileTestTimeMs >= 0 ? m_fileTestTimeMs
                                                     : static_cast<int>(m_run->ElapsedMs()));
}

void CHarmonicTestView::ShowEvaluation()
{
    if (m_noFrames) {
        m_noFrames = false;
        m_analysed = false;
        Ask(L"无法获取分析数据!", L"分析失败", wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    const testkit::TestState state = m_run->State();
    if ((state != testkit::TestState::evaluating && state != testkit::TestState::done) ||
        m_shownAnalysis == m_analyses)
        return;
    m_shownAnalysis = m_analyses;
    // Analysed once the wait dialog holds the window: a test that ran its whole time offers its views, its
    // report and its save as one the user stopped does, and nothing is offered while the worker evaluates.
    m_analysed = true;
    CWaitDlg wait(m_window);
    wait.SetStepCount(3);
    m_wait = &wait;
    // An evaluation that ended before the dialog opened shows its steps once the dialog's loop runs.
    if (state == testkit::TestState::done)
        QMetaObject::invokeMethod(
            m_news.get(), [this] { ShowEvaluationSteps(); }, Qt::QueuedConnection);
    wait.exec();
    m_wait = nullptr;
    if (m_run->State() != testkit::TestState::done) {
        if (m_run->State() == testkit::TestState::failed)
            Ask(m_run->FailureText().c_str(), L"分析失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    // Any unit that failed fails the test: the first unit's verdict alone let a failing second unit pass.
    m_lastVerdict = m_run->Result()->Passed() ? kSuccessText : kFailureText;
    CResultTipDlg tip(QString::fromStdString(m_lastVerdict), m_window);
    tip.exec();
}

void CHarmonicTestView::ShowEvaluationSteps()
{
    if (!m_wait)
        return;
    m_wait->Step();
    m_wait->Step();
    m_wait->SetText(QStringLiteral("正在创建分析视图:"));
    m_toggles.fill(false);
    m_toggles[0] = true;
    m_manager->ShowView(view_id::realTime);
    CreateEvaluationViews();
    m_manager->NotifyViews(notify::unitFlags, &UnitFlags());
    m_wait->SetText(QStringLiteral("正在初始化数据回读:"));
    m_manager->NotifyViews(notify::settings, SettingsData());
    m_manager->NotifyViews(notify::readBack, &m_frames);
    m_manager->SetFrames(&m_frames);
    m_wait->Finish();
}

void CHarmonicTestView::LoadTestFile(const std::string& path)
{
    // A file that cannot be read leaves the test shown and its record as they were.
    if (m_run->Active())
        return;
    int testTimeMs = 0;
    if (ReadRecord(path, &testTimeMs)) {
        m_analysed = true;
        HideChildren();
        m_fileTestTimeMs = testTimeMs;
        m_run->StartEvaluation();
        m_fileTestTimeMs = -1;
        ShowEvaluation();
        return;
    }
    m_analysed = false;
    Ask(L"加载失败", L"加载数据文件失败", wm::MB_OK | wm::MB_ICONINFORMATION);
    if (QWidget* browser = BrowserWidget())
        browser->show();
}

void CHarmonicTestView::HideChildren()
{
    if (QWidget* settings = SettingsWidget())
        settings->hide();
    if (QWidget* browser = BrowserWidget())
        browser->hide();
    m_guide = false;
    if (m_window)
        m_window->update();
}

void CHarmonicTestView::SetUp()
{
    if (!m_device || !m_supported || !m_device->Connect(m_traits.requester))
        return;
    if (!SettingsWidget())
        MakeSettingsDialog();
    m_manager->HideAllViews();
    m_toggles.fill(false);
    m_setUp = true;
    m_guide = false;
    if (QWidget* browser = BrowserWidget())
        browser->hide();
    Layout();
    SettingsWidget()->show();
    SettingsWidget()->raise();
    m_window->update();
}

bool CHarmonicTestView::ApplySettings(std::wstring& error)
{
    CStartTestTip tip(m_window);
    // Abandoned: no text, and the run's policy says whether the analyser leaves the harmonic mode.
    if (tip.exec() != QDialog::Accepted)
        return false;
    if (SettingsWidget()) {
        const std::string refused = ApplyToAnalyser();
        if (!refused.empty()) {
            // A test on inputs the analyser did not take would be judged on the wrong ranges.
            error = L"分析仪未接受设置:" + QString::fromStdString(refused).toStdWString() + L"，测试未开始！";
            return false;
        }
    }
    return true;
}

void CHarmonicTestView::BeginTest()
{
    m_analysed = false;
    ClearRecord();
    SetStartTime(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    m_manager->HideAllViews();
    m_toggles.fill(false);
    m_toggles[0] = true;
    HideChildren();
    m_manager->ShowView(view_id::realTime);
    m_manager->NotifyViews(notify::settings, SettingsData());
    m_manager->NotifyViews(notify::unitFlags, &UnitFlags());
}

void CHarmonicTestView::StartTest()
{
    if (EnabledUnitCount() == 0) {
        Ask(L"请设置输入单元！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (TestTimeS() == 0) {
        Ask(L"测量时间不能为0！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (!m_device)
        return;
    testkit::TestRun::Timing timing;
    timing.leadIn = std::chrono::milliseconds(kLeadInMs);
    timing.duration = std::chrono::seconds(TestTimeS());
    timing.frameMs = std::chrono::milliseconds(kFrameMs);
    timing.leadInDataTimeout = kLeadInStall;
    timing.leadInFailureText = kNoUpdatesText;
    if (!m_run->Start(*m_device, timing)) {
        if (m_run->State() == testkit::TestState::failed && !m_run->FailureText().empty())
            Ask(m_run->FailureText().c_str(), L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    // Only the run's capture records, and only frames after the lead-in: the record starts empty here.
    BeginTest();
    RunLeadIn();
}

void CHarmonicTestView::RunLeadIn()
{
    COrvixTestIECHarmonic leadIn(kFrameMs, m_window);
    m_leadIn = &leadIn;
    m_lostInLeadIn = false;
    // The dialog's loop may return later than the lead-in's end (a nested loop inside it has to end
    // first): the run has gone on meanwhile, and what follows reads its state.
    const int result = leadIn.exec();
    m_leadIn = nullptr;
    if (m_run->State() == testkit::TestState::failed && m_run->FailureText() == kNoUpdatesText) {
        ClearRecord();
        m_analysed = false;
        Ask(kNoUpdatesText, L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
    } else if (m_lostInLeadIn) {
        m_analysed = false;
        Ask(kLinkLostText, kLossCaption, wm::MB_OK | wm::MB_ICONWARNING);
    } else if (result != QDialog::Accepted) {
        // Cancelled: the test does not start; the device stays connected.
        m_run->Cancel();
        ClearRecord();
        m_analysed = false;
    }
}

void CHarmonicTestView::StopTest()
{
    if (!m_run->Active())
        return;
    m_analysed = true;
    m_run->Stop();
    ShowEvaluation();
}

void CHarmonicTestView::Save()
{
    if (RecordFrameCount() == 0) {
        Ask(L"当前无数据可以保存！", L"保存数据失败", wm::MB_OK | m_traits.emptySaveIcon);
        return;
    }
    const std::string folder = TestFolderPath();
    QDir().mkpath(QString::fromStdString(folder));
    CSaveDlg dialog(m_window);
    dialog.SetDefaultName(StartTime());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.FileName().toStdString();
    if (!IsPlainTestName(name)) {
        // A name with a folder in it would put the test outside the test folder, where the list never
        // finds it again.
        Ask(L"文件名不能包含路径分隔符或“..”！", L"保存文件", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    // A name typed with the extension is not given it twice.
    const std::string suffix = m_traits.fileSuffix;
    const bool hasSuffix =
        name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string path = folder + name + (hasSuffix ? "" : suffix);
    const int code = WriteRecord(path);
    if (code == kWriteNotEvaluated) {
        Ask(L"测试尚未分析，不能保存！", L"保存文件", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (code != 0) {
        const std::wstring text = L"保存文件失败！错误码:" + std::to_wstring(code);
        Ask(text.c_str(), L"保存文件", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    const std::wstring text = L"保存文件成功！保存路径为:\n" + QString::fromStdString(path).toStdWString();
    Ask(text.c_str(), L"保存文件", wm::MB_OK | wm::MB_ICONINFORMATION);
}

void CHarmonicTestView::ToggleView(int command)
{
    const int k = command - 301;
    m_manager->ToggleView(kToggleViews[k]);
    m_toggles[static_cast<size_t>(k)] = !m_toggles[static_cast<size_t>(k)];
    HideChildren();
}

void CHarmonicTestView::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case 101:
        SetUp();
        break;
    case 102:
        StartTest();
        break;
    case 103:
        StopTest();
        break;
    case 201:
        if (QWidget* browser = BrowserWidget()) {
            browser->show();
            browser->raise();
            m_toggles.fill(false);
            m_manager->HideAllViews();
        }
        break;
    case 401:
        Report();
        break;
    case 402:
        Save();
        break;
    case 501:
        ExportComparison();
        break;
    default:
        if (id >= 301 && id <= 308)
            ToggleView(id);
        break;
    }
}

std::string CHarmonicTestView::AnalysisKey()
{
    return std::to_string(m_analyses) + ":" + EncodedSettings();
}

std::unique_ptr<CExportOption> CHarmonicTestView::MakeReportDialog()
{
    auto dialog = std::make_unique<CExportOption>(
        m_window, [this](int unit, const std::string& folder, const std::string& stamp) {
            return MakeUnitReport(unit, folder, stamp);
        });
    dialog->SetSources(UnitFlags(), m_manager.get(), ReportUnitCount(), AnalysisKey());
    return dialog;
}

void CHarmonicTestView::Report()
{
    if (!m_export)
        m_export = MakeReportDialog();
    // The sources of this showing: a new evaluation or new settings make the units' reports again.
    m_export->SetSources(UnitFlags(), m_manager.get(), ReportUnitCount(), AnalysisKey());
    m_export->exec();
}

void CHarmonicTestView::ExportComparison()
{
    std::unique_ptr<CExportOption> dialog = MakeReportDialog();
    // The comparison exports the saved tests' chart, no unit's report.
    dialog->SetSources(UnitFlags(), m_manager.get(), 0, AnalysisKey());
    dialog->SelectView(view_id::repeat, true);
    dialog->ExportDirect();
}

void CHarmonicTestView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    const bool newTest = m_mode == ViewMode::newTest, history = m_mode == ViewMode::history,
               compare = m_mode == ViewMode::compare;
    if (bars) {
        bars->ShowGroup(1, newTest);
        bars->ShowGroup(2, history);
        bars->ShowGroup(3, !compare);
        bars->ShowGroup(4, !compare);
        bars->ShowGroup(5, compare);
        if (QAction* save = bars->FindControl(402))
            save->setVisible(!history);
        if (QAction* start = bars->FindControl(102))
            start->setVisible(!Running());
        if (QAction* stop = bars->FindControl(103))
            stop->setVisible(Running());
    }
    if (!update)
        return;
    const bool ready = m_analysed && !Running();
    switch (update->id) {
    case 102:
        update->Enable(!Running() && m_setUp);
        break;
    case 401:
    case 402:
        update->Enable(ready);
        break;
    case 501: {
        const CBaseChart* repeat = m_manager ? m_manager->GetRepeatView() : nullptr;
        update->Enable(compare && repeat && repeat->CanExport());
        break;
    }
    default:
        if (update->id >= 301 && update->id <= 308) {
            update->Enable(ready);
            update->SetCheck(m_toggles[static_cast<size_t>(update->id - 301)] ? 1 : 0);
        }
        break;
    }
}

} // namespace overtonia
