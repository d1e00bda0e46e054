#include "views/liftgauge/LiftEnergyView.h"

#include "app/sdk/IBase.h"
#include "app/sdk/IDevice.h"
#include "base/MemBuffer.h"
#include "base/ProgramFolder.h"
#include "base/SmartPtr.h"
#include "compat/winmsg/WinMsg.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QAction>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>
#include <cstring>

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
        m_device->StopView(kName, kViewMode);
        m_device->Disconnect(kName);
    }
    WithdrawFromDevice();
    m_messages.reset();
    // The host may have destroyed the frame, and this window with it, before releasing the view.
    if (m_windowAlive)
        delete m_window;
}

void CLiftEnergyView::WithdrawFromDevice()
{
    if (!m_device)
        return;
    for (std::string& id : m_eventIds)
        if (!id.empty()) {
            m_device->Unsubscribe(id);
            id.clear();
        }
    m_device->RemoveDisplay(static_cast<IQwDisplay*>(this));
}

bool CLiftEnergyView::QueryInterface(int id, void** out)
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
    m_messages = std::make_unique<wm::QtWindow>(
        [this](wm::UINT message, wm::WPARAM, wm::LPARAM) -> wm::LRESULT { return OnMessage(message); });
    m_hwnd = m_messages->hwnd();
    m_waitDlg = new CWaitDlg(m_window);
    if (parent)
        m_window->resize(parent->size());
    m_window->show();
    return m_window;
}

LIFT_TEST_SETTINGS& CLiftEnergyView::Settings()
{
    return m_background ? m_background->GetSettings() : m_fallback;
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
    m_eventIds[0] = m_device->Subscribe(DevEvent::Disconnected, [this](void*) { OnDeviceEvent(8); });
    m_eventIds[1] = m_device->Subscribe(DevEvent::ReadingStopped, [this](void*) { OnDeviceEvent(10); });
}

void CLiftEnergyView::OnDeviceEvent(int event)
{
    if (event == 8 && (m_runningTest || m_standbyTest) && m_hwnd)
        wm::PostMessage(static_cast<wm::HWND>(m_hwnd), WM_LIFT_LINK_LOST, 0, 0);
}

void CLiftEnergyView::OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX* extended, int, int, int)
{
    {
        const std::scoped_lock lock(m_dataLock);
        if (m_runningTest)
            m_energyData.AddRunning(extended, Settings());
        else if (m_standbyTest)
            m_energyData.AddStandby(extended, Settings());
        else
            return;
    }
    wm::PostMessage(static_cast<wm::HWND>(m_hwnd), WM_LIFT_NEW_POINT, 0, 0);
}

long CLiftEnergyView::OnMessage(unsigned message)
{
    switch (message) {
    case WM_LIFT_LINK_LOST:
        SetTestFlags(false, false);
        Ask(L"网络已断开!", L"电梯能效", wm::MB_OK | wm::MB_ICONWARNING);
        break;
    case WM_LIFT_EVALUATE:
        RunEvaluation();
        m_evaluationMode = 1;
        m_runDone = m_standbyDone = false;
        break;
    case WM_LIFT_PREPARE:
        PrepareMeasurement();
        break;
    case WM_LIFT_EVAL_STEP:
        m_waitDlg->Step();
        break;
    case WM_LIFT_CERT_STAGE:
        m_waitDlg->ShowCertificateStage();
        break;
    case WM_LIFT_TABLE_STAGE:
        m_waitDlg->ShowTableStage();
        BuildResultTable();
        m_page = 302;
        m_measureReady = m_tableReady = true;
        ShowOnly(m_table);
        break;
    case WM_LIFT_EVAL_DONE:
        m_waitDlg->Finish();
        break;
    default:
        break;
    }
    return 0;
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
        void* hwnd = m_hwnd;
        m_background->Init(m_device, m_elementCount, [hwnd](int page) {
            wm::PostMessage(static_cast<wm::HWND>(hwnd), page == 3 ? WM_LIFT_PREPARE : WM_LIFT_EVALUATE, 0,
                            0);
        });
    }
    m_page = 101;
    ShowOnly(m_background);
    m_background->Relayout();
    m_window->update();
}

void CLiftEnergyView::RunEvaluation()
{
    m_waitDlg->SetTask([this] { EvaluationJob(); }, 4);
    m_waitDlg->exec();
}

// LiftEvaluationThread: touches no widget; the view's handlers move the wait dialog and fill the table.
void CLiftEnergyView::EvaluationJob()
{
    const auto post = [this](unsigned message) {
        wm::PostMessage(static_cast<wm::HWND>(m_hwnd), message, 0, 0);
    };
    LIFT_TEST_SETTINGS& settings = Settings();
    m_analysis.Evaluate(settings);
    post(WM_LIFT_EVAL_STEP);
    post(WM_LIFT_CERT_STAGE);
    m_certificates.Generate(m_analysis, settings);
    post(WM_LIFT_TABLE_STAGE);
    post(WM_LIFT_EVAL_DONE);
}

void CLiftEnergyView::BuildResultTable()
{
    if (!m_table) {
        m_table = new CTableView(m_stack);
        m_stack->addWidget(m_table);
    }
    m_table->SetData(m_analysis, Settings());
}

void CLiftEnergyView::ShowTrendChart()
{
    if (!m_chart) {
        m_chart = new QWidget(m_stack);
        m_chart->setObjectName(QStringLiteral("117"));
        m_chart->setAutoFillBackground(true);
        QPalette palette = m_chart->palette();
        palette.setColor(QPalette::Window, Qt::black);
        m_chart->setPalette(palette);
        m_stack->addWidget(m_chart);
    }
    m_page = 301;
    ShowOnly(m_chart);
}

void CLiftEnergyView::PrepareMeasurement()
{
    {
        const std::scoped_lock lock(m_dataLock);
        m_energyData.Clear();
    }
    ShowTrendChart();
    m_evaluationMode = 2;
    m_measureReady = true;
    m_tableReady = false;
    m_runDone = m_standbyDone = false;
}

void CLiftEnergyView::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case 101:
        if (m_page != 101)
            OpenWizard();
        break;
    case 301:
        if (m_page != 301)
            ShowTrendChart();
        break;
    case 302:
        if (m_page != 302 && m_table) {
            m_page = 302;
            ShowOnly(m_table);
        }
        break;
    default:
        // The online tests, their analysis and the certificate export come with the measurement.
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
