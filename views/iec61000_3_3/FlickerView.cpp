#include "views/iec61000_3_3/FlickerView.h"
#include "views/iec61000_3_3/ReportDialogs.h"

#include "app/device/IDevController.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "app/shell/sdk/CommandUpdate.h"
#include "base/ProgramFolder.h"
#include "base/records/QwDataEx.h"
#include "compat/winmsg/WinMsg.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/iec61000_3_3/DataListPane.h"
#include "views/iec61000_3_3/FlickerPanes.h"
#include "views/iec61000_3_3/FlickerTest.h"

#include <QAction>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

namespace glimmer33 {

// The device reservation map and the views' keys: one per process, kept by the plug-in.
std::map<IDevice*, int64_t>& FlickerDeviceOwners();
int64_t NextCreationKey();

namespace {

namespace wm = compat::winmsg;

void Tell(const std::wstring& text, const std::wstring& caption, wm::UINT type = wm::MB_OK)
{
    wm::MessageBox(nullptr, text, caption, type);
}

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

// One update's flicker records as the store keeps them: per unit the 88-byte values, and the IFS samples
// and CPF points of the update.
FlickerFrame FrameOf(const QW_DATA_EX& ex, int units)
{
    FlickerFrame frame;
    frame.units.resize(static_cast<size_t>(units));
    frame.ifs.resize(static_cast<size_t>(units));
    frame.cpf.resize(static_cast<size_t>(units));
    bool anyPst = false;
    for (int e = 0; e < units; ++e) {
        const auto rec = ex.get(qwdataex::flicker, static_cast<uint32_t>(e));
        if (!rec)
            continue;
        FlickerUnitValues& v = frame.units[e];
        const uint32_t status = rec->status;
        for (int b = 0; b < 4; ++b)
            v.head[b] = static_cast<uint8_t>(status >> (8 * b));
        v.u = rec->u_n;
        v.f = rec->freq;
        v.dc = rec->dc;
        v.dmax = rec->d_max;
        v.dt = rec->dt;
        v.pst = rec->pst;
        v.plt = rec->plt;
        v.pstNew = rec->pst_is_valid ? 1 : 0;
        v.pltNew = rec->plt_is_valid ? 1 : 0;
        v.ifsCount = static_cast<int32_t>(rec->num_of_ifs);
        v.cpfCount = static_cast<int32_t>(rec->num_of_cpf);
        anyPst = anyPst || v.pstNew;
    }
    // The samples are kept only with a new Pst: copy them only then.
    if (anyPst) {
        for (int e = 0; e < units; ++e) {
            const auto ifs = ex.get(qwdataex::flicker_ifs, static_cast<uint32_t>(e));
            for (size_t k = 0; k < ifs.size(); ++k)
                frame.ifs[e].push_back(ifs.at(k).value_or(0.0f));
            const auto cpf = ex.get(qwdataex::flicker_cpf, static_cast<uint32_t>(e));
            for (size_t k = 0; k < cpf.size(); ++k) {
                const auto p = cpf.at(k).value_or(records::FloatPair{});
                frame.cpf[e].push_back({p.first, p.second});
            }
        }
    }
    return frame;
}

} // namespace

// The view's window: the guide picture while the view has nothing else to show; its children follow its
// size.
class COrvixFlickerView::Window : public QWidget {
public:
    Window(COrvixFlickerView& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        // The flicker test's own picture; Guide1.png is the harmonic tests' bar chart of orders.
        m_guide.load(QString::fromStdString(
            Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/FlickerGuide.png")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_view.m_showGuide || m_guide.isNull())
            return;
        QPainter painter(this);
        const int W = width(), H = height(), w = m_guide.width(), h = m_guide.height();
        if (W < w) {
            const int shown = W * h / w;
            painter.drawPixmap(QRect(0, (H - shown) / 2, W, shown), m_guide);
        } else {
            painter.drawPixmap((W - w) / 2, (H - h) / 2, m_guide);
        }
    }
    void resizeEvent(QResizeEvent*) override { m_view.Layout(); }

private:
    COrvixFlickerView& m_view;
    QPixmap m_guide;
};

COrvixFlickerView::COrvixFlickerView(ViewMode mode) : m_mode(mode), m_creationKey(NextCreationKey()) {}

COrvixFlickerView::~COrvixFlickerView()
{
    // The run first: it takes its capture off the device and waits for its worker.
    m_run.reset();
    m_manager.reset();
    // The host may have destroyed the frame, and this window with it, before releasing the view.
    if (m_windowAlive)
        delete m_window;
}

bool COrvixFlickerView::QueryInterface(int id, void** out)
{
    // Not a display: the test run's capture takes the analyser's updates while a test runs.
    void* part = nullptr;
    if (id == IID_VIEW || id == IID_ANALYSIS)
        part = static_cast<IAnalysis*>(this);
    else if (id == IID_TOOLBAR)
        part = static_cast<IToolbar*>(this);
    else if (out)
        *out = nullptr;
    if (part && out)
        *out = part;
    return part != nullptr;
}

void COrvixFlickerView::Release()
{
    m_running = false;
    if (m_test)
        m_test->StopFlickerTest();
    delete this;
}

QWidget* COrvixFlickerView::GetHwnd()
{
    return m_window;
}

QWidget* COrvixFlickerView::Create(QWidget* parent)
{
    m_window = new Window(*this, parent);
    m_windowAlive = m_window;
    m_window->setObjectName(QStringLiteral("59648"));
    m_manager = std::make_unique<CResultViewManager>(m_window);
    m_setDlg = new CSetDlg(m_window);
    m_setDlg->hide();
    m_dataList = new CDataList(m_window);
    m_dataList->hide();
    m_dataList->SetOpenCallback([this](const std::string& path) { return LoadResultFile(path); });
    m_dataList->Attach(DataListIndex(), DataFolder());
    m_setDlg->SetStartCallback([this] { emit m_messages.startTest(); });
    m_test = new COrvixFlickerTest(m_window);
    m_standard.SetControl(m_test);
    m_run = std::make_unique<testkit::TestRun>(m_standard);
    // A start the analyser refused leaves it connected and in the flicker mode, ready for the next start.
    m_run->SetPolicy({.refusedStartKeepsView = true});
    // The stop leaves the flicker mode between the measurement's reset and the device's release: through
    // the run's end while one runs, else (after a refused start) itself.
    m_test->SetStoppedCallback([this] {
        if (m_run->Active())
            m_run->Cancel();
        else if (m_device)
            m_device->StopView(kRequester, FLICKER_VIEW_MODE);
        m_running = false;
    });
    QObject::connect(
        &m_messages, &FlickerMessages::startTest, m_window, [this] { StartTest(); }, Qt::QueuedConnection);
    // With the window as the context: a host that destroyed the window first hears nothing more.
    QObject::connect(&m_run->capture(), &testkit::Capture::framesArrived, m_window, [this] { TakeFrames(); });
    QObject::connect(m_run.get(), &testkit::TestRun::stateChanged, m_window,
                     [this](testkit::TestState state) { OnRunState(state); });
    if (parent)
        m_window->resize(parent->size());
    if (m_mode == ViewMode::newTest)
        EnterNewTestMode();
    else
        EnterHistoryMode();
    m_window->show();
    return m_window;
}

void COrvixFlickerView::Layout()
{
    if (!m_window)
        return;
    const QRect all(QPoint(0, 0), m_window->size());
    if (m_setDlg)
        m_setDlg->setGeometry(all);
    if (m_dataList)
        m_dataList->setGeometry(all);
    if (m_manager)
        m_manager->Layout();
}

void COrvixFlickerView::EnterNewTestMode()
{
    m_marker = MARK_NEW_TEST;
    HideAllPanes();
    m_manager->NotifyViews(300, 104, nullptr);
    m_manager->showProgress = true;
    m_manager->testFinished = false;
}

void COrvixFlickerView::EnterHistoryMode()
{
    m_marker = MARK_HISTORY;
    m_store.Clear();
    m_manager->SetEvaluation(&m_eval);
    m_manager->NotifyViews(300, 104, reinterpret_cast<const void*>(1));
    m_manager->NotifyViews(300, 1004, nullptr);
    m_manager->showProgress = false;
    m_manager->testFinished = true;
    ShowTestList();
}

void COrvixFlickerView::ShowTestList()
{
    HideAllPanes();
    m_pane = PANE_TEST_LIST;
    m_showGuide = false;
    if (m_dataList) {
        m_dataList->setGeometry(QRect(QPoint(0, 0), m_window->size()));
        m_dataList->Refresh();
        m_dataList->show();
        m_dataList->raise();
    }
}

void COrvixFlickerView::Activate(int on)
{
    if (m_marker == MARK_NEW_TEST || m_marker == 1200) {
        if (on)
            m_showGuide = m_device && !m_running;
    } else {
        m_showGuide = false;
    }
    if (m_window)
        m_window->update();
}

void COrvixFlickerView::HideAllPanes()
{
    if (m_setDlg)
        m_setDlg->hide();
    if (m_dataList)
        m_dataList->hide();
    if (m_manager)
        m_manager->HideAll();
    m_pane = PANE_NONE;
}

void COrvixFlickerView::ShowPane(PaneState pane)
{
    HideAllPanes();
    m_pane = pane;
    m_showGuide = false;
    if (pane == PANE_SETTINGS && m_setDlg) {
        m_setDlg->setGeometry(QRect(QPoint(0, 0), m_window->size()));
        m_setDlg->show();
        m_setDlg->raise();
        m_setDlg->SetDefaultTestName();
    }
    m_window->update();
}

void COrvixFlickerView::SetSource(void* source)
{
    m_device = static_cast<IDevice*>(source);
}

int COrvixFlickerView::CanClose(int, int)
{
    auto& owners = FlickerDeviceOwners();
    const auto it = owners.find(m_device);
    if (it != owners.end() && it->second == m_creationKey)
        it->second = 0;
    if (m_mode == ViewMode::history)
        return 1;
    if (m_device && m_device->IsConnected()) {
        if (m_running) {
            if (wm::MessageBox(nullptr, L"测试正在进行中，是否停止", L"提示", wm::MB_YESNO) == wm::IDYES) {
                m_running = false;
                m_test->StopFlickerTest();
                HideAllPanes();
                m_started = false;
                return 1;
            }
            if (it != owners.end())
                it->second = m_creationKey;
            return 2;
        }
        m_test->StopFlickerTest();
        HideAllPanes();
    }
    return 1;
}

void COrvixFlickerView::PrepareSettings()
{
    m_marker = MARK_NEW_TEST;
    auto& owners = FlickerDeviceOwners();
    const auto it = owners.find(m_device);
    if (it != owners.end() && it->second != 0 && it->second != m_creationKey) {
        const std::wstring name = m_device ? m_device->GetName() : std::wstring();
        Tell(L"设备[" + name + L"]已经有其他闪变视图正在运行了，同设备同时刻只能运行一个闪变测试",
             L"连接提示", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (m_pane != PANE_SETTINGS)
        HideAllPanes();
    if (m_test->QueryUnits(m_device, m_installedUnits, m_unitCount) != 1)
        return;
    m_setDlg->SetUnits(m_installedUnits);
    m_setDlg->SetUnitCount(m_unitCount);
    ShowPane(PANE_SETTINGS);
    owners[m_device] = m_creationKey;
}

bool COrvixFlickerView::SetUpInstrument()
{
    m_standard.Settings().Take(m_setDlg->GetSettings());
    m_test->SetInitDone(false);
    if (!m_device)
        return false;
    // A start from the settings pane while a dmax test waits for its next switching starts it afresh, on
    // the analyser as it stands: still connected, still in the flicker mode.
    m_run->CancelKeepingView();
    // No lead-in: the initialisation's updates are recorded too, and the wait counts them.
    if (!m_run->Start(*m_device, {}))
        return false;
    FlickerSettings started = m_standard.Settings().Copy();
    started.startTime =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    m_standard.Settings().Take(started);
    m_manager->SetSettings(Settings());
    // The new test's frames start empty: the evaluation holds nothing of the previous test.
    m_store.Clear();
    m_eval.Init(m_store.Frames(), Settings());
    m_manager->SetEvaluation(&m_eval);
    return true;
}

void COrvixFlickerView::StartTest()
{
    FlickerSettings s = m_setDlg->GetSettings();
    m_lastCount = s.testMode == TEST_MODE_DMAX ? -1 : 0;
    m_manager->SetSettings(s);
    m_marker = MARK_NEW_TEST;
    m_manualActive = true;
    m_finishing = false;
    if (!SetUpInstrument())
        return;
    m_running = true;
    HideAllPanes();
    m_showGuide = false;
    m_manager->showProgress = true;
    m_manager->testFinished = false;
    const auto units = UnitFlags();
    if (s.testMode == TEST_MODE_FLICKER) {
        m_manager->SetViewVisible(301, true);
        m_manager->NotifyViews(300, 1004, nullptr);
        m_manager->NotifyViews(301, 100, &units);
    } else {
        m_manager->SetViewVisible(302, true);
        m_manager->NotifyViews(300, 1004, nullptr);
        m_manager->NotifyViews(302, 1002, &Settings());
        m_manager->NotifyViews(302, 106, m_device);
        m_manager->NotifyViews(302, 102, &units);
    }
    m_pane = PANE_RESULTS;
    m_manager->NotifyViews(300, 1004, nullptr);
    m_manager->NotifyViews(300, 104, nullptr);
    m_elapsedMs = 0;
    // Cleared before the wait for the analyser, not after it: the test may run to its end (and make both
    // ready) before that wait's loop returns, while something else holds a loop of its own above it.
    m_reportReady = false;
    m_saveReady = false;
    const int result = m_test->exec();
    if (result == QDialog::Accepted) {
        m_started = true;
    } else {
        m_running = false;
        m_started = false;
        m_elapsedMs = -1;
        m_test->StopFlickerTest();
        m_manualActive = false;
    }
    m_window->update();
}

void COrvixFlickerView::TakeFrames()
{
    // Taken over from the capture: the store keeps the test's reading of each update, so the run does not
    // hold hours of whole updates besides.
    const testkit::FrameList recorded = m_run->capture().Take();
    if (!m_test->InitDone()) {
        // One step of the wait per update; the updates that came before the analyser was ready are not the
        // test's, also those after the step that found it ready.
        for (size_t i = 0; i < recorded.size() && m_running && m_elapsedMs != -1; ++i) {
            m_elapsedMs += 1000;
            if (!m_test->OnInitUpdate(static_cast<unsigned>(m_elapsedMs) / 1000u))
                break;
        }
        return;
    }
    if (recorded.empty() || !m_running || m_elapsedMs == -1)
        return;
    // The analyser's state, once for the updates announced together: it is the state after the newest, so
    // a dmax switching it finds done ends with the newest; the updates before it were made while the
    // switching ran.
    const FlickerSettings& s = Settings();
    const int state = m_test->GetTestState();
    std::optional<int> count, periodTime;
    bool finish = false;
    for (size_t i = 0; i < recorded.size() && m_running; ++i) {
        m_elapsedMs += 1000;
        const QW_DATA_EX& extended = recorded[i]->Extended();
        const int units = std::min<int>(m_unitCount, static_cast<int>(extended.elements()));
        if (units > 0 && extended.get(qwdataex::flicker, 0)) {
            if (!count)
                count = m_test->GetMeasuredCount();
            if (!m_manager->EndReached()) {
                if (s.testMode == TEST_MODE_FLICKER || m_lastCount >= 0) {
                    m_store.AddFrame(FrameOf(extended, units), units);
                    if (!periodTime)
                        periodTime = m_test->GetPeriodTime();
                    m_manager->OnPeriodData(m_store.Frames(), *periodTime * 1000);
                }
            } else {
                // The first update after the last period: the test is complete.
                m_running = false;
                finish = true;
            }
            if (*count > m_lastCount)
                m_lastCount = *count;
        }
    }
    if (m_running && state == kStateWaitingNext && s.testMode == TEST_MODE_DMAX) {
        // A switching is done: the updates until the next start are not the test's.
        m_running = false;
        finish = m_lastCount >= s.periodCount;
    }
    if (finish && !m_finishing) {
        m_finishing = true;
        m_run->Stop();
    }
}

void COrvixFlickerView::OnRunState(testkit::TestState state)
{
    switch (state) {
    case testkit::TestState::done:
        FinishTest();
        break;
    case testkit::TestState::failed:
        // The link lost or the reading stopped: the test stands where it was, as the analyser left it.
        m_running = false;
        break;
    default:
        break;
    }
}

void COrvixFlickerView::FinishTest()
{
    m_reportReady = true;
    m_saveReady = true;
    m_elapsedMs = -1;
    m_manualActive = false;
    // The final tables are judged on every frame of the test, by the run's worker.
    if (const auto* result = dynamic_cast<const FlickerResult*>(m_run->Result().get()))
        m_eval = result->evaluation;
    // The test fails when any unit it took failed, not only when its first one did.
    ShowJudgedTest();
    // The run's session has left the flicker mode already.
    if (m_device)
        m_device->Disconnect(kRequester);
}

void COrvixFlickerView::ShowResult(const std::string& verdict)
{
    m_lastVerdict = verdict;
    overtonia::CResultTipDlg tip(QString::fromUtf8(m_lastVerdict.c_str()), nullptr, QStringLiteral("通过"));
    tip.exec();
}

void COrvixFlickerView::StopTest()
{
    const bool measuring = m_running && m_started;
    // The updates announced before the stop are the test's too.
    if (measuring && m_elapsedMs != -1 && m_test->InitDone())
        TakeFrames();
    if (measuring && m_finishing)
        return; // the last period ended with those: the test finishes as it would have without the stop
    m_elapsedMs = -1;
    m_running = false;
    // Ends the run unjudged; the periods completed until now are judged here, on the window thread.
    m_test->StopFlickerTest();
    m_manualActive = false;
    if (!measuring)
        return;
    m_eval.Init(m_store.Frames(), Settings());
    if (m_eval.TestCompletedPeriods(true) == 0)
        return; // nothing measured to the end of a period: nothing to report or save
    FinishStoppedTest();
}

void COrvixFlickerView::FinishStoppedTest()
{
    m_reportReady = true;
    m_saveReady = true;
    m_manager->SetEvaluation(&m_eval);
    // Its verdict says that it ended early, on how many of its periods it is judged.
    ShowJudgedTest();
}

void COrvixFlickerView::ShowJudgedTest()
{
    const FrameList frames = m_store.Frames();
    m_manager->SetFrames(frames);
    m_manager->NotifyViews(300, 104, reinterpret_cast<const void*>(1));
    // The curve views take the kept CPF points and IFS samples of the last Pst update.
    m_manager->NotifyViews(309, 103, &m_store);
    m_manager->NotifyViews(310, 105, &m_store);
    ShowResult(m_eval.TestResultText());
    if (m_ribbonSave)
        m_ribbonSave->setEnabled(true);
    const auto units = UnitFlags();
    m_manager->NotifyViews(300, 100, &units);
}

void COrvixFlickerView::StartNextManualPeriod()
{
    m_running = true;
    void* controller = nullptr;
    if (m_device && m_device->QueryInterface(IID_DEV_CONTROLLER, &controller) && controller) {
        auto* c = static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
        if (c->FlickerStart() != 0)
            Tell(L"启动闪变失败", L"错误");
    }
}

std::string COrvixFlickerView::DataFolder()
{
    return Utility::JoinPath(Utility::GetAppDataFolder(), "IEC61000/TempFile_3_3/DataList/");
}

std::string COrvixFlickerView::DataListIndex()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "IEC61000/IEC61000-3-3/DataList.xml");
}

std::string COrvixFlickerView::ResultFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find("..") != std::string::npos)
        return {};
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.substr(dot + 1) == "f33")
        return name;
    return name + ".f33";
}

