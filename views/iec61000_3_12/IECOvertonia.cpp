#include "views/iec61000_3_12/IECOvertonia.h"

#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/Overtonia/core/HarmonicTestFile.h"
#include "views/Overtonia/framework/Dialogs.h"
#include "views/Overtonia/framework/ReportExport.h"
#include "views/Overtonia/framework/SettingsDialog.h"
#include "views/iec61000_3_12/FileList.h"
#include "views/iec61000_3_12/SettingsPages.h"
#include "views/iec61000_3_12/UnitReport.h"

#include <QAction>
#include <QDir>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace iec312 {
namespace {

namespace wm = compat::winmsg;
namespace vid = overtonia::view_id;
namespace note = overtonia::notify;

constexpr int kLeadInMs = 10000;
constexpr int kToggleViews[8] = {vid::realTime,      vid::table,          vid::average, vid::linearMax,
                                 vid::normalisedMax, vid::singleHarmonic, vid::thc,     vid::pohc};
const wchar_t* const kModels[] = {L"QW760", L"QW760mini", L"QW720", L"QW730", L"QW720mini", L"QW770"};

int Ask(const wchar_t* text, const wchar_t* caption, wm::UINT type)
{
    return wm::MessageBox(nullptr, text, caption, type);
}

// A recorded unit's report from the view's settings and its evaluator, read when the summary job runs (the
// view waits in the modal report dialog meanwhile).
class UnitSummary final : public overtonia::ISummaryDocument {
public:
    UnitSummary(CIECOvertonia& view, int unit, const std::string& folder, const std::string& stamp)
        : m_view(view), m_report(unit, folder, stamp, ReportTemplatePath())
    {
    }
    void Generate(const ReportCoverInfo& cover) override
    {
        const size_t u = static_cast<size_t>(m_report.Unit());
        if (u < m_view.GetEvaluators().size())
            m_report.Generate(m_view.LiveSettings(), cover, m_view.GetEvaluators()[u]);
    }
    bool Ready() const override { return m_report.Ready(); }
    std::string DocumentPath() const override { return m_report.DocumentPath(); }
    std::string CopyPath() const override { return m_report.CopyPath(); }

private:
    CIECOvertonia& m_view;
    CUnitReport m_report;
};

} // namespace

// The view's window: draws the guide picture while the view has nothing else to show, and lays its
// children out when it is resized.
class CIECOvertonia::Window : public QWidget {
public:
    Window(CIECOvertonia& view, QWidget* parent) : QWidget(parent), m_view(view)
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
    CIECOvertonia& m_view;
    QPixmap m_guide;
};

CIECOvertonia::CIECOvertonia(ViewMode mode) : m_mode(mode)
{
    m_guide = mode == ViewMode::newTest;
}

CIECOvertonia::~CIECOvertonia()
{
    if (m_device && !m_subscription.empty())
        m_device->Unsubscribe(m_subscription);
    if (m_running.exchange(false) && m_device) {
        m_device->StopView(kRequester, 12);
        m_device->Disconnect(kRequester);
    }
    if (m_device)
        m_device->RemoveDisplay(static_cast<IQwDisplay*>(this));
    m_export.reset();
    m_manager.reset();
    m_messages.reset();
    // The host may have destroyed the frame, and this window with it, before releasing the view.
    if (m_windowAlive)
        delete m_window;
}

bool CIECOvertonia::QueryInterface(int id, void** out)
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

void CIECOvertonia::Release()
{
    delete this;
}

QWidget* CIECOvertonia::GetHwnd()
{
    return m_window;
}

TestSettings& CIECOvertonia::LiveSettings()
{
    return m_setDlg ? m_setDlg->Settings() : m_fallbackSettings;
}

const std::array<int32_t, 7>& CIECOvertonia::UnitFlags() const
{
    return m_setDlg ? m_setDlg->Settings().instrument.unitFlags : m_fallbackSettings.instrument.unitFlags;
}

void CIECOvertonia::Rescan()
{
    m_index.Rescan(TestFolder());
}

