/*
 * Joins one window, one live run and the host's interfaces into a view whose panes a derived class
 * supplies. The window forwards painting and resizing to the view; events and updates come from
 * the device through the live run, and posted work comes back through a queued call on a plain
 * QObject. Teardown starts at the device: LeaveDevice cuts its calls first, then the window goes.
 */
#include "views/host/PaneSwitchView.h"

#include "app/sdk/IDevice.h"
#include "base/ProgramFolder.h"
#include "views/host/ViewParts.h"

#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>

namespace views {

PaneSwitchWindow::PaneSwitchWindow(PaneSwitchView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("0xE900"));
    setAutoFillBackground(true);
}

PaneSwitchWindow::~PaneSwitchWindow()
{
    // Before Qt deletes the panes: should the host delete the window before it releases the view, the
    // device's updates stop reaching the panes here.
    m_view->OnWindowGoing();
}

void PaneSwitchWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_view->Draw(painter);
}

void PaneSwitchWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->OnSize(event->size().width(), event->size().height());
}

PaneSwitchView::PaneSwitchView(std::wstring viewName, int mode, const char* picture)
    : m_poster(std::make_unique<QObject>()), m_run(m_poster.get(), std::move(viewName), mode)
{
    m_picture.load(QString::fromStdString(Utility::JoinPath(Utility::GetProgramFolder(), picture)));
}

PaneSwitchView::~PaneSwitchView()
{
    LeaveDevice();
    // Null when the derived destructor or the host has already deleted the window. Otherwise the
    // window's destructor calls OnWindowGoing, which at this point reaches the empty base version,
    // so a derived view that needs its override must delete the window in its own destructor.
    delete m_window.data();
}

bool PaneSwitchView::QueryInterface(int id, void** out)
{
    return AnswerPart(id, out,
                      {{IID_DISPLAY, static_cast<IQwDisplay*>(this)},
                       {IID_VIEW, static_cast<IAnalysis*>(this)},
                       {IID_ANALYSIS, static_cast<IAnalysis*>(this)},
                       {IID_TOOLBAR, static_cast<IToolbar*>(this)},
                       {IID_DEV_CONTROLLER, this},
                       {IID_PM_VIEW, static_cast<IPMView*>(this)}});
}

void PaneSwitchView::Release()
{
    delete this;
}

QWidget* PaneSwitchView::Create(QWidget* parent)
{
    if (!m_window) {
        m_window = new PaneSwitchWindow(this, parent);
        if (parent)
            m_window->setGeometry(parent->rect());
        m_window->show();
    }
    return m_window;
}

void PaneSwitchView::Draw(QPainter& painter)
{
    if (!PictureShown() || m_picture.isNull() || !m_window)
        return;
    // A picture larger than the window gets negative offsets and is cropped on both sides: 200
    // wide in a window of 800 starts at 300, in one of 100 at -50.
    painter.drawPixmap((m_window->width() - m_picture.width()) / 2,
                       (m_window->height() - m_picture.height()) / 2, m_picture);
}

void PaneSwitchView::Follow(IDevice* device, LiveRun::Events events)
{
    // Must come before Attach: it unsubscribes from the device the run still holds.
    StopFollowing();
    m_run.Attach(device, std::move(events), true);
    if (device)
        m_closedSubscription = device->Subscribe(DevEvent::Closed, [](void*) {});
}

void PaneSwitchView::StopFollowing()
{
    m_run.Leave(nullptr);
    if (IDevice* device = m_run.Device(); device && !m_closedSubscription.empty())
        device->Unsubscribe(m_closedSubscription);
    m_closedSubscription.clear();
}

void PaneSwitchView::LeaveDevice()
{
    if (m_left)
        return;
    m_left = true;
    StopFollowing();
    m_run.EndRun();
    if (IDevice* device = m_run.Device())
        device->RemoveDisplay(static_cast<IAnalysis*>(this));
}

void PaneSwitchView::Post(std::function<void()> work)
{
    // Queued even when called on the window's thread; calls still waiting are discarded when
    // m_poster is destroyed.
    if (m_poster)
        QMetaObject::invokeMethod(m_poster.get(), std::move(work), Qt::QueuedConnection);
}

} // namespace views