std::string COrvixFlickerView::SaveTest()
{
    if (m_store.FrameCount() == 0) {
        Tell(L"当前无数据可以保存！", L"保存数据失败");
        return {};
    }
    CFilePathDialog dialog(m_window);
    dialog.SetFileName(m_setDlg->GetTestName());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const std::string typed = dialog.GetFileName().toStdString();
    const std::string name = ResultFileName(typed);
    if (name.empty()) {
        // An empty name would write ".f33", and a name with a separator or ".." would leave the folder.
        Tell(typed.empty() ? L"文件名不能为空！" : L"文件名不能包含路径分隔符或“..”！", L"保存数据失败",
             wm::MB_OK | wm::MB_ICONWARNING);
        return {};
    }
    const std::string folder = DataFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + name;
    if (!m_store.SaveFile(m_eval.TestResultText(), path, Settings())) {
        Tell(L"数据保存失败，文件未能写入：" + Wide(path), L"保存数据失败", wm::MB_OK | wm::MB_ICONWARNING);
        return {};
    }
    Tell(L"数据保存路径为：" + Wide(path), L"数据保存成功");
    return path;
}

bool COrvixFlickerView::LoadResultFile(const std::string& path)
{
    if (!m_store.LoadFile(path)) {
        Tell(L"数据文件不存在或者被破坏", L"提示");
        m_store.Clear();
        if (m_dataList)
            m_dataList->Refresh();
        return false;
    }
    m_standard.Settings().Take(m_store.Settings());
    m_installedUnits = Settings().units;
    const FrameList frames = m_store.Frames();
    m_manager->SetSettings(Settings());
    m_eval.Init(frames, Settings());
    m_manager->SetEvaluation(&m_eval);
    m_manager->CreateAllViews(frames, &m_eval);
    m_manager->SetFrames(frames);
    m_manager->NotifyViews(300, 104, reinterpret_cast<const void*>(1));
    m_manager->NotifyViews(309, 103, &m_store);
    m_manager->NotifyViews(310, 105, &m_store);
    m_manager->OnPeriodData(frames, 0);
    if (m_pane != PANE_RESULTS)
        HideAllPanes();
    const auto units = UnitFlags();
    const int view = Settings().testMode == TEST_MODE_FLICKER ? 301 : 302;
    m_manager->ToggleView(view);
    m_manager->NotifyViews(view, view == 301 ? 100 : 102, &units);
    m_manager->NotifyViews(300, 102, &units);
    m_pane = PANE_RESULTS;
    int u = Settings().FirstUnit();
    if (u < 0)
        Tell(L"无测试单元", L"");
    else
        m_manager->NotifyViews(300, 1003, reinterpret_cast<const void*>(static_cast<intptr_t>(u)));
    if (view == 302)
        m_manager->NotifyViews(302, 104, reinterpret_cast<const void*>(1));
    ShowResult(m_eval.TestResultText());
    m_fileLoaded = true;
    return true;
}

