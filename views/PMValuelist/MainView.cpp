/*
 * Ties the host, the device and the two panes together: toolbar commands pick a pane and start or
 * stop a store run, and readings go to the list pane and the store manager while m_running is set.
 * Create makes the window; SetSource subscribes to the device and, once that window exists, builds
 * the panes and the store. Readings come in under a shared lock on m_deliver, which teardown takes
 * exclusively before it lets the panes go. Device events and store reports are posted through
 * m_poster, so their handlers run on its thread.
 */
#include "views/PMValuelist/MainView.h"

#include "base/ProgramFolder.h"
#include "views/PMValuelist/ListPane.h"
#include "views/PMValuelist/SettingsPane.h"
#include "views/PMValuelist/UiMessage.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

#include <mutex>

namespace pmview {

ViewWindow::ViewWindow(CMainView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("0xE900"));
    setAutoFillBackground(true);
}

ViewWindow::~ViewWindow()
{
    // Before Qt deletes the panes: should the host delete the window before it releases the view,
    // readings stop reaching the panes here.
    m_view->OnWindowGoing();
}

void ViewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_view->Draw(painter);
}

void ViewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->OnSize(event->size().width(), event->size().height());
}

CMainView::CMainView() : m_poster(std::make_unique<QObject>())
{
    m_reserved.load(QString::fromStdString(
        Utility::JoinPath(Utility::GetProgramFolder(), "skin/misc/PM4144Numeric_Reserved.png")));
}

CMainView::~CMainView()
{
    // A run still going is ended first, because Hide below clears m_running and this test would
    // then fail.
    if (m_running && m_stopAvailable && m_split && m_device) {
        StopStoring();
        MarkStopped();
        m_device->StopView(kRequester, 0);
        m_device->Disconnect(kRequester);
    }
    Hide(); // no device event reaches a destroyed view
    m_running = false;
    if (m_device) // nor a reading: the device waits here for a delivery in flight
        m_device->RemoveDisplay(static_cast<IAnalysis*>(this));
    {
        std::unique_lock wait(m_deliver); // a reading being handed on finishes first
    }
    if (m_store)
        m_store->Stop(0);
    m_store.reset(); // waits for the writers: everything queued is written
    // Work still queued for m_poster is dropped with it, so no posted lambda runs on a view that
    // is gone.
    m_poster.reset();
    m_numeric = nullptr;
    // The QPointers are null if the host has already deleted the window, and deleting null does
    // nothing. Otherwise ~ViewWindow calls back into OnWindowGoing, which works because the
    // members outlive this body.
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
    // With the flag cleared, new readings turn back at once. The exclusive lock then waits for a
    // reading that passed the test earlier, so m_numeric is not cleared under it.
    m_running = false;
    std::unique_lock wait(m_deliver);
    m_numeric = nullptr;
}

void CMainView::Post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_poster.get(), std::move(work), Qt::QueuedConnection);
}

bool CMainView::QueryInterface(int id, void** out)
{
    // Each cast picks the base the caller will cast the void pointer back to; with several bases
    // their addresses differ. An unknown id writes null and returns false.
    void* part = nullptr;
    switch (id) {
    case IID_DISPLAY:
        part = static_cast<IQwDisplay*>(this);
        break;
    case IID_VIEW:
    case IID_ANALYSIS:
        part = static_cast<IAnalysis*>(this);
        break;
    case IID_TOOLBAR:
        part = static_cast<IToolbar*>(this);
        break;
    case IID_DEV_CONTROLLER:
        part = this;
        break;
    case IID_PM_VIEW:
        part = static_cast<IPMView*>(this);
        break;
    default:
        break;
    }
    if (out)
        *out = part;
    return part != nullptr;
}

void CMainView::Release()
{
    // The destructor is private, so the object must come from new and ends here; nothing may use
    // it after this call.
    delete this;
}

QWidget* CMainView::Create(QWidget* parent)
{
    if (!m_window) {
        m_window = new ViewWindow(this, parent);
        if (parent)
            m_window->setGeometry(parent->rect());
        m_window->show();
    }
    return m_window;
}

QWidget* CMainView::GetHwnd()
{
    return m_window;
}

void CMainView::SetSource(void* source)
{
    if (!source)
        return;
    try {
        m_device = static_cast<IDevice*>(source);
        m_controller = sdk::QueryAs<IPMDevController>(m_device, IID_DEV_CONTROLLER);
        if (!m_subscribed) {
            const DevEvent events[4] = {DevEvent::Connected, DevEvent::Disconnected, DevEvent::ReadingStopped,
                                        DevEvent::Closed};
            for (int i = 0; i < 4; ++i) {
                const int event = static_cast<int>(events[i]);
                m_subscriptions[i] =
                    m_device->Subscribe(events[i], [this, event](void*) { OnDevEvent(event); });
            }
            m_subscribed = true;
        }
        m_model = ModelCodeOf(m_device->GetModel());
        // Without a window there is no parent for the panes, and with m_settings present they are
        // already built. A call that comes before Create still sets the device, the subscriptions
        // and the model, and a later call builds the panes.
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
                // The report is copied into the lambda, and m_split is tested when the lambda
                // runs, as the window may have gone in between.
                Post([this, report] {
                    if (m_split)
                        m_split->Numeric()->Progress()->OnStoreReport(report);
                });
            });
        // m_paneMode starts at 2, so this first layout puts the list pane on top of the settings
        // pane.
        OnSize(m_window->width(), m_window->height());
    } catch (...) {
        // Nothing of a failed set-up reaches the host; the view stays without panes.
    }
}

