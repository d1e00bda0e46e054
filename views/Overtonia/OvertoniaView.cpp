#include "views/Overtonia/OvertoniaView.h"

#include "app/sdk/DisplayHostTable.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "views/Overtonia/ResultViews.h"
#include "views/Overtonia/SummaryResult.h"
#include "views/Overtonia/framework/Dialogs.h"
#include "views/Overtonia/framework/FileBrowser.h"
#include "views/Overtonia/framework/ReportExport.h"
#include "views/Overtonia/framework/SettingsDialog.h"

#include <QAction>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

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

int Ask(const wchar_t* text, const wchar_t* caption, wm::UINT type)
{
    return wm::MessageBox(nullptr, text, caption, type);
}

// A unit's summary from the view's settings and its evaluation, read when the summary job runs (the view
// waits in the modal report dialog meanwhile).
class UnitSummary final : public ISummaryDocument {
public:
    UnitSummary(COrvixOvertonia& view, int unit, const std::string& folder, const std::string& stamp)
        : m_view(view), m_result(unit, folder, stamp, view.SummaryTemplatePath())
    {
    }
    void Generate(const ReportCoverInfo& cover) override
    {
        const Evaluators& e = m_view.GetEvaluators();
        const size_t u = static_cast<size_t>(m_result.Unit());
        m_result.Generate(m_view.LiveSettings(), cover, u < e.size() ? e[u].get() : nullptr);
    }
    bool Ready() const override { return m_result.Ready(); }
    std::string DocumentPath() const override { return m_result.DocumentPath(); }
    std::string CopyPath() const override { return m_result.CopyPath(); }

private:
    COrvixOvertonia& m_view;
    CSummaryResult m_result;
};

} // namespace

// The view's window: draws the guide picture while the view has nothing else to show, and lays its
// children out when it is resized.
class COrvixOvertonia::Window : public QWidget {
public:
    Window(COrvixOvertonia& view, QWidget* parent) : QWidget(parent), m_view(view)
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
    COrvixOvertonia& m_view;
    QPixmap m_guide;
};

COrvixOvertonia::COrvixOvertonia(ViewMode mode) : m_mode(mode)
{
    m_guide = mode == ViewMode::newTest;
}

COrvixOvertonia::~COrvixOvertonia()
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

bool COrvixOvertonia::QueryInterface(int id, void** out)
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

void COrvixOvertonia::Release()
{
    delete this;
}

QWidget* COrvixOvertonia::GetHwnd()
{
    return m_window;
}

HarmonicTestSettings& COrvixOvertonia::LiveSettings()
{
    return m_setDlg ? m_setDlg->Settings() : m_fallbackSettings;
}

const std::array<int32_t, 7>& COrvixOvertonia::UnitFlags() const
{
    return m_setDlg ? m_setDlg->Settings().unitFlags : m_fallbackSettings.unitFlags;
}