void COrvixFlickerView::ToggleResultView(int command)
{
    if (m_pane != PANE_RESULTS)
        HideAllPanes();
    const auto units = UnitFlags();
    if (command == 301 && Settings().testMode == TEST_MODE_FLICKER) {
        m_manager->SetViewVisible(302, false);
        m_manager->ToggleView(301);
        m_manager->NotifyViews(301, 100, &units);
        m_manager->NotifyViews(301, m_reportReady || m_fileLoaded ? 104 : 1000,
                               reinterpret_cast<const void*>(m_reportReady || m_fileLoaded ? 1 : 0x7F));
    } else if (command == 301) {
        m_manager->SetViewVisible(301, false);
        m_manager->ToggleView(302);
        m_manager->NotifyViews(302, 102, &units);
        m_manager->NotifyViews(302, 106, m_device);
    } else if (command >= 306 && command <= 308) {
        m_manager->ToggleView(command);
        m_manager->NotifyViews(command, 100, &units);
        m_manager->OnPeriodData(m_store.Frames(), 0);
    }
    m_pane = PANE_RESULTS;
    m_showGuide = false;
    m_window->update();
}

void COrvixFlickerView::OnCommand(int id, void*, IToolbarCallback*)
{
    m_marker = id;
    switch (id) {
    case 1200:
        PrepareSettings();
        break;
    case 101:
        if (Settings().testMode == TEST_MODE_DMAX && m_manualActive) {
            StartNextManualPeriod();
        } else {
            m_setDlg->SetDefaultTestName();
            StartTest();
        }
        break;
    case 103:
        StopTest();
        break;
    case 301:
    case 306:
    case 307:
    case 308:
        ToggleResultView(id);
        break;
    case 1203:
    case 1212:
        OpenReportOptions();
        break;
    case 1204:
        SaveTest();
        break;
    case 1210:
        ShowTestList();
        break;
    default:
        break;
    }
}

