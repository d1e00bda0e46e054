/*
 * Keeps one test view current inside the host's window and passes the host's calls on to it.
 * Create makes the window first and then, through ShowTest, the view. Until then m_current is
 * null, and calls leave behind only the device or information they stored. Window resizes reach
 * the view through the callback given to GridwardenWindow.
 */
#include "views/gridwarden/GridwardenImpl.h"

#include "views/gridwarden/GridTestViewBase.h"

#include <QResizeEvent>

namespace gridwarden {

GridwardenWindow::GridwardenWindow(std::function<void()> resized, QWidget* parent)
    : QWidget(parent), m_resized(std::move(resized))
{
}

void GridwardenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_resized();
}

GridwardenImpl::~GridwardenImpl()
{
    // Cleared first, so that a resize arriving during the teardown finds no view to forward to.
    m_current = nullptr;
    // The views are children of the window: they go with the map, before the window.
    m_views.clear();
    // The QPointer is null when the window's parent has already destroyed it; deleting null does
    // nothing.
    delete m_window.data();
}

bool GridwardenImpl::QueryInterface(int id, void** out)
{
    // Each cast picks the address of that interface's base inside the object; the void pointer
    // could not be adjusted later.
    void* part = nullptr;
    if (id == IID_DISPLAY)
        part = static_cast<IQwDisplay*>(this);
    else if (id == IID_TOOLBAR)
        part = static_cast<IToolbar*>(this);
    else if (id == IID_ANALYSIS || id == IID_VIEW)
        part = static_cast<IAnalysis*>(this);
    if (out)
        *out = part;
    return part != nullptr;
}

QWidget* GridwardenImpl::Create(QWidget* parent)
{
    m_window = new GridwardenWindow([this] { Resized(); }, parent);
    m_window->setObjectName(QString::number(0xE900));
    if (parent)
        m_window->setGeometry(parent->rect());
    m_window->show();
    ShowTest(m_testIndex);
    return m_window;
}

void GridwardenImpl::ShowTest(int testIndex)
{
    if (CTestViewBase* current = m_current) {
        current->SetActive(0);
        current->hide();
    }
    CTestViewBase* view = GetTestView(m_views, testIndex, m_window);
    m_current = view;
    view->SetQwInfo(m_info);
    view->SetDevice(m_device);
    view->SetActive(1);
    view->show();
    if (m_window)
        view->setGeometry(m_window->rect());
}

void GridwardenImpl::Resized()
{
    if (CTestViewBase* current = m_current; current && m_window)
        current->setGeometry(m_window->rect());
}

int GridwardenImpl::CanClose(int force, int reserved)
{
    CTestViewBase* current = m_current;
    return current ? current->QueryClose(force, reserved) : -1;
}

void GridwardenImpl::SetSource(void* source)
{
    // A null source leaves the device stored earlier in place.
    if (!source)
        return;
    m_device = static_cast<IDevice*>(source);
    if (CTestViewBase* current = m_current)
        current->SetDevice(m_device);
}

void GridwardenImpl::Start()
{
    if (CTestViewBase* current = m_current)
        current->Start();
}

void GridwardenImpl::OnCommand(int id, void* notification, IToolbarCallback*)
{
    CTestViewBase* current = m_current;
    if (notification && current)
        current->OnToolbarCommand(id, notification, 0);
}

void GridwardenImpl::OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars)
{
    // The flag waits for the first update that brings a callback. The groups are hidden before the
    // view's own update below, which can show its group again.
    if (m_firstUpdate && bars) {
        m_firstUpdate = false;
        for (int group : {10102, 10103, 10104, 10107, 10108})
            bars->ShowGroup(group, false);
    }
    if (CTestViewBase* current = m_current)
        current->OnUpdateToolbar(update, bars);
}

void GridwardenImpl::Show(QwInfo* info)
{
    m_info = info;
    if (CTestViewBase* current = m_current)
        current->SetQwInfo(info);
}

} // namespace gridwarden