void CMainView::OnDevEvent(int event)
{
    if ((event == static_cast<int>(DevEvent::Disconnected) ||
         event == static_cast<int>(DevEvent::ReadingStopped)) &&
        m_running)
        Post([this] { OnDeviceLost(); });
}

void CMainView::OnDeviceLost()
{
    // Tested again because the run may have ended between posting and now; if both loss events
    // were posted for one run, the second finds the flag cleared and does nothing.
    if (!m_running)
        return;
    StopStoring();
    MarkStopped();
}

void CMainView::Hide()
{
    m_running = false;
    if (m_device && m_subscribed) {
        for (auto& id : m_subscriptions)
            if (!id.empty())
                m_device->Unsubscribe(id);
        m_subscriptions = {};
    }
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
        // With both panes hidden and m_started cleared, Draw paints the reserved picture again.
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

void CMainView::Draw(QPainter& painter)
{
    if (m_started || m_reserved.isNull() || !m_window)
        return;
    // Centred: a window 800 wide and a picture 300 wide give x = 250. A larger picture gets a
    // negative offset and is cut evenly on both sides.
    painter.drawPixmap((m_window->width() - m_reserved.width()) / 2,
                       (m_window->height() - m_reserved.height()) / 2, m_reserved);
}

void CMainView::MarkStopped()
{
    if (m_split)
        m_split->MarkRunStarted(false, 0);
}

void CMainView::StopStoring()
{
    // Cleared before the store stops, so OnMeasureData hands no further readings to a store that
    // is closing. Stop returning false means the writers outlasted the wait, and the progress
    // strip then says so.
    m_running = false;
    if (m_store && !m_store->Stop(kStopWaitMs) && m_split)
        m_split->Numeric()->Progress()->MarkStillWriting();
    if (m_device && m_device->IsConnected())
        m_device->StopView(kRequester, 0);
}

void CMainView::OnCommand(int id, void*, IToolbarCallback*)
{
    switch (id) {
    case 7001:
        if (m_settings)
            ShowPane(1);
        break;
    case 7002: {
        if (!m_device || (m_running && m_stopAvailable && m_split))
            return;
        // A refused Connect or StartView returns before the pane, the progress or the store is
        // touched.
        if (!m_device->Connect(kRequester))
            return;
        if (!m_device->StartView(kRequester, 0, true))
            return;
        if (m_paneMode != 2)
            ShowPane(2);
        if (m_split && m_store && m_settings) {
            // The order counts: progress reset, integration total, store start, run number, and
            // m_running last, so readings flow only once the store is started and the strip knows
            // which run it shows.
            m_split->ResetProgress();
            int h = 0, m = 0, s = 0;
            if (!m_controller || m_controller->GetIntegrateTimer(&h, &m, &s) != 0)
                h = m = s = 0;
            // The total is in seconds: 1 h 30 min 5 s gives 3600 + 1800 + 5 = 5405. It is 0
            // without a controller or when the timer can't be read.
            m_split->MarkRunStarted(true, h * 3600LL + m * 60LL + s);
            m_store->SetDeviceName(QString::fromStdWString(m_device->GetName()).toStdString());
            m_store->Start(m_settings->Settings());
            // Reports of the last run's writer that come in later are that run's, not this one's.
            m_split->Numeric()->Progress()->SetStoreRun(m_store->RunNumber());
            m_running = true;
        }
        m_started = true;
        if (m_window)
            m_window->update();
        break;
    }
    case 7003:
        if (m_running && m_stopAvailable && m_split && m_device) {
            StopStoring();
            MarkStopped();
            m_device->StopView(kRequester, 0);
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
    // Besides the buttons this keeps m_stopAvailable, which the start and stop commands, CanClose
    // and the destructor read. With the list pane shown, both cases below set it to whether a run
    // is going.
    const bool running = m_running;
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
    // Shared, so deliveries don't block each other but do hold up OnWindowGoing and the
    // destructor.
    std::shared_lock hold(m_deliver);
    if (!m_running || !data)
        return;
    if (SubNurmicView* numeric = m_numeric.load())
        numeric->OnMeasureData(data);
    if (m_store)
        m_store->Push(data);
}

int CMainView::CanClose(int force, int)
{
    // A result of 0 lets the window close and 2 keeps it open. A forced close asks nothing and
    // stops nothing here; a run still going is left to the destructor.
    if (force)
        return 0;
    if (!m_device)
        return 0;
    if (m_running && m_stopAvailable && m_split) {
        const QString text = QString::fromStdWString(m_device->GetName()) + QStringLiteral(": [") +
                             QString::fromWCharArray(kRequester) + QStringLiteral("]") +
                             QStringLiteral(" 已开始;\n关闭窗口将停止,是否继续关闭当前视图窗口?");
        if (ShowMessage(m_window, QMessageBox::Question, QStringLiteral("提示"), text,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
            return 2;
        StopStoring();
        MarkStopped();
    }
    m_device->StopView(kRequester, 0);
    m_device->Disconnect(kRequester);
    return 0;
}

} // namespace pmview