void COrvixFlickerView::OpenReportOptions()
{
    m_manager->CreateAllViews(m_store.Frames(), &m_eval);
    CSummaryChannelDlg dialog(m_window);
    std::array<int, 7> units{};
    for (size_t u = 0; u < units.size(); ++u)
        units[u] = Settings().units[u] == 1 ? 1 : 0;
    dialog.SetTestData(units, &m_eval, m_manager.get(), m_device);
    dialog.exec();
}

void COrvixFlickerView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (bars) {
        m_ribbonSave = bars->FindControl(1204);
        const struct {
            int marker;
            bool shown[6];
        } groups[] = {{MARK_NEW_TEST, {true, false, true, false, true, true}},
                      {MARK_HISTORY, {false, true, false, true, false, true}},
                      {MARK_IDLE, {false, false, false, false, false, false}}};
        const int ids[6] = {10200, 10201, 10202, 10203, 10300, 10303};
        for (const auto& g : groups)
            if (g.marker == m_marker)
                for (int k = 0; k < 6; ++k)
                    bars->ShowGroup(ids[k], g.shown[k]);
    }
    if (!update)
        return;
    const bool viewsOn = m_mode == ViewMode::history ? m_fileLoaded : m_started;
    switch (update->id) {
    case 101:
        update->Enable(!m_running && m_started);
        break;
    case 103:
        update->Enable(m_running);
        break;
    case 1200:
        update->Enable(!m_running && m_pane != PANE_SETTINGS);
        break;
    case 1203:
        update->Enable(m_reportReady);
        break;
    case 1204:
        update->Enable(m_saveReady);
        break;
    case 1212:
        update->Enable(m_fileLoaded);
        break;
    case 1210:
        update->SetCheck(m_pane == PANE_TEST_LIST ? 1 : 0);
        break;
    case 301:
        update->Enable(viewsOn);
        update->SetCheck(m_manager->IsViewVisible(301) || m_manager->IsViewVisible(302) ? 1 : 0);
        break;
    case 306:
    case 307:
    case 308:
        update->Enable(viewsOn);
        update->SetCheck(m_manager->IsViewVisible(update->id) ? 1 : 0);
        break;
    default:
        break;
    }
}

} // namespace glimmer33