QWidget* CIECOvertonia::Create(QWidget* parent)
{
    m_window = new Window(*this, parent);
    m_windowAlive = m_window;
    m_window->setObjectName(QStringLiteral("CIECOvertonia"));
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
    m_manager = std::make_unique<overtonia::CChartViewManager>(
        m_area, [this](int id, QWidget* parent) { return CreateResultView(id, parent, &m_viewData); });
    if (m_mode != ViewMode::newTest) {
        Rescan();
        m_guide = false;
        if (m_mode == ViewMode::compare) {
            m_manager->ShowView(vid::repeat);
            m_manager->NotifyViews(note::fileList, &m_index);
        }
        if (m_mode == ViewMode::history) {
            m_browser = new CFileList(
                &m_index, [this](const std::string& path) { LoadTestFile(path); }, m_window);
            m_browser->show();
        }
    }
    if (parent)
        m_window->resize(parent->size());
    Layout();
    m_window->show();
    return m_window;
}

void CIECOvertonia::Layout()
{
    if (!m_window)
        return;
    const QRect all(QPoint(0, 0), m_window->size());
    m_area->setGeometry(all);
    if (m_setDlg)
        m_setDlg->setGeometry(all);
    if (m_browser)
        m_browser->setGeometry(all);
    if (m_manager)
        m_manager->LayoutViews();
}

void CIECOvertonia::Activate(int on)
{
    if (!on || m_mode == ViewMode::newTest)
        return;
    Rescan();
    if (m_mode == ViewMode::history && m_browser)
        m_browser->Fill();
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(note::fileList, &m_index);
}

int CIECOvertonia::CanClose(int force, int)
{
    if (force)
        return 0;
    if (m_running) {
        const std::wstring text = std::wstring(kRequester) + L"正在运行，确定关闭?";
        if (Ask(text.c_str(), L"提示", wm::MB_OKCANCEL) == wm::IDCANCEL)
            return 2;
    }
    EndCapture();
    if (m_device) {
        m_device->StopView(kRequester, 12);
        m_device->Disconnect(kRequester);
    }
    return 0;
}

void CIECOvertonia::SetSource(void* source)
{
    m_device = static_cast<IDevice*>(source);
    if (!m_device)
        return;
    const std::wstring model = m_device->GetModel();
    m_supported = std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
    if (!m_supported)
        return;
    LiveSettings().instrument.SetModelName(QString::fromStdWString(model.substr(0, 15)).toStdString());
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

int CIECOvertonia::Attach(const void*, QwInfo*)
{
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(note::fileList, &m_index);
    return 1;
}

void CIECOvertonia::OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX* extended, int, int, int)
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
    // The preparation's updates are not kept: the frames start with the update after 10000 ms.
    if (elapsed > kLeadInMs && extended)
        m_record.AppendLiveFrame(m_unitCount, *extended, UnitFlags());
    // The update's own elapsed time travels with it, so the preparation dialog sees its last update even
    // when the window handles it after later ones.
    wm::PostMessage(static_cast<wm::HWND>(m_hwnd), 1025, static_cast<wm::WPARAM>(elapsed), 0);
}

