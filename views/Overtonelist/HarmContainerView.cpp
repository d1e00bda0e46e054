/*
 * Ties the lifetime of a view's window, module, task queue and graph manager together. The
 * constructor makes the parts without a window; Create adds the window and then lets the graph
 * manager fill it. Resizes travel from the window through OnSize to the graph manager, and the
 * destructor takes the parts down in a fixed order.
 */
#include "views/Overtonelist/HarmContainerView.h"

#include "app/sdk/IDevice.h"
#include "compat/winmsg/WinMsg.h"
#include "views/Overtonelist/GraphMgr.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/TaskQueue.h"

#include <QResizeEvent>

namespace overtonelist {

namespace {

class ContainerWindow final : public QWidget {
public:
    ContainerWindow(QWidget* parent, CHarmContainerView& view) : QWidget(parent), m_view(view)
    {
        setObjectName(QStringLiteral("OvertonelistView"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_view.OnSize();
    }

private:
    CHarmContainerView& m_view;
};

} // namespace

// Members are built in declaration order, so the module's constructor runs before the task queue
// and settings exist and must not use them.
CHarmContainerView::CHarmContainerView()
    : m_graphs(std::make_shared<GraphMgr>()), m_module(std::make_unique<CHarmonicModlue>(*this)),
      m_tasks(std::make_unique<ViewTaskQueue>(*this, m_graphs)),
      m_settings(std::make_unique<HarmViewSettings>()), m_graphsView(m_graphs)
{
}

CHarmContainerView::~CHarmContainerView()
{
    // The device calls the view's display no more once this returns, nor tells the module of its events.
    m_module->LeaveDevice(static_cast<IAnalysis*>(this));
    // This drops one reference; m_graphsView keeps the manager reachable while the module shuts
    // down.
    m_graphs.reset();
    // The module stops listening and joins its worker before anything it posts to goes.
    m_module.reset();
    m_tasks.reset();
    m_graphsView.reset();
    m_settings.reset();
    // The QPointer is null if a Qt parent has already deleted the window, and the delete then does
    // nothing.
    delete m_window.data();
}

bool CHarmContainerView::QueryInterface(int id, void** out)
{
    if (id == IID_VIEW) {
        if (!out)
            return false;
        *out = static_cast<IAnalysis*>(this);
        return true;
    }
    return m_module->QueryInterface(id, out);
}

void CHarmContainerView::Release()
{
    // The object must come from new and must not be touched after this call.
    delete this;
}

QWidget* CHarmContainerView::Create(QWidget* parent)
{
    if (m_window)
        return m_window;
    m_window = new ContainerWindow(parent, *this);
    if (parent)
        m_window->setGeometry(parent->rect());
    m_window->show();
    // A resize delivered by show above finds no frames yet; they take the window's size when Init
    // creates them.
    m_graphsView->Init(m_window, this);
    return m_window;
}

int CHarmContainerView::CanClose(int force, int)
{
    // A nonzero force skips the question.
    if (m_module->IsRunning() && !force) {
        const int answer = compat::winmsg::MessageBox(compat::winmsg::GetMainWindow(),
                                                      std::wstring(kViewName) + L"正在运行，确定关闭?",
                                                      L"提示", compat::winmsg::MB_OKCANCEL);
        if (answer != compat::winmsg::IDOK)
            return compat::winmsg::IDCANCEL;
    }
    // Closing stops the measurement; the view itself lives until Release.
    m_module->Close();
    return compat::winmsg::IDOK;
}

void CHarmContainerView::OnSize()
{
    if (m_window && m_graphsView)
        m_graphsView->OnSize(m_window->rect());
}

} // namespace overtonelist