QWidget* COrvixOvertonia::Create(QWidget* parent)
{
    m_window = new Window(*this, parent);
    m_windowAlive = m_window;
    m_window->setObjectName(QStringLiteral("COrvixOvertonia"));
    m_area = new QScrollArea(m_window);
    m_area->setObjectName(QStringLiteral("59648"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    m_area->setWidget(inner);
    m_area->setWidgetResizable(false);
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_messages = std::make_unique<wm::QtWindow>(
        [this](wm::UINT message, wm::WPARAM wParam, wm::LPARAM) -> wm::LRESULT {
            return OnMessage(message, wParam);
        });
    m_hwnd = m_messages->hwnd();
    m_manager = std::make_unique<CChartViewManager>(m_area, CreateResultView);
    if (m_mode != ViewMode::newTest) {
        LoadTestFileList(m_fileList);
        if (m_mode == ViewMode::compare) {
            m_manager->ShowView(view_id::repeat);
            m_manager->NotifyViews(notify::fileList, &m_fileList);
        }
        if (m_mode == ViewMode::history) {
            m_browser = new CFileBrower(
                &m_fileList, [this](const std::string& path) { LoadTestFile(path); }, m_window);
            m_browser->show();
        }
    }
    if (parent)
        m_window->resize(parent->size());
    Layout();
    // A child made after its parent is shown stays hidden until told.
    m_window->show();
    return m_window;
}

void COrvixOvertonia::Layout()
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

void COrvixOvertonia::Activate(int on)
{
    if (!on || m_mode == ViewMode::newTest)
        return;
    LoadTestFileList(m_fileList);
    if (m_mode == ViewMode::history && m_browser)
        m_browser->Fill();
    if (m_mode == ViewMode::compare && m_manager)
        m_manager->NotifyViews(notify::fileList, &m_fileList);
}

int COrvixOvertonia::CanClose(int force, int)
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

void COrvixOvertonia::SetSource(void* source)
{
    m_device = static_cast<IDevice*>(source);
    if (!m_device)
        return;
    const std::wstring model = m_device->GetModel();
    m_supported = std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
    if (!m_supported)
        return;
    LiveSettings().SetModelName(QString::fromStdWString(model.substr(0, 15)).toStdString());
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

int COrvixOvertonia::Attach(const void* hostTable, QwInfo*)
{
    const auto* table = static_cast<const DisplayHostTable*>(hostTable);
    if (table)
        m_limits.Load(table->currentSettings, table->defaultSettings);
    if (m_mode == ViewMode::compare && m_manager) {
        m_manager->NotifyViews(notify::limitSource, &m_limits);
        m_manager->NotifyViews(notify::fileList, &m_fileList);
    }
    return 1;
}

void COrvixOvertonia::OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX* extended, int, int, int)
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
        m_record.AddFrame(m_unitCount, *extended, UnitFlags());
    // The update's own elapsed time travels with it: the lead-in dialog must see its last update even when
    // the window handles it after later ones have arrived.
    wm::PostMessage(static_cast<wm::HWND>(m_hwnd), 1025, static_cast<wm::WPARAM>(elapsed), 0);
}

long COrvixOvertonia::OnMessage(unsigned message, std::uintptr_t wParam)
{
    switch (message) {
    case 1025: {
        // An update queued before the test ended: the frames are the analysis's now, which its job reads.
        if (m_analysed)
            break;
        const int elapsed = static_cast<int>(wParam);
        m_frames = m_record.Frames();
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
        StartAnalysis(m_elapsed - kLeadInMs);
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
        m_manager->CreateAllViews(&m_frames, &m_evaluators, EvaluationViewIds());
        m_manager->SetDataSource(&m_evaluators);
        m_manager->NotifyViews(notify::unitFlags, &UnitFlags());
        break;
    case 1030:
        if (m_wait)
            m_wait->SetText(QStringLiteral("正在初始化数据回读:"));
        m_manager->NotifyViews(notify::settings, &LiveSettings());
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

void COrvixOvertonia::StopDevice()
{
    if (m_device)
        m_device->StopView(kRequester, 12);
}

void COrvixOvertonia::EndCapture()
{
    const std::scoped_lock lock(m_captureLock);
    m_running = false;
}

void COrvixOvertonia::NetworkLoss()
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
    if (Ask(L"网络已断开,是否分析当前数据？", L"IEC61000-3-2分析", wm::MB_YESNO | wm::MB_ICONQUESTION) ==
        wm::IDYES) {
        m_analysed = true;
        StartAnalysis(elapsed - kLeadInMs);
    }
}

void COrvixOvertonia::StartAnalysis(int durationMs)
{
    m_frames = m_record.Frames();
    if (m_frames.empty()) {
        m_analysed = false;
        Ask(L"无法获取分析数据!", L"分析失败", wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    ++m_analyses;
    HarmonicTestSettings& settings = LiveSettings();
    // The views still point at the old objects: they are told of the new ones before they draw again.
    m_evaluators.clear();
    for (int k = 0; k < settings.EnabledUnitCount(); ++k) {
        auto e = CreateQueryLimits(settings.standard.equipmentClass);
        if (!e)
            e = CreateQueryLimits(0);
        e->SetLimitTable(&m_limits, settings.standard.powerRange);
        m_evaluators.push_back(std::move(e));
    }
    settings.standard.durationMs = durationMs;
    CWaitDlg wait(m_window);
    wait.SetStepCount(3);
    wait.SetJob([this] { AnalysisJob(); });
    m_wait = &wait;
    wait.exec();
    m_wait = nullptr;
    // Any unit that failed fails the test: the tip named the first unit's verdict alone.
    bool failed = false;
    for (const auto& e : m_evaluators)
        failed = failed || e->Failed();
    m_lastVerdict = failed ? kFailureText : kSuccessText;
    CResultTipDlg tip(QString::fromStdString(m_lastVerdict), m_window);
    tip.exec();
}

void COrvixOvertonia::AnalysisJob()
{
    const HarmonicTestSettings& settings = LiveSettings();
    for (size_t u = 0; u < m_evaluators.size(); ++u) {
        m_evaluators[u]->Evaluate(m_frames, static_cast<int>(u), settings.standard.durationMs);
        CQueryLimits::CheckTestConditions(*m_evaluators[u], settings, static_cast<int>(u));
    }
    for (wm::UINT message : {1027u, 1029u, 1030u, 1031u})
        wm::PostMessage(static_cast<wm::HWND>(m_hwnd), message, 0, 0);
}

void COrvixOvertonia::LoadTestFileList(TestFileList& list) const
{
    list.Load(TestFolder());
}

void COrvixOvertonia::LoadTestFile(const std::string& path)
{
    // A file that cannot be read leaves the test shown and its record as they were.
    CHarmonicTestFile probe;
    if (probe.Read(path) == ReadStatus::ok && probe.FrameCount() > 0 &&
        m_record.Read(path) == ReadStatus::ok) {
        LiveSettings() = m_record.Settings();
        m_analysed = true;
        HideChildren();
        StartAnalysis(m_record.Settings().standard.durationMs);
        return;
    }
    m_analysed = false;
    Ask(L"加载失败", L"加载数据文件失败", wm::MB_OK | wm::MB_ICONINFORMATION);
    if (m_browser)
        m_browser->show();
}

void COrvixOvertonia::HideChildren()
{
    if (m_setDlg)
        m_setDlg->hide();
    if (m_browser)
        m_browser->hide();
    m_guide = false;
    if (m_window)
        m_window->update();
}

void COrvixOvertonia::SetUp()
{
    if (!m_device || !m_supported || !m_device->Connect(kRequester))
        return;
    if (!m_setDlg) {
        m_setDlg = new CSetDlg(m_window);
        m_setDlg->Settings() = m_fallbackSettings;
        m_setDlg->SetUp(m_device, m_unitCount, &m_record);
        m_setDlg->Settings().SetModelName(m_fallbackSettings.ModelName());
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

bool COrvixOvertonia::ConfirmStart()
{
    if (!m_device->Connect(kRequester) || !m_device->StartView(kRequester, 12, true))
        return false;
    // Cancelling the tip leaves the analyser in the harmonic mode, ready for the next start: its updates are
    // ignored while no test runs, and closing the view or ending a test leaves the mode.
    CStartTestTip tip(m_window);
    if (tip.exec() != QDialog::Accepted)
        return false;
    if (m_setDlg) {
        const std::string refused = m_setDlg->MeasurePage()->ApplyToAnalyser();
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

void COrvixOvertonia::BeginTest()
{
    HarmonicTestSettings& settings = LiveSettings();
    m_analysed = false;
    m_record.Clear();
    m_intervalMs = 250;
    m_totalMs = settings.standard.testTime * 1000;
    settings.standard.startTime =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    m_elapsed = 0;
    m_manager->HideAllViews();
    m_toggles.fill(false);
    m_toggles[0] = true;
    HideChildren();
    m_manager->ShowView(view_id::realTime);
    m_manager->NotifyViews(notify::settings, &settings);
    m_manager->NotifyViews(notify::unitFlags, &settings.unitFlags);
    m_running = true;
}

void COrvixOvertonia::StartTest()
{
    const HarmonicTestSettings& settings = LiveSettings();
    if (settings.EnabledUnitCount() == 0) {
        Ask(L"请设置输入单元！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (settings.standard.testTime == 0) {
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
        m_record.Clear();
        StopDevice();
        m_analysed = false;
        Ask(L"分析仪没有发来测量数据，测试未开始！", L"开始失败", wm::MB_OK | wm::MB_ICONWARNING);
    } else if (result != QDialog::Accepted) {
        // Cancelled: the test does not start; the device stays connected in its view mode.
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

void COrvixOvertonia::StopTest()
{
    EndCapture();
    m_analysed = true;
    StopDevice();
    StartAnalysis(m_elapsed - kLeadInMs);
}

void COrvixOvertonia::Save()
{
    if (m_record.FrameCount() == 0) {
        Ask(L"当前无数据可以保存！", L"保存数据失败", wm::MB_OK | wm::MB_ICONINFORMATION);
        return;
    }
    const std::string folder = TestFolder();
    QDir().mkpath(QString::fromStdString(folder));
    CSaveDlg dialog(m_window);
    dialog.SetDefaultName(LiveSettings().standard.startTime);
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
    const std::string suffix = ".ihd_3_2";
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

void COrvixOvertonia::ToggleView(int command)
{
    const int k = command - 301;
    m_manager->ToggleView(kToggleViews[k]);
    m_toggles[static_cast<size_t>(k)] = !m_toggles[static_cast<size_t>(k)];
    HideChildren();
}

void COrvixOvertonia::OnCommand(int id, void*, IToolbarCallback*)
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

std::string COrvixOvertonia::SummaryTemplate()
{
    return Utility::JoinPath(Utility::GetProgramFolder(), "Config/IEC61000/IEC61000-3-2.dotx");
}

std::string COrvixOvertonia::AnalysisKey()
{
    const auto block = LiveSettings().Encode();
    return std::to_string(m_analyses) + ":" + std::string(block.begin(), block.end());
}

std::unique_ptr<CExportOption> COrvixOvertonia::MakeReportDialog()
{
    auto dialog = std::make_unique<CExportOption>(
        m_window, [this](int unit, const std::string& folder, const std::string& stamp) {
            return std::make_unique<UnitSummary>(*this, unit, folder, stamp);
        });
    dialog->SetSources(LiveSettings().unitFlags, m_manager.get(), m_evaluators.size(), AnalysisKey());
    return dialog;
}

void COrvixOvertonia::Report()
{
    if (!m_export)
        m_export = MakeReportDialog();
    // The sources of this showing: a new analysis or new settings make the summaries again.
    m_export->SetSources(LiveSettings().unitFlags, m_manager.get(), m_evaluators.size(), AnalysisKey());
    m_export->exec();
}

void COrvixOvertonia::ExportComparison()
{
    std::unique_ptr<CExportOption> dialog = MakeReportDialog();
    dialog->SelectView(view_id::repeat, true);
    dialog->ExportDirect();
}

void COrvixOvertonia::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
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