long CIECOvertonia::OnMessage(unsigned message, std::uintptr_t wParam)
{
    switch (message) {
    case 1025: {
        if (m_analysed)
            break;
        const int elapsed = static_cast<int>(wParam);
        m_frames = m_record.Frames();
        m_manager->NotifyViews(note::frames, &m_frames);
        if (elapsed > kLeadInMs) {
            m_manager->NotifyViews(note::frameCount, reinterpret_cast<const void*>(m_frames.size()));
            m_manager->NotifyViews(note::elapsed,
                                   reinterpret_cast<const void*>(static_cast<intptr_t>(elapsed - kLeadInMs)));
        } else if (m_leadIn) {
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
        m_toggles[0] = true;
        m_manager->ShowView(vid::realTime);
        m_manager->CreateAllViews(&m_frames, nullptr, EvaluationViewIds());
        m_manager->NotifyViews(note::unitFlags, &UnitFlags());
        break;
    case 1030:
        if (m_wait)
            m_wait->SetText(QStringLiteral("正在初始化数据回读:"));
        m_manager->NotifyViews(note::settings, &LiveSettings());
        m_manager->NotifyViews(note::readBack, &m_frames);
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

void CIECOvertonia::StopDevice()
{
    if (m_device)
        m_device->StopView(kRequester, 12);
}

void CIECOvertonia::EndCapture()
{
    const std::scoped_lock lock(m_captureLock);
    m_running = false;
}

void CIECOvertonia::NetworkLoss()
{
    EndCapture();
    if (m_leadIn) {
        m_lostInLeadIn = true;
        m_leadIn->Advance(kLeadInMs);
        return;
    }
    const int elapsed = m_elapsed;
    if (elapsed < kLeadInMs + 1) {
        Ask(L"网络已断开!", L"IEC61000-3-2分析", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (Ask(L"网络已断开,是否分析当前数据？", L"IEC61000-3-2分析", wm::MB_YESNO | wm::MB_ICONQUESTION) ==
        wm::IDYES) {
        m_analysed = true;
        Evaluate(elapsed);
    }
}

void CIECOvertonia::Evaluate(int testTimeMs)
{
    m_frames = m_record.Frames();
    if (m_frames.empty()) {
        m_analysed = false;
        Ask(L"无法获取分析数据!", L"分析失败", wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    ++m_analyses;
    LiveSettings().standard.testTimeMs = testTimeMs;
    overtonia::CWaitDlg wait(m_window);
    wait.SetStepCount(3);
    wait.SetJob([this] { EvaluationJob(); });
    m_wait = &wait;
    wait.exec();
    m_wait = nullptr;
    // Any recorded unit that failed fails the test: the first unit's result alone let a failing second
    // unit pass.
    bool failed = false;
    for (int k = 0; k < LiveSettings().EnabledUnitCount(); ++k)
        failed = failed || m_evaluators[static_cast<size_t>(k)].Failed();
    m_lastVerdict = failed ? kFailureText : kSuccessText;
    overtonia::CResultTipDlg tip(QString::fromStdString(m_lastVerdict), m_window);
    tip.exec();
}

void CIECOvertonia::EvaluationJob()
{
    TestSettings& settings = LiveSettings();
    const int n = settings.EnabledUnitCount();
    for (int k = 0; k < n; ++k) {
        m_evaluators[static_cast<size_t>(k)].Evaluate(m_frames, k, &settings);
        m_evaluators[static_cast<size_t>(k)].CheckSupply(settings);
    }
    for (wm::UINT message : {1027u, 1029u, 1030u, 1031u})
        wm::PostMessage(static_cast<wm::HWND>(m_hwnd), message, 0, 0);
}

void CIECOvertonia::LoadTestFile(const std::string& path)
{
    // A file that cannot be read leaves the shown test and its record as they were.
    CHarmonicTestFile probe;
    if (probe.Read(path) == ReadStatus::ok && probe.FrameCount() > 0 &&
        m_record.Read(path) == ReadStatus::ok) {
        LiveSettings() = m_record.Settings();
        m_analysed = true;
        HideChildren();
        Evaluate(m_record.Settings().standard.testTimeMs);
        return;
    }
    m_analysed = false;
    Ask(L"加载失败", L"加载数据文件失败", wm::MB_OK | wm::MB_ICONINFORMATION);
    if (m_browser)
        m_browser->show();
}

void CIECOvertonia::HideChildren()
{
    if (m_setDlg)
        m_setDlg->hide();
    if (m_browser)
        m_browser->hide();
    m_guide = false;
    if (m_window)
        m_window->update();
}

void CIECOvertonia::SetUp()
{
    if (!m_device || !m_supported || !m_device->Connect(kRequester))
        return;
    if (!m_setDlg) {
        m_setDlg = new CSetDlg(m_window);
        m_setDlg->Settings() = m_fallbackSettings;
        m_setDlg->SetUp(m_device, m_unitCount, &m_record);
    }
    m_manager->HideAllViews();
    m_toggles.fill(false);
    m_setUp = true;
    m_guide = false;
    if (m_browser)
        m_browser->hide();
    Layout();
    m_setDlg->show();
    m_setDlg->raise();
    m_window->update();
}

bool CIECOvertonia::ConfirmStart()
{
    if (!m_device->Connect(kRequester) || !m_device->StartView(kRequester, 12, true))
        return false;
    overtonia::CStartTestTip tip(m_window);
    if (tip.exec() != QDialog::Accepted) {
        StopDevice();
        return false;
    }
    if (m_setDlg) {
        const std::string refused = m_setDlg->MeasurePage()->ApplyToAnalyser();
        if (!refused.empty()) {
            StopDevice();
            const std::wstring text =
                L"分析仪未接受设置:" + QString::fromStdString(refused).toStdWString() + L"，测试未开始！";
            Ask(text.c_str(), L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

void CIECOvertonia::BeginTest()
{
    TestSettings& settings = LiveSettings();
    m_analysed = false;
    m_record.Clear();
    m_intervalMs = 250;
    m_totalMs = settings.standard.durationS * 1000;
    settings.standard.startTime =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    m_elapsed = 0;
    m_manager->HideAllViews();
    m_toggles.fill(false);
    m_toggles[0] = true;
    HideChildren();
    m_manager->ShowView(vid::realTime);
    m_manager->NotifyViews(note::settings, &settings);
    m_manager->NotifyViews(note::unitFlags, &settings.instrument.unitFlags);
    m_running = true;
}

void CIECOvertonia::StartTest()
{
    const TestSettings& settings = LiveSettings();
    if (settings.EnabledUnitCount() == 0) {
        Ask(L"请设置输入单元！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (settings.standard.durationS == 0) {
        Ask(L"测量时间不能为0！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (!m_device || !ConfirmStart())
        return;
    BeginTest();
    overtonia::COrvixTestIECHarmonic leadIn(m_intervalMs, m_window);
    m_leadIn = &leadIn;
    m_lostInLeadIn = false;
    const int result = leadIn.exec();
    m_leadIn = nullptr;
    if (result != QDialog::Accepted) {
        EndCapture();
        m_elapsed = 0;
        m_record.Clear();
        StopDevice();
        m_analysed = false;
    } else if (m_lostInLeadIn) {
        StopDevice();
        m_analysed = false;
        Ask(L"网络已断开!", L"IEC61000-3-2分析", wm::MB_OK | wm::MB_ICONWARNING);
    }
}

void CIECOvertonia::StopTest()
{
    EndCapture();
    m_analysed = true;
    StopDevice();
    Evaluate(m_elapsed - kLeadInMs);
}

void CIECOvertonia::Save()
{
    if (m_record.FrameCount() == 0) {
        Ask(L"当前无数据可以保存！", L"保存数据失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    const std::string folder = TestFolder();
    QDir().mkpath(QString::fromStdString(folder));
    overtonia::CSaveDlg dialog(m_window);
    dialog.SetDefaultName(LiveSettings().standard.startTime);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.FileName().toStdString();
    if (!overtonia::IsPlainTestName(name)) {
        // A name with a folder in it would put the test outside the test folder, where the list never
        // finds it again.
        Ask(L"文件名不能包含路径分隔符或“..”！", L"保存文件", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    const std::string suffix = kTestFileSuffix;
    const bool hasSuffix =
        name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string path = folder + name + (hasSuffix ? "" : suffix);
    const int code = m_record.Write(LiveSettings(), path, m_evaluators);
    if (code != 0) {
        const std::wstring text = L"保存文件失败！错误码:" + std::to_wstring(code);
        Ask(text.c_str(), L"保存文件", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    const std::wstring text = L"保存文件成功！保存路径为:\n" + QString::fromStdString(path).toStdWString();
    Ask(text.c_str(), L"保存文件", wm::MB_OK | wm::MB_ICONINFORMATION);
}

std::string CIECOvertonia::AnalysisKey()
{
    const auto block = LiveSettings().Encode();
    return std::to_string(m_analyses) + ":" + std::string(block.begin(), block.end());
}

std::unique_ptr<overtonia::CExportOption> CIECOvertonia::MakeReportDialog()
{
    return std::make_unique<overtonia::CExportOption>(
        m_window, [this](int unit, const std::string& folder, const std::string& stamp) {
            return std::make_unique<UnitSummary>(*this, unit, folder, stamp);
        });
}

void CIECOvertonia::ExportComparison()
{
    std::unique_ptr<overtonia::CExportOption> dialog = MakeReportDialog();
    dialog->SetSources(UnitFlags(), m_manager.get(), 0, AnalysisKey());
    dialog->SelectView(vid::repeat, true);
    dialog->ExportDirect();
}

void CIECOvertonia::Report()
{
    if (!m_export)
        m_export = MakeReportDialog();
    // The sources of this showing: a new evaluation or new settings make the unit reports again.
    m_export->SetSources(UnitFlags(), m_manager.get(), static_cast<size_t>(LiveSettings().EnabledUnitCount()),
                         AnalysisKey());
    m_export->exec();
}

void CIECOvertonia::ToggleView(int command)
{
    const int k = command - 301;
    m_manager->ToggleView(kToggleViews[k]);
    m_toggles[static_cast<size_t>(k)] = !m_toggles[static_cast<size_t>(k)];
    HideChildren();
}

void CIECOvertonia::OnCommand(int id, void*, IToolbarCallback*)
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
        if (m_browser) {
            m_browser->show();
            m_browser->raise();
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

void CIECOvertonia::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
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
        const overtonia::CBaseChart* repeat = m_manager ? m_manager->GetRepeatView() : nullptr;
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

} // namespace iec312
