#include "views/kit/harmonic/HarmonicTestView.h"

#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/Dialogs.h"
#include "views/kit/harmonic/ReportExport.h"

#include <QAction>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace overtonia {
namespace {

namespace wm = compat::winmsg;

constexpr int kLeadInMs = 10000;
// Twenty update periods without an update end the lead-in.
constexpr int kLeadInStallMs = 5000;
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

CHarmonicTestView::CHarmonicTestView(ViewMode mode, const HarmonicViewTraits& traits)
    : m_mode(mode), m_traits(traits)
{
    m_guide = mode == ViewMode::newTest;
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
    if (m_running.exchange(false) && m_device) {
        m_device->StopView(m_traits.requester, 12);
        m_device->Disconnect(m_traits.requester);
    }
    if (m_device)
        m_device->RemoveDisplay(static_cast<IQwDisplay*>(this));
    m_device = nullptr;
    // The result views and the report read the derived view's evaluation: they go before it does.
    m_export.reset();
    m_manager.reset();
    m_messages.reset();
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
    m_messages = std::make_unique<wm::QtWindow>(
        [this](wm::UINT message, wm::WPARAM wParam, wm::LPARAM) -> wm::LRESULT {
            return OnMessage(message, wParam);
        });
    m_hwnd = m_messages->hwnd();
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
    if (m_running) {
        const std::wstring text = std::wstring(m_traits.requester) + L"正在运行，确定关闭?";
        if (wm::MessageBox(nullptr, text.c_str(), L"提示", wm::MB_OKCANCEL) == wm::IDCANCEL)
            return 2;
    }
    EndCapture();
    if (m_device) {
        m_device->StopView(m_traits.requester, 12);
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
    void* hwnd = m_hwnd;
    std::atomic<bool>* running = &m_running;
    m_subscription = m_device->Subscribe(DevEvent::Disconnected, [hwnd, running](void*) {
        if (*running)
            wm::PostMessage(static_cast<wm::HWND>(hwnd), 1032, 0, 0);
    });
}

int CHarmonicTestView::Attach(const void* hostTable, QwInfo*)
{
    OnAttach(hostTable);
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(notify::fileList, FileListData());
    return 1;
}

void CHarmonicTestView::OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX* extended, int, int, int)
{
    const std::scoped_lock lock(m_captureLock);
    if (!m_running)
        return;
    const int elapsed = m_elapsed += m_intervalMs;
    if (elapsed > m_totalMs + kLeadInMs) {
        // The device is stopped on the user-interface thread, never from its own acquisition thread.
        m_elapsed -= m_intervalMs;
        m_running = false;
        wm::PostMessage(static_cast<wm::HWND>(m_hwnd), 1026, 0, 0);
        return;
    }
    // The lead-in's updates are not kept: the frames start with the update after 10000 ms.
    if (elapsed > kLeadInMs && extended)
        RecordFrame(*extended);
    // The update's own elapsed time travels with it: the lead-in dialog must see its last update even when
    // the window handles it after later ones have arrived.
    wm::PostMessage(static_cast<wm::HWND>(m_hwnd), 1025, static_cast<wm::WPARAM>(elapsed), 0);
}

long CHarmonicTestView::OnMessage(unsigned message, std::uintptr_t wParam)
{
    switch (message) {
    case 1025: {
        // An update queued before the test ended: the frames are the evaluation's now, which its job reads.
        if (m_analysed)
            break;
        const int elapsed = static_cast<int>(wParam);
        m_frames = RecordFrames();
        m_manager->NotifyViews(notify::frames, &m_frames);
        if (elapsed > kLeadInMs) {
            m_manager->NotifyViews(notify::frameCount, reinterpret_cast<const void*>(m_frames.size()));
            m_manager->NotifyViews(notify::elapsed,
                                   reinterpret_cast<const void*>(static_cast<intptr_t>(elapsed - kLeadInMs)));
        } else if (m_leadIn) {
            if (m_leadInStall)
                m_leadInStall->start();
            m_leadIn->Advance(elapsed);
        }
        break;
    }
    case 1026:
        m_analysed = true;
        StopDevice();
        Evaluate(m_elapsed - kLeadInMs);
        break;
    case 1027:
        if (m_wait)
            m_wait->Step();
        break;
    case 1029:
        if (m_wait) {
            m_wait->Step();
            m_wait->SetText(QStringLiteral("正在创建分析视图:"));
        }
        m_toggles.fill(false);
        m_toggles[0] = true;
        m_manager->ShowView(view_id::realTime);
        CreateEvaluationViews();
        m_manager->NotifyViews(notify::unitFlags, &UnitFlags());
        break;
    case 1030:
        if (m_wait)
            m_wait->SetText(QStringLiteral("正在初始化数据回读:"));
        m_manager->NotifyViews(notify::settings, SettingsData());
        m_manager->NotifyViews(notify::readBack, &m_frames);
        m_manager->SetFrames(&m_frames);
        break;
    case 1031:
        if (m_wait)
            m_wait->Finish();
        break;
    case 1032:
        NetworkLoss();
        break;
    default:
        break;
    }
    return 0;
}

void CHarmonicTestView::StopDevice()
{
    if (m_device)
        m_device->StopView(m_traits.requester, 12);
}

void CHarmonicTestView::EndCapture()
{
    const std::scoped_lock lock(m_captureLock);
    m_running = false;
}

void CHarmonicTestView::NetworkLoss()
{
    EndCapture();
    if (m_leadIn) {
        m_lostInLeadIn = true;
        m_leadIn->Advance(kLeadInMs);
        return; // the lead-in's end tells the user
    }
    const int elapsed = m_elapsed;
    if (elapsed <= kLeadInMs) {
        Ask(L"网络已断开!", L"IEC61000-3-2分析", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    // The test time is what was recorded after the lead-in, as for a stop: the reports and the file list
    // show it as the test's duration.
    if (wm::MessageBox(nullptr, L"网络已断开,是否分析当前数据？", L"IEC61000-3-2分析",
                       wm::MB_YESNO | wm::MB_ICONQUESTION) == wm::IDYES) {
        m_analysed = true;
        Evaluate(elapsed - kLeadInMs);
    }
}

void CHarmonicTestView::Evaluate(int testTimeMs)
{
    m_frames = RecordFrames();
    if (m_frames.empty()) {
        m_analysed = false;
        Ask(L"无法获取分析数据!", L"分析失败", wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    ++m_analyses;
    PrepareEvaluation(testTimeMs);
    CWaitDlg wait(m_window);
    wait.SetStepCount(3);
    wait.SetJob([this] { EvaluationJob(); });
    m_wait = &wait;
    wait.exec();
    m_wait = nullptr;
    // Any unit that failed fails the test: the first unit's verdict alone let a failing second unit pass.
    m_lastVerdict = AnyUnitFailed() ? kFailureText : kSuccessText;
    CResultTipDlg tip(QString::fromStdString(m_lastVerdict), m_window);
    tip.exec();
}

void CHarmonicTestView::EvaluationJob()
{
    RunEvaluation();
    for (wm::UINT message : {1027u, 1029u, 1030u, 1031u})
        wm::PostMessage(static_cast<wm::HWND>(m_hwnd), message, 0, 0);
}

void CHarmonicTestView::LoadTestFile(const std::string& path)
{
    // A file that cannot be read leaves the test shown and its record as they were.
    int testTimeMs = 0;
    if (ReadRecord(path, &testTimeMs)) {
        m_analysed = true;
        HideChildren();
        Evaluate(testTimeMs);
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

bool CHarmonicTestView::ConfirmStart()
{
    if (!m_device->Connect(m_traits.requester) || !m_device->StartView(m_traits.requester, 12, true))
        return false;
    CStartTestTip tip(m_window);
    if (tip.exec() != QDialog::Accepted) {
        if (m_traits.stopOnCancelledStart)
            StopDevice();
        return false;
    }
    if (SettingsWidget()) {
        const std::string refused = ApplyToAnalyser();
        if (!refused.empty()) {
            StopDevice();
            // A test on inputs the analyser did not take would be judged on the wrong ranges.
            const std::wstring text =
                L"分析仪未接受设置:" + QString::fromStdString(refused).toStdWString() + L"，测试未开始！";
            Ask(text.c_str(), L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

void CHarmonicTestView::BeginTest()
{
    m_analysed = false;
    ClearRecord();
    m_intervalMs = 250;
    m_totalMs = TestTimeS() * 1000;
    SetStartTime(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    m_elapsed = 0;
    m_manager->HideAllViews();
    m_toggles.fill(false);
    m_toggles[0] = true;
    HideChildren();
    m_manager->ShowView(view_id::realTime);
    m_manager->NotifyViews(notify::settings, SettingsData());
    m_manager->NotifyViews(notify::unitFlags, &UnitFlags());
    m_running = true;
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
    if (!m_device || !ConfirmStart())
        return;
    BeginTest();
    COrvixTestIECHarmonic leadIn(m_intervalMs, m_window);
    m_leadIn = &leadIn;
    m_lostInLeadIn = false;
    m_leadInStalled = false;
    // An analyser that sends no updates (a link that came back without its view mode, say) would hold the
    // lead-in open for good: it ends when none has come for a while.
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(kLeadInStallMs);
    QObject::connect(&stall, &QTimer::timeout, &leadIn, [this, &leadIn] {
        m_leadInStalled = true;
        leadIn.reject();
    });
    // The dialog's loop may return later than the lead-in's end (a nested loop inside it has to end
    // first): the watch ends with the lead-in itself.
    QObject::connect(&leadIn, &QDialog::finished, &stall, &QTimer::stop);
    m_leadInStall = &stall;
    stall.start();
    const int result = leadIn.exec();
    m_leadInStall = nullptr;
    m_leadIn = nullptr;
    if (m_leadInStalled) {
        EndCapture();
        m_elapsed = 0;
        ClearRecord();
        StopDevice();
        m_analysed = false;
        Ask(L"分析仪没有发来测量数据，测试未开始！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
    } else if (result != QDialog::Accepted) {
        // Cancelled: the test does not start; the device stays connected in its view mode.
        EndCapture();
        m_elapsed = 0;
        ClearRecord();
        StopDevice();
        m_analysed = false;
    } else if (m_lostInLeadIn) {
        StopDevice();
        m_analysed = false;
        Ask(L"网络已断开!", L"IEC61000-3-2分析", wm::MB_OK | wm::MB_ICONWARNING);
    }
}

void CHarmonicTestView::StopTest()
{
    EndCapture();
    m_analysed = true;
    StopDevice();
    Evaluate(m_elapsed - kLeadInMs);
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
            start->setVisible(!m_running);
        if (QAction* stop = bars->FindControl(103))
            stop->setVisible(m_running);
    }
    if (!update)
        return;
    const bool ready = m_analysed && !m_running;
    switch (update->id) {
    case 102:
        update->Enable(!m_running && m_setUp);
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
