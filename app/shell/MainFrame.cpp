#include "app/shell/MainFrame.h"

#include "app/sdk/DeviceEntry.h"
#include "app/shell/App.h"
#include "app/shell/AppCommands.h"
#include "app/shell/MessageHookList.h"
#include "app/shell/StartMessage.h"
#include "app/shell/TreeNodes.h"
#include "app/shell/ViewRegistry.h"
#include "app/shell/sdk/ITraitbox.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QShortcut>
#include <QStatusBar>

namespace shell {

using namespace compat::winmsg;

MainFrame::MainFrame(App& app) : m_app(app)
{
    setWindowTitle(QStringLiteral("Orvix"));
    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    setCentralWidget(m_mdi);
    statusBar()->showMessage(QStringLiteral("就绪"));

    // Ctrl+N: an empty child that hosts no view.
    auto* newChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(newChild, &QShortcut::activated, this, [this] { RunAppCommand(kCommandNewChild, *this); });
}

MainFrame::~MainFrame()
{
    if (GetMainWindow() == hwnd())
        SetMainWindow(nullptr);
}

HWND MainFrame::hwnd() const
{
    return m_window ? m_window->hwnd() : nullptr;
}

bool MainFrame::Create()
{
    m_window = std::make_unique<QtWindow>([this](UINT message, WPARAM wParam, LPARAM lParam) {
        return OnWindowMessage(message, wParam, lParam);
    });
    if (!m_window->hwnd())
        return false;
    SetMainWindow(m_window->hwnd());
    m_app.SetMainWindow(m_window->hwnd());
    m_app.Init();
    WriteStartMessage();
    return true;
}

LRESULT MainFrame::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{hwnd(), message, wParam, lParam};
    if (MessageHookList::Instance().Run(&msg))
        return 1;
    switch (message) {
    case WM_STATUS_TEXT: {
        auto text = TakePosted<std::wstring>(wParam);
        statusBar()->showMessage(QString::fromStdWString(*text));
        return 0;
    }
    case WM_ADD_SEARCHED_DEVICE:
        TakePosted<DeviceEntry>(wParam); // the device tree adds found devices; the stand-in frees them
        return 0;
    case WM_POPUP_TEXT:
        if (lParam == kPopupIcon && wParam)
            statusBar()->showMessage(QString::fromWCharArray(reinterpret_cast<const wchar_t*>(wParam)));
        return 0;
    case WM_CAN_CLOSE:
        if (lParam == kCanCloseMark)
            m_canClose = wParam != 0;
        return 0;
    case WM_OPEN_VIEW:
        ViewRegistry::Instance().OpenView(reinterpret_cast<ITreeNode*>(wParam), m_mdi);
        return 0;
    default:
        return 0;
    }
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    if (!m_canClose) {
        event->ignore(); // a device is connecting
        return;
    }
    ChildFrame::SetMainFrameClosing(true);
    // Each child closes through its own check (its view is asked); the first that refuses stops the close,
    // and the children before it are closed, not left open and empty.
    for (QMdiSubWindow* child : m_mdi->subWindowList()) {
        if (!child->close()) {
            ChildFrame::SetMainFrameClosing(false);
            event->ignore();
            return;
        }
    }
    MessageHookList::Instance().Clear();
    if (ITraitbox* panel = m_app.GetPropertyProvider())
        panel->Exit();
    QMainWindow::closeEvent(event);
}

} // namespace shell
