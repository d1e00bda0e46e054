#include "views/liftgauge/LiftEnergyView.h"

#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "chart/IChartform.h"
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"
#include "views/kit/progress/ProgressRun.h"
#include "views/liftgauge/LiftExport.h"

#include <QAction>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace liftgauge {
namespace {

namespace wm = compat::winmsg;

const wchar_t* const kModels[] = {L"QW760", L"QW760mini", L"QW720", L"QW730", L"QW720mini", L"QW770"};

int Ask(const wchar_t* text, const wchar_t* caption, wm::UINT type)
{
    return wm::MessageBox(nullptr, text, caption, type);
}

} // namespace

// The view's window: the splash picture, centred, until the wizard is first opened; the page stack
// covers it afterwards.
class CLiftEnergyView::Window : public QWidget {
public:
    Window(CLiftEnergyView& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        m_splash.load(QString::fromStdString(
            Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/Liftgauge.png")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_view.m_showSplash || m_splash.isNull())
            return;
        QPainter painter(this);
        painter.drawPixmap((width() - m_splash.width()) / 2, (height() - m_splash.height()) / 2, m_splash);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (m_view.m_stack)
            m_view.m_stack->setGeometry(rect());
        if (m_view.m_background)
            m_view.m_background->Relayout();
    }

private:
    CLiftEnergyView& m_view;
    QPixmap m_splash;
};

CLiftEnergyView::CLiftEnergyView(Certificates::Paths paths) : m_certificates(std::move(paths)) {}

CLiftEnergyView::~CLiftEnergyView()
{
    if (m_device && (m_runningTest || m_standbyTest)) {
        if (m_run && m_run->Active())
            m_run->Cancel(); // its session stops the view
        else
            m_device->StopView(kName, kViewMode);
        m_device->Disconnect(kName);
    }
    WithdrawFromDevice();
    m_run.reset();
    // The chart's window goes with it (the chart keeps a guarded pointer to it).
    if (m_chartform)
        DeleteChartform(m_chartform);
    // The host may have destroyed the frame, and this window with it, before releasing the view.
    if (m_windowAlive)
        delete m_window;
}

void CLiftEnergyView::WithdrawFromDevice()
{
    if (!m_device)
        return;
    // The view's listeners and its display are its run's.
    if (m_run) {
        m_run->Attach(nullptr);
        m_device->RemoveDisplay(&m_run->capture());
    }
}

bool CLiftEnergyView::QueryInterface(int id, void** out)
{
    // Not a display: the run's capture takes the analyser's updates while a measurement runs.
    void* part = nullptr;
    if (id == IID_VIEW || id == IID_ANALYSIS)
        part = static_cast<IAnalysis*>(this);
    else if (id == IID_TOOLBAR)
        part = static_cast<IToolbar*>(this);
    if (out)
        *out = part;
    return part != nullptr;
}

void CLiftEnergyView::Release()
{
    delete this;
}

QWidget* CLiftEnergyView::GetHwnd()
{
    return m_window;
}

QWidget* CLiftEnergyView::Create(QWidget* parent)
{
    m_window = new Window(*this, parent);
    m_windowAlive = m_window;
    m_window->setObjectName(QStringLiteral("59648"));
    m_stack = new QStackedWidget(m_window);
    m_stack->hide();
    m_waitDlg = new CWaitDlg(m_window);
    m_run = std::make_unique<testkit::TestRun>(m_standard);
    // With the window as the context: a host that destroyed the window first hears nothing more.
    QObject::connect(&m_run->capture(), &testkit::Capture::framesArrived, m_window, [this] { OnNewPoint(); });
    // A lost link ends the measurement's run (the run's only end but the user's stop); heard while no run
    // is active, it still ends a measurement the view counts as running.
    QObject::connect(m_run.get(), &testkit::TestRun::stateChanged, m_window,
                     [this](testkit::TestState state) {
                         if (state == testkit::TestState::failed)
                             OnLinkLost();
                     });
    QObject::connect(m_run.get(), &testkit::TestRun::lostWhileIdle, m_window, [this] { OnLinkLost(); });
    if (m_device && m_supported)
        m_run->Attach(m_device);
    if (parent)
        m_window->resize(parent->size());
    m_window->show();
    return m_window;
}

LIFT_TEST_SETTINGS& CLiftEnergyView::Edited()
{
    return m_background ? m_background->GetSettings() : m_fallback;
}

void CLiftEnergyView::TakeEdited()
{
    m_standard.Settings().Take(Edited());
}

void CLiftEnergyView::SetTestFlags(bool running, bool standby)
{
    m_runningTest = running;
    m_standbyTest = standby;
}

int CLiftEnergyView::CanClose(int force, int)
{
    if (force)
        return 0;
    if (m_runningTest || m_standbyTest) {
        const std::wstring text = std::wstring(kName) + L"正在运行，确定关闭?";
        if (Ask(text.c_str(), L"提示", wm::MB_OKCANCEL) == wm::IDCANCEL)
            return 2;
        SetTestFlags(false, false);
    }
    if (m_device) {
        if (m_run && m_run->Active())
            m_run->Cancel(); // its session stops the view
        else
            m_device->StopView(kName, kViewMode);
        m_device->Disconnect(kName);
    }
    return 0;
}

void CLiftEnergyView::SetSource(void* source)
{
    if (!source)
        return;
    m_device = static_cast<IDevice*>(source);
    const std::wstring model = m_device->GetModel();
    m_supported = std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
    if (!m_supported)
        return;
    Utility::SmartPtr<Utility::MemBuffer> info(new Utility::MemBuffer);
    Utility::MemBuffer* buffer = info.get();
    if (m_device->GetInfoData(0, &buffer, 0) == 0 && buffer && buffer->GetSize() >= 4) {
        std::int32_t count = 0;
        std::memcpy(&count, buffer->GetBuffer(), 4);
        m_elementCount = std::clamp(count, 0, kMaxElements);
    }
    m_control.Attach(m_device, m_elementCount);
    // The run holds the device's listeners; the link rule is the standard's.
    if (m_run)
        m_run->Attach(m_device);
}

void CLiftEnergyView::OnLinkLost()
{
    // A stopped measurement's flags are down before its run stops: its stop is no lost link.
    if (!m_runningTest && !m_standbyTest)
        return;
    SetTestFlags(false, false);
    Ask(L"网络已断开!", L"电梯能效", wm::MB_OK | wm::MB_ICONWARNING);
}

void CLiftEnergyView::OnEvaluate()
{
    TakeEdited();
    RunEvaluation();
    m_evaluationMode = 1;
    m_runDone = m_standbyDone = false;
}

void CLiftEnergyView::OnPrepare()
{
    TakeEdited();
    PrepareMeasurement();
}

void CLiftEnergyView::ShowOnly(QWidget* page)
{
    if (!m_stack || !page)
        return;
    if (m_stack->indexOf(page) < 0)
        m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_stack->setGeometry(m_window->rect());
    m_stack->show();
    m_stack->raise();
}

void CLiftEnergyView::OpenWizard()
{
    m_showSplash = false;
    if (!m_background) {
        m_background = new CBackGroundDlg(m_stack);
        m_stack->addWidget(m_background);
        // Queued on the window: the wizard's Finish has returned before the measurement is prepared or
        // the rating's modal wait dialog opens.
        m_background->Init(m_device, m_elementCount, [this](int page) {
            QMetaObject::invokeMethod(
                m_window,
                [this, page] {
                    if (page == 3)
                        OnPrepare();
                    else
                        OnEvaluate();
                },
                Qt::QueuedConnection);
        });
    }
    m_page = 101;
    ShowOnly(m_background);
    m_background->Relayout();
    m_window->update();
}

void CLiftEnergyView::RunEvaluation()
{
    // The rating works on copies taken here: the typed and measured values of the wizard's copy and the
    // figures it starts from. The worker reads no window; its results come back with the stages.
    m_waitDlg->SetTask(
        [this, settings = Edited(), analysis = m_analysis](const views::ProgressWorker& worker) mutable {
            EvaluationJob(worker, std::move(settings), std::move(analysis));
        },
        4);
    m_waitDlg->exec();
}

// LiftEvaluationThread: touches no widget; the calls it posts move the wait dialog and fill the table.
void CLiftEnergyView::EvaluationJob(const views::ProgressWorker& worker, LIFT_TEST_SETTINGS settings,
                                    CLiftEEAnalysis analysis)
{
    analysis.Evaluate(settings);
    worker.Post([this] { m_waitDlg->Step(); });
    worker.Post([this] { m_waitDlg->ShowCertificateStage(); });
    m_certificates.Generate(analysis, settings);
    worker.Post([this, settings, analysis] {
        m_waitDlg->ShowTableStage();
        // The rating's derived values (the usage category) go into the wizard's copy and the record.
        m_analysis = analysis;
        Edited() = settings;
        TakeEdited();
        BuildResultTable();
        m_page = 302;
        m_measureReady = m_tableReady = true;
        ShowOnly(m_table);
    });
    worker.Post([this] { m_waitDlg->Finish(); });
}

void CLiftEnergyView::BuildResultTable()
{
    if (!m_table) {
        m_table = new CTableView(m_stack);
        m_stack->addWidget(m_table);
    }
    m_table->SetData(m_analysis, Settings());
}

double CLiftEnergyView::SamplePeriod()
{
    return Settings().updateRateMs / 1000.0;
}

void CLiftEnergyView::ShowTrendChart()
{
    if (!m_chart) {
        m_chartform = CreateChartform();
        m_chart = m_chartform ? m_chartform->Create(m_stack, 117, L"", 1) : nullptr;
        if (!m_chart)
            return;
        m_chart->setObjectName(QStringLiteral("117"));
        m_chartform->SetXLabelFormat(1);
        m_chartform->SetBackColor(0);
        const double period = SamplePeriod();
        m_energyRow =
            static_cast<chart::IWaveRow*>(CreateChartRow(L"运行能耗", m_chart, 0, L"Wh", period, 1));
        m_powerRow = static_cast<chart::IWaveRow*>(CreateChartRow(L"功率", m_chart, 0, L"W", period, 1));
        if (m_energyRow) {
            m_energyRow->SetTitle(L"运行能耗");
            m_energyTrace = m_energyRow->AddChannel(L"累计能耗", 65280, 0.0, -1.0);
            m_energyRow->SetAllChannelsRange(0, 10);
            m_energyRow->EnableCursors(1);
            m_chartform->AddRow(m_energyRow);
        }
        if (m_powerRow) {
            m_powerRow->SetTitle(L"功率");
            m_runPowerTrace = m_powerRow->AddChannel(L"运行功率", 6659027, 0.0, -1.0);
            m_standbyPowerTrace = m_powerRow->AddChannel(L"待机功率", 16776960, 0.0, -1.0);
            m_powerRow->SetAllChannelsRange(0, 10);
            m_powerRow->EnableCursors(1);
            m_chartform->AddRow(m_powerRow);
        }
        m_chartform->SetXRange(0, 60);
        m_stack->addWidget(m_chart);
    }
    m_page = 301;
    ShowOnly(m_chart);
}

void CLiftEnergyView::PrepareMeasurement()
{
    if (m_chart) {
        for (chart::IWaveRow* row : {m_energyRow, m_powerRow})
            if (row) {
                row->ClearAllData();
                row->SetXStep(SamplePeriod());
            }
    }
    m_energyData.Clear();
    ShowTrendChart();
    m_evaluationMode = 2;
    m_measureReady = true;
    m_tableReady = false;
    m_runDone = m_standbyDone = false;
}

void CLiftEnergyView::OnNewPoint()
{
    if (!m_run)
        return;
    const auto add = [this](chart::IWaveRow* row, int trace, double value) {
        if (!row || trace < 0)
            return;
        row->AddSample(trace, value, 0.0, true, true);
        double lo = 0, hi = 0;
        // A value at or above the top of the trace's range rescales the rows.
        if (row->GetChannelRange(trace, &lo, &hi) && hi <= value && m_chartform)
            m_chartform->UpdateRows();
    };
    bool added = false;
    // Every update of the measurement, also those announced together: the trend's samples stand where
    // the energy data's do, so the chosen stretches read the samples the trend shows.
    for (const auto& frame : m_run->capture().Take()) {
        double energy = 0, power = 0;
        const LIFT_TEST_SETTINGS& settings = Settings();
        if (m_runningTest) {
            if (!m_energyData.AddRunning(&frame->Extended(), settings) ||
                !m_energyData.GetLastRunning(energy, power))
                continue;
            add(m_energyRow, m_energyTrace, energy);
            add(m_powerRow, m_runPowerTrace, power);
        } else if (m_standbyTest) {
            if (!m_energyData.AddStandby(&frame->Extended(), settings) || !m_energyData.GetLastStandby(power))
                continue;
            add(m_powerRow, m_standbyPowerTrace, power);
        } else {
            continue;
        }
        added = true;
    }
    // The shown stretch grows with the samples past its first minute, so that every sample stays in
    // reach of the cursors.
    if (added && m_chartform && m_powerRow) {
        double lo = 0, hi = 0;
        m_chartform->GetXRange(&lo, &hi);
        const double last = m_powerRow->GetLastX(-1);
        if (last > hi)
            m_chartform->SetXRange(lo, last);
    }
}

bool CLiftEnergyView::Confirm(const wchar_t* text, const wchar_t* caption)
{
    return Ask(text, caption, wm::MB_OKCANCEL | wm::MB_ICONQUESTION) == wm::IDOK;
}

void CLiftEnergyView::StampStartTime()
{
    char text[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%X", &local);
    if (m_chartform)
        m_chartform->SetUnit(QString::fromLocal8Bit(text).toStdWString().c_str());
}

// Starts the instrument for a test. A set-up step the instrument did not take is named in a warning with
// the instrument's answer: the test does not start on an instrument set up otherwise than the wizard says.
bool CLiftEnergyView::StartTest(const wchar_t* caption)
{
    // The control is attached to an analyser of the family only.
    IDevice* device = m_control.Device();
    if (!device || !m_run)
        return false;
    TakeEdited();
    if (m_run->Start(*device, {}))
        return true;
    if (m_run->State() == testkit::TestState::failed) {
        // The session was open: the device is let go again.
        device->Disconnect(kName);
        if (!m_run->FailureText().empty()) {
            const std::wstring text = m_run->FailureText() + L"，测试未开始！";
            Ask(text.c_str(), caption, wm::MB_OK | wm::MB_ICONWARNING);
        }
    }
    return false;
}

void CLiftEnergyView::StopTest(std::atomic<bool>& measuring, bool& done)
{
    // What arrived before the stop belongs to the measurement.
    OnNewPoint();
    m_control.EndIntegration();
    // Down before the run stops: where this view is the device's last, the stop of its view disconnects the
    // device, which tells its listeners at once, and an ended measurement is no lost link.
    measuring = false;
    done = true;
    if (m_run)
        m_run->Stop();
}

void CLiftEnergyView::DataAnalysis()
{
    ShowTrendChart();
    if (!m_energyRow || !m_powerRow)
        return;
    double runLeft = m_energyRow->GetLeftCursor().x, runRight = m_energyRow->GetRightCursor().x;
    double standbyLeft = m_powerRow->GetLeftCursor().x, standbyRight = m_powerRow->GetRightCursor().x;
    // The measured values go into the wizard's copy, as typed ones would, and the rating takes it.
    LIFT_TEST_SETTINGS& settings = Edited();
    const double period = SamplePeriod();
    const bool runOk = m_energyData.RunningEnergyInInterval(runLeft, runRight, settings.runEnergyWh, period);
    const bool standbyOk =
        m_energyData.StandbyPowerInInterval(standbyLeft, standbyRight, settings.standbyPowerW, period);
    if (!runOk) {
        Ask(L"运行消耗数据区间有误，请重新选择区间!", L"区间错误", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    if (!standbyOk) {
        Ask(L"待机功率数据区间有误，请重新选择区间!", L"区间错误", wm::MB_OK | wm::MB_ICONWARNING);
        return;
    }
    CDataRegion region(m_window);
    region.SetValues(runLeft, runRight, standbyLeft, standbyRight, settings.runEnergyWh,
                     settings.standbyPowerW);
    if (region.exec() == QDialog::Accepted) {
        TakeEdited();
        RunEvaluation();
    }
}

void CLiftEnergyView::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case 101:
        if (m_page != 101)
            OpenWizard();
        break;
    case 201:
        if (!m_runningTest && Confirm(L"确认开始测试电梯运行时能耗值？", L"运行测试")) {
            StampStartTime();
            if (StartTest(L"运行测试")) {
                ShowTrendChart();
                m_runningTest = true;
                m_page = 301;
            }
        }
        break;
    case 202:
        if (m_runningTest && Confirm(L"确认停止测试电梯运行时能耗值？", L"运行测试")) {
            StopTest(m_runningTest, m_runDone);
        }
        break;
    case 203:
        if (!m_standbyTest && Confirm(L"确认开始测试电梯待机功率？", L"待机测试")) {
            if (StartTest(L"待机测试")) {
                ShowTrendChart();
                m_standbyTest = true;
                m_page = 301;
            }
        }
        break;
    case 204:
        if (m_standbyTest && Confirm(L"确认停止测试电梯待机功率？", L"待机测试")) {
            StopTest(m_standbyTest, m_standbyDone);
        }
        break;
    case 205:
        if (m_runDone && m_standbyDone)
            DataAnalysis();
        break;
    case 301:
        if (m_page != 301)
            ShowTrendChart();
        break;
    case 401: {
        CExportOption options;
        options.SetCertificates(&m_certificates);
        options.exec();
        break;
    }
    case 302:
        if (m_page != 302 && m_table) {
            m_page = 302;
            ShowOnly(m_table);
        }
        break;
    default:
        break;
    }
}

void CLiftEnergyView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    const bool running = m_runningTest, standby = m_standbyTest;
    const bool testing = running || standby;
    if (bars) {
        const std::pair<int, bool> visible[] = {
            {201, !running}, {202, running}, {203, !standby}, {204, standby}};
        for (const auto& [control, on] : visible)
            if (QAction* action = bars->FindControl(control))
                action->setVisible(on);
    }
    if (!update)
        return;
    const bool measuring = m_evaluationMode == 2;
    switch (update->id) {
    case 101:
        update->Enable(!testing);
        update->SetCheck(m_page == 101 ? 1 : 0);
        break;
    case 201:
        update->Enable(measuring && m_measureReady && !testing);
        update->SetCheck(running ? 1 : 0);
        break;
    case 202:
        update->Enable(measuring && running);
        break;
    case 203:
        update->Enable(measuring && m_measureReady && !testing);
        break;
    case 204:
        update->Enable(measuring && standby);
        break;
    case 205:
        update->Enable(m_runDone && m_standbyDone);
        break;
    case 301:
        update->Enable(measuring);
        update->SetCheck(m_page == 301 ? 1 : 0);
        break;
    case 302:
        update->Enable(m_tableReady);
        update->SetCheck(m_page == 302 ? 1 : 0);
        break;
    case 401:
        update->Enable(m_tableReady);
        break;
    default:
        break;
    }
}

} // namespace liftgauge
