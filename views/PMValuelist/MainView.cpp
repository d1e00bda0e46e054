#include "views/PMValuelist/MainView.h"

#include "views/PMValuelist/ListPane.h"
#include "views/PMValuelist/SettingsPane.h"
#include "views/PMValuelist/UiMessage.h"

namespace pmview {

CMainView::CMainView() : PaneSwitchView(kRequester, 0, "skin/misc/PM4144Numeric_Reserved.png") {}

CMainView::~CMainView()
{
    if (m_run.IsRunning() && m_stopAvailable && m_split && m_device) {
        StopStoring();
        MarkStopped();
        m_run.StopMeasure();
    }
    // No device event and no reading reaches a destroyed view: the device waits here for a reading in
    // flight.
    LeaveDevice();
    if (m_store)
        m_store->Stop(0);
    m_store.reset(); // waits for the writers: everything queued is written
    m_poster.reset();
    m_numeric = nullptr;
    delete m_split.data();
    delete m_settings.data();
    delete m_window.data();
}

SaveCfgDlg* CMainView::SettingsPane() const
{
    return m_settings;
}

SubViewManager* CMainView::SplitFrame() const
{
    return m_split;
}

void CMainView::OnWindowGoing()
{
    m_run.EndRun();
    m_numeric = nullptr;
}

void CMainView::SetSource(void* source)
{
    if (!source)
        return;
    try {
        m_device = static_cast<IDevice*>(source);
        m_controller = sdk::QueryAs<IPMDevController>(m_device, IID_DEV_CONTROLLER);
        if (!m_run.Device()) {
            // The end of a run the view makes itself: its store stops first, then the device's view.
            m_run.SetStopViewOnEnd(false);
            Follow(m_device, {{}, [this](bool wasRunning) {
                                  if (wasRunning)
                                      OnDeviceLost();
                              }});
        }
        m_model = ModelCodeOf(m_device->GetModel());
        if (!m_window || m_settings)
            return;
        m_settings = new SaveCfgDlg(m_window, m_model);
        m_settings->setGeometry(m_window->rect());
        m_settings->show();
        m_settings->OnInitialUpdate();
        m_settings->SetPaneListener([this](int mode) {
            // Posted as the pane's message was: the pane's handler returns first.
            Post([this, mode] { ShowPane(mode); });
        });
        m_split = new SubViewManager(m_window, m_settings, m_model);
        m_split->hide();
        m_numeric = m_split->Numeric();
        m_split->SetLimitListener([this] { StopStoring(); });
        m_store = std::make_unique<StoreManager>(
            QString::fromStdWString(m_device->GetName()).toStdString(), [this](const StoreReport& report) {
                Post([this, report] {
                    if (m_split)
                        m_split->Numeric()->Progress()->OnStoreReport(report);
                });
            });
        OnSize(m_window->width(), m_window->height());
    } catch (...) {
        // Nothing of a failed set-up reaches the host; the view stays without panes.
    }
}

void CMainView::OnDeviceLost()
{
    StopStoring();
    MarkStopped();
}

void CMainView::Hide()
{
    m_run.EndRun();
    StopFollowing();
}

void CMainView::ShowPane(int mode)
{
    if (!m_settings || !m_split || !m_window)
        return;
    m_paneMode = mode;
    const QRect r = m_window->rect();
    if (mode == 1) {
        m_settings->setGeometry(r);
        m_settings->show();
        m_settings->raise();
        m_split->hide();
    } else if (mode == 2) {
        m_split->setGeometry(r);
        m_split->show();
        m_split->raise();
        m_settings->hide();
        m_split->ResetProgress();
    } else {
        m_started = false;
        m_settings->hide();
        m_split->hide();
    }
    m_window->update();
}

void CMainView::OnSize(int cx, int cy)
{
    if (!m_settings || !m_split)
        return;
    if (m_paneMode == 1) {
        m_settings->setGeometry(0, 0, cx, cy);
        m_settings->show();
    } else if (m_paneMode == 2) {
        m_split->setGeometry(0, 0, cx, cy);
        m_split->show();
        m_split->raise();
    } else {
        m_settings->setGeometry(0, 0, cx, cy);
        m_split->setGeometry(0, 0, cx, cy);
        m_settings->hide();
        m_split->hide();
    }
}

void CMainView::MarkStopped()
{
    if (m_split)
        m_split->MarkRunStarted(false, 0);
}

void CMainView::StopStoring()
{
    m_run.EndRun();
    if (m_store && !m_store->Stop(kStopWaitMs) && m_split)
        m_split->Numeric()->Progress()->MarkStillWriting();
    if (m_device && m_device->IsConnected())
        m_run.StopView();
}

void CMainView::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case 7001:
        if (m_settings)
            ShowPane(1);
        break;
    case 7002: {
        if (!m_device || (m_run.IsRunning() && m_stopAvailable && m_split))
            return;
        if (!m_run.Connect() || !m_run.StartView())
            return;
        if (m_paneMode != 2)
            ShowPane(2);
        if (m_split && m_store && m_settings) {
            m_split->ResetProgress();
            int h = 0, m = 0, s = 0;
            if (!m_controller || m_controller->GetIntegrateTimer(&h, &m, &s) != 0)
                h = m = s = 0;
            m_split->MarkRunStarted(true, h * 3600LL + m * 60LL + s);
            m_store->SetDeviceName(QString::fromStdWString(m_device->GetName()).toStdString());
            m_store->Start(m_settings->Settings());
            // Reports of the last run's writer that come in later are that run's, not this one's.
            m_split->Numeric()->Progress()->SetStoreRun(m_store->RunNumber());
            m_run.SetRunning();
        }
        m_started = true;
        if (m_window)
            m_window->update();
        break;
    }
    case 7003:
        if (m_run.IsRunning() && m_stopAvailable && m_split && m_device) {
            StopStoring();
            MarkStopped();
            m_run.StopView();
        }
        break;
    default:
        break;
    }
}

void CMainView::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    if (!update || (bars && !bars->FindControl(update->id)))
        return;
    const bool running = m_run.IsRunning();
    switch (update->id) {
    case 7001:
        update->Enable(!running);
        break;
    case 7002:
        update->Enable(!running && m_paneMode == 2);
        m_stopAvailable = !(!running && m_paneMode == 2);
        break;
    case 7003:
        update->Enable(running && m_paneMode == 2);
        m_stopAvailable = running && m_paneMode == 2;
        break;
    default:
        break;
    }
}

void CMainView::OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data)
{
    if (!data)
        return;
    m_run.Handle([&] {
        if (SubNurmicView* numeric = m_numeric.load())
            numeric->OnMeasureData(data);
        if (m_store)
            m_store->Push(data);
    });
}

int CMainView::CanClose(int force, int)
{
    if (force)
        return 0;
    if (!m_device)
        return 0;
    if (m_run.IsRunning() && m_stopAvailable && m_split) {
        const QString text = QString::fromStdWString(m_device->GetName()) + QStringLiteral(": [") +
                             QString::fromWCharArray(kRequester) + QStringLiteral("]") +
                             QStringLiteral(" 已开始;\n关闭窗口将停止,是否继续关闭当前视图窗口?");
        if (ShowMessage(m_window, QMessageBox::Question, QStringLiteral("提示"), text,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
            return 2;
        StopStoring();
        MarkStopped();
    }
    m_run.StopMeasure();
    return 0;
}

} // namespace pmview
